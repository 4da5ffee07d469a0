/*
 * Holds one employee's results in memory, month by month, answers the sums, maxima and months
 * asked over them, and writes the current calculation's results to ZpRez. Each result is filed
 * under the month it was calculated in and the month it refers to; inside a view, the rows of one
 * code are chained and their total is kept ready. SetEmployee comes first, because a change of
 * employee empties the store, then the results are added, and SetMonth gives the month that the
 * sums without a date of their own count from. Lookups leave the store as it is: an absent month
 * reads as a shared empty one.
 */
#include "payroll/calc/zpallres.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/dates.h"
#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"
#include "platform/currency.h"
#include "platform/pg/pgconnection.h"

#include <algorithm>
#include <functional>

namespace {

// A result's amount as it is stored: rounded to kopecks.
Currency WrittenAmount(const TZpResult& r)
{
    // InsertSql and CopyRows both take the amount from here, so the two ways of writing store the
    // same value. The sums in memory go on using the unrounded Rez.
    return RoundDigits(Currency::FromDoubleRounded(r.Rez), 2, false);
}

bool Contains(const std::vector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A filter value of 0 matches everything.
bool Matches(int filter, int value)
{
    return filter == 0 || filter == value;
}

// The zero date plays the part that 0 plays in Matches: it lifts the condition.
bool MatchesMonth(TDateTime filter, TDateTime value)
{
    return filter.IsZero() || filter == value;
}

} // namespace

// Answers codes itself when it is strictly ascending, otherwise a sorted copy without repeats
// built in spare. The answer refers to one of the two arguments, so both must outlive its use.
const TCodeList& DistinctCodes(const TCodeList& codes, TCodeList& spare)
{
    // Looks for a neighbour that is not greater than the one before: {1,2,7} has none and is used
    // as it is, while {3,5,5} stops at 5,5 and becomes {3,5}.
    if (std::adjacent_find(codes.begin(), codes.end(), std::greater_equal<int>()) == codes.end())
        return codes;
    spare = codes;
    std::sort(spare.begin(), spare.end());
    spare.erase(std::unique(spare.begin(), spare.end()), spare.end());
    return spare;
}

// --- TZpResTab ---------------------------------------------------------------

void TZpResTab::Add(const TZpResult& r)
{
    // Appends the row and links it to the end of its code's chain. After rows of codes 7, 9, 7 the
    // entry of 7 has First 0 and Last 2, and next_ is {2,-1,-1}. A negative Last means that the
    // code has no row yet.
    TResultCodeIndex::Entry& index = byCode_.Get(r.NuCode);
    index.Total += r.Rez;
    const int row = static_cast<int>(rows_.size());
    if (index.Last >= 0)
        next_[size_t(index.Last)] = row;
    else
        index.First = row;
    index.Last = row;
    // next_ grows in step with rows_, one link per row; -1 ends a chain.
    next_.push_back(-1);
    rows_.push_back(r);
}

void TZpResTab::Clear()
{
    // The three go together: the index and the links hold row numbers, which mean nothing once the
    // rows are gone.
    rows_.clear();
    next_.clear();
    byCode_.Clear();
}

// Reads the total kept by Add, without walking rows; a code that has no result gives 0.
double TZpResTab::CodeSum(int code) const
{
    const TResultCodeIndex::Entry* index = byCode_.Find(code);
    return index ? index->Total : 0;
}

double TZpResTab::ListSum(const TCodeList& codes) const
{
    TCodeList spare;
    return DistinctListSum(DistinctCodes(codes, spare));
}

// The codes must not repeat, as each occurrence adds the code's whole total: {5,5} with a total of
// 100 would give 200. ListSum removes repeats first.
double TZpResTab::DistinctListSum(const TCodeList& distinctCodes) const
{
    double sum = 0;
    for (int code : distinctCodes)
        sum += CodeSum(code);
    return sum;
}

// Here clcID is compared exactly, so 0 is not a wildcard as it is in FilteredSum.
double TZpResTab::Sum(const TCodeList& codes, int clcID) const
{
    double sum = 0;
    ForCodes(codes, [&](const TZpResult& r) {
        if (r.ClcID == clcID)
            sum += r.Rez;
    });
    return sum;
}

TDateTime TZpResTab::FirstRefMonth(const TCodeList& codes) const
{
    TDateTime first;
    ForCodes(codes, [&](const TZpResult& r) {
        // A zero first stands for "nothing found yet", so the first row is taken whatever its
        // month. With no rows the answer stays zero.
        if (first.IsZero() || r.RepMY < first)
            first = r.RepMY;
    });
    return first;
}

// The latest reference month strictly before x, or the latest of all when x is zero; zero when no
// row qualifies.
TDateTime TZpResTab::LastRefMonthBefore(const TCodeList& codes, TDateTime x) const
{
    TDateTime last;
    ForCodes(codes, [&](const TZpResult& r) {
        if ((x.IsZero() || r.RepMY < x) && r.RepMY > last)
            last = r.RepMY;
    });
    return last;
}

// A clcID of 0 counts the results of every calculation, and without useLimit x is ignored. The
// limit itself is excluded: an amount equal to x is not counted.
int TZpResTab::CountBelow(const TCodeList& codes, int clcID, double x, bool useLimit) const
{
    int n = 0;
    ForCodes(codes, [&](const TZpResult& r) {
        if (Matches(clcID, r.ClcID) && (!useLimit || r.Rez < x))
            ++n;
    });
    return n;
}

// Unlike CountBelow, this takes clcID literally and applies the limit x in every case.
double TZpResTab::SumBelow(const TCodeList& codes, int clcID, double x) const
{
    double sum = 0;
    ForCodes(codes, [&](const TZpResult& r) {
        if (r.ClcID == clcID && r.Rez < x)
            sum += r.Rez;
    });
    return sum;
}

// Raises maxima[i] to the largest amount of codes[i] in this table and answers the sum of the
// maxima. Values already in maxima take part, which is how GroupMax carries a group over several
// months; the caller must then pass the same codes in the same order. With maxima {100,0} and
// amounts up to 80 and 50 here, the result is {100,50} and 150.
double TZpResTab::MaxPerCode(const TCodeList& codes, std::vector<double>& maxima) const
{
    // New places start at 0, so a code with negative amounts only counts as 0.
    if (maxima.size() < codes.size())
        maxima.resize(codes.size(), 0);
    for (size_t i = 0; i < codes.size(); ++i) {
        const TResultCodeIndex::Entry* index = byCode_.Find(codes[i]);
        if (!index)
            continue;
        for (int row = index->First; row >= 0; row = next_[size_t(row)])
            maxima[i] = std::max(maxima[i], rows_[size_t(row)].Rez);
    }
    double sum = 0;
    for (size_t i = 0; i < codes.size(); ++i)
        sum += maxima[i];
    return sum;
}

// Each filter left at 0, or at the zero date, drops its condition; those given must all hold.
double TZpResTab::FilteredSum(const TCodeList& codes, int kat, int clcID, int grpCode, TDateTime repMY) const
{
    double sum = 0;
    ForCodes(codes, [&](const TZpResult& r) {
        if (MatchesMonth(repMY, r.RepMY) && Matches(kat, r.Kat) && Matches(clcID, r.ClcID)
            && Matches(grpCode, r.GrpCode))
            sum += r.Rez;
    });
    return sum;
}

// With child set, only results of the calculations in childCalcs count; without it, only the
// others. An empty childCalcs therefore gives 0 in the first case and excludes nothing in the
// second.
double TZpResTab::ChildFilteredSum(const TCodeList& codes, int kat, bool child, const std::vector<int>& childCalcs,
                                   int grpCode, TDateTime repMY) const
{
    double sum = 0;
    ForCodes(codes, [&](const TZpResult& r) {
        if (MatchesMonth(repMY, r.RepMY) && Matches(kat, r.Kat) && Matches(grpCode, r.GrpCode)
            && Contains(childCalcs, r.ClcID) == child)
            sum += r.Rez;
    });
    return sum;
}

// An empty kats accepts every category, as a grpCode of 0 accepts every group.
double TZpResTab::CatGroupSum(const TCodeList& codes, const std::vector<int>& kats, int grpCode) const
{
    double sum = 0;
    ForCodes(codes, [&](const TZpResult& r) {
        if ((kats.empty() || Contains(kats, r.Kat)) && Matches(grpCode, r.GrpCode))
            sum += r.Rez;
    });
    return sum;
}

double TZpResTab::CatGroupChildSum(const TCodeList& codes, const std::vector<int>& kats, bool child,
                                   const std::vector<int>& childCalcs, int grpCode) const
{
    double sum = 0;
    ForCodes(codes, [&](const TZpResult& r) {
        if ((kats.empty() || Contains(kats, r.Kat)) && Matches(grpCode, r.GrpCode)
            && Contains(childCalcs, r.ClcID) == child)
            sum += r.Rez;
    });
    return sum;
}

// Compares the task code exactly: 0 selects the results whose ZdCode is 0, whereas in DetailSum it
// selects all.
double TZpResTab::TaskSum(const TCodeList& codes, int zdCode) const
{
    double sum = 0;
    ForCodes(codes, [&](const TZpResult& r) {
        if (r.ZdCode == zdCode)
            sum += r.Rez;
    });
    return sum;
}

// Both ends of the range are included, and to comes before from in the parameters. Mode 1 keeps
// only the calculations in childCalcs, mode 2 only those outside it, and any other mode keeps
// both.
double TZpResTab::RangeSum(const TCodeList& codes, int mode, const std::vector<int>& childCalcs, TDateTime to,
                           TDateTime from) const
{
    double sum = 0;
    ForCodes(codes, [&](const TZpResult& r) {
        if (r.CalcMY < from || r.CalcMY > to)
            return;
        if (mode == 1 && !Contains(childCalcs, r.ClcID))
            return;
        if (mode == 2 && Contains(childCalcs, r.ClcID))
            return;
        sum += r.Rez;
    });
    return sum;
}

double TZpResTab::DetailSum(const TCodeList& codes, int kat, int zdCode, int clcID, int grpCode, TDateTime repMY) const
{
    double sum = 0;
    ForCodes(codes, [&](const TZpResult& r) {
        if (MatchesMonth(repMY, r.RepMY) && Matches(kat, r.Kat) && Matches(zdCode, r.ZdCode) && Matches(clcID, r.ClcID)
            && Matches(grpCode, r.GrpCode))
            sum += r.Rez;
    });
    return sum;
}

// --- TZpAllRes ---------------------------------------------------------------

TZpAllRes::TZpAllRes() = default;

// Numbers months without gaps, so that subtracting n goes back n months across a year's end:
// December 2023 is 24287 and January 2024 is 24288. January of year y is y * 12, which the year
// queries rely on.
int TZpAllRes::MonthKey(TDateTime d)
{
    int y = 0, m = 0, day = 0;
    d.Decode(y, m, day);
    return y * 12 + (m - 1);
}

void TZpAllRes::SetEmployee(int empKey, int clcID)
{
    // A change of calculation alone keeps the months, so results of several calculations of one
    // employee can stand side by side.
    if (empKey != empKey_)
        DropMonths();
    empKey_ = empKey;
    clcID_ = clcID;
}

void TZpAllRes::Clear()
{
    DropMonths();
    empKey_ = 0;
}

void TZpAllRes::DropMonths()
{
    // The map nodes are set aside with their tables still filled, to be used again for later
    // months; GetMonth empties them when it takes one.
    while (!months_.empty())
        spare_.push_back(months_.extract(months_.begin()));
    // Without this, GetMonth's shortcut could answer a month that now lies among the spare ones.
    last_ = nullptr;
}

// Finds the month of d or makes it, so this is the way in for adding results; the queries go
// through MonthOfKey, which makes nothing. The reference stays valid while other months are added,
// until DropMonths.
TZpResMon& TZpAllRes::GetMonth(TDateTime d)
{
    // The same day as the call before needs no calendar arithmetic.
    if (last_ && d == lastDate_)
        return *last_;
    const int key = MonthKey(d);
    // Set before the key is compared, so another day of the same month also becomes the day of the
    // shortcut above; last_ is right for it either way.
    lastDate_ = d;
    if (last_ && key == lastKey_)
        return *last_;
    auto it = months_.find(key);
    if (it == months_.end()) {
        if (spare_.empty()) {
            it = months_.emplace(key, TZpResMon()).first;
        } else {
            auto node = std::move(spare_.back());
            spare_.pop_back();
            // A key can be changed only while its node is outside the map. The views still hold an
            // earlier month's rows and must be emptied before the node goes back in.
            node.key() = key;
            for (TZpResTab* view : {&node.mapped().Current, &node.mapped().Reference, &node.mapped().Calculated})
                view->Clear();
            it = months_.insert(std::move(node)).position;
        }
        it->second.Month = FirstDayOfMonth(d);
    }
    lastKey_ = key;
    last_ = &it->second;
    return it->second;
}

void TZpAllRes::AddResult(const TZpResult& r)
{
    // calc is still good after the second GetMonth, since inserting into the map does not move its
    // elements. The two are the same object exactly when both dates fall in one month, and only
    // then does the result enter the current view.
    TZpResMon& calc = GetMonth(r.CalcMY);
    calc.Calculated.Add(r);
    TZpResMon& ref = GetMonth(r.RepMY);
    ref.Reference.Add(r);
    // One month of the store per month key.
    if (&ref == &calc)
        ref.Current.Add(r);
}

void TZpAllRes::AddResults(const std::vector<TZpResult>& results)
{
    // A history comes month by month, and a closed month's results are
    // nearly all of the month they were calculated for. A run of them that
    // starts a month fills its calculated view alone; the reference and
    // current views, which would get the same results in the same order,
    // take a copy of it instead of indexing every result twice more.
    const size_t n = results.size();
    for (size_t i = 0; i < n;) {
        const TDateTime month = results[i].CalcMY;
        size_t end = i;
        while (end < n && results[end].CalcMY == month && results[end].RepMY == month)
            ++end;
        // A run of one result gains nothing from copying, so it goes through AddResult below.
        if (end > i + 1) {
            TZpResMon& m = GetMonth(month);
            // The copies replace the reference and current views whole. If any view already held
            // results, perhaps from another month's calculation referring to this one, they would
            // be lost or the views would differ.
            if (m.Calculated.IsEmpty() && m.Reference.IsEmpty() && m.Current.IsEmpty()) {
                for (size_t k = i; k < end; ++k)
                    m.Calculated.Add(results[k]);
                m.Reference = m.Calculated;
                m.Current = m.Calculated;
                i = end;
                continue;
            }
        }
        // Takes what the copy could not: a run whose month already has results, or a single
        // result. When the result at i refers to another month, end equals i, and the max still
        // moves on by one, so the loop cannot stand still.
        for (const size_t last = std::max(end, i + 1); i < last; ++i)
            AddResult(results[i]);
    }
}

void TZpAllRes::SetMonth(TDateTime date)
{
    // Every task sets its month, mostly the month set already (a month
    // set is its own first day; the zero date is a day of December 1899).
    if (date == month_ && !month_.IsZero())
        return;
    month_ = FirstDayOfMonth(date);
    // The key 0 for a zero month is only a filler: CurrentMonth, ForPrevMonths and YearToDateSum
    // test month_ before they use the key.
    monthKey_ = month_.IsZero() ? 0 : MonthKey(month_);
}

void TZpAllRes::SetYearMonth(int year, int month)
{
    SetMonth(TDateTime::FromDate(year, month, 1));
}

// Const lookups must not create months, so an absent one is answered with the empty month, whose
// sums are 0.
const TZpResMon& TZpAllRes::MonthOfKey(int key) const
{
    const auto it = months_.find(key);
    return it == months_.end() ? empty_ : it->second;
}

const TZpResMon& TZpAllRes::CurrentMonth() const
{
    return month_.IsZero() ? empty_ : MonthOfKey(monthKey_);
}

const TZpResMon& TZpAllRes::MonthOrEmpty(TDateTime date) const
{
    return date.IsZero() ? empty_ : MonthOfKey(MonthKey(date));
}

// With monthOnly_ set, sums take only results both calculated in and referring to the month;
// otherwise all that refer to it, whenever they were calculated.
const TZpResTab& TZpAllRes::SumView(const TZpResMon& m) const
{
    return monthOnly_ ? m.Current : m.Reference;
}

int TZpAllRes::CountCalculated() const
{
    return CurrentMonth().Calculated.Count();
}

double TZpAllRes::CodeSum(int code) const
{
    return SumView(CurrentMonth()).CodeSum(code);
}

double TZpAllRes::ListSum(const TCodeList& codes) const
{
    return SumView(CurrentMonth()).ListSum(codes);
}

// One calculation's share needs a walk over the rows, while the sum over all calculations comes
// from the totals kept per code.
double TZpAllRes::CalculatedSum(const TCodeList& codes, bool thisCalcOnly) const
{
    const TZpResTab& view = CurrentMonth().Calculated;
    return thisCalcOnly ? view.Sum(codes, clcID_) : view.ListSum(codes);
}

// Here month picks the calculation month and repMY filters the reference month within it. The
// month set by SetMonth plays no part, and a zero month gives 0.
double TZpAllRes::MonthSum(const TCodeList& codes, int kat, int clcID, int grpCode, TDateTime repMY,
                           TDateTime month) const
{
    return MonthOrEmpty(month).Calculated.FilteredSum(codes, kat, clcID, grpCode, repMY);
}

double TZpAllRes::MonthSumChild(const TCodeList& codes, int kat, bool child, const std::vector<int>& childCalcs,
                                int grpCode, TDateTime repMY, TDateTime month) const
{
    return MonthOrEmpty(month).Calculated.ChildFilteredSum(codes, kat, child, childCalcs, grpCode, repMY);
}

template <typename F>
void TZpAllRes::ForPrevMonths(int n, F&& f) const
{
    if (n <= 0 || month_.IsZero())
        return;
    const int current = monthKey_;
    // With March 2024 set (24290) and n 3, the oldest is 24287, December 2023: February, January
    // and December are visited, and March itself is not.
    const int oldest = current - n;
    // Months are keyed in ascending order: walk back from the one before the
    // current month down to the oldest asked, skipping absent months.
    auto it = months_.lower_bound(current);
    // lower_bound stands at the current month or the first one after it, so stepping back before
    // each use leaves the current month out.
    while (it != months_.begin()) {
        --it;
        if (it->first < oldest)
            break;
        f(it->second);
    }
}

double TZpAllRes::PrevMonthsSum(int n, const TCodeList& codes) const
{
    // An n of 0 means the month set itself, and there the category and group filters are not
    // applied.
    if (n == 0)
        return ListSum(codes);
    const bool filtered = !kats_.empty() || grp_ != 0;
    TCodeList spare;
    const TCodeList& distinct = DistinctCodes(codes, spare);
    double sum = 0;
    ForPrevMonths(n, [&](const TZpResMon& m) {
        const TZpResTab& view = SumView(m);
        // The filters need a walk over the rows; without them the totals per code are enough. Both
        // use the list without repeats, made once for all the months.
        sum += filtered ? view.CatGroupSum(distinct, kats_, grp_) : view.DistinctListSum(distinct);
    });
    return sum;
}

// Works on the calculated views whatever monthOnly_ says, and without the category and group
// filters.
double TZpAllRes::PrevMonthsCalculatedSum(int n, const TCodeList& codes) const
{
    if (n == 0)
        return CalculatedSum(codes, false);
    TCodeList spare;
    const TCodeList& distinct = DistinctCodes(codes, spare);
    double sum = 0;
    ForPrevMonths(n, [&](const TZpResMon& m) { sum += m.Calculated.DistinctListSum(distinct); });
    return sum;
}

double TZpAllRes::MaxSum(int n, const TCodeList& codes, bool calculated) const
{
    auto view = [calculated](const TZpResMon& m) -> const TZpResTab& {
        return calculated ? m.Calculated : m.Reference;
    };
    if (n == 0) {
        std::vector<double> maxima;
        return view(CurrentMonth()).MaxPerCode(codes, maxima);
    }
    double sum = 0;
    ForPrevMonths(n, [&](const TZpResMon& m) {
        // The maxima start afresh each month, so the answer is a sum of monthly maxima: one code
        // with 100 and 80 in two months gives 180. GroupMax, by contrast, would take 100 if both
        // months fell in one group.
        std::vector<double> maxima;
        sum += view(m).MaxPerCode(codes, maxima);
    });
    return sum;
}

double TZpAllRes::PrevMonthsMaxSum(int n, const TCodeList& codes) const
{
    return MaxSum(n, codes, false);
}

double TZpAllRes::PrevMonthsMaxCalculatedSum(int n, const TCodeList& codes) const
{
    return MaxSum(n, codes, true);
}

// Sums, for groups of g months going back from the month set, each code's largest amount within
// the group. With April set, g 3 and n 4, the counter starts at 1, March to January form one group
// and December another; amounts of 100, 120, 90 and 50 for one code give 120 + 50 = 170.
double TZpAllRes::GroupMax(int n, int g, const TCodeList& codes, bool calculated) const
{
    // Without a usable group size the answer is that of the current month; this also keeps a zero
    // g away from the remainder below.
    if (n == 0 || g <= 0)
        return MaxSum(0, codes, calculated);
    int y = 0, m = 0, d = 0;
    month_.Decode(y, m, d);
    int counter = m % g;
    if (counter == 0)
        counter = g;
    double sum = 0;
    std::vector<double> maxima;
    // Every one of the n months counts in the grouping, present in the store
    // or not: an absent month adds nothing to its group's maxima.
    for (int i = 1; i <= n; ++i) {
        const TZpResMon& mon = MonthOrEmpty(IncMonthEx(-i, month_));
        const TZpResTab& view = calculated ? mon.Calculated : mon.Reference;
        // The returned sum is ignored, because the maxima are final only when the group closes.
        view.MaxPerCode(codes, maxima);
        // The last month closes its group even when the group is short; otherwise its maxima would
        // never be added.
        if (counter == g || i == n) {
            for (double v : maxima)
                sum += v;
            // Emptied for the next group; the counter goes to 0 here and becomes 1 at the end of
            // the pass.
            maxima.assign(maxima.size(), 0);
            counter = 0;
        }
        ++counter;
    }
    return sum;
}

double TZpAllRes::GroupMaxSum(int n, int g, const TCodeList& codes) const
{
    return GroupMax(n, g, codes, false);
}

double TZpAllRes::GroupMaxCalculatedSum(int n, int g, const TCodeList& codes) const
{
    return GroupMax(n, g, codes, true);
}

// Sums the reference views from January of year up to and including the month set. An earlier year
// takes in everything since its January: with March 2024 set, 2023 covers 15 months. A later year
// gives 0.
double TZpAllRes::YearToDateSum(const TCodeList& codes, int year) const
{
    if (month_.IsZero())
        return 0;
    const int current = monthKey_;
    const int first = year * 12;
    TCodeList spare;
    const TCodeList& distinct = DistinctCodes(codes, spare);
    double sum = 0;
    for (auto it = months_.lower_bound(first); it != months_.end() && it->first <= current; ++it)
        sum += it->second.Reference.DistinctListSum(distinct);
    return sum;
}

// Looks through the months calculated in the year of date, independently of the month set, for the
// latest reference month. Results referring to the next year are passed over: one calculated in
// December 2024 for January 2025 does not count for 2024. Zero when there is none.
TDateTime TZpAllRes::YearLastRefMonth(const TCodeList& codes, TDateTime date) const
{
    int y = 0, m = 0, d = 0;
    date.Decode(y, m, d);
    const TDateTime nextYear = TDateTime::FromDate(y + 1, 1, 1);
    TDateTime last;
    for (auto it = months_.lower_bound(y * 12); it != months_.end() && it->first < (y + 1) * 12; ++it) {
        const TDateTime found = it->second.Calculated.LastRefMonthBefore(codes, nextYear);
        if (found > last)
            last = found;
    }
    return last;
}

QString TZpAllRes::InsertSql(TDateTime calcMonth, int place, int userCode) const
{
    std::vector<TZpResult> results;
    CollectWritten(calcMonth, results);
    QStringList rows;
    for (const TZpResult& r : results) {
        const Currency amount = WrittenAmount(r);
        // The first arg call fills %1 to %9 and the second the lowest numbers left, %10 to %15, so
        // the values must stay in the order of kCopyColumns. ChgDate is the server's own time.
        rows << QStringLiteral("(%1,%2,%3,%4,%5,%6,%7,%8,%9,%10,%11,%12,%13,%14,%15,LOCALTIMESTAMP)")
                    .arg(SqlInt(r.NuCode), SqlInt(empKey_), SqlDate(r.CalcMY), SqlDate(r.RepMY), SqlInt(r.ClcID),
                         SqlInt(r.Podr), SqlInt(r.Kat), SqlInt(r.GrpCode), SqlInt(r.VidOpl))
                    .arg(SqlInt(r.Bud), SqlInt(r.Calced ? 1 : 0), SqlCurr(amount), SqlInt(r.ZdCode), SqlInt(place),
                         SqlInt(userCode));
    }
    // No rows give an empty text, since an INSERT without values is not valid SQL; Write tests for
    // it.
    if (rows.isEmpty())
        return QString();
    return QStringLiteral("INSERT INTO ZpRez(") + QLatin1String(kCopyColumns) + QStringLiteral(") VALUES\n")
           + rows.join(QStringLiteral(",\n"));
}

// The tuple in InsertSql and the chain of Add calls in CopyRows both follow this order, so a
// change of columns has to be made in all three places.
const char* const TZpAllRes::kCopyColumns =
    "NuCode,EmpCode,CalcMY,RepMY,ClcID,Podr,Kat,GrpCode,VidOpl,Bud,Calced,Rez,ZdCode,Place,UsrCode,ChgDate";

// Takes only the current calculation's results of the month, so results loaded from other
// calculations are not stored again. They are appended to out, which is not cleared first.
void TZpAllRes::CollectWritten(TDateTime calcMonth, std::vector<TZpResult>& out) const
{
    const TZpResTab& view = MonthOrEmpty(calcMonth).Calculated;
    for (int i = 0; i < view.Count(); ++i)
        if (view.At(i).ClcID == clcID_)
            out.push_back(view.At(i));
}

// Works from its arguments alone, not from the employee or calculation set in a store. Here the
// change time comes from the caller, while InsertSql leaves it to the server.
void TZpAllRes::CopyRows(PgCopyRows& rows, int empKey, const std::vector<TZpResult>& results, int place, int userCode,
                         const QString& changed)
{
    // The texts every row repeats (the time, and the months, which change
    // seldom from one row to the next) are written once, as Add writes them.
    auto text = [](auto value) {
        PgCopyRows one;
        one.Add(value);
        return one.Data();
    };
    const QByteArray changedText = text(changed);
    TDateTime lastMonths[2];
    // The texts start as that of the zero date, to match the zero dates in lastMonths; a first row
    // with a zero month would otherwise get an empty text.
    QByteArray monthTexts[2] = {text(TDateTime()), text(TDateTime())};
    auto month = [&](int slot, TDateTime d) -> const QByteArray& {
        if (!(d == lastMonths[slot])) {
            lastMonths[slot] = d;
            monthTexts[slot] = text(d);
        }
        return monthTexts[slot];
    };
    for (const TZpResult& r : results) {
        const Currency amount = WrittenAmount(r);
        // Calculation and reference months have a slot each, so that rows where the two differ do
        // not rewrite the texts every time, and the two calls in this chain cannot disturb each
        // other.
        rows.Add(r.NuCode).Add(empKey).AddRaw(month(0, r.CalcMY)).AddRaw(month(1, r.RepMY)).Add(r.ClcID);
        rows.Add(r.Podr).Add(r.Kat).Add(r.GrpCode);
        rows.Add(r.VidOpl).Add(r.Bud).Add(r.Calced ? 1 : 0).Add(amount).Add(r.ZdCode);
        rows.Add(place).Add(userCode).AddRaw(changedText);
        rows.EndRow();
    }
}

// Only inserts. The employee's old results are to be deleted before this in the same transaction,
// as with the statements of TZdnTable::OldResultsSql, or they would stand beside the new ones.
void TZpAllRes::Write(TLwQuery& query, TDateTime calcMonth, int place, int userCode) const
{
    const QString sql = InsertSql(calcMonth, place, userCode);
    if (sql.isEmpty())
        return;
    query.Close();
    query.SetSqlText(sql);
    RunQuery(&query, false);
}
