#pragma once

#include "davoruz/reports/gui/rptrecalcgrids.h"

#include <functional>
#include <memory>

class TEsnRptLst;
class TRptLst;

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
class TGridEsnRptClc : public TGridRptClc {
    Q_OBJECT

public:
    explicit TGridEsnRptClc(QWidget* parent = nullptr);
    ~TGridEsnRptClc() override;

    TEsnRptLst& List() const;
    void LoadFrom(const TRptLst& other);
    void UpdateCaption() override;
    void GetColumnDefs(QStringList& lines) override;
    void RebuildColumns() override;
    QString LineCaption(int code) const override;

protected:
    QList<int> LineCodes() const override;
    QString FigureText(int code, int column) const override;
    void SetFigure(int code, int column, Currency amount) override;
    bool IsFigureReadOnly(int code, int column) const override;
    void RecalcFromCards() override;
};

// The unified social tax persons of a recalculation: bases, taxes and
// special sums of the month and the year so far.
class TGridRecalcEsn : public TGridRecalcRpt {
    Q_OBJECT

public:
    explicit TGridRecalcEsn(const QList<TEsnPerson>& persons, QWidget* parent = nullptr);

    void GetColumnDefs(QStringList& lines) override;
};
