#pragma once

#include "libmain/forms/childformavto.h"
#include "platform/datetime.h"

class QLabel;
class QProgressBar;
class QPushButton;
class TDateEdit;
class TLwFldRefLookup;
class TFormZpImport;

// "Импорт RUZ": the head office takes in a branch's period in three stages:
// the branch's exchange file into the staging tables ("Импорт из файла"),
// the correspondence of seven reference books ("Сведение …"), and the merge
// into the central tables ("Завершение импорта", payroll/exchange/
// branchmerge.h). The period of each branch is kept in the program's
// settings. While a stage runs, the other buttons wait.
class TFormZpCouImport : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormZpCouImport(QWidget* parent = nullptr);
    ~TFormZpCouImport() override;

    TLwFldRefLookup* EReg() const { return eReg_; }
    TDateEdit* EDateBeg() const { return eDateBeg_; }
    TDateEdit* EDateEnd() const { return eDateEnd_; }
    QProgressBar* EProgress() const { return eProgress_; }
    QLabel* LMess() const { return lMess_; }
    QPushButton* BtnStartImport() const { return steps_[0]; }
    // The correspondence buttons in their order, then "Завершение импорта".
    QList<QPushButton*> StepButtons() const;
    QPushButton* BtnFinal() const { return btnFinal_; }

    int SelectedCou() const;
    void EnableMergeButtons();
    void ShowMergeStatus(const QString& text);

    void BtnStartImportClick();
    void BtnFinalClick();

    QString GetBaseCaption() const override;

    // The period a branch had when none is stored: branch 100's staff load
    // comes for the month of its load settings ("МесяцЗагрузки", else the
    // current month).
    static void DefaultPeriod(int cou, TDateTime& from, TDateTime& to);

private:
    void ERegUpdateRecord();
    void OpenBook(int index);
    void SetBusy(bool busy);

    TLwFldRefLookup* eReg_;
    QLabel* eRegName_;
    TDateEdit* eDateBeg_;
    TDateEdit* eDateEnd_;
    QList<QPushButton*> steps_; // "Импорт из файла", then the books
    QPushButton* btnSrcFin_;
    QPushButton* btnFinal_;
    QProgressBar* eProgress_;
    QLabel* lMess_;
    bool busy_ = false;
};

// Registers the menu command "Импорт данных из RUZ" (NImportRuz).
void RegisterCouImportCommands();
