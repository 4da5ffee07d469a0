#pragma once

#include "libmain/comp/lwfldsqllookup.h"

#include <QPointer>

#include <memory>

class TCustomRef;
class TLwLabel;

// May rewrite one part ("SELECT", "FROM", "JOIN", "WHERE", "GROUP",
// "HAVING", "ORDER") of a reference lookup's drop-down SQL.
using TNotifyLwSql = std::function<void(QObject* sender, const QString& part, QString& text)>;
// May take over the resolution of a typed text: setting accept makes result
// the answer, with code, shifr text and name text as found.
using TRefChkRecords =
    std::function<void(QObject* sender, bool& accept, bool& result, QVariant& code, QString& shifrText,
                       QString& nameText, bool byName, bool select, bool required, bool filter)>;
// Replaces the choice through the book's window.
using TSelectRefEvent = std::function<void(QObject* sender, bool& result, bool forceSelect, QString& nameText,
                                           QString& shifrText, QVariant& code)>;

// The editor of a record field that refers to a numbered reference book: the
// field holds the book's code (or its shifr), the user types a shifr or part
// of a name. Enter queries the book's rows filtered by the typed text, Up and
// Down open them in a list, the button opens the book's own choice window;
// leaving the editor resolves a changed text to exactly one row of the book,
// and when that fails the book's choice window opens (with the option
// GlbControlRecNotFound after the question "Запись не найдена! Открыть
// справочник?" or "Подходящих записей найдено N ! Открыть справочник?").
// A display label beside the editor shows the chosen row's name.
//
// The book is bound by SysNo, by SetRef, or from the record: FieldNameRef
// names a field that holds the book number. A book changed by code, or by a
// change of that field alone, empties the code field (an old code means
// nothing in another book); loading a record switches the book and keeps the
// record's code.
class TLwFldRefLookupCustom : public TLwFldSqlLookupCustom, public ILwFldRefLookup {
    Q_OBJECT
public:
    explicit TLwFldRefLookupCustom(QWidget* parent = nullptr);
    ~TLwFldRefLookupCustom() override;

    int SysNo() const { return sysNo_; }
    // The workstation's book of the number (none for 0 and 4, or without a
    // workstation); SetRef with it.
    void SetSysNo(int number);
    TCustomRef* Ref() const { return ref_; }
    // Binding the first book keeps the field's code; replacing a book
    // empties it.
    void SetRef(TCustomRef* book);

    QString FieldNameRef() const { return fieldNameRef_; }
    void SetFieldNameRef(const QString& name);
    // SysNo := the integer value of the FieldNameRef field, when bound.
    virtual void UpdateSysNo();

    bool ByShifr() const { return byShifr_; }
    void SetByShifr(bool on);
    bool AutoShow = true;
    bool RefUseWhere = false;
    bool DownInsteadRef = false;
    int SplitWidth = 0;
    int SplitGap = 0;
    TNotifyLwSql OnSql;
    QString DisplayFieldName() const { return displayFieldName_; }
    void SetDisplayFieldName(const QString& name);
    QWidget* RefControl() const { return refControl_; }
    void SetRefControl(QWidget* control) { refControl_ = control; }
    std::function<void(QObject* sender)> OnBeforeButtonClick;
    std::function<void(QObject* sender)> OnAfterButtonClick;
    std::function<void(QObject* sender)> OnBeforeExit;
    TRefChkRecords OnRefChkRecords;
    TSelectRefEvent OnSelectRef;
    // What KeyIsCode answers without a book.
    bool KeyIsCodeDefault = true;

    // Whether the key is the book's code (DropDownKeyName is its code
    // column); without a book KeyIsCodeDefault.
    bool KeyIsCode() const;
    // By shifr: the shifr is typed and shown, the list shows shifr, group
    // flag and name; by name: the name.
    void SetLookupMode(bool byShifr);

    void SetKeyValue(const QVariant& key) override;
    bool UpdateRecordIfChanged() override;
    bool ResolveText() override;
    void DropDown() override;
    void ButtonClick(TLwSpeedButton* button) override;
    bool NeedValidate() override;
    void GetExternalWhere(QString& where) override;
    // The choice: OnSelectRef, else SelectFromBook.
    bool SelectRef(QVariant& code, QString& shifrText, QString& nameText, bool forceSelect);
    // The book's Lookup (true without a book); with RefUseWhere the book's
    // fixed condition also holds ExternalWhere while the window is open.
    bool SelectFromBook(QVariant& code, QString& shifrText, QString& nameText, bool forceSelect);

protected:
    void DataChanged() override;
    void DetectNumeric() override {}
    void UpdateDisplay() override;
    void DoBeforeOpenDataSet() override;
    void focusOutEvent(QFocusEvent* event) override;
    // The display label follows the book: shown beside the editor for a book
    // that shows names in lookups, hidden otherwise.
    void UpdateDisplayLabel();

private:
    class TBookFieldLink;
    void SetupFromRef();
    void ChangeRef(TCustomRef* book, bool emptyValue);
    // The book field changed: by itself (emptyValue) or with its record.
    void BookFieldChanged(bool emptyValue);
    bool LocateKeyInBook(const QVariant& key);
    void DoSql(const QString& part, QString& text);
    void StartValues(QVariant& code, QString& shifrText, QString& nameText) const;
    bool BookHas(const QString& role) const;

    int sysNo_ = 0;
    TCustomRef* ref_ = nullptr;
    bool byShifr_ = false;
    QString fieldNameRef_;
    QString displayFieldName_;
    QPointer<QWidget> refControl_;
    std::unique_ptr<TBookFieldLink> bookLink_;
};

class TLwFldRefLookup : public TLwFldRefLookupCustom {
    Q_OBJECT
public:
    explicit TLwFldRefLookup(QWidget* parent = nullptr) : TLwFldRefLookupCustom(parent) {}

    std::function<void(QObject* sender)> OnKillFocus;

    // A label right of the editor, as tall as it, taking the space up to the
    // editor's right edge, with a lowered bevel when asked; it becomes the
    // display control and the editor keeps width. nullptr (and nothing made)
    // when the bound book does not show names in lookups.
    TLwLabel* CreateDisplayLabel(int width, bool lowered, int gap);

protected:
    void focusOutEvent(QFocusEvent* event) override;
};
