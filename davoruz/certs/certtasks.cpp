#include "davoruz/certs/certtasks.h"

#include "davoruz/certs/docset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "platform/datetime.h"
#include "platform/pg/pgconnection.h"

#include <QDate>

namespace {

// The sum of the certificate's lines a setting kind sends to each code.
QString LineSums(const QString& sum, const QString& lineColumn, int setKind, int lineKind, const QString& key)
{
    return QStringLiteral("SELECT Cfg.NuCode,SUM(Lst.") + sum
           + QStringLiteral(") FROM IncDocLst Lst JOIN IncDocSet Cfg") + QStringLiteral(" ON Lst.") + lineColumn
           + QStringLiteral("=Cfg.IncCode AND Cfg.Kind=") + SqlInt(setKind) + QStringLiteral(" AND Lst.Kind=")
           + SqlInt(lineKind) + QStringLiteral(" AND Lst.DocCode=") + key + QStringLiteral(" WHERE ")
           + DocSetGroupCondition(DocSetGroup(setKind), QStringLiteral("Cfg.IncCode"))
           + QStringLiteral(" GROUP BY Cfg.NuCode");
}

} // namespace

int CreateCertificateTasks(int docKey, const TCertTaskMonth& month)
{
    TLwQuery query;
    PgTransaction transaction(query.Database()->Connection());
    const QString key = SqlInt(docKey);
    query.SetSql({QStringLiteral("SELECT Emp.KeyEmp,Emp.BegDate FROM IncDocs Doc"),
                  QStringLiteral("JOIN IncCards Card ON Card.CardKey=Doc.CardCode"),
                  QStringLiteral("JOIN ZpEmp Emp ON Emp.MainSpr=Card.MainSpr AND Emp.MainCode=Card.MainCode"),
                  QStringLiteral("WHERE Doc.DocKey=") + key, QStringLiteral("ORDER BY Emp.KeyEmp LIMIT 1")});
    RunQuery(&query, true);
    const bool found = !query.Eof();
    const int emp = found ? query.Field(0).AsInteger() : 0;
    const QDate hired = found ? query.Field(1).AsDateTime().ToQDate() : QDate();
    query.Close();
    if (!found || !hired.isValid() || hired < QDate(month.Year, 1, 1))
        return -1;

    const QString calcMY = SqlDate(TDateTime::FromDate(month.Year, month.Month, 1));
    const QString empKey = SqlInt(emp);
    query.SetSql({QStringLiteral("DELETE FROM ZpZdn WHERE Pac_Id=") + SqlInt(kCertTaskPackage)
                  + QStringLiteral(" AND PacItem=") + key + QStringLiteral(" AND CalcMY=") + calcMY});
    RunQuery(&query, false);
    // The tasks go to the main calculation: the one the calculator's settings
    // name (a database made by the programs has no calculation called just
    // "Основной"), else the one of that name.
    // What the certificate sends to each code, less what its tasks of earlier
    // months gave. The earlier tasks count from the month of hire (a task of
    // that month is dated its first day, before a hire in mid-month), and
    // their sums are brought back to the money grid, so a difference that
    // is only the stored float's noise makes no task.
    query.SetSql(
        {QStringLiteral("WITH t(NuCode,pSum) AS ("),
         LineSums(QStringLiteral("LstSum"), QStringLiteral("IncCode"), kDocSetIncome, 0, key),
         QStringLiteral("UNION ALL ")
             + LineSums(QStringLiteral("DedSum"), QStringLiteral("DedCode"), kDocSetIncomeDeduction, 0, key),
         QStringLiteral("UNION ALL ")
             + LineSums(QStringLiteral("DedSum"), QStringLiteral("DedCode"), kDocSetStdDeduction, 2, key),
         QStringLiteral("UNION ALL SELECT Cfg.NuCode,SUM(CASE Cfg.IncCode WHEN -1 THEN Doc.BasicInc"
                        " WHEN -2 THEN Doc.BasicTaxBase WHEN -3 THEN Doc.TaxCalc WHEN -4 THEN Doc.Tax ELSE 0 END)"),
         QStringLiteral("FROM IncDocSet Cfg JOIN IncDocs Doc ON Doc.DocKey=") + key + QStringLiteral(" WHERE Cfg.Kind=")
             + SqlInt(kDocSetTotal) + QStringLiteral(" GROUP BY Cfg.NuCode),"),
         QStringLiteral("z AS (SELECT NuCode,SUM(pSum) pSum FROM t GROUP BY NuCode),"),
         QStringLiteral("g AS (SELECT Zdn.NuCode,ROUND(SUM(Zdn.pSum)::numeric,4) pSum FROM ZpZdn Zdn"),
         QStringLiteral("WHERE Zdn.NuCode IN (SELECT DISTINCT NuCode FROM IncDocSet) AND Zdn.EmpCode=") + empKey,
         QStringLiteral("AND Zdn.CalcMY>=date_trunc('month',Zdn.BegDate) AND Zdn.CalcMY<") + calcMY,
         QStringLiteral("AND Zdn.Pac_Id=") + SqlInt(kCertTaskPackage) + QStringLiteral(" AND Zdn.PacItem=") + key,
         QStringLiteral("GROUP BY Zdn.NuCode)"),
         QStringLiteral("INSERT INTO ZpZdn(CalcMY,RepMY,BegDate,EndDate,NuCode,ClcID,EmpCode,GrpZdn,Podr,Kat,GrpCode,"
                        "VidOpl,OrdCode,Bud,Calced,pSum,Place,Pac_ID,PacItem,UsrCode,ChgDate)"),
         QStringLiteral("SELECT ") + calcMY
             + QStringLiteral(",date_trunc('month',Emp.BegDate)::date,Emp.BegDate,NULL,z.NuCode,Clc.ID,") + empKey
             + QStringLiteral(",0,Emp.Podr,Emp.Kat,Emp.GrpCode,Emp.VidOpl,0,Emp.Bud,0,z.pSum-COALESCE(g.pSum,0),")
             + SqlInt(month.Place) + u',' + SqlInt(kCertTaskPackage) + u',' + key + u',' + SqlInt(month.UsrCode)
             + QStringLiteral(",LOCALTIMESTAMP(0)"),
         QStringLiteral("FROM ZpCalcs Clc, z LEFT OUTER JOIN g ON g.NuCode=z.NuCode"),
         QStringLiteral("LEFT OUTER JOIN ZpEmp Emp ON Emp.KeyEmp=") + empKey,
         QStringLiteral("WHERE Clc.ID=COALESCE((SELECT i.IntVal FROM ZpIniFile i JOIN ZpCalcs c ON c.ID=i.IntVal"),
         QStringLiteral("WHERE i.Section=") + SqlQuoteStr(QStringLiteral("НастройкаКалькулятора"))
             + QStringLiteral(" AND i.Name=") + SqlQuoteStr(QStringLiteral("ОсновнойРасчет"))
             + QStringLiteral(" LIMIT 1),"),
         QStringLiteral("(SELECT c.ID FROM ZpCalcs c WHERE c.Name=") + SqlQuoteStr(QStringLiteral("Основной"))
             + QStringLiteral(" ORDER BY c.ID LIMIT 1))"),
         QStringLiteral("AND COALESCE(z.pSum,0)-COALESCE(g.pSum,0)<>0")});
    RunQuery(&query, false);
    const int written = int(query.RowsAffected());
    transaction.Commit();
    return written;
}
