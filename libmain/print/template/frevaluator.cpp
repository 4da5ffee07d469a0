/*
 * Evaluates expressions and small assignment scripts of templates over variant values. The source
 * is first cut into tokens, then a recursive descent parser computes the result while it reads,
 * without building a tree. Names are looked up in the evaluator's variables and then through
 * FieldResolver; function calls go to the registered libraries, which get their arguments as
 * source text together with the evaluator. The conversions at the top decide how mixed operands
 * meet, and the operators rely on them. The list of libraries is shared by the evaluators of the
 * process, whereas variables belong to one evaluator.
 */
#include "libmain/print/template/frevaluator.h"

#include "libmain/print/template/frfunctions.h"
#include "libmain/util/numbers.h"
#include "platform/exception.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

// Without regard to case; of two equal names the one added first is found. The index is what
// DoFunction receives, so it has to keep its meaning there.
int TFrFunctionLibrary::IndexOf(const QString& name) const
{
    for (int i = 0; i < list_.size(); ++i) {
        if (list_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The two lists grow together, so one index serves both. The order of these calls fixes the
// numbers that DoFunction tells functions apart by.
void TFrFunctionLibrary::AddFunction(const QString& name, const QString& category, const QString& description)
{
    list_.append(name);
    descs_.append({category, description});
}

namespace {

struct TRegistry {
    std::vector<TFrFunctionLibrary*> libraries;
    bool ownAdded = false;
};

TRegistry& FunctionRegistry()
{
    static TRegistry registry;
    if (!registry.ownAdded) {
        // Set before the libraries are fetched, so that a call coming back here while they are
        // being built would not add them a second time.
        registry.ownAdded = true;
        registry.libraries.push_back(&AddFunctionLibrary());
        registry.libraries.push_back(&LwFunctionLibrary());
    }
    return registry;
}

} // namespace

const std::vector<TFrFunctionLibrary*>& FrRegisteredLibraries()
{
    return FunctionRegistry().libraries;
}

// Adding a library twice has no effect. Only the pointer is kept, so the library has to outlive
// its registration. New ones go to the end and are asked last: a function name that an earlier
// library also has is answered by the earlier one.
void FrRegisterLibrary(TFrFunctionLibrary* library)
{
    auto& list = FunctionRegistry().libraries;
    if (std::find(list.begin(), list.end(), library) == list.end())
        list.push_back(library);
}

// An unknown pointer is ignored. The registry adds its two own libraries just once, so one of them
// removed here stays away until it is registered again. Taking out the library of
// AddFunctionLibrary also resets its FormatDate.
void FrUnregisterLibrary(TFrFunctionLibrary* library)
{
    auto& list = FunctionRegistry().libraries;
    list.erase(std::remove(list.begin(), list.end(), library), list.end());
    if (library == &AddFunctionLibrary())
        AddFunctionLibrary().FormatDate.clear();
}

// ---------------------------------------------------------------------------
// Conversions

bool TFrEvaluator::IsDate(const QVariant& v)
{
    // True for a TDateTime only. A QDate or QDateTime is not a date to the operators, though
    // ToDate converts both.
    return v.metaType() == QMetaType::fromType<TDateTime>();
}

QString TFrEvaluator::ShortDateText(TDateTime d)
{
    return d.ToQDate().toString(QStringLiteral("dd.MM.yyyy"));
}

QString TFrEvaluator::LongTimeText(TDateTime d)
{
    return d.ToQTime().toString(QStringLiteral("HH:mm:ss"));
}

// Accepts day.month.year with an optional time, whose seconds may be missing. d is written only on
// success, so after false the caller's value is unchanged.
bool TFrEvaluator::TryParseDate(const QString& text, TDateTime& d)
{
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2}|\\d{4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    int year = m.captured(3).toInt();
    // Two digits are split at 50: 49 becomes 2049 and 50 becomes 1950.
    if (m.captured(3).size() == 2)
        year += year < 50 ? 2000 : 1900;
    const QDate date(year, m.captured(2).toInt(), m.captured(1).toInt());
    // The pattern checks digits only; this is what refuses 31.02 or month 13.
    if (!date.isValid())
        return false;
    double value = TDateTime::FromQDate(date).Value();
    if (!m.captured(4).isEmpty()) {
        const int h = m.captured(4).toInt();
        const int mi = m.captured(5).toInt();
        // Without seconds the capture is empty and toInt gives 0.
        const int s = m.captured(6).toInt();
        if (h > 23 || mi > 59 || s > 59)
            return false;
        // The time is added as a fraction of the day: 6:00 is 21600 / 86400 = 0.25.
        value += (h * 3600 + mi * 60 + s) / 86400.0;
    }
    d = TDateTime(value);
    return true;
}

QString TFrEvaluator::ToStr(const QVariant& v)
{
    if (IsDate(v)) {
        const TDateTime d = v.value<TDateTime>();
        QString text = ShortDateText(d);
        // Midnight is shown as the date alone, so the text does not tell a date from a date with
        // the time 00:00:00.
        if (!d.TimePart().IsZero())
            text += QLatin1Char(' ') + LongTimeText(d);
        return text;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double: {
        // Fifteen digits hide the rounding of binary fractions: 0.1 + 0.2 shows as 0.3, where 17
        // digits would give 0.30000000000000004.
        QString text = QString::number(v.toDouble(), 'g', 15);
        text.replace(QLatin1Char('.'), SystemNumberFormat().decimalSeparator);
        return text;
    }
    default:
        return v.toString();
    }
}

namespace {

[[noreturn]] void ConvertError(const QString& text, const QString& what)
{
    throw Exception(QStringLiteral("'%1' не является %2").arg(text, what));
}

} // namespace

// Fractions are cut off towards zero, 2.9 to 2 and -2.9 to -2, and of a date the whole days
// remain. A text has to be a whole number already: '2.5' raises the conversion error. An empty
// value counts as 0.
qint64 TFrEvaluator::ToInt(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QString: {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            ConvertError(v.toString(), QStringLiteral("целым числом"));
        return n;
    }
    default:
        if (IsDate(v))
            return qint64(std::trunc(v.value<TDateTime>().Value()));
        if (!v.isValid() || v.isNull())
            return 0;
        return qint64(std::trunc(v.toDouble()));
    }
}

double TFrEvaluator::ToFloat(const QVariant& v)
{
    if (IsDate(v))
        return v.value<TDateTime>().Value();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QString:
        // The parser's own exception is replaced by one that names the whole text as it was given.
        try {
            return StrToFloatSep(v.toString());
        } catch (const Exception&) {
            ConvertError(v.toString(), QStringLiteral("числом"));
        }
    default:
        if (!v.isValid() || v.isNull())
            return 0;
        return v.toDouble();
    }
}

TDateTime TFrEvaluator::ToDate(const QVariant& v)
{
    if (IsDate(v))
        return v.value<TDateTime>();
    if (v.typeId() == QMetaType::QString) {
        TDateTime d;
        if (!TryParseDate(v.toString(), d))
            ConvertError(v.toString(), QStringLiteral("датой"));
        return d;
    }
    if (v.typeId() == QMetaType::QDate)
        return TDateTime::FromQDate(v.toDate());
    if (v.typeId() == QMetaType::QDateTime)
        return TDateTime::FromQDateTime(v.toDateTime());
    // Whatever is left is taken as a number of days, by the rules of ToFloat; an empty value
    // therefore gives day 0.
    return TDateTime(ToFloat(v));
}

// The words true and false count in either case, and an empty text is false. Other texts are read
// as numbers, so '0' is false, '2' is true and 'abc' raises the conversion error.
bool TFrEvaluator::ToBool(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString) {
        const QString text = v.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text.isEmpty())
            return false;
    }
    return ToFloat(v) != 0;
}

