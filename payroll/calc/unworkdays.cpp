/*
 * Works out on which days of a period an employee was absent, and counts them. Load takes the
 * absence tasks from a list handed over beforehand or from the server, and Build turns them into
 * runs of consecutive days that share the same tasks and state. CountDays, FindDay and Days then
 * read only those runs. Setup must come before UseTasks, because it drops the task list along with
 * the runs of the previous employee. Changing the code lists makes the next Load build the runs
 * again.
 */
#include "payroll/calc/unworkdays.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"

#include <QStringList>

#include <algorithm>
#include <set>

namespace {

// The end of the last budget period (a function: the day count must not
// depend on the order in which statics are initialised).
TDateTime BudgetEnd()
{
    return TDateTime::FromDate(2999, 12, 31);
}

// The whole numbers of a comma list; anything else is dropped, so a list
// from the settings can never carry SQL.
std::set<int> ParseCodes(const QString& list)
{
    std::set<int> codes;
    for (const QString& part : list.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int code = part.trimmed().toInt(&ok);
        if (ok)
            codes.insert(code);
    }
    return codes;
}

// Together with ParseCodes this brings a list into one form, sorted and without repeats: "7,
// 3,x,3" becomes "3,7".
QString CodesText(const std::set<int>& codes)
{
    QStringList parts;
    for (int c : codes)
        parts << QString::number(c);
    return parts.join(u',');
}

bool Covers(const TAbsenceTask& t, TDateTime day)
{
    // A zero date leaves that side open, and both the first and the last day belong to the task.
    return (t.BegDate.IsZero() || t.BegDate <= day) && (t.EndDate.IsZero() || t.EndDate >= day);
}

// A calendar that knows nothing: every day is a working day.
class TPlainCalendar : public TDayCalendar {
public:
    bool IsHoliday(TDateTime) const override { return false; }
    bool HasNorm(TDateTime) const override { return true; }
    int CountDays(bool, TDateTime beg, TDateTime end) const override
    {
        // Both ends count, so the 1st to the 3rd is 3 days; a missing or reversed bound gives 0.
        return beg.IsZero() || end.IsZero() || end < beg ? 0 : static_cast<int>(end - beg) + 1;
    }
    int CountWorkDays(TDateTime beg, TDateTime end) const override { return CountDays(true, beg, end); }
};

} // namespace

// --- TBudPeriodData ----------------------------------------------------------

void TBudPeriodData::Load(const std::vector<TEmpMove>& moves, int presentBud)
{
    // Each move carries the budget that was held until its date, so the moves must come in date
    // order. Moves (1, 1 March), (1, 1 June), (2, 1 September) with present budget 3 give budget 1
    // up to 1 June, budget 2 up to 1 September and budget 3 from then on. Without moves the
    // present budget covers everything.
    periods_.clear();
    TDateTime last;
    if (!moves.empty()) {
        Period open{moves.front().Bud, TDateTime(), TDateTime()};
        for (size_t i = 1; i < moves.size(); ++i) {
            if (moves[i].Bud != open.Bud) {
                open.To = moves[i - 1].DateMove;
                periods_.push_back(open);
                open = Period{moves[i].Bud, moves[i - 1].DateMove, TDateTime()};
            }
        }
        open.To = moves.back().DateMove;
        periods_.push_back(open);
        last = moves.back().DateMove;
    }
    periods_.push_back(Period{presentBud, last, BudgetEnd()});
    loaded_ = true;
}

const TBudPeriodData::Period* TBudPeriodData::Find(int bud, TDateTime date) const
{
    for (const Period& p : periods_)
        if (p.Bud == bud && p.From <= date && date < p.To)
            return &p;
    return nullptr;
}

void TBudPeriodData::Clear()
{
    periods_.clear();
    loaded_ = false;
}

// --- TEmpUnWorkDay -----------------------------------------------------------

QString TEmpUnWorkDay::KindCaption() const
{
    switch (Kind) {
    case 1:
        return QStringLiteral("Больничный");
    case 2:
        return QStringLiteral("Отпуск");
    case 3:
        return QStringLiteral("Отп./Бол.");
    default:
        return QString();
    }
}

// --- TEmpUnWorkDays ----------------------------------------------------------

