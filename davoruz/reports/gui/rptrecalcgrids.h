#pragma once

#include "davoruz/reports/esncalc.h"
#include "davoruz/reports/gui/rptlinegrid.h"
#include "libmain/forms/gridmtable.h"
#include "libmain/memtable/mtable.h"

#include <QList>
#include <QStringList>

#include <memory>

class TRptLst;

// The persons of a recalculation from the tax cards, to look at before
// "Применить" (the select button): personnel number, full name and
// insurance number, then the report's own columns. Sort only; Execute
// answers 1 on "Применить".
class TGridRecalcRpt : public TGridMTable {
    Q_OBJECT

public:
    ~TGridRecalcRpt() override;

    // One person's row: the person, the texts of the text columns and the
    // amounts of the money columns, in their orders.
    struct TRow {
        TRptPerson Person;
        QStringList Texts;
        QList<Currency> Amounts;
    };
    // A text column: its field name and width.
    struct TTextColumn {
        const char* Field;
        int Size;
    };

protected:
    TGridRecalcRpt(const char* name, const QList<TTextColumn>& texts, const QStringList& amounts,
                   const QList<TRow>& rows, int width, QWidget* parent);

private:
    TMTable table_;
};

// The distribution of a report's figures by the bands of the regressive
// scale, lines by rows and figures by the columns F0 …: typed figures go to
// the report line list, "Пересчитать" computes them anew from the tax cards
// after the user looked at the persons, "Сохранить" closes the window with
// 1. Shown modally; the list is the window's own and the caller takes its
// lines on 1.
class TGridRptClc : public TRptLineGrid {
    Q_OBJECT

public:
    ~TGridRptClc() override;

    int Execute() override;
    void SetAllowEdit(bool on) override;
    bool IsCellReadOnly(int column, int row) const override;
    QAction* BtnSave() const { return btnSave_; }
    QAction* BtnRecalc() const { return btnRecalc_; }
    void Save();
    // Asks "Пересчитать отчет ?"; on Yes recalculates and repaints.
    void Recalc();

    virtual QString LineCaption(int code) const = 0;

protected:
    // countColumns are the head-count columns (float fields); the others
    // hold money.
    TGridRptClc(const char* name, std::unique_ptr<TRptLst> list, int columns, const QList<int>& countColumns,
                QWidget* parent);

    TRptLst& BaseList() const { return *list_; }
    virtual QList<int> LineCodes() const = 0;
    virtual QString FigureText(int code, int column) const = 0;
    virtual void SetFigure(int code, int column, Currency amount) = 0;
    virtual bool IsFigureReadOnly(int code, int column) const = 0;
    // Reads the persons of the list's month, shows them (RunRecalcWindow)
    // and on "Применить" stores their codes into the list.
    virtual void RecalcFromCards() = 0;
    // Titles the persons' window with the list's month and runs it; true on
    // "Применить".
    bool RunRecalcWindow(TGridRecalcRpt& window) const;

private:
    std::unique_ptr<TRptLst> list_;
    QAction* btnSave_ = nullptr;
    QAction* btnRecalc_ = nullptr;
};
