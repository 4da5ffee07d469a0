#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"

#include <memory>

class QLabel;
class TFldCheckBox;
class TLwFldRefLookup;
class TTableRec;

// Which accrual codes are sick-leave (ZpBolSet) or vacation (ZpOtpSet) pay
// codes and the calendar each counts its days on. Whoever may set up the
// sheets changes the lists; anyone else only looks.
class TGridAbsenceSet : public TGridTools {
    Q_OBJECT

public:
    int Execute() override;
    void PrepareQuery() override;

protected:
    TGridAbsenceSet(bool sickLeave, QWidget* parent);

private:
    bool sickLeave_;
};

// "Настройка больничных листов".
class TGridBolSet : public TGridAbsenceSet {
    Q_OBJECT

public:
    explicit TGridBolSet(QWidget* parent = nullptr);

    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void GetColumnDefs(QStringList& lines) override;
};

// "Настройка отпускных".
class TGridOtpSet : public TGridAbsenceSet {
    Q_OBJECT

public:
    explicit TGridOtpSet(QWidget* parent = nullptr);

    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void GetColumnDefs(QStringList& lines) override;
};

// The card of one code: the code and its calendar, each with its name
// beside it.
class TAbsenceSetForm : public TChildFormAvto {
    Q_OBJECT

public:
    TLwFldRefLookup* ENuCode() const { return eNuCode_; }
    TLwFldRefLookup* EClnd() const { return eClnd_; }
    QLabel* NuName() const { return nuName_; }
    QLabel* ClndName() const { return clndName_; }

protected:
    TAbsenceSetForm(const QString& codeCaption, QWidget* parent);
    void SetCheckRequired(bool on) override;
    QWidget* Panel() const { return panel_; }

private:
    QWidget* panel_;
    TLwFldRefLookup* eNuCode_;
    TLwFldRefLookup* eClnd_;
    QLabel* nuName_;
    QLabel* clndName_;
};

// "Настройка расчета больничного листа".
class TBolSetForm : public TAbsenceSetForm {
    Q_OBJECT

public:
    explicit TBolSetForm(QWidget* parent = nullptr);
    QString GetCancelCaption() const override;
};

// "Настройка отпускных": also whether public holidays count as vacation days.
class TFormOtpSet : public TAbsenceSetForm {
    Q_OBJECT

public:
    explicit TFormOtpSet(QWidget* parent = nullptr);

    TFldCheckBox* EIncHoliday() const { return eIncHoliday_; }

private:
    TFldCheckBox* eIncHoliday_;
};

// The main window's "Настройка больничных" and "Настройка отпускных".
TGridAbsenceSet* ShowAbsenceSettings(QWidget* mainForm, bool sickLeave);
void RegisterAbsenceSettingsCommands();
