// The built-in functions of tasks and calculations: task values and dates,
// the evaluation of other codes, results added and spread, virtual tasks,
// and the main, parent and child calculations.

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "payroll/calc/calcinputs.h"
#include "payroll/calc/workerfunctions.h"
#include "payroll/calc/zdntable.h"
#include "payroll/calc/zpcalculator.h"
#include "payroll/calc/zpcalcworker.h"
#include "payroll/calc/zpparser.h"
#include "payroll/calc/zprange.h"
#include "payroll/calc/zpsysdata.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace {

using W = TZpCalcWorker;
using Args = TZpCallArgs;

// Answers a shared empty list when the argument carries none, so callers can bind the result to a
// reference and loop over it without a null check.
const std::vector<int>& TaskCodes(const TCallArg& arg)
{
    static const std::vector<int> none;
    return arg.List ? arg.List->Codes : none;
}

// The task value a parameter name reads; -1 for a name no parameter has.
int Slot(W& w, const TCallArg& name)
{
    // An index at or above kTaskValueCount is turned into -1 as well: callers use the slot
    // directly as an array index and test only for a negative one.
    const int slot = w.TaskParamNames.FindName(name.Text);
    return slot < kTaskValueCount ? slot : -1;
}

// Keeps the formulas' task values and puts them back, also when the
// evaluation in between fails.
class TTaskValuesKeeper {
public:
    // The copy is taken on construction and written back by the destructor, so the keeper must end
    // before the worker it refers to. Nested keepers unwind in reverse order, each restoring the
    // values its own evaluation started with.
    explicit TTaskValuesKeeper(W& w) : w_(w) { std::copy(std::begin(w.TaskValues), std::end(w.TaskValues), saved_); }
    ~TTaskValuesKeeper() { std::copy(std::begin(saved_), std::end(saved_), w_.TaskValues); }
    // A copied keeper would write the saved values back a second time, perhaps over newer ones.
    TTaskValuesKeeper(const TTaskValuesKeeper&) = delete;
    TTaskValuesKeeper& operator=(const TTaskValuesKeeper&) = delete;

private:
    W& w_;
    double saved_[kTaskValueCount];
};

// Months counted on one scale, so that / 12 gives the year and % 12 the month from zero. March
// 2024 is 2024 * 12 + 2 = 24290, which splits back into 2024 and 2.
int MonthNumber(TDateTime d)
{
    int y = 0, m = 0, day = 0;
    d.Decode(y, m, day);
    return y * 12 + m - 1;
}

// Task values and dates ------------------------------------------------------

void TaskParam(W& w, const Args& a, double& r)
{
    // Looks the task up by code alone, whatever its month. An unknown parameter name leaves r as
    // the caller passed it, and so does a missing task unless the other cards add something below.
    const int code = IntArg(a[0]);
    const int slot = Slot(w, a[1]);
    if (slot < 0)
        return;
    int start = 0;
    const int i = w.Tasks().FindByCode(code, start);
    if (i >= 0)
        r = w.Tasks().At(i).Value(slot);
    if (!w.AllCards())
        return;
    // The other cards' accumulated value of the code, with what they were
    // calculated since it was taken.
    const TPSumItem* other = w.Period.OtherSums.FindByCode(code);
    if (!other)
        return;
    // The accumulated value counts only when it was taken in the same year as the run month;
    // dividing the month numbers by 12 compares just the years.
    const TDateTime month = w.Owner().RunMonth();
    if (MonthNumber(other->CalcMY) / 12 == MonthNumber(month) / 12)
        r += other->Val;
    if (other->CalcMY < month) {
        TZpAllRes& store = w.Period.OtherResults;
        // The store is shared with the rest of the worker, so its month is switched to the run
        // month for this one sum and put back afterwards.
        const TDateTime saved = store.Month();
        store.SetMonth(month);
        r += store.PrevMonthsCalculatedSum(MonthNumber(month) % 12 - MonthNumber(other->CalcMY) % 12, {code});
        store.SetMonth(saved);
    }
}

