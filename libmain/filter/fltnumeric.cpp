/*
 * Compares a column with a lower and an upper bound, or with a single value, and turns that into a
 * SQL condition, row texts and state lines. The base class keeps two flags and two values, while
 * the derived kinds mainly format, parse and serialise a value. Text typed by the user goes
 * through SetRowText and ParseValue into the values, and GetCondition writes them out through
 * FormatValue. Code that changes a flag must call UpdateOn before Changed, because isOn_ is
 * derived from the two flags.
 */
#include "libmain/filter/fltnumeric.h"

#include "libmain/util/dates.h"
#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"

#include <cmath>

namespace {

const QString& BadNumber()
{
    static const QString text = QStringLiteral("Неверное число");
    return text;
}

// Restores the flag when the condition has been built, also on an error.
class SqlFormatting {
public:
    explicit SqlFormatting(bool& flag) : flag_(flag) { flag_ = true; }
    ~SqlFormatting() { flag_ = false; }
    SqlFormatting(const SqlFormatting&) = delete;
    SqlFormatting& operator=(const SqlFormatting&) = delete;

private:
    bool& flag_;
};

} // namespace

TFltNumeric::TFltNumeric(QObject* owner) : TFltField(owner)
{
    canZoom_ = true;
}

// The setters of a simple field write both flags and both values together, so GetCondition meets
// two equal bounds and writes a plain equality.
void TFltNumeric::SetSimple(bool simple)
{
    simple_ = simple;
    canZoom_ = !simple;
}

void TFltNumeric::SetByIndex(int index, bool on)
{
    if (simple_) {
        boundOn_[0] = boundOn_[1] = on;
    } else {
        boundOn_[index & 1] = on;
    }
    UpdateOn();
    Changed();
}

void TFltNumeric::SetBoundValue(int index, const QVariant& value)
{
    if (simple_)
        values_[0] = values_[1] = value;
    else
        values_[index & 1] = value;
    Changed();
}

bool TFltNumeric::GetChecked(int row) const
{
    if (row == 0)
        return boundOn_[0] || boundOn_[1];
    // Rows 1 and 2 map to elements 0 and 1. The row test comes first so that a higher row does not
    // read past the array.
    return row <= 2 && boundOn_[row - 1];
}

QString TFltNumeric::GetRowTitle(int row) const
{
    if (row == 0)
        return Title();
    if (Visible())
        return BoundTitle(row);
    return row == 1 ? Title() : QString();
}

QString TFltNumeric::BoundTitle(int row) const
{
    return row == 1 ? QStringLiteral("Минимум ") : QStringLiteral("Максимум");
}

// With the bounds 5 and 9 row 0 reads "от 5 до 9", and "до 5 и от 9" when the field is inverted.
void TFltNumeric::RangeWords(bool inverted, QString& lower, QString& upper) const
{
    lower = inverted ? QStringLiteral("до ") : QStringLiteral("от ");
    upper = inverted ? QStringLiteral(" и от ") : QStringLiteral(" до ");
}

// SaveState and LoadState both take the key from here, so an override changes writing and reading
// together.
QString TFltNumeric::ValueKey(int index) const
{
    return index == 0 ? QStringLiteral("LeftValue") : QStringLiteral("RightValue");
}

QString TFltNumeric::GetRowText(int row) const
{
    if (row > 0)
        return FormatValue(row - 1);
    if (simple_)
        return FormatValue(0);
    QString lowerWord;
    QString upperWord;
    RangeWords(GetInverted(), lowerWord, upperWord);
    QString text;
    if (boundOn_[0])
        text = lowerWord + FormatValue(0);
    if (boundOn_[1])
        text += upperWord + FormatValue(1);
    return text;
}

void TFltNumeric::SetChecked(int row, bool on)
{
    if (row == 0 || simple_)
        boundOn_[0] = boundOn_[1] = on;
    else if (row <= 2)
        boundOn_[row - 1] = on;
    UpdateOn();
    Changed();
}

