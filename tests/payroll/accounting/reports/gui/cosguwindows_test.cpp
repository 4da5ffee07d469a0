/*
 * Drives two report windows, the turnover by КОСГУ and the budget-use analysis, as a clerk would:
 * the filter dialog is answered in code, cells are double-clicked, and the rows, colours, titles
 * and follow-up dialogs are compared with expected values. The helpers at the top read the grid
 * through its model or from its painted picture. A ModalDriver has to be alive before Execute, and
 * SetDrive swaps its callback when a later step brings up a different dialog. The analysis tests
 * also store rows in the database, write a workbook from a template made in Python and read it
 * back. Options, budget and department are shared by the process, so the fixtures set them to
 * known values.
 */
#include "payroll/accounting/reports/gui/anispbudwindow.h"
#include "payroll/accounting/reports/gui/bycosguwindow.h"

#include "libmain/books/budgetref.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/forms/formlegend.h"
#include "libmain/print/gui/officefiles.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "payroll/accounting/gui/postingsums.h"
#include "payroll/accounting/gui/postingsview.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/accounting/reports/anispbudfixture.h"
#include "tests/payroll/accounting/reports/gui/reportwindowsfixture.h"
#include "tests/support/listclicks.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/runpython.h"
#include "tests/support/shots.h"
#include "tests/support/xlsxread.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

