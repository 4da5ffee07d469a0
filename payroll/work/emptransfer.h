#pragma once

#include "payroll/work/orderchars.h"
#include "platform/datetime.h"

#include <memory>

class TFldsRec;

// A transfer of one employee by order (kind 5): the order; when the card
// was changed, a history row (ZpEmpMove) with the card's values before,
// dated the order's start, the changed card, the person's subdivision and
// main card, and the employee's open tasks of the calculation month moved
// to the new attributes; then the characteristics and tasks of the chosen
// actions. Write does it all in one transaction.
class TEmpTransfer : public TCharOrder {
public:
    // order: the new order's record (kind 5); emp: the employee's ZpEmp
    // record as read, which the clerk edits. Neither is owned.
    TEmpTransfer(TTableRec& order, TTableRec& emp);
    ~TEmpTransfer() override;

    TTableRec& Emp() const { return emp_; }
    // Takes the card as it is now as its values before the transfer.
    void TakeSaved();
    const TFldsRec& Saved() const { return *saved_; }
    // Whether the clerk changed any value of the card.
    bool CardChanged() const;

    // The current calculation month, whose open tasks follow the card.
    TDateTime CalcMonth;

protected:
    // Refuses (Exception) when the card was changed by someone else since
    // it was read, or when the transfer is dated before the employee's
    // latest one.
    void WriteCard(TLwQuery& query, int orderKey) override;
    bool CopiesTasks() const override { return AnyAction(); }

private:
    void CheckCardUnchanged(TLwQuery& query) const;
    void InsertHistory(TLwQuery& query, int orderKey) const;
    void MoveOpenTasks(TLwQuery& query) const;

    TTableRec& emp_;
    std::unique_ptr<TFldsRec> saved_;
};
