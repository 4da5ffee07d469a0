#include "payroll/sheets/sheetgeneration.h"

#include "libmain/util/sqltext.h"
#include "payroll/core/zpworklocks.h"
#include "payroll/sheets/lsrecords.h"
#include "payroll/sheets/sheetcard.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A date as a statement's value: an empty date is NULL.
QVariant SheetDateParam(TDateTime d)
{
    return d.Value() == 0 ? QVariant() : QVariant(d.DatePart().ToQDate());
}

// The sheets of code S (a subdivision, or a group with SbdSrc 1) over the
// subdivisions of a comma list, one per budget, of the calculation and then
// of its child, the first two linked.
struct TSheetPass {
    int S = 0;
    int SbdSrc = 0;
    QString Subdivisions;
};

// One run of the generation. Its sheets are worked out together: one
// statement chooses every line of the run, and one statement each writes
// the headers, lines, marks, expense items and links of all of them, with
// the run's values as parameters, so the statements sent do not grow with
// the sheets, nor the rows read with them.
class Generation {
public:
    Generation(PgConnection& c, const TSheetGenParams& p) : c_(c), p_(p) {}

    TSheetGenResult result;

    int ChildOf(int clc) const { return Related(QStringLiteral("SrcId"), QStringLiteral("DstId"), clc); }
    int ParentOf(int clc) const { return Related(QStringLiteral("DstId"), QStringLiteral("SrcId"), clc); }
    void SetChild(int child) { child_ = child; }

    // The chosen subdivision with those below it that have employees.
    QString SubdivisionList() const
    {
        if (p_.Ved != 0)
            return GroupCodes(p_.Ved);
        if (p_.Podr == 0)
            return QString();
        const PgResult r = c_.Exec(
            QStringLiteral("SELECT Sbd.KeySbd FROM ZpEmp Emp, subdivision Sbd, subdivision Par WHERE Par.KeySbd=")
            + SqlInt(p_.Podr)
            + QStringLiteral(" AND (Sbd.KeySbd=Par.KeySbd OR (Sbd.Path COLLATE \"C.utf8\") LIKE"
                             " ('\\' || replace(replace(replace(btrim(Par.Shifr COLLATE \"C.utf8\"), '!', '!!'), '%', "
                             "'!%'), '_', '!_')"
                             " || '\\%') ESCAPE '!') AND Emp.Podr IN (Par.KeySbd, Sbd.KeySbd)"
                             " GROUP BY Sbd.KeySbd HAVING COUNT(Emp.KeyEmp)>0 ORDER BY Sbd.KeySbd"));
        return Column(r).join(u',');
    }
    QString GroupCodes(int group) const
    {
        const PgResult r = c_.Exec(QStringLiteral("SELECT Codes FROM ZpRpt WHERE Type=10 AND Kind=") + SqlInt(p_.Place)
                                   + QStringLiteral(" AND ID=") + SqlInt(group));
        return r.RowCount() > 0 ? Keys(r.TextAt(0, 0)) : QString();
    }

    // Every subdivision with results of the calculation: the groups first,
    // each with its subdivisions, then the subdivisions left, each alone.
    void ForAllSubdivisions()
    {
        const PgResult subdivisions = c_.ExecParams(
            QStringLiteral("SELECT DISTINCT Podr FROM ZpRez WHERE CalcMY=$1::date AND Place=$2 AND ClcID=$3"
                           " AND Podr IS NOT NULL ORDER BY Podr"),
            {SheetDateParam(p_.CalcMonth), p_.Place, p_.ClcID});
        QStringList left = Column(subdivisions);
        if (left.isEmpty())
            return;
        QList<TSheetPass> passes;
        const PgResult groups = c_.ExecParams(
            QStringLiteral("SELECT Codes, ID FROM ZpRpt WHERE Type=10 AND Kind=$1 ORDER BY ID"), {p_.Place});
        for (int i = 0; i < groups.RowCount(); ++i) {
            const QString codes = Keys(groups.TextAt(i, 0));
            for (const QString& code : codes.split(u',', Qt::SkipEmptyParts))
                left.removeAll(code);
            passes << TSheetPass{groups.TextAt(i, 1).toInt(), 1, codes};
        }
        for (const QString& podr : left)
            passes << TSheetPass{podr.toInt(), 0, podr};
        Make(passes, false);
    }

