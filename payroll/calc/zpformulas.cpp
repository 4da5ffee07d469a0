/*
 * Reads formulas from the ZpFrms table into a list and picks the one that applies to a task's
 * code, selectors and date. Load runs the query that SelectSql builds; the lookups then work on
 * the list in memory, without going back to the database. FirstOf finds where a code's rows begin,
 * and FindIndex and FindFormula search on from that position. The search depends on the query's
 * ORDER BY: a code's rows must be adjacent, and their order decides which of several fitting
 * formulas is taken.
 */
#include "payroll/calc/zpformulas.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "payroll/calc/zpreftbl.h"

namespace {

// A selector of 0 accepts any code, and an equal code matches before the tree is consulted, so
// without a tree only exact matches remain.
bool InTree(const TZpRefTbl* tree, int code, int selector)
{
    if (selector == 0 || selector == code)
        return true;
    return tree && tree->IsUnder(code, selector);
}

} // namespace

bool TFormula::SameSelectors(const TFormula& other) const
{
    // Dates and body are left out on purpose: FindIndex uses this to recognise rows that differ
    // only in period or text.
    return Kat == other.Kat && ClcID == other.ClcID && Podr == other.Podr && GrpCode == other.GrpCode
           && VidOpl == other.VidOpl;
}

TZpFrmsList::TZpFrmsList(int cType, int nuCode) : cType_(cType), nuCode_(nuCode), query_(std::make_unique<TLwQuery>())
{}

TZpFrmsList::~TZpFrmsList() = default;

QStringList TZpFrmsList::SelectSql() const
{
    QStringList sql{QStringLiteral("SELECT"),
                    QStringLiteral("f.NuCode,f.Kat,f.ClcID,f.Podr,f.GrpCode,"),
                    QStringLiteral("f.VidOpl,"),
                    QStringLiteral("f.BegDate, f.EndDate, f.Body"),
                    QStringLiteral("FROM ZpFrms f"),
                    QStringLiteral("LEFT OUTER JOIN RefWithC k on (k.Code=f.Kat)"),
                    QStringLiteral("LEFT OUTER JOIN subdivision p on (p.KeySbd=f.Podr)")};
    QString where;
    // A zero code or type adds no condition of its own; with both zero the query falls back to
    // type 0.
    if (nuCode_ != 0)
        where = QStringLiteral("f.NuCode=") + QString::number(nuCode_);
    if (cType_ != 0) {
        if (!where.isEmpty())
            where += QStringLiteral(" AND ");
        where += QStringLiteral("f.cType=") + QString::number(cType_);
    }
    sql << QStringLiteral("WHERE ") + (where.isEmpty() ? QStringLiteral("f.cType=0") : where);
    // Among equal start dates the most specific formula comes first: a
    // selector that is given sorts before one that is not (a missing row
    // ranks below the top level of its tree), deeper before shallower. An
    // open start is the earliest, an open end sorts as the earliest end, so
    // that of two formulas differing only there the dated one wins within
    // its period.
    sql << QStringLiteral("ORDER BY f.NuCode, f.BegDate NULLS FIRST,")
        << QStringLiteral("CASE WHEN k.Code IS NULL THEN -1 ELSE LwPathLevel(k.Path) END DESC,")
        << QStringLiteral("COALESCE(f.ClcID,0) DESC,")
        << QStringLiteral("CASE WHEN p.KeySbd IS NULL THEN -1 ELSE LwPathLevel(p.Path) END DESC,")
        << QStringLiteral("COALESCE(f.GrpCode,0) DESC, COALESCE(f.VidOpl,0) DESC,")
        << QStringLiteral("f.EndDate NULLS FIRST, f.ID");
    return sql;
}

bool TZpFrmsList::Load()
{
    items_.clear();
    try {
        query_->SetSql(SelectSql());
        RunQuery(query_.get(), true);
        // Each value straight from the server's text to its kind: a run
        // reads every formula of the order before its first employee.
        const TLwQuery& q = *query_;
        // Fields are read by position, so this must change together with the column list in
        // SelectSql.
        for (query_->First(); !query_->Eof(); query_->Next()) {
            TFormula f;
            f.NuCode = q.Field(0).AsInteger();
            f.Kat = q.Field(1).AsInteger();
            f.ClcID = q.Field(2).AsInteger();
            f.Podr = q.Field(3).AsInteger();
            f.GrpCode = q.Field(4).AsInteger();
            f.VidOpl = q.Field(5).AsInteger();
            f.BegDate = q.Field(6).AsDateTime();
            f.EndDate = q.Field(7).AsDateTime();
            // The sort has already happened on the server with the null end, so this replacement
            // does not alter the row order.
            if (f.EndDate.Value() <= 0)
                f.EndDate = TDateTime(TFormula::kOpenEnd);
            f.Body = q.Field(8).AsString();
            items_.push_back(std::move(f));
        }
        query_->Close();
        return true;
    } catch (const std::exception& e) {
        query_->Close();
        // A failure midway drops the rows already read, so lookups never see a partial list.
        items_.clear();
        ShowQueryError(e);
        return false;
    }
}

int TZpFrmsList::FirstOf(int code) const
{
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].NuCode == code)
            return int(i);
    }
    // FindIndex accepts this -1 as a start and answers -1 itself.
    return -1;
}

bool TZpFrmsList::Fits(const TFormula& f, const TFormulaSelectors& task) const
{
    return InTree(Categories, task.Kat, f.Kat) && (f.ClcID == 0 || f.ClcID == task.ClcID)
           && InTree(Subdivisions, task.Podr, f.Podr) && (f.GrpCode == 0 || f.GrpCode == task.GrpCode)
           && (f.VidOpl == 0 || f.VidOpl == task.VidOpl) && f.Covers(task.Date);
}

int TZpFrmsList::FindIndex(int start, int code, const TFormulaSelectors& task) const
{
    if (start < 0)
        return -1;
    const int count = Count();
    for (int i = start; i < count && items_[size_t(i)].NuCode == code; ++i) {
        if (!Fits(items_[size_t(i)], task))
            continue;
        int taken = i;
        // Among adjacent fitting rows with equal selectors the last wins. If row 4 is open-ended
        // and row 5 has the same start but an end date, a task inside row 5's period moves from 4
        // to 5; after that period it stays at 4.
        while (taken + 1 < count) {
            const TFormula& next = items_[size_t(taken + 1)];
            if (next.NuCode != code || !next.SameSelectors(items_[size_t(taken)]) || !next.Covers(task.Date))
                break;
            ++taken;
        }
        return taken;
    }
    return -1;
}

QString TZpFrmsList::FindFormula(int start, int code, const TFormulaSelectors& task) const
{
    // An empty result can mean no match or a matching formula with an empty body; FindIndex tells
    // them apart.
    const int i = FindIndex(start, code, task);
    return i < 0 ? QString() : items_[size_t(i)].Body;
}
