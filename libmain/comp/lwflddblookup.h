#pragma once

#include "libmain/comp/lwflddropdown.h"
#include "libmain/comp/typesearchlist.h"

#include <QHash>
#include <QTableView>
#include <QVariant>

#include <functional>

class TLwDataSet;
class TLwDataSource;
class TLwDBGridModel;
class TLwFldDBLookupCustom;
class TLwQuery;

// May refuse the row chosen in the list (accept := false).
using TLwCloseUpAcceptEvent = std::function<void(QObject* sender, bool& accept)>;

// The pop-up list of the dataset lookups: the rows of the lookup's dataset
// with the list fields as columns. It never takes the focus: the editor hands
// it the keys. Its current row is the dataset's current row; a typed
// character searches the rows by the start of the edit field's text; a mouse
// release closes the list, accepting inside it.
class TPopupDataList_ : public QTableView {
    Q_OBJECT
public:
    explicit TPopupDataList_(TLwFldDBLookupCustom* editor);

    TLwDBGridModel* Model() const { return model_; }
    // The columns shown: the fields named, separated by ";".
    void SetListFields(const QString& names, const QHash<QString, int>& displayWidths);
    // Binds the list to a source (nullptr: unbound).
    void SetListSource(TLwDataSource* source);
    // Highlights the row of the dataset's current row (-1: none).
    void ShowRow(int row);
    // The column searched by typed characters; each opening starts a new
    // search.
    int SearchColumn = 0;
    void ResetSearch() { search_.Reset(); }
    // Milliseconds of a steady clock (tests set their own).
    std::function<qint64()> Clock;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    TLwFldDBLookupCustom* editor_;
    TLwDBGridModel* model_;
    TTypedSearch search_;
};

// A lookup over the rows of any dataset (DropDownDataSet): the list under the
// editor shows the rows, the editor shows the EditFieldName text of the row
// chosen and keeps its key (DropDownKeyName, one field or several separated
// by ";") in KeyValue; the bound record's field(s) named in FieldName take
// the key. The dataset is opened on first need and stays open.
class TLwFldDBLookupCustom : public TLwFldDropDownCustom {
    Q_OBJECT
public:
    explicit TLwFldDBLookupCustom(QWidget* parent = nullptr);
    ~TLwFldDBLookupCustom() override;

    TPopupDataList_* PopupList() const { return list_; }

    // The rows offered (not owned; a destroyed dataset is forgotten).
    TLwDataSet* DropDownDataSet() const { return dataSet_; }
    void SetDropDownDataSet(TLwDataSet* dataSet);
    // Its TLwQuery, or nullptr.
    TLwQuery* GetDropDownQuery() const;

    QString DropDownFieldNames() const { return dropDownFieldNames_; }
    // Kept only when it differs without regard to case.
    void SetDropDownFieldNames(const QString& names);
    QString DropDownKeyName;
    QString ListKeyName;
    QString EditFieldName;
    // ListKeyName, or DropDownKeyName when that is empty.
    QString GetListKeyName() const;

    // Enter on an empty text still resolves.
    bool DropDownOnEmpty = true;
    // Enter resolves the typed text against the rows.
    bool DropDownOnEnter = false;

    TLwCloseUpAcceptEvent OnBeforeCloseUp;
    std::function<void(QObject* sender)> OnAfterCloseUp;
    std::function<void(QObject* sender)> OnBeforeOpenDataSet;
    std::function<void(QObject* sender)> OnAfterOpenDataSet;
    std::function<void(QObject* sender)> OnCreateDataSet;
    std::function<void(QObject* sender)> OnDropDataSet;

    // A copy of the key: one value, a QVariantList for several key fields;
    // null after construction.
    QVariant GetValue() const { return keyValue_; }
    const QVariant& KeyValue() const { return keyValue_; }
    // Stores the key and shows it: a blank key (VarIsBlank) clears the text;
    // with TextToField a read-only lookup shows the EditFieldName text of the
    // key's row (empty when there is none), an editable one the key itself.
    // OnDisplayValue fires when the key changed, after the text is shown.
    virtual void SetKeyValue(const QVariant& key);
    // SetKeyValue with the empty value of the key's kind.
    void ClearKey();
    // Opens the rows when they are not open: OnCreateDataSet, then
    // (OnDropDataSet follows in all cases) DoBeforeOpenDataSet, the opening
    // (a query through RunQuery), DoAfterOpenDataSet. Throws what the opening
    // throws.
    void OpenDropDownDataSet();
    // The longest display text + 1 of the field (8 + 1 at most for a field
    // with only empty texts) after the last opening; 0 when unknown.
    int DisplayWidth(const QString& fieldName) const;

    // Enter with GetDropDownOnEnter: one matching row is taken, several open
    // the list (false), none writes nothing (see ResolveText).
    virtual bool ResolveText();
    virtual bool GetDropDownOnEnter() const { return DropDownOnEnter; }

    void DropDown() override;
    void CloseUp(bool accept) override;
    bool Validate() override;
    void CheckRequired() override;
    bool UpdateRecord() override;

protected:
    virtual void DoBeforeCloseUp(bool& accept);
    virtual void DoAfterCloseUp();
    virtual void DoBeforeOpenDataSet();
    virtual void DoAfterOpenDataSet();
    // The key values of the dataset's current row (one or a list).
    QVariant CurrentRowKey() const;
    // The EditFieldName text of the dataset's current row.
    QString CurrentRowText() const;
    // Finds the row whose DropDownKeyName equals key; true with it current.
    bool LocateKey(const QVariant& key);
    // Makes the first row whose EditFieldName text starts with t (case
    // ignored) current; false when there is none.
    bool LocateTextStart(const QString& t);

    void NotifyField() override;
    void LoadFromField() override;
    void NormalizeNumber() override {}
    // The text shown is a row's text, not the key: the key field's kind and
    // width say nothing about it (IsNumeric may still be set by the form).
    void DetectNumeric() override {}
    void SetMaxLengthFromField() override;

private:
    void MeasureFields();
    int ListWidth() const;
    // The bound record's fields named in FieldName take the key.
    void WriteKeyToRecord();

    TPopupDataList_* list_;
    TLwDataSource* listSource_;
    TLwDataSource* watch_;
    TLwDataSet* dataSet_ = nullptr;
    QString dropDownFieldNames_;
    QVariant keyValue_;
    QHash<QString, int> displayWidths_;
};

class TLwFldDBLookup : public TLwFldDBLookupCustom {
    Q_OBJECT
public:
    using TLwFldDBLookupCustom::TLwFldDBLookupCustom;
};