    // The chosen subdivision with those below it, or the chosen group.
    void ForSubdivisions(int s, int sbdSrc, const QString& list) { Make({TSheetPass{s, sbdSrc, list}}, false); }

    // The employees go to the server once, as an array parameter, into a
    // table of the session. Their sheets go budget by budget (the budgets
    // of the calculation's results), each with its child calculation's.
    void ForEmployees(const QList<int>& employees)
    {
        if (employees.isEmpty())
            return;
        QStringList keys;
        for (int key : employees)
            keys << QString::number(key);
        c_.Exec(QStringLiteral("DROP TABLE IF EXISTS gsList"));
        c_.ExecParams(QStringLiteral("CREATE TEMP TABLE gsList ON COMMIT DROP AS"
                                     " SELECT DISTINCT unnest($1::int[]) AS EmpCode"),
                      {u'{' + keys.join(u',') + u'}'});
        Make({TSheetPass{p_.Ved != 0 ? p_.Ved : p_.Podr, p_.Ved != 0 ? 1 : 0, QString()}}, true);
    }

private:
    int Related(const QString& from, const QString& to, int clc) const
    {
        const PgResult r = c_.Exec(QStringLiteral("SELECT ") + to
                                   + QStringLiteral(" FROM TblToTbl WHERE SrcTbl='ZpCalcs' AND DstTbl='ZpCalcs' AND ")
                                   + from + u'=' + SqlInt(clc) + QStringLiteral(" ORDER BY Id LIMIT 1"));
        return r.RowCount() > 0 ? r.TextAt(0, 0).toInt() : 0;
    }
    static QStringList Column(const PgResult& r)
    {
        QStringList out;
        for (int i = 0; i < r.RowCount(); ++i)
            out << r.TextAt(i, 0).trimmed();
        return out;
    }
    // A comma list of keys with anything else dropped, so that a stored
    // list never reaches the statement as text.
    static QString Keys(const QString& text)
    {
        QStringList out;
        for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            const int key = part.trimmed().toInt(&ok);
            if (ok)
                out << QString::number(key);
        }
        return out.join(u',');
    }

    // The lines of the run into gsLine (pass, calculation, budget,
    // employee, sum) and its sheets, those with lines, into gsSheet; the
    // sheets are answered in the order they are made: pass by pass (for an
    // employee list budget by budget), the calculation's before its
    // child's, budgets ascending.
    PgResult ChooseLines(const QList<TSheetPass>& passes, bool list)
    {
        const QString M = SqlDate(p_.CalcMonth), P = SqlInt(p_.Place), C = SqlInt(p_.ClcID);
        QString calcs = C;
        if (child_ != 0)
            calcs += u',' + SqlInt(child_);
        // A result's pass: the first pass holding its subdivision; with an
        // employee list the budget.
        QString passOf = QStringLiteral("r.Bud"), from = QStringLiteral(" JOIN gsList g ON g.EmpCode=r.EmpCode");
        if (!list) {
            QStringList rows;
            for (int i = 0; i < passes.size(); ++i)
                for (const QString& podr : passes[i].Subdivisions.split(u',', Qt::SkipEmptyParts))
                    rows << u'(' + SqlInt(i) + u',' + SqlInt(podr.trimmed().toInt()) + u')';
            passOf = QStringLiteral("p.Pass");
            from = QStringLiteral(" LEFT JOIN (SELECT Podr, MIN(Pass) AS Pass FROM (VALUES ") + rows.join(u',')
                   + QStringLiteral(") v (Pass, Podr) GROUP BY Podr) p ON p.Podr=r.Podr");
        }
        // Whom a sheet takes: an employee on the books, through the account
        // filter and of the bank.
        QString employee = QStringLiteral("SELECT 1 FROM ZpEmp Emp WHERE Emp.KeyEmp=g.EmpCode");
        if (p_.AccountFilter == 1)
            employee += QStringLiteral(" AND COALESCE(Emp.Account,'')<>''");
        else if (p_.AccountFilter == 2)
            employee += QStringLiteral(" AND COALESCE(Emp.Account,'')=''");
        if (p_.SeveralBanks)
            employee += QStringLiteral(" AND COALESCE(Emp.BankId,0)=") + SqlInt(p_.BankId > 0 ? p_.BankId : 0);
        // A line pays the "to pay" total of the budget (of any place and
        // subdivision), rounded to the kopeck once here (the header's total
        // is the sum of its lines); it is made also for a zero total when
        // any accrual, deduction, transfer or sick pay is not zero.
        const QString toPay =
            QStringLiteral("COALESCE(SUM(r.Rez) FILTER (WHERE r.NuCode=") + SqlInt(p_.NuCode) + QStringLiteral("),0)");
        // Who is closed for the month is left out: by hand (his mark names
        // no sheet), or by a line on a sheet of this budget. His results of
        // another budget still reach that budget's sheet: the mark carries
        // no budget. Within the run each employee gets one line a
        // calculation and budget, on the first sheet that takes him.
        const QString taken =
            QStringLiteral("SELECT 1 FROM ZpClcEmp Clc WHERE Clc.EmpCode=g.EmpCode AND Clc.CalcMY=") + M
            + QStringLiteral(" AND Clc.ClcID=g.ClcID AND Clc.VedCode>0"
                             " AND (NOT EXISTS (SELECT 1 FROM LSHPVed H WHERE H.VedKey=Clc.VedCode)"
                             " OR EXISTS (SELECT 1 FROM LSHPVed H JOIN LSLPVed L ON L.VedCode=H.VedKey"
                             " WHERE L.EmpCode=g.EmpCode AND H.ClcID=g.ClcID AND H.Bud=g.Bud AND (H.VedPer=")
            + M + QStringLiteral(" OR H.VedKey=Clc.VedCode)))");
        // With an employee list the child calculation pays in the budgets
        // where the calculation has results of theirs.
        const QString childBudgets = list && child_ != 0 && p_.Bud == 0
                                         ? QStringLiteral(" AND (g.ClcID=") + C
                                               + QStringLiteral(" OR g.Bud IN (SELECT Bud FROM g WHERE ClcID=") + C
                                               + QStringLiteral(" AND Here))")
                                         : QString();
        c_.Exec(QStringLiteral("DROP TABLE IF EXISTS gsLine;DROP TABLE IF EXISTS gsSheet"));
        // Every line of the run, with the pass that takes it.
        c_.Exec(
            QStringLiteral(
                "CREATE TEMP TABLE gsLine ON COMMIT DROP AS WITH g AS (SELECT r.ClcID, r.Bud, r.EmpCode, MIN(")
            + passOf + QStringLiteral(") FILTER (WHERE r.Place=") + P + QStringLiteral(") AS Pass, bool_or(r.Place=")
            + P + QStringLiteral(") AS Here, round(") + toPay + QStringLiteral(", 2) AS SalSum, ") + toPay
            + QStringLiteral("<>0 OR COALESCE(bool_or(r.NuCode IN (SELECT N.Code FROM ZpNu N WHERE N.NuType IN (1,2,3)"
                             " OR N.Code=")
            + SqlInt(p_.NewBolCode) + QStringLiteral(") AND COALESCE(r.Rez,0)<>0),false) AS Paid FROM ZpRez r") + from
            + QStringLiteral(" WHERE r.CalcMY=") + M + QStringLiteral(" AND r.ClcID IN (") + calcs
            + QStringLiteral(") AND ")
            + (p_.Bud != 0 ? QStringLiteral("r.Bud=") + SqlInt(p_.Bud) : QStringLiteral("r.Bud>0"))
            + QStringLiteral(" GROUP BY r.ClcID, r.Bud, r.EmpCode) SELECT g.Pass, g.ClcID, g.Bud, g.EmpCode, g.SalSum"
                             " FROM g WHERE g.Pass IS NOT NULL AND g.Paid")
            + childBudgets + QStringLiteral(" AND EXISTS (") + employee + u')' + QStringLiteral(" AND NOT EXISTS (")
            + taken + u')');
        // The sheets: one a pass, calculation and budget, in the order they
        // are numbered (the calculation's before its child's).
        c_.Exec(QStringLiteral("CREATE TEMP TABLE gsSheet ON COMMIT DROP AS SELECT Pass, ClcID, Bud, SUM(SalSum)"
                               " AS SalSum, row_number() OVER (ORDER BY Pass, ClcID<>")
                + C + QStringLiteral(", Bud) AS Ord FROM gsLine GROUP BY Pass, ClcID, Bud"));
        return c_.Exec(QStringLiteral("SELECT Ord, Pass, ClcID, Bud FROM gsSheet ORDER BY Ord"));
    }

    // The sheets of the passes: their headers (numbered in order, with
    // their totals), lines, the marks (each employee's naming his last
    // sheet of the run), the expense item in the paid employees' results,
    // the links of the first sheets of the calculation and its child, and
    // (when asked) the postings; a sheet without lines is not made.
    void Make(const QList<TSheetPass>& passes, bool list)
    {
        bool anyone = list;
        for (const TSheetPass& pass : passes)
            anyone = anyone || !pass.Subdivisions.isEmpty();
        if (!anyone)
            return;
        const PgResult sheets = ChooseLines(passes, list);
        const int count = sheets.RowCount();
        const QStringList drops{QStringLiteral("DROP TABLE gsLine"), QStringLiteral("DROP TABLE gsSheet"),
                                QStringLiteral("DROP TABLE IF EXISTS gsKey"),
                                QStringLiteral("DROP TABLE IF EXISTS gsList")};
        const QString dropAll = drops.join(u';');
        if (count == 0) {
            c_.Exec(dropAll);
            return;
        }
        // Postings are registered on the period: a budget whose postings
        // are closed for it refuses the run before anything is written.
        if (p_.Postings && p_.PostingsOpenFrom)
            for (int i = 0; i < count; ++i)
                if (p_.VedPer.DatePart() < p_.PostingsOpenFrom(sheets.TextAt(i, 3).toInt()).DatePart()) {
                    c_.Exec(dropAll);
                    result.Refusal = kSheetClosedPeriodRefusal;
                    return;
                }
        const QStringList numbers = TakeSheetNumbers(c_, p_.Ruz, p_.VedNum, p_.VedPer, count);
        const int bank = p_.SeveralBanks ? p_.BankId : 0;
        QJsonArray sheetRows;
        for (int i = 0; i < count; ++i) {
            const int pass = sheets.TextAt(i, 1).toInt();
            const TSheetPass& of = list ? passes.first() : passes.at(pass);
            sheetRows.append(QJsonObject{{QStringLiteral("ord"), sheets.TextAt(i, 0).toInt()},
                                         {QStringLiteral("vednum"), numbers.at(i)},
                                         {QStringLiteral("sbdsrc"), of.SbdSrc},
                                         {QStringLiteral("sbdcode"), of.S}});
        }
        const QVariant month = SheetDateParam(p_.CalcMonth);
        // The headers, numbered as taken, with the run's sheet of each
        // number kept in gsKey for the statements after.
        c_.Exec(QStringLiteral("DROP TABLE IF EXISTS gsKey;CREATE TEMP TABLE gsKey (Ord int, Pass int, ClcID int,"
                               " Bud int, VedKey int, VedNum text) ON COMMIT DROP"));
        c_.ExecParams(
            QStringLiteral("WITH v AS (SELECT * FROM json_to_recordset($1::json)"
                           " AS x (ord int, vednum text, sbdsrc int, sbdcode int)),"
                           " h AS (INSERT INTO LSHPVed (VedNum, VedDate, VedPer, ClcID, Place, Bud, SbdSrc, SbdCode,"
                           " BankId, KasCode, BuhCode, Comm, BegDate, EndDate, SalSum, PaySum, DepSum) SELECT v.vednum,"
                           " $2::date, $3::date, s.ClcID, $4, s.Bud, v.sbdsrc, v.sbdcode, $5, $6, $7, $8, NULL, NULL,"
                           " s.SalSum, 0, 0 FROM v JOIN gsSheet s ON s.Ord=v.ord ORDER BY v.ord"
                           " RETURNING VedKey, ClcID, Bud, SbdSrc, SbdCode)"
                           " INSERT INTO gsKey SELECT s.Ord, s.Pass, s.ClcID, s.Bud, h.VedKey, v.vednum FROM h"
                           " JOIN gsSheet s ON s.ClcID=h.ClcID AND s.Bud=h.Bud"
                           " JOIN v ON v.ord=s.Ord AND v.sbdsrc=h.SbdSrc AND v.sbdcode=h.SbdCode"),
            {QString::fromUtf8(QJsonDocument(sheetRows).toJson(QJsonDocument::Compact)), SheetDateParam(p_.VedDate),
             SheetDateParam(p_.VedPer), p_.Place, bank == 0 ? QVariant() : QVariant(bank), p_.MakeCode, p_.CheckCode,
             p_.Comm.left(255)});
        // The lines, in the order of the index on their sheets.
        c_.Exec(QStringLiteral("INSERT INTO LSLPVed (VedCode, EmpCode, SalSum) SELECT k.VedKey, l.EmpCode, l.SalSum"
                               " FROM gsLine l JOIN gsKey k USING (Pass, ClcID, Bud) ORDER BY k.VedKey, l.EmpCode"));
        // The expense item in the paid employees' results; results that
        // already carry it (a sheet made again after one was deleted) are
        // not written again.
        c_.ExecParams(
            QStringLiteral("UPDATE ZpRez Dst SET ShzCode=$1 FROM (SELECT DISTINCT EmpCode, ClcID FROM gsLine) l"
                           " WHERE Dst.EmpCode=l.EmpCode AND Dst.CalcMY=$2::date AND Dst.ClcID=l.ClcID"
                           " AND Dst.ShzCode IS DISTINCT FROM $1"),
            {p_.ShzCode, month});
        // Each employee's mark names his last sheet of the run.
        c_.ExecParams(
            QStringLiteral("INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode, ChgDate)"
                           " SELECT l.EmpCode, $1::date, l.ClcID, (array_agg(k.VedKey ORDER BY k.Ord DESC))[1],"
                           " localtimestamp FROM gsLine l JOIN gsKey k USING (Pass, ClcID, Bud)"
                           " GROUP BY l.EmpCode, l.ClcID"
                           " ON CONFLICT (EmpCode, CalcMY, ClcID) DO UPDATE SET VedCode=EXCLUDED.VedCode"),
            {month});
        // The first sheet of the calculation and of its child, linked per pass.
        c_.ExecParams(
            QStringLiteral("INSERT INTO TblToTbl (SrcId, SrcTbl, DstId, DstTbl) SELECT x.Parent, 'LSHPVed', x.Child,"
                           " 'LSHPVed' FROM (SELECT Pass, (array_agg(VedKey ORDER BY Ord) FILTER (WHERE ClcID=$1))[1]"
                           " AS Parent, (array_agg(VedKey ORDER BY Ord) FILTER (WHERE ClcID<>$1))[1] AS Child"
                           " FROM gsKey GROUP BY Pass) x WHERE x.Parent IS NOT NULL AND x.Child IS NOT NULL"
                           " ORDER BY x.Pass"),
            {p_.ClcID});
        const PgResult made =
            c_.Exec(QStringLiteral("SELECT Ord, Pass, ClcID, VedKey, VedNum FROM gsKey ORDER BY Ord"));
        c_.Exec(dropAll);
        if (made.RowCount() != count)
            throw Exception(QStringLiteral("Ведомости записаны не все: ") + QString::number(made.RowCount())
                            + QStringLiteral(" из ") + QString::number(count));
        // The sheet to show: of the first pass with sheets, the child's
        // first sheet when it has one, else the calculation's first.
        for (int i = 0; i < count && result.First == 0; ++i) {
            const int pass = made.TextAt(i, 1).toInt();
            int parent = 0, child = 0;
            for (int j = i; j < count && made.TextAt(j, 1).toInt() == pass; ++j) {
                int& first = made.TextAt(j, 2).toInt() == p_.ClcID ? parent : child;
                if (first == 0)
                    first = made.TextAt(j, 3).toInt();
            }
            result.First = child != 0 ? child : parent;
        }
        result.Count += count;
        if (p_.Postings)
            for (int i = 0; i < count; ++i)
                RecreateSheetPostings(c_, made.TextAt(i, 3).toInt(), made.TextAt(i, 4).trimmed(), p_.VedDate, p_.VedPer,
                                      p_.PostingContext, p_.Ruz);
    }

    PgConnection& c_;
    const TSheetGenParams& p_;
    int child_ = 0;
};

} // namespace

