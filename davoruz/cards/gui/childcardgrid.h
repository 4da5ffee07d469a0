#pragma once

#include "platform/currency.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

class TIncLst;
class TNumericGrid;

// A month page of the tax card: a numeric grid over the card's month list.
// The page holds no data of its own: every refresh writes the open cells
// into the list and reads them back, so totals follow each edit at once;
// nothing reaches the database before the card saves.
//
// Every cell is closed while the page is not editable (the card's mode),
// while the list shows the imported data only (SourceMode 0), and on a
// payroll place for a user without the right to change imported data, and
// while the card shows another branch's amounts than the user's own.
class TChildCardGrid : public QWidget {
    Q_OBJECT
public:
    TChildCardGrid(TIncLst* list, QWidget* parent);

    TNumericGrid* Grid() const { return grid_; }
    bool Editable = true;

    // Writes the open cells into the month list.
    virtual void SaveGrid() {}
    // Shows the list's values; the closed rows and columns anew.
    virtual void FillGrid();
    void RefreshGrid();

    // "Январь" … "Декабрь".
    static QString MonthCaption(int month);

protected:
    bool AllClosed() const;
    // Columns as wide as their widest text (in any of the grids given).
    void FitColumns();
    static void FitColumnsOf(const QList<TNumericGrid*>& grids);

    TIncLst* list_;
    TNumericGrid* grid_;
};

// The kinds of one catalogue group month by month: a header row, a row per
// member of the group (its code in the first column), the months and the
// year ("Итого", closed), then the closed rows of the footer:
// - RunningTotal: "Сумма с н.г", the sum of all rows over January to each
//   month;
// - IncomeLessDeductions: "Доход - вычеты", the basic-rate income less these
//   deductions of each month (its year the months added up), and "Доход -
//   вычеты с н.г", the same from January to each month (no year).
// A group without members shows its header only and takes nothing.
class TGridIncKinds : public TChildCardGrid {
    Q_OBJECT
public:
    enum TFooter { NoFooter, RunningTotal, IncomeLessDeductions };

    TGridIncKinds(TIncLst* list, int kind, const QString& group, const QString& codeCaption, TFooter footer,
                  QWidget* parent);

    void SaveGrid() override;
    void FillGrid() override;

private:
    int FooterRows() const;
    void FillFooter(const QList<Currency>& monthTotals);

    int kind_;
    QString group_;
    TFooter footer_;
    QList<int> keys_;
};

// "Вычеты" of "Основной доход": above, the deductions applied to the
// basic-rate income with what is left of the income after them ("Доход -
// вычеты", month by month and from January); below (GridStd), the standard
// and property deductions with their sum from January ("Сумма с н.г"). An
// amount typed in either grid is stored as its kind's month sum.
class TGridDeductBasic : public TGridIncKinds {
    Q_OBJECT
public:
    TGridDeductBasic(TIncLst* list, QWidget* parent);

    TNumericGrid* GridStd() const;
    void SaveGrid() override;
    void FillGrid() override;

private:
    TGridIncKinds* std_ = nullptr;
};

// Figures of the month list month by month, one row per figure under its
// caption: what a cell shows is the list's figure of the row's number for
// the month (the year column included), and what is typed into an open row
// goes back into the same figure. Rows the list computes are closed.
class TGridFigureRows : public TChildCardGrid {
    Q_OBJECT
public:
    using TGetFigure = std::function<Currency(const TIncLst& list, int month, int row)>;
    using TSetFigure = std::function<void(TIncLst& list, int month, int row, Currency value)>;

    TGridFigureRows(TIncLst* list, const QStringList& captions, const QList<int>& closedRows, TGetFigure get,
                    TSetFigure set, QWidget* parent);

    void SaveGrid() override;
    void FillGrid() override;

protected:
    // Shows the figures in another grid of the page with the same rows.
    void FillFigures(TNumericGrid* grid, const TGetFigure& get);
    // Gives another grid of the page the captions of this one.
    void CopyCaptions(TNumericGrid* grid) const;

private:
    QStringList captions_;
    QList<int> closedRows_;
    TGetFigure get_;
    TSetFigure set_;
};

// "Дивиденды": seven figures, each under its own caption (the sum, the tax
// calculated, withheld, the two debts, for collection, returned); the
// calculated tax and the debts are computed and closed.
class TGridDivid : public TGridFigureRows {
    Q_OBJECT
public:
    TGridDivid(TIncLst* list, QWidget* parent);
    static const QStringList& RowCaptions();
};

// "Мат. выгода": prizes, insurance payments, deposit interest and the
// benefit of cheap loans (each the total of its group), the deduction from
// prizes, then the base and the 35 % tax computed from them, the withheld
// tax, the debts, for collection and returned.
class TGridProfit : public TGridFigureRows {
    Q_OBJECT
public:
    TGridProfit(TIncLst* list, QWidget* parent);
    static const QStringList& RowCaptions();
};

// "Налог" of "Основной доход": the 13 % tax month by month (upper grid: the
// month's own figures, only the withheld tax, for collection and returned
// open) and from the start of the year (lower grid GridY, read only).
class TGridIncTax : public TGridFigureRows {
    Q_OBJECT
public:
    TGridIncTax(TIncLst* list, QWidget* parent);
    TNumericGrid* GridY() const { return gridY_; }
    void FillGrid() override;

private:
    TNumericGrid* gridY_;
};

// "Налог" of the card: the year's tax by rate (6 %, 13 %, 30 %, 35 % and
// their total) against calculated, withheld, for collection, returned,
// set off, and the two debts. Nothing here is typed.
class TGridTaxItog : public TChildCardGrid {
    Q_OBJECT
public:
    TGridTaxItog(TIncLst* list, QWidget* parent);
    static const QStringList& ColumnCaptions();
    void FillGrid() override;
};

// "Доход" of "Основной доход": the incomes of the basic rate month by month
// under a panel with the opening debts (the employer's and the person's, as
// the month list keeps them in one balance) and the income of the basic
// rate from earlier employers (the card's incoming certificates).
class TGridIncBasic : public TGridIncKinds {
    Q_OBJECT
public:
    TGridIncBasic(TIncLst* list, QWidget* parent);

    QLineEdit* BegDutyOrg() const { return begDutyOrg_; }
    QLineEdit* BegDutyMen() const { return begDutyMen_; }
    QLabel* PrevIncome() const { return prevIncome_; }
    // The debts from the month list; the earlier employers' income of the card.
    void BindDebts(int cardKey);
    // The opening debt typed back into the month list.
    void SaveDebts();
    void SetDebtsEditable(bool on);

private:
    QLineEdit* begDutyOrg_;
    QLineEdit* begDutyMen_;
    QLabel* prevIncome_;
};
