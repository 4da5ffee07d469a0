/*
 * Computes the result sums, counts and dates that formulas ask for by name. FindResultSum turns a
 * name into a handler, which reads its arguments, takes month, categories and calculation from the
 * TResultSumScope and writes the answer to r; a handler that leaves early does not touch r. Some
 * handlers add the other cards' store when AllCards is set. Those that look from another month
 * move the current month inside the stores, so a TStoreState must exist before the move to put it
 * back. Sums of a parent or child calculation come from rows held in the scope or from a query.
 */
#include "payroll/calc/resultsums.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "payroll/calc/calcinputs.h"
#include "payroll/calc/workerfunctions.h"
#include "payroll/calc/zpallres.h"
#include "payroll/calc/zpparser.h"
#include "payroll/calc/zpreftbl.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

using SumScope = TResultSumScope;
using Args = TZpCallArgs;

// An argument without a list reads as an empty list, so handlers need no null check. The empty
// list is static because a reference to it is returned.
const TCodeList& Codes(const TCallArg& arg)
{
    static const TCodeList none;
    return arg.List ? arg.List->Codes : none;
}

// A date argument naming a month: only the month's first day names it,
// any other day names no month (0).
TDateTime MonthOf(const TCallArg& arg)
{
    // The time of day is cut off first: 1 March 18:00 still names March, while 2 March gives 0.
    const TDateTime d(std::trunc(arg.Number));
    if (d.IsZero())
        return d;
    int y = 0, m = 0, day = 0;
    d.Decode(y, m, day);
    return day == 1 ? d : TDateTime();
}

int Year(TDateTime d)
{
    int y = 0, m = 0, day = 0;
    d.Decode(y, m, day);
    return y;
}

// Keeps the current month and the month-only switch of both stores and puts
// them back when the sum is done, also when it fails.
class TStoreState {
public:
    // Both months and both switches are copied here, so the object must be built before the first
    // change; built later, it would restore changed values.
    explicit TStoreState(const SumScope& s)
        : results_(s.Results),
          others_(s.OtherResults),
          month_(s.Results.Month()),
          otherMonth_(s.OtherResults.Month()),
          only_(s.Results.MonthOnly()),
          otherOnly_(s.OtherResults.MonthOnly())
    {}
    ~TStoreState()
    {
        results_.SetMonth(month_);
        others_.SetMonth(otherMonth_);
        results_.SetMonthOnly(only_);
        others_.SetMonthOnly(otherOnly_);
    }
    TStoreState(const TStoreState&) = delete;
    TStoreState& operator=(const TStoreState&) = delete;

    // Positive counts go back in time: from June, Shift(2) gives April. Each store moves from its
    // own month, so a difference between the two is kept, unlike in SetMonth.
    void Shift(int months)
    {
        results_.SetMonth(IncMonthEx(-months, results_.Month()));
        others_.SetMonth(IncMonthEx(-months, others_.Month()));
    }
    void SwitchOff()
    {
        results_.SetMonthOnly(false);
        others_.SetMonthOnly(false);
    }
    void SetMonth(TDateTime month)
    {
        results_.SetMonth(month);
        others_.SetMonth(month);
    }

private:
    TZpAllRes& results_;
    TZpAllRes& others_;
    TDateTime month_, otherMonth_;
    bool only_, otherOnly_;
};

// A sum of the employee's store, with the other cards' store added when the
// code evaluated counts all the employee's cards.
template <typename F>
double WithOthers(const SumScope& s, F&& sum)
{
    // The callable may run twice, each time with the store to read, so it must use its parameter
    // and not s.Results; otherwise the employee's own store would be counted twice.
    double v = sum(s.Results);
    if (s.AllCards)
        v += sum(s.OtherResults);
    return v;
}

const TZpResTab& CalculatedView(const TZpAllRes& store, TDateTime month)
{
    return store.MonthOrEmpty(month).Calculated;
}

// Sums of the task month and of a month named by date ------------------------

double RefSum(const SumScope& s, const TCodeList& codes, TDateTime month, int child)
{
    // child is -1 for results of any calculation, 0 for those not from a child calculation and 1
    // for those from one. Both stores are read at the same month.
    return WithOthers(s, [&](const TZpAllRes& r) {
        const TZpResTab& view = r.MonthOrEmpty(month).Reference;
        return child < 0 ? view.CatGroupSum(codes, s.Kats, s.Grp)
                         : view.CatGroupChildSum(codes, s.Kats, child != 0, s.ChildCalcs, s.Grp);
    });
}

