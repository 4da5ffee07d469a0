#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"

#include <QDate>

class QCheckBox;
class QComboBox;
class QSpinBox;
class TGridPfrRpt;
class TPfrRptLst;

// "Расчеты платежей по ПФР (по месяцам)": the months of a year with a
// stored report on contributions to the pension fund and the medical funds
// (table IncPfrRptLst) of the chosen branch ("RUZ"). Adding computes the
// chosen month (with "Пересчет с начала года" every month from January to
// it) from the tax cards, each replacing what was stored for the month and
// branch, then opens the month; copying puts the current month's lines into
// another month. Governed by the right "Расчет по аван.платежам по ЕСН":
// viewing above level 0, computing, copying, changing and deleting above 1.
class TGridPfrRptMonth : public TGridTools {
    Q_OBJECT

public:
    explicit TGridPfrRptMonth(QWidget* parent = nullptr);

    int Year() const { return year_; }
    // Stores the year, shows it in the spinner and reads the list again.
    void SetYear(int year);
    int Reg() const;
    QSpinBox* YearSpinEdit() const { return yearEdit_; }
    QCheckBox* EBegYear() const { return begYear_; }
    QComboBox* EReg() const { return reg_; }

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    QVariant GetRecordKey() const override;
    bool Operation(int code) override;

private:
    // Computes the month from the tax cards and stores it; false (said)
    // when it failed, the stored month then as it was.
    bool ComputeMonth(int month);
    bool CopyMonth(int from, int to);
    bool OpenMonth(int mode, int month);
    int CurrentMonth() const;

    int year_ = 0;
    QSpinBox* yearEdit_;
    QCheckBox* begYear_;
    QComboBox* reg_;
};

// "Расчет страховых взносов по ПФР": one month's report of a branch on the
// page "Расчет налогов". Saving writes the month's lines (deleting empties
// them) in one transaction; another user's save of the same month since
// this one read it is refused with a message and nothing is written.
class TFormPfrRptMonth : public TChildFormAvto {
    Q_OBJECT

public:
    TFormPfrRptMonth(int mode, int reg, const QDate& period, QWidget* parent = nullptr);

    TGridPfrRpt* Grid() const { return grid_; }
    QComboBox* Month() const { return month_; }
    QDate Period() const { return period_; }
    // Selects the month and loads it.
    void SetPeriodDate(const QDate& date);

    bool ApplyRec(int state, TTableRec* rec) override;

private:
    QDate period_;
    QComboBox* month_;
    TGridPfrRpt* grid_;
};

// Removes every line of the list (a delete, or a computation that starts
// from nothing).
void ClearPfrList(TPfrRptLst& list);
