/*
 * Lets the user restrict a column to one value picked from a fixed list of lines "caption=value".
 * The captions feed the choice list; a chosen caption is looked up again in the stored lines, and
 * the text after "=" becomes the value, from which the SQL equality is built. That value has two
 * forms: the raw text of a picked line, or a value of the SQL type after a reset or a state load.
 * Code that reads it has to handle both.
 */
#include "libmain/filter/fltselectvalue.h"

#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/variants.h"
#include "platform/datetime.h"

namespace {

// The value kind of the SQL literal builders for a value type.
int LiteralKind(TVariantType type)
{
    switch (type) {
    case vtpInteger:
        return kVarInteger;
    case vtpFloat:
        return kVarFloat;
    case vtpDate:
        return kVarDate;
    case vtpString:
        return kVarString;
    case vtpUndef:
        break;
    }
    return kVarOther;
}

QString CaptionOf(const QString& line)
{
    // Only the first "=" splits, so "Yes=a=b" has the caption "Yes" and the value "a=b". A line
    // without "=" is all caption and its value is empty.
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? line : line.left(eq);
}

QString ValueOf(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.mid(eq + 1);
}

// A value written in the state lines, read as the type.
QVariant StateValue(const QString& text, TVariantType type)
{
    switch (type) {
    case vtpInteger:
        return StateStrToInt(text);
    case vtpFloat:
        return StateStrToFloat(text);
    case vtpDate:
        return QVariant::fromValue(StateStrToDate(text));
    case vtpString:
        return text;
    case vtpUndef:
        break;
    }
    return QVariant();
}

} // namespace

TFltSelectValue::TFltSelectValue(QObject* owner) : TFltField(owner)
{
    kind_ = fkSelectValue;
    ResetValue();
}

void TFltSelectValue::ResetValue()
{
    VarEmptyOfKind(value_, LiteralKind(sqlType_));
}

void TFltSelectValue::SetStrings(const QStringList& lines)
{
    // Blank lines are dropped from both lists together, so a caption and its line keep the same
    // index. The current value is left as it was.
    strings_.clear();
    QStringList captions;
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        strings_.append(trimmed);
        captions.append(CaptionOf(trimmed));
    }
    SetChoiceList(captions);
}

void TFltSelectValue::SetSQLType(TVariantType type)
{
    // The type must be stored first, because ResetValue picks the kind of empty value from it. A
    // value set earlier is lost.
    sqlType_ = type;
    ResetValue();
}

QString TFltSelectValue::ValueText() const
{
    // A picked value is still text whatever the SQL type, so it is returned as written, without
    // conversion.
    if (value_.typeId() == QMetaType::QString)
        return value_.toString();
    switch (sqlType_) {
    case vtpInteger:
        return QString::number(value_.toLongLong());
    case vtpFloat:
        return StateFloatToStr(value_.toDouble());
    case vtpDate:
        return value_.value<TDateTime>().IsZero() ? QString()
                                                  : value_.value<TDateTime>().ToQDate().toString(u"dd.MM.yyyy");
    case vtpString:
        return value_.toString();
    case vtpUndef:
        break;
    }
    return QString();
}

int TFltSelectValue::ValueLine() const
{
    // Matching is by text, ignoring case, and the first match wins: the integer 5 finds "Five=5"
    // but not "Five=05".
    const QString text = ValueText();
    for (int i = 0; i < strings_.size(); ++i) {
        if (ValueOf(strings_.at(i)).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TFltSelectValue::GetRowText(int row) const
{
    Q_UNUSED(row);
    const int line = ValueLine();
    return line < 0 ? QString() : CaptionOf(strings_.at(line));
}

void TFltSelectValue::SetRowText(int row, const QString& text)
{
    Q_UNUSED(row);
    if (text.trimmed().isEmpty()) {
        isOn_ = false;
        ResetValue();
        Changed();
        return;
    }
    int found = -1;
    for (int i = 0; i < strings_.size() && found < 0; ++i) {
        if (CaptionOf(strings_.at(i)).compare(text, Qt::CaseInsensitive) == 0)
            found = i;
    }
    // An unknown caption keeps the old value and does not run Changed.
    if (found < 0)
        return;
    const QString value = ValueOf(strings_.at(found));
    const bool changed = value.compare(ValueText(), Qt::CaseInsensitive) != 0;
    if (changed)
        value_ = value;
    CheckRowIfChanged(changed, 0);
    Changed();
}

void TFltSelectValue::SetIsOn(bool on)
{
    // Switching on is accepted only while the value belongs to one of the lines; switching off
    // always works.
    if (!on || ValueLine() >= 0)
        isOn_ = on;
    Changed();
}

QString TFltSelectValue::GetCondition()
{
    QVariant value = value_;
    // A value picked from the lines is their text; the literal is built from
    // it read as the field's type.
    if (value.typeId() == QMetaType::QString && sqlType_ != vtpString) {
        const QString text = value.toString();
        // A decimal comma is accepted: "1,5" is read as 1.5.
        if (sqlType_ == vtpFloat)
            value = StrToFloatDot(QString(text).replace(u',', u'.'));
        else if (sqlType_ == vtpDate)
            value = QVariant::fromValue(StateStrToDate(text));
        else
            value = text.trimmed().toLongLong();
    }
    return u'(' + GetQualifiedName() + u'=' + VarToSqlByKind(value, LiteralKind(sqlType_)) + u')';
}

bool TFltSelectValue::SaveState(QStringList& lines)
{
    TFltField::SaveState(lines);
    lines << QStringLiteral("IsOn=") + StateBool(isOn_) << QStringLiteral("Values=") + ValueText();
    return true;
}

bool TFltSelectValue::LoadState(const QStringList& lines, bool& partial)
{
    // The SQL type must be set before loading, since it decides how the saved text is read. A
    // missing line sets partial and leaves that member unchanged.
    TFltField::LoadState(lines, partial);
    QString text;
    if (FindStateValue(lines, QStringLiteral("IsOn"), text))
        isOn_ = StateStrToInt(text) != 0;
    else
        partial = true;
    if (FindStateValue(lines, QStringLiteral("Values"), text))
        value_ = StateValue(text, sqlType_);
    else
        partial = true;
    Changed();
    return true;
}