void SumTek(const SumScope& s, const Args& a, double& r)
{
    // Each store is read at its own current month here, while PSumTek reads both at the month of
    // s.Results.
    r = WithOthers(s, [&](const TZpAllRes& st) {
        return st.MonthOrEmpty(st.Month()).Current.CatGroupSum(Codes(a[0]), s.Kats, s.Grp);
    });
}
void PSumTek(const SumScope& s, const Args& a, double& r)
{
    r = RefSum(s, Codes(a[0]), s.Results.Month(), -1);
}
void PSumTekOsn(const SumScope& s, const Args& a, double& r)
{
    r = RefSum(s, Codes(a[0]), s.Results.Month(), 0);
}
void PSumTekDoch(const SumScope& s, const Args& a, double& r)
{
    r = RefSum(s, Codes(a[0]), s.Results.Month(), 1);
}
void PSumRas(const SumScope& s, const Args& a, double& r)
{
    r = RefSum(s, Codes(a[0]), MonthOf(a[1]), -1);
}
void PSumRasOsn(const SumScope& s, const Args& a, double& r)
{
    r = RefSum(s, Codes(a[0]), MonthOf(a[1]), 0);
}
void PSumRasDoch(const SumScope& s, const Args& a, double& r)
{
    r = RefSum(s, Codes(a[0]), MonthOf(a[1]), 1);
}

void SumRas(const SumScope& s, const Args& a, double& r)
{
    r = WithOthers(s, [&](const TZpAllRes& st) { return st.CalculatedSum(Codes(a[0]), false); });
}
void RSumRas(const SumScope& s, const Args& a, double& r)
{
    // The flag is true for the own store and false for the other cards, so WithOthers, which makes
    // the same call on both, does not fit.
    r = s.Results.CalculatedSum(Codes(a[0]), true);
    if (s.AllCards)
        r += s.OtherResults.CalculatedSum(Codes(a[0]), false);
}
void KRSumRas(const SumScope& s, const Args& a, double& r)
{
    r = s.Results.CalculatedSum(Codes(a[0]), true);
}

double CalcMonthSum(const SumScope& s, const TCodeList& codes, TDateTime calcMonth, TDateTime repMonth, int clcID)
{
    // A zero repMonth gives 0 without asking the store. The two months change places in the call
    // below: MonthSum takes repMonth before calcMonth.
    if (repMonth.IsZero())
        return 0;
    return s.Results.MonthSum(codes, s.Kat, clcID, s.Grp, repMonth, calcMonth);
}
void SumRasZaMes(const SumScope& s, const Args& a, double& r)
{
    r = CalcMonthSum(s, Codes(a[0]), MonthOf(a[1]), MonthOf(a[2]), s.ClcID);
}
void SumRasZaMesPoRas(const SumScope& s, const Args& a, double& r)
{
    r = CalcMonthSum(s, Codes(a[0]), MonthOf(a[1]), MonthOf(a[2]), IntArg(a[3]));
}
void RSumRasZaMes(const SumScope& s, const Args& a, double& r)
{
    r = CalcMonthSum(s, Codes(a[0]), s.CalcMonth, MonthOf(a[1]), s.ClcID);
}
double CalcMonthChildSum(const SumScope& s, const Args& a, bool child)
{
    const TDateTime repMonth = MonthOf(a[2]);
    if (repMonth.IsZero())
        return 0;
    return s.Results.MonthSumChild(Codes(a[0]), s.Kat, child, s.ChildCalcs, s.Grp, repMonth, MonthOf(a[1]));
}
void SumRasZaMesOsn(const SumScope& s, const Args& a, double& r)
{
    r = CalcMonthChildSum(s, a, false);
}
void SumRasZaMesDoch(const SumScope& s, const Args& a, double& r)
{
    r = CalcMonthChildSum(s, a, true);
}

// mode 0 any calculation, 1 only child calculations, 2 only the others.
double PeriodSum(const SumScope& s, const Args& a, int mode)
{
    // The fourth formula argument goes in ahead of the third, and both dates pass as given,
    // without MonthOf's first-of-month rule. Mode 2 means the non-child calculations here, where
    // RefSum uses 0 for them, so the two numberings must not be mixed.
    return s.Results.MonthOrEmpty(MonthOf(a[1]))
        .Reference.RangeSum(Codes(a[0]), mode, s.ChildCalcs, TDateTime(a[3].Number), TDateTime(a[2].Number));
}
void PSumVPeriode(const SumScope& s, const Args& a, double& r)
{
    r = PeriodSum(s, a, 0);
}
void PSumVPeriodeOsn(const SumScope& s, const Args& a, double& r)
{
    r = PeriodSum(s, a, 2);
}
void PSumVPeriodeDoch(const SumScope& s, const Args& a, double& r)
{
    r = PeriodSum(s, a, 1);
}

