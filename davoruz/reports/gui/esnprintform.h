#pragma once

#include "davoruz/reports/esnprint.h"
#include "libmain/print/template/gui/formfrcust.h"

#include <memory>

class TLwQuery;

// "Печать": the unified social tax advance-payment report laid out in the
// template "ESN1.xml", given the figures of a reporting period (the year to
// date and the three months of its last quarter), the enterprise's
// requisites and the disability certificates of the year's cards. The
// template reads the report lines as FSUM(n) and the distribution as
// FREG(n): an amount, or "-" for exactly zero.
class TFormEsnList : public TFormFrCust {
    Q_OBJECT

public:
    explicit TFormEsnList(QWidget* parent = nullptr);
    ~TFormEsnList() override;

    void SetEsnPrintData(const TEsnRptLst& yearToDate, const TEsnRptLst* month1, const TEsnRptLst* month2,
                         const TEsnRptLst* month3);
    const TEsnPrintData& Data() const { return data_; }

protected:
    void BeforeRun() override;

private:
    TEsnPrintData data_;
    std::unique_ptr<TLwQuery> inv_;
};
