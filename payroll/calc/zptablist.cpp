/*
 * Loads graded tables with their dated versions and bands, and computes a value from a base
 * amount. The items of the list are the versions; a second layer groups them by shifr and only
 * points at them, so both layers are cleared and rebuilt together. A lookup goes from shifr to
 * table, from date to version and from base to band. It relies on the order of the query: versions
 * from newest to oldest, bands by rising lower bound.
 */
#include "payroll/calc/zptablist.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "platform/variant.h"

namespace {

TDateTime DayOrNone(const QVariant& v)
{
    return VarIsEmptyOrNull(v) ? TDateTime() : VarToDateTime(v);
}

Currency MoneyOf(const QVariant& v)
{
    // NULL counts as zero; a value that is not already Currency is parsed from its text.
    if (VarIsEmptyOrNull(v))
        return Currency();
    if (VarHolds<Currency>(v))
        return v.value<Currency>();
    return Currency::Parse(v.toString());
}

} // namespace

void TZpTabTbl::ReadFields(const QVariantList& FieldList)
{
    ID = FieldList.value(0).toInt();
    Shifr = FieldList.value(1).toString().trimmed();
    InpDate = DayOrNone(FieldList.value(2));
    NotMin = FieldList.value(3).toInt() != 0;
    Key = Shifr;
}

Currency TZpTabTbl::Calc(Currency base) const
{
    if (Lines.empty())
        return Currency();
    // A base above every upper bound stays in the last band, which is thus open at the top. A base
    // equal to MaxSum still belongs to that band.
    size_t used = Lines.size() - 1;
    for (size_t i = 0; i < Lines.size(); ++i) {
        if (base <= Lines[i].MaxSum) {
            used = i;
            break;
        }
    }
    const TZpTabLine& line = Lines[used];
    Currency part = base;
    // Without NotMin only the part above the previous band's upper bound is charged. With bands up
    // to 1000 and up to 5000, the second at 20 percent plus 130, a base of 3000 gives 2000 * 20% +
    // 130 = 530; with NotMin it gives 3000 * 20% + 130 = 730.
    if (used > 0 && !NotMin)
        part = base - Lines[used - 1].MaxSum;
    return PercentOfAmount(part, line.PrcMicro) + line.FixSum;
}

const TZpTabTbl* TGradeTable::VersionAt(TDateTime date) const
{
    // Newest first, so the first version that has started is the one in force. When none has, the
    // oldest serves; a date of 0 thus gets the undated or the oldest version, not the latest.
    for (const TZpTabTbl* version : Versions) {
        if (version->InpDate.Value() <= date.Value())
            return version;
    }
    return Versions.empty() ? nullptr : Versions.back();
}

Currency TGradeTable::ValueAt(TDateTime& date, Currency base) const
{
    const TZpTabTbl* version = VersionAt(date);
    if (!version)
        return Currency();
    // The caller's date becomes the start of the version used; it stays as it was when the table
    // has no version.
    date = version->InpDate;
    return version->Calc(base);
}

TZpTabList::TZpTabList() : TDataCollection([] { return std::make_unique<TZpTabTbl>(); })
{
    FieldNames = QStringLiteral("ID;Shifr;InpDate;NotMin");
    Sorted = false;
}

bool TZpTabList::Load()
{
    try {
        return DoLoad();
    } catch (const std::exception& e) {
        ShowQueryError(e);
        // The tables point at the items, so a failed read empties all three and leaves no
        // half-built groups.
        Clear();
        tables_.clear();
        byShifr_.clear();
        return false;
    }
}

bool TZpTabList::DoLoad()
{
    Clear();
    tables_.clear();
    byShifr_.clear();
    TLwQuery& q = Query();
    // Headers without bands are tables too (their value is 0), so the bands
    // join the headers rather than the other way round.
    q.SetSql({QStringLiteral("SELECT h.ID,h.Shifr,h.InpDate,h.NotMin,l.MinSum,l.MaxSum,l.Prc,l.FixSum,"
                             "l.ID LineID"),
              QStringLiteral("FROM ZPHTab h"), QStringLiteral("LEFT OUTER JOIN ZPLTab l ON l.HdrCode=h.ID"),
              QStringLiteral("ORDER BY h.Shifr,h.InpDate DESC NULLS LAST,h.ID,l.MinSum")});
    RunQuery(&q, true);
    const int fId = q.FindField(QStringLiteral("ID"));
    const int fLine = q.FindField(QStringLiteral("LineID"));
    TZpTabTbl* current = nullptr;
    for (q.First(); !q.Eof(); q.Next()) {
        const int id = q.ValueAt(fId).toInt();
        // The join repeats the header for each band: three rows with ID 7 make one version with
        // three lines.
        if (!current || current->ID != id) {
            FieldList = {q.FieldValue(QStringLiteral("ID")), q.FieldValue(QStringLiteral("Shifr")),
                         q.FieldValue(QStringLiteral("InpDate")), q.FieldValue(QStringLiteral("NotMin"))};
            current = static_cast<TZpTabTbl*>(AddItem());
        }
        // A NULL LineID marks a header without bands, which keeps its version but gets no line.
        if (VarIsEmptyOrNull(q.ValueAt(fLine)))
            continue;
        TZpTabLine line;
        line.MinSum = MoneyOf(q.FieldValue(QStringLiteral("MinSum")));
        line.MaxSum = MoneyOf(q.FieldValue(QStringLiteral("MaxSum")));
        line.PrcMicro = PercentMicro(VarToNumber(q.FieldValue(QStringLiteral("Prc"))));
        line.FixSum = MoneyOf(q.FieldValue(QStringLiteral("FixSum")));
        current->Lines.push_back(line);
    }
    q.Close();
    for (int i = 0; i < Count(); ++i) {
        TZpTabTbl* version = Items(i);
        // The upper-case key joins spellings that differ only in case; the table shows the first
        // one met.
        const QString key = version->Shifr.toUpper();
        auto it = byShifr_.constFind(key);
        if (it == byShifr_.constEnd()) {
            auto table = std::make_unique<TGradeTable>();
            table->Shifr = version->Shifr;
            it = byShifr_.insert(key, int(tables_.size()));
            tables_.push_back(std::move(table));
            // GroupIndex is the list position of the table's first version: versions A, A, B get
            // 0, 0, 2.
            version->GroupIndex = i;
        } else {
            version->GroupIndex = tables_[size_t(*it)]->Versions.front()->GroupIndex;
        }
        tables_[size_t(*it)]->Versions.push_back(version);
    }
    return true;
}

const TGradeTable* TZpTabList::FindTable(QStringView shifr) const
{
    auto it = byShifr_.constFind(shifr.toString().toUpper());
    return it == byShifr_.constEnd() ? nullptr : tables_[size_t(*it)].get();
}

Currency TZpTabList::GetValue(QStringView shifr, TDateTime& date, Currency base) const
{
    const TGradeTable* table = FindTable(shifr);
    return table ? table->ValueAt(date, base) : Currency();
}
