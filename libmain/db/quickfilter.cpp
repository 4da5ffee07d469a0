/*
 * Narrows a query's rows to those containing a typed text and rewrites the display text of chosen
 * fields. SetFilter finds or makes the query's item, then installs a handler that sends each row
 * to FilterRecord. TFieldGetText works the same way through per-field handlers. Both kinds of
 * handler hold raw pointers to their owner, so the owner takes them off before it dies, and both
 * observe the query to forget it once it is destroyed.
 */
#include "libmain/db/quickfilter.h"

#include <algorithm>

namespace {

QString NormalizedText(QString text)
{
    // A displayed "1 250" with a non-breaking space is thus found by typing an ordinary blank.
    return text.toUpper().replace(QChar(0x00A0), u' ').trimmed();
}

} // namespace

TLwFilterItem::TLwFilterItem(TLwFilterItems* owner, TLwQuery* query) : owner_(owner), query_(query)
{
    query_->AttachObserver(this);
}

TLwFilterItem::~TLwFilterItem()
{
    if (!query_)
        return;
    query_->DetachObserver(this);
    if (installed_) {
        // The query outlives the item: leave it no predicate that points here.
        query_->SetFiltered(false);
        query_->OnFilterRecord = nullptr;
    }
}

bool TLwFilterItem::FilterRecord(const TLwQuery& query) const
{
    if (FilterText.isEmpty())
        return true;
    // With "Name;Code" and no Name column, Code alone decides; if both are missing, no row passes.
    const QStringList names = FieldNames.split(u';', Qt::SkipEmptyParts);
    for (const QString& name : names) {
        const int column = query.FindField(name.trimmed());
        if (column < 0) {
            if (names.size() == 1)
                return true;
            continue;
        }
        if (NormalizedText(query.Field(column).DisplayText()).contains(FilterText))
            return true;
    }
    return false;
}

void TLwFilterItem::QueryClosed(TLwQuery&)
{
    // A handler still installed now accepts every row until SetFilter gives it a new text.
    FilterText.clear();
}

void TLwFilterItem::QueryDestroyed(TLwQuery&)
{
    // Cleared first: Remove deletes this item, and its destructor must not touch the dying query.
    // Nothing may follow that call.
    query_ = nullptr;
    owner_->Remove(this);
}

TLwFilterItems::~TLwFilterItems() = default;

TLwFilterItem* TLwFilterItems::FindItem(const TLwQuery* query) const
{
    for (const auto& item : items_)
        if (item->Query() == query)
            return item.get();
    return nullptr;
}

void TLwFilterItems::SetFilter(const QString& text, const QString& fieldNames, TLwQuery* query)
{
    if (!query)
        return;
    TLwFilterItem* item = FindItem(query);
    if (!item) {
        if (query->Filtered())
            return;
        items_.push_back(std::make_unique<TLwFilterItem>(this, query));
        // The pointer stays valid when the vector grows, since only the owning pointers move.
        item = items_.back().get();
    }
    item->FieldNames = fieldNames;
    item->FilterText = text.toUpper();
    // A removed filter passes every row, the current one included.
    const bool filtering = !text.isEmpty() && text != QStringLiteral(" ");
    // The current row is judged before the filter changes, while the query still stands on it.
    const bool onRow = query->Active() && !query->Eof();
    const bool matched = onRow && (!filtering || item->FilterRecord(*query));
    const int recNo = query->RecNo();

    // Switched off while the handler is replaced, so filtering restarts with the new one in place.
    query->SetFiltered(false);
    if (filtering) {
        query->OnFilterRecord = [item](const TLwQuery& q) { return item->FilterRecord(q); };
        item->installed_ = true;
        query->SetFiltered(true);
    } else {
        query->OnFilterRecord = nullptr;
        item->installed_ = false;
    }
    if (matched)
        query->SetRecNo(recNo);
}

void TLwFilterItems::Remove(TLwFilterItem* item)
{
    auto it = std::find_if(items_.begin(), items_.end(), [item](const auto& p) { return p.get() == item; });
    if (it != items_.end())
        items_.erase(it);
}

TLwFilterItems& LwFilterItems()
{
    static TLwFilterItems items;
    return items;
}

void SetQuickFilter(const QString& text, const QString& fieldNames, TLwQuery* query)
{
    LwFilterItems().SetFilter(text, fieldNames, query);
}

int CountFilteredRecords(TLwQuery* query)
{
    if (!query || !query->Active())
        return 0;
    if (!query->Filtered() || !query->OnFilterRecord)
        return query->RecordCount();
    // Restores the position from its destructor, which also runs when a filter handler throws
    // during the count.
    struct Restore {
        TLwQuery* query;
        int recNo;
        ~Restore() { query->SetRecNo(recNo); }
    } restore{query, query->RecNo()};
    int count = 0;
    for (query->First(); !query->Eof(); query->Next())
        ++count;
    return count;
}

void CallFieldGetText(const TLwField& field, QString& text, bool)
{
    // DisplayText() here would lead back into the handler that asks for this text.
    text = field.AsString();
}

TFieldGetText::~TFieldGetText()
{
    SetDataSet(nullptr);
}

void TFieldGetText::SetDataSet(TLwQuery* query)
{
    if (dataSet_ == query)
        return;
    if (dataSet_) {
        UnhookFields();
        dataSet_->DetachObserver(this);
    }
    dataSet_ = query;
    if (dataSet_) {
        dataSet_->AttachObserver(this);
        HookFields();
    }
}

void TFieldGetText::SetFieldNames(const QString& names)
{
    // Handlers come off under the old names: going from "A;B" to "B;C" would otherwise leave A
    // hooked.
    if (dataSet_)
        UnhookFields();
    fieldNames_ = names;
    if (dataSet_)
        HookFields();
}

void TFieldGetText::QueryOpened(TLwQuery&)
{
    DataSetOpened();
}

void TFieldGetText::QueryDestroyed(TLwQuery&)
{
    // The handlers go with the query, so none are taken off here.
    dataSet_ = nullptr;
}

void TFieldGetText::HookField(const QString& fieldName)
{
    dataSet_->SetOnGetText(fieldName, [this](const TLwField& field, QString& text, bool displayText) {
        FieldGetText(field, text, displayText);
    });
}

void TFieldGetText::DoGetText(const TLwField&, QString&, bool)
{}

void TFieldGetText::DataSetOpened()
{
    HookFields();
}

void TFieldGetText::FieldGetText(const TLwField& field, QString& text, bool displayText)
{
    // The field's own text must be in place first, as DoGetText edits it.
    CallFieldGetText(field, text, displayText);
    DoGetText(field, text, displayText);
}

void TFieldGetText::HookFields()
{
    for (const QString& name : fieldNames_.split(u';', Qt::SkipEmptyParts))
        if (!name.trimmed().isEmpty())
            HookField(name.trimmed());
}

void TFieldGetText::UnhookFields()
{
    for (const QString& name : fieldNames_.split(u';', Qt::SkipEmptyParts))
        dataSet_->SetOnGetText(name.trimmed(), nullptr);
}