void SumRasPoKat(const SumScope& s, const Args& a, double& r)
{
    std::vector<int> kats;
    // The formula names one category by its user code, and the sum runs over the list filled here
    // in place of s.Kats. The other cards are not added.
    s.Categories.DescendantsOfUsrCode(IntArg(a[1]), kats);
    r = CalculatedView(s.Results, s.CalcMonth).CatGroupSum(Codes(a[0]), kats, 0);
}

void SumRasZdn(const SumScope& s, const Args& a, double& r)
{
    r = CalculatedView(s.Results, s.CalcMonth).TaskSum(Codes(a[0]), s.TaskKey);
}
void RSumRasZdn(const SumScope& s, const Args& a, double& r)
{
    r = WithOthers(s, [&](const TZpAllRes& st) {
        return CalculatedView(st, s.CalcMonth).DetailSum(Codes(a[0]), 0, s.TaskKey, s.ClcID, 0, TDateTime());
    });
}
void SumNach(const SumScope& s, const Args&, double& r)
{
    r = s.Accrued;
}
void SumUd(const SumScope& s, const Args&, double& r)
{
    r = s.Deducted;
}

// Sums over earlier months ---------------------------------------------------

double PrevSum(const SumScope& s, int n, const TCodeList& codes)
{
    return WithOthers(s, [&](const TZpAllRes& st) { return st.PrevMonthsSum(n, codes); });
}
double PrevCalculatedSum(const SumScope& s, int n, const TCodeList& codes)
{
    return WithOthers(s, [&](const TZpAllRes& st) { return st.PrevMonthsCalculatedSum(n, codes); });
}
double PrevRefSum(const SumScope& s, int n, const TCodeList& codes)
{
    // The month-only switch is off just for this sum: the return value is computed before state is
    // destroyed and the switch put back. The other cards' store is not added.
    TStoreState state(s);
    state.SwitchOff();
    return s.Results.PrevMonthsSum(n, codes);
}

void SumPr(const SumScope& s, const Args& a, double& r)
{
    r = PrevSum(s, IntArg(a[0]), Codes(a[1]));
}
void PSumPr(const SumScope& s, const Args& a, double& r)
{
    r = PrevRefSum(s, IntArg(a[0]), Codes(a[1]));
}
void SumRasPr(const SumScope& s, const Args& a, double& r)
{
    r = PrevCalculatedSum(s, IntArg(a[0]), Codes(a[1]));
}

void SumMes(const SumScope& s, const Args& a, double& r)
{
    TStoreState state(s);
    // The argument counts months back, with 1 as the nearest. For 3 in June the stores move by 2
    // to April, and the sum asks for one month back from there; for 1 nothing moves.
    state.Shift(IntArg(a[0]) - 1);
    r = PrevSum(s, 1, Codes(a[1]));
}
void PSumMes(const SumScope& s, const Args& a, double& r)
{
    TStoreState state(s);
    state.SwitchOff();
    state.Shift(IntArg(a[0]) - 1);
    r = PrevSum(s, 1, Codes(a[1]));
}
void SumRasMes(const SumScope& s, const Args& a, double& r)
{
    TStoreState state(s);
    state.Shift(IntArg(a[0]) - 1);
    r = PrevCalculatedSum(s, 1, Codes(a[1]));
}
void SumPrM(const SumScope& s, const Args& a, double& r)
{
    TStoreState state(s);
    // The count of months is taken from the shifted month: count 3 and shift 2 in June ask for
    // three months back from April.
    state.Shift(IntArg(a[2]));
    r = PrevSum(s, IntArg(a[0]), Codes(a[1]));
}
void PSumPrM(const SumScope& s, const Args& a, double& r)
{
    TStoreState state(s);
    state.Shift(IntArg(a[2]));
    // PrevRefSum builds a second TStoreState, which saves the shifted month and puts that back;
    // the outer one, destroyed later, then restores the month the call started with.
    r = PrevRefSum(s, IntArg(a[0]), Codes(a[1]));
}
void SumRasPrM(const SumScope& s, const Args& a, double& r)
{
    TStoreState state(s);
    state.Shift(IntArg(a[2]));
    r = PrevCalculatedSum(s, IntArg(a[0]), Codes(a[1]));
}
void SumMaks(const SumScope& s, const Args& a, double& r)
{
    TStoreState state(s);
    state.Shift(IntArg(a[2]));
    // WithOthers would not fit a maximum: it would add two maxima that may fall in different
    // months. Own sums of 100 and 0 with others of 0 and 80 would give 180, though no month
    // exceeds 100.
    r = s.Results.PrevMonthsMaxSum(IntArg(a[0]), Codes(a[1]));
}
void SumMaksRas(const SumScope& s, const Args& a, double& r)
{
    r = s.Results.PrevMonthsMaxCalculatedSum(IntArg(a[0]), Codes(a[1]));
}
void SumMaksPoPeriodam(const SumScope& s, const Args& a, double& r)
{
    TStoreState state(s);
    state.Shift(IntArg(a[3]));
    r = s.Results.GroupMaxSum(IntArg(a[0]), IntArg(a[1]), Codes(a[2]));
}
void SumMaksRasPoPeriodam(const SumScope& s, const Args& a, double& r)
{
    TStoreState state(s);
    state.Shift(IntArg(a[3]));
    r = s.Results.GroupMaxCalculatedSum(IntArg(a[0]), IntArg(a[1]), Codes(a[2]));
}

