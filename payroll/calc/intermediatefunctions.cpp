// The built-in functions that keep intermediate values of a calculation for
// the reports, and the reset of the global variables.

#include "libmain/util/periods.h"
#include "payroll/calc/workerfunctions.h"
#include "payroll/calc/zdntable.h"
#include "payroll/calc/zpcalcworker.h"
#include "payroll/calc/zpparser.h"
#include "payroll/calc/zprange.h"

#include <cmath>

namespace {

using W = TZpCalcWorker;
using Args = TZpCallArgs;

// Only the formula of the code being calculated keeps values: not one
// evaluated through РасчКод or РасчСум, nor one outside a task.
void Keep(W& w, const Args& a, TTmpValues::Value value)
{
    const TZdnMemItem* task = w.Task();
    const TZpRangeItem* step = w.Step();
    if (!task || !step || step->RzCode != task->NuCode || w.CodeNesting() > 0)
        return;
    value.ZdCode = task->KeyZdn;
    value.ColID = IntArg(a[0]);
    value.RowID = IntArg(a[1]);
    w.TmpValues.Add(value);
}

TTmpValues::Value Kept(int fmt)
{
    TTmpValues::Value value;
    value.Fmt = fmt;
    return value;
}

void KeepInteger(W& w, const Args& a, double&)
{
    TTmpValues::Value v = Kept(6);
    v.IntVal = IntArg(a[2]);
    Keep(w, a, v);
}
void KeepNumber(W& w, const Args& a, double&)
{
    TTmpValues::Value v = Kept(0);
    v.NumVal = a[2].Number;
    Keep(w, a, v);
}
void KeepString(W& w, const Args& a, double&)
{
    TTmpValues::Value v = Kept(3);
    v.StrVal = a[2].Text;
    Keep(w, a, v);
}
void KeepDate(W& w, const Args& a, double&)
{
    TTmpValues::Value v = Kept(1);
    v.DateVal = TDateTime(std::floor(a[2].Number));
    Keep(w, a, v);
}
void KeepPeriod(W& w, const Args& a, double&)
{
    const TDateTime month(std::floor(a[2].Number));
    TTmpValues::Value v = Kept(3);
    v.StrVal = month.IsZero() ? QString() : MonthYearStr(month);
    Keep(w, a, v);
}

void ResetGlobals(W& w, const Args&, double&)
{
    w.Parser().Globals().ResetValues();
}

} // namespace

const TWorkerFunctionTable& IntermediateFunctions()
{
    static const TWorkerFunctionTable table{
        {u"ЗапПромЦелое", KeepInteger}, {u"ЗапПромЧисло", KeepNumber},  {u"ЗапПромСтроку", KeepString},
        {u"ЗапПромДату", KeepDate},     {u"ЗапПромПериод", KeepPeriod}, {u"ОбнулГлоб", ResetGlobals},
    };
    return table;
}
