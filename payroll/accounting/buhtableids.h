#pragma once

#include "libmain/db/quickfilter.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TLwQuery;

// One kind of source document a posting may come from: the value stored in
// BUHPROV.Table_Id, the table its documents live in, the name users see and,
// for a line kind, the kind of its header document.
class TTableIdItem {
public:
    TTableIdItem(QString tableId, QString tableName, QString headId, QString caption);
    virtual ~TTableIdItem() = default;

    QString TableId;
    QString Caption;
    QString TableName;
    QString HeadId;

    // Replaces lines by the SELECT of the document key of this kind (columns
    // Id, DateDoc, NumDoc, SumDoc, Comm, one row); lines stay as they are
    // when the kind has no document to show.
    virtual void BuildDocSql(QStringList& lines, int key) const;
};

// The kinds in registration order; identifiers compared without regard to
// case.
class TTableIdList {
public:
    // Throws Exception "TableId \"<id>\" - уже есть" for an identifier
    // already registered.
    TTableIdItem* Add(std::unique_ptr<TTableIdItem> item);
    TTableIdItem* Add(const QString& tableId, const QString& tableName, const QString& headId, const QString& caption);
    TTableIdItem* Find(const QString& tableId) const; // nullptr when unknown
    int Count() const { return int(items_.size()); }
    TTableIdItem* Item(int index) const { return items_.at(size_t(index)).get(); }
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TTableIdItem>> items_;
};

// The accounting section's kinds: the 29 kinds of the accounting modules
// that share the database, registered on first use.
TTableIdList& BuhTableIds();
void RegisterTableIds(TTableIdList& list);

// Whether the document Key of the kind still exists. An empty kind has no
// document (false); the kinds the program can look up are read from their
// tables, every other kind answers true, and so does a kind whose table this
// database does not have (its module keeps the documents elsewhere).
bool DocExists(TLwQuery* query, const QString& tableId, int key);

// Writes the counterparty name of the document into NameColumn of every row
// of the work table whose KindColumn is the kind, taking the document by
// KeyColumn. Kinds without a counterparty, or whose tables this database
// lacks, change nothing.
void FillDocCounterparty(TLwQuery* query, const QString& tableId, const QString& table, const QString& kindColumn,
                         const QString& keyColumn, const QString& nameColumn);
// The statement FillDocCounterparty runs; empty for kinds without one.
QString DocCounterpartySql(const QString& tableId, const QString& table, const QString& kindColumn,
                           const QString& keyColumn, const QString& nameColumn);

// The text of a Table_Id field: the caption of its kind; with ShowHead, a
// line kind shows its header kind and the kind without a document nothing.
class TTableIdGetText : public TFieldGetText {
public:
    bool ShowHead = false;
    // The text for one stored value (unknown values as stored).
    QString TextOf(const QString& tableId) const;

protected:
    void DoGetText(const TLwField& field, QString& text, bool displayText) override;
};

// TypeBalance: 0 "АКТ", 1 "ПАС", 2 "А/П", 3 "ЗАБ", anything else nothing.
class TBalanceGetText : public TFieldGetText {
public:
    static QString TextOf(const QVariant& value);

protected:
    void DoGetText(const TLwField& field, QString& text, bool displayText) override;
};

// An account shown with its КБК and КОСГУ: <КБК>-<account>-<КОСГУ>, the
// account's third part first, empty parts left out.
class TAccGetText : public TFieldGetText {
public:
    QString CbcField;
    QString CosguField;

protected:
    void DoGetText(const TLwField& field, QString& text, bool displayText) override;
};

// The account field of the query shown with the КБК and КОСГУ fields (empty
// names: none).
std::unique_ptr<TAccGetText> NewAccGetText(TLwQuery* query, const QString& field, const QString& cbcField = QString(),
                                           const QString& cosguField = QString());
// The branch columns of a postings query (DebReg, CreReg, Reg, those it
// has) shown as "code - name".
void ShowPostingCouNames(TLwQuery* query);
