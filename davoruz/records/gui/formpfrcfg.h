#pragma once

#include "libmain/forms/editform.h"

#include <QList>
#include <QPair>

class QLineEdit;
class QToolButton;

// The chooser of payroll accrual and deduction codes (all code kinds) under
// the given title, the current list checked; true with codes := the list
// chosen.
bool SelectPayrollCodes(const QString& caption, QString& codes, QWidget* parent = nullptr);

// "Настройка экспорта для ПФР": the largest pack and the payroll codes of
// the four kinds of special periods. A code field is checked by the code
// chooser when its button is pressed or when it is left with a text changed
// by hand. OK writes what was changed (a value another user changed
// meanwhile refuses the save and shows the stored values) and the next
// generation takes it without a restart.
class TFormPfrCfg : public TEditForm {
    Q_OBJECT
public:
    explicit TFormPfrCfg(QWidget* parent = nullptr);

    QLineEdit* EMaxISPackSize() const { return eMaxISPackSize_; }
    // The code fields in the kinds' order: disability, leave without pay,
    // maternity, child care.
    QLineEdit* CodeEdit(int index) const { return codes_[index].Edit; }
    QToolButton* CodeButton(int index) const { return codes_[index].Button; }
    static constexpr int kCodeFields = 4;

protected:
    void BtnOkClick() override;

private:
    struct TCodeField {
        QString Key;
        QString Kind;     // as the field's label names it
        QString Selector; // as the chooser's title names it
        QLineEdit* Edit = nullptr;
        QToolButton* Button = nullptr;
        QString Checked; // the text last accepted
    };
    void ShowValues();
    void CheckCodes(int index, bool always);

    QLineEdit* eMaxISPackSize_;
    QList<TCodeField> codes_;
    QList<QPair<QString, QString>> shown_;
};

// Shows the settings window modally; true when they were saved.
bool ShowPfrCfg(QWidget* parent = nullptr);
