/*
 * Keeps a list of integers searchable by value and convertible to and from comma-separated text.
 * Storing methods call the base array and then clear sorted_, FillSequence and Sort set it, and
 * IndexOf relies on it to choose binary search. Remove, RemoveArray and Intersect find their
 * values through IndexOf. Assign and LoadFromDataSet both pass through SetCommaText, so they share
 * its strict conversion and its clearing on failure.
 */
#include "libmain/containers/intarray.h"

#include "libmain/containers/bookmarkstr.h"
#include "libmain/db/columntypes.h"
#include "libmain/db/lwquery.h"
#include "platform/dialogs.h"

#include "libmain/containers/intconv.h"

#include <algorithm>

void TIntArray::SetItem(int Index, int Value)
{
    TGrowArray::SetItem(Index, Value);
    sorted_ = false;
}

void TIntArray::SetCount(int N)
{
    TGrowArray::SetCount(N);
    sorted_ = false;
}

void TIntArray::Add(int Value)
{
    Append(Value);
    sorted_ = false;
}

void TIntArray::AddValues(const QList<int>& Values)
{
    for (int v : Values)
        Add(v);
}

void TIntArray::Delete(int Index)
{
    CheckIndex(Index);
    if (count_ == 1) {
        TGrowArray::Clear();
        return;
    }
    // Closing the gap keeps the items in order, so sorted_ stays as it was.
    std::copy(items_.begin() + Index + 1, items_.begin() + count_, items_.begin() + Index);
    // The vacated slot is zeroed because slots beyond Count must hold 0.
    items_[size_t(--count_)] = 0;
}

void TIntArray::Remove(int Value)
{
    const int index = IndexOf(Value);
    if (index >= 0)
        Delete(index);
}

void TIntArray::Clear()
{
    TGrowArray::Clear();
    sorted_ = false;
}

int TIntArray::IndexOf(int Value) const
{
    const auto begin = items_.begin();
    const auto end = items_.begin() + count_;
    if (sorted_) {
        // lower_bound gives the first item not less than Value, so equality must still be checked:
        // 4 in 1, 3, 5 stops at 5 and yields -1.
        const auto it = std::lower_bound(begin, end, Value);
        return it != end && *it == Value ? int(it - begin) : -1;
    }
    const auto it = std::find(begin, end, Value);
    return it != end ? int(it - begin) : -1;
}

void TIntArray::FillSequence()
{
    for (int i = 0; i < count_; ++i)
        items_[size_t(i)] = i;
    sorted_ = true;
}

void TIntArray::Sort(bool ByAbs)
{
    const auto begin = items_.begin();
    const auto end = items_.begin() + count_;
    // Widening to 64 bits lets the absolute value of the smallest int be taken without overflow.
    if (ByAbs)
        std::sort(begin, end, [](int a, int b) { return qAbs(qint64(a)) < qAbs(qint64(b)); });
    else
        std::sort(begin, end);
    // Sorting by absolute value leaves -1, 2 ascending but 1, -3 not, so the plain order is tested
    // again.
    sorted_ = count_ > 0 && (!ByAbs || std::is_sorted(begin, end));
}

QString TIntArray::GetCommaText() const
{
    return IntsToCommaText(Values());
}

void TIntArray::SetCommaText(const QString& Text)
{
    Clear();
    try {
        QString item;
        for (QChar ch : Text) {
            if (ch == ',') {
                Add(StrToIntStrict(item.trimmed()));
                item.clear();
            } else {
                item += ch;
            }
        }
        // Text after the last comma: "1,2," leaves none and is accepted, while "1, " leaves a
        // blank that trims to empty and throws.
        if (!item.isEmpty())
            Add(StrToIntStrict(item.trimmed()));
    } catch (...) {
        Clear();
        throw;
    }
}

void TIntArray::Assign(const TIntArray& Source)
{
    if (&Source == this)
        return;
    SetCommaText(Source.GetCommaText());
    sorted_ = Source.sorted_;
}

void TIntArray::AddArray(const TIntArray& Other)
{
    AddValues(Other.Values());
}

void TIntArray::RemoveArray(const TIntArray& Other)
{
    // Values returns a copy, so passing this array itself empties it without disturbing the loop.
    for (int v : Other.Values())
        Remove(v);
}

void TIntArray::Intersect(const TIntArray& Other)
{
    QList<int> kept;
    for (int v : Other.Values())
        if (IndexOf(v) >= 0)
            kept << v;
    // The matches are collected first because IndexOf searches the items cleared here: 1, 2, 3
    // with 3, 3, 5 gives 3, 3.
    Clear();
    AddValues(kept);
    sorted_ = false;
}

QList<int> TIntArray::Values() const
{
    return QList<int>(items_.begin(), items_.begin() + count_);
}

void TIntArray::LoadFromDataSet(TLwQuery* DataSet, const QString& FieldName, const QStringList* Bookmarks)
{
    if (!DataSet || FieldName.isEmpty() || !DataSet->Active())
        return;
    const int column = DataSet->FindField(FieldName);
    if (column < 0) {
        ShowError(QStringLiteral("Несуществующее поле ") + FieldName);
        return;
    }
    switch (ColumnFieldType(DataSet->Result(), column)) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    // The server gives bigint where the original gave int (counts, sums of
    // integers); a value past 32 bits still fails the strict conversion.
    case ftLargeint:
        break;
    default:
        ShowError(QStringLiteral("Нецелый тип поля ") + FieldName);
        return;
    }
    const QString kept = GetBookmarkStr(*DataSet);
    QString text;
    auto addRow = [&] { text += DataSet->Field(column).AsString() + u','; };
    if (Bookmarks) {
        for (const QString& bookmark : *Bookmarks) {
            if (GotoBookmarkStr(*DataSet, bookmark))
                addRow();
        }
    } else {
        for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
            addRow();
    }
    // Restoring the position before the conversion keeps it in place even when SetCommaText
    // throws.
    GotoBookmarkStr(*DataSet, kept);
    text.chop(1);
    SetCommaText(text);
}