namespace {

// Looks a column up by field name, ignoring case, since titles are not unique: the turnover has
// two columns titled Дебет. Returns -1 when no column carries the field.
int ColumnOf(TAccReportWindow& window, const QString& field)
{
    for (int c = 0; c < window.Grid()->model()->columnCount(); ++c)
        if (const TLwDBGridColumn* column = window.Grid()->GridModel()->Column(c);
            column && column->fieldName.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// The colour the user sees behind a cell.
QColor CellBackground(TAccReportWindow& window, int row, const QString& field)
{
    // The colour is taken from a picture of the painted viewport and not from the model, so the
    // drawing itself is under test.
    TLwDBGrid* grid = window.Grid();
    const QModelIndex index = grid->model()->index(row, ColumnOf(window, field));
    // Scrolling and the pending events come before the grab, because both the picture and
    // visualRect depend on the scroll position.
    grid->scrollTo(index);
    QApplication::processEvents();
    const QImage picture = grid->viewport()->grab().toImage();
    // Sampled two pixels in from the corner, as the outermost pixels may belong to a grid line or
    // a frame.
    return picture.pixelColor(grid->visualRect(index).topLeft() + QPoint(2, 2));
}

// The clerk double-clicks the cell.
void DoubleClickAt(TAccReportWindow& window, int row, int column)
{
    TLwDBGrid* grid = window.Grid();
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    // The single click is needed: an item view accepts a double click only on the index pressed
    // just before, and otherwise treats it as an ordinary press.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
    QApplication::processEvents();
}

// The rows as the grid shows them, the thousands' no-break spaces read as
// blanks.
QStringList ShownRows(TAccReportWindow& window)
{
    // A row is one string with its cells joined by bars, which is why the tests pick cells with
    // section(u'|', n, n).
    QStringList rows = ListRowTexts(window);
    for (QString& row : rows)
        row.replace(QChar(0x00A0), u' ');
    return rows;
}

// Reads the titles of all the model's columns, hidden ones included, without the blanks around
// them.
QStringList HeaderTitles(TAccReportWindow& window)
{
    QStringList titles;
    QAbstractItemModel* model = window.Grid()->model();
    for (int column = 0; column < model->columnCount(); ++column)
        titles << model->headerData(column, Qt::Horizontal).toString().trimmed();
    return titles;
}

} // namespace

// --- the turnover by КОСГУ ---

class ByCosguWindow : public ReportWindows {
protected:
    void SetUp() override
    {
        ReportWindows::SetUp();
        SetCurCou(0);
        // The remembered options outlive a window, so each test starts from the defaults. Ask does
        // not count on them, however, and compares every box with the state it wants.
        TGridByCOSGU::Remembered() = TByCosguOptions();
    }
    // The clerk asks for February 2024 with the breakdowns ticked as given.
    static void Ask(QDialog& dialog, bool byAcc, bool byCosgu)
    {
        auto* filter = qobject_cast<TFormFltByCosgu*>(&dialog);
        ASSERT_NE(filter, nullptr);
        ModalDriver::Retype(filter->EDateBeg(), QStringLiteral("01.02.2024"));
        ModalDriver::Retype(filter->EDateEnd(), QStringLiteral("29.02.2024"));
        // Tick toggles, so a box is pressed only when it differs from the state asked for. The
        // same function can therefore switch a breakdown off again when the filter is reopened
        // with the box still checked.
        if (filter->EByAcc()->isChecked() != byAcc)
            Tick(filter->EByAcc());
        if (filter->EByCosgu()->isChecked() != byCosgu)
            Tick(filter->EByCosgu());
        Apply();
    }
};

TEST_F(ByCosguWindow, TheClerkSeesTheAccountsUnderTheBandsAndTheTotalLast)
{
    ModalDriver driver([](QDialog& dialog) { Ask(dialog, true, false); });
    TGridByCOSGU window;
    window.IsChild = true;
    window.Execute();
    ASSERT_NE(qobject_cast<TGridByCOSGU*>(&window), nullptr);
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Оборотная ведомость по КОСГУ за февраль 2024 г."));
    EXPECT_EQ(Titles(window), (QStringList{"Номер счета", "Дебет", "Кредит", "Дебет", "Кредит"}));
    const QStringList rows = ShownRows(window);
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows.first(), QStringLiteral("101.1|1 234 645,67|500,00||"));
    // The total balances across the two groups: debit 1 234 746,17 + 500,00 and credit 1 235
    // 145,67 + 100,50 both make 1 235 246,17.
    EXPECT_EQ(rows.last(), QStringLiteral("ВСЕГО|1 234 746,17|1 235 145,67|500,00|100,50"));
    // The band of captions over the column groups (TByCosguBand).
    ASSERT_NE(window.Band(), nullptr);
    EXPECT_TRUE(window.Band()->isVisible());
    Shot(window, "bycosgu");

    // Without the accounts only the total is left.
    driver.SetDrive([](QDialog& dialog) { Ask(dialog, false, false); });
    // The same window is filtered again, and the callback just set answers the dialog. Only the
    // breakdown changes, so the total has to equal the one above.
    window.FindActionByOperation(kOpFilter)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(ShownRows(window), (QStringList{"ВСЕГО|1 234 746,17|1 235 145,67|500,00|100,50"}));
}

// The КОСГУ row of no КОСГУ lists the postings without one on either side.
TEST_F(ByCosguWindow, AnEmptyKosguRowDrillsIntoPostingsWithoutKosguOnBothSides)
{
    ModalDriver driver([](QDialog& dialog) { Ask(dialog, false, true); });
    TGridByCOSGU window;
    window.IsChild = true;
    window.Execute();
    // The clicks below go to row 0, so it is first made certain that this row has an empty КОСГУ.
    ASSERT_EQ(ShownRows(window).value(0).section(u'|', 0, 0), QString());
    // -1 means that no list was opened, as distinct from 0 for an empty one. It is set again
    // before each further click, so a count from the previous click cannot pass for a new one.
    int listed = -1;
    // Takes the place of the list's modal run: the list is shown and its events are processed
    // before the records are counted, then Rejected is returned as if the clerk had closed it.
    SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& list) {
        EXPECT_NE(qobject_cast<TGridProvBySum*>(&list), nullptr);
        list.show();
        QApplication::processEvents();
        listed = list.GetRecordCount();
        return int(QDialog::Rejected);
    });
    // Budget credit of no КОСГУ: B (500,00 on 101.1), C and E.
    DoubleClickCell(window, 0, 2);
    EXPECT_EQ(listed, 3);
    // Budget debit of no КОСГУ: A, C and E on 101.1, D on 401.20.
    listed = -1;
    DoubleClickCell(window, 0, 1);
    EXPECT_EQ(listed, 4);
    // The first column is no amount.
    listed = -1;
    DoubleClickCell(window, 0, 0);
    EXPECT_EQ(listed, -1);
}

// --- the budget-use analysis ---

