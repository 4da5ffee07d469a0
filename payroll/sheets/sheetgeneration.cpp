#include "payroll/sheets/sheetgeneration.h"

#include "libmain/util/sqltext.h"
#include "payroll/sheets/lsrecords.h"
#include "payroll/sheets/sheetcard.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <QSet>

namespace {

// One run of the generation: the parameters, the typed number still to be
// used, the first sheet kept and the count.
class Generation {
public:
    Generation(PgConnection& c, const TSheetGenParams& p) : c_(c), p_(p), number_(p.VedNum.trimmed()) {}

    TSheetGenResult result;

    int ChildOf(int clc) const { return Related(QStringLiteral("SrcId"), QStringLiteral("DstId"), clc); }
    int ParentOf(int clc) const { return Related(QStringLiteral("DstId"), QStringLiteral("SrcId"), clc); }

    // The chosen subdivision with those below it that have employees.
    QString SubdivisionList() const
    {
        if (p_.Ved != 0)
            return GroupCodes(p_.Ved);
        if (p_.Podr == 0)
            return QString();
        const PgResult r = c_.Exec(
            QStringLiteral("SELECT Sbd.KeySbd FROM ZpEmp Emp, subdivision Sbd, subdivision Par WHERE Par.KeySbd=") +
            SqlInt(p_.Podr) +
            QStringLiteral(" AND (Sbd.KeySbd=Par.KeySbd OR (Sbd.Path COLLATE \"C.utf8\") LIKE"
                           " ('\\' || replace(replace(replace(btrim(Par.Shifr COLLATE \"C.utf8\"), '!', '!!'), '%', '!%'), '_', '!_')"
                           " || '\\%') ESCAPE '!') AND Emp.Podr IN (Par.KeySbd, Sbd.KeySbd)"
                           " GROUP BY Sbd.KeySbd HAVING COUNT(Emp.KeyEmp)>0 ORDER BY Sbd.KeySbd"));
        return Column(r).join(u',');
    }
    QString GroupCodes(int group) const
    {
        const PgResult r = c_.Exec(QStringLiteral("SELECT Codes FROM ZpRpt WHERE Type=10 AND Kind=") + SqlInt(p_.Place) +
                                   QStringLiteral(" AND ID=") + SqlInt(group));
        return r.RowCount() > 0 ? Keys(r.TextAt(0, 0)) : QString();
    }

    // Every subdivision with results: the groups first, each with its
    // subdivisions, then the subdivisions left, each alone.
    void ForAllSubdivisions()
    {
        QStringList left = Column(c_.Exec(QStringLiteral("SELECT DISTINCT Podr FROM gsRez WHERE ClcID=") +
                                          SqlInt(p_.ClcID) + QStringLiteral(" AND Podr IS NOT NULL ORDER BY Podr")));
        if (left.isEmpty())
            return;
        const PgResult groups = c_.Exec(QStringLiteral("SELECT Codes, ID FROM ZpRpt WHERE Type=10 AND Kind=") +
                                        SqlInt(p_.Place) + QStringLiteral(" ORDER BY ID"));
        for (int i = 0; i < groups.RowCount(); ++i) {
            const QString codes = Keys(groups.TextAt(i, 0));
            for (const QString& code : codes.split(u',', Qt::SkipEmptyParts))
                left.removeAll(code);
            ForSubdivisions(groups.TextAt(i, 1).toInt(), 1, codes);
        }
        for (const QString& podr : left)
            ForSubdivisions(podr.toInt(), 0, podr);
    }

    // The sheets of code S (a subdivision or group) over the subdivisions L,
    // and those of the child calculation, the first two linked.
    void ForSubdivisions(int s, int sbdSrc, const QString& list)
    {
        if (list.isEmpty())
            return;
        Pair([&](int clc) {
            int first = 0;
            for (int bud : Budgets(clc, QStringLiteral("Podr"), list))
                Keep(first, MakeSheet(clc, bud, s, sbdSrc, list, QString()));
            return first;
        });
    }

