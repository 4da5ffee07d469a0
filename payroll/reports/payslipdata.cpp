/*
 * Builds the data of the monthly pay slips in temporary tables and hands it over as a title query
 * and a detail query. The employee table comes in with KeyEmp set and NN still NULL. Build reads
 * the codes of the total lines, BuildLines turns the month's results into lines,
 * BuildReferenceLines adds the informative ones, and BuildTitleRows counts the lines and fills the
 * employee's own columns. That order matters, since each step reads what the former left in the
 * shared det_ table. Printing gets both queries opened, while the Excel path stores its detail in
 * a table named by the caller.
 */
#include "payroll/reports/payslipdata.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "payroll/calc/codesets.h"
#include "payroll/core/zpsections.h"
#include "payroll/refs/payrollsql.h"
#include "payroll/refs/przqueries.h"
#include "payroll/reports/payslipsettings.h"
#include "payroll/work/wgbkarm.h"
#include "platform/exception.h"

#include <QScopeGuard>

#include <atomic>

namespace {

// A missing section or field gives 0, which BuildTitleRows takes as "no such code" and skips the
// column that depends on it.
int RoleValue(TRecArmSection* section, const char* name)
{
    const TFldRec* field = section ? section->FieldByName(QString::fromLatin1(name)) : nullptr;
    return field ? field->GetAsInteger() : 0;
}

// SQL Server put NULLs first in an ascending order; the slips keep that
// order (an empty line of an employee without lines comes first).
QString NullsFirst(const QString& list)
{
    // Splitting at every comma means an item must be a plain column, not a call with several
    // arguments. "d.Ord,d.NuCode" becomes "d.Ord NULLS FIRST,d.NuCode NULLS FIRST"; PostgreSQL
    // would otherwise sort NULLs last.
    QStringList items = list.split(u',', Qt::SkipEmptyParts);
    for (QString& item : items)
        item = item.trimmed() + QStringLiteral(" NULLS FIRST");
    return items.join(u',');
}

// text when on, else otherwise: the optional pieces of the statements.
QString Opt(bool on, const char* text, const char* otherwise = "")
{
    // The pieces are read as Latin-1, so they must stay plain ASCII; Cyrillic text needs
    // QStringLiteral instead.
    return QString::fromLatin1(on ? text : otherwise);
}

} // namespace

// Fills only the number switches, the role codes and OnceCodes; the month, the chosen calculations
// and the layout switches keep the values they had.
void TPaySlipOptions::ReadProgramSettings(TLwQuery& query)
{
    PrNumVed = TWgbkArm::GetPrintSheetNumbers();
    PrNumPP = TWgbkArm::GetPrintPayOrderNumbers();
    // An exception part way keeps the codes already read and leaves the remaining ones as they
    // were, so the slip is still built, without the columns of the roles not found.
    try {
        ChildCode = RoleValue(GetNUSection(), "CntChild");
        AgePrcCode = RoleValue(GetNUSection(), "AgePrc");
        ServiceDef = RoleValue(GetPrzSection(), "YMD");
    } catch (const std::exception&) {
        // Without the workstation's sections no code plays these roles.
    }
    // Blank lists are left out before joining, because OnceCodes goes into IN (...) as it is and a
    // stray comma there would make the statement invalid. With both lists blank it stays empty and
    // BuildLines treats all codes alike.
    QStringList once;
    for (const QString& list : {GetBolCodes(&query), GetOtpCodes(&query)})
        if (!list.trimmed().isEmpty())
            once << list.trimmed();
    OnceCodes = once.join(u',');
}

// Works on the current row of title. A start date of 0 gives an empty text even when a percentage
// is present. The percentage is cut to a whole number, not rounded: 12.7 is shown as "12%".
QString PaySlipServiceText(const TLwQuery& title)
{
    const TDateTime since = title.FieldByName(QStringLiteral("AgeDateVal")).AsDateTime();
    if (since.Value() == 0)
        return QString();
    QString text = FormatServiceLength(since, title.FieldByName(QStringLiteral("AgeYMDDate")).AsDateTime());
    const double prc = title.FieldByName(QStringLiteral("AgePrc")).AsFloat();
    if (prc != 0)
        text += QStringLiteral(", ") + QString::number(qint64(prc)) + u'%';
    return text;
}

// The counter is shared by all base names and is atomic, so two builders on one connection, or in
// several threads, do not get the same name. The first four calls of a process for rlDet, rlSpr,
// ClcEmp and ZpValPrz end in _1, _2, _3 and _4.
QString UniquePaySlipTableName(const QString& base)
{
    static std::atomic<int> counter{0};
    return base + QStringLiteral("_") + QString::number(++counter);
}

