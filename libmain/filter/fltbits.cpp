/*
 * Holds a set of coded items parsed from "name;code" lines and turns the checked ones into a WHERE
 * condition. SetChoiceList builds items_ and order_ together, so it has to run before items are
 * checked or a state is loaded: both find items by code and add none. Row 0 stands for the whole
 * field, and rows from 1 reach their item through order_. The methods that change a check also
 * update isOn_ and end with Changed.
 */
#include "libmain/filter/fltbits.h"

#include "libmain/util/strutils.h"

#include <algorithm>

TFltBits::TFltBits(QObject* owner) : TFltField(owner)
{
    kind_ = fkBits;
    canZoom_ = true;
    CanInvert = false;
}

void TFltBits::SetChoiceList(const QStringList& list)
{
    // Parsed into a local vector first, so an error in a later line leaves items_, order_ and the
    // stored list as they were.
    std::vector<Item> items;
    items.reserve(static_cast<size_t>(list.size()));
    for (int i = 0; i < list.size(); ++i) {
        const QString& line = list.at(i);
        const qsizetype semicolon = line.indexOf(u';');
        bool ok = false;
        // Without a semicolon toInt is not called and ok stays false, so a missing code and a
        // malformed one end in the same error. "Red;4" gives 4; "a;b;4" fails, because everything
        // after the first semicolon must be the number.
        const int code = semicolon < 0 ? 0 : line.mid(semicolon + 1).trimmed().toInt(&ok);
        if (!ok)
            RaiseError(QStringLiteral("В строке %1 ошибка. Формат ввода: \"name;code\"").arg(i));
        items.push_back({code, false});
    }
    TFltField::SetChoiceList(list);
    items_ = std::move(items);
    // RowItem indexes items_ through order_, so both must have the same length; the rows start in
    // the order of the list.
    order_.resize(items_.size());
    for (size_t i = 0; i < order_.size(); ++i)
        order_[i] = static_cast<int>(i);
}

// An unknown code changes no item, yet isOn_ is still recomputed and Changed still called.
// Unchecking the last checked item switches the field off.
void TFltBits::SetItemChecked(int code, bool checked)
{
    const auto it = std::find_if(items_.begin(), items_.end(), [code](const Item& item) { return item.code == code; });
    if (it != items_.end())
        it->checked = checked;
    isOn_ = AnyChecked();
    Changed();
}

// The reference points into items_ and dies with the next SetChoiceList. Setting checked through
// it updates neither isOn_ nor the listeners; SetItemChecked does both.
TFltBits::Item& TFltBits::FindItem(int code)
{
    const auto it = std::find_if(items_.begin(), items_.end(), [code](const Item& item) { return item.code == code; });
    if (it == items_.end())
        RaiseError(QStringLiteral("FltBits: элемент с кодом %1 не найден.").arg(code));
    return *it;
}

QString TFltBits::GetItemName(int index) const
{
    const QString& line = ChoiceList().at(index);
    const qsizetype semicolon = line.indexOf(u';');
    return semicolon < 0 ? line : line.left(semicolon);
}

QString TFltBits::GetItemCodeText(int index) const
{
    const QString& line = ChoiceList().at(index);
    const qsizetype semicolon = line.indexOf(u';');
    return semicolon < 0 ? QString() : line.mid(semicolon + 1);
}

bool TFltBits::AnyChecked() const
{
    return std::any_of(items_.begin(), items_.end(), [](const Item& item) { return item.checked; });
}

// Null for row 0 and for rows past the end, which callers must test. Row 3 reads order_[2] and
// then that item.
TFltBits::Item* TFltBits::RowItem(int row)
{
    if (row < 1 || row > static_cast<int>(order_.size()))
        return nullptr;
    return &items_[static_cast<size_t>(order_[static_cast<size_t>(row - 1)])];
}

const TFltBits::Item* TFltBits::RowItem(int row) const
{
    return const_cast<TFltBits*>(this)->RowItem(row);
}

bool TFltBits::GetChecked(int row) const
{
    if (row == 0)
        return AnyChecked();
    const Item* item = RowItem(row);
    return item && item->checked;
}

