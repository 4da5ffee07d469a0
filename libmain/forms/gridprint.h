#pragma once

#include "libmain/forms/griddbgridview.h"
#include "libmain/print/engine/gridprintparms.h"

#include <memory>

class TPrintPanel;
class TPrnGridStruct;

// A report window: the grid-view list window whose tool bar prints the
// grid (the whole table or the marked rows) with a title and a footer
// panel, and exports it. Print ("Печать": "Вся таблица", "Выделенный
// фрагмент", "Параметры") and export ("Excel": "Вся таблица", "Выделенный
// фрагмент") stand first on the tool bar; a click on either button itself
// does the whole table. The window offers only print, filter and export, and
// asks its filter before it opens.
//
// Subclasses put print labels on the bands TitlePP (printed above the grid)
// and FooterPP (below the last row) and fill them in BeforePrint; PReport is
// the hidden place the window keeps for them. The print parameters are those
// of every list window (its own section, else the program's defaults).
//
// Component names: those of TGridDBGridView, BtnPrint, BtnPrintAll,
// BtnPrintSel, BtnSetPP, BtnExcel, BtnExcelAll, BtnExcelSel, PReport,
// TitlePP, FooterPP.
class TGridPrint : public TGridDBGridView {
    Q_OBJECT

public:
    explicit TGridPrint(QWidget* parent = nullptr);
    ~TGridPrint() override;

    QWidget* PReport() const { return pReport_; }
    TPrintPanel* TitlePP() const { return titlePP_.get(); }
    TPrintPanel* FooterPP() const { return footerPP_.get(); }

    // Subclasses set it to print as every grid window prints, without the
    // panels.
    bool StandardPrint = false;

    // 1 the table, 3 the marked rows (the current row when none is marked),
    // 6 the print parameters.
    void PrintGrid(int command);
    // 1 the table, 3 the marked rows (the current row when none is marked),
    // as a workbook of the spreadsheet program.
    void ExportGrid(int command);
    // The panels take the width of the printable page less the margins, in
    // screen pixels, so that labels are placed as they will print.
    void SizeReportPanels();

    // The print structure over the grid with the report's panels.
    std::unique_ptr<TPrnGridStruct> CreatePrintStruct() override;
    // Called before every print with the panels: fill their labels here.
    virtual void BeforePrint() {}

    void ApplyRights() override;
    void SetSubType(const QString& subType) override;
    void ShowSetup() override;

private:
    QAction* AddPrintItem(QMenu* menu, const char* name, int tag, const QString& caption, int image);
    void MarkCurrentWhenNone();
    void FocusGrid();

    QWidget* pReport_;
    std::unique_ptr<TPrintPanel> titlePP_;
    std::unique_ptr<TPrintPanel> footerPP_;
};