// Every column may be NULL because the table is filled in stages: first KeyEmp alone, then the
// rest by BuildTitleRows and FillSheetNumbers. NN must stay NULL in the rows put in before the
// build, as that marks them as input.
void CreatePaySlipEmpTable(TLwQuery& query, const QString& table)
{
    QStringList lines{QStringLiteral("CREATE TEMP TABLE ") + table + QStringLiteral("("),
                      QStringLiteral("NN SMALLINT NULL,"), QStringLiteral("KeyEmp INT NULL,"),
                      QStringLiteral("ZvnName VARCHAR(150) NULL,")};
    lines << StaffColumnsDdl();
    // Separates the staff columns from Podr, the first column of the next piece.
    lines.last() += u',';
    lines << QStringLiteral("Podr INT NULL, Kat INT NULL, PostCode INT NULL, Cnt INT NULL, Clndr INT NULL,")
          << QStringLiteral("Child INT NULL, EndDate DATE NULL, InpDate DATE NULL, AgeDateVal TIMESTAMP NULL,")
          << QStringLiteral("AgeYMDDate DATE NULL, AgePrc DOUBLE PRECISION NULL, Vysl VARCHAR(150) NULL,")
          // The whole list of sheets and orders: a long list is never cut.
          << QStringLiteral("Nums TEXT NULL, Prn SMALLINT NULL)");
    RunQueryLines(&query, false, lines);
}

// Any day of the month may be given. It is moved to the first day because the statements compare
// CalcMY and RepMY with the month by equality.
TPaySlipBuilder::TPaySlipBuilder(TLwQuery& work, TPaySlipOptions options) : work_(work), options_(std::move(options))
{
    options_.Month = FirstDayOfMonth(options_.Month);
}

// Runs one statement that returns no rows and counts it. The text replaces whatever work_ held, so
// values of an earlier SELECT must be copied out first, as ReadTotals does.
void TPaySlipBuilder::Run(const QString& sql)
{
    work_.SetSqlText(sql);
    RunQuery(&work_, false);
    ++statements_;
}

// A ready condition wins over the list of calculations, and the prefix "clc." decides which of the
// two ready ones applies. It is appended after AND without brackets, so one containing OR must
// bring its own. Otherwise Calcs {3, 7} for Res.ClcID give " AND Res.ClcID IN (3,7)", and an empty
// list means no restriction.
QString TPaySlipBuilder::CalcCondition(const QString& column) const
{
    const QString& given =
        column.startsWith(QStringLiteral("clc.")) ? options_.ClcCalcCondition : options_.ResCalcCondition;
    if (!given.trimmed().isEmpty())
        return QStringLiteral(" AND ") + given;
    if (options_.Calcs.isEmpty())
        return QString();
    QStringList ids;
    for (int id : options_.Calcs)
        ids << SqlInt(id);
    return QStringLiteral(" AND ") + column + QStringLiteral(" IN (") + ids.join(u',') + u')';
}

// Gives the captions of the total lines whose code is still 0; an empty list means the settings
// are complete. ReadTotals refuses to build otherwise.
QStringList TPaySlipBuilder::MissingTotalRoles(TLwQuery& query)
{
    TPaySlipSettingsStore store(query);
    QStringList missing;
    for (int role : PaySlipTotalRoles())
        if (store.TotalCode(role) == 0)
            missing << PaySlipTotalCaption(role);
    return missing;
}

// Throws before Build has created any table, so a refused build leaves nothing to clear away.
// Later steps can rely on the codes being set.
TPaySlipBuilder::Totals TPaySlipBuilder::ReadTotals()
{
    const QStringList missing = MissingTotalRoles(work_);
    if (!missing.isEmpty())
        throw Exception(QStringLiteral("В настройке печати Расчетного листка не заданы коды: ")
                        + missing.join(QStringLiteral(", ")) + u'.');
    // In rows of Kind 1 NuCode is the role and hCode the code that plays it: 0 total accrued, 1
    // total deducted, 4 to pay. Separate subqueries return one row in all cases, with NULL for a
    // role not found.
    work_.SetSqlText(QStringLiteral(
        "SELECT (SELECT hCode FROM zpRlSets WHERE Kind=1 AND NuCode=0 LIMIT 1) nTot,"
        " (SELECT hCode FROM zpRlSets WHERE Kind=1 AND NuCode=1 LIMIT 1) uTot,"
        " (SELECT hCode FROM zpRlSets WHERE Kind=1 AND NuCode=4 LIMIT 1) Tot,"
        " (SELECT Name FROM ZpNu WHERE Code=(SELECT hCode FROM zpRlSets WHERE Kind=1 AND NuCode=4 LIMIT 1)) Nm"));
    RunQuery(&work_, true);
    ++statements_;
    Totals t;
    t.accrued = work_.FieldByName(QStringLiteral("nTot")).AsInteger();
    t.deducted = work_.FieldByName(QStringLiteral("uTot")).AsInteger();
    t.toPay = work_.FieldByName(QStringLiteral("Tot")).AsInteger();
    t.toPayName = work_.FieldByName(QStringLiteral("Nm")).AsString();
    work_.Close();
    return t;
}

void TPaySlipBuilder::BuildForPrint(const QString& empTable, TLwQuery& title, TLwQuery& detail)
{
    Build(empTable, QString(), title, detail, false);
}