void TEmpUnWorkDays::SetCodeLists(const QString& unworked, const QString& cancelling, const QString& vacation,
                                  const QString& sick)
{
    unworked_ = CodesText(ParseCodes(unworked));
    cancelling_ = CodesText(ParseCodes(cancelling));
    vacation_ = CodesText(ParseCodes(vacation));
    sick_ = CodesText(ParseCodes(sick));
    loaded_ = false;
}

void TEmpUnWorkDays::Setup(const TCalcEmp& emp, const TDayCalendar* calendar, const std::vector<TEmpMove>& moves)
{
    // Nothing of the previous employee may remain, or Load could take the old runs for a match.
    // The calendar is kept as a pointer and must live as long as days are counted with it; null
    // falls back to a calendar without holidays.
    Clear();
    emp_ = emp;
    calendar_ = calendar;
    tasks_ = nullptr;
    budgets_.Load(moves, emp.Bud);
}

void TEmpUnWorkDays::UseTasks(const std::vector<TAbsenceTask>* tasks, int clcID)
{
    // Only the pointer is kept, so the caller's list must outlive every Load that may use it.
    tasks_ = tasks;
    tasksClc_ = clcID;
}

void TEmpUnWorkDays::Clear()
{
    runs_.clear();
    loaded_ = false;
    loadedBeg_ = loadedEnd_ = TDateTime();
    loadedClc_ = -1;
    loadedBud_ = -1;
    loadedCodes_.clear();
}

QString TEmpUnWorkDays::QueryCodes(const QString& codes) const
{
    QString list = CodesText(ParseCodes(codes.isEmpty() ? unworked_ : codes));
    // Keeps the IN list from being empty, which would be a syntax error in SQL.
    if (list.isEmpty())
        list = QStringLiteral("-1");
    // The cancelling codes are read along with any requested codes, since a cancelling task can
    // take an absence off a day.
    if (!cancelling_.isEmpty())
        list += u',' + cancelling_;
    return list;
}

QString TEmpUnWorkDays::TaskCondition(int clcID, int bud, const QString& codes) const
{
    // A nonzero VedCode lets tasks of any calculation in; with a zero one, or no calculation row
    // at all, only tasks of clcID pass, and -1 shuts those out too. COALESCE is needed because the
    // outer join gives NULL where the row is missing.
    QString cond =
        QStringLiteral("Zdn.NuCode IN (") + QueryCodes(codes) + QStringLiteral(") AND (COALESCE(Clc.VedCode,0)<>0");
    if (clcID != -1)
        cond += QStringLiteral(" OR (COALESCE(Clc.VedCode,0)=0 AND Zdn.ClcID=") + SqlInt(clcID) + u')';
    cond += u')';
    if (bud != 0)
        cond += QStringLiteral(" AND Zdn.Bud=") + SqlInt(bud);
    return cond;
}