// Month M of the task month's year moved by the years given; a month past
// December is January of the year after when nextJanuary, else an error.
TDateTime YearMonth(const SumScope& s, int month, int years, bool nextJanuary)
{
    // The year comes from the own store's month, so this must run before that month is moved. In
    // May 2024, month 13 with years -1 gives 2023 + 1, that is 1 January 2024.
    const int year = Year(s.Results.Month()) + years;
    if (nextJanuary && month >= 13)
        return TDateTime::FromDate(year + 1, 1, 1);
    return TDateTime::FromDate(year, month, 1);
}
void SumG(const SumScope& s, const Args& a, double& r)
{
    const int month = IntArg(a[0]);
    // January has no earlier month in its year, and month - 1 would ask for 0 months or fewer.
    if (month <= 1)
        return;
    TStoreState state(s);
    state.SwitchOff();
    // YearMonth is evaluated before SetMonth runs, so it still sees the task month. Month 4 sets 1
    // April and asks for 3 months back; month 13 sets the next 1 January and asks for 12, a full
    // year.
    state.SetMonth(YearMonth(s, month, IntArg(a[1]), true));
    r = s.Results.PrevMonthsSum(month - 1, Codes(a[2]));
}
void PSumG(const SumScope& s, const Args& a, double& r)
{
    const int month = IntArg(a[0]);
    if (month == 1)
        return;
    TStoreState state(s);
    state.SwitchOff();
    state.SetMonth(YearMonth(s, month, IntArg(a[1]), false));
    r = s.Results.PrevMonthsSum(month - 1, Codes(a[2]));
}
void SumRasG(const SumScope& s, const Args& a, double& r)
{
    const int month = IntArg(a[0]);
    if (month == 1)
        return;
    TStoreState state(s);
    // The month-only switch is left as it stands, where SumG and PSumG turn it off.
    state.SetMonth(YearMonth(s, month, IntArg(a[1]), false));
    r = s.Results.PrevMonthsCalculatedSum(month - 1, Codes(a[2]));
}
void SumZaGod(const SumScope& s, const Args& a, double& r)
{
    r = s.Results.YearToDateSum(Codes(a[1]), IntArg(a[0]));
}

// Counts, dates and membership -----------------------------------------------

