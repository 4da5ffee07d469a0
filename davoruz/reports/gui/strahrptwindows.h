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
class TGridStrRptClc : public TGridRptClc {
    Q_OBJECT

public:
    explicit TGridStrRptClc(QWidget* parent = nullptr);
    ~TGridStrRptClc() override;

    TStrahRptLst& List() const;
    void UpdateCaption() override;
    void GetColumnDefs(QStringList& lines) override;
    void RebuildColumns() override;
    QString LineCaption(int code) const override;

protected:
    QList<int> LineCodes() const override;
    QString FigureText(int code, int column) const override;
    void SetFigure(int code, int column, Currency amount) override;
    bool IsFigureReadOnly(int code, int column) const override;
    // The persons without a birth date go to the protocol.
    void RecalcFromCards() override;
};

// The insurance-contribution persons of a recalculation: date of birth,
// bases of the month and the year so far, contributions of the month.
class TGridRecalcStrah : public TGridRecalcRpt {
    Q_OBJECT

public:
    explicit TGridRecalcStrah(const QList<TStrahPerson>& persons, QWidget* parent = nullptr);
    void GetColumnDefs(QStringList& lines) override;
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
