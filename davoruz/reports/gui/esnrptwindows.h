#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"

#include <QDate>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class TGridEsnRpt;
class TRptLst;

namespace davoruz {

// "Расчеты авансовых платежей по ЕСН (по месяцам)": the months of a year
// for which the branch's report is stored. "Добавить" computes the chosen
// month (or every month from January up to it with "Пересчет с начала
// года") from the tax cards and opens its card, only when every month was
// computed and stored; change, view, delete and copy go through the month's
// card.
class TGridEsnRptMonth : public TGridTools {
    Q_OBJECT

public:
    explicit TGridEsnRptMonth(QWidget* parent = nullptr);

    QSpinBox* YearSpinEdit() const { return yearSpinEdit_; }
    QCheckBox* EDistr() const { return eDistr_; }
    QCheckBox* EBegYear() const { return eBegYear_; }
    QComboBox* EReg() const { return eReg_; }

    int Year() const { return year_; }
    // Stores the year, shows it in the spinner and reopens a shown list.
    void SetYear(int year);
    int ChosenReg() const;

    bool Operation(int code) override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    QVariant GetRecordKey() const override;
    void InitCardForm(int code, QDialog* card) override;
    bool RunCard(int code, QDialog* card) override;

    // Computes the months and stores them; false (said) when one fails, the
    // months before it then stored.
    bool CalcMonths(int year, int month, bool fromJanuary);

protected:
    // Computes one month of the branch and stores it.
    virtual bool CalcMonth(int year, int month, int reg);

private:
    int year_ = 0;
    int cardMonth_ = 0;
    QSpinBox* yearSpinEdit_;
    QCheckBox* eDistr_;
    QCheckBox* eBegYear_;
    QComboBox* eReg_;
};

// The report of one month and branch: the month to choose and a page
// "Расчет налогов" with its lines; OK saves the month (in delete mode an
// empty month, which removes its lines).
class TRptMonthCard : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TRptMonthCard(QWidget* parent = nullptr);

    QComboBox* Month() const { return month_; }
    QDate PeriodDate() const { return period_; }
    void SetPeriodDate(const QDate& date);
    int Reg = 0;

    bool ApplyRec(int state, TTableRec* rec) override;

protected:
    // The page's list (nullptr before the page is made) and its reload for
    // another month.
    virtual TRptLst* PageList() = 0;
    virtual void PeriodChanged() = 0;

private:
    void MonthChanged(int index);

    QDate period_;
    QComboBox* month_;
};

class TFormEsnRptMonth : public TRptMonthCard {
    Q_OBJECT

public:
    explicit TFormEsnRptMonth(QWidget* parent = nullptr);

    TGridEsnRpt* Grid();
    TPageFormClass PageFormClass(int index) const override;
    void SetupPageForm(QWidget* form, int index, TTableRec* rec, int mode) override;

protected:
    TRptLst* PageList() override;
    void PeriodChanged() override;
};

// "Расчет авансовых платежей по ЕСН" of a reporting period (1 the first
// quarter, 2 the half-year, 3 nine months, 4 the year): the page "С начала
// года" with the year to the period's last month and its last quarter's
// rows, and a page for each month of the last quarter; all for viewing.
// "Печать" prints the report form from the four.
class TFormEsnRptQuarter : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormEsnRptQuarter(QWidget* parent = nullptr);

    int Period = 0;
    int Year = 0;
    int Reg = 0;
    QPushButton* BtnPrint() const { return btnPrint_; }
    // The page's grid (0 the year to date, 1 … 3 the months).
    TGridEsnRpt* PageGrid(int index);

    QString GetBaseCaption() const override;
    TPageFormClass PageFormClass(int index) const override;
    void SetupPageForm(QWidget* form, int index, TTableRec* rec, int mode) override;
    void PrepareRec() override;
    void RefreshPage(int index) override;
    void Print();

private:
    QPushButton* btnPrint_;
};

} // namespace davoruz