void KolRez(const SumScope& s, const Args& a, double& r)
{
    r = CalculatedView(s.Results, s.CalcMonth).CountBelow(Codes(a[0]), 0, 0, false);
}
void RKolRez(const SumScope& s, const Args& a, double& r)
{
    r = CalculatedView(s.Results, s.CalcMonth).CountBelow(Codes(a[0]), s.ClcID, 0, false);
}
void KolRezMes(const SumScope& s, const Args& a, double& r)
{
    r = CalculatedView(s.Results, MonthOf(a[1])).CountBelow(Codes(a[0]), 0, 0, false);
}
void RKolRezPoZnach(const SumScope& s, const Args& a, double& r)
{
    r = CalculatedView(s.Results, s.CalcMonth).CountBelow(Codes(a[0]), s.ClcID, a[1].Number, true);
}
void RSumPoZnach(const SumScope& s, const Args& a, double& r)
{
    r = CalculatedView(s.Results, s.CalcMonth).SumBelow(Codes(a[0]), s.ClcID, a[1].Number);
}
void MinDataRas(const SumScope& s, const Args& a, double& r)
{
    r = CalculatedView(s.Results, s.CalcMonth).FirstRefMonth(Codes(a[0])).Value();
}
void MaksDataRas(const SumScope& s, const Args& a, double& r)
{
    r = CalculatedView(s.Results, s.CalcMonth).LastRefMonthBefore(Codes(a[0]), TDateTime()).Value();
}
void MaksDataRasG(const SumScope& s, const Args& a, double& r)
{
    r = s.Results.YearLastRefMonth(Codes(a[0]), s.CalcMonth).Value();
}
void KodVSpiske(const SumScope&, const Args& a, double& r)
{
    const TCodeList& codes = Codes(a[1]);
    // Gives 1 or 0, and 0 for an empty or missing list.
    r = std::find(codes.begin(), codes.end(), IntArg(a[0])) != codes.end() ? 1 : 0;
}

// Sums of the parent or child calculation, read from the stored results -----

double OtherCalcSum(const SumScope& s, const TCodeList& codes, int clcID, TDateTime repMonth)
{
    // An empty list would leave IN () in the statement, which is not standard SQL, and no code
    // could match anyway.
    if (codes.empty())
        return 0;
    // Rows held in the scope answer for this one calculation; another clcID goes to the database.
    // The loop compares just month and code, so the rows must already belong to this employee and
    // calculation month, which the statement below checks itself.
    if (s.Relatives && clcID == s.RelativeClcID) {
        Currency sum;
        for (const TRelativeResult& r : *s.Relatives)
            if ((repMonth.IsZero() || r.RepMY == repMonth)
                && std::find(codes.begin(), codes.end(), r.NuCode) != codes.end())
                sum += r.Rez;
        return sum.ToDouble();
    }
    QStringList lines{
        QStringLiteral("SELECT SUM(Rez)"), QStringLiteral("FROM ZpRez"),
        QStringLiteral("WHERE CalcMY=") + SqlDate(s.CalcMonth) + QStringLiteral(" AND EmpCode=") + SqlInt(s.EmpKey),
        QStringLiteral("  AND ClcID=") + SqlInt(clcID), QStringLiteral("  AND NuCode IN (") + KeyList(codes) + u')'};
    // A zero repMonth takes the results of all months, as in the loop above.
    if (!repMonth.IsZero())
        lines << QStringLiteral("  AND RepMY=") + SqlDate(repMonth);
    // The query object is shared through the scope, so it is closed before use and again once the
    // value is taken.
    s.Query.Close();
    RunQueryLines(&s.Query, true, lines);
    // SUM over no rows yields one row holding NULL, which counts as 0.
    const double v = s.Query.Field(0).IsNull() ? 0 : s.Query.Field(0).AsFloat();
    s.Query.Close();
    return v;
}
bool OnlyInChild(const SumScope& s, const QString& name)
{
    // Passes for a calculation that has a parent and no child; otherwise the parser gets a message
    // and the caller leaves r alone.
    if (s.ParentClcID != 0 && s.ChildClcID == 0)
        return true;
    s.Parser.AddMessage(QStringLiteral("Функцию %1 можно вызывать только из дочернего расчета").arg(name));
    return false;
}
void SumRasRod(const SumScope& s, const Args& a, double& r)
{
    if (OnlyInChild(s, QStringLiteral("СумРасРод")))
        r = OtherCalcSum(s, Codes(a[0]), s.ParentClcID, TDateTime());
}
void SumRasRodPeriod(const SumScope& s, const Args& a, double& r)
{
    // The date is cut to its day but does not pass through MonthOf, so a day other than the first
    // is compared as it stands, and 0 takes all months.
    if (OnlyInChild(s, QStringLiteral("СумРасРодПериод")))
        r = OtherCalcSum(s, Codes(a[0]), s.ParentClcID, TDateTime(std::trunc(a[1].Number)));
}
void SumRasDoch(const SumScope& s, const Args& a, double& r)
{
    if (s.ChildClcID != 0 && s.ParentClcID == 0)
        r = OtherCalcSum(s, Codes(a[0]), s.ChildClcID, TDateTime());
    else
        s.Parser.AddMessage(QStringLiteral("Функцию СумРасДоч можно вызывать только из основного расчета"));
}

