/*
 * Holds the base behaviour of a filter field: its place in a filter or group, its on and inverted
 * flags, its SQL text and its state lines. Fields form a tree, and a field is listed either in its
 * group's subs_ or in its filter's fields_; Detach takes it out before it joins another list.
 * GetSql wraps the virtual GetCondition with the handler's text and the inversion. Changes reach
 * the filter through OwnerFilter, which climbs the parent links. The free functions at the end
 * look up and convert state line values.
 */
#include "libmain/filter/fltfield.h"

#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltlook.h"
#include "libmain/util/componentname.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

TFltField::TFltField(QObject* owner) : QObject(owner)
{}

TFltField::~TFltField()
{
    // Must run while the parent links are intact, since HasDescendant climbs them. The sub-fields
    // deleted below have lost their filter by then and could not clear the cache themselves.
    if (TDBFlt* f = OwnerFilter(); f && f->cacheField_ && (f->cacheField_ == this || HasDescendant(f->cacheField_)))
        f->cacheField_ = nullptr;
    // Sub-fields first forget their group, so that their own destruction
    // does not reach back into a list being torn down.
    std::vector<TFltField*> subs;
    subs.swap(subs_);
    for (TFltField* sub : subs) {
        sub->parent_ = nullptr;
        sub->filter_ = nullptr;
        delete sub;
    }
    Detach();
}

void TFltField::Detach()
{
    // A sub-field carries filter_ as well, but it is listed only in its group, so parent_ has to
    // be tested first.
    if (parent_) {
        auto& list = parent_->subs_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        parent_ = nullptr;
        if (filter_) {
            if (filter_->cacheField_ == this)
                filter_->cacheField_ = nullptr;
            // Sent after the removal, so a listener that walks the group no longer meets this
            // field.
            filter_->NotifyChange();
        }
        filter_ = nullptr;
    } else if (filter_) {
        filter_->RemoveField(this);
    }
    ChangeHook = nullptr;
}

void TFltField::SetTitle(const QString& title)
{
    title_ = title;
    Repaint();
}

void TFltField::SetFieldName(const QString& name)
{
    fieldName_ = name;
    Repaint();
}

QString TFltField::GetPrefix() const
{
    // Only a TFltLook group supplies a prefix; inside another kind of group the field's own
    // prefix_ still counts.
    if (const auto* group = dynamic_cast<const TFltLook*>(parent_))
        return group->RelTab();
    return prefix_;
}

void TFltField::SetPrefix(const QString& prefix)
{
    if (parent_)
        return;
    prefix_ = prefix;
    Repaint();
}

QString TFltField::GetQualifiedName() const
{
    const QString prefix = GetPrefix();
    if (prefix.isEmpty())
        return fieldName_;
    if (fieldName_.isEmpty())
        return prefix;
    return prefix + u'.' + fieldName_;
}

void TFltField::SetUsrEdit(bool value)
{
    usrEdit_ = value;
    // Switching editing back on does not set CanRestored again; a caller that wants the state
    // restored must do so itself.
    if (!value)
        CanRestored = false;
    if (TDBFlt* f = OwnerFilter())
        f->NotifyChange();
}

void TFltField::SetNotifyFlag(bool usrVisible)
{
    usrVisible_ = usrVisible;
    if (TDBFlt* f = OwnerFilter())
        f->NotifyChange();
}

void TFltField::SetChoiceList(const QStringList& list)
{
    choiceList_ = list;
}

void TFltField::SetAuxValue(quint16 value)
{
    auxValue_ = value;
    Changed();
}

void TFltField::Changed()
{
    if (ChangeHook)
        ChangeHook(this);
    if (OnEditChange)
        OnEditChange(this);
}

bool TFltField::GetChecked(int row) const
{
    return row == 0 && IsOn();
}

QString TFltField::GetRowTitle(int row) const
{
    return row == 0 ? title_ : QString();
}

QString TFltField::GetRowText(int row) const
{
    Q_UNUSED(row);
    return QString();
}

bool TFltField::GetRowInverted(int row) const
{
    return row == 0 && GetInverted();
}

void TFltField::SetChecked(int row, bool on)
{
    if (row == 0)
        SetIsOn(on);
}

void TFltField::SetRowInverted(int row, bool on)
{
    // Inversion belongs to the whole field, so the request is carried out whatever row it comes
    // from.
    Q_UNUSED(row);
    SetInverted(on);
}

void TFltField::SetRowText(int row, const QString& text)
{
    Q_UNUSED(row);
    Q_UNUSED(text);
    Changed();
}

bool TFltField::HasPickList(int row) const
{
    return row == 0 && !choiceList_.isEmpty();
}

bool TFltField::HasEditButton(int row) const
{
    return row == 0 && hasEditButton_;
}

QString TFltField::GetCondition()
{
    return QString();
}