// Differs from TaskParam in that the task must also belong to the month of the current task, and
// the other cards are not consulted. Without such a task r keeps its value.
void TaskParamOfMonth(W& w, const Args& a, double& r)
{
    const int slot = Slot(w, a[1]);
    if (slot < 0)
        return;
    int start = 0;
    const int i = w.Tasks().FindByCodeAndMonth(IntArg(a[0]), start, w.TaskMonth());
    if (i >= 0)
        r = w.Tasks().At(i).Value(slot);
}

void TasksWithParam(W& w, const Args& a, double& r)
{
    // An unknown parameter name is not an error: r is left alone, while an empty code list still
    // goes through to the table's count.
    const int slot = Slot(w, a[1]);
    if (slot >= 0)
        r = w.Tasks().CountNonZero(TaskCodes(a[0]), slot);
}

void TaskParamSum(W& w, const Args& a, double& r)
{
    const int slot = Slot(w, a[1]);
    if (slot >= 0)
        r = w.Tasks().SumValues(TaskCodes(a[0]), slot);
}

// mode 0: every calculation, 1: calculations that are no child, 2: child calculations.
double StoredTaskSum(W& w, const Args& a, int mode)
{
    const int slot = Slot(w, a[1]);
    const std::vector<int>& codes = TaskCodes(a[0]);
    const std::vector<int>& children = w.Owner().ChildCalculations();
    // These cases end before any SQL is built: an empty code list or, for mode 2, an empty child
    // list would give an IN () the server rejects, and without child calculations their sum is 0
    // anyway.
    if (slot < 0 || codes.empty() || (mode == 2 && children.empty()))
        return 0;
    // An end date sums as its day number: a sum of dates is no date.
    static const char* const kColumns[kTaskValueCount] = {
        "PPrc", "PDays", "PSum", "PrcPost", "(EndDate - DATE '1899-12-30')", "ZdPrz & 1", "Calced", "cSum", "FixSum"};
    QStringList lines{QStringLiteral("SELECT"),
                      QStringLiteral("  SUM(") + QLatin1String(kColumns[slot]) + u')',
                      QStringLiteral("FROM ZpZdn"),
                      QStringLiteral("WHERE"),
                      QStringLiteral("  RepMY=") + SqlDate(DateArg(a[2])) + QStringLiteral(" AND EmpCode=")
                          + SqlInt(w.Inputs().Emp.KeyEmp) + QStringLiteral(" AND"),
                      QStringLiteral("  NuCode IN (") + KeyList(codes) + u')'};
    // Without child calculations mode 1 needs no condition, since no stored task can then belong
    // to a child; mode 0 never restricts the calculation.
    if (mode != 0 && !children.empty())
        lines << QStringLiteral("  ")
                     + (mode == 1 ? QStringLiteral("AND ClcID NOT IN (") : QStringLiteral("AND ClcID IN ("))
                     + KeyList(children) + u')';
    TLwQuery& q = w.Query();
    RunQueryLines(&q, true, lines);
    // An aggregate without GROUP BY yields exactly one row, so the field is read without testing
    // for the end of the data.
    const double sum = q.Field(0).AsFloat();
    q.Close();
    return sum;
}
void StoredParamSum(W& w, const Args& a, double& r)
{
    r = StoredTaskSum(w, a, 0);
}
void StoredParamSumMain(W& w, const Args& a, double& r)
{
    r = StoredTaskSum(w, a, 1);
}
void StoredParamSumChild(W& w, const Args& a, double& r)
{
    r = StoredTaskSum(w, a, 2);
}

void TaskMonth(W& w, const Args&, double& r)
{
    r = w.TaskMonth().Value();
}
void TaskBegin(W& w, const Args&, double& r)
{
    // Without a current task the date functions answer 0, as does the task code.
    r = w.Task() ? w.Task()->BegDate.Value() : 0;
}
void TaskEnd(W& w, const Args&, double& r)
{
    r = w.Task() ? w.Task()->EndDate.Value() : 0;
}
void TaskPeriodBegin(W& w, const Args&, double& r)
{
    // The later of the task month and the task's start: for the month 1 May, a start on 10 May
    // gives 10 May and a start on 3 April gives 1 May.
    const TDateTime month = w.TaskMonth();
    r = w.Task() && month < w.Task()->BegDate ? w.Task()->BegDate.Value() : month.Value();
}
void TaskPeriodEnd(W& w, const Args&, double& r)
{
    r = w.TaskPeriodEnd().Value();
}
void TaskCode(W& w, const Args&, double& r)
{
    r = w.Task() ? w.Task()->NuCode : 0;
}
void NewTask(W& w, const Args&, double& r)
{
    r = w.Task() && w.Task()->GrpZdn == 0 ? 1 : 0;
}