// The detail table is left to the caller: it outlives the build, and the detail query reads from
// it.
void TPaySlipBuilder::BuildForExcel(const QString& empTable, const QString& dtlTable, TLwQuery& title, TLwQuery& detail)
{
    Build(empTable, dtlTable, title, detail, true);
}

// Shared by both outputs, which differ only in how the finished lines are delivered. The employee
// table is changed in place: its input rows are replaced, and employees without lines are removed
// unless PrintEmpty is set.
void TPaySlipBuilder::Build(const QString& emp, const QString& dtl, TLwQuery& title, TLwQuery& detail, bool excel)
{
    statements_ = 0;
    const Totals totals = ReadTotals();
    det_ = UniquePaySlipTableName(QStringLiteral("rlDet"));
    spr_ = UniquePaySlipTableName(QStringLiteral("rlSpr"));
    clc_ = UniquePaySlipTableName(QStringLiteral("ClcEmp"));
    prz_ = UniquePaySlipTableName(QStringLiteral("ZpValPrz"));
    // Set before the first table is created, so the tables go away on an exception too. IF EXISTS
    // is needed because clc_ and prz_ are created only under some options. The comma operator
    // makes both calls the body of the loop.
    const auto dropOwn = qScopeGuard([this] {
        for (const QString& table : {det_, spr_, clc_, prz_})
            work_.SetSqlText(QStringLiteral("DROP TABLE IF EXISTS ") + table), TryRunQuery(&work_, false);
    });

    BuildLines(emp, totals);
    BuildReferenceLines(emp);
    // The to-pay line of every employee (and calculation) that has none,
    // named after the to-pay code; then the roles above 0 become the lines'
    // order, deductions and transfers move to the deduction column, and the
    // total line loses its code.
    const bool split = options_.SplitByCalculation;
    // Must come before the update of Ord, so that the added lines also get their place. The name
    // is cut to 100 characters because NuName holds no more and PostgreSQL rejects a longer value.
    InsertMissingLine(totals.toPay, SqlStr(totals.toPayName.left(100)));
    Run(QStringLiteral("UPDATE ") + det_
        + QStringLiteral(" d SET Ord=s.NuCode, NuCode=NULL FROM zpRlSets s"
                         " WHERE d.NuCode=s.hCode AND s.Kind=1 AND s.NuCode>0"));
    // Only lines with Ord 0 are moved: role lines have their place by now, and reference lines got
    // their column from the settings. A deduction with nSum 500 ends with uSum 500 and nSum NULL;
    // the right-hand sides see the row as it was before the update.
    Run(QStringLiteral("UPDATE ") + det_
        + QStringLiteral(" d SET uSum=d.nSum, nSum=NULL FROM ZpNu nu WHERE nu.Code=d.NuCode AND nu.NuType<>1"
                         " AND d.Ord=0"));
    Run(QStringLiteral("UPDATE ") + det_ + QStringLiteral(" SET NuCode=NULL WHERE Ord=1"));

    // Has to follow the last change in the number of lines, since it counts them per employee.
    BuildTitleRows(emp);

    const QString staff = MakeStaffColumnsList(QStringLiteral("t"));
    const QString sortKey = options_.Order == 1 ? QStringLiteral("Emp.Fio") : QStringLiteral("Emp.TabNum");
    const bool keepRows = !options_.GroupByCode;
    // The task is not among these columns although BuildLines keeps lines apart by it, because
    // hours belong to a task. With GroupByCode two tasks of one code and report month, with 8 and
    // 4 hours, therefore merge into a line of 12 here. KeyRez, when kept, prevents the merging.
    const QString lineGroup = QStringLiteral("t.KeyEmp,") + Opt(split, "d.ClcID,") + Opt(keepRows, "d.KeyRez,")
                              + QStringLiteral("d.NuCode,d.NuName,d.Ord,d.RepMY");
    // Within an employee Ord puts ordinary lines (0) first, then the total (1), the to-pay line
    // (4) and the reference lines (100).
    const QString lineOrder = NullsFirst(staff + u',' + sortKey + QStringLiteral(",t.KeyEmp,") + Opt(split, "d.ClcID,")
                                         + QStringLiteral("d.Ord,d.NuCode") + Opt(keepRows, ",d.KeyRez"));
    // The outer join keeps an employee who has no lines as one row with empty line columns; such
    // employees are still in the table only when PrintEmpty is set.
    const QString from = QStringLiteral(" FROM ") + emp + QStringLiteral(" t LEFT OUTER JOIN ") + det_
                         + QStringLiteral(" d ON d.EmpCode=t.KeyEmp LEFT OUTER JOIN ZpEmp Emp ON t.KeyEmp=Emp.KeyEmp");
    const QString group = QStringLiteral(" GROUP BY ") + staff + QStringLiteral(",Emp.Fio,Emp.TabNum,") + lineGroup;
    // ClcID and KeyRez are columns of the printed detail only when the matching option is on,
    // whereas the Excel table always has both and holds NULL when the option is off.
    if (!excel) {
        detail.SetSqlText(QStringLiteral("SELECT t.KeyEmp,t.StaffPodr,d.NuCode,d.NuName,d.Ord,d.RepMY,Emp.TabNum,"
                                         "Emp.FIO,")
                          + Opt(split, "d.ClcID,") + Opt(keepRows, "d.KeyRez,")
                          + QStringLiteral("SUM(d.Hour) AS Hour,SUM(d.nSum) AS nSum,SUM(d.uSum) AS uSum") + from + group
                          + QStringLiteral(" ORDER BY ") + lineOrder);
        RunQuery(&detail, true);
        ++statements_;
    } else {
        // Removes what an earlier build left under the same name, so the caller may use one name
        // again.
        DropTable(&work_, dtl);
        Run(QStringLiteral("CREATE TEMP TABLE ") + dtl
            + QStringLiteral("(ID INT GENERATED BY DEFAULT AS IDENTITY NOT NULL, KeyEmp INT NULL,"
                             " StaffPodr VARCHAR(10) NULL, NuCode INT NULL, NuName VARCHAR(100) NULL, Ord INT NULL,"
                             " RepMy DATE NULL, TabNum VARCHAR(10) NULL, FIO VARCHAR(80) NULL, ClcID INT NULL,"
                             " KeyRez INT NULL, Hour NUMERIC(28,3) NULL, nSum NUMERIC(19,4) NULL,"
                             " uSum NUMERIC(19,4) NULL)"));
        // ID numbers the rows in the order they are inserted, so reading by ID gives back the full
        // sort order without its columns being stored.
        Run(QStringLiteral("INSERT INTO ") + dtl
            + QStringLiteral("(KeyEmp,StaffPodr,NuCode,NuName,Ord,RepMy,TabNum,FIO,ClcID,KeyRez,Hour,nSum,uSum)"
                             " SELECT t.KeyEmp,t.StaffPodr,d.NuCode,d.NuName,d.Ord,d.RepMY,Emp.TabNum,Emp.FIO,")
            + Opt(split, "d.ClcID,", "NULL,") + Opt(keepRows, "d.KeyRez,", "NULL,")
            + QStringLiteral("SUM(d.Hour),SUM(d.nSum),SUM(d.uSum)") + from + group + QStringLiteral(" ORDER BY ")
            + lineOrder);
        detail.SetSqlText(QStringLiteral("SELECT * FROM ") + dtl + QStringLiteral(" ORDER BY ID"));
    }

    // Must run before the title is read, because the title selects Nums.
    if (options_.PrNumVed || options_.PrNumPP)
        FillSheetNumbers(emp);

    if (!excel) {
        title.SetSqlText(QStringLiteral("SELECT t.*, Emp.TabNum, Emp.FIO, Emp.Account, t.Nums ClcNums FROM ") + emp
                         + QStringLiteral(" t LEFT OUTER JOIN ZpEmp Emp ON t.KeyEmp=Emp.KeyEmp ORDER BY ")
                         + NullsFirst(staff + u',' + sortKey + QStringLiteral(",t.KeyEmp")));
        RunQuery(&title, true);
        ++statements_;
        return;
    }
    title.SetSqlText(QStringLiteral("SELECT * FROM ") + emp + QStringLiteral(" t LIMIT 1"));
    RunQuery(&title, true);
    ++statements_;
    // The table can be empty here, when no employee had a line and PrintEmpty is off; then there
    // is no row to take the length of service from.
    if (title.RowCount() == 0)
        return;
    const QString service = PaySlipServiceText(title);
    Run(QStringLiteral("UPDATE ") + emp + QStringLiteral(" SET Vysl=") + SqlStr(service.left(150)));
}