QString TFltBits::GetRowTitle(int row) const
{
    if (row == 0 || !RowItem(row))
        return TFltField::GetRowTitle(row);
    return GetItemName(order_[static_cast<size_t>(row - 1)]);
}

QString TFltBits::GetRowText(int row) const
{
    if (row != 0)
        return QString();
    QString names;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].checked)
            AppendSep(names, QStringLiteral(";"), GetItemName(static_cast<int>(i)));
    }
    return u'[' + names + u']';
}

// Row 0 sets every item alike; a detail row sets its own, and the field stays on while another
// item is checked. A row out of range changes nothing but still reports a change.
void TFltBits::SetChecked(int row, bool on)
{
    if (row == 0) {
        for (Item& item : items_)
            item.checked = on;
        isOn_ = on;
    } else if (Item* item = RowItem(row)) {
        item->checked = on;
        isOn_ = on || AnyChecked();
    }
    Changed();
}

void TFltBits::SetRowText(int row, const QString& text)
{
    Q_UNUSED(row);
    Q_UNUSED(text);
}

bool TFltBits::HasPickList(int row) const
{
    Q_UNUSED(row);
    return false;
}

// Goes through row 0 so that the items follow the switch: switching on checks all of them,
// switching off clears them all.
void TFltBits::SetIsOn(bool on)
{
    SetChecked(0, on);
}

QString TFltBits::GetCondition()
{
    if (!AnyChecked())
        return QString();
    QString column = GetQualifiedName();
    if (Mask != 0)
        column = QStringLiteral("(%1 & %2)").arg(column).arg(Mask);
    QString text;
    if (AsList) {
        for (const Item& item : items_) {
            if (!item.checked)
                continue;
            // The wrapped column stays in use for the items after this one, so codes 0 and 2 give
            // COALESCE(c,0)=0 OR COALESCE(c,0)=2; a NULL still matches only the 0.
            if (item.code == 0 && IsNull)
                column = QStringLiteral("COALESCE(") + column + QStringLiteral(",0)");
            AppendSep(text, QStringLiteral(" OR "), column + u'=' + QString::number(item.code));
        }
    } else {
        int mask = 0;
        for (const Item& item : items_) {
            if (item.checked)
                mask |= item.code;
        }
        // Happens when 0 is the only checked code: a test against an empty mask would select no
        // row. Codes 1 and 4 give the mask 5, which a column value of 6 passes because 6 & 5 is 4.
        if (mask == 0)
            RaiseError(QStringLiteral("TFltBits: Внутренняя ошибка"));
        // The mask as a decimal literal: PostgreSQL has no 0x form for
        // integers of the column's type.
        text = QStringLiteral("(%1 & %2)<>0").arg(column).arg(mask);
    }
    // The parentheses keep the OR together when the conditions of several fields are joined by
    // AND.
    return u'(' + text + u')';
}

bool TFltBits::SaveState(QStringList& lines)
{
    TFltField::SaveState(lines);
    QString values;
    // Unchecked items are written too: LoadState touches just the codes it reads, so an omitted
    // one would keep its present check.
    for (const Item& item : items_)
        AppendSep(values, QStringLiteral(";"), QString::number(item.code) + u',' + StateBool(item.checked));
    lines << QStringLiteral("Values=") + values;
    return true;
}

bool TFltBits::LoadState(const QStringList& lines, bool& partial)
{
    TFltField::LoadState(lines, partial);
    QString values;
    if (!FindStateValue(lines, QStringLiteral("Values"), values)) {
        partial = true;
    } else {
        for (const QString& pair : values.split(u';', Qt::SkipEmptyParts)) {
            const qsizetype comma = pair.indexOf(u',');
            // Unlike the other keys these are read leniently: a code or flag
            // that is no number counts as 0 and does not stop the load.
            const int code = pair.left(comma).trimmed().toInt();
            // A pair without a comma is read whole as the code, since left(-1) returns the full
            // string, and its item is unchecked.
            const int flag = comma < 0 ? 0 : pair.mid(comma + 1).trimmed().toInt();
            SetItemChecked(code, flag != 0);
        }
    }
    Changed();
    return true;
}
