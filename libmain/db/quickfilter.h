#pragma once

#include "libmain/db/lwquery.h"

#include <QList>
#include <QString>

#include <memory>

class TLwFilterItems;

// The quick text filter of one query: the rows whose display text of one of
// the listed fields contains the filter text. Owned by TLwFilterItems; freed
// with its query.
class TLwFilterItem : public TLwQueryObserver {
public:
    TLwFilterItem(TLwFilterItems* owner, TLwQuery* query);
    // Takes its record filter off the query (filtering switched off).
    ~TLwFilterItem() override;
    TLwFilterItem(const TLwFilterItem&) = delete;
    TLwFilterItem& operator=(const TLwFilterItem&) = delete;

    TLwQuery* Query() const { return query_; }
    QString FieldNames; // ";"-separated
    QString FilterText; // upper case; cleared when the query closes

    // The record filter: an empty filter text accepts every row; otherwise a
    // row is accepted as soon as one listed field's display text, upper-cased,
    // with non-breaking spaces as blanks and trimmed, contains the filter
    // text. A listed field the query lacks counts as a match when it is the
    // only one listed.
    bool FilterRecord(const TLwQuery& query) const;

    void QueryClosed(TLwQuery& query) override;
    void QueryDestroyed(TLwQuery& query) override;

private:
    friend class TLwFilterItems;
    TLwFilterItems* owner_;
    TLwQuery* query_;
    bool installed_ = false; // FilterRecord is the query's record filter
};

// The program's quick filters, one item per query.
class TLwFilterItems {
public:
    TLwFilterItems() = default;
    ~TLwFilterItems();
    TLwFilterItems(const TLwFilterItems&) = delete;
    TLwFilterItems& operator=(const TLwFilterItems&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    TLwFilterItem* FindItem(const TLwQuery* query) const;
    // Filters the query's rows by text in the fields. Nothing happens without
    // a query, nor when it has no item yet and is already filtered by other
    // means. Empty text or a single blank removes the filter. The query stays
    // on its current row when that row passes the new filter, else it stands
    // on the first row that passes.
    void SetFilter(const QString& text, const QString& fieldNames, TLwQuery* query);
    // Frees the item (its query's filter taken off).
    void Remove(TLwFilterItem* item);

private:
    std::vector<std::unique_ptr<TLwFilterItem>> items_;
};

// The program-wide set, made on first use.
TLwFilterItems& LwFilterItems();

// LwFilterItems().SetFilter(text, fieldNames, query).
void SetQuickFilter(const QString& text, const QString& fieldNames, TLwQuery* query);

// The rows a user sees: 0 for a closed query (or none); with a record filter
// in force the accepted rows, counted one by one, the position put back
// afterwards, also when the filter throws; else RecordCount().
int CountFilteredRecords(TLwQuery* query);

// The field's own text, bypassing its display-text handler.
void CallFieldGetText(const TLwField& field, QString& text, bool displayText);

// Rewrites the display text of the listed fields (";"-separated) of a query:
// each gets FieldGetText as its display-text handler, which takes the field's
// own text (CallFieldGetText) and lets DoGetText rewrite it. The handlers
// are set again whenever the query opens (DataSetOpened) and taken off when
// the component moves to another query or is destroyed; a destroyed query is
// forgotten.
class TFieldGetText : public TLwQueryObserver {
public:
    TFieldGetText() = default;
    ~TFieldGetText() override;
    TFieldGetText(const TFieldGetText&) = delete;
    TFieldGetText& operator=(const TFieldGetText&) = delete;

    TLwQuery* DataSet() const { return dataSet_; }
    void SetDataSet(TLwQuery* query);
    const QString& FieldNames() const { return fieldNames_; }
    void SetFieldNames(const QString& names);

    void QueryOpened(TLwQuery& query) override;
    void QueryDestroyed(TLwQuery& query) override;

protected:
    virtual void HookField(const QString& fieldName);
    // Rewrites text, which holds the field's own text; the base leaves it.
    virtual void DoGetText(const TLwField& field, QString& text, bool displayText);
    virtual void DataSetOpened();
    void FieldGetText(const TLwField& field, QString& text, bool displayText);

private:
    void HookFields();
    void UnhookFields();

    TLwQuery* dataSet_ = nullptr;
    QString fieldNames_;
};