const QHash<QString, TResultSumHandler>& SumHandlers()
{
    static const QHash<QString, TResultSumHandler> handlers = [] {
        const std::pair<const char16_t*, TResultSumHandler> rows[] = {
            {u"СумНач", SumNach},
            {u"СумУд", SumUd},
            {u"СумТек", SumTek},
            {u"ПСумТек", PSumTek},
            {u"ПСумТекОсн", PSumTekOsn},
            {u"ПСумТекДоч", PSumTekDoch},
            {u"ПСумРас", PSumRas},
            {u"ПСумРасОсн", PSumRasOsn},
            {u"ПСумРасДоч", PSumRasDoch},
            {u"СумРас", SumRas},
            {u"СумРасРод", SumRasRod},
            {u"СумРасДоч", SumRasDoch},
            {u"СумРасРодПериод", SumRasRodPeriod},
            {u"РСумРас", RSumRas},
            {u"РСумРасЗдн", RSumRasZdn},
            {u"СумПр", SumPr},
            {u"ПСумПр", PSumPr},
            {u"СумРасЗдн", SumRasZdn},
            {u"СумМакс", SumMaks},
            {u"СумМаксРас", SumMaksRas},
            {u"СумПрМ", SumPrM},
            {u"ПСумПрМ", PSumPrM},
            {u"СумРасПрМ", SumRasPrM},
            {u"СумМес", SumMes},
            {u"ПСумМес", PSumMes},
            {u"СумГ", SumG},
            {u"ПСумГ", PSumG},
            {u"СумРасГ", SumRasG},
            {u"СумРасПр", SumRasPr},
            {u"СумРасМес", SumRasMes},
            {u"МинДатаРас", MinDataRas},
            {u"МаксДатаРас", MaksDataRas},
            {u"РСумРасЗаМес", RSumRasZaMes},
            {u"СумРасЗаМес", SumRasZaMes},
            {u"СумРасЗаМесОсн", SumRasZaMesOsn},
            {u"СумРасЗаМесДоч", SumRasZaMesDoch},
            {u"СумРасЗаМесПоРас", SumRasZaMesPoRas},
            {u"МаксДатаРасГ", MaksDataRasG},
            {u"СумЗаГод", SumZaGod},
            {u"СумМаксПоПериодам", SumMaksPoPeriodam},
            {u"СумМаксРасПоПериодам", SumMaksRasPoPeriodam},
            {u"КолРез", KolRez},
            {u"КолРезМес", KolRezMes},
            {u"РКолРез", RKolRez},
            {u"РКолРезПоЗнач", RKolRezPoZnach},
            {u"РСумПоЗнач", RSumPoZnach},
            {u"КодВСписке", KodVSpiske},
            {u"ПСумВПериоде", PSumVPeriode},
            {u"ПСумВПериодеОсн", PSumVPeriodeOsn},
            {u"ПСумВПериодеДоч", PSumVPeriodeDoch},
            {u"КРСумРас", KRSumRas},
            {u"СумРасПоКат", SumRasPoKat},
        };
        QHash<QString, TResultSumHandler> h;
        // Keys are stored in upper case and FindResultSum raises the name the same way, so letter
        // case does not matter. A name listed twice would keep the later handler.
        for (const auto& [name, handler] : rows)
            h.insert(QString::fromUtf16(name).toUpper(), handler);
        return h;
    }();
    return handlers;
}

} // namespace

TResultSumHandler FindResultSum(const QString& shortName)
{
    // An unknown name gives null, so the result must be tested before it is called.
    return SumHandlers().value(shortName.toUpper(), nullptr);
}

// Looks the function pointer up in a list kept by hand, so a new handler answers false until it is
// added there. Null gives false too.
bool ReadsRunResults(TResultSumHandler handler)
{
    static const TResultSumHandler run[] = {SumTek,         PSumTek,     PSumTekOsn,   PSumTekDoch, SumRas,     RSumRas,
                                            KRSumRas,       RSumRasZdn,  SumRasZdn,    SumRasPoKat, KolRez,     RKolRez,
                                            RKolRezPoZnach, RSumPoZnach, RSumRasZaMes, MinDataRas,  MaksDataRas};
    return std::find(std::begin(run), std::end(run), handler) != std::end(run);
}