class AnIspBudWindow : public AccWorkstation {
protected:
    void SetUp() override
    {
        AccWorkstation::SetUp();
        ResetAccReportContext();
        FillAnIspBudFixture([this](const QString& sql) { Exec(sql); });
        // The conflict clause lets the insert pass when this source is already in the table.
        // FirstQuarter expects a check box for source 1.
        Exec(QStringLiteral("INSERT INTO BuhSrcFin (Id, shifr, name) VALUES (1,'1','Городской бюджет')"
                            " ON CONFLICT DO NOTHING"));
        ResetReportAccounts();
        ReloadCouNames();
        SetCurCou(0);
        SetCurBudCode(1);
        ASSERT_TRUE(out_.isValid());
    }
    void TearDown() override
    {
        // Report windows still open are closed first, while the budget and names they were opened
        // with are in force; the base class is torn down last.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TAccReportWindow*>(w))
                w->close();
        // A runner is a callback and may refer to locals of the test that has just ended, so it
        // must not stay installed.
        SetModalRunner(nullptr);
        SetCurBudCode(0);
        ResetCouNames();
        ResetAccReportContext();
        AccWorkstation::TearDown();
    }
    // The clerk asks for the first quarter of 2024.
    static void FirstQuarter(QDialog& dialog)
    {
        auto* filter = qobject_cast<TFormFltAnIspBud*>(&dialog);
        ASSERT_NE(filter, nullptr);
        // These two are defaults of the dialog, checked here and not set. The test of the workbook
        // item starts from them and then presses the box of source 2.
        EXPECT_TRUE(filter->SrcFinCheck(1)->isChecked());
        EXPECT_TRUE(filter->RGClose(0)->isChecked());
        ModalDriver::Retype(filter->EDateBeg(), QStringLiteral("01.01.2024"));
        ModalDriver::Retype(filter->EDateEnd(), QStringLiteral("31.03.2024"));
        // F2 accepts the dialog with the dates just typed.
        ModalDriver::Key(Qt::Key_F2);
    }
    // Finds a row by its КОСГУ, which is section 4 counted from 0, after ППП, ФКР, КЦСР and КВР.
    // The first match wins, so "211" gives row 0; -1 means there is none.
    int RowOf(TAccReportWindow& window, const QString& cosgu)
    {
        const QStringList rows = ShownRows(window);
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].section(u'|', 4, 4) == cosgu)
                return i;
        return -1;
    }
    QTemporaryDir out_;
};

TEST_F(AnIspBudWindow, TheClerkSeesThePairsColouredByWhatIsOffAndTheLegendExplainsThem)
{
    ModalDriver driver(FirstQuarter);
    TGridAnIspBud window;
    window.IsChild = true;
    window.Execute();
    ASSERT_NE(qobject_cast<TGridAnIspBud*>(&window), nullptr);
    ASSERT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("Анализ использования бюджета за период ")));
    const QStringList titles = HeaderTitles(window);
    EXPECT_EQ(titles.mid(0, 8), (QStringList{"ППП", "ФКР", "КЦСР", "КВР", "КОСГУ", "Счет", "ДТ", "КТ"}));
    EXPECT_EQ(titles.last(), QStringLiteral("Контроль"));
    const QStringList rows = ShownRows(window);
    ASSERT_EQ(rows.size(), 6) << rows.join(u'\n').toStdString();
    EXPECT_EQ(rows[0].section(u'|', 0, 5), QStringLiteral("К1||||211|"));
    // Sections 4 to 8 are КОСГУ, account, ДТ, КТ and the first column after them, so here ДТ is
    // empty and КТ is 70,00.
    EXPECT_EQ(rows[2].section(u'|', 4, 8), QStringLiteral("212|302.11||70,00|500,00"));
    EXPECT_EQ(rows.last().section(u'|', 4, 4), QStringLiteral("Всего"));
    EXPECT_EQ(rows.last().section(u'|', 8, 8), QStringLiteral("1 500,00"));

    // Magenta is expected for 211, whose control figure is -250 in the workbook test below, and
    // green for 213. For 212 it is only required that the cell is not red.
    EXPECT_EQ(CellBackground(window, RowOf(window, "211"), "Chk"), QColor(0xFF, 0x00, 0xFF));
    EXPECT_EQ(CellBackground(window, RowOf(window, "213"), "Chk"), QColor(0x00, 0xFF, 0x00));
    EXPECT_NE(CellBackground(window, RowOf(window, "212"), "Chk"), QColor(0xFF, 0x00, 0x00));
    // An ASSERT, because the next line reads entry 10 and must not run on a shorter legend.
    ASSERT_EQ(window.Legend.size(), 16);
    EXPECT_EQ(window.Legend[10].Text, QStringLiteral("Если Контроль <> 0"));
    Shot(window, "anispbud");

    // "ДТ" holds balances: nothing to list.
    window.Grid()->setFocus();
    DoubleClickAt(window, RowOf(window, "212"), ColumnOf(window, "DT"));
    // Takes the last message. With no messages the index is -1, for which value() gives an empty
    // string, so the comparison fails in the ordinary way.
    EXPECT_EQ(dialogs_.MessageTexts().value(dialogs_.MessageTexts().size() - 1), QStringLiteral("Нельзя развернуть"));

    // The cash expenditure of 211: the restoration above, the cash paid below.
    QList<int> counts;
    // Adds one number for each list found in the dialog, so the expected {1, 1} proves both the
    // record counts and that there are exactly two lists. The callback rejects the dialog itself
    // to end its modal run.
    driver.SetDrive([&](QDialog& dialog) {
        EXPECT_NE(qobject_cast<TFormViewProv*>(&dialog), nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Кассовый расход: Дебет 304.05 кроме кредита 304.04 сверху  - "
                                                       "Кредит 304.05 снизу "));
        for (TGridProvBySum* list : dialog.findChildren<TGridProvBySum*>())
            counts << list->GetRecordCount();
        dialog.reject();
    });
    DoubleClickAt(window, RowOf(window, "211"), ColumnOf(window, "Kt304"));
    EXPECT_EQ(counts, (QList<int>{1, 1}));
}

