#pragma once

#include <QString>
#include <QWidget>

class TIncLst;
class TNumericGrid;

// A month page of the tax card: a numeric grid over the card's month list.
// The page holds no data of its own: every refresh writes the open cells
// into the list and reads them back, so totals follow each edit at once;
// nothing reaches the database before the card saves.
//
// Every cell is closed while the page is not editable (the card's mode),
// while the list shows the imported data only (SourceMode 0), and on a
// payroll place for a user without the right to change imported data.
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
    // Columns as wide as their widest text.
    void FitColumns();

    TIncLst* list_;
    TNumericGrid* grid_;
};

// The kinds of one catalogue group month by month: a header row, a row per
// member of the group (its code in the first column), the months and the
// year ("Итого", closed). With the running total, a last closed row "Сумма
// с н.г" holds the sum of all rows over January to each month.
class TGridIncKinds : public TChildCardGrid {
    Q_OBJECT
public:
    TGridIncKinds(TIncLst* list, int kind, const QString& group, const QString& codeCaption, bool runningTotal,
                  QWidget* parent);

    void SaveGrid() override;
    void FillGrid() override;

private:
    int kind_;
    QString group_;
    bool runningTotal_;
    QList<int> keys_;
};

// The dividends month by month: seven figures, each under its own caption
// (the sum, the tax calculated, withheld, the two debts, for collection,
// returned); the calculated tax and the debts are computed and closed.
class TGridDivid : public TChildCardGrid {
    Q_OBJECT
public:
    TGridDivid(TIncLst* list, QWidget* parent);

    static const QStringList& RowCaptions();
    void SaveGrid() override;
    void FillGrid() override;
};
