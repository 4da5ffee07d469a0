#pragma once

#include "payroll/work/admittance.h"
#include "payroll/work/gui/gridzdn.h"
#include "payroll/work/sessiontasks.h"

#include "payroll/work/gui/orderwizard.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QWizardPage;
class QTableView;
class TPrzEditGrid;
class TDateEdit;
class TFldsRec;
class TKlAddress;
class TLwEditCustom;
class TTableRec;

// The tasks an order gathers for a card it edits: a new one takes the
// card's accounting attributes as the clerk set them and, for a hiring,
// starts on the day the employee is hired.
class TAdmZdnGrid : public TGridEmpZdn {
public:
    TAdmZdnGrid(TTableRec& emp, QWidget* parent);

    bool StartsWithCard = true;

protected:
    void PresetNewTask(TTableRec& task) override;

private:
    TTableRec& emp_;
};

// "Приказ о приеме на работу": hires one person step by step — the order,
// the person and his card, the tax card, the card's accounting attributes,
// the characteristics and the tasks the order template gives, and a last
// look — and writes it all only when the clerk confirms on the last step,
// in one transaction. Cancelling at any step writes nothing. The session's
// task table is emptied when the wizard opens, so no task of an earlier
// order is taken over.
class TFormWizAdmittance : public TOrderWizard {
    Q_OBJECT

public:
    enum Step { StepOrder, StepEmployee, StepTaxCard, StepCard, StepPrz, StepTasks, StepFinish };

    // order: the new order's record as the order list prepared it (kind 1,
    // place, calculation month, user); not owned.
    explicit TFormWizAdmittance(TTableRec& order, QWidget* parent = nullptr);
    ~TFormWizAdmittance() override;

    TAdmittance& Hiring() { return *hiring_; }
    TTableRec& Emp() const { return *emp_; }
    TTableRec& Card() const { return *card_; }
    TGridEmpZdn* Tasks() const { return tasks_; }
    TPrzEditGrid* PrzGrid() const { return przGrid_.get(); }
    // The template the card's attributes found, 0 for none.
    int TemplateId() const { return templateId_; }

    bool validateCurrentPage() override;

protected:
    void initializePage(int id) override;
    void WriteOrder() override;
    void OrderWritten() override;

private:
    QWizardPage* BuildOrderPage();
    QWizardPage* BuildEmployeePage();
    QWizardPage* BuildTaxCardPage();
    QWizardPage* BuildCardPage();
    QWizardPage* BuildPrzPage();
    QWizardPage* BuildTasksPage();
    QWizardPage* BuildFinishPage();
    bool LeaveOrder();
    bool LeaveEmployee();
    bool LeaveTaxCard();
    bool LeaveCard();
    void SourceChanged();
    void FillPersonChoice();
    void PersonChosen();
    void TypeChanged();
    void RankChanged();
    void ShowCardNumber();
    QString SettingsSection() const;

    TTableRec& order_;
    std::unique_ptr<TTableRec> emp_;
    std::unique_ptr<TTableRec> card_;
    // The card's attributes when a template was last looked up.
    std::unique_ptr<TFldsRec> saved_;
    std::unique_ptr<TLwQuery> query_;
    std::unique_ptr<TAdmittance> hiring_;
    TSessionTasks gathered_;
    std::unique_ptr<TKlAddress> address_;
    int templateId_ = 0;
    bool tasksStale_ = true;

    QComboBox* eSource_ = nullptr;
    QComboBox* eTabNum_ = nullptr;
    QComboBox* eType_ = nullptr;
    QLineEdit* eRank_ = nullptr;
    QLabel* lRank_ = nullptr;
    QWidget* pRank_ = nullptr;
    QLineEdit* eSalary_ = nullptr;
    QLineEdit* eGrade_ = nullptr;
    QLineEdit* eService_ = nullptr;
    TDateEdit* eServiceDate_ = nullptr;
    TDateEdit* eBirthDay_ = nullptr;
    QWidget* eFlgMain_ = nullptr;
    TLwEditCustom* eStNom_ = nullptr;
    QTableView* przView_ = nullptr;
    std::unique_ptr<TPrzEditGrid> przGrid_;
    TGridEmpZdn* tasks_ = nullptr;
};