namespace {

QString NumberRefusal(PgConnection& connection, const TSheetGenParams& params)
{
    if (params.NuCode == 0
        || connection.Exec(QStringLiteral("SELECT 1 FROM ZpNu WHERE Code=") + SqlInt(params.NuCode)).RowCount() == 0)
        return kSheetPayCodeRefusal;
    // The lines pay the calculation month's results: a sheet named after
    // another month would pay them under a wrong period.
    if (!params.VedPer.IsZero() && !params.CalcMonth.IsZero()
        && (params.VedPer.ToQDate().year() != params.CalcMonth.ToQDate().year()
            || params.VedPer.ToQDate().month() != params.CalcMonth.ToQDate().month()))
        return kSheetPeriodRefusal;
    if (!params.VedNum.trimmed().isEmpty()
        && SheetNumberExists(connection, params.Ruz, 0, params.VedNum.trimmed(), params.VedPer))
        return kSheetNumberRefusal;
    return QString();
}

} // namespace

TSheetGenResult GenerateSheets(PgConnection& connection, const TSheetGenParams& params, const QList<int>* employees)
{
    TSheetGenResult refused;
    refused.Refusal = NumberRefusal(connection, params);
    if (!refused.Refusal.isEmpty())
        return refused;
    PgTransaction transaction(connection);
    // Two clerks generating for one place take turns: the second sees the
    // first one's marks and does not pay the same employees again. The
    // work tables of the run are dropped "if they exist" and made anew: the
    // server's notes about that are of no use to the clerk.
    connection.Exec(QStringLiteral("SET LOCAL client_min_messages=warning"));
    TakeWorkLock(connection, QStringLiteral("LSHPVed.Generate"), params.Place);
    Generation run(connection, params);
    if (run.ParentOf(params.ClcID) != 0) {
        refused.Refusal = kSheetChildRefusal;
        return refused;
    }
    const int child = run.ChildOf(params.ClcID);
    run.SetChild(child);
    run.result.HasChild = child != 0;
    if (employees)
        run.ForEmployees(*employees);
    else if (params.Podr != 0 || params.Ved != 0)
        run.ForSubdivisions(params.Ved != 0 ? params.Ved : params.Podr, params.Ved != 0 ? 1 : 0, run.SubdivisionList());
    else
        run.ForAllSubdivisions();
    if (!run.result.Refusal.isEmpty())
        return TSheetGenResult{0, 0, false, run.result.Refusal};
    transaction.Commit();
    return run.result;
}