// Collects the results into det_ with every amount in nSum, adds hours, then forms the total line.
// Deductions move to uSum only later, in Build, so the total deducted is still read from nSum
// here. An employee must occur once in the employee table, as the join would double the sums
// otherwise.
void TPaySlipBuilder::BuildLines(const QString& emp, const Totals& totals)
{
    const bool split = options_.SplitByCalculation;
    const bool keepRows = !options_.GroupByCode;
    const QString m = SqlDate(options_.Month);
    const QString c = CalcCondition(QStringLiteral("Res.ClcID"));
    Run(QStringLiteral("CREATE TEMP TABLE ") + det_
        + QStringLiteral(
            "(TmpKey INT GENERATED BY DEFAULT AS IDENTITY NOT NULL, EmpCode INT NULL, ClcID INT NULL,"
            " KeyRez INT NULL, ZdCode INT NULL, NuCode INT NULL, NuType INT NULL, NuName VARCHAR(100) NULL,"
            " Hour NUMERIC(28,3) NULL, nSum NUMERIC(19,4) NULL, uSum NUMERIC(19,4) NULL, Ord INT NULL,"
            " RepMY DATE NULL)"));
    // Serves as both the select list and the GROUP BY, and must match the column list of the
    // insert in content and order; a column added to one has to be added to the other.
    const QString keys = QStringLiteral("Emp.KeyEmp,") + Opt(split, "Res.ClcID,") + Opt(keepRows, "Res.KeyRez,")
                         + QStringLiteral("Res.ZdCode,Res.NuCode,Nu.NuType,Nu.Name");
    const QString insert = QStringLiteral("INSERT INTO ") + det_ + QStringLiteral("(EmpCode,") + Opt(split, "ClcID,")
                           + Opt(keepRows, "KeyRez,")
                           + QStringLiteral("ZdCode,NuCode,NuType,NuName,nSum,Ord,RepMY) SELECT ") + keys
                           + QStringLiteral(",SUM(Res.Rez),0,");
    const QString from =
        QStringLiteral(" FROM ") + emp
        + QStringLiteral(" Emp JOIN ZpRez Res ON Res.EmpCode=Emp.KeyEmp JOIN ZpNu Nu ON Nu.Code=Res.NuCode"
                         " WHERE (Nu.Prz & 256)<>0 AND Res.CalcMY=")
        + m + c;
    // The two inserts divide the codes by NOT IN and IN, so no result is taken twice. When rows
    // are grouped by code, sick pay of 300 for January and 200 for February in one task gives one
    // line of 500 dated January; another code would give two lines. Amounts that cancel out, such
    // as 500 and -500, leave no line.
    const QString once = options_.OnceCodes;
    // Lines of one code for different report months stay apart, so an
    // amount recalculated for a past month shows as a line of that month.
    Run(insert + QStringLiteral("Res.RepMY") + from
        + (once.isEmpty() ? QString() : QStringLiteral(" AND Res.NuCode NOT IN (") + once + u')')
        + QStringLiteral(" GROUP BY ") + keys + QStringLiteral(",Res.RepMY HAVING SUM(Res.Rez)<>0"));
    // Sick-leave and vacation pay: one line per code over all report months,
    // dated with the earliest.
    if (!once.isEmpty())
        Run(insert + QStringLiteral("MIN(Res.RepMY)") + from + QStringLiteral(" AND Res.NuCode IN (") + once
            + QStringLiteral(") GROUP BY ") + keys + QStringLiteral(" HAVING SUM(Res.Rez)<>0"));
    Run(QStringLiteral("CREATE INDEX ON ") + det_ + QStringLiteral("(EmpCode)"));
    Run(QStringLiteral("CREATE INDEX ON ") + det_ + QStringLiteral("(NuCode)"));
    // Hours from the task; transfers get none.
    Run(QStringLiteral("UPDATE ") + det_
        + QStringLiteral(" d SET Hour=NULLIF(z.pDays,0) FROM ZpZdn z WHERE z.KeyZdn=d.ZdCode AND d.NuType<>3"));
    // Hours from other codes, for the lines still without hours. A code set
    // to take its hours from itself is ignored.
    Run(QStringLiteral("UPDATE ") + det_
        + QStringLiteral(" d SET Hour=COALESCE((SELECT SUM(Res.Rez) FROM ZpRez Res WHERE Res.EmpCode=d.EmpCode")
        + (split ? QStringLiteral(" AND Res.ClcID IS NOT DISTINCT FROM d.ClcID") : QString())
        + QStringLiteral(" AND Res.CalcMY=") + m + c
        + QStringLiteral(" AND Res.NuCode IN (SELECT rl.hCode FROM zpRlSets rl WHERE rl.Kind=2 AND rl.NuCode=d.NuCode"
                         " AND rl.hCode<>rl.NuCode)),0)"
                         " WHERE COALESCE(d.Hour,0)=0 AND EXISTS (SELECT 1 FROM zpRlSets s WHERE s.NuCode=d.NuCode"
                         " AND s.NuCode<>s.hCode AND s.Kind=2)"));
    // A block is one employee, or one employee and calculation when split. IS NOT DISTINCT FROM
    // also matches two empty calculation numbers, which a plain = would not.
    const QString sameBlock = split ? QStringLiteral(" AND d1.ClcID IS NOT DISTINCT FROM d.ClcID") : QString();
    // A total-accrued line for every employee (and calculation) that has
    // none, then the total lines "Всего": the total accrued and, in the
    // deduction column, the total deducted of the same block. A block may
    // have several total lines (results of several report months, or rows
    // kept apart); the total deducted goes on one of them only, the line of
    // the slip month when there is one, so the slip never counts it twice.
    InsertMissingLine(totals.accrued, QStringLiteral("NULL"));
    const QString sameBlock2 = split ? QStringLiteral(" AND d2.ClcID IS NOT DISTINCT FROM d.ClcID") : QString();
    // With total lines for February and March, a March slip and 130 deducted, March gets uSum 130
    // and February 0. Without a March line the lowest TmpKey gets it. The month test gives false,
    // not NULL, for a line without a month; a NULL would sort first under DESC and win.
    Run(QStringLiteral("UPDATE ") + det_
        + QStringLiteral(" d SET NuName='Всего', Ord=1, uSum=CASE WHEN d.TmpKey=(SELECT d2.TmpKey FROM ") + det_
        + QStringLiteral(" d2 WHERE d2.NuCode=d.NuCode AND d2.EmpCode=d.EmpCode") + sameBlock2
        + QStringLiteral(" ORDER BY (d2.RepMY IS NOT DISTINCT FROM ") + m
        + QStringLiteral("::date) DESC, d2.TmpKey LIMIT 1) THEN COALESCE((SELECT SUM(d1.nSum) FROM ") + det_
        + QStringLiteral(" d1 WHERE d1.NuCode=") + SqlInt(totals.deducted) + QStringLiteral(" AND d1.EmpCode=d.EmpCode")
        + sameBlock + QStringLiteral("),0) ELSE 0 END WHERE d.NuCode=") + SqlInt(totals.accrued));
    // Only after the total has been taken over: the amount now stands in the total line, and the
    // separate line would show it again.
    Run(QStringLiteral("DELETE FROM ") + det_ + QStringLiteral(" WHERE NuCode=") + SqlInt(totals.deducted));
}