// Evaluating other codes -----------------------------------------------------

void EvaluateOther(W& w, const Args& a, double& r)
{
    QElapsedTimer started;
    started.start();
    const TZdnMemItem* current = w.Task();
    TZdnMemItem task;
    task.NuCode = IntArg(a[0]);
    if (current) {
        task.RepMY = current->RepMY;
        task.Podr = current->Podr;
        task.Kat = current->Kat;
        task.GrpCode = current->GrpCode;
        task.VidOpl = current->VidOpl;
    } else {
        const TCalcEmp& emp = w.Inputs().Emp;
        task.RepMY = w.Owner().RunMonth();
        task.Podr = emp.Podr;
        task.Kat = emp.Kat;
        task.GrpCode = emp.GrpCode;
        task.VidOpl = emp.VidOpl;
    }
    {
        // The calling formula goes on reading the same TaskValues after this call, so the three
        // arguments may replace them only inside this block. The keeper ends with it, before the
        // trace message is put together.
        TTaskValuesKeeper keep(w);
        for (int k = 0; k < 3; ++k)
            w.TaskValues[k] = a[k + 1].Number;
        r = w.EvaluateCode(task, false);
    }
    if (CalcMessageContext().Trace)
        w.Parser().AddMessage(QStringLiteral("РасчКод: Код %1 Расчитываемый код - %2, Время: %3")
                                  .arg(current ? current->NuCode : 0)
                                  .arg(task.NuCode)
                                  .arg(started.elapsed() % 1000));
}

void EvaluateSum(W& w, const Args& a, double& r)
{
    // One keeper serves the whole loop: the first three values are set anew for each code, and the
    // caller's own come back when the function ends.
    TTaskValuesKeeper keep(w);
    TZdnMemTab& tasks = w.Tasks();
    double sum = 0;
    for (int code : TaskCodes(a[0])) {
        int start = 0;
        int i = tasks.FindByCode(code, start);
        if (i < 0) {
            // A task of one of the codes the code's order step is computed from.
            if (const TZpRangeItem* step = w.Owner().RangeFormulas().Range.FindByCode(code))
                for (int taskCode : step->ZdCodes) {
                    start = 0;
                    // The assignment inside the condition leaves i negative when none of the
                    // step's codes has a task, which the test after the loop relies on to skip the
                    // code.
                    if ((i = tasks.FindByCode(taskCode, start)) >= 0)
                        break;
                }
            if (i < 0)
                continue;
        }
        // A copy, so that giving it the asked code does not alter the task in the table.
        TZdnMemItem task = tasks.At(i);
        task.NuCode = code;
        for (int k = 0; k < 3; ++k)
            w.TaskValues[k] = IntArg(a[4 + k]) != 0 ? task.Value(k) : a[1 + k].Number;
        sum += w.EvaluateCode(task, true);
    }
    r = sum;
}

void AddResult(W& w, const Args& a, double&)
{
    // The date is the second argument and the sum the third, the reverse of the order
    // AddCodeResult takes them in.
    w.AddCodeResult(IntArg(a[0]), a[2].Number, DateArg(a[1]));
}

