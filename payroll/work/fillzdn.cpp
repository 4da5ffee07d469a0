/*
 * Fills one kind of task for many employees at once. FillTasksSql only builds text: an INSERT for
 * each row that has no task yet, and at most two UPDATEs that cover the existing tasks together.
 * RunFillTasks then executes the statements in one transaction. Which columns an update touches
 * depends on the ticks in TFillValues, while an insert has to give every listed column a value.
 */
#include "payroll/work/fillzdn.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/work/zdnrules.h"
#include "platform/pg/pgconnection.h"

namespace {

QString Float(double x)
{
    return SqlFloatExact(x);
}

// A zero date is written as NULL, so ticking a date column and leaving it empty clears the date.
QString DateSqlOrNull(TDateTime date)
{
    return date.IsZero() ? QStringLiteral("NULL") : SqlDate(date);
}

QString IntOrNull(int n)
{
    return n == 0 ? QStringLiteral("NULL") : SqlInt(n);
}

} // namespace

bool TFillValues::Any() const
{
    for (bool ticked : Ticked)
        if (ticked)
            return true;
    return false;
}

// FillTasksSql does not apply this test, so rows must be chosen with it beforehand.
bool FillRowQualifies(const TFillRow& row, int currentCou)
{
    if (row.VedCode > 0)
        return false;
    // A virtual task is refused only in a calculation that has a parent.
    if (row.ParentCalc != 0 && (row.ZdPrz & ZdnFlag::Virtual) != 0)
        return false;
    // A row with Reg 0 fits every branch: for branch 2, rows with 0 and 2 qualify and a row with 3
    // does not.
    return row.Reg == 0 || row.Reg == currentCou;
}