bool TFltField::IsOn() const
{
    // A group is on as soon as one sub-field is on; its own isOn_ counts only while it has no
    // sub-fields.
    if (!subs_.empty())
        return std::any_of(subs_.begin(), subs_.end(), [](const TFltField* f) { return f->IsOn(); });
    return isOn_;
}

void TFltField::SetIsOn(bool on)
{
    if (!subs_.empty()) {
        // Each sub-field reports its own change before the group does: with three plain
        // sub-fields, one call here gives four Changed calls and four filter notifications.
        for (TFltField* sub : subs_)
            sub->SetIsOn(on);
    } else {
        isOn_ = on;
    }
    Changed();
    NotifySetIsOn(on);
}

void TFltField::NotifySetIsOn(bool on)
{
    if (TDBFlt* f = OwnerFilter())
        f->DoSetIsOn(this, on);
}

void TFltField::SetInverted(bool on)
{
    if (on == inverted_)
        return;
    inverted_ = on;
    // Changing the inversion of a field that is off switches it on. SetIsOn calls Changed itself,
    // so the change is reported once on either path.
    if (IsOn())
        Changed();
    else
        SetIsOn(true);
}

QString TFltField::GetCaptionText()
{
    const QString text = GetRowText(0);
    return GetInverted() ? QStringLiteral("исключая ") + text : text;
}

bool TFltField::IsValidChar(int row, QChar ch) const
{
    Q_UNUSED(row);
    return !IsNumeric || ch == u'-' || ch.isDigit();
}

void TFltField::EditButtonClick(int row, const QPoint& screenPoint, const QString& text)
{
    Q_UNUSED(row);
    Q_UNUSED(screenPoint);
    Q_UNUSED(text);
}

void TFltField::BeforeDropDown(int row)
{
    Q_UNUSED(row);
    if (OnBeforeDropDown)
        OnBeforeDropDown(this);
}

bool TFltField::CanRestore() const
{
    if (!CanRestored)
        return false;
    if (!parent_)
        return true;
    // One restorable group anywhere up the chain is enough: an inner group with CanRestored off
    // does not block the field if the outer one has it on.
    for (const TFltField* g = parent_; g; g = g->parent_) {
        if (g->CanRestored)
            return true;
    }
    return false;
}

bool TFltField::SaveState(QStringList& lines)
{
    lines.clear();
    // Zoomed() is false for a kind that cannot zoom, so such a field saves 0 whatever zoomed_
    // holds.
    lines << QStringLiteral("Inverted=") + StateBool(inverted_) << QStringLiteral("Zoomed=") + StateBool(Zoomed())
          << QStringLiteral("UsrVisible=") + StateBool(usrVisible_);
    return true;
}

bool TFltField::LoadState(const QStringList& lines, bool& partial)
{
    QString value;
    if (FindStateValue(lines, QStringLiteral("Inverted"), value)) {
        // Converted even when CanInvert is off, so a malformed value still throws. The flags are
        // written directly, without SetInverted, so loading neither switches the field on nor
        // calls Changed.
        const bool inverted = StateStrToInt(value) != 0;
        if (CanInvert)
            inverted_ = inverted;
    } else {
        partial = true;
    }
    if (FindStateValue(lines, QStringLiteral("UsrVisible"), value))
        usrVisible_ = StateStrToInt(value) != 0;
    else
        partial = true;
    if (FindStateValue(lines, QStringLiteral("Zoomed"), value))
        zoomed_ = StateStrToInt(value) != 0;
    else
        partial = true;
    return true;
}

QString TFltField::GetAllFixSQL()
{
    QString sql = GetFixSQL();
    if (OnFixSQL)
        OnFixSQL(this, sql);
    return sql;
}

QString TFltField::GetSql()
{
    QString value;
    TReplaceSql replace = rsNone;
    if (OnSqlValue)
        OnSqlValue(this, GetQualifiedName(), value, replace);
    // The handler's text is final here: GetCondition is not called and the inversion is not
    // applied.
    if (replace == rsReplace)
        return value;
    QString result = GetCondition();
    // An empty condition means no restriction and stays empty, as there is nothing to negate.
    if (!result.isEmpty() && GetInverted())
        result = QStringLiteral("(NOT (") + result + QStringLiteral("))");
    // The value is joined as it stands and outside the NOT, so the handler brings its own
    // operator: an inverted "a=1" with " OR b=2" gives "((NOT (a=1)) OR b=2)".
    if (replace == rsAppend)
        result = u'(' + result + value + u')';
    return result;
}

QString TFltField::GetSqlCaption()
{
    QString caption = GetCaptionText();
    if (TDBFlt* f = OwnerFilter(); f && f->OnFieldSqlCaption)
        f->OnFieldSqlCaption(this, caption);
    return caption;
}

TDBFlt* TFltField::OwnerFilter() const
{
    for (const TFltField* f = this; f; f = f->parent_) {
        if (f->filter_)
            return f->filter_;
    }
    return nullptr;
}

