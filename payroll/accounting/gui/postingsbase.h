#pragma once

#include "libmain/forms/gridtools.h"

#include <memory>

class QAction;
class TFltCou;
class TFltDate;

// What the postings list and the operations journal share: the list's
// budget ("Бюджет" chooses it; nothing is added without one), the button
// "Доб.операцию", the postings filter up to the source table, the chart,
// budget and branch conditions, the caption with the registration period
// and the budget, and the road of an operation on a row through the posting
// card or the operation card.
class TGridPostingsBase : public TGridTools {
    Q_OBJECT

public:
    explicit TGridPostingsBase(QWidget* parent = nullptr);
    ~TGridPostingsBase() override;

    int BudCode() const { return budCode_; }
    void SetBudCode(int code);
    QAction* NAddOper() const { return nAddOper_; }
    QAction* NBud() const { return nBud_; }
    TFltDate* FltDateReg() const { return fltDateReg_; }

    QString GetWhere() override;
    void RebuildColumns() override;
    void UpdateCaption() override;
    void ActionStateChanging(QAction* action, bool& enabled) override;
    void UpdateActions(bool enabled) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void BeforeOperation(int& code, QVariant& key) override;
    bool RunCard(int code, QDialog* card) override;

protected:
    // The menu item "Бюджет", where the list's menu puts it.
    void AddBudgetItem();
    // The filter fields of postings from the registration date to the
    // source table.
    void AddPostingFilterFields();
    // The RUZ choice of a head RUZ's user (read by the list, not written
    // into the filter's condition).
    void AddCouFilterField();
    // Whether the user may change or delete a row entered by RUZ reg.
    virtual bool MayChangeRow(int reg) const = 0;
    // "Бюджет": the list shows the budget chosen as the current one.
    void ChangeBudget();
    // "Доб.операцию": a whole operation on the operation card.
    void AddOperation();

    // A delete asks whether the document of the posting's header table
    // (else of its own table) still exists.
    bool DeleteByHeader = false;
    // The row's sum goes into the record also for a posting without a
    // document (the list shows single postings).
    bool RowSumAlways = true;
    // An add opens the posting card again after each posting saved.
    bool RepeatAdd = false;

private:
    int budCode_ = 0;
    bool operation_ = false;
    QAction* nAddOper_;
    QAction* nBud_ = nullptr;
    TFltDate* fltDateReg_ = nullptr;
    TFltCou* fltCou_ = nullptr;
};
