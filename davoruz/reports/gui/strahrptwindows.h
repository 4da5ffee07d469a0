#pragma once

#include "davoruz/reports/contribcalc.h"
#include "davoruz/reports/gui/esnrptgrids.h"
#include "davoruz/reports/gui/esnrptwindows.h"

#include <memory>

class QPushButton;
class TNumericGrid;
class TStrahRptLst;

// "Расчет по авансовым платежам по страховым взносам" of the bands of the
// regressive scale by age group, with "Пересчитать" from the tax cards and
// "Сохранить". Shown modally; Execute answers 1 on "Сохранить".
class TGridStrRptClc : public TRptLineGrid {
    Q_OBJECT

public:
    explicit TGridStrRptClc(QWidget* parent = nullptr);
    ~TGridStrRptClc() override;

    TStrahRptLst& List() { return *list_; }
    int Execute() override;
    void UpdateCaption() override;
    void GetColumnDefs(QStringList& lines) override;
    void RebuildColumns() override;
    void SetAllowEdit(bool on) override;
    bool IsCellReadOnly(int column, int row) const override;
    QAction* BtnSave() const { return btnSave_; }
    QAction* BtnRecalc() const { return btnRecalc_; }
    void Recalc();
    QString LineCaption(int code) const;

private:
    std::unique_ptr<TStrahRptLst> list_;
    QAction* btnSave_ = nullptr;
    QAction* btnRecalc_ = nullptr;
};

// The persons of a recalculation, to look at before "Применить".
class TGridRecalcStrah : public TGridMTable {
    Q_OBJECT

public:
    explicit TGridRecalcStrah(const QList<TStrahPerson>& persons, QWidget* parent = nullptr);
    ~TGridRecalcStrah() override;
    void GetColumnDefs(QStringList& lines) override;

private:
    TMTable table_;
};

// "Расчет об авансовых платежах по страховым взносам": the report lines
// 0100 … 0400 by age group (never typed into) and, under "Справочно", the
// paid contributions of line 10 (the insurance and the funded part can be
// typed) and the difference of line 15. "Расчет" opens the distribution.
class TGridSRptMonth : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TGridSRptMonth(QWidget* parent = nullptr);
    ~TGridSRptMonth() override;

    TStrahRptLst& List() { return *list_; }
    TNumericGrid* Grid() const { return grid_; }
    TNumericGrid* GridPay() const { return gridPay_; }
    QPushButton* BtnClc() const { return btnClc_; }
    void SetPeriod(const QDate& date);
    void SetCalcAllowed(bool on);
    void OpenWith(int mode, TTableRec* rec) override;
    void FillGrid();
    void FillGridPay();
    void SaveGridPay();
    void Calc();

private:
    std::unique_ptr<TStrahRptLst> list_;
    TNumericGrid* grid_;
    TNumericGrid* gridPay_;
    QPushButton* btnClc_;
    bool calcAllowed_ = false;
};

namespace davoruz {

class TFormStrahRptMonth : public TRptMonthCard {
    Q_OBJECT

public:
    explicit TFormStrahRptMonth(QWidget* parent = nullptr);

    TGridSRptMonth* Page();
    TPageFormClass PageFormClass(int index) const override;
    void SetupPageForm(QWidget* form, int index, TTableRec* rec, int mode) override;

protected:
    TRptLst* PageList() override;
    void PeriodChanged() override;
};

// "Расчет по авансовым платежам по страховым взносам": the months of a year
// as the unified social tax list keeps them, in IncStrahRptLst. A month's
// persons without a birth date are shown in the protocol.
class TGridStrahRptMonth : public TGridEsnRptMonth {
    Q_OBJECT

public:
    explicit TGridStrahRptMonth(QWidget* parent = nullptr);

protected:
    bool CalcMonth(int year, int month, int reg) override;
};

} // namespace davoruz