// Takes the employees from det_ itself, so one without any line gets none and still counts as
// empty in BuildTitleRows. nameSql is an SQL expression, either NULL or an already quoted text.
// The new line has sum 0 and no Ord, which the caller's next update must set.
void TPaySlipBuilder::InsertMissingLine(int code, const QString& nameSql)
{
    const bool split = options_.SplitByCalculation;
    Run(QStringLiteral("INSERT INTO ") + det_ + QStringLiteral("(EmpCode,") + Opt(split, "ClcID,")
        + QStringLiteral("NuCode,NuName,nSum) SELECT DISTINCT d.EmpCode,") + Opt(split, "d.ClcID,") + SqlInt(code)
        + u',' + nameSql + QStringLiteral(",0 FROM ") + det_ + QStringLiteral(" d WHERE NOT EXISTS (SELECT 1 FROM ")
        + det_ + QStringLiteral(" d1 WHERE d1.EmpCode=d.EmpCode")
        + Opt(split, " AND d1.ClcID IS NOT DISTINCT FROM d.ClcID") + QStringLiteral(" AND d1.NuCode=") + SqlInt(code)
        + u')');
}

// Runs after BuildLines so that these amounts cannot enter the totals. Ord 100 places the lines
// last and lets the later updates tell them from result lines.
void TPaySlipBuilder::BuildReferenceLines(const QString& emp)
{
    const bool split = options_.SplitByCalculation;
    const bool keepRows = !options_.GroupByCode;
    const QString m = SqlDate(options_.Month);
    const QString c = CalcCondition(QStringLiteral("Res.ClcID"));
    // In settings rows of Kind 3 NuCode is not a code but the target column, kept here as Col;
    // hCode is the code to show.
    Run(QStringLiteral("CREATE TEMP TABLE ") + spr_
        + QStringLiteral("(NuCode INT NULL, NuName VARCHAR(100) NULL, NuType SMALLINT NULL, Col SMALLINT NULL,"
                         " IsMax SMALLINT NULL)"));
    // Codes marked for the pay slip print as result lines already.
    Run(QStringLiteral("INSERT INTO ") + spr_
        + QStringLiteral("(NuCode,NuName,NuType,Col,IsMax) SELECT s.hCode,nu.Name,nu.NuType,COALESCE(s.NuCode,0),"
                         "COALESCE(s.IsMax,0) FROM zpRlSets s JOIN ZpNu nu ON nu.Code=s.hCode"
                         " WHERE s.Kind=3 AND (nu.Prz & 256)=0"));
    const QString from = QStringLiteral(" FROM ") + emp
                         + QStringLiteral(" Emp JOIN ZpRez Res ON Res.EmpCode=Emp.KeyEmp JOIN ") + spr_
                         + QStringLiteral(" s ON s.NuCode=Res.NuCode LEFT OUTER JOIN ZpNu nu ON nu.Code=Res.NuCode"
                                          " WHERE Res.CalcMY=")
                         + m + c;
    // Reference lines keep a zero sum.
    const QString keys = QStringLiteral("Emp.KeyEmp,") + Opt(split, "Res.ClcID,") + Opt(keepRows, "Res.KeyRez,")
                         + QStringLiteral("Res.ZdCode,Res.NuCode,nu.NuType,s.NuName");
    Run(QStringLiteral("INSERT INTO ") + det_ + QStringLiteral("(EmpCode,") + Opt(split, "ClcID,")
        + Opt(keepRows, "KeyRez,") + QStringLiteral("ZdCode,NuCode,NuType,NuName,nSum,Ord,RepMY) SELECT ") + keys
        + QStringLiteral(",SUM(Res.Rez),100,Res.RepMY") + from + QStringLiteral(" AND s.IsMax=0 GROUP BY ") + keys
        + QStringLiteral(",Res.RepMY"));
    // Takes the largest single result instead of the sum: 100 and 120 in one report month give
    // 120, not 220. The line carries no task, so the next step finds no hours for it.
    Run(QStringLiteral("INSERT INTO ") + det_
        + QStringLiteral("(EmpCode,NuCode,NuType,NuName,nSum,Ord,RepMY) SELECT Emp.KeyEmp,Res.NuCode,nu.NuType,"
                         "s.NuName,MAX(Res.Rez),100,Res.RepMY")
        + from + QStringLiteral(" AND s.IsMax<>0 GROUP BY Emp.KeyEmp,Res.NuCode,nu.NuType,s.NuName,Res.RepMY"));
    // The test on Ord protects the result lines: one whose task has 0 days would otherwise lose
    // the hours BuildLines took from other codes.
    Run(QStringLiteral("UPDATE ") + det_
        + QStringLiteral(" d SET Hour=NULLIF(z.pDays,0) FROM ZpZdn z WHERE z.KeyZdn=d.ZdCode AND d.NuType<>3"
                         " AND d.Ord=100"));
    // Column 1 is the deduction column, column 2 the hours column.
    Run(QStringLiteral("UPDATE ") + det_ + QStringLiteral(" d SET nSum=NULL, uSum=d.nSum FROM ") + spr_
        + QStringLiteral(" s WHERE s.NuCode=d.NuCode AND d.Ord=100 AND s.Col=1"));
    // Comes after the hours of the task because it replaces them: for such a code the result
    // itself is the number of hours. Other values of Col leave the amount in nSum.
    Run(QStringLiteral("UPDATE ") + det_ + QStringLiteral(" d SET nSum=NULL, Hour=d.nSum FROM ") + spr_
        + QStringLiteral(" s WHERE s.NuCode=d.NuCode AND d.Ord=100 AND s.Col=2"));
}

