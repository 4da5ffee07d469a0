#pragma once

#include "davoruz/reports/gui/griddata.h"
#include "davoruz/reports/pfrcalc.h"
#include "davoruz/reports/rptlst.h"
#include "libmain/forms/gridmtable.h"
#include "libmain/memtable/mtable.h"

#include <functional>

class QPushButton;

// An in-memory table whose cells the clerk edits: each typed value goes to
// the owner (OnEdit), which keeps it where it belongs and shows again what
// is kept.
class TPfrRptTable : public TMTable {
public:
    std::function<void(int row, int field, const QVariant& value)> OnEdit;
    void SetRowValue(int row, int field, const QVariant& value) override;
    // Writes a cell without passing it to the owner.
    void ShowValue(int row, int field, const QVariant& value);
};

// The report on contributions to the pension fund and the medical funds of
// one month (2010-2013): lines 100 "Остаток взносов, подлежащих уплате" to
// 150 "На конец" by the insurance part, the accumulative part, the federal
// and the territorial medical funds. Only the balance (100), the additional
// charges (120) and the payments (140) take a typed value, one per fund; the
// other lines are computed and show their figure again after any input.
// "Распределение" opens the month's figures by code.
class TGridPfrRpt : public TGridData {
    Q_OBJECT

public:
    explicit TGridPfrRpt(QWidget* parent = nullptr);

    TPfrRptLst& List() { return list_; }
    TPfrRptTable& Table() { return table_; }
    QPushButton* BtnDistr() const { return btnDistr_; }
    // Loads the month (its first day) of the list's branch.
    void SetPeriod(const QDate& date);
    // Shows the list's values again.
    void Refresh();
    // "Распределение": the month's figures by code, recalculated there.
    void ShowDistribution();

    bool IsCellReadOnly(int column, int row) const override;
    void GetColumnDefs(QStringList& lines) override;
    void PrepareQuery() override {}
    void DoAfterOpen() override;

private:
    void CellEdited(int row, int field, const QVariant& value);

    TPfrRptLst list_;
    TPfrRptTable table_;
    QPushButton* btnDistr_;
};

// "Распределение": the 38 figures of the month by code ("Численность",
// "Сумма выплат всего", …), never typed: "Пересчитать" computes them anew
// from the tax cards, shows the persons and keeps them on "Применить".
class TGridPfrRptClc : public TGridData {
    Q_OBJECT

public:
    explicit TGridPfrRptClc(TPfrRptLst& list, QWidget* parent = nullptr);

    QPushButton* BtnRecalc() const { return btnRecalc_; }
    void Refresh();
    // "Пересчитать"; true when the clerk applied the result.
    bool Recalculate();
    void UpdateCaption() override;

    bool IsCellReadOnly(int, int) const override { return true; }
    void GetColumnDefs(QStringList& lines) override;
    void PrepareQuery() override {}
    void DoAfterOpen() override;

private:
    TPfrRptLst& list_;
    TPfrRptTable table_;
    QPushButton* btnRecalc_;
};

// "Данные перерасчета за <месяц> <год>": the persons of a recalculation, one
// row per person and certificate state; "Применить" keeps the result.
class TGridRecalcPfr : public TGridMTable {
    Q_OBJECT

public:
    TGridRecalcPfr(const TPfrCalcResult& result, const QString& caption, QWidget* parent = nullptr);

    QPushButton* BtnApply() const { return btnApply_; }
    TMTable& Rows() { return table_; }
    void GetColumnDefs(QStringList& lines) override;
    bool DoAction(int code) override;

private:
    TMTable table_;
    QPushButton* btnApply_;
};

// The caption of a figure code of the distribution; empty for another code.
QString PfrCodeCaption(int code);
// The caption of a report line 100 … 150.
QString PfrLineCaption(int line);