void TEmpUnWorkDays::Build(const std::vector<TAbsenceTask>& tasks, int clcID, int bud, TDateTime beg, TDateTime end,
                           const QString& codes)
{
    runs_.clear();
    beg = beg.DatePart();
    end = end.DatePart();
    if (beg > end)
        std::swap(beg, end);
    // Remembers the period as asked, before it is cut to the employment dates below; otherwise the
    // same request would not be recognised the next time.
    loaded_ = true;
    loadedBeg_ = beg;
    loadedEnd_ = end;
    loadedClc_ = clcID;
    loadedBud_ = bud;
    loadedCodes_ = codes;

    const std::set<int> absence = ParseCodes(codes.isEmpty() ? unworked_ : codes);
    const std::set<int> cancelling = ParseCodes(cancelling_);
    const std::set<int> vacation = ParseCodes(vacation_);
    const std::set<int> sick = ParseCodes(sick_);

    std::vector<const TAbsenceTask*> rows;
    for (const TAbsenceTask& t : tasks) {
        if (!absence.count(t.NuCode) && !cancelling.count(t.NuCode))
            continue;
        if (bud != 0 && t.Bud != bud)
            continue;
        // An open end is replaced by the edge of the period, so a task without dates always
        // overlaps it.
        if ((t.EndDate.IsZero() ? beg : t.EndDate) < beg || (t.BegDate.IsZero() ? end : t.BegDate) > end)
            continue;
        rows.push_back(&t);
    }

    if (!emp_.BegDate.IsZero() && emp_.BegDate > beg)
        beg = emp_.BegDate;
    if (!emp_.EndDate.IsZero() && emp_.EndDate < end)
        end = emp_.EndDate;
    if (beg > end)
        return;

    // The days between two consecutive change points all look alike: the
    // same tasks cover them and they lie in the same budget period.
    const TDateTime stop = end + 1;
    std::vector<TDateTime> points{beg, stop};
    auto addPoint = [&](TDateTime p) {
        if (p > beg && p < stop)
            points.push_back(p);
    };
    for (const TAbsenceTask* t : rows) {
        if (!t->BegDate.IsZero())
            addPoint(t->BegDate);
        // The change comes on the day after the last covered one. For the period 1 to 10 and a
        // task from 3 to 5 the points are 1, 3, 6 and 11, giving the stretches 1-2, 3-5 and 6-10.
        if (!t->EndDate.IsZero())
            addPoint(t->EndDate + 1);
    }
    if (bud != 0)
        for (const TBudPeriodData::Period& p : budgets_.Periods()) {
            addPoint(p.From);
            addPoint(p.To);
        }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());

    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const TDateTime from = points[i];
        const TDateTime to = points[i + 1] - 1;
        // Checking the first day is enough, as the budget limits are change points as well. Days
        // outside the requested budget become runs of state 2 without tasks, so they count as not
        // worked there.
        if (bud != 0 && !budgets_.Find(bud, from)) {
            runs_.push_back(Run{from, to, 2, 0, QString(), QString()});
            continue;
        }
        int state = -1;
        int stateKey = 0;
        bool found = false, isVacation = false, isSick = false;
        QStringList keys, codeList;
        for (const TAbsenceTask* t : rows) {
            if (!Covers(*t, from))
                continue;
            found = true;
            // State 1 stands for an absence code and 0 for a cancelling one; a code found in both
            // lists counts as an absence.
            const int s = absence.count(t->NuCode) ? 1 : 0;
            if (s != state && t->KeyZdn > stateKey) {
                state = s;
                stateKey = t->KeyZdn;
            }
            keys << QString::number(t->KeyZdn);
            const QString code = QString::number(t->NuCode);
            if (!codeList.contains(code))
                codeList << code;
            isVacation = isVacation || vacation.count(t->NuCode);
            isSick = isSick || sick.count(t->NuCode);
        }
        // Days without a task, or with a cancelling state, get no run at all. The points are
        // sorted, so the runs end up in date order without overlapping, which FindDay needs.
        if (!found || state != 1)
            continue;
        const int kind = isVacation && isSick ? 3 : isVacation ? 2 : isSick ? 1 : 0;
        runs_.push_back(Run{from, to, 1, kind, keys.join(u','), codeList.join(u',')});
    }
}

void TEmpUnWorkDays::Load(TLwQuery& query, int clcID, int bud, TDateTime beg, TDateTime end, const QString& codes)
{
    beg = beg.DatePart();
    end = end.DatePart();
    if (beg > end)
        std::swap(beg, end);
    // The same request is answered from the runs already built. A zero date never matches, and the
    // codes are compared as text, so the same codes in another order are loaded again.
    if (loaded_ && !beg.IsZero() && !end.IsZero() && beg == loadedBeg_ && end == loadedEnd_ && clcID == loadedClc_
        && bud == loadedBud_ && codes.compare(loadedCodes_, Qt::CaseInsensitive) == 0)
        return;
    if (tasks_ && clcID == tasksClc_) {
        const std::set<int> read = ParseCodes(unworked_ + u',' + cancelling_);
        const std::set<int> asked = ParseCodes(codes);
        // The handed list serves only if every requested code is among the unworked or cancelling
        // ones; any other code goes to the server. An empty request means the unworked codes and
        // always fits.
        if (std::includes(read.begin(), read.end(), asked.begin(), asked.end())) {
            Build(*tasks_, clcID, bud, beg, end, codes);
            return;
        }
    }
    const QString b = SqlDate(beg);
    const QString e = SqlDate(end);
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT Zdn.KeyZdn,Zdn.NuCode,Zdn.BegDate,Zdn.EndDate,Zdn.Bud"),
                   QStringLiteral("FROM ZpZdn Zdn"),
                   QStringLiteral("LEFT OUTER JOIN ZpClcEmp Clc ON Clc.EmpCode=Zdn.EmpCode AND "
                                  "Clc.CalcMY=Zdn.CalcMY AND Clc.ClcID=Zdn.ClcID"),
                   QStringLiteral("WHERE Zdn.EmpCode=") + SqlInt(emp_.KeyEmp),
                   QStringLiteral("  AND COALESCE(Zdn.EndDate,") + b + QStringLiteral(") >= ") + b,
                   QStringLiteral("  AND COALESCE(Zdn.BegDate,") + e + QStringLiteral(") <= ") + e,
                   QStringLiteral("  AND ") + TaskCondition(clcID, bud, codes),
                   QStringLiteral("ORDER BY Zdn.BegDate NULLS FIRST, Zdn.EndDate NULLS FIRST, Zdn.KeyZdn")});
    std::vector<TAbsenceTask> tasks;
    for (query.First(); !query.Eof(); query.Next())
        tasks.push_back(TAbsenceTask{query.Field(0).AsInteger(), query.Field(1).AsInteger(),
                                     query.Field(2).AsDateTime(), query.Field(3).AsDateTime(),
                                     query.Field(4).AsInteger()});
    query.Close();
    Build(tasks, clcID, bud, beg, end, codes);
}