// ---------------------------------------------------------------------------
// Variables

TFrEvaluator::TFrEvaluator() = default;
TFrEvaluator::~TFrEvaluator() = default;

// The four variable methods share one key: names are trimmed and lowered when stored and when
// looked up, so " Total" and "total" are the same variable.
bool TFrEvaluator::HasVariable(const QString& name) const
{
    return vars_.contains(name.trimmed().toLower());
}

// A missing name gives an invalid variant, which a stored empty value may also be; HasVariable
// tells the two apart.
QVariant TFrEvaluator::Variable(const QString& name) const
{
    return vars_.value(name.trimmed().toLower());
}

void TFrEvaluator::SetVariable(const QString& name, const QVariant& value)
{
    vars_.insert(name.trimmed().toLower(), value);
}

void TFrEvaluator::ClearVariables()
{
    vars_.clear();
}

// ---------------------------------------------------------------------------
// The parser: evaluates while it reads.

namespace {

enum class TTok { End, Number, String, Name, Op, LParen, RParen, Comma, Semicolon, Assign };

// One piece of the source. Besides its value it keeps where it stood, because Call cuts the
// arguments out of the source by these positions and error messages point at them.
struct TToken {
    TTok kind = TTok::End;
    QString text; // the name, the operator, the string's value
    double number = 0;
    // Decides in Primary whether the number becomes a 64-bit integer or a double, and with that
    // which arithmetic it takes part in.
    bool isInt = false;
    int start = 0; // position in the source
    int end = 0;
};

bool IsNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

// The point belongs to a name, so Dataset.Field is one token without brackets.
bool IsNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.');
}

