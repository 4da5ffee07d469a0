#pragma once

#include "libmain/forms/gridprint.h"
#include "payroll/absence/clcvals.h"

class TprLabel;

// "Параметры расчета": the intermediate values the calculation left for one
// task, row 1 giving the column titles, one grid row per value row. The
// task is the master value (its KeyZdn). Docked into the absence cards, it
// prints through the grid print with the heading of a calculation.
class TGridClcVal : public TGridPrint {
    Q_OBJECT

public:
    explicit TGridClcVal(QWidget* parent = nullptr);

    // "Начисления б/л" or "Начисления отпускных".
    QString Heading;
    const TClcValTable& Values() const { return values_; }
    int TaskKey() const;

    void PrepareOpen() override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    void BeforePrint() override;
    // The printed heading's lines, as BeforePrint fills them.
    QStringList HeadingLines() const;

private:
    TClcValTable values_;
    TprLabel* title_ = nullptr;
    TprLabel* heading_ = nullptr;
    TprLabel* period_ = nullptr;
    TprLabel* fio_ = nullptr;
    TprLabel* post_ = nullptr;
    TprLabel* accountant_ = nullptr;
    TprLabel* date_ = nullptr;
};
