#pragma once

#include "davoruz/core/gui/griddata.h"
#include "davoruz/reports/esncalc.h"
#include "libmain/forms/gridmtable.h"
#include "libmain/memtable/mtable.h"

#include <functional>
#include <memory>

class TEsnRptLst;
class TRptLst;

// The rows of a report grid: only the line codes are kept; every other
// cell is read from and written to a report line list through the
// handlers, so the grid always shows what the list holds.
class TRptLineTable : public TMTable {
public:
    std::function<QString(int row, const QString& field)> Text;
    std::function<void(int row, const QString& field, const QString& text)> Input;

    QString RowText(int row, int column) const override;
    void SetRowValue(int row, int field, const QVariant& value) override;
    bool CanModify() const override { return true; }
    // The line code of a row (the Code field).
    int RowCode(int row) const;
};

// A typed amount in ten-thousandths: blanks, "," or "." as the decimal
// point; anything that is not a number is 0.
Currency ParseRptAmount(const QString& text);
// Makes one list hold what another holds: its branch and its lines.
void CopyRptLines(TRptLst& to, const TRptLst& from);
// The list column of a field named "F<n>"; -1 for the others.
int RptFieldColumn(const QString& field);
// A tool button of a list window placed before another (nullptr: at the end).
QAction* AddRptButton(TGridCustomDataSet& grid, const char* name, const QString& caption, const QString& hint,
                      int image, QAction* before);

// The base of the report grids: the in-memory rows stay open for the
// window's life, and a change of one cell repaints the others computed from
// it.
class TRptLineGrid : public TGridData {
    Q_OBJECT

public:
    explicit TRptLineGrid(QWidget* parent = nullptr);
    ~TRptLineGrid() override;

    TRptLineTable& Table() { return table_; }
    void PrepareQuery() override {}
    void SetDataSetActive(bool active) override;
    void RebuildColumns() override;
    // The grid column's field name.
    QString ColumnField(int column) const;
    void Repaint();
    // Appends the rows of the codes when the table has none.
    void FillCodes(const QList<int>& codes);

protected:
    TRptLineTable table_;
};

// The report lines 100 … 1300 of a month (or of the year to its month with
// the last quarter's rows) by fund: "ФБ", "ФСС", "ФФОМС", "ТФОМС".
class TGridEsnRpt : public TRptLineGrid {
    Q_OBJECT

public:
    explicit TGridEsnRpt(QWidget* parent = nullptr);
    ~TGridEsnRpt() override;

    TEsnRptLst& List() { return *list_; }
    void SetPeriod(const QDate& date);
    int Execute() override;
    void GetColumnDefs(QStringList& lines) override;
    bool IsCellReadOnly(int column, int row) const override;
    void GetCellColors(int column, int row, bool current, QColor& background) const override;
    QAction* BtnDistr() const { return btnDistr_; }
    // "Распределение": the distribution of the base; on "Сохранить" this
    // list takes its lines.
    void Distribute();

    // The month lists of the last quarter (pages 1 … 3) of a cumulative
    // view, given by the window that hosts the grid.
    std::function<const TEsnRptLst*(int page)> MonthPage;

    static QString LineCaption(int code);

private:
    QString CellText(int row, const QString& field) const;
    void CellInput(int row, const QString& field, const QString& text);

    std::unique_ptr<TEsnRptLst> list_;
    QAction* btnDistr_ = nullptr;
};

// "Распределение налоговой базы (строка 0100)": the base, taxes and head
// counts by the bands of the regressive scale, with "Пересчитать" from the
// tax cards and "Сохранить". Shown modally; Execute answers 1 on
// "Сохранить".
class TGridEsnRptClc : public TRptLineGrid {
    Q_OBJECT

public:
    explicit TGridEsnRptClc(QWidget* parent = nullptr);
    ~TGridEsnRptClc() override;

    TEsnRptLst& List() { return *list_; }
    void LoadFrom(const TRptLst& other);
    int Execute() override;
    void UpdateCaption() override;
    void GetColumnDefs(QStringList& lines) override;
    void RebuildColumns() override;
    void SetAllowEdit(bool on) override;
    bool IsCellReadOnly(int column, int row) const override;
    QAction* BtnSave() const { return btnSave_; }
    QAction* BtnRecalc() const { return btnRecalc_; }
    void Save();
    void Recalc();

    QString LineCaption(int code) const;

private:
    std::unique_ptr<TEsnRptLst> list_;
    QAction* btnSave_ = nullptr;
    QAction* btnRecalc_ = nullptr;
};

// The persons of a recalculation, to look at before "Применить".
class TGridRecalcEsn : public TGridMTable {
    Q_OBJECT

public:
    explicit TGridRecalcEsn(const QList<TEsnPerson>& persons, QWidget* parent = nullptr);
    ~TGridRecalcEsn() override;

    void GetColumnDefs(QStringList& lines) override;

private:
    TMTable table_;
};
