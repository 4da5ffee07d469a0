#pragma once

#include "libmain/print/gridprintparms.h"

#include <QPointer>
#include <QRect>
#include <QStringList>

#include <functional>

class ILwDBGrid;
class QPainter;
class QPrinter;
class QWidget;
class TPrintPanel;

// One printing of a grid: the title (the parameters' caption, lines split
// at a carriage return), the title panel, the column titles (again on every
// page), the rows (all of them, or the marked rows in mark order), the sums
// of the numeric columns when the parameters ask for totals, and the footer
// panel after the last row. Columns are the grid's visible columns that
// show a field, with their screen widths.
class TPrnGridStruct {
public:
    // owner: the window the print dialog belongs to.
    explicit TPrnGridStruct(QWidget* owner);
    ~TPrnGridStruct();
    TPrnGridStruct(const TPrnGridStruct&) = delete;
    TPrnGridStruct& operator=(const TPrnGridStruct&) = delete;

    void SetGrid(ILwDBGrid* grid) { grid_ = grid; }
    ILwDBGrid* Grid() const { return grid_; }
    // The structure keeps its own copy; the caller may change the copy's
    // caption afterwards.
    void SetPrintParms(const TGridPrintParms& parms) { parms_ = parms; }
    TGridPrintParms& PrintParms() { return parms_; }
    bool MarkedOnly = false;
    TPrintPanel* TitlePanel = nullptr;
    TPrintPanel* FooterPanel = nullptr;

    // Asks for the printer (the print dialog, through the modal seam) in
    // the parameters' orientation and prints. False when the user cancels,
    // there is no grid or the printer cannot be started (the error is
    // shown).
    bool Print();
    // Prints onto a printer as it is set up; false when it cannot start.
    bool PrintTo(QPrinter& printer) const;
    // Draws the pages onto painter: each page fills pageRect (device
    // units); newPage is called between two pages and stops the printing
    // by answering false. Answers the number of pages drawn.
    int PaintPages(QPainter& painter, const QRect& pageRect, const std::function<bool()>& newPage) const;

    // The texts of each printed row, cell by cell, in print order.
    QList<QStringList> RowTexts() const;

private:
    QPointer<QWidget> owner_;
    ILwDBGrid* grid_ = nullptr;
    TGridPrintParms parms_;
};
