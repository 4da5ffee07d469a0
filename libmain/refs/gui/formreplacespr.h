#pragma once

#include "libmain/forms/childformavto.h"

#include <QVariant>

class QLabel;
class QLineEdit;
class QToolButton;
class TCustomRef;

// "Замена ": the entry to replace (shown, not editable) and the entry that
// takes its place in every dependent table. The new entry is typed by its
// shifr (its name for a book without shifrs) or chosen from the book's list
// with the button beside it; OK needs one that the book knows.
class TFormReplaceSpr : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormReplaceSpr(QWidget* parent = nullptr);

    QLabel* LOldCode() const { return lOldCode_; }
    QLineEdit* EOldCode() const { return eOldCode_; }
    QLabel* OldName() const { return oldName_; }
    QLabel* LNewCode() const { return lNewCode_; }
    QLineEdit* ENewCode() const { return eNewCode_; }
    QToolButton* BtnNewCode() const { return btnNewCode_; }
    QLabel* NewName() const { return newName_; }

    void SetRef(TCustomRef* book);
    TCustomRef* Ref() const { return book_; }
    // Both entries start on the key.
    void SetOldCode(const QVariant& key);
    QVariant NewCode() const { return newCode_; }

    bool CanSave() override;

private:
    // Shows the entry of the key in the editor and the label.
    void ShowEntry(const QVariant& key, QLineEdit* edit, QLabel* name);
    // The typed text resolved to an entry (a choice when it is ambiguous);
    // false leaves the new code empty.
    bool ResolveNewCode();
    void ChooseNewCode();

    TCustomRef* book_ = nullptr;
    QVariant newCode_;
    QString resolvedText_;
    QLabel* lOldCode_;
    QLineEdit* eOldCode_;
    QLabel* oldName_;
    QLabel* lNewCode_;
    QLineEdit* eNewCode_;
    QToolButton* btnNewCode_;
    QLabel* newName_;
};
