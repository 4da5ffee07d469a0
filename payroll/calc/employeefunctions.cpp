// The built-in functions of the employee card, the attributes of the current
// task, the dated values of additional characteristics and grade tables.

#include "libmain/util/dates.h"
#include "payroll/calc/calcinputs.h"
#include "payroll/calc/parsedata.h"
#include "payroll/calc/workerfunctions.h"
#include "payroll/calc/zdntable.h"
#include "payroll/calc/zpcalculator.h"
#include "payroll/calc/zpcalcworker.h"
#include "payroll/calc/zpparser.h"
#include "payroll/calc/zpreftbl.h"
#include "payroll/calc/zpsysdata.h"
#include "payroll/calc/zptablist.h"

#include <QElapsedTimer>

#include <cmath>

namespace {

using W = TZpCalcWorker;
using Args = TZpCallArgs;

constexpr int kOtherCodeType = 4; // "Прочее"

// The task whose attributes count: none without a task or for a code of the
// type "Прочее", whose tasks do not move the employee.
const TZdnMemItem* AttributeTask(W& w)
{
    // Null makes Group, Category, PaymentSystem and Budget read the employee card instead of the
    // task.
    const TZdnMemItem* task = w.Task();
    return task && w.Owner().CodeInfo(task->NuCode).NuType != kOtherCodeType ? task : nullptr;
}

// Turns the code kept in a task or card into the UsrCode of its table row, 0 when there is no such
// row.
int UsrCodeOf(const TZpRefTbl& table, int code)
{
    const TRefTblItem* item = table.FindItem(code);
    return item ? item->UsrCode : 0;
}

void Group(W& w, const Args&, double& r)
{
    const TZdnMemItem* t = AttributeTask(w);
    r = UsrCodeOf(w.SysData().EmpAttr().Groups, t ? t->GrpCode : w.Inputs().Emp.GrpCode);
}
void Category(W& w, const Args&, double& r)
{
    const TZdnMemItem* t = AttributeTask(w);
    r = UsrCodeOf(w.SysData().EmpAttr().Categories, t ? t->Kat : w.Inputs().Emp.Kat);
}
void PaymentSystem(W& w, const Args&, double& r)
{
    const TZdnMemItem* t = AttributeTask(w);
    r = UsrCodeOf(w.SysData().EmpAttr().PaymentSystems, t ? t->VidOpl : w.Inputs().Emp.VidOpl);
}
void Budget(W& w, const Args&, double& r)
{
    const TZdnMemItem* t = AttributeTask(w);
    const TRefTblItem* item = w.SysData().EmpAttr().Budgets.FindItem(t ? t->Bud : w.Inputs().Emp.Bud);
    bool ok = false;
    // The result is Shifr read as a number: " 12 " gives 12, while "12a" or a missing row gives 0.
    const int shifr = item ? item->Shifr.trimmed().toInt(&ok) : 0;
    r = ok ? shifr : 0;
}

void HireDate(W& w, const Args&, double& r)
{
    r = w.Inputs().Emp.BegDate.Value();
}
void DismissalDate(W& w, const Args&, double& r)
{
    r = w.Inputs().Emp.EndDate.Value();
}
void BirthDate(W& w, const Args&, double& r)
{
    r = w.Inputs().Emp.BirthDay.Value();
}
void MainCard(W& w, const Args&, double& r)
{
    r = w.Inputs().Emp.FlgMain;
}
void PostalSum(W& w, const Args&, double& r)
{
    r = w.Inputs().Emp.SumPP;
}

void Male(W& w, const Args&, double& r)
{
    // Only М writes the result. Ж leaves r as the caller set it, and so does a missing or unknown
    // sex, which also adds a message.
    const QString sex = w.Inputs().Emp.Sex.trimmed().toUpper();
    if (sex == QStringLiteral("М"))
        r = 1;
    else if (sex != QStringLiteral("Ж"))
        w.Parser().AddMessage(QStringLiteral("Не задан пол работника"));
}

// Numbers months across years, so a difference plus one counts both ends: January to December of
// 2024 is 24299 - 24288 + 1 = 12.
int MonthIndex(TDateTime d)
{
    int y = 0, m = 0, day = 0;
    d.Decode(y, m, day);
    return y * 12 + m - 1;
}

// Counts the full months worked in the year of the argument by cutting that year to the
// employment. Hired 15 March and dismissed 20 October of that year gives start 1 April and end 30
// September, so 9 - 4 + 1 = 6.
void MonthsWorked(W& w, const Args& a, double& r)
{
    int y = 0, m = 0, d = 0;
    DateArg(a[0]).Decode(y, m, d);
    TDateTime start = TDateTime::FromDate(y, 1, 1);
    TDateTime end = TDateTime::FromDate(y, 12, 31);
    const TCalcEmp& emp = w.Inputs().Emp;
    if (!emp.EndDate.IsZero() && emp.EndDate < emp.BegDate)
        throw Exception(QStringLiteral("Дата приема на работу больше даты увольнения"));
    // Hired after the year, or on its last day, which leaves no full month: r stays as the caller
    // set it.
    if (!(emp.BegDate < end))
        return;
    // A hire on the first keeps its month; a later day moves the start to the first of the next
    // one.
    if (start < emp.BegDate)
        start = emp.BegDate == FirstDayOfMonth(emp.BegDate) ? emp.BegDate : IncMonthEx(1, FirstDayOfMonth(emp.BegDate));
    if (!emp.EndDate.IsZero()) {
        if (emp.EndDate < start)
            return;
        // The month of dismissal counts only when its last day was worked; otherwise the end goes
        // back to the month before.
        if (emp.EndDate < end)
            end = emp.EndDate == LastDayOfMonth(emp.EndDate) ? emp.EndDate
                                                             : TDateTime(FirstDayOfMonth(emp.EndDate).Value() - 1);
    }
    // The cuts can cross, as for a hire on 15 December, whose start becomes 1 January of the next
    // year.
    r = end < start ? 0 : MonthIndex(end) - MonthIndex(start) + 1;
}

// Characteristics ------------------------------------------------------------

// The value of the characteristic in force at the date (latest) or the
// earliest one begun by then; null for a name no characteristic has.
const TValPrzItem* ValueOf(W& w, const TCallArg& name, bool latest, TDateTime date)
{
    // Silent at each step: a name, a value list or a value not found gives null, and the caller
    // decides what that means.
    const TZpPrzItem* item = w.FindCharacteristic(name.Text);
    const TValPrzList* values = item ? w.ValuesOf(*item) : nullptr;
    return values ? values->FindValue(item->ID, latest, date) : nullptr;
}

TDateTime TaskMonthEnd(W& w)
{
    // The task's whole month counts, so a value that begins in its middle is already found.
    return LastDayOfMonth(w.TaskMonth());
}

void ChangeDate(W& w, const Args& a, double& r)
{
    if (const TValPrzItem* v = ValueOf(w, a[0], true, TaskMonthEnd(w)))
        r = v->BegDate.Value();
}

void FirstChangeDate(W& w, const Args& a, double& r)
{
    if (const TValPrzItem* v = ValueOf(w, a[0], false, TaskMonthEnd(w)))
        r = v->BegDate.Value();
}

// A zero in force marks the end, and the date it began is the result. A non-zero value, or none at
// all, gives the end of the task's period. A string counts as zero, and so does a negative number
// of format 1.
void EndingDate(W& w, const Args& a, double& r)
{
    const TValPrzItem* v = ValueOf(w, a[0], true, TaskMonthEnd(w));
    double value = 1;
    if (v) {
        value = v->Fmt == TZpPrzItem::kFmtString ? 0 : TValPrzList::ItemValue(*v);
        if (v->Fmt == 1 && value < 0)
            value = 0;
    }
    r = v && value == 0 ? v->BegDate.Value() : w.TaskPeriodEnd().Value();
}

// Unlike ValueOf, reports an unknown name to the parser.
const TZpPrzItem* KnownCharacteristic(W& w, const TCallArg& name)
{
    const TZpPrzItem* item = w.FindCharacteristic(name.Text);
    if (!item)
        w.Parser().AddMessage(QStringLiteral("Неизвестный шифр доп.характеристики ") + name.Text);
    return item;
}

void Format(W& w, const Args& a, double& r)
{
    if (const TZpPrzItem* item = KnownCharacteristic(w, a[0]))
        r = item->Fmt;
}

void CompareString(W& w, const Args& a, double& r)
{
    // Name and format are checked first, and a failure leaves r unchanged with a message; a string
    // characteristic with no value in force gives 0.
    const TZpPrzItem* item = KnownCharacteristic(w, a[0]);
    if (!item)
        return;
    if (item->Fmt != TZpPrzItem::kFmtString) {
        w.Parser().AddMessage(QStringLiteral("Ожидается строковый признак"));
        return;
    }
    const TValPrzItem* v = ValueOf(w, a[0], true, TaskMonthEnd(w));
    r = v && v->StrVal.trimmed().compare(a[1].Text.trimmed(), Qt::CaseInsensitive) == 0 ? 1 : 0;
}

// Grade tables ---------------------------------------------------------------

double GradeValue(W& w, const TCallArg& sum, const TCallArg& table, TDateTime date)
{
    if (!table.Table)
        return 0;
    QElapsedTimer started;
    started.start();
    // ValueAt may move this date. If it comes back later than the one asked for, the table has
    // nothing that early: the value found is still returned, with a message.
    TDateTime used = date;
    const Currency value = table.Table->ValueAt(used, Currency::FromDoubleRounded(sum.Number));
    if (date < used)
        w.Parser().AddMessage(
            QStringLiteral("Самая ранняя дата разрядной таблицы %1 больше расчитываемой").arg(table.Table->Shifr));
    if (CalcMessageContext().Trace)
        w.Parser().AddMessage(QStringLiteral("Поиск по таблице: Код %1 Таблица %2, Время: %3")
                                  .arg(w.Task() ? w.Task()->NuCode : 0)
                                  .arg(table.Table->Shifr)
                                  .arg(started.elapsed() % 1000));
    return value.ToDouble();
}

void GradeTableValue(W& w, const Args& a, double& r)
{
    r = GradeValue(w, a[0], a[1], w.TaskMonth());
}
// Takes the date from the formula instead of the task's month.
void GradeTableValueAt(W& w, const Args& a, double& r)
{
    r = GradeValue(w, a[0], a[1], DateArg(a[2]));
}

} // namespace

// Built once, on the first call; callers get a reference to the same table.
const TWorkerFunctionTable& EmployeeFunctions()
{
    static const TWorkerFunctionTable table{
        {u"Грп", Group},
        {u"Кат", Category},
        {u"СО", PaymentSystem},
        {u"Бюд", Budget},
        {u"ДатаПр", HireDate},
        {u"ДатаУв", DismissalDate},
        {u"ДатаРожд", BirthDate},
        {u"МужскойПол", Male},
        {u"ОснКарт", MainCard},
        {u"СумПП", PostalSum},
        {u"МесяцевРаботы", MonthsWorked},
        {u"ФорматПрз", Format},
        {u"СравнСтрПрз", CompareString},
        {u"ДатаИзмПрз", ChangeDate},
        {u"ДатаНачПрз", FirstChangeDate},
        {u"ДатаОкПрз", EndingDate},
        {u"ЗначПоТаб", GradeTableValue},
        {u"ЗначПоТабДат", GradeTableValueAt},
    };
    return table;
}
