#pragma once

#include "libmain/print/engine/prform.h"
#include "payroll/sheets/platvedform.h"
#include "platform/datetime.h"

#include <QString>

// The register of deposited sums on form 0504414: one row per payment-sheet
// line with its deposited sum, the total and the signatures. The rows come
// from a SELECT of the deponent report by documents (VedNum, SbdName,
// TabNum, EmpName, DepSum), in the report's order.
class TDepSumForm : public TPrDetailForm {
public:
    TDepSumForm();
    ~TDepSumForm() override;

    // The SELECT of the rows; the total is summed over the same rows.
    QString RowsSql;
    // The register's date: the end of the report's period.
    TDateTime RegisterDate;
    TPlatVedOrg Org;

    // The total as printed, after the print (read by tests).
    QString TotalText() const;

protected:
    void BeforePrint() override;
    void AfterPrint() override;

private:
    struct Labels;
    void BuildLayout();
    std::unique_ptr<Labels> labels_;
};
