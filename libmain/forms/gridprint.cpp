/*
 * Adds print and export drop-downs to the front of a grid window's tool bar and routes their
 * commands, together with the menu's print items, to PrintGrid and ExportGrid. Before a report is
 * printed, the title and footer panels are sized to the page and BeforePrint may fill them;
 * CreatePrintStruct puts the same panels into the print structure. With StandardPrint set, the
 * panels are left out of both steps. Both command methods end by giving the focus back to the
 * grid.
 */
#include "libmain/forms/gridprint.h"

#include "libmain/comp/dmbmp.h"
#include "libmain/comp/gridexport.h"
#include "libmain/comp/ilwdbgrid.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgridview.h"
#include "libmain/filter/dbflt.h"
#include "libmain/print/engine/printpanel.h"
#include "libmain/print/engine/printunits.h"
#include "libmain/print/engine/virtualprinter.h"
#include "libmain/print/gui/gridppform.h"
#include "libmain/print/gui/prngridstruct.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QPageLayout>
#include <QPrinterInfo>
#include <QToolBar>
#include <QToolButton>

namespace {

// A tool-bar item with a drop-down list of its commands; a click on the
// button itself runs the list's default command.
QMenu* AddDropDown(QWidget* owner, QToolBar* bar, QAction* before, const char* name, int tag, const QString& caption)
{
    auto* menu = new QMenu(caption, owner);
    menu->setObjectName(QLatin1String(name) + QStringLiteral("Menu"));
    // The button is the menu's own action, so ApplyRights can later hide the whole drop-down
    // through it. MenuButtonPopup keeps a click on the button apart from opening the list.
    QAction* button = menu->menuAction();
    button->setObjectName(QLatin1String(name));
    SetActionTag(button, tag);
    bar->insertAction(before, button);
    if (auto* tool = qobject_cast<QToolButton*>(bar->widgetForAction(button)))
        tool->setPopupMode(QToolButton::MenuButtonPopup);
    return menu;
}

} // namespace

TGridPrint::TGridPrint(QWidget* parent) : TGridDBGridView(parent)
{
    setWindowTitle(QString());

    // The action that stood first before anything was added. Both drop-downs are inserted before
    // it, which gives print, Excel, then the earlier buttons; on an empty bar it is null and
    // insertAction appends.
    QAction* first = ButtonBar()->actions().value(0);
    QMenu* print = AddDropDown(this, ButtonBar(), first, "BtnPrint", 2006, QStringLiteral("Печать"));
    QAction* printAll = AddPrintItem(print, "BtnPrintAll", 2006, QStringLiteral("Вся таблица"), 7);
    print->setDefaultAction(printAll);
    connect(printAll, &QAction::triggered, this, [this] { PrintGrid(1); });
    connect(AddPrintItem(print, "BtnPrintSel", 2006, QStringLiteral("Выделенный фрагмент"), 18), &QAction::triggered,
            this, [this] { PrintGrid(3); });
    connect(AddPrintItem(print, "BtnSetPP", 9000, QStringLiteral("Параметры"), 10), &QAction::triggered, this,
            [this] { PrintGrid(6); });
    // setDefaultAction only marks the item within the list; a click on the button itself needs
    // this connection of its own.
    connect(print->menuAction(), &QAction::triggered, this, [this] { PrintGrid(1); });
    DMBmp().SetItemImage(print->menuAction(), 7, true);

    QMenu* excel = AddDropDown(this, ButtonBar(), first, "BtnExcel", 2014, QStringLiteral("Excel"));
    QAction* excelAll = AddPrintItem(excel, "BtnExcelAll", 2014, QStringLiteral("Вся таблица"), 7);
    excel->setDefaultAction(excelAll);
    connect(excelAll, &QAction::triggered, this, [this] { ExportGrid(1); });
    connect(AddPrintItem(excel, "BtnExcelSel", 2014, QStringLiteral("Выделенный фрагмент"), 18), &QAction::triggered,
            this, [this] { ExportGrid(3); });
    connect(excel->menuAction(), &QAction::triggered, this, [this] { ExportGrid(1); });
    DMBmp().SetItemImage(excel->menuAction(), 39, true);

    // The menu's print commands print the report as the tool bar does.
    const struct {
        const char* name;
        int command;
    } menuPrints[] = {{"nPrintQuery", 1}, {"nPrintSel", 3}, {"nSetPP", 6}};
    for (const auto& item : menuPrints) {
        QAction* action = MenuItem(QLatin1String(item.name));
        // Earlier connections to this window are dropped first, otherwise one click would run
        // their handler as well as PrintGrid.
        disconnect(action, &QAction::triggered, this, nullptr);
        connect(action, &QAction::triggered, this, [this, command = item.command] { PrintGrid(command); });
    }
    MenuItem(QStringLiteral("nSetPP"))->setVisible(true);

    pReport_ = new QWidget(this);
    pReport_->setObjectName(QStringLiteral("PReport"));
    titlePP_ = std::make_unique<TPrintPanel>(rpTitle);
    titlePP_->Name = QStringLiteral("TitlePP");
    footerPP_ = std::make_unique<TPrintPanel>(rpFooter);
    footerPP_->Name = QStringLiteral("FooterPP");
    titlePP_->Width = footerPP_->Width = 600;
    footerPP_->Top = 44;
    pReport_->hide();
    if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        box->insertWidget(0, pReport_);

    Grid()->SetMultiSelected(true);
    AutoWidthWanted = true;
    // A report asks its conditions before it opens.
    Filtered = true;
    TActionSet operations;
    for (int code : {kOpPrint, kOpFilter, kOpExport})
        operations.set(code);
    SetOperations(operations);
}

