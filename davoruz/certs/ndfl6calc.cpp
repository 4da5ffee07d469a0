#include "davoruz/certs/ndfl6calc.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/util/dates.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

namespace {

void Ndfl6Exec(TLwQuery& query, const QStringList& sql)
{
    query.SetSql(sql);
    RunQuery(&query, false);
}

// The catalogue rows the month counts, as a WITH item named Typ: the income
// and deduction rows of the three groups and every tax row with a payroll
// code, valid by the month; of the deduction rows sharing a payroll code
// only those of the latest date (a missing date is the oldest).
QString TypesWith(const QString& month, const QStringList& groups, const QString& kinds, bool withTax)
{
    QStringList quoted;
    for (const QString& group : groups)
        quoted << SqlQuoteStr(group);
    QString all = QStringLiteral("SELECT f.IncKey ID, f.Code, f.Kind, f.RegDate FROM IncTypes Cfg"
                                 " JOIN IncTypeLst Lst ON Lst.HdrCode=Cfg.IncKey"
                                 " JOIN IncTypes f ON f.IncKey=Lst.Code"
                                 " WHERE Cfg.Kind=18 AND Cfg.Shifr IN (")
                  + quoted.join(u',') + QStringLiteral(") AND COALESCE(f.Code,0)>0 AND f.Kind IN (") + kinds
                  + QStringLiteral(") AND (f.RegDate IS NULL OR f.RegDate<=") + month + u')';
    if (withTax)
        all += QStringLiteral(" UNION SELECT IncKey, Code, Kind, RegDate FROM IncTypes"
                              " WHERE COALESCE(Code,0)>0 AND Kind=4 AND (RegDate IS NULL OR RegDate<=")
               + month + u')';
    return QStringLiteral("WITH TypAll AS (") + all
           + QStringLiteral("), Typ AS (SELECT * FROM TypAll t WHERE t.Kind<>2"
                            " OR COALESCE(t.RegDate,DATE '-infinity')=(SELECT MAX(COALESCE(x.RegDate,DATE '-infinity'))"
                            " FROM TypAll x WHERE x.Kind=2 AND x.Code=t.Code))");
}

int LockKey(int year, int month, int reg)
{
    return (year * 100 + month) * 1000 + reg;
}

} // namespace

QString Ndfl6BusyMessage(int year, int month, const QString& holder)
{
    return MonthName(month) + u' ' + QString::number(year) + QStringLiteral(" г. пересчитывает пользователь ") + holder
           + QStringLiteral(". Повторите позже.");
}