TEST_F(AnIspBudWindow, AnotherSourceOrARuzHidesTheWorkbookItem)
{
    // The workbook item needs these tables, so without them the test stops here with a clear
    // reason.
    ASSERT_TRUE(HasXLReportTables()) << "the database has the spreadsheet report tables";
    ModalDriver driver(FirstQuarter);
    TGridAnIspBud window;
    window.IsChild = true;
    window.Execute();
    ASSERT_NE(window.ReportItem(), nullptr);
    EXPECT_TRUE(window.ReportItem()->isVisible());
    driver.SetDrive([](QDialog& dialog) {
        auto* filter = qobject_cast<TFormFltAnIspBud*>(&dialog);
        ASSERT_NE(filter, nullptr);
        // The box must have the focus to take the key. Space toggles source 2 and leaves source 1
        // as it stands.
        filter->SrcFinCheck(2)->setFocus();
        QTest::keyClick(filter->SrcFinCheck(2), Qt::Key_Space);
        ModalDriver::Key(Qt::Key_F2);
    });
    window.FindActionByOperation(kOpFilter)->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(window.ReportItem()->isVisible());
}

// "Просмотр": the rows go into the table under the department and the
// quarter of the analysis, and the workbook is written into the folder of
// the settings and shown; a reader of our own making does not read it.
TEST_F(AnIspBudWindow, TheWorkbookIsStoredUnderTheDepartmentsQuarterAndWrittenIntoItsFolder)
{
    ASSERT_TRUE(HasXLReportTables()) << "the database has the spreadsheet report tables";
    // The department's name as typed, quotes, backslash and all.
    const QString departmentName = QStringLiteral("О'Брайен \\ ; -- \"кавычки\"");
    // Builds the template at the path given as the script's argument. The name Lst_range has to
    // span exactly the row of the {Lst...} fields, A2:D2; the title line in A1 lies outside it.
    static const char* const kTemplate = R"(
import sys, openpyxl
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Анализ'
ws['A1'] = '{RegName} {CPeriod} {CYear}'
ws['A2'] = '{Lst.CBC}'
ws['B2'] = '{Lst.COSGU}'
ws['C2'] = '{Lst.Kass}'
ws['D2'] = '{Lst.Chk}'
wb.defined_names.append(DefinedName('Lst_range', attr_text="'Анализ'!$A$2:$D$2"))
wb.save(sys.argv[1])
)";
    const QString templatePath = out_.filePath(QStringLiteral("шаблон.xlsx"));
    RunPython(kTemplate, templatePath);
    QFile file(templatePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file's bytes are bound as a parameter, so the binary content needs no quoting within the
    // SQL.
    db_.Connection().ExecParams(QStringLiteral("INSERT INTO XLReportHdr (Name, Arm, Template) VALUES ($1,'Wgbk',$2)"),
                                {QStringLiteral("Анализ использования бюджета"), file.readAll()});
    QStringList shown;
    // Notes the path in place of opening the document and returns true for success. The previous
    // opener is put back once the menu item has run, because this one refers to the local list.
    const auto previous = SetDocumentOpener([&](const QString& path) {
        shown << path;
        return true;
    });
    const QString folder = out_.filePath(QStringLiteral("Отчеты"));
    ModalDriver driver(FirstQuarter);
    TGridAnIspBud window;
    window.IsChild = true;
    window.Execute();
    ASSERT_NE(window.ReportItem(), nullptr);
    // The filter was answered during Execute; the next dialog is the one for the settings, so the
    // callback is replaced before the item is triggered.
    driver.SetDrive([&](QDialog& dialog) {
        auto* settings = qobject_cast<TFormPathCbcSet*>(&dialog);
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->windowTitle(), QStringLiteral("Настройка для сохранения отчета"));
        ModalDriver::Retype(settings->ECurPathCbc(), folder);
        ModalDriver::Retype(settings->ECurReg(), QStringLiteral("5"));
        ModalDriver::Retype(settings->ECurRegName(), departmentName);
        ModalDriver::Key(Qt::Key_F2);
    });
    TRepMenuItem* show = nullptr;
    // The menu item is found by its Kind and not by its caption or place. Kind 2 is the one that
    // stores the rows, writes the file and shows it.
    for (TRepMenuItem* kind : window.ReportItem()->KindItems())
        if (kind->Kind == 2)
            show = kind;
    ASSERT_NE(show, nullptr);
    show->trigger();
    SetDocumentOpener(previous);
    // The file name repeats what the table holds: A5Y2024M1 for Reg 5, CYear 2024 and CMonth 1.
    ASSERT_EQ(shown, QStringList{folder + QStringLiteral("/A5Y2024M1.xlsx")})
        << dialogs_.MessageTexts().join(u'|').toStdString();
    // With the same filter the grid shows six rows, the last of them Всего; five are stored.
    EXPECT_EQ(Scalar("SELECT count(*) FROM BuhAnIspBud WHERE Reg=5 AND CYear=2024 AND CMonth=1"), "5");
    EXPECT_EQ(Scalar("SELECT RegName FROM BuhAnIspBud WHERE Reg=5 LIMIT 1"), departmentName);
    const QJsonObject book = ReadXlsx(shown[0]);
    ASSERT_FALSE(book.contains(QStringLiteral("error")))
        << book.value(QStringLiteral("error")).toString().toStdString();
    const auto cell = [&](const char* c) { return XlsxCell(book, QString::fromLatin1(c)).value(QStringLiteral("v")); };
    EXPECT_EQ(cell("A1").toString(), departmentName + QStringLiteral(" 1 квартал 2024"));
    EXPECT_EQ(cell("A2").toString(), QStringLiteral("К1"));
    EXPECT_EQ(cell("B2").toString(), QStringLiteral("211"));
    EXPECT_DOUBLE_EQ(cell("C2").toDouble(), 900.0);
    EXPECT_DOUBLE_EQ(cell("D2").toDouble(), -250.0);
    // The code typed in the dialog also has to reach the program-wide values.
    EXPECT_EQ(BuhValues().BuhCurReg, 5);
}

TEST_F(AnIspBudWindow, ADepartmentCodeThatIsNoNumberIsRefused)
{
    // Only the first call types the bad code; should the driver call again, the dialog is just
    // rejected, so the test cannot loop.
    int runs = 0;
    ModalDriver driver([&](QDialog& dialog) {
        auto* settings = qobject_cast<TFormPathCbcSet*>(&dialog);
        ASSERT_NE(settings, nullptr);
        if (runs++ == 0) {
            ModalDriver::Retype(settings->ECurReg(), QStringLiteral("5а"));
            ModalDriver::Key(Qt::Key_F2);
            // A result still at 0 after F2 shows that the dialog was not accepted. The reject()
            // below then ends it, and ShowPathCbcSet returns false.
            EXPECT_EQ(dialog.result(), 0);
        }
        dialog.reject();
    });
    EXPECT_FALSE(ShowPathCbcSet());
    EXPECT_TRUE(dialogs_.MessageTexts().join(u'|').contains(QStringLiteral("5а")));
    EXPECT_EQ(BuhValues().BuhCurReg, 0);
}
