#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"

#include <QDate>

#include <memory>

class QCheckBox;
class QComboBox;
class QSpinBox;
class TGridPfrRpt;
class TGridRptSection;
class TPfrRptLst;
class TRptLst;

// The months of a year with a stored monthly contributions report (one
// table of report lines) of the chosen branch ("RUZ"). Adding computes the
// chosen month (with "Пересчет с начала года" every month from January to
// it), each replacing what was stored for the month and branch, then opens
// the month; copying, where offered, puts the current month's lines into
// another month. Governed by the right "Расчет по аван.платежам по ЕСН":
// viewing above level 0, computing, copying, changing and deleting above 1.
class TGridRptMonth : public TGridTools {
    Q_OBJECT

public:
    TGridRptMonth(const QString& caption, const QString& tableName, const TActionSet& operations,
                  QWidget* parent = nullptr);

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

protected:
    // An empty line list of the report.
    virtual std::unique_ptr<TRptLst> MakeList() const = 0;
    // Fills the list's computed lines for its month and branch.
    virtual bool CalcList(TRptLst& list) = 0;
    // The month card of the report.
    virtual std::unique_ptr<TChildFormAvto> MakeCard(int mode, const QDate& period) = 0;
    int CurrentMonth() const;

private:
    // Computes the month and stores it; false (said) when it failed, the
    // stored month then as it was.
    bool ComputeMonth(int month);
    bool CopyMonth(int from, int to);
    bool OpenMonth(int mode, int month);

    QString tableName_;
    int year_ = 0;
    QSpinBox* yearEdit_;
    QCheckBox* begYear_;
    QComboBox* reg_;
};

// One month's report of a branch on the page "Расчет налогов". Saving
// writes the month's lines (deleting empties them) in one transaction;
// another user's save of the same month since this one read it is refused
// with a message and nothing is written.
class TFormRptMonth : public TChildFormAvto {
    Q_OBJECT

public:
    TFormRptMonth(TGridRptSection* grid, int mode, int reg, const QDate& period, QWidget* parent = nullptr);

    TGridRptSection* Section() const { return grid_; }
    QComboBox* Month() const { return month_; }
    QDate Period() const { return period_; }
    // Selects the month and loads it.
    void SetPeriodDate(const QDate& date);

    bool ApplyRec(int state, TTableRec* rec) override;

private:
    QDate period_;
    QComboBox* month_;
    TGridRptSection* grid_;
};

// "Расчеты платежей по ПФР (по месяцам)": the pension-fund report of
// 2010-2013 (table IncPfrRptLst), computed from the tax cards.
class TGridPfrRptMonth : public TGridRptMonth {
    Q_OBJECT

public:
    explicit TGridPfrRptMonth(QWidget* parent = nullptr);

protected:
    std::unique_ptr<TRptLst> MakeList() const override;
    bool CalcList(TRptLst& list) override;
    std::unique_ptr<TChildFormAvto> MakeCard(int mode, const QDate& period) override;
};

// "Расчет страховых взносов по ПФР": a month of the pension-fund report.
class TFormPfrRptMonth : public TFormRptMonth {
    Q_OBJECT

public:
    TFormPfrRptMonth(int mode, int reg, const QDate& period, QWidget* parent = nullptr);
    TGridPfrRpt* Grid() const;
};

// Removes every line of the list (a delete, or a computation that starts
// from nothing).
void ClearRptList(TRptLst& list);
// Makes target's lines those of source (of the same report).
void CopyRptList(const TRptLst& source, TRptLst& target);
