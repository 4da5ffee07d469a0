#pragma once

#include "libmain/forms/childformavto.h"

class QLabel;
class QLineEdit;
class QToolButton;

// The card of one dated version of a summation list: shifr, name, member
// codes (typed or chosen), the date it applies from and its last change. A
// copy that keeps the shifr is a new version of the same list; a new shifr
// must be unique and a name the formulas can use. The record is locked while
// it is changed, so a second user is refused with the holder's name.
class TFormZpSLst : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormZpSLst(QWidget* parent = nullptr);

    // The rights the card follows; taken from the user's payroll rights.
    bool RightCalcSettings = false;
    bool RightLists = false;

    QLineEdit* EShifr() const { return eShifr_; }
    QLineEdit* EName() const { return eName_; }
    QLineEdit* ECodes() const { return eCodes_; }
    QToolButton* BtnCodes() const { return btnCodes_; }
    QLineEdit* EInpDate() const { return eInpDate_; }
    QLabel* LLastChange() const { return lastChange_; }

    QString GetBaseCaption() const override;
    int BeginEdit(int mode, TTableRec* rec) override;
    void BindControls() override;
    void ApplyModeToControls() override;
    bool CanSave() override;
    bool ApplyRec(int state, TTableRec* rec) override;

    // The chooser of the member codes (the button, or leaving the field
    // with a changed text); true when the text was accepted.
    bool ChooseCodes(bool alwaysShow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool RequireText(QLineEdit* edit, const QString& message);
    // The values as loaded, to tell a change that needs stamping.
    QString loadedShifr_;
    QStringList loadedValues_;
    QString checkedCodes_;
    QLineEdit* eShifr_;
    QLineEdit* eName_;
    QLineEdit* eCodes_;
    QToolButton* btnCodes_;
    QLineEdit* eInpDate_;
    QLabel* lastChange_;
};
