#pragma once

#include "davoruz/core/gui/griddata.h"
#include "davoruz/reports/pfrcalc.h"
#include "davoruz/reports/rptlst.h"
#include "libmain/forms/gridmtable.h"
#include "libmain/memtable/mtable.h"

#include <QPair>

#include <functional>
#include <memory>

class QPushButton;
class TGridRptFigures;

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

// Section 1 of a monthly contributions report: lines 100 "Остаток взносов,
// подлежащих уплате" to 150 "На конец" by the report's columns (a column
// F<type> per report-line type). Only the balance (100), the additional
// charges (120) and the payments (140) keep a typed value, each where its
// list keeps it; the other lines are computed and show their figure again
// after any input. "Распределение" opens the month's figures by code.
class TGridRptSection : public TGridData {
    Q_OBJECT

public:
    TGridRptSection(std::unique_ptr<TRptLst> list, const QList<QPair<int, QString>>& columns, QWidget* parent);

    TRptLst& BaseList() { return *list_; }
    TPfrRptTable& Table() { return table_; }
    QPushButton* BtnDistr() const { return btnDistr_; }
    // Loads the month (its first day) of the list's branch.
    void SetPeriod(const QDate& date);
    // Shows the list's values again.
    void Refresh();
    // "Распределение": the month's figures by code on a copy of the list,
    // recalculated there while this grid may be edited; the copy replaces
    // the list only when the clerk saves it ("Сохранить").
    void ShowDistribution();
    // An empty list of the report.
    virtual std::unique_ptr<TRptLst> NewList() const = 0;
    virtual std::unique_ptr<TGridRptFigures> MakeFigures(TRptLst& list) = 0;

    bool IsCellReadOnly(int column, int row) const override;
    void GetColumnDefs(QStringList& lines) override;
    void PrepareQuery() override {}
    void DoAfterOpen() override;

private:
    void CellEdited(int row, int field, const QVariant& value);

    std::unique_ptr<TRptLst> list_;
    QList<QPair<int, QString>> columns_;
    TPfrRptTable table_;
    QPushButton* btnDistr_;
};

// A month's figures by code, never typed: "Пересчитать" computes them anew
// from their source, shows the persons and keeps them on "Применить". The
// caption names the reporting period of the list's month.
class TGridRptFigures : public TGridData {
    Q_OBJECT

public:
    TGridRptFigures(TRptLst& list, const QList<int>& codes, std::function<Currency(int)> figure,
                    std::function<QString(int)> caption, const QString& title, QWidget* parent);

    QPushButton* BtnRecalc() const { return btnRecalc_; }
    // "Сохранить": closes keeping the figures.
    QPushButton* BtnSave() const { return btnSave_; }
    void Refresh();
    // "Пересчитать"; true when the clerk applied the result.
    virtual bool Recalculate() = 0;
    void UpdateCaption() override;

    bool IsCellReadOnly(int, int) const override { return true; }
    void GetColumnDefs(QStringList& lines) override;
    void PrepareQuery() override {}
    void DoAfterOpen() override;

protected:
    TRptLst& list_;
    // "Данные перерасчета за <месяц> <год>".
    QString RecalcCaption() const;

private:
    QList<int> codes_;
    std::function<Currency(int)> figure_;
    std::function<QString(int)> caption_;
    QString title_;
    TPfrRptTable table_;
    QPushButton* btnRecalc_;
    QPushButton* btnSave_;
};

// The persons of a recalculation, one row per person and certificate state;
// "Применить" keeps the result. Columns are "caption;field;width" lines;
// a row gives a value per field (money as Currency).
class TGridRecalcRows : public TGridMTable {
    Q_OBJECT

public:
    TGridRecalcRows(const QString& caption, const QStringList& columns, const QList<QVariantMap>& rows,
                    QWidget* parent = nullptr);

    // The columns every recalculation starts with: the person, his
    // certificate state, payments and base of the month and of the year;
    // then the report's own.
    static QStringList PersonColumns(const QStringList& own);
    // A person's values of PersonColumns; the report adds its own.
    template <class TPerson>
    static QVariantMap PersonRow(const TPerson& p)
    {
        return {{QStringLiteral("TabNum"), p.TabNum},
                {QStringLiteral("Inv"), p.Inv},
                {QStringLiteral("FIO"), p.Fio()},
                {QStringLiteral("StNom"), p.StNom},
                {QStringLiteral("BirthDay"), p.BirthDay},
                {QStringLiteral("SumAll"), QVariant::fromValue(p.SumAll)},
                {QStringLiteral("SumAllG"), QVariant::fromValue(p.SumAllG)},
                {QStringLiteral("SumBaseG"), QVariant::fromValue(p.SumBaseG)},
                {QStringLiteral("SumBase"), QVariant::fromValue(p.SumBase)}};
    }

    QPushButton* BtnApply() const { return btnApply_; }
    TMTable& Rows() { return table_; }
    void GetColumnDefs(QStringList& lines) override { lines = columns_; }
    bool DoAction(int code) override;

private:
    QStringList columns_;
    TMTable table_;
    QPushButton* btnApply_;
};

// The pension-fund report of 2010-2013: the insurance and accumulative
// parts and the federal and territorial medical funds.
class TGridPfrRpt : public TGridRptSection {
    Q_OBJECT

public:
    explicit TGridPfrRpt(QWidget* parent = nullptr);
    TPfrRptLst& List() { return static_cast<TPfrRptLst&>(BaseList()); }
    std::unique_ptr<TRptLst> NewList() const override;
    std::unique_ptr<TGridRptFigures> MakeFigures(TRptLst& list) override;
};

// "Распределение" of the pension-fund report: its 38 figures by code.
class TGridPfrRptClc : public TGridRptFigures {
    Q_OBJECT

public:
    explicit TGridPfrRptClc(TPfrRptLst& list, QWidget* parent = nullptr);
    bool Recalculate() override;
};

// The persons of a pension-fund recalculation.
class TGridRecalcPfr : public TGridRecalcRows {
    Q_OBJECT

public:
    TGridRecalcPfr(const TPfrCalcResult& result, const QString& caption, QWidget* parent = nullptr);
};

// The caption of a figure code of the distribution; empty for another code.
QString PfrCodeCaption(int code);
// The caption of a report line 100 … 150.
QString PfrLineCaption(int line);
// Amounts as accountants read them; a zero shows blank.
QString RptMoneyFormat();