// Adds, per reference month, subdivision and category (and group), a result
// of resultCode with the sum × factor of the run's results of the codes
// calculated this month; kats limits the categories, from the task that
// produced them. Answers the number of results added.
int SpreadSums(W& w, const std::vector<int>& codes, int resultCode, const std::vector<int>* kats, bool byGroup,
               double factor, const TZdnMemItem* from)
{
    const TZdnMemItem* current = w.Task();
    if (!current)
        return 0;
    const int clc = w.Owner().RunCalculation();
    // The sums are gathered completely before the first result is added, so the new results cannot
    // flow into the groups even when resultCode is itself among the codes.
    TPeriodSums sums;
    w.Period.Results.MonthOrEmpty(w.Owner().RunMonth()).Calculated.ForCodes(codes, [&](const TZpResult& res) {
        if (res.ClcID != clc || (kats && std::find(kats->begin(), kats->end(), res.Kat) == kats->end()))
            return;
        if (from && (res.ZdCode != from->KeyZdn || res.TaskCode != from->NuCode))
            return;
        // With group 0 for all, results that differ only in their group fall together: 100 of
        // group 1 and 50 of group 2 give one sum of 150, and a factor of 0.5 makes it 75. With
        // byGroup they stay two sums.
        sums.Add(res.Podr, res.Kat, res.Rez, byGroup ? res.GrpCode : 0, res.RepMY);
    });
    for (int i = 0; i < sums.Count(); ++i) {
        const TPeriodSums::Entry e = sums.Get(i);
        // The task's attributes become the group's for the new result.
        TZdnMemItem task = from ? *from : *current;
        task.Podr = e.Key1;
        task.Kat = e.Key2;
        if (byGroup)
            task.GrpCode = e.Key3;
        w.AddCodeResult(resultCode, e.Sum * factor, e.Month, task);
    }
    return sums.Count();
}

void SpreadByMonth(W& w, const Args& a, double& r)
{
    // No category list means no limit on categories, the factor 1 leaves the sums as they are, and
    // r receives the number of results added.
    r = SpreadSums(w, TaskCodes(a[0]), IntArg(a[1]), nullptr, false, 1, nullptr);
}

std::vector<int> CategoriesUnder(W& w, const TCallArg& usrCode)
{
    std::vector<int> kats;
    w.SysData().EmpAttr().Categories.DescendantsOfUsrCode(IntArg(usrCode), kats);
    return kats;
}

void GroupSums(W& w, const Args& a, double& r)
{
    const std::vector<int> kats = CategoriesUnder(w, a[2]);
    // When the user code leads to no category nothing is spread and r is left untouched.
    if (!kats.empty())
        r = SpreadSums(w, TaskCodes(a[0]), IntArg(a[1]), &kats, true, a[3].Number, nullptr);
}

void GroupSumsOfCode(W& w, const Args& a, double& r)
{
    const std::vector<int> kats = CategoriesUnder(w, a[3]);
    int start = 0;
    const int i = w.Tasks().FindByCode(IntArg(a[1]), start);
    if (!kats.empty() && i >= 0) {
        // Held by value, so the pointer passed on stays valid even if the task table changes while
        // results are added.
        const TZdnMemItem from = w.Tasks().At(i);
        r = SpreadSums(w, TaskCodes(a[0]), IntArg(a[2]), &kats, true, a[4].Number, &from);
    }
}

// Virtual tasks --------------------------------------------------------------

void MakeTask(W& w, const Args& a, int clcID)
{
    TZdnMemItem task;
    task.NuCode = IntArg(a[0]);
    task.BegDate = DateArg(a[1]);
    task.EndDate = DateArg(a[2]);
    const TDateTime period = DateArg(a[3]);
    // The task month is kept as the first day of a month: a period of 15 May becomes 1 May, and an
    // empty period means the run month.
    task.RepMY = period.IsZero() ? w.Owner().RunMonth() : FirstDayOfMonth(period);
    task.pPrc = a[4].Number;
    task.pDays = a[5].Number;
    task.pSum = a[6].Number;
    task.PrcPost = a[7].Number;
    task.ClcID = clcID;
    w.CreateTask(task);
}

void AddTask(W& w, const Args& a, double&)
{
    MakeTask(w, a, w.Owner().RunCalculation());
}

void AddChildTask(W& w, const Args& a, double&)
{
    const TZpCalculator& c = w.Owner();
    // Only a run that has a child calculation and no parent may do this; any other run gets the
    // message and no task is made.
    if (c.ChildCalculation() != 0 && c.ParentCalculation() == 0)
        MakeTask(w, a, c.ChildCalculation());
    else
        w.Parser().AddMessage(QStringLiteral("Добавление задания в дочерний расчет можно только из основного"));
}