TNdfl6MonthResult CalcNdfl6Month(int year, int month, int reg)
{
    TLwQuery query;
    TLwVirtualDatabase* database = query.Database();
    if (!database)
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    PgTransaction transaction(database->Connection());
    const int key = LockKey(year, month, reg);
    const QString holder = TryWorkLock(query, QStringLiteral("IncNdfl6"), key);
    if (!holder.isEmpty())
        throw Exception(Ndfl6BusyMessage(year, month, holder));

    const QString calcMY = SqlDate(TDateTime::FromDate(year, month, 1));
    auto* lwDatabase = dynamic_cast<TLwDatabase*>(database);
    const QString user = lwDatabase ? lwDatabase->GetUserComm() : QString();
    const QString stamp = QStringLiteral("UsrComm=") + SqlQuoteStr(user) + QStringLiteral(",ChgDate=") + SqlDate(Now());

    TNdfl6MonthResult result;
    query.SetSql(
        {QStringLiteral("SELECT ID, COALESCE(Korr,0), DateSend IS NOT NULL FROM IncNdfl6"),
         QStringLiteral("WHERE CalcMY=") + calcMY + QStringLiteral(" AND COALESCE(Del,0)=0 AND COALESCE(Reg,0)=")
             + SqlInt(reg),
         // A file being written holds the record: it is read once that
         // is done, sent, and then left alone.
         // A record without a correction number is the oldest one.
         QStringLiteral("ORDER BY Korr DESC NULLS LAST, DateSend DESC NULLS LAST, ID DESC LIMIT 1 FOR UPDATE")});
    RunQuery(&query, true);
    const bool found = !query.Eof();
    const int storedId = found ? query.Field(0).AsInteger() : 0;
    const int storedKorr = found ? query.Field(1).AsInteger() : 0;
    const bool sent = found && query.Field(2).AsBoolean();
    query.Close();
    if (!found) {
        query.SetSql({QStringLiteral("INSERT INTO IncNdfl6 (CalcMY,Korr,Del,Reg,Cnt,SumDox,SumDed,SumTax) VALUES (")
                      + calcMY + QStringLiteral(",0,0,") + SqlInt(reg) + QStringLiteral(",0,0,0,0) RETURNING ID")});
        RunQuery(&query, true);
        result.Id = query.Field(0).AsInteger();
        query.Close();
        result.Inserted = true;
    } else if (sent) {
        // The sent record stays as it went out; its correction starts from it.
        query.SetSql({QStringLiteral("INSERT INTO IncNdfl6 (CalcMY,Number,Korr,Cnt,SumDox,SumDed,SumTax,Comm,Del,Reg)"),
                      QStringLiteral("SELECT CalcMY,Number,") + SqlInt(storedKorr + 1)
                          + QStringLiteral(",Cnt,SumDox,SumDed,SumTax,Comm,0,Reg FROM IncNdfl6 WHERE ID=")
                          + SqlInt(storedId) + QStringLiteral(" RETURNING ID")});
        RunQuery(&query, true);
        result.Id = query.Field(0).AsInteger();
        query.Close();
        result.Korr = storedKorr + 1;
        result.Inserted = true;
    } else {
        result.Id = storedId;
        result.Korr = storedKorr;
    }
    const QString id = SqlInt(result.Id);
    const QString places = QStringLiteral("JOIN ZpPlace Plc ON Plc.KeyPlc=");
    const QString where = MakeCouWhere(QStringLiteral("AND"), reg, nullptr, QStringLiteral("Plc.Reg"));
    // A payroll code that two rows of one kind carry is one income (one
    // deduction, one tax): the header counts it once, as the lines do. A
    // person without a main code (none, or the 0 earlier computations
    // kept) is no person of the return.
    const QString sums =
        TypesWith(calcMY, {QStringLiteral("SovIncSums"), QStringLiteral("StDeduct__"), QStringLiteral("SovIncDdc_")},
                  QStringLiteral("0,2"), true)
        + QStringLiteral(", Lst AS (SELECT Typ.Kind, COALESCE(ze.MainSpr,0) MainSpr, NULLIF(ze.MainCode,0) MainCode,"
                         " SUM(Rez.Rez) LstSum FROM (SELECT DISTINCT Kind, Code FROM Typ) Typ"
                         " JOIN ZpRez Rez ON Rez.CalcMY=")
        + calcMY + QStringLiteral(" AND Rez.NuCode=Typ.Code JOIN ZpEmp ze ON ze.KeyEmp=Rez.EmpCode ") + places
        + QStringLiteral("Rez.Place WHERE TRUE ") + where
        + QStringLiteral(" GROUP BY Typ.Kind, Typ.Code, 2, 3, Plc.Reg)");
    Ndfl6Exec(query, {sums,
                      QStringLiteral("UPDATE IncNdfl6 SET ") + stamp
                          + QStringLiteral(",Cnt=(SELECT COUNT(*) FROM (SELECT DISTINCT MainSpr, MainCode FROM Lst"
                                           " WHERE MainCode IS NOT NULL) p),"),
                      QStringLiteral("SumDox=COALESCE((SELECT SUM(LstSum) FROM Lst WHERE Kind=0),0),"),
                      QStringLiteral("SumDed=COALESCE((SELECT SUM(LstSum) FROM Lst WHERE Kind=2),0),"),
                      QStringLiteral("SumTax=COALESCE((SELECT SUM(LstSum) FROM Lst WHERE Kind=4),0)"),
                      QStringLiteral("WHERE ID=") + id});
    Ndfl6Exec(query, {QStringLiteral("DELETE FROM IncNdfl6Emp WHERE HdrCode=") + id});
    Ndfl6Exec(query, {sums, QStringLiteral("INSERT INTO IncNdfl6Emp (HdrCode,MainSpr,MainCode)"),
                      QStringLiteral("SELECT DISTINCT ") + id
                          + QStringLiteral(",MainSpr,MainCode FROM Lst WHERE MainCode IS NOT NULL")});

    // One line per sheet of the month: its income is counted once however
    // many payment orders paid it, dated by the last of them (the day the
    // sheet was paid in full); a sheet without a payment order has no date.
    const QString incomes = TypesWith(calcMY, {QStringLiteral("SovIncSums")}, QStringLiteral("0"), false);
    const QString sheetRez = QStringLiteral("FROM ZpClcEmp Emp JOIN ZpRez Rez ON Rez.EmpCode=Emp.EmpCode"
                                            " AND Rez.CalcMY=Emp.CalcMY AND Rez.ClcID=Emp.ClcID"
                                            " WHERE Emp.VedCode=Ved.VedKey AND Emp.ClcID=Ved.ClcID AND Emp.CalcMY=")
                             + calcMY;
    Ndfl6Exec(query, {QStringLiteral("DELETE FROM IncNdfl6Lst WHERE HdrCode=") + id});
    Ndfl6Exec(
        query,
        {incomes,
         QStringLiteral("INSERT INTO IncNdfl6Lst (HdrCode,VedCode,DateDox,DateUd,DatePer,SumDox,SumDed,SumTax)"),
         QStringLiteral("SELECT ") + id
             + QStringLiteral(",Ved.VedKey,Pay.DatePlp,Pay.DatePlp,Pay.DatePlp+1,Inc.SumDox,0,COALESCE(Tax.SumTax,0)"),
         QStringLiteral("FROM LSHPVed Ved ") + places + QStringLiteral("Ved.Place"),
         QStringLiteral("JOIN LATERAL (SELECT SUM(Rez.Rez) SumDox ") + sheetRez
             + QStringLiteral(" AND Rez.NuCode IN (SELECT Code FROM Typ)) Inc ON Inc.SumDox IS NOT NULL"),
         QStringLiteral("LEFT JOIN LATERAL (SELECT MAX(Plp.DatePlp) DatePlp FROM LSLPlp Plp"
                        " WHERE Plp.VedCode=Ved.VedKey) Pay ON TRUE"),
         QStringLiteral("LEFT JOIN LATERAL (SELECT SUM(Rez.Rez) SumTax ") + sheetRez
             + QStringLiteral(" AND Rez.NuCode=COALESCE((SELECT IntVal FROM ZpIniFile WHERE Section='NU'"
                              " AND Name='NalogNaDoh' ORDER BY Id DESC LIMIT 1),540)) Tax ON TRUE"),
         QStringLiteral("WHERE Ved.VedPer=") + calcMY + u' ' + where,
         QStringLiteral("ORDER BY Ved.VedDate, Ved.VedKey")});
    transaction.Commit();
    return result;
}
