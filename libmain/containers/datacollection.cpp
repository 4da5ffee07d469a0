#include "libmain/containers/datacollection.h"

#include "libmain/containers/intconv.h"
#include "libmain/containers/objlist.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "platform/pg/pgresult.h"

namespace {

int CompareKeys(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

// "%.10d": at least ten digits, the sign before them. Written by hand: every
// item of a dictionary takes a key as it is read, and the formatted print
// cost more than the rest of the item.
QString IntKey(int N)
{
    char16_t digits[11];
    int at = 11;
    // Through the magnitude as unsigned, so that the least int has one too.
    unsigned magnitude = N < 0 ? 0u - unsigned(N) : unsigned(N);
    do {
        digits[--at] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (at > 1)
        digits[--at] = u'0';
    if (N < 0)
        digits[--at] = u'-';
    return QString(reinterpret_cast<const QChar*>(digits + at), 11 - at);
}

} // namespace

int TDataItem::GetKeyInt() const
{
    return StrToIntStrict(Key);
}

void TDataItem::SetKeyInt(int N)
{
    Key = IntKey(N);
}

void TDataItem::ReadFields(const QVariantList&)
{}

TDataCollection::TDataCollection(TItemClass ItemClass)
    : itemClass_(std::move(ItemClass)), query_(std::make_unique<TLwQuery>(GetCurDatabaseName()))
{}

TDataCollection::~TDataCollection() = default;

bool TDataCollection::Load()
{
    TLwQuery& q = *query_;
    q.Close();
    struct CloseAtEnd {
        TLwQuery& q;
        ~CloseAtEnd() { q.Close(); }
    } closeAtEnd{q};
    PrepareQuery();
    RunQuery(&q, true);
    QList<int> columns;
    for (const QString& name : FieldNames.split(u';', Qt::SkipEmptyParts)) {
        if (!name.trimmed().isEmpty())
            columns << q.FieldByName(name.trimmed()).Index();
    }
    // Codes, flags and keys are most of what a dictionary holds: a smallint
    // or integer is read straight from the server's text into the int the
    // query would give, without building its text first.
    const PgResult& rows = q.Result();
    std::vector<bool> small(size_t(columns.size()));
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const unsigned type = rows.ColumnTypeOid(columns[i]);
        small[size_t(i)] = type == PgOid::kInt2 || type == PgOid::kInt4;
    }
    Clear();
    for (q.First(); !q.Eof(); q.Next()) {
        FieldList.clear();
        const int row = q.RecNo() - 1;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            qint64 value = 0;
            if (small[size_t(i)] && !rows.IsNullAt(row, columns[i])
                && rows.IntegerAt(row, columns[i], PgResult::Kind::Integer, value))
                FieldList << QVariant(int(value));
            else
                FieldList << q.ValueAt(columns[i]);
        }
        AddItem();
    }
    return true;
}

TDataItem* TDataCollection::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return items_[size_t(Index)].get();
}

void TDataCollection::Clear()
{
    items_.clear();
    LastIndex = -1;
}

void TDataCollection::Delete(int Index)
{
    GetItem(Index);
    items_.erase(items_.begin() + Index);
    LastIndex = -1;
}

TDataItem* TDataCollection::AddItem()
{
    items_.push_back(itemClass_());
    TDataItem* item = items_.back().get();
    item->ReadFields(FieldList);
    return item;
}

bool TDataCollection::Find(const QString& Key, int& Index)
{
    Index = -1;
    if (!Sorted) {
        for (int i = 0; i < Count(); ++i) {
            if (CompareKeys(items_[size_t(i)]->Key, Key) == 0) {
                Index = i;
                return true;
            }
        }
        return false;
    }
    if (items_.empty())
        return false;
    if (LastIndex >= 0 && LastIndex < Count() && CompareKeys(items_[size_t(LastIndex)]->Key, Key) == 0) {
        Index = LastIndex;
        return true;
    }
    int low = 0;
    int high = Count() - 1;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        const int c = CompareKeys(Key, items_[size_t(mid)]->Key);
        if (c == 0) {
            Index = mid;
            LastIndex = mid;
            return true;
        }
        if (c < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return false;
}

bool TDataCollection::FindInt(int N, int& Index)
{
    return Find(IntKey(N), Index);
}