void TFltNumeric::SetRowText(int row, const QString& text)
{
    // Blank text switches the row off but leaves its value in place for the next time it is
    // switched on.
    if (text.trimmed().isEmpty()) {
        SetChecked(row, false);
        return;
    }
    if (row > 0 || simple_) {
        QVariant value;
        ParseValue(text, value);
        // ParseValue has already told the user about the bad text; the old value and flag stay.
        if (!value.isValid())
            return;
        const int index = row > 0 ? row - 1 : 0;
        // A typed value switches its row on, also one equal to the value
        // the field started with: "от 0" must not let negatives in.
        CheckRowIfChanged(true, row);
        values_[index] = value;
        if (row == 0)
            values_[1] = value;
        Changed();
        return;
    }
    // Row 0 of a range: "от 5 до 9", "до 9", or a bare value.
    const QString from = FromWord();
    const QString to = QStringLiteral("до");
    const qsizetype fromPos = text.indexOf(from, 0, Qt::CaseInsensitive);
    const qsizetype toPos = text.indexOf(to, 0, Qt::CaseInsensitive);
    // A bare "7" switches the lower bound on and copies 7 to the upper value without switching the
    // upper bound on. If that bound is off and IncBounds is set, the condition becomes >=7.
    if (fromPos < 0 && toPos < 0) {
        SetRowText(1, text);
        values_[1] = values_[0];
        Changed();
        return;
    }
    const auto numberAfter = [&](qsizetype keyword) {
        QString number;
        // The step of 2 is the length of "от" and "до", so an override of FromWord has to return
        // two characters as well. Blanks are skipped and the first other foreign character ends
        // the number: "от 1 000 до 2 000" gives "1000" and "2000".
        for (qsizetype i = keyword + 2; i < text.size(); ++i) {
            const QChar ch = text.at(i);
            if (ch == u' ')
                continue;
            if (!IsValidChar(1, ch))
                break;
            number += ch;
        }
        return number;
    };
    if (fromPos >= 0) {
        const QString number = numberAfter(fromPos);
        // An empty number is not passed on, because SetRowText would take it as a request to
        // switch the row off.
        if (!number.isEmpty())
            SetRowText(1, number);
    }
    if (toPos >= 0) {
        const QString number = numberAfter(toPos);
        if (!number.isEmpty())
            SetRowText(2, number);
    }
}

bool TFltNumeric::HasPickList(int row) const
{
    Q_UNUSED(row);
    return false;
}

void TFltNumeric::SetIsOn(bool on)
{
    SetChecked(0, on);
}

QString TFltNumeric::GetCondition()
{
    if (!boundOn_[0] && !boundOn_[1])
        return QString();
    // This must stand before the FormatValue calls so that the values come out in SQL form. The
    // destructor clears the flag on both returns below.
    SqlFormatting formatting(forSql_);
    const QString e = CompareExpr();
    const QString lower = FormatValue(0);
    const QString upper = FormatValue(1);
    // Equal bounds of 5 give (e=5) whatever IncBounds says. The bounds 5 and 9 give (e>=5 AND
    // e<=9), or (e>5 AND e<9) without IncBounds.
    if (boundOn_[0] && boundOn_[1] && values_[0] == values_[1])
        return u'(' + e + u'=' + lower + u')';
    QString text;
    if (boundOn_[0])
        text = e + (IncBounds ? QStringLiteral(">=") : QStringLiteral(">")) + lower;
    if (boundOn_[0] && boundOn_[1])
        text += QStringLiteral(" AND ");
    if (boundOn_[1])
        text += e + (IncBounds ? QStringLiteral("<=") : QStringLiteral("<")) + upper;
    return u'(' + text + u')';
}

bool TFltNumeric::SaveState(QStringList& lines)
{
    TFltField::SaveState(lines);
    lines << QStringLiteral("LeftBound=") + StateBool(boundOn_[0])
          << QStringLiteral("RightBound=") + StateBool(boundOn_[1])
          << QStringLiteral("IncludeBound=") + StateBool(IncBounds) << ValueKey(0) + u'=' + StateValueText(0)
          << ValueKey(1) + u'=' + StateValueText(1);
    return true;
}

bool TFltNumeric::LoadState(const QStringList& lines, bool& partial)
{
    // A missing key keeps the current setting and marks the load as partial. The flags are
    // assigned directly here, so UpdateOn has to run before Changed is called.
    QString text;
    for (int i = 0; i < 2; ++i) {
        if (FindStateValue(lines, ValueKey(i), text))
            values_[i] = StateTextValue(text);
        else
            partial = true;
    }
    const char* const flagKeys[] = {"LeftBound", "RightBound"};
    for (int i = 0; i < 2; ++i) {
        if (FindStateValue(lines, QLatin1String(flagKeys[i]), text))
            boundOn_[i] = StateStrToInt(text) != 0;
        else
            partial = true;
    }
    if (FindStateValue(lines, QStringLiteral("IncludeBound"), text))
        IncBounds = StateStrToInt(text) != 0;
    else
        partial = true;
    UpdateOn();
    TFltField::LoadState(lines, partial);
    Changed();
    return true;
}

TCustomFltInteger::TCustomFltInteger(QObject* owner) : TFltNumeric(owner)
{
    kind_ = fkInteger;
    IsNumeric = true;
    // Starting from 0 instead of an empty value gives FormatValue a number to write as soon as a
    // bound is switched on.
    SetBoundValue(0, 0);
    SetBoundValue(1, 0);
}