int TFltField::Index() const
{
    // The group's list goes first, because a sub-field with a filter is still not in that filter's
    // fields_.
    const std::vector<TFltField*>* list = parent_ ? &parent_->subs_ : (filter_ ? &filter_->fields_ : nullptr);
    if (!list)
        return -1;
    const auto it = std::find(list->begin(), list->end(), this);
    return it == list->end() ? -1 : static_cast<int>(it - list->begin());
}

void TFltField::SetIndex(int position)
{
    std::vector<TFltField*>* list = parent_ ? &parent_->subs_ : (filter_ ? &filter_->fields_ : nullptr);
    const int current = Index();
    if (!list || current < 0)
        return;
    const int last = static_cast<int>(list->size()) - 1;
    // The target is the position after the move: in A B C D, moving A to 2 removes it first and
    // gives B C A D. Positions outside the list are pulled to its ends.
    const int target = std::clamp(position, 0, last);
    if (target == current)
        return;
    list->erase(list->begin() + current);
    list->insert(list->begin() + target, this);
    if (TDBFlt* f = OwnerFilter())
        f->NotifyChange();
}

void TFltField::SetFilter(TDBFlt* filter)
{
    // A sub-field may already have this filter, yet must still leave its group to become a
    // top-level field.
    if (filter_ == filter && !parent_)
        return;
    Detach();
    if (filter)
        filter->AddField(this);
}

void TFltField::SetParentField(TFltField* group)
{
    // Joining itself or one of its own descendants would close a loop in the parent links, and the
    // loops that climb them would not end. A null group passes this test for a sub-field and just
    // detaches it.
    if (group == parent_ || group == this || HasDescendant(group))
        return;
    Detach();
    if (!group)
        return;
    parent_ = group;
    filter_ = group->OwnerFilter();
    group->subs_.push_back(this);
    if (filter_)
        filter_->NotifyChange();
}

bool TFltField::HasDescendant(const TFltField* field) const
{
    if (!field)
        return false;
    // Climbs from the given field instead of searching the tree below; a field does not count as
    // its own descendant.
    for (const TFltField* p = field->parent_; p; p = p->parent_) {
        if (p == this)
            return true;
    }
    return false;
}

void TFltField::CheckRowIfChanged(bool changed, int row)
{
    if (changed && !GetChecked(row))
        SetChecked(row, true);
}

void TFltField::RaiseError(const QString& message)
{
    throw EFltError(message);
}

void TFltField::Repaint()
{
    if (TDBFlt* f = OwnerFilter())
        f->NotifyRepaint();
}

bool FindStateValue(const QStringList& lines, const QString& key, QString& value)
{
    if (lines.isEmpty() || key.isEmpty())
        return false;
    for (const QString& line : lines) {
        // Splitting at the first "=" keeps later ones in the value: "Key=a=b" gives "a=b". The
        // first matching line wins, and value stays untouched when none matches.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        if (QStringView(line).left(eq).compare(key, Qt::CaseInsensitive) == 0) {
            value = line.mid(eq + 1);
            return true;
        }
    }
    return false;
}

double StateStrToFloat(const QString& text)
{
    QString t = text.trimmed();
    t.remove(u' ');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw EFltError(QStringLiteral("\"%1\" не является числом").arg(text));
    return v;
}

int StateStrToInt(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // toInt also fails on overflow, so "3000000000" is reported like any other text that is no
    // integer.
    if (!ok)
        throw EFltError(QStringLiteral("\"%1\" не является целым числом").arg(text));
    return v;
}

TDateTime StateStrToDate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return TDateTime();
    // The calendar is checked too: "31.02.2024" has the right shape but gives an invalid date and
    // throws.
    const QDate date = QDate::fromString(t, u"dd.MM.yyyy");
    if (!date.isValid())
        throw EFltError(QStringLiteral("\"%1\" не является датой").arg(text));
    return TDateTime::FromQDate(date);
}

TDateTime StateStrToTime(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return TDateTime();
    const QTime time = QTime::fromString(t, u"HH:mm:ss");
    if (!time.isValid())
        throw EFltError(QStringLiteral("\"%1\" не является временем").arg(text));
    return TDateTime::FromTime(time.hour(), time.minute(), time.second());
}

QString StateTimeToStr(TDateTime value)
{
    // Midnight is written as an empty text, which StateStrToTime reads back as 0.
    if (value.IsZero())
        return QString();
    return value.ToQTime().toString(u"HH:mm:ss");
}

QString StateFloatToStr(double value)
{
    // Fixed notation for the values filters hold; the shortest form that
    // reads back unchanged otherwise.
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // Fixed notation would write 1e50 with 51 digits; the exponent form stays short, and
    // StateStrToFloat reads it as well.
    if (text.size() > 40)
        text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    return text == u"-0" ? QStringLiteral("0") : text;
}

QString StateBool(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}
