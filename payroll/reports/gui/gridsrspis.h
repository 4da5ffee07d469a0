#pragma once

#include "libmain/forms/gridtools.h"

#include <memory>

class TFltDate;
class TFltNuCode;
class TFltSelect;
class TLwQuery;
struct TAvgHeadcountParams;

// "Среднесписочная численность": the average headcount per category by
// month, quarter and year for the filter's range of days, computed anew
// into the window's session tables before every opening. The filter is
// asked before the list opens.
class TGridSrSpis : public TGridTools {
    Q_OBJECT

public:
    explicit TGridSrSpis(QWidget* parent = nullptr);
    ~TGridSrSpis() override;

    TFltDate* FltDate() const { return fltDate_; }
    TFltNuCode* FltNu() const { return fltNu_; }
    TFltNuCode* FltNuOn() const { return fltNuOn_; }
    // What the next opening computes, from the filter as it stands.
    TAvgHeadcountParams Params();

    QString GetWhere() override;
    void PrepareOpen() override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;

private:
    std::unique_ptr<TLwQuery> work_;
    TFltDate* fltDate_ = nullptr;
    TFltNuCode* fltNu_ = nullptr;
    TFltNuCode* fltNuOn_ = nullptr;
    TFltSelect* fltKat_ = nullptr;
    TFltSelect* fltCou_ = nullptr;
};

// The menu item "Средне-списочная численность": the one window, made on
// first use and brought up again afterwards.
TGridSrSpis* ShowSrSpis(QWidget* mainForm);
void RegisterSrSpis();