// Five rows, one of them closed, two with ordinary tasks and two without a task, give filled = 4
// and three statements: two inserts and one update. The count is of rows put into statements, not
// of rows the server changed.
QStringList FillTasksSql(const QList<TFillRow>& rows, const TFillValues& v, const TFillCaller& caller,
                         const QList<int>& closedEmps, int& filled)
{
    filled = 0;
    QStringList sql;
    QStringList plainKeys;
    QStringList transferKeys;
    // closedEmps matters only when a calculation is chosen here. Otherwise new tasks go to the
    // caller's calculation and existing ones keep theirs.
    const bool calcTicked = v.Ticked[FillClcID];
    const int calc = calcTicked ? v.ClcID : caller.ClcID;
    // A sum counts only together with a ticked and set Calced; in every other case 0 is used.
    const double cSum = v.Ticked[FillCalced] && v.Calced ? v.CSum : 0;
    for (const TFillRow& row : rows) {
        // Every row of an employee whose chosen calculation is paid stays.
        if (calcTicked && closedEmps.contains(row.Emp))
            continue;
        ++filled;
        // A zero key means that the employee has no task yet. Existing tasks are only collected
        // here and updated after the loop.
        if (row.KeyZdn != 0) {
            (row.NuType == 3 ? transferKeys : plainKeys).append(QString::number(row.KeyZdn));
            continue;
        }
        const bool transfer = row.NuType == 3;
        // A ticked attribute overrides the employee's own; an unticked one comes from the row, so
        // each new task keeps its employee's Podr, Kat and the rest.
        const auto own = [&v](TFillColumn column, int value, int rowValue) {
            return SqlInt(v.Ticked[column] ? value : rowValue);
        };
        // The values follow the column list one by one, so a column added to one must be added at
        // the same position in the other. The three parameters and the dates are taken without
        // looking at the ticks, as a new task has no earlier values to keep. A third parameter of
        // 500 goes to FixSum for a transfer, with pSum 0, and to pSum otherwise, with FixSum 0.
        sql << QStringLiteral("INSERT INTO ZpZdn (EmpCode,Place,NuCode,CalcMY,RepMY,PayRec,GrpZdn,PacItem,OrdCode,"
                              "PrcPost,FixSum,UsrCode,ChgDate,Calced,pPrc,pDays,pSum,cSum,BegDate,EndDate,Podr,Kat,"
                              "GrpCode,VidOpl,Bud,Pac_ID,ClcID) VALUES (")
                   + QStringList{SqlInt(row.Emp),
                                 SqlInt(caller.Place),
                                 SqlInt(caller.NuCode),
                                 SqlDate(caller.CalcMY),
                                 SqlDate(v.Ticked[FillRepMY] ? v.RepMY : caller.RepMY),
                                 QStringLiteral("0"),
                                 QStringLiteral("0"),
                                 QStringLiteral("0"),
                                 SqlInt(caller.OrdCode),
                                 QStringLiteral("0"),
                                 transfer ? Float(v.PSum) : QStringLiteral("0"),
                                 SqlInt(caller.UsrCode),
                                 QStringLiteral("LOCALTIMESTAMP"),
                                 v.Calced ? QStringLiteral("1") : QStringLiteral("0"),
                                 Float(v.PPrc),
                                 Float(v.PDays),
                                 transfer ? QStringLiteral("0") : Float(v.PSum),
                                 Float(cSum),
                                 DateSqlOrNull(v.BegDate),
                                 DateSqlOrNull(v.EndDate),
                                 own(FillPodr, v.Podr, row.Podr),
                                 own(FillKat, v.Kat, row.Kat),
                                 own(FillGrpCode, v.GrpCode, row.GrpCode),
                                 own(FillVidOpl, v.VidOpl, row.VidOpl),
                                 own(FillBud, v.Bud, row.Bud),
                                 IntOrNull(v.Pac),
                                 SqlInt(calc)}
                         .join(u',')
                   + u')';
    }
    const auto update = [&](const QStringList& keys, bool transfer) {
        if (keys.isEmpty())
            return;
        // These three columns are written without a tick, so the SET list is never empty and each
        // later part can begin with a comma.
        QString set = QStringLiteral("UPDATE ZpZdn SET Calced=")
                      + (v.Calced ? QStringLiteral("1") : QStringLiteral("0")) + QStringLiteral(", UsrCode=")
                      + SqlInt(caller.UsrCode) + QStringLiteral(", ChgDate=LOCALTIMESTAMP");
        if (v.Ticked[FillPPrc])
            set += QStringLiteral(", pPrc=") + Float(v.PPrc);
        if (v.Ticked[FillPDays])
            set += QStringLiteral(", pDays=") + Float(v.PDays);
        // The lists show a transfer's third parameter from its fixed sum.
        if (v.Ticked[FillPSum])
            set += (transfer ? QStringLiteral(", FixSum=") : QStringLiteral(", pSum=")) + Float(v.PSum);
        // Ticking Calced while it is off resets the stored sum to 0.
        if (v.Ticked[FillCalced])
            set += QStringLiteral(", cSum=") + Float(cSum);
        if (v.Ticked[FillRepMY])
            set += QStringLiteral(", RepMY=") + SqlDate(v.RepMY);
        if (v.Ticked[FillBegDate])
            set += QStringLiteral(", BegDate=") + DateSqlOrNull(v.BegDate);
        if (v.Ticked[FillEndDate])
            set += QStringLiteral(", EndDate=") + DateSqlOrNull(v.EndDate);
        // Pairs each tick with its column and value, so another whole-number column needs only a
        // new entry here.
        const std::pair<TFillColumn, std::pair<const char*, int>> ints[] = {
            {FillPodr, {"Podr", v.Podr}},       {FillKat, {"Kat", v.Kat}}, {FillGrpCode, {"GrpCode", v.GrpCode}},
            {FillVidOpl, {"VidOpl", v.VidOpl}}, {FillBud, {"Bud", v.Bud}}, {FillPac, {"Pac_ID", v.Pac}},
            {FillClcID, {"ClcID", v.ClcID}}};
        for (const auto& [column, field] : ints)
            if (v.Ticked[column])
                set += QStringLiteral(", ") + QLatin1String(field.first) + u'=' + SqlInt(field.second);
        // A calculation paid since the list was read keeps its tasks.
        sql << set + QStringLiteral(" WHERE KeyZdn IN (") + keys.join(u',')
                   + QStringLiteral(") AND NOT EXISTS (SELECT 1 FROM ZpClcEmp c WHERE c.EmpCode=ZpZdn.EmpCode"
                                    " AND c.CalcMY=ZpZdn.CalcMY AND c.ClcID=ZpZdn.ClcID AND COALESCE(c.VedCode,0)>0)");
    };
    // Transfers need their own statement because their third parameter goes to another column. An
    // empty key list adds no statement.
    update(plainKeys, false);
    update(transferKeys, true);
    return sql;
}

bool RunFillTasks(const QStringList& sql)
{
    // On an error the transaction object is destroyed before the handler runs, so it does not stay
    // open while the error is shown. An empty list commits nothing and returns true.
    try {
        PgConnection& connection = CurDatabase()->Connection();
        PgTransaction transaction(connection);
        for (const QString& statement : sql)
            connection.Exec(statement);
        transaction.Commit();
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    return true;
}