TSheetGenCalcPlan PlanSheetGenCalc(PgConnection& connection, const TSheetGenParams& params, const QList<int>* employees)
{
    TSheetGenCalcPlan plan;
    plan.Refusal = NumberRefusal(connection, params);
    if (!plan.Refusal.isEmpty())
        return plan;
    const Generation run(connection, params);
    if (run.ParentOf(params.ClcID) != 0) {
        plan.Refusal = kSheetChildRefusal;
        return plan;
    }
    if (employees) {
        QStringList keys;
        for (int key : *employees)
            keys << QString::number(key);
        plan.Subdivisions = keys.join(u',');
        plan.ListIsKeys = true;
        if (plan.Subdivisions.isEmpty())
            return plan;
    } else if (params.Podr == 0 && params.Ved == 0) {
        plan.Everyone = true;
    } else {
        plan.Subdivisions = run.SubdivisionList();
        // A subdivision without employees or an unknown group: nobody.
        if (plan.Subdivisions.isEmpty())
            return plan;
    }
    plan.Calculations << params.ClcID;
    if (const int child = run.ChildOf(params.ClcID))
        plan.Calculations << child;
    return plan;
}

int DefaultExpenseItem(PgConnection& connection, int clcId)
{
    if (clcId == 0)
        return 0;
    const PgResult r = connection.Exec(
        QStringLiteral("SELECT Shz.ID FROM ZpShz Shz JOIN TblToTbl Tbl ON Tbl.DstID=Shz.ID AND Tbl.DstTbl='ZpShz'"
                       " WHERE Tbl.SrcTbl='ZpCalcs' AND Tbl.SrcID=")
        + SqlInt(clcId) + QStringLiteral(" ORDER BY Tbl.ID LIMIT 1"));
    return r.RowCount() > 0 ? r.TextAt(0, 0).toInt() : 0;
}

QStringList PushRecentComment(QStringList recent, const QString& comment, int limit)
{
    const QString text = comment.trimmed();
    if (text.isEmpty() || text.contains(u';'))
        return recent;
    recent.removeAll(text);
    recent.prepend(text);
    while (recent.size() > limit)
        recent.removeLast();
    return recent;
}
