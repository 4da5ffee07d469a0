#pragma once

#include "libmain/forms/childformavto.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

// The card "Версия программы" of a minimum version: program, date, the four
// parts of the version, a comment and, where the table has it, whether the
// version is mandatory. A new version is dated now.
class TFormLwVersions : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormLwVersions(QWidget* parent = nullptr);

    // The table has its column CheckP: the check box shows.
    bool ShowCheckP = true;

    QLineEdit* EProgID() const { return eProgID_; }
    QLineEdit* EEventDate() const { return eEventDate_; }
    QSpinBox* EPart(int index) const { return parts_[index]; }
    QLineEdit* EComm() const { return eComm_; }
    QCheckBox* ECheckP() const { return eCheckP_; }

    QString GetBaseCaption() const override;
    QString GetOkCaption() const override;
    int BeginEdit(int mode, TTableRec* rec) override;
    void BindControls() override;
    void ApplyModeToControls() override;
    bool CanSave() override;

private:
    QLineEdit* eProgID_;
    QLineEdit* eEventDate_;
    QSpinBox* parts_[4];
    QLineEdit* eComm_;
    QCheckBox* eCheckP_;
};
