/*
 * Checks printing and export from a report window over five documents. Tests open the report, mark
 * rows with Ctrl and a click, and trigger the buttons. Printed output is recorded in the printer
 * preview and read back as text, while an exported workbook is caught by a substituted document
 * opener and read cell by cell. Two tests go through the print parameter dialogs and check what is
 * stored and which settings win. Program-wide options are saved and restored around each test.
 */
#include "libmain/forms/gridprint.h"

#include "libmain/comp/lwdbgridview.h"
#include "libmain/forms/custommainform.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/engine/printpanel.h"
#include "libmain/print/engine/printunits.h"
#include "libmain/print/gui/gridppform.h"
#include "libmain/print/gui/officefiles.h"
#include "libmain/util/strutils.h"
#include "platform/codepage.h"
#include "tests/libmain/comp/actionnames.h"
#include "tests/libmain/forms/docreport.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/print/engine/pagereader.h"
#include "tests/support/casenames.h"
#include "tests/support/xlsxread.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

namespace {

// Adds to the report fixture the helpers for buttons, marking and reading the recorded pages. The
// parameterized suites below derive from it.
class GridPrintTest : public DocReportTest {
protected:
    void SetUp() override
    {
        DocReportTest::SetUp();
        // These options belong to the whole program, and one test switches them off. The copies
        // let TearDown put them back so that later tests are not affected.
        options = GridViewOptions();
        canExport = GetGridCanExport();
    }
    void TearDown() override
    {
        DocReportTest::TearDown();
        GridViewOptions() = options;
        SetGridCanExport(canExport);
    }
    QAction* Button(const char* name) { return report->Button(QLatin1String(name)); }
    QToolButton* ToolButton(const char* name)
    {
        // The action's own button on the tool bar. The result is null when the bar has no tool
        // button for it, so callers check it.
        return qobject_cast<QToolButton*>(report->ButtonBar()->widgetForAction(Button(name)));
    }
    // Marks a row as a user would. The report has to be open, as the click goes to the centre of
    // the row's cell in column 1, in viewport coordinates.
    void CtrlClick(int row)
    {
        TLwDBGridView* grid = report->Grid();
        const QPoint at = grid->visualRect(grid->model()->index(row, 1)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    }
    // What the recorder holds after a print: every text of every page, and
    // the document names among them in print order.
    void ReadPrinted()
    {
        printed.clear();
        TPrinterPreview* recorder = GetPrinterPreview();
        // Pages are fetched by an index from 0 but numbered from 1 for the reader, hence i and i +
        // 1.
        for (int i = 0; i < recorder->PageCount(); ++i) {
            PageReader reader;
            reader.Read(recorder->GetPage(i), i + 1);
            printed << reader.PageTexts(i + 1);
        }
        names.clear();
        // A text counts when it equals a document name exactly, so titles and longer lines that
        // merely contain one are left out.
        for (const QString& text : printed)
            if (kNames.contains(text))
                names << text;
    }
    // The five names in table order, which makes the list both the filter for ReadPrinted and the
    // expected result of printing the whole table.
    inline static const QStringList kNames = {QStringLiteral("Приказ"), QStringLiteral("Счёт"), QStringLiteral("Акт"),
                                              QStringLiteral("Накладная"), QStringLiteral("Приход")};
    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList Names(const QList<QStringList>& texts) const
    {
        QStringList names;
        for (const QStringList& row : texts)
            names << row.value(1);
        return names;
    }

    // Holds the options as they were before the test, not the ones in force during it.
    TGridViewOptions options;
    bool canExport = true;
    QStringList names;
    QStringList printed;
};

TEST_F(GridPrintTest, the_tool_bar_starts_with_print_and_export_and_offers_only_print_filter_and_export)
{
    OpenReport();
    EXPECT_TRUE(report->Filtered) << "a report asks its filter before it opens";
    EXPECT_EQ(report->Grid()->model()->rowCount(), 5) << "a filter without fields asks nothing";
    // Only the start of the bar is compared, so further buttons may follow print and export.
    const QStringList bar = ActionNames(report->ButtonBar()->actions());
    EXPECT_EQ(bar.mid(0, 2), (QStringList{QStringLiteral("BtnPrint"), QStringLiteral("BtnExcel")}));
    for (const char* hidden : {"BtnAdd", "BtnCopy", "BtnChange", "BtnView", "BtnDelete", "BtnSort", "BtnSelect"})
        EXPECT_FALSE(Button(hidden)->isVisible()) << hidden;
    EXPECT_TRUE(Button("BtnFilter")->isVisible());
    EXPECT_TRUE(Button("BtnPrint")->isVisible());
    EXPECT_TRUE(Button("BtnExcel")->isVisible());
    EXPECT_TRUE(Button("BtnExcel")->isEnabled());
    EXPECT_EQ(ActionNames(Button("BtnPrint")->menu()->actions()),
              (QStringList{QStringLiteral("BtnPrintAll"), QStringLiteral("BtnPrintSel"), QStringLiteral("BtnSetPP")}));
    EXPECT_EQ(Button("BtnPrintSel")->text(), QStringLiteral("Выделенный фрагмент"));
    // The default entry of the menu is printing the whole table.
    EXPECT_EQ(Button("BtnPrint")->menu()->defaultAction(), Button("BtnPrintAll"));
    EXPECT_EQ(ActionNames(Button("BtnExcel")->menu()->actions()),
              (QStringList{QStringLiteral("BtnExcelAll"), QStringLiteral("BtnExcelSel")}));
    ASSERT_NE(ToolButton("BtnPrint"), nullptr);
    // In this mode a click on the button itself acts at once, and the arrow beside it opens the
    // menu.
    EXPECT_EQ(ToolButton("BtnPrint")->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_FALSE(report->PReport()->isVisible());
}

TEST_F(GridPrintTest, print_and_export_buttons_follow_the_rights_and_the_program_options)
{
    OpenReport();
    // The rights are copied, changed and set back as a whole. Taking away printing must not touch
    // the export button.
    TActionSet rights = report->Rights();
    rights.reset(kOpPrint);
    report->SetRights(rights);
    EXPECT_FALSE(Button("BtnPrint")->isVisible());
    EXPECT_TRUE(Button("BtnExcel")->isVisible());
    // The window is dropped and opened again after the options change, so the second half checks a
    // report that starts with them off.
    report.reset();

    GridViewOptions().Print = false;
    SetGridCanExport(false);
    OpenReport();
    EXPECT_FALSE(Button("BtnPrint")->isVisible());
    EXPECT_FALSE(Button("BtnExcel")->isVisible());
}

TEST_F(GridPrintTest, printing_the_table_records_the_panels_and_every_row_in_the_preview)
{
    // An earlier recording is dropped first, so the pages read below come from this print alone.
    FreePrinterPreview();
    OpenReport();
    Button("BtnPrintAll")->trigger();
    ReadPrinted();
    // Five documents, each once and in table order.
    EXPECT_EQ(names, kNames);
    // Besides the rows, the printed panels and the column heading have to be on the pages.
    for (const char* text : {"Реестр документов", "Отчёт о документах", "Строк: 5", "Название"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(text))) << text;
    // The footer comes after the rows, so its text is the last one recorded.
    EXPECT_EQ(printed.last(), QStringLiteral("Исполнитель: Петров"));
    const TPrintPanel* title = report->TitlePP();
    EXPECT_EQ(title->Width, report->FooterPP()->Width);
    EXPECT_EQ(report->GetGrid()->GetSelectedCount(), 0) << "printing the table marks nothing";
    FreePrinterPreview();
}

// One case: which rows are marked, which row is current, and which names must come out.
struct MarkedPrintCase {
    const char* name;
    QList<int> clicked; // rows ctrl-clicked, in order
    int current;        // the current row then
    QStringList printed;
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay in the
// same namespace as the struct. It makes a case print as its name.
void PrintTo(const MarkedPrintCase& c, std::ostream* os)
{
    *os << c.name;
}

class GridPrintMarked : public GridPrintTest, public ::testing::WithParamInterface<MarkedPrintCase> {};

TEST_P(GridPrintMarked, printing_the_marked_rows_prints_them_or_else_the_current_row)
{
    const MarkedPrintCase& c = GetParam();
    OpenReport();
    for (int row : c.clicked)
        CtrlClick(row);
    // Set after the clicks, since a click can move the current row itself.
    report->GetDataSet()->SetCurrentRow(c.current);
    FreePrinterPreview();
    Button("BtnPrintSel")->trigger();
    ReadPrinted();
    EXPECT_EQ(names, c.printed);
    // With nothing marked the current row ends up marked, so the count is 1 and not 0. Printing
    // the whole table, by contrast, leaves the marks as they are.
    EXPECT_EQ(report->GetGrid()->GetSelectedCount(), c.printed.size());
    FreePrinterPreview();
}

// With nothing marked, current row 2 prints "Акт". With rows 0 and 3 marked, row 2 is still
// current but is not printed.
INSTANTIATE_TEST_SUITE_P(GridPrint, GridPrintMarked,
                         ::testing::Values(MarkedPrintCase{"nothing_marked", {}, 2, {QStringLiteral("Акт")}},
                                           MarkedPrintCase{"two_marked",
                                                           {0, 3},
                                                           2,
                                                           {QStringLiteral("Приказ"), QStringLiteral("Накладная")}}),
                         PrintedCaseName());

TEST_F(GridPrintTest, the_print_parameters_are_edited_in_their_dialog_and_kept_for_the_window)
{
    OpenReport();
    // The starting values are checked so that the changes below can be told from defaults.
    EXPECT_EQ(report->PrintParms().Orientation, 0);
    EXPECT_FALSE(report->PrintParms().Totals.Enabled);
    // The driver is set up before the button is triggered, because the dialog runs modally inside
    // that call. The ASSERT leaves the lambda only, and the number of runs is checked afterwards.
    ModalDriver user([&](QDialog& dialog) {
        auto* form = qobject_cast<TGridPPForm*>(&dialog);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Параметры печати"));
        form->findChild<QComboBox*>(QStringLiteral("EOrientation"))->setCurrentIndex(1);
        auto* left = form->findChild<QSpinBox*>(QStringLiteral("ELMargin"));
        left->setFocus();
        // The old value is selected so that typing replaces it instead of adding digits to it.
        left->selectAll();
        QTest::keyClicks(left, QStringLiteral("2500"));
        auto* totals = form->findChild<QCheckBox*>(QStringLiteral("ETotals"));
        totals->setFocus();
        // Space flips the box. It was off, as checked above, so it is now on.
        QTest::keyClick(totals, Qt::Key_Space);
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    });
    Button("BtnSetPP")->trigger();
    ASSERT_EQ(user.Runs(), 1);
    EXPECT_EQ(report->PrintParms().Orientation, 1);
    EXPECT_EQ(report->PrintParms().LMargin, 2500);
    EXPECT_TRUE(report->PrintParms().Totals.Enabled);
    // The orientation is stored as a word, not as the index 1 chosen in the combo box, in a
    // section for this kind of window.
    EXPECT_EQ(program->ReadString(QStringLiteral("PP_DocReport"), QStringLiteral("Orientation"), QString()),
              QStringLiteral("Landscape"));

    // Cancel keeps them; another window of the kind reads them back.
    user.SetDrive([](QDialog& dialog) {
        dialog.findChild<QComboBox*>(QStringLiteral("EOrientation"))->setCurrentIndex(0);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnCancel")), Qt::LeftButton);
    });
    Button("BtnSetPP")->trigger();
    EXPECT_EQ(report->PrintParms().Orientation, 1);
    // Dropping the window removes the values held in memory, so the next one can get them from
    // storage alone.
    report.reset();
    OpenReport();
    EXPECT_EQ(report->PrintParms().Orientation, 1);
    EXPECT_EQ(report->PrintParms().LMargin, 2500);
}

TEST_F(GridPrintTest, the_table_defaults_from_the_main_window_are_where_every_table_window_starts)
{
    // The main form supplies the menu item for the defaults; the report window is opened
    // separately later.
    TCustomMainForm main;
    auto* item = main.findChild<QAction*>(QStringLiteral("NMFGridPP"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), QStringLiteral("Параметры печати таблиц"));

    ModalDriver user([&](QDialog& dialog) {
        auto* top = dialog.findChild<QSpinBox*>(QStringLiteral("ETMargin"));
        top->setFocus();
        top->selectAll();
        QTest::keyClicks(top, QStringLiteral("3300"));
        // isVisibleTo asks whether the box would show together with the dialog, so the answer is
        // about the box itself. It is not offered when editing the defaults.
        EXPECT_FALSE(dialog.findChild<QCheckBox*>(QStringLiteral("EByPageWidth"))->isVisibleTo(&dialog));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    });
    item->trigger();
    ASSERT_EQ(user.Runs(), 1);
    // The defaults have a section of their own, apart from the sections of single windows.
    EXPECT_EQ(program->ReadString(QStringLiteral("prngridDefault"), QStringLiteral("TMargin"), QString()),
              QStringLiteral("3300"));

    // Opened after the defaults were saved, and with no parameters of its own yet, the report
    // starts with the top margin 3300.
    OpenReport();
    EXPECT_EQ(report->PrintParms().TMargin, 3300);

    // A window's own parameters win over the defaults once it has them.
    user.SetDrive([](QDialog& dialog) {
        dialog.findChild<QComboBox*>(QStringLiteral("EOrientation"))->setCurrentIndex(1);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    });
    // Pressing OK here gives the report its own parameters, and the new window opened next must
    // use them.
    Button("BtnSetPP")->trigger();
    report.reset();
    OpenReport();
    EXPECT_EQ(report->PrintParms().Orientation, 1);

    // Cancel in the main window's dialog writes nothing.
    user.SetDrive([](QDialog& dialog) {
        // The value 5 is entered and then cancelled, so the stored margin has to remain 3300.
        dialog.findChild<QSpinBox*>(QStringLiteral("ETMargin"))->setValue(5);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnCancel")), Qt::LeftButton);
    });
    item->trigger();
    EXPECT_EQ(program->ReadString(QStringLiteral("prngridDefault"), QStringLiteral("TMargin"), QString()),
              QStringLiteral("3300"));
}

// One export case. The button is the name of the action to trigger; the other fields describe the
// marks, the current row and the names expected in the workbook.
struct ExportCase {
    const char* name;
    const char* button;
    QList<int> clicked;
    int current;
    QStringList exported;
};

void PrintTo(const ExportCase& c, std::ostream* os)
{
    *os << c.name;
}

class GridPrintExport : public GridPrintTest, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(GridPrintExport, export_makes_a_workbook_of_the_table_or_the_marked_rows)
{
    const ExportCase& c = GetParam();
    OpenReport();
    for (int row : c.clicked)
        CtrlClick(row);
    report->GetDataSet()->SetCurrentRow(c.current);
    QStringList opened;
    // The opener records the path and answers true, so the export ends as if the file had been
    // opened, and no outside program is started.
    const TDocumentOpener previous = SetDocumentOpener([&](const QString& path) {
        opened << path;
        return true;
    });
    Button(c.button)->trigger();
    // Put back before the ASSERT, which may leave the test early. The lambda refers to a local
    // list and must not outlive it.
    SetDocumentOpener(previous);
    ASSERT_EQ(opened.size(), 1);
    const QJsonObject book = ReadXlsx(opened[0]);
    // Row 1 of the sheet holds the report title and row 2 the column headings, with the document
    // names in column B.
    EXPECT_EQ(XlsxCell(book, QStringLiteral("A1")).value(QStringLiteral("v")).toString(),
              QStringLiteral("Реестр документов"));
    EXPECT_EQ(XlsxCell(book, QStringLiteral("B2")).value(QStringLiteral("v")).toString(), QStringLiteral("Название"));
    QStringList names;
    // Data starts at row 3 and is read until the first empty cell, so extra rows in the workbook
    // would also be found. Five documents fill B3 to B7.
    for (int row = 3; !XlsxCell(book, QStringLiteral("B%1").arg(row)).isEmpty(); ++row)
        names << XlsxCell(book, QStringLiteral("B%1").arg(row)).value(QStringLiteral("v")).toString();
    EXPECT_EQ(names, c.exported);
}

// Marks on rows 1 and 3 are ignored by the whole-table export, but give "Счёт" and "Накладная" in
// the other, where current row 0 is left out. With no marks, current row 4 gives "Приход".
INSTANTIATE_TEST_SUITE_P(
    GridPrint, GridPrintExport,
    ::testing::Values(
        ExportCase{"whole_table_despite_marks",
                   "BtnExcelAll",
                   {1, 3},
                   0,
                   {QStringLiteral("Приказ"), QStringLiteral("Счёт"), QStringLiteral("Акт"),
                    QStringLiteral("Накладная"), QStringLiteral("Приход")}},
        ExportCase{"marked_rows", "BtnExcelSel", {1, 3}, 0, {QStringLiteral("Счёт"), QStringLiteral("Накладная")}},
        ExportCase{"current_row_when_none_is_marked", "BtnExcelSel", {}, 4, {QStringLiteral("Приход")}}),
    PrintedCaseName());

} // namespace