int TEmpUnWorkDays::CountDays(TLwQuery* query, int clcID, int bud, TDateTime beg, TDateTime end, bool calendarDays,
                              bool allDays, const QString& codes)
{
    // Without a query, or when fixed_ is set, the count uses the runs as they stand.
    if (!fixed_ && query)
        Load(*query, clcID, bud, beg, end, codes);
    beg = beg.DatePart();
    end = end.DatePart();
    if (beg > end)
        std::swap(beg, end);
    static const TPlainCalendar plain;
    const TDayCalendar& cal = calendar_ ? *calendar_ : plain;
    auto outside = [&](TDateTime from, TDateTime to, TDateTime edge) {
        // Days before employment or after its end count as not worked. The 1 taken off is the edge
        // day, which is itself employed: from the 1st to a start on the 10th is 10 days, less 1
        // makes 9. When counting working days it is given back if the edge has no norm.
        int n = (calendarDays ? cal.CountDays(allDays, from, to) : cal.CountWorkDays(from, to)) - 1;
        if (!calendarDays && !cal.HasNorm(edge))
            n += 1;
        return n;
    };
    int n = 0;
    if (!emp_.BegDate.IsZero() && emp_.BegDate > beg) {
        n = outside(beg, emp_.BegDate, emp_.BegDate);
        // From here on the counted period lies within the employment, so the days just added are
        // not counted again from the runs.
        beg = emp_.BegDate;
    }
    if (!emp_.EndDate.IsZero() && emp_.EndDate < end) {
        n += outside(emp_.EndDate, end, emp_.EndDate);
        end = emp_.EndDate;
    }
    for (const Run& run : runs_) {
        // The runs may reach beyond the requested period; one wholly outside it gives from later
        // than to, and the loop does not start.
        const TDateTime from = std::max(run.From, beg);
        const TDateTime to = std::min(run.To, end);
        for (TDateTime d = from; d <= to; d = d + 1) {
            if (calendarDays)
                n += allDays || !cal.IsHoliday(d) ? 1 : 0;
            else
                n += run.State != 0 && cal.HasNorm(d) && !cal.IsHoliday(d) ? 1 : 0;
        }
    }
    return n;
}

std::optional<TEmpUnWorkDay> TEmpUnWorkDays::FindDay(TDateTime date) const
{
    date = date.DatePart();
    // Finds the first run that starts after the date, so only the one before it can hold the day.
    // With runs 3-5 and 8-9, day 6 leads to 3-5 and fails the end test, so there is no answer.
    const auto it =
        std::upper_bound(runs_.begin(), runs_.end(), date, [](TDateTime d, const Run& r) { return d < r.From; });
    if (it == runs_.begin())
        return std::nullopt;
    const Run& run = *(it - 1);
    if (date > run.To)
        return std::nullopt;
    return TEmpUnWorkDay{date, run.TaskKeys, run.Codes, run.State, run.Kind};
}

std::vector<TEmpUnWorkDay> TEmpUnWorkDays::Days() const
{
    std::vector<TEmpUnWorkDay> days;
    // Writes every run out day by day, in date order; days worked as usual have no run and do not
    // appear.
    for (const Run& run : runs_)
        for (TDateTime d = run.From; d <= run.To; d = d + 1)
            days.push_back(TEmpUnWorkDay{d, run.TaskKeys, run.Codes, run.State, run.Kind});
    return days;
}
