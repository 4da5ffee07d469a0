#pragma once

#include "libmain/forms/editform.h"

#include <QString>
#include <QStringList>

class QLabel;
class TLwFldLookup;

// The one-value dialog: a label LValue over a string editor EValue (a
// lookup with a drop-down of choices, or a plain edit). Enter and F2 press
// BtnOk, Esc and F10 press BtnCancel.
class TFormString : public TEditForm {
    Q_OBJECT

public:
    explicit TFormString(QWidget* parent = nullptr);

    QLabel* LValue() const { return lValue_; }
    TLwFldLookup* EValue() const { return eValue_; }

    int Mode() const { return mode_; }
    // The operation code (listoperations.h): "Добавить" for add and add as
    // a copy, "Удалить" for delete, "Печать" for print, else "Сохранить";
    // view hides BtnOk; delete and view disable the editor.
    void SetMode(int mode);

    // The result; the initial value until OK takes the editor's text.
    QString Value;
    bool Required = false;

    // Caption, label, choices (none: a plain editor without a button) and
    // the initial value, as EditStringDialog sets them.
    void Setup(const QString& caption, const QString& label, const QString& value, const QStringList& choices);

protected:
    // With the editor enabled: a required value of blanks is refused with
    // "Обязательное значение" (the dialog stays); otherwise Value takes the
    // text as typed.
    void BtnOkClick() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // True when the key was one of the dialog's own.
    bool DialogKey(QKeyEvent* event);

    QLabel* lValue_;
    TLwFldLookup* eValue_;
    int mode_ = 0;
};

// Asks for one text value. With a given dialog it is reused and stays
// (the caller frees it); otherwise one is made and freed. True on OK, with
// the value.
bool EditStringDialog(const QString& caption, const QString& label, TFormString* form, QString& value, bool required,
                      int mode);
// The same with a drop-down button offering the choices (a new dialog).
bool EditStringWithChoices(const QString& caption, const QString& label, QString& value, const QStringList& choices,
                           bool required, int mode);