// Replaces the input rows, marked by an empty NN, with one row per employee marked 1, so the old
// rows can be deleted without touching the new ones. COUNT over TmpKey gives 0, not 1, for an
// employee without lines.
void TPaySlipBuilder::BuildTitleRows(const QString& emp)
{
    const QString m = SqlDate(options_.Month);
    const QString e = SqlDate(LastDayOfMonth(options_.Month));
    // One fresh row per employee with its line count.
    Run(QStringLiteral("INSERT INTO ") + emp
        + QStringLiteral("(NN,KeyEmp,Cnt) SELECT 1,Emp.KeyEmp,COUNT(Res.TmpKey) FROM ") + emp
        + QStringLiteral(" Emp LEFT OUTER JOIN ") + det_
        + QStringLiteral(" Res ON Res.EmpCode=Emp.KeyEmp WHERE Emp.NN IS NULL GROUP BY Emp.KeyEmp"));
    Run(QStringLiteral("DELETE FROM ") + emp + QStringLiteral(" WHERE NN IS NULL"));
    // Someone with no dismissal date gets the last day of the slip month as EndDate.
    Run(QStringLiteral("UPDATE ") + emp
        + QStringLiteral(" Dst SET Podr=Emp.Podr, Kat=Emp.Kat, PostCode=Emp.PostCode, Clndr=Emp.Clndr,"
                         " EndDate=COALESCE(Emp.EndDate,")
        + e + QStringLiteral("::date) FROM ZpEmp Emp WHERE Emp.KeyEmp=Dst.KeyEmp"));
    // Summed over all calculations of the month; the choice of calculations does not limit it.
    // Without a code the column stays NULL.
    if (options_.ChildCode != 0)
        Run(QStringLiteral("UPDATE ") + emp
            + QStringLiteral(" Dst SET Child=(SELECT SUM(Rez) FROM ZpRez Src WHERE Src.NuCode=")
            + SqlInt(options_.ChildCode) + QStringLiteral(" AND Src.EmpCode=Dst.KeyEmp AND Src.CalcMY=") + m + u')');
    if (options_.ServiceDef != 0) {
        CreatePrzTempTable(work_, prz_);
        FillPrzTempTable(work_, prz_,
                         QStringLiteral("Val.DefCode=") + SqlInt(options_.ServiceDef)
                             + QStringLiteral(" AND Val.Spr=3 AND Val.RecCode IN (SELECT DISTINCT KeyEmp FROM ") + emp
                             + u')',
                         options_.Month, options_.Month);
        // The two helpers do not go through Run, so they are added to the count by hand, as is
        // FillStaffColumns below.
        statements_ += 2;
        Run(QStringLiteral("UPDATE ") + emp
            + QStringLiteral(" Dst SET AgeDateVal=Val.DateVal, AgeYMDDate=Val.YMDDate FROM ZpValPrz Val, ") + prz_
            + QStringLiteral(" Tmp WHERE Val.Spr=3 AND Dst.KeyEmp=Val.RecCode AND Val.ID=Tmp.ID"));
    }
    if (options_.AgePrcCode != 0)
        Run(QStringLiteral("UPDATE ") + emp + QStringLiteral(" Dst SET AgePrc=Src.Rez FROM ZpRez Src WHERE Src.NuCode=")
            + SqlInt(options_.AgePrcCode) + QStringLiteral(" AND Src.EmpCode=Dst.KeyEmp AND Src.RepMY=") + m);
    // Both the title and the detail start from this table, so deleting a row here removes the
    // employee's whole slip. Otherwise Cnt is raised to 1 and the slip is kept.
    if (options_.PrintEmpty)
        Run(QStringLiteral("UPDATE ") + emp + QStringLiteral(" SET Cnt=1 WHERE Cnt=0"));
    else
        Run(QStringLiteral("DELETE FROM ") + emp + QStringLiteral(" WHERE Cnt=0"));
    FillStaffColumns(work_, emp, QStringLiteral("KeyEmp"), false, 0);
    ++statements_;
    // Takes the latest rank begun before the month's last day. A rank without a begin date passes
    // the test as 1900 but sorts last, so it is used only when no dated one fits. Begin dates
    // NULL, 2020 and 2023 give the 2020 rank for a slip of 2022.
    Run(QStringLiteral("UPDATE ") + emp
        + QStringLiteral(
            " Dst SET ZvnName=(SELECT rwc.Name FROM ZpValPrz zvp JOIN ZpDefPrz zdp ON zdp.ID=zvp.DefCode"
            " JOIN RefWithC rwc ON rwc.Code=zvp.IntVal WHERE zvp.RecCode=Dst.KeyEmp AND rwc.Del=0"
            " AND rwc.Type='Rank' AND zvp.Spr=3 AND zvp.Fmt=5 AND COALESCE(zvp.BegDate,DATE '1900-01-01')<")
        + e + QStringLiteral("::date ORDER BY zvp.BegDate DESC NULLS LAST LIMIT 1)"));
}