    // The employees go to the server once, as an array parameter, into a
    // table of the session that every statement of the run joins.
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
        const QString list = QStringLiteral("SELECT EmpCode FROM gsList");
        const int s = p_.Ved != 0 ? p_.Ved : p_.Podr;
        const int sbdSrc = p_.Ved != 0 ? 1 : 0;
        const QString subdivisions = SubdivisionList();
        const QList<int> budgets = Budgets(p_.ClcID, QStringLiteral("EmpCode"), list);
        for (int bud : budgets)
            Pair([&](int clc) { return MakeSheet(clc, bud, s, sbdSrc, subdivisions, list); });
        c_.Exec(QStringLiteral("DROP TABLE gsList"));
    }

private:
    int Related(const QString& from, const QString& to, int clc) const
    {
        const PgResult r = c_.Exec(QStringLiteral("SELECT ") + to +
                                   QStringLiteral(" FROM TblToTbl WHERE SrcTbl='ZpCalcs' AND DstTbl='ZpCalcs' AND ") +
                                   from + u'=' + SqlInt(clc) + QStringLiteral(" ORDER BY Id LIMIT 1"));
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
    // The budgets with results of the calculation whose column is in list.
    QList<int> Budgets(int clc, const QString& column, const QString& list) const
    {
        if (p_.Bud != 0)
            return {p_.Bud};
        const PgResult r = c_.Exec(QStringLiteral("SELECT DISTINCT Bud FROM gsRez WHERE ClcID=") + SqlInt(clc) +
                                   QStringLiteral(" AND Bud>0 AND ") +
                                   column + QStringLiteral(" IN (") + list + QStringLiteral(") ORDER BY Bud"));
        QList<int> out;
        for (int i = 0; i < r.RowCount(); ++i)
            out << r.TextAt(i, 0).toInt();
        return out;
    }
    static void Keep(int& first, int key)
    {
        if (first == 0)
            first = key;
    }
    // The calculation's sheet and, with a child calculation, the child's;
    // the two are linked, and the sheet to show is the child's.
    template <class Make>
    void Pair(Make make)
    {
        const int parent = make(p_.ClcID);
        int child = 0;
        if (childClc_ < 0)
            childClc_ = ChildOf(p_.ClcID);
        if (const int childClc = childClc_; childClc != 0)
            child = make(childClc);
        if (parent != 0 && child != 0 && parent != child)
            c_.Exec(QStringLiteral("INSERT INTO TblToTbl (SrcId, SrcTbl, DstId, DstTbl) VALUES (") + SqlInt(parent) +
                    QStringLiteral(", 'LSHPVed', ") + SqlInt(child) + QStringLiteral(", 'LSHPVed')"));
        Keep(result.First, child != 0 ? child : parent);
    }

    // One sheet: its lines worked out first, then (when anyone is paid) the
    // header, the lines, the marks and the expense items; 0 when no
    // employee qualifies (no header is made).
    int MakeSheet(int clc, int bud, int s, int sbdSrc, const QString& subdivisions, const QString& employees)
    {
        const QString M = SqlDate(p_.CalcMonth), C = SqlInt(clc), B = SqlInt(bud);
        // Who has results of the month, calculation, place and budget in
        // the subdivisions (or among the employees given).
        QString chosen = QStringLiteral("SELECT Rez.EmpCode FROM gsRez Rez JOIN ZpEmp Emp ON Emp.KeyEmp=Rez.EmpCode"
                                        " WHERE Rez.ClcID=") +
                         C + QStringLiteral(" AND Rez.Bud=") + B;
        if (!employees.isEmpty())
            chosen += QStringLiteral(" AND Rez.EmpCode IN (") + employees + u')';
        else
            chosen += QStringLiteral(" AND Rez.Podr IN (") +
                      (subdivisions.isEmpty() ? QStringLiteral("NULL") : subdivisions) + u')';
        if (p_.AccountFilter == 1)
            chosen += QStringLiteral(" AND COALESCE(Emp.Account,'')<>''");
        else if (p_.AccountFilter == 2)
            chosen += QStringLiteral(" AND COALESCE(Emp.Account,'')=''");
        if (p_.SeveralBanks)
            chosen += QStringLiteral(" AND COALESCE(Emp.BankId,0)=") + SqlInt(p_.BankId > 0 ? p_.BankId : 0);
        // Who is closed for the month is left out: by hand (his mark names
        // no sheet), or by a line on a sheet of this budget. His results of
        // another budget still reach that budget's sheet: the mark carries
        // no budget.
        const QString taken =
            QStringLiteral("SELECT 1 FROM ZpClcEmp Clc WHERE Clc.EmpCode=r.EmpCode AND Clc.CalcMY=") + M +
            QStringLiteral(" AND Clc.ClcID=") + C +
            QStringLiteral(" AND Clc.VedCode>0 AND (NOT EXISTS (SELECT 1 FROM LSHPVed H WHERE H.VedKey=Clc.VedCode)"
                           " OR EXISTS (SELECT 1 FROM LSLPVed L JOIN LSHPVed H ON H.VedKey=L.VedCode"
                           " WHERE L.EmpCode=r.EmpCode AND H.ClcID=") +
            C + QStringLiteral(" AND H.Bud=") + B + QStringLiteral(" AND (H.VedPer=") + M +
            QStringLiteral(" OR H.VedKey=Clc.VedCode)))");
        // A line pays the "to pay" total of the budget (of any place and
        // subdivision); it is made also for a zero total when any accrual,
        // deduction, transfer or sick pay is not zero.
        const QString toPay = QStringLiteral("COALESCE(SUM(r.Rez) FILTER (WHERE r.NuCode=") + SqlInt(p_.NuCode) +
                              QStringLiteral("),0)");
        const int lines =
            c_.Exec(QStringLiteral("DELETE FROM gsEmp;INSERT INTO gsEmp (EmpCode, SalSum) SELECT r.EmpCode, ") + toPay +
                    QStringLiteral(" FROM ZpRez r LEFT JOIN ZpNu N ON N.Code=r.NuCode WHERE r.CalcMY=") + M +
                    QStringLiteral(" AND r.ClcID=") + C + QStringLiteral(" AND r.Bud=") + B +
                    QStringLiteral(" AND r.EmpCode IN (") + chosen + QStringLiteral(") AND NOT EXISTS (") + taken +
                    QStringLiteral(") GROUP BY r.EmpCode HAVING ") + toPay +
                    QStringLiteral("<>0 OR COALESCE(bool_or((N.NuType IN (1,2,3) OR N.Code=") +
                    SqlInt(p_.NewBolCode) +
                    QStringLiteral(") AND COALESCE(r.Rez,0)<>0),false);SELECT COUNT(*) FROM gsEmp"))
                .TextAt(0, 0)
                .toInt();
        if (lines == 0)
            return 0;
        TSheetHeader header;
        header.VedNum = number_;
        number_.clear();
        header.VedDate = p_.VedDate;
        header.VedPer = p_.VedPer;
        header.ClcID = clc;
        header.Place = p_.Place;
        header.Bud = bud;
        header.SbdSrc = sbdSrc;
        header.SbdCode = s;
        header.BankId = p_.SeveralBanks ? p_.BankId : 0;
        header.KasCode = p_.MakeCode;
        header.BuhCode = p_.CheckCode;
        header.Comm = p_.Comm;
        const int key = InsertSheetHeader(c_, p_.Ruz, header);
        const QString K = SqlInt(key);
        // The index on the results' employees serves the expense item.
        const PgResult number = c_.Exec(
            QStringLiteral("INSERT INTO LSLPVed (VedCode, EmpCode, SalSum) SELECT ") + K +
            QStringLiteral(", EmpCode, SalSum FROM gsEmp ORDER BY EmpCode;"
                           "UPDATE ZpRez Dst SET ShzCode=") +
            SqlInt(p_.ShzCode) + QStringLiteral(" WHERE Dst.EmpCode=ANY(ARRAY(SELECT EmpCode FROM gsEmp)) AND Dst.CalcMY=") +
            M + QStringLiteral(" AND Dst.ClcID=") + C +
            QStringLiteral(";INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode, ChgDate) SELECT EmpCode, ") + M +
            QStringLiteral("::date,") + C + u',' + K +
            QStringLiteral(", localtimestamp FROM gsEmp"
                           " ON CONFLICT (EmpCode, CalcMY, ClcID) DO UPDATE SET VedCode=EXCLUDED.VedCode;"
                           "UPDATE LSHPVed Hdr SET SalSum=t.s, PaySum=t.p, DepSum=t.d FROM (SELECT"
                           " COALESCE(SUM(SalSum),0) s, COALESCE(SUM(PaySum),0) p, COALESCE(SUM(DepSum),0) d"
                           " FROM LSLPVed WHERE VedCode=") +
            K + QStringLiteral(") t WHERE Hdr.VedKey=") + K + QStringLiteral(" RETURNING Hdr.VedNum"));
        if (p_.Postings)
            RecreateSheetPostings(c_, key, number.TextAt(0, 0).trimmed(), p_.VedDate, p_.VedPer, p_.PostingContext,
                                  p_.Ruz);
        ++result.Count;
        return key;
    }

    PgConnection& c_;
    const TSheetGenParams& p_;
    QString number_;
    int childClc_ = -1; // read once per run
};

} // namespace