TGridPrint::~TGridPrint() = default;

QAction* TGridPrint::AddPrintItem(QMenu* menu, const char* name, int tag, const QString& caption, int image)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    SetActionTag(action, tag);
    DMBmp().SetItemImage(action, image, true);
    return action;
}

void TGridPrint::SetSubType(const QString& subType)
{
    TGridDBGridView::SetSubType(subType);
}

void TGridPrint::ShowSetup()
{
    TGridDBGridView::ShowSetup();
}

std::unique_ptr<TPrnGridStruct> TGridPrint::CreatePrintStruct()
{
    std::unique_ptr<TPrnGridStruct> print = TGridDBGridView::CreatePrintStruct();
    // The structure gets bare pointers while the window keeps ownership of the panels, so it must
    // not be used after the window is gone. The base may return null, and that is passed on.
    if (print && !StandardPrint) {
        print->TitlePanel = titlePP_.get();
        print->FooterPanel = footerPP_.get();
    }
    return print;
}

void TGridPrint::MarkCurrentWhenNone()
{
    ILwDBGrid* grid = GetGrid();
    // With nothing marked, the current row is marked so that a fragment export has a row to take.
    // It is not unmarked afterwards.
    if (grid && grid->GetSelectedCount() == 0 && HasRows())
        grid->SetCurrentRowSelected(true);
}

void TGridPrint::FocusGrid()
{
    if (isVisible())
        Grid()->setFocus();
}

void TGridPrint::PrintGrid(int command)
{
    if (command == 1 || command == 3) {
        if (!StandardPrint) {
            // Sizing comes before BeforePrint, so a subclass places its labels on panels that
            // already have the page's width.
            SizeReportPanels();
            BeforePrint();
        }
        PrintTable(command == 3);
    } else if (command == 6) {
        EditPrintParms();
    }
    FocusGrid();
}

void TGridPrint::SizeReportPanels()
{
    const TGridPrintParms& parms = PrintParms();
    // Orientation 1 turns the page, and its width is then the portrait height: a sheet 210 by 297
    // would start from 297 instead of 210. Both margins are taken off after conversion to screen
    // pixels.
    const int page = parms.Orientation == 1 ? kPageHeightPortrait : kPageWidthPortrait;
    const int width = ScaleToScreen(page) - MulDivScreen(parms.LMargin) - MulDivScreen(parms.RMargin);
    titlePP_->Width = width;
    footerPP_->Width = width;
}

void TGridPrint::ExportGrid(int command)
{
    BeforeAction();
    if ((command == 1 || command == 3) && GetGrid()) {
        if (command == 3)
            MarkCurrentWhenNone();
        CopyToExcel(command == 3);
    }
    FocusGrid();
}

void TGridPrint::ApplyRights()
{
    // The base goes first, so that the drop-downs copy the visibility the two menu items have once
    // it is done.
    TGridDBGridView::ApplyRights();
    QAction* print = Button(QStringLiteral("BtnPrint"));
    QAction* excel = Button(QStringLiteral("BtnExcel"));
    if (!print || !excel || !MenuBar())
        return;
    print->setVisible(MenuItem(QStringLiteral("nPrintQuery"))->isVisible());
    excel->setVisible(MenuItem(QStringLiteral("nImpExcel"))->isVisible());
}