void AddTasksByMonth(W& w, const Args& a, double&)
{
    const TZdnMemItem* current = w.Task();
    if (!current || current->BegDate.IsZero()) {
        w.Parser().AddMessage(QStringLiteral("Не задана дата начала задания!"));
        return;
    }
    const bool fillDates = IntArg(a[1]) != 0;
    // Copied because the loop creates tasks while it still needs the source, and current points at
    // worker state that this may change.
    const TZdnMemItem source = *current;
    const TDateTime last = FirstDayOfMonth(source.EndDate.IsZero() ? w.TaskPeriodEnd() : source.EndDate);
    // Both ends are first days of months and the last month is included: a task from 15 January to
    // 3 March gives tasks for January, February and March. Without an end date the end of the task
    // period sets the last month.
    for (TDateTime month = FirstDayOfMonth(source.BegDate); !(last < month); month = IncMonthEx(1, month)) {
        TZdnMemItem task;
        task.NuCode = IntArg(a[0]);
        task.RepMY = month;
        if (fillDates) {
            // Each monthly task receives the full dates of the source, not the part that falls
            // into its month.
            task.BegDate = source.BegDate;
            task.EndDate = source.EndDate;
        }
        task.pPrc = a[2].Number;
        task.pDays = a[3].Number;
        task.pSum = a[4].Number;
        task.PrcPost = a[5].Number;
        task.ClcID = w.Owner().RunCalculation();
        w.CreateTask(task);
    }
}

// Calculations ---------------------------------------------------------------

void IsChildCalculation(W& w, const Args&, double& r)
{
    // A calculation with both a parent and a child is not counted as a child here, so this is not
    // simply the opposite of being the main one.
    r = w.Owner().ParentCalculation() != 0 && w.Owner().ChildCalculation() == 0 ? 1 : 0;
}

void IsMainCalculation(W& w, const Args&, double& r)
{
    r = w.Owner().RunCalculation() == w.Owner().MainCalculation() ? 1 : 0;
}

void IsMainCalculationClosed(W& w, const Args&, double& r)
{
    // Asks the server for the employee's rows of the run month with a nonzero VedCode, whichever
    // calculation they belong to; one such row is enough for 1.
    TLwQuery& q = w.Query();
    RunQueryLines(&q, true,
                  {QStringLiteral("SELECT COUNT(*)"), QStringLiteral("FROM ZpClcEmp"),
                   QStringLiteral("WHERE CalcMY=") + SqlDate(w.Owner().RunMonth()) + QStringLiteral(" AND EmpCode=")
                       + SqlInt(w.Inputs().Emp.KeyEmp),
                   QStringLiteral("  AND VedCode<>0")});
    r = q.Field(0).AsInteger() > 0 ? 1 : 0;
    q.Close();
}

} // namespace

const TWorkerFunctionTable& TaskFunctions()
{
    // Binds the names used in formulas to their handlers; it is built on the first call and shared
    // from then on. Handlers read their arguments by position, so a changed argument order in a
    // handler changes the meaning of existing formulas.
    static const TWorkerFunctionTable table{
        {u"ДатаЗдн", TaskMonth},
        {u"ДатаНачалаЗдн", TaskBegin},
        {u"ДатаОкончЗдн", TaskEnd},
        {u"ЗднНачДата", TaskPeriodBegin},
        {u"ЗднКонДата", TaskPeriodEnd},
        {u"КодЗдн", TaskCode},
        {u"НовоеЗадание", NewTask},
        {u"ПарЗдн", TaskParam},
        {u"ППарЗдн", TaskParamOfMonth},
        {u"КолЗднПар", TasksWithParam},
        {u"СумПарЗдн", TaskParamSum},
        {u"ПСумПарЗдн", StoredParamSum},
        {u"ПСумПарЗднОсн", StoredParamSumMain},
        {u"ПСумПарЗднДоч", StoredParamSumChild},
        {u"РасчКод", EvaluateOther},
        {u"РасчСум", EvaluateSum},
        {u"ДобРез", AddResult},
        {u"СумРасПоМес", SpreadByMonth},
        {u"СгрупСуммы", GroupSums},
        {u"СгрупСуммыОтКода", GroupSumsOfCode},
        {u"ДобЗдн", AddTask},
        {u"ДобЗднДоч", AddChildTask},
        {u"ДобЗднПоМес", AddTasksByMonth},
        {u"ДочернийРасчет", IsChildCalculation},
        {u"ОсновнойРасчет", IsMainCalculation},
        {u"ОсновнойРасчетЗакрыт", IsMainCalculationClosed},
    };
    return table;
}
