#pragma once

#include "payroll/work/gui/orderwizard.h"

#include <memory>

class TEmpTransfer;
class TLwQuery;
class TTableRec;
class TWizCharSteps;

// "Перевод работника": transfers one employee step by step — the order and
// the actions planned, the card's new subdivision, post, category and other
// attributes, the characteristics to add, change and end, the tasks the
// order template gives, and a last look — and writes it all only when the
// clerk confirms on the last step, in one transaction: the order, the
// history row with the card's values before (when the card was changed),
// the card, the person's subdivision and main card, the moved open tasks
// of the month, the characteristics and the tasks. A failure leaves the
// database as it was and is shown; cancelling writes nothing. The
// session's task table is emptied when the wizard opens.
class TFormWizMove : public TOrderWizard {
    Q_OBJECT

public:
    enum Step { StepOrder, StepCard, StepAdd, StepChange, StepStop, StepTasks, StepFinish };

    // emp: the employee's ZpEmp record as read; the wizard edits it. Not
    // owned.
    explicit TFormWizMove(TTableRec& emp, QWidget* parent = nullptr);
    ~TFormWizMove() override;

    TTableRec& Order() const { return *order_; }
    TEmpTransfer& Transfer() const { return *transfer_; }
    TWizCharSteps& Steps() const { return *steps_; }

    bool validateCurrentPage() override;

protected:
    void initializePage(int id) override;
    void WriteOrder() override;
    bool SkipsPage(int id) const override;

private:
    QWizardPage* BuildOrderPage();
    QWizardPage* BuildCardPage();

    TTableRec& emp_;
    std::unique_ptr<TTableRec> order_;
    std::unique_ptr<TLwQuery> query_;
    std::unique_ptr<TEmpTransfer> transfer_;
    TWizCharSteps* steps_ = nullptr;
};

// Opens the transfer wizard on the employee: his card is read and held
// locked while the wizard is open (unless this program holds it already);
// a card another user holds is refused with the holder's name. True when
// the transfer was written.
bool RunTransferWizard(int empKey, QWidget* parent = nullptr);
