/*
 * Implements two yes/no fields that compare a column with a fixed value or with NULL. Each keeps
 * its answer in value_, apart from isOn_, so switching the field off does not lose the answer.
 * GetCondition looks at value_ alone and leaves it to the caller to ask only when the field is on.
 * Typed text and loaded state both end in Changed.
 */
#include "libmain/filter/fltboolean.h"

namespace {

const QString& No()
{
    static const QString text = QStringLiteral("Нет");
    return text;
}

const QString& Yes()
{
    static const QString text = QStringLiteral("Да");
    return text;
}

// "IsOn" and "Value" of the two yes/no kinds.
void SaveOnAndValue(QStringList& lines, bool on, bool value)
{
    lines << QStringLiteral("IsOn=") + StateBool(on) << QStringLiteral("Value=") + StateBool(value);
}

// Each key is handled separately: a missing one leaves its variable as it was and marks the load
// as partial, while the other is still applied.
void LoadOnAndValue(const QStringList& lines, bool& partial, bool& on, bool& value)
{
    QString text;
    if (FindStateValue(lines, QStringLiteral("IsOn"), text))
        on = StateStrToInt(text) != 0;
    else
        partial = true;
    if (FindStateValue(lines, QStringLiteral("Value"), text))
        value = StateStrToInt(text) != 0;
    else
        partial = true;
}

} // namespace

TFltBoolean::TFltBoolean(QObject* owner) : TFltField(owner)
{
    kind_ = fkBoolean;
    SetChoiceList({No(), Yes()});
}

QString TFltBoolean::GetRowText(int row) const
{
    Q_UNUSED(row);
    return value_ ? Yes() : No();
}

void TFltBoolean::SetRowText(int row, const QString& text)
{
    Q_UNUSED(row);
    // Blank text clears the switch alone; value_ keeps the last answer for when the field is
    // switched on again.
    if (text.trimmed().isEmpty()) {
        isOn_ = false;
    } else {
        // The text as typed: " нет" with a blank is not "нет".
        const bool no = text.compare(QStringLiteral("НЕТ"), Qt::CaseInsensitive) == 0
                        || text.compare(QStringLiteral("FALSE"), Qt::CaseInsensitive) == 0 || text == u"0";
        // Only a changed value switches the field on: the grid posts the
        // editor's text again when the user has just switched the row off.
        const bool changed = value_ == no;
        // The new value is !no, which is why value_ == no above means a change: with value_ true,
        // "0" gives no = true and changed = true. The comparison has to come before this
        // assignment.
        value_ = !no;
        CheckRowIfChanged(changed, 0);
    }
    Changed();
}

// With IsNull and EmptyValue 0, yes gives (COALESCE(c,0)<>0). With EmptyValue 5 a NULL counts as 0
// and so falls under yes. Without IsNull a NULL row matches neither answer, as SQL comparisons
// with NULL are not true.
QString TFltBoolean::GetCondition()
{
    const QString op = value_ ? QStringLiteral("<>") : QStringLiteral("=");
    const QString column =
        IsNull ? QStringLiteral("COALESCE(") + GetQualifiedName() + QStringLiteral(",0)") : GetQualifiedName();
    return u'(' + column + op + QString::number(EmptyValue) + u')';
}

bool TFltBoolean::SaveState(QStringList& lines)
{
    TFltField::SaveState(lines);
    SaveOnAndValue(lines, isOn_, value_);
    return true;
}

bool TFltBoolean::LoadState(const QStringList& lines, bool& partial)
{
    TFltField::LoadState(lines, partial);
    // Written straight to the members rather than through SetRowText, so that a changed value
    // cannot switch on a field that was saved as off.
    LoadOnAndValue(lines, partial, isOn_, value_);
    Changed();
    return true;
}

TFltExist::TFltExist(QObject* owner) : TFltField(owner)
{
    kind_ = fkExist;
    SetChoiceList({No(), Yes()});
}

// Used both for showing and for comparing, so the text shown for yes is also read back as yes.
QString TFltExist::YesText() const
{
    return YesCaption.isEmpty() ? Yes() : YesCaption;
}

QString TFltExist::GetRowText(int row) const
{
    Q_UNUSED(row);
    if (value_)
        return YesText();
    return NoCaption.isEmpty() ? No() : NoCaption;
}

void TFltExist::SetRowText(int row, const QString& text)
{
    Q_UNUSED(row);
    if (text.trimmed().isEmpty()) {
        isOn_ = false;
    } else {
        const bool value = text.compare(YesText(), Qt::CaseInsensitive) == 0;
        const bool changed = value != value_;
        value_ = value;
        CheckRowIfChanged(changed, 0);
    }
    Changed();
}

QString TFltExist::GetCondition()
{
    const QString column = GetQualifiedName();
    // ByNull takes precedence over IsNull, and a stored 0 then counts as filled in. Otherwise 0
    // means not filled in, and a NULL joins it only with IsNull; without that it matches neither
    // answer.
    if (ByNull)
        return column + (value_ ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"));
    const QString op = value_ ? QStringLiteral("<>") : QStringLiteral("=");
    if (IsNull)
        return QStringLiteral("COALESCE(") + column + QStringLiteral(",0)") + op + u'0';
    return column + op + u'0';
}

bool TFltExist::SaveState(QStringList& lines)
{
    TFltField::SaveState(lines);
    SaveOnAndValue(lines, isOn_, value_);
    return true;
}

bool TFltExist::LoadState(const QStringList& lines, bool& partial)
{
    TFltField::LoadState(lines, partial);
    LoadOnAndValue(lines, partial, isOn_, value_);
    Changed();
    return true;
}
