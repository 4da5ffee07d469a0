/*
 * Works out how far back a set of compiled formulas may read earlier results. AddProgram walks the
 * instructions once, remembers which registers hold constants, and at each call of a listed
 * function turns its constant arguments into a number of months or a named month. The findings of
 * successive programs add up in the same fields, and HistoryFrom finally converts them into a
 * start date. An argument whose value is not known in advance makes the reach unbounded, and
 * nothing here takes that back.
 */
#include "payroll/calc/historyreach.h"

#include "libmain/util/dates.h"
#include "payroll/calc/formulaprogram.h"
#include "payroll/core/zpdeffunctions.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// How a result sum reaches back: the argument holding its month count (-1
// none) and the argument of a shift further back (-1 none), or the year
// count of the year sums, or arguments that name a month by date.
struct SumReach {
    // Months and YearsBack are relative to the task month, Year and Dates name a fixed month, and
    // CalcYear takes no argument at all.
    enum Kind { Months, YearsBack, Year, Dates, CalcYear } kind = Months;
    // Argument positions count from 0 and are added to the call's first register.
    int count = -1;
    int shift = -1;
    std::vector<int> dates;
};

// Keyed by the function's short name. A function not listed adds nothing to the reach, so one that
// reads earlier months has to be entered here, or the history may start too late for it.
const QHash<QString, SumReach>& Sums()
{
    static const QHash<QString, SumReach> sums = [] {
        QHash<QString, SumReach> s;
        for (const char16_t* n : {u"СумПр", u"ПСумПр", u"СумРасПр", u"СумМес", u"ПСумМес", u"СумРасМес", u"СумМаксРас"})
            s.insert(QString::fromUtf16(n), SumReach{SumReach::Months, 0, -1, {}});
        for (const char16_t* n : {u"СумПрМ", u"ПСумПрМ", u"СумРасПрМ", u"СумМакс"})
            s.insert(QString::fromUtf16(n), SumReach{SumReach::Months, 0, 2, {}});
        for (const char16_t* n : {u"СумМаксПоПериодам", u"СумМаксРасПоПериодам"})
            s.insert(QString::fromUtf16(n), SumReach{SumReach::Months, 0, 3, {}});
        for (const char16_t* n : {u"СумГ", u"ПСумГ", u"СумРасГ"})
            s.insert(QString::fromUtf16(n), SumReach{SumReach::YearsBack, 1, -1, {}});
        s.insert(QStringLiteral("СумЗаГод"), SumReach{SumReach::Year, 0, -1, {}});
        s.insert(QStringLiteral("МаксДатаРасГ"), SumReach{SumReach::CalcYear, -1, -1, {}});
        for (const char16_t* n : {u"ПСумРас", u"ПСумРасОсн", u"ПСумРасДоч", u"РСумРасЗаМес", u"КолРезМес",
                                  u"СумРасЗаМес", u"СумРасЗаМесОсн", u"СумРасЗаМесДоч", u"СумРасЗаМесПоРас"})
            s.insert(QString::fromUtf16(n), SumReach{SumReach::Dates, -1, -1, {1}});
        for (const char16_t* n : {u"ПСумВПериоде", u"ПСумВПериодеОсн", u"ПСумВПериодеДоч"})
            s.insert(QString::fromUtf16(n), SumReach{SumReach::Dates, -1, -1, {1, 2}});
        return s;
    }();
    return sums;
}

// Where an instruction may jump to, -1 when it never jumps.
int JumpTarget(const ZpVm::Instr& i)
{
    using ZpVm::Op;
    // The target sits in a different operand depending on the operation: b, k or c. A new jump
    // operation must be added here, otherwise its landing place is not marked and AddProgram could
    // trust a constant that does not hold there.
    switch (i.op) {
    case Op::Jz:
    case Op::JnEqK:
    case Op::JnNeK:
    case Op::JnLtK:
    case Op::JnGtK:
    case Op::JnLeK:
    case Op::JnGeK:
    case Op::Jmp:
        return i.b;
    case Op::Repeat:
        return static_cast<int>(i.k);
    case Op::Next:
        return i.c;
    default:
        return -1;
    }
}

bool WritesRegister(const ZpVm::Instr& i)
{
    using ZpVm::Op;
    if (JumpTarget(i) >= 0)
        return false;
    switch (i.op) {
    case Op::StoreLocal:
    case Op::RoundStoreLocal:
    case Op::StoreGlobal:
    case Op::Print:
    case Op::Raise:
    case Op::End:
        return false;
    // An operation not listed counts as writing its register. That merely forgets a constant,
    // which can widen the reach but not shorten it.
    default:
        return true;
    }
}

} // namespace

// Keeps the largest value seen: 3 followed by 1 stays 3.
void THistoryReach::Reach(int months)
{
    monthsBack_ = std::max(monthsBack_, months);
}

void THistoryReach::Named(TDateTime month)
{
    // A date of zero or below names no usable month, so the reach becomes unbounded instead of
    // being ignored.
    if (month.Value() <= 0) {
        unbounded_ = true;
        return;
    }
    // Days are dropped because history is counted in whole months: 17 May and then 3 March of one
    // year leave 1 March.
    month = FirstDayOfMonth(month);
    if (earliestNamed_.IsZero() || month < earliestNamed_)
        earliestNamed_ = month;
}