// Cuts the whole source before anything is evaluated. The list ends with an End token even for an
// empty source, and the parser depends on that: it looks at the current token without checking the
// bounds.
QList<TToken> Tokenize(const QString& s)
{
    QList<TToken> tokens;
    int i = 0;
    const int n = s.size();
    auto syntax = [&](int at) {
        throw Exception(QStringLiteral("Ошибка в выражении \"%1\" в позиции %2").arg(s).arg(at + 1));
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        TToken t;
        t.start = i;
        if (c.isDigit()) {
            int j = i;
            while (j < n && s[j].isDigit())
                ++j;
            bool isInt = true;
            // The point is taken only with a digit after it: "1.5" is one number, while "1." gives
            // 1 and then fails at the point.
            if (j + 1 < n && s[j] == QLatin1Char('.') && s[j + 1].isDigit()) {
                isInt = false;
                ++j;
                while (j < n && s[j].isDigit())
                    ++j;
            }
            t.kind = TTok::Number;
            t.isInt = isInt;
            t.number = s.mid(i, j - i).toDouble();
            i = j;
        } else if (c == QLatin1Char('\'')) {
            QString value;
            int j = i + 1;
            for (;;) {
                // A string that is not closed is reported at its opening quote, not at the end of
                // the source.
                if (j >= n)
                    syntax(i);
                if (s[j] == QLatin1Char('\'')) {
                    // Two quotes in a row stand for one: 'it''s' gives it's.
                    if (j + 1 < n && s[j + 1] == QLatin1Char('\'')) {
                        value += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += s[j++];
            }
            t.kind = TTok::String;
            t.text = value;
            i = j;
        } else if (c == QLatin1Char('[')) {
            // A bracketed name: [Name], [Dataset."Field"].
            const int close = s.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0)
                syntax(i);
            t.kind = TTok::Name;
            // Quotes are dropped, so [Data."Name"] and Data.Name are the same name. The text in
            // brackets may hold spaces and is not compared with the operator words, so [and] is a
            // name.
            t.text = s.mid(i + 1, close - i - 1).remove(QLatin1Char('"')).trimmed();
            i = close + 1;
        } else if (IsNameStart(c)) {
            int j = i;
            while (j < n && IsNamePart(s[j]))
                ++j;
            t.text = s.mid(i, j - i);
            const QString low = t.text.toLower();
            t.kind = (low == QLatin1String("and") || low == QLatin1String("or") || low == QLatin1String("not")
                      || low == QLatin1String("div") || low == QLatin1String("mod"))
                         ? TTok::Op
                         : TTok::Name;
            // Stored in lower case, because IsOp compares exactly; AND and and thus work alike.
            if (t.kind == TTok::Op)
                t.text = low;
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && s[i + 1] == QLatin1Char('=')) {
            t.kind = TTok::Assign;
            i += 2;
        } else if (c == QLatin1Char('(')) {
            t.kind = TTok::LParen;
            ++i;
        } else if (c == QLatin1Char(')')) {
            t.kind = TTok::RParen;
            ++i;
        } else if (c == QLatin1Char(',')) {
            t.kind = TTok::Comma;
            ++i;
        } else if (c == QLatin1Char(';')) {
            t.kind = TTok::Semicolon;
            ++i;
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>')) {
            t.kind = TTok::Op;
            t.text = c;
            ++i;
            // Joins "<=", ">=" and "<>" into one operator. "><" stays two tokens, which the parser
            // then refuses.
            if (i < n && (s[i] == QLatin1Char('=') || (c == QLatin1Char('<') && s[i] == QLatin1Char('>'))))
                t.text += s[i++];
        } else if (QStringLiteral("+-*/=").contains(c)) {
            t.kind = TTok::Op;
            t.text = c;
            ++i;
        } else {
            syntax(i);
        }
        t.end = i;
        tokens.append(t);
    }
    TToken end;
    // An error at the end of the source is reported one position after its last character.
    end.start = end.end = n;
    tokens.append(end);
    return tokens;
}

bool IsNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Booleans count as whole numbers, so True + 1 is 2.
bool IsInteger(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool IsText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString;
}

// Two texts are compared by character codes, with regard to case.
int Compare(const QVariant& a, const QVariant& b)
{
    if (IsText(a) && IsText(b)) {
        const int c = a.toString().compare(b.toString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // A text against a value that is neither a number nor a date is compared as text, so an empty
    // value equals ''.
    if ((IsText(a) && !IsNumeric(b) && !TFrEvaluator::IsDate(b))
        || (IsText(b) && !IsNumeric(a) && !TFrEvaluator::IsDate(a))) {
        const int c = TFrEvaluator::ToStr(a).compare(TFrEvaluator::ToStr(b));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Otherwise both sides become numbers: '10' = 10 holds, and a text that is no number raises
    // the conversion error.
    const double x = TFrEvaluator::ToFloat(a);
    const double y = TFrEvaluator::ToFloat(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

// One pass over one source. There is a method for each level of binding, from Or, the loosest,
// down to Primary; each calls the next tighter one for its operands and leaves pos_ at the first
// token it does not use. Values are computed on the way, so an error in the middle leaves the
// effects of what was already evaluated.
class TFrEvaluator::TParser {
public:
    TParser(TFrEvaluator& ev, const QString& source) : ev_(ev), src_(source), toks_(Tokenize(source)) {}

    QVariant ExpressionToEnd()
    {
        QVariant v = Or();
        // Anything left over is an error: "1 2" fails at the 2 and does not quietly give 1.
        if (Peek().kind != TTok::End)
            Syntax();
        return v;
    }

    void Script()
    {
        while (Peek().kind != TTok::End) {
            // Empty statements are allowed, and so is a semicolon after the last one.
            if (Peek().kind == TTok::Semicolon) {
                ++pos_;
                continue;
            }
            // Looking one token ahead stays inside the list, because the current token is a name
            // and End comes after it.
            if (Peek().kind == TTok::Name && toks_[pos_ + 1].kind == TTok::Assign) {
                const QString name = Peek().text;
                pos_ += 2;
                // The variable is set at once, so the statements that follow see it, as does the
                // right side of a later assignment to the same name.
                ev_.SetVariable(name, Or());
            } else {
                // A bare expression is evaluated for what its functions do; its value is dropped.
                Or();
            }
            if (Peek().kind != TTok::Semicolon && Peek().kind != TTok::End)
                Syntax();
        }
    }

private:
    const TToken& Peek() const { return toks_[pos_]; }
    bool IsOp(const char* op) const { return Peek().kind == TTok::Op && Peek().text == QLatin1String(op); }

    [[noreturn]] void Syntax() const
    {
        throw Exception(QStringLiteral("Ошибка в выражении \"%1\" в позиции %2").arg(src_).arg(Peek().start + 1));
    }

    QVariant Or()
    {
        QVariant v = And();
        while (IsOp("or")) {
            ++pos_;
            // The right side is evaluated whatever the left one is, since reading and computing
            // are one step. The same goes for And: "x <> 0 and 1 / x > 2" stops with the division
            // error when x is 0.
            const QVariant r = And();
            v = ToBool(v) || ToBool(r);
        }
        return v;
    }

    QVariant And()
    {
        QVariant v = Not();
        while (IsOp("and")) {
            ++pos_;
            const QVariant r = Not();
            v = ToBool(v) && ToBool(r);
        }
        return v;
    }

    QVariant Not()
    {
        // Binds looser than a comparison, so "not a = b" means not (a = b).
        if (IsOp("not")) {
            ++pos_;
            return !ToBool(Not());
        }
        return Comparison();
    }

    QVariant Comparison()
    {
        QVariant v = Additive();
        if (Peek().kind == TTok::Op) {
            const QString op = Peek().text;
            if (op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("<")
                || op == QLatin1String(">") || op == QLatin1String("<=") || op == QLatin1String(">=")) {
                ++pos_;
                // At most one comparison is taken per level. In "1 < 2 < 3" the second sign is
                // left unused and ends as a syntax error; brackets are needed there.
                const int c = Compare(v, Additive());
                if (op == QLatin1String("="))
                    return c == 0;
                if (op == QLatin1String("<>"))
                    return c != 0;
                if (op == QLatin1String("<"))
                    return c < 0;
                if (op == QLatin1String(">"))
                    return c > 0;
                if (op == QLatin1String("<="))
                    return c <= 0;
                return c >= 0;
            }
        }
        return v;
    }

    QVariant Additive()
    {
        QVariant v = Multiplicative();
        while (IsOp("+") || IsOp("-")) {
            const bool plus = Peek().text == QLatin1String("+");
            ++pos_;
            const QVariant r = Multiplicative();
            // Text comes first: '1' + 2 is '12'. Minus has no meaning for texts, so '5' - 2 goes
            // on to the numbers and gives 3.
            if (plus && (IsText(v) || IsText(r))) {
                v = ToStr(v) + ToStr(r);
            } else if (IsDate(v) && !IsDate(r)) {
                v = QVariant::fromValue(TDateTime(ToFloat(v) + (plus ? 1 : -1) * ToFloat(r)));
            } else if (IsInteger(v) && IsInteger(r)) {
                v = plus ? ToInt(v) + ToInt(r) : ToInt(v) - ToInt(r);
            } else {
                v = plus ? ToFloat(v) + ToFloat(r) : ToFloat(v) - ToFloat(r);
            }
        }
        return v;
    }

    QVariant Multiplicative()
    {
        QVariant v = Unary();
        while (IsOp("*") || IsOp("/") || IsOp("div") || IsOp("mod")) {
            const QString op = Peek().text;
            ++pos_;
            const QVariant r = Unary();
            if (op == QLatin1String("*")) {
                if (IsInteger(v) && IsInteger(r))
                    v = ToInt(v) * ToInt(r);
                else
                    v = ToFloat(v) * ToFloat(r);
            } else if (op == QLatin1String("/")) {
                // This division gives a double even for whole operands: 7 / 2 is 3.5.
                const double d = ToFloat(r);
                if (d == 0)
                    throw Exception(QStringLiteral("Деление на ноль"));
                v = ToFloat(v) / d;
            } else {
                // The divisor is made whole before it is compared with zero, so "5 div 0.5" is a
                // division by zero too. Both operations cut towards zero: -7 div 2 is -3 and -7
                // mod 2 is -1.
                const qint64 d = ToInt(r);
                if (d == 0)
                    throw Exception(QStringLiteral("Деление на ноль"));
                v = op == QLatin1String("div") ? ToInt(v) / d : ToInt(v) % d;
            }
        }
        return v;
    }

    QVariant Unary()
    {
        if (IsOp("-")) {
            ++pos_;
            // Calls itself, so several signs in a row are allowed, and a sign binds tighter than
            // multiplication.
            const QVariant v = Unary();
            if (IsInteger(v))
                return -ToInt(v);
            return -ToFloat(v);
        }
        if (IsOp("+")) {
            ++pos_;
            return Unary();
        }
        return Primary();
    }

    QVariant Primary()
    {
        const TToken t = Peek();
        switch (t.kind) {
        case TTok::Number:
            ++pos_;
            if (t.isInt)
                return qint64(t.number);
            return t.number;
        case TTok::String:
            ++pos_;
            return t.text;
        case TTok::LParen: {
            ++pos_;
            // Brackets start again at the loosest level, so a comparison or an "or" may stand
            // inside them.
            QVariant v = Or();
            if (Peek().kind != TTok::RParen)
                Syntax();
            ++pos_;
            return v;
        }
        case TTok::Name:
            ++pos_;
            // A name followed by an opening bracket is a call, even when a variable of that name
            // exists.
            if (Peek().kind == TTok::LParen)
                return Call(t.text);
            return Name(t.text);
        default:
            Syntax();
        }
    }

    QVariant Name(const QString& name)
    {
        // The order settles clashes: a variable hides a field of the same name, and both hide the
        // words true and false.
        if (ev_.HasVariable(name))
            return ev_.Variable(name);
        QVariant value;
        if (ev_.FieldResolver && ev_.FieldResolver(name, value))
            return value;
        if (name.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (name.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        throw Exception(QStringLiteral("Неизвестная переменная \"%1\"").arg(name));
    }

    // The arguments as written: the source between the commas of the
    // call's own level.
    QVariant Call(const QString& name)
    {
        ++pos_; // "("
        QStringList args;
        if (Peek().kind == TTok::RParen) {
            ++pos_;
        } else {
            // Cuts the arguments by token positions and does not evaluate them; the library gets
            // the evaluator and can do so itself. In "F(a, G(b, c))" depth is 1 at the second
            // comma, so the arguments are "a" and "G(b, c)". A comma inside a quoted string
            // belongs to the string's token and does not split.
            int depth = 0;
            int argStart = Peek().start;
            for (;;) {
                const TToken& t = Peek();
                if (t.kind == TTok::End)
                    Syntax();
                if (t.kind == TTok::LParen) {
                    ++depth;
                } else if (t.kind == TTok::RParen) {
                    if (depth == 0) {
                        args.append(src_.mid(argStart, t.start - argStart).trimmed());
                        ++pos_;
                        break;
                    }
                    --depth;
                } else if (t.kind == TTok::Comma && depth == 0) {
                    args.append(src_.mid(argStart, t.start - argStart).trimmed());
                    argStart = t.end;
                }
                ++pos_;
            }
        }
        // The libraries are asked in the order of registration, and the first that knows the name
        // answers.
        for (TFrFunctionLibrary* library : FrRegisteredLibraries()) {
            const int index = library->IndexOf(name);
            if (index >= 0) {
                // A function that sets no result gives 0.
                QVariant result = qint64(0);
                library->DoFunction(index, args, result, ev_);
                return result;
            }
        }
        throw Exception(QStringLiteral("Неизвестная функция \"%1\"").arg(name));
    }

    TFrEvaluator& ev_;
    QString src_;
    QList<TToken> toks_;
    int pos_ = 0;
};

// Variables set earlier, by SetVariable or RunScript, are visible here.
QVariant TFrEvaluator::Evaluate(const QString& expression)
{
    TParser parser(*this, expression);
    return parser.ExpressionToEnd();
}

// A character that cannot be read stops the script before its first statement, because the cutting
// into tokens comes first. A misplaced token is noticed only when it is reached, and the
// assignments before it remain.
void TFrEvaluator::RunScript(const QString& script)
{
    TParser parser(*this, script);
    parser.Script();
}
