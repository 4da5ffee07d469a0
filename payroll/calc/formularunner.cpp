/*
 * Executes the code of a compiled formula: Run steps through program_.code by a jump table,
 * working on double registers, locals and loop counters that last for one call. Arithmetic faults
 * such as a division by zero go through MathError, which puts 0 in the register, adds a message
 * and lets the formula go on. Syntax errors go through Stop to the parser and end Run with false,
 * while cancellation leaves it as an EZpCancelled exception. ReadCharacteristic and CallFunction
 * take their arguments from consecutive registers. Global variables, messages and the iteration
 * total belong to the parser and outlast the call.
 */
#include "payroll/calc/formularunner.h"

#include "libmain/util/dates.h"
#include "payroll/calc/calcmessages.h"
#include "payroll/calc/calcnumbers.h"
#include "payroll/calc/parsedata.h"
#include "payroll/calc/zpparser.h"

#include <QElapsedTimer>
#include <QLocale>

#include <array>
#include <cmath>
#include <limits>
#include <memory>

using namespace ZpVm;

namespace {

constexpr char16_t kDivisionByZero[] = u"Деление на ноль";
constexpr char16_t kPowerOfNonPositive[] = u"Степень неположительного числа";
constexpr char16_t kOverflow[] = u"Переполнение при вычислении";
constexpr char16_t kTooLargeForBits[] = u"Число слишком велико для битовой операции";
// Beyond this a value does not fit a 64-bit integer.
constexpr double kInt64Limit = 9223372036854775807.0;

// Stack room for the registers, locals and loops of ordinary formulas.
constexpr int kInlineSlots = 64;
constexpr int kMaxArgs = 16;

// Computed values are always finite: a NaN marks a local that has no value yet.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
// NaN is the one value that differs from itself, so comparing v with itself finds the marker.
// Compiler options that assume there are no NaNs, such as -ffast-math, would break this test.
inline bool IsNoValue(double v)
{
    return v != v;
}

QString ExceptionText(const std::exception& e)
{
    // Exception carries its text as a QString; for other exceptions what() is read as UTF-8.
    if (auto* own = dynamic_cast<const Exception*>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}

// Elapsed time as the trace shows it: days × 10^10, grouped.
QString TraceTime(qint64 ms)
{
    // One millisecond is 1e10 / 86400000 = 115.74 units, and the added 0.5 makes the cast round it
    // to 116. A full second gives 115741.
    const qint64 units = qint64(double(ms) / 86400000.0 * 1e10 + 0.5);
    return QLocale(QLocale::Russian).toString(units).rightJustified(6);
}

} // namespace

void TFormulaRunner::MathError(double& target, const char16_t* text)
{
    // Zero keeps the register finite, so the instructions that follow can carry on with it.
    target = 0;
    parser_.AddMessage(QStringLiteral("Математическая ошибка: ") + QString::fromUtf16(text));
}

void TFormulaRunner::Stop(int error, const QString& text)
{
    // The program keeps a text and a source position per error index. A null text, the default
    // argument, selects the stored wording; a caller with a more exact message passes it and still
    // gets the stored position.
    const Error& e = program_.errors[size_t(error)];
    parser_.SetError(text.isNull() ? e.Text : text, e.Pos, e.Line, e.Column);
}

double TFormulaRunner::ReadCharacteristic(int index, const double* dates, int count, bool& stopped)
{
    const CharRead& read = program_.chars[size_t(index)];
    // A string characteristic has no number to give, so it counts as 0 with a message and the
    // formula continues.
    if (read.item->Fmt == TZpPrzItem::kFmtString) {
        parser_.AddMessage(QStringLiteral("Неверное использование строкового признака ") + read.name);
        return 0;
    }
    try {
        return data_.CharacteristicValue(*read.item, dates, count);
    } catch (const EZpSyntaxError& e) {
        // This failure ends the formula: the message is placed at the position compiled for this
        // read, and stopped makes Run return false. The handler below costs the formula just a 0
        // and, outside CheckOnly mode, a message.
        Stop(read.error, e.Message());
        stopped = true;
        return 0;
    } catch (const std::exception& e) {
        if (!parser_.CheckOnly)
            parser_.AddMessage(QStringLiteral("Ошибка доп.характеристики %1: %2").arg(read.name, ExceptionText(e)));
        return 0;
    }
}

double TFormulaRunner::CallFunction(const Call& call, const double* numbers, bool& stopped)
{
    const TZpDefFunction& f = DefFunctions().Items(call.function);
    // Cleared before the call so that the error text below can't pick up detail left by an earlier
    // function.
    parser_.CallDetail.clear();
    double result = 0;
    // A function without a handler counts as 0 and leaves no message, not even a trace line.
    if (!f.OnCall)
        return 0;
    std::array<TCallArg, kMaxArgs> args;
    const int count = int(call.args.size());
    for (int i = 0; i < count && i < kMaxArgs; ++i) {
        const CallArg& a = call.args[size_t(i)];
        switch (a.type) {
        case ZpArg::Number:
        case ZpArg::Date:
            // Argument i takes its number from slot i, so list, table and text arguments take up a
            // register position too, although it is not read for them.
            args[size_t(i)].Number = numbers[i];
            break;
        case ZpArg::CodeList:
            args[size_t(i)].List = a.list;
            // The name is kept in the shared parse data, not in the argument: with several list
            // arguments the last one's name remains.
            data_.CurrentListName = a.listName;
            break;
        case ZpArg::GradeTable:
            args[size_t(i)].Table = a.table;
            break;
        default:
            args[size_t(i)].Text = a.text;
            break;
        }
    }
    const bool trace = CalcMessageContext().Trace;
    QElapsedTimer timer;
    if (trace) {
        parser_.AddMessage(QStringLiteral("Функция ") + f.ShortName);
        timer.start();
    }
    data_.CurrentFunction = &f;
    try {
        // This object lives for the OnCall call alone and is destroyed before a handler below
        // runs, also when the function throws.
        const TCallingParseData calling(data_);
        f.OnCall(TZpCallArgs{args.data(), count}, result);
    } catch (const EZpSyntaxError& e) {
        Stop(call.error, e.Message());
        stopped = true;
        return 0;
    } catch (const EZpCancelled&) {
        // Cancellation must reach the caller of Run instead of being treated as a failed function
        // whose formula goes on.
        throw;
    } catch (const std::exception& e) {
        // OnCall may have written part of a result before it threw, so the value is reset.
        result = 0;
        QString text = QStringLiteral("Ошибка при вызове системной функции %1 : ").arg(f.ShortName);
        if (!parser_.CallDetail.isEmpty())
            text += parser_.CallDetail + QStringLiteral(". Системная ошибка: ");
        parser_.AddMessage(text + ExceptionText(e));
        parser_.CallDetail.clear();
    }
    // Reached after a normal return and after a failure turned into a message. A syntax error or a
    // cancellation leaves earlier, so its start line in the trace has no END line.
    if (trace) {
        const qint64 total = data_.StartTime.isValid() ? data_.StartTime.msecsTo(Now().ToQDateTime()) : 0;
        parser_.AddMessage(
            QStringLiteral("END %1, T: %2, Всего: %3").arg(f.ShortName, TraceTime(timer.elapsed()), TraceTime(total)));
    }
    return result;
}

void TFormulaRunner::CheckCancel()
{
    // The hook is optional; without one this check does nothing.
    if (parser_.CancelRequested && parser_.CancelRequested())
        throw EZpCancelled();
}

void TFormulaRunner::Print(int index, const double* registers)
{
    QString line;
    for (const PrintItem& item : program_.prints[size_t(index)]) {
        // The first item is set off by a colon and later ones by a comma, except that a Named item
        // brings just a space. Two Value items give ":v1,v2"; a Named x followed by a Value gives
        // " x=v1,v2".
        const QString separator = line.isEmpty() ? QStringLiteral(":") : QStringLiteral(",");
        switch (item.kind) {
        case PrintItem::Named:
            line += u' ' + item.text + u'=' + FormatPrintValue(registers[item.reg]);
            break;
        case PrintItem::Value:
            line += separator + FormatPrintValue(registers[item.reg]);
            break;
        case PrintItem::Text:
            line += separator + u' ' + item.text;
            break;
        case PrintItem::Literal:
            line += separator + item.text;
            break;
        }
    }
    parser_.AddMessage(line);
}

// Each instruction ends in its own jump to the next; merging those jumps
// into one would make every jump hard to predict.
[[gnu::optimize("no-gcse", "no-crossjumping")]] bool TFormulaRunner::Run(double& value)
{
    // Set first, so that the returns with false leave 0 in the caller's variable.
    value = 0;
    // Registers, locals and loop counters of ordinary formulas live on the stack.
    double inlineRegisters[kInlineSlots];
    double inlineLocals[kInlineSlots];
    int inlineLoops[kInlineSlots];
    std::unique_ptr<double[]> heapRegisters, heapLocals;
    std::unique_ptr<int[]> heapLoops;
    double* r = inlineRegisters;
    // The heap takes over from 65 registers on. Registers start uninitialised in both places, so
    // the compiled code must write one before it reads it.
    if (program_.registers > kInlineSlots) {
        heapRegisters.reset(new double[size_t(program_.registers)]);
        r = heapRegisters.get();
    }
    const int localCount = int(program_.locals.size());
    double* lv = inlineLocals;
    if (localCount > kInlineSlots) {
        heapLocals.reset(new double[size_t(localCount)]);
        lv = heapLocals.get();
    }
    // A local without value holds a marker that no computed value can be.
    for (int n = 0; n < localCount; ++n)
        lv[n] = kNoValue;
    int* loop = inlineLoops;
    if (program_.loops > kInlineSlots) {
        heapLoops.reset(new int[size_t(program_.loops)]);
        loop = heapLoops.get();
    }
    TGlbVarList& globals = parser_.Globals();
    // The pointer is read once for the whole run, so the array of task values has to stay in place
    // while functions are called.
    const double* task = data_.TaskValues;
    const Instr* code = program_.code.data();
    const Instr* ip = code;

    // One indirect jump per instruction kind (threaded dispatch) lets the
    // processor predict the next instruction from the current one.
    static void* const kDispatch[] = {
        // clang-format off
        &&LoadK, &&LoadTask, &&LoadLocal, &&LoadGlobal, &&LoadLocalQuiet, &&LoadGlobalQuiet,
        &&LoadCode, &&Char, &&CharSkipped, &&Call, &&Not,
        &&Mul, &&Div, &&Pow, &&And, &&Add, &&Sub, &&Or, &&Eq, &&Ne, &&Lt, &&Gt, &&Le, &&Ge,
        &&MulK, &&DivK, &&AddK, &&SubK, &&EqK, &&NeK, &&LtK, &&GtK, &&LeK, &&GeK,
        &&MulT, &&DivT, &&AddT, &&SubT,
        &&Round, &&StoreLocal, &&RoundStoreLocal, &&StoreGlobal, &&Jz,
        &&JnEqK, &&JnNeK, &&JnLtK, &&JnGtK, &&JnLeK, &&JnGeK, &&Jmp, &&Repeat, &&Next, &&Print,
        &&Raise, &&End,
        // clang-format on
    };
    // This checks the number of labels, not their order. They must follow the order of the Op
    // enumeration, because i->op is the index: two swapped labels would still compile and run the
    // wrong handler.
    static_assert(std::size(kDispatch) == size_t(Op::End) + 1);
    const Instr* i = ip;
    int untilCancelCheck = TZpParser::kCancelCheckInterval;
// i stays on the instruction being executed while ip already points to the one after it, so a
// handler jumps by overwriting ip before NEXT.
#define NEXT                                                                                                           \
    do {                                                                                                               \
        i = ip++;                                                                                                      \
        goto* kDispatch[size_t(i->op)];                                                                                \
    } while (false)
// Register a is both the left operand and the destination, so a binary instruction overwrites its
// left input.
#define X r[i->a]
    // An overflow gives 0 and a message.
#define CHECKED(expression)                                                                                            \
    do {                                                                                                               \
        const double v = (expression);                                                                                 \
        if (std::isfinite(v)) [[likely]]                                                                               \
            X = v;                                                                                                     \
        else                                                                                                           \
            MathError(X, kOverflow);                                                                                   \
    } while (false)
// Zero is tested first to get its own message; the infinite or NaN quotient would otherwise be
// reported as an overflow.
#define DIVIDE(divisor)                                                                                                \
    do {                                                                                                               \
        const double y = (divisor);                                                                                    \
        if (y == 0) [[unlikely]]                                                                                       \
            MathError(X, kDivisionByZero);                                                                             \
        else                                                                                                           \
            CHECKED(X / y);                                                                                            \
    } while (false)

    NEXT;
LoadK:
    X = i->k;
    NEXT;
LoadTask:
    X = task[i->b];
    NEXT;
LoadLocal:
    if (IsNoValue(lv[i->b])) [[unlikely]] {
        // Storing 0 removes the marker, so the message comes once per variable and run, even
        // inside a loop. Slot 0 is the formula's result and has its own wording.
        lv[i->b] = 0;
        parser_.AddMessage(i->b == 0 ? QStringLiteral("Не определен результат (РЕЗ)")
                                     : QStringLiteral("Переменная %1 может не иметь значения (по умолч.=0).")
                                           .arg(program_.names[size_t(i->c)]));
    }
    X = lv[i->b];
    NEXT;
LoadGlobal : {
    TGlbVariable& v = globals.Items(i->b);
    if (!v.HasValue) {
        // The flag sits on the shared variable, so later reads of it stay silent. Value itself is
        // not touched here.
        v.HasValue = true;
        parser_.AddMessage(
            QStringLiteral("Переменная %1 может не иметь значения (по умолч.=0).").arg(program_.names[size_t(i->c)]));
    }
    X = v.Value;
    NEXT;
}
LoadLocalQuiet : {
    // Printing a variable that has no value yet shows 0 and says nothing.
    const double v = lv[i->b];
    X = IsNoValue(v) ? 0 : v;
    NEXT;
}
LoadGlobalQuiet:
    X = globals.Items(i->b).Value;
    NEXT;
LoadCode:
    X = data_.CodeValue(i->b);
    NEXT;
Char : {
    bool stopped = false;
    // The i->c dates lie in consecutive registers starting at X, and the result then replaces the
    // first of them.
    X = ReadCharacteristic(i->b, &X, i->c, stopped);
    if (stopped)
        return false;
    NEXT;
}
CharSkipped : {
    // The read is made for its messages and syntax errors alone; the number it returns is dropped.
    // i->c must not exceed the three zeros supplied here.
    const double zeros[3] = {0, 0, 0};
    bool stopped = false;
    ReadCharacteristic(i->b, zeros, i->c, stopped);
    if (stopped)
        return false;
    NEXT;
}
Call : {
    bool stopped = false;
    X = CallFunction(program_.calls[size_t(i->b)], &X, stopped);
    if (stopped)
        return false;
    NEXT;
}
Not:
    X = X == 0 ? 1 : 0;
    NEXT;
Mul:
    CHECKED(X * r[i->b]);
    NEXT;
MulK:
    CHECKED(X * i->k);
    NEXT;
Div:
    DIVIDE(r[i->b]);
    NEXT;
DivK:
    DIVIDE(i->k);
    NEXT;
Pow : {
    // The power is computed through a logarithm, which needs a positive base: 2 to the power 3
    // becomes exp(3 × 0.6931), about 8, while -2 to the power 2 gives 0 and a message.
    if (X <= 0) {
        MathError(X, kPowerOfNonPositive);
        NEXT;
    }
    CHECKED(std::exp(r[i->b] * std::log(X)));
    NEXT;
}
And:
Or : {
    const double y = r[i->b];
    // Written as a negated "less than" so that a NaN fails the test too. Converting a double
    // outside the 64-bit range to qint64 is undefined behaviour.
    if (!(std::fabs(X) < kInt64Limit && std::fabs(y) < kInt64Limit)) {
        MathError(X, kTooLargeForBits);
        NEXT;
    }
    // Fractions are cut off: 6.9 and 3.5 become 6 and 3, so And gives 2 and Or gives 7.
    const qint64 a = qint64(X), b = qint64(y);
    X = double(i->op == Op::And ? (a & b) : (a | b));
    NEXT;
}
Add:
    CHECKED(X + r[i->b]);
    NEXT;
AddK:
    CHECKED(X + i->k);
    NEXT;
Sub:
    CHECKED(X - r[i->b]);
    NEXT;
SubK:
    CHECKED(X - i->k);
    NEXT;
MulT:
    CHECKED(X * task[i->b]);
    NEXT;
DivT:
    DIVIDE(task[i->b]);
    NEXT;
AddT:
    CHECKED(X + task[i->b]);
    NEXT;
SubT:
    CHECKED(X - task[i->b]);
    NEXT;
EqK:
    X = X == i->k ? 1 : 0;
    NEXT;
NeK:
    X = X != i->k ? 1 : 0;
    NEXT;
LtK:
    X = X < i->k ? 1 : 0;
    NEXT;
GtK:
    X = X > i->k ? 1 : 0;
    NEXT;
LeK:
    X = X <= i->k ? 1 : 0;
    NEXT;
GeK:
    X = X >= i->k ? 1 : 0;
    NEXT;
Eq:
    X = X == r[i->b] ? 1 : 0;
    NEXT;
Ne:
    X = X != r[i->b] ? 1 : 0;
    NEXT;
Lt:
    X = X < r[i->b] ? 1 : 0;
    NEXT;
Gt:
    X = X > r[i->b] ? 1 : 0;
    NEXT;
Le:
    X = X <= r[i->b] ? 1 : 0;
    NEXT;
Ge:
    X = X >= r[i->b] ? 1 : 0;
    NEXT;
Round:
    X = ExpressionValue(X);
    NEXT;
StoreLocal:
    lv[i->b] = X;
    NEXT;
RoundStoreLocal:
    // Joins Round and StoreLocal in one step, but leaves the register itself unrounded.
    lv[i->b] = ExpressionValue(X);
    NEXT;
StoreGlobal:
    globals.Items(i->b).Assign(X);
    NEXT;
Jz:
    if (X == 0)
        ip = code + i->b;
    NEXT;
// The instructions from here to JnGeK join a comparison with a jump taken when it fails. For JnLtK
// with k = 10, a value of 12 jumps and 3 falls through. The negated form gives the same path as
// LtK followed by Jz even for a NaN, which rewriting !(X < k) as X >= k would not.
JnEqK:
    if (!(X == i->k))
        ip = code + i->b;
    NEXT;
JnNeK:
    if (!(X != i->k))
        ip = code + i->b;
    NEXT;
JnLtK:
    if (!(X < i->k))
        ip = code + i->b;
    NEXT;
JnGtK:
    if (!(X > i->k))
        ip = code + i->b;
    NEXT;
JnLeK:
    if (!(X <= i->k))
        ip = code + i->b;
    NEXT;
JnGeK:
    if (!(X >= i->k))
        ip = code + i->b;
    NEXT;
Jmp:
    ip = code + i->b;
    NEXT;
Repeat : {
    // A fractional count is cut off: 2.9 gives two passes, 0.5 none. With none the body is skipped
    // by a jump to the position kept in k, since b holds the loop slot and c the error index.
    const double n = std::trunc(X);
    if (n <= 0) {
        ip = code + int(i->k);
        NEXT;
    }
    // Tested before the conversions to integer below, so that a huge count does not reach them.
    if (n > TZpParser::kMaxRepeatCount) {
        Stop(i->c, QStringLiteral("Слишком много повторений: %1 (допускается не более %2)")
                       .arg(QString::number(n, 'g', 15))
                       .arg(TZpParser::kMaxRepeatCount));
        return false;
    }
    // Nested loops multiply their counts: the limit holds for the whole evaluation.
    parser_.iterations_ += qint64(n);
    // An inner loop adds its count each time it starts: 100 outer passes around a loop of 50 make
    // 100 + 100 × 50 = 5100.
    if (parser_.iterations_ > TZpParser::kMaxRepeatCount) {
        Stop(i->c, QStringLiteral("Слишком много повторений: всего более %1 за расчет формулы")
                       .arg(TZpParser::kMaxRepeatCount));
        return false;
    }
    loop[i->b] = int(n);
    NEXT;
}
Next:
    // The countdown is shared by the loops of this run, so the hook is called once per
    // kCancelCheckInterval loop ends and tight loops stay fast.
    if (--untilCancelCheck == 0) [[unlikely]] {
        untilCancelCheck = TZpParser::kCancelCheckInterval;
        CheckCancel();
    }
    // The test comes after the body, so a count of 3 goes to 2, 1 and 0 and the body runs three
    // times. Repeat has already skipped counts below 1.
    if (--loop[i->b] > 0)
        ip = code + i->c;
    NEXT;
Print:
    Print(i->b, r);
    NEXT;
Raise:
    // An error compiled into the program takes effect when execution reaches it, so one on a
    // branch not taken does not stop the formula.
    Stop(i->b);
    return false;
End:
    // Slot 0 is read whatever the number of locals, so a program must have at least one. A result
    // that was not assigned counts as 0 without a message.
    value = IsNoValue(lv[0]) ? 0 : lv[0];
    return true;
#undef X
#undef CHECKED
#undef DIVIDE
#undef NEXT
}