QString TCustomFltInteger::FormatValue(int index) const
{
    const QVariant v = BoundValue(index);
    return v.isValid() ? QString::number(v.toLongLong()) : QString();
}

void TCustomFltInteger::ParseValue(const QString& text, QVariant& value) const
{
    bool ok = false;
    // Numbers outside the range of int fail here just as letters do, so "3000000000" also ends in
    // the error message.
    const int n = text.trimmed().toInt(&ok);
    if (!ok) {
        ShowError(BadNumber());
        value = QVariant();
        return;
    }
    value = n;
}

bool TCustomFltInteger::IsValidChar(int row, QChar ch) const
{
    return ch.isDigit() || ch == u'-' || (row == 0 && ch == u'.');
}

QString TCustomFltInteger::StateValueText(int index) const
{
    return QString::number(BoundValue(index).toLongLong());
}

QVariant TCustomFltInteger::StateTextValue(const QString& text) const
{
    return StateStrToInt(text);
}

TFltInteger::TFltInteger(QObject* owner) : TCustomFltInteger(owner)
{}

TFltIntSimple::TFltIntSimple(QObject* owner) : TCustomFltInteger(owner)
{
    SetSimple(true);
}

TCustomFltReal::TCustomFltReal(QObject* owner) : TFltNumeric(owner)
{
    kind_ = fkReal;
    IsNumeric = true;
    SetBoundValue(0, 0.0);
    SetBoundValue(1, 0.0);
}

QString TCustomFltReal::FormatValue(int index) const
{
    const QVariant v = BoundValue(index);
    if (!v.isValid())
        return QString();
    const double x = v.toDouble();
    const QChar decimal = SystemNumberFormat().decimalSeparator;
    QString text;
    if (!SQLFormat.isEmpty()) {
        text = FormatDisplayNumber(SQLFormat, x);
        // The thousand separator has to go first. With "." for thousands and "," for decimals,
        // "1.234,5" becomes "1234,5" and then "1234.5"; in the other order the new decimal point
        // would be removed too.
        if (forSql_)
            text.remove(SystemNumberFormat().thousandSeparator).replace(decimal, u'.');
        return text;
    }
    // Fifteen significant digits hide binary rounding noise: the sum of 0.1 and 0.2 is written as
    // 0.3.
    text = QString::number(x, 'g', 15);
    return forSql_ ? text : text.replace(u'.', decimal);
}

void TCustomFltReal::ParseValue(const QString& text, QVariant& value) const
{
    try {
        value = StrToFloatSep(QString(text).replace(u'.', SystemNumberFormat().decimalSeparator));
    } catch (const Exception&) {
        ShowError(BadNumber());
        value = QVariant();
    }
}

bool TCustomFltReal::IsValidChar(int row, QChar ch) const
{
    Q_UNUSED(row);
    // "." is read as a decimal point too, so it may be typed on every row.
    return ch.isDigit() || ch == u'-' || ch == SystemNumberFormat().decimalSeparator || ch == u'.';
}

// With Round at 2, a stored 2.499999 is compared as 2.50, so a filter for 2.5 finds it.
QString TCustomFltReal::CompareExpr() const
{
    // ROUND with decimals takes numeric: the column may be a float.
    return QStringLiteral("ROUND(CAST(%1 AS numeric),%2)").arg(GetQualifiedName()).arg(Round);
}

// The state form bypasses FormatValue, so neither SQLFormat nor the system separators affect what
// is saved.
QString TCustomFltReal::StateValueText(int index) const
{
    return StateFloatToStr(BoundValue(index).toDouble());
}

QVariant TCustomFltReal::StateTextValue(const QString& text) const
{
    return StateStrToFloat(text);
}

TFltReal::TFltReal(QObject* owner) : TCustomFltReal(owner)
{}

TFltRealSimple::TFltRealSimple(QObject* owner) : TCustomFltReal(owner)
{
    SetSimple(true);
}

TFltLast::TFltLast(QObject* owner) : TCustomFltInteger(owner)
{
    kind_ = fkLast;
    SetSimple(true);
}

QString TFltLast::GetCondition()
{
    const int days = BoundValue(0).toInt();
    const TDateTime today = Today();
    const QString e = GetQualifiedName();
    if (days == 0)
        return e + QStringLiteral(" = ") + SqlDateTime(today);
    // If today is the 20th, a value of 7 gives the 13th to the 20th and -7 gives the 20th to the
    // 27th, both ends included. A negative value puts the other day after today, hence the min and
    // max.
    const TDateTime other = today - days;
    const TDateTime from = std::min(today, other);
    const TDateTime to = std::max(today, other);
    return u'(' + e + QStringLiteral(" >= ") + SqlDateTime(from) + QStringLiteral(" AND ") + e + QStringLiteral(" <= ")
           + SqlDateTime(to) + u')';
}
