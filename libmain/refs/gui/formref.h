#pragma once

#include "libmain/comp/fldcontrols.h"
#include "libmain/forms/childformavto.h"

#include <QLineEdit>
#include <QStringList>

class QCheckBox;
class QLabel;
class TCustomRef;
class TFldRec;

// A line editor of one field of the card's record: shows the field when the
// record is bound and writes the text back when the card checks its
// controls (a required field refuses an empty text).
class TRefFieldEdit : public QLineEdit, public IRecBoundControl {
    Q_OBJECT

public:
    explicit TRefFieldEdit(QWidget* parent = nullptr);

    QString FieldName;
    bool Required = true;
    // A further check of the written value; false keeps the card open (the
    // check has told the user).
    std::function<bool()> OnValidate;
    std::function<void()> OnExit;

    TFldRec* Field() const;
    // Writes the text into the field; false when it does not convert.
    bool Commit();
    void BindTableRec(TTableRec* rec) override;
    bool ValidateField() override;

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    TTableRec* rec_ = nullptr;
};

// The card of a reference-book entry: its shifr and name (and the group
// flag of a grouped book). A shifr or name already used is refused, a
// grouped book's shifr may not hold "\", and deleting marks the entry; an
// entry already marked is restored or, with the purge right and when
// nothing uses it any more, removed for good.
class TFormRef : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormRef(QWidget* parent = nullptr);

    TCustomRef* Book = nullptr;
    // The shifr (or the name, for books without shifr) as editing began.
    QString OriginalValue;
    // Written into del when a marked entry is deleted again: 0 restores it,
    // 2 removes it for good.
    int DelValue = 0;

    QWidget* PMain() const { return Body(); }
    QWidget* PShifr() const { return pShifr_; }
    QLabel* LShifr() const { return lShifr_; }
    TRefFieldEdit* EShifr() const { return eShifr_; }
    QCheckBox* EFlgGrp() const { return eFlgGrp_; }
    QWidget* PName() const { return pName_; }
    QLabel* LName() const { return lName_; }
    TRefFieldEdit* EName() const { return eName_; }

    virtual void SetRef(TCustomRef* book);
    virtual void SetupControls();
    virtual void SetupGroupControls();
    virtual QString GetSettingsSubType() const;
    virtual bool IsDuplicate();
    // Shows the duplicate message and focuses the editor; false then.
    bool CheckDuplicate();

    bool CanSave() override;
    bool ApplyRec(int state, TTableRec* rec) override;
    // An entry is written only at OK, so an add neither inserts nor locks
    // in advance; a change or a delete holds the document lock (when the
    // list or the caller enables it) while the card is open, so that a
    // second user is refused instead of overwriting unseen.
    int BeginEdit(int mode, TTableRec* rec) override;

    void eShifrExit();
    void eFlgGrpExit();
    void eNameExit();

private:
    bool IsGroupedBook() const;
    bool LeavingForButtons() const;
    // A grouped book's shifr without "\"; false after the message.
    bool CheckShifrChars();

    QWidget* pShifr_;
    QLabel* lShifr_;
    TRefFieldEdit* eShifr_;
    QCheckBox* eFlgGrp_;
    QWidget* pName_;
    QLabel* lName_;
    TRefFieldEdit* eName_;
};

// A modal choice of one of items: a label and a drop-down list standing on
// index; with noCancel the dialog can only be left with "Выбрать". True and
// the chosen index on "Выбрать".
bool ChooseFromListDialog(const QString& caption, const QString& labelText, const QStringList& items, bool noCancel,
                          int& index);