// Must be called with at least one of the two switches on; with both off the inner FROM would be
// empty and the statement invalid. Sheets 12 and 13, the first with an order A, give "12,A,13"
// when both are on. An employee with nothing to list keeps Nums NULL.
void TPaySlipBuilder::FillSheetNumbers(const QString& emp)
{
    Run(QStringLiteral("CREATE TEMP TABLE ") + clc_
        + QStringLiteral("(ID INT GENERATED BY DEFAULT AS IDENTITY, KeyEmp INT NULL, VedNum VARCHAR(20) NULL,"
                         " PPNum VARCHAR(40) NULL)"));
    // DISTINCT lists a sheet once when several calculations of an employee share it. ID follows
    // the sheet order and later sorts the list. The order's parts are wrapped in COALESCE because
    // joining with NULL would lose the whole text.
    Run(QStringLiteral("INSERT INTO ") + clc_
        + QStringLiteral("(KeyEmp,VedNum,PPNum) SELECT DISTINCT clc.EmpCode,ved.VedNum,"
                         "CASE WHEN COALESCE(ls.iKey,0)<>0 THEN COALESCE(ls.Plp,'')||' от '||"
                         "COALESCE(to_char(ls.DatePlp,'DD.MM.YY'),'') ELSE '' END FROM ")
        + emp
        + QStringLiteral(
            " t JOIN ZpClcEmp clc ON t.KeyEmp=clc.EmpCode LEFT OUTER JOIN LSHPVed ved ON ved.VedKey=clc.VedCode"
            " LEFT OUTER JOIN LSLPlp ls ON ls.VedCode=ved.VedKey WHERE clc.CalcMY=")
        + SqlDate(options_.Month) + CalcCondition(QStringLiteral("clc.ClcID"))
        + QStringLiteral(" ORDER BY clc.EmpCode,ved.VedNum"));
    // Per employee, in the order of the sheets: the sheet number, then the
    // payment order, each when its switch is on; empty items are skipped.
    QStringList parts;
    // Pos puts the sheet number before the order that shares its ID.
    if (options_.PrNumVed)
        parts << QStringLiteral("SELECT ID, KeyEmp, 1 Pos, VedNum Item FROM ") + clc_;
    if (options_.PrNumPP)
        parts << QStringLiteral("SELECT ID, KeyEmp, 2 Pos, PPNum Item FROM ") + clc_;
    Run(QStringLiteral("UPDATE ") + emp
        + QStringLiteral(" t SET Nums=x.Nums FROM (SELECT KeyEmp,"
                         " string_agg(Item, ',' ORDER BY ID, Pos) Nums FROM (")
        + parts.join(QStringLiteral(" UNION ALL "))
        + QStringLiteral(") i WHERE COALESCE(Item,'')<>'' GROUP BY KeyEmp) x WHERE x.KeyEmp=t.KeyEmp"));
    Run(QStringLiteral("UPDATE ") + emp + QStringLiteral(" SET Prn=") + SqlBool(options_.PrNumVed));
}
