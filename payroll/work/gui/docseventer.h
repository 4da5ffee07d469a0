#pragma once

#include "libmain/comp/lwcontroleventer.h"

class TLwFldSqlLookup;

// Shows an order key in an order field: its number in the editor and
// "от <date> <comment>" beside it. Given a kind, a typed number is looked
// up among the documents of that kind (of the current place for the task
// input documents), and the button of a transfer documents' field chooses
// in their book.
class TDocsEventer : public TLwFldSqlLookupEventer {
    Q_OBJECT

public:
    explicit TDocsEventer(int kind = 0, QObject* owner = nullptr) : TLwFldSqlLookupEventer(owner), kind_(kind) {}
    int Kind() const { return kind_; }
    void GetTexts(int code, QString& text, QString& displayText) override;
    void BeforeOpenDataSet() override;
    void ButtonClick() override;

protected:
    TLwFldSqlLookup* Lookup() const;
    // The chosen key goes into the field and shows.
    void Take(int key);

private:
    int kind_;
};

// The order field of a task: the button opens the list of the task input
// documents to choose one, filtered by the typed number and standing on the
// task's order.
class TDocsOrdInputEventer : public TDocsEventer {
    Q_OBJECT

public:
    explicit TDocsOrdInputEventer(QObject* owner = nullptr);
    void ButtonClick() override;
};

// Makes the editor a field of documents of the eventer's kind: the key is
// the document's ID, the number is shown and typed, the button chooses. The
// editor owns the eventer.
void SetupDocLookup(TLwFldSqlLookup* lookup, TDocsEventer* eventer);