void THistoryReach::AddProgram(const ZpVm::Program& program)
{
    using ZpVm::Op;
    // Where a jump lands, no register is known to hold a constant.
    std::vector<bool> target(program.code.size() + 1, false);
    for (const ZpVm::Instr& i : program.code) {
        const int to = JumpTarget(i);
        // The extra element of target accepts a jump to just past the last instruction; the -1 of
        // an operation that does not jump is skipped.
        if (to >= 0 && to < static_cast<int>(target.size()))
            target[static_cast<size_t>(to)] = true;
    }
    std::vector<std::optional<double>> known(static_cast<size_t>(std::max(program.registers, 1)) + 64);
    // Grows the table on demand, so a returned reference may be invalid after the next call.
    auto at = [&](int reg) -> std::optional<double>& {
        if (reg >= static_cast<int>(known.size()))
            known.resize(static_cast<size_t>(reg) + 1);
        return known[static_cast<size_t>(reg)];
    };
    for (size_t pc = 0; pc < program.code.size(); ++pc) {
        // Code can arrive here along several paths with different register contents, so a constant
        // loaded on the way that falls through proves nothing. Must happen before the instruction
        // itself is looked at.
        if (target[pc])
            std::fill(known.begin(), known.end(), std::nullopt);
        const ZpVm::Instr& i = program.code[pc];
        // The arguments lie in consecutive registers from i.a and are read before the code at the
        // end of the loop forgets them.
        if (i.op == Op::Call) {
            const ZpVm::Call& call = program.calls[static_cast<size_t>(i.b)];
            const QString name = DefFunctions().Items(call.function).ShortName;
            for (const char16_t* relative : {u"СумРасДоч", u"СумРасРод", u"СумРасРодПериод"})
                if (name.compare(QString::fromUtf16(relative), Qt::CaseInsensitive) == 0)
                    relatives_ = true;
            const auto found = Sums().constFind(name);
            if (found != Sums().constEnd()) {
                const SumReach& r = *found;
                // Returns a copy, so a later lookup that grows the table does not disturb a value
                // already fetched.
                auto arg = [&](int index) { return at(i.a + index); };
                switch (r.kind) {
                case SumReach::Months: {
                    const auto n = arg(r.count);
                    const auto shift = r.shift >= 0 ? arg(r.shift) : std::optional<double>(0);
                    // Count and shift add up after negatives become 0 and fractions are cut: 3 and
                    // 2 reach 5 months, 2.9 and -1 reach 2.
                    if (!n || !shift)
                        unbounded_ = true;
                    else
                        Reach(static_cast<int>(std::trunc(std::max(*n, 0.0)))
                              + static_cast<int>(std::trunc(std::max(*shift, 0.0))));
                    break;
                }
                case SumReach::YearsBack: {
                    const auto years = arg(r.count);
                    if (!years)
                        unbounded_ = true;
                    else
                        Reach(12 * (1 + static_cast<int>(std::trunc(std::max(-*years, 0.0)))));
                    break;
                }
                case SumReach::Year: {
                    const auto year = arg(r.count);
                    // A constant outside 1 to 9999 cannot be made into a date, so it is treated
                    // like an unknown one.
                    if (!year || *year < 1 || *year > 9999)
                        unbounded_ = true;
                    else
                        Named(TDateTime::FromDate(static_cast<int>(*year), 1, 1));
                    break;
                }
                case SumReach::CalcYear:
                    Reach(12);
                    break;
                case SumReach::Dates:
                    // Each date is taken separately; one unknown date is enough to make the reach
                    // unbounded.
                    for (int d : r.dates) {
                        const auto date = arg(d);
                        if (!date)
                            unbounded_ = true;
                        else
                            Named(TDateTime(*date));
                    }
                    break;
                }
            }
        }
        // Brings the constants up to date for the next instruction. A call clears one register
        // more than it has arguments, so i.a is forgotten even when there are none; with two
        // arguments, i.a to i.a + 2 go.
        if (i.op == Op::LoadK)
            at(i.a) = i.k;
        else if (i.op == Op::Call)
            for (qsizetype k = 0; k < DefFunctions().Items(program.calls[size_t(i.b)].function).ArgTypes.size() + 1;
                 ++k)
                at(i.a + static_cast<int>(k)).reset();
        else if (WritesRegister(i))
            at(i.a).reset();
    }
}

TDateTime THistoryReach::HistoryFrom(TDateTime earliestTaskMonth) const
{
    // An empty date tells the caller that no start month could be determined.
    if (unbounded_ || earliestTaskMonth.IsZero())
        return TDateTime();
    int y = 0, m = 0, d = 0;
    earliestTaskMonth.Decode(y, m, d);
    // The start is never later than 1 January of the year before the task month. For May 2024, 3
    // months back gives 1 January 2023, but 36 months back gives 1 May 2021; an earlier named
    // month moves it further still.
    TDateTime from =
        std::min(IncMonthEx(-monthsBack_, FirstDayOfMonth(earliestTaskMonth)), TDateTime::FromDate(y - 1, 1, 1));
    if (!earliestNamed_.IsZero())
        from = std::min(from, earliestNamed_);
    return from;
}