namespace {

QString NumberRefusal(PgConnection& connection, const TSheetGenParams& params)
{
    // The lines pay the calculation month's results: a sheet named after
    // another month would pay them under a wrong period.
    if (!params.VedPer.IsZero() && !params.CalcMonth.IsZero() &&
        (params.VedPer.ToQDate().year() != params.CalcMonth.ToQDate().year() ||
         params.VedPer.ToQDate().month() != params.CalcMonth.ToQDate().month()))
        return kSheetPeriodRefusal;
    if (!params.VedNum.trimmed().isEmpty() &&
        SheetNumberExists(connection, params.Ruz, 0, params.VedNum.trimmed(), params.VedPer))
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
    // first one's marks and does not pay the same employees again.
    connection.Exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('LSHPVed.Generate'), ") +
                    SqlInt(params.Place) + u')');
    Generation run(connection, params);
    if (run.ParentOf(params.ClcID) != 0) {
        refused.Refusal = kSheetChildRefusal;
        return refused;
    }
    // The working list of each sheet, made once for the run; and who has
    // results of the month and place in which subdivision and budget: the
    // month's results are read once, not once a sheet.
    const int child = run.ChildOf(params.ClcID);
    QString calcs = SqlInt(params.ClcID);
    if (child != 0)
        calcs += u',' + SqlInt(child);
    connection.Exec(QStringLiteral("DROP TABLE IF EXISTS gsEmp;"
                                   "CREATE TEMP TABLE gsEmp (EmpCode int PRIMARY KEY, SalSum numeric(19,4)) ON COMMIT DROP;"
                                   "DROP TABLE IF EXISTS gsRez;"
                                   "CREATE TEMP TABLE gsRez ON COMMIT DROP AS SELECT DISTINCT ClcID, Bud, Podr, EmpCode"
                                   " FROM ZpRez WHERE CalcMY=") +
                    SqlDate(params.CalcMonth) + QStringLiteral(" AND Place=") + SqlInt(params.Place) +
                    QStringLiteral(" AND ClcID IN (") + calcs +
                    QStringLiteral(");CREATE INDEX ON gsRez (ClcID, Bud, Podr);ANALYZE gsRez"));
    run.result.HasChild = child != 0;
    if (employees)
        run.ForEmployees(*employees);
    else if (params.Podr != 0 || params.Ved != 0)
        run.ForSubdivisions(params.Ved != 0 ? params.Ved : params.Podr, params.Ved != 0 ? 1 : 0, run.SubdivisionList());
    else
        run.ForAllSubdivisions();
    connection.Exec(QStringLiteral("DROP TABLE gsEmp;DROP TABLE gsRez"));
    transaction.Commit();
    return run.result;
}

TSheetGenCalcPlan PlanSheetGenCalc(PgConnection& connection, const TSheetGenParams& params,
                                   const QList<int>* employees)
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
                       " WHERE Tbl.SrcTbl='ZpCalcs' AND Tbl.SrcID=") +
        SqlInt(clcId) + QStringLiteral(" ORDER BY Tbl.ID LIMIT 1"));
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
