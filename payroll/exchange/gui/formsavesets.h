#pragma once

#include "libmain/forms/editform.h"
#include "payroll/exchange/setssave.h"

class QLabel;
class QProgressBar;
class QToolButton;
class TFldEdit;

// "Сохранение настройки" (mode 1) and "Считывание настройки" (mode 0): the
// folder of a settings copy ("Каталог сохранения:", remembered per user),
// in save mode the employees whose data go with it ("Список работников:",
// their personnel numbers), and the run with its progress ("Обрабатывается
// файл: " and the table). The dialog stays open after a run, for another.
class TFormSaveSets : public TEditForm {
    Q_OBJECT

public:
    explicit TFormSaveSets(int mode, QWidget* parent = nullptr);
    ~TFormSaveSets() override;

    int Mode() const { return mode_; }
    const QList<int>& EmpKeys() const { return empKeys_; }
    void SetEmpKeys(const QList<int>& keys) { empKeys_ = keys; }

    TFldEdit* EDir() const { return eDir_; }
    QToolButton* EDirButton() const { return eDirButton_; }
    TFldEdit* EEmp() const { return eEmp_; }
    QToolButton* EEmpButton() const { return eEmpButton_; }
    QProgressBar* EBar() const { return eBar_; }
    QLabel* LMsg() const { return lMsg_; }
    QLabel* LFileName() const { return lFileName_; }

    // The employee chooser.
    void eEmpCheck();
    // The folder chooser.
    void eDirCheck();

protected:
    void BtnOkClick() override;

private:
    void Run();
    TSetsSaveInfo MakeInfo() const;
    void Progress(int position, int count, const QString& table);

    int mode_;
    QList<int> empKeys_;
    TFldEdit* eDir_;
    QToolButton* eDirButton_;
    TFldEdit* eEmp_;
    QToolButton* eEmpButton_;
    QProgressBar* eBar_;
    QLabel* lMsg_;
    QLabel* lFileName_;
};

// The dialog in the mode (1 save, 0 restore), modal.
void ShowSaveSets(int mode, const QList<int>& empKeys, QWidget* parent = nullptr);

// Registers "Сохранить настройку" (nSaveSets) and "Восстановить настройку" (nRestoreSets).
void RegisterSaveSetsCommands();
