/*
 * Exports a document list, a report window and a hand-filled table to xlsx workbooks, reads them
 * back as JSON and checks cells, formats, borders, widths and page settings. The menu item and the
 * report's button pass the path of their workbook to the document opener, which the fixture
 * replaces to collect the paths. Export instead runs TGridToExcel directly and writes into a
 * temporary folder. With a title, row 1 holds the title, row 2 the header, and the data starts in
 * row 3. Changes to the documents are made before the list is opened. The last tests use neither a
 * window nor the database.
 */
#include "libmain/print/gui/gridtoexcel.h"

#include "libmain/comp/ilwdbgrid.h"
#include "libmain/memtable/mtable.h"
#include "libmain/print/gui/officefiles.h"
#include "tests/libmain/forms/docreport.h"
#include "tests/support/casenames.h"
#include "tests/support/xlsxread.h"

#include <QAction>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

// The settings tables are printed with: landscape, a full table of lines.
TGridPrintParms LandscapeParms()
{
    // Orientation 1 is landscape and 0 is portrait. Each call returns a fresh copy, so a test may
    // change its settings freely.
    TGridPrintParms parms;
    parms.Orientation = 1;
    return parms;
}

// The documents' list; the workbooks it hands to the desktop are caught.
class ExcelExport : public DocReportTest {
protected:
    void SetUp() override
    {
        DocReportTest::SetUp();
        // Returning true reports the document as opened, so the export ends normally without any
        // desktop program being started.
        previous = SetDocumentOpener([this](const QString& path) {
            opened << path;
            return true;
        });
    }
    void TearDown() override
    {
        // The opener captures this fixture and must not stay installed after it.
        SetDocumentOpener(previous);
        DocReportTest::TearDown();
    }
    // Marks a row as a user would. The rectangle of the cell is in viewport coordinates, so the
    // viewport gets the click; rows count from 0, so row 3 is the fourth document.
    void CtrlClick(TLwDBGrid* grid, int row)
    {
        const QRect cell = grid->visualRect(grid->model()->index(row, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
    }
    // The workbook of the grid written with the parameters, as the reader sees it.
    QJsonObject Export(const TGridPrintParms& parms, const QString& caption, bool withCaption = true)
    {
        // Caption and WithCaption are read by the export, so they are set before ExportToFile. The
        // checks here are EXPECT and not ASSERT, because a fatal GoogleTest assertion cannot be
        // used in a function that returns a value.
        TGridToExcel excel(list->GetGrid(), parms);
        excel.Caption = caption;
        excel.WithCaption = withCaption;
        const QString path = dir.filePath(QStringLiteral("list.xlsx"));
        EXPECT_TRUE(excel.ExportToFile(path));
        const QJsonObject book = ReadXlsx(path);
        EXPECT_FALSE(book.contains(QStringLiteral("error")))
            << book.value(QStringLiteral("error")).toString().toStdString();
        return book;
    }
    // Gives the letters of the sides that have a line, "LTRB" for all four. A cell that is not in
    // the workbook gives the same empty string as a cell without borders.
    static QString Borders(const QJsonObject& book, const QString& cell)
    {
        return XlsxCell(book, cell).value(QStringLiteral("b")).toString();
    }

    TDocumentOpener previous;
    QStringList opened;
};

TEST_F(ExcelExport, the_menu_item_shows_the_marked_rows_in_mark_order_under_a_framed_header)
{
    // The doubled apostrophe is SQL's way of writing one, and the doubled backslash is that of
    // C++, so the stored name has one of each.
    admin.Exec(QStringLiteral("UPDATE doc SET name = 'О''Брайен \\ ; -- \"Ё\"' WHERE id = 4"));
    Open();
    // The window's title is used twice: as the start of the file name and as the title in A1.
    list->setWindowTitle(QStringLiteral("Реестр документов"));
    // The lower row is marked first. The workbook must follow the order of the marks, 4 and then
    // 2, and not the order of the list.
    CtrlClick(list->Grid(), 3);
    CtrlClick(list->Grid(), 1);
    list->MenuItem(QStringLiteral("nImpExcel"))->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(QFileInfo(opened[0]).fileName().startsWith(QStringLiteral("Реестр документов")));
    const QJsonObject book = ReadXlsx(opened[0]);
    ASSERT_FALSE(book.contains(QStringLiteral("error")))
        << book.value(QStringLiteral("error")).toString().toStdString();

    EXPECT_EQ(XlsxCell(book, QStringLiteral("A1")).value(QStringLiteral("v")).toString(),
              QStringLiteral("Реестр документов"));
    // The title is merged across the three columns of the list.
    EXPECT_EQ(book.value(QStringLiteral("merged")).toArray().first().toString(), QStringLiteral("A1:C1"));
    const QStringList header{QStringLiteral("Код"), QStringLiteral("Название"), QStringLiteral("Сумма")};
    for (int k = 0; k < 3; ++k) {
        // Builds A2, B2 and C2; the header stands in row 2 because the title takes row 1.
        const QString cell = QString(QChar(u'A' + k)) + u'2';
        EXPECT_EQ(XlsxCell(book, cell).value(QStringLiteral("v")).toString(), header[k]);
        EXPECT_EQ(Borders(book, cell), QStringLiteral("LTRB")) << cell.toStdString();
    }
    // Row 2 is set as the print title, so Excel repeats the header on each printed page.
    EXPECT_EQ(book.value(QStringLiteral("titles")).toString(), QStringLiteral("$2:$2"));
    // Накладная (4), then Счёт (2); nothing else.
    EXPECT_EQ(XlsxCell(book, QStringLiteral("A3")).value(QStringLiteral("v")).toDouble(), 4);
    // The type must be a number: a code stored as text could not be summed or sorted by value in
    // Excel.
    EXPECT_EQ(XlsxCell(book, QStringLiteral("A3")).value(QStringLiteral("t")).toString(), QStringLiteral("n"));
    EXPECT_EQ(XlsxCell(book, QStringLiteral("B3")).value(QStringLiteral("v")).toString(),
              QStringLiteral("О'Брайен \\ ; -- \"Ё\""));
    EXPECT_EQ(XlsxCell(book, QStringLiteral("C3")).value(QStringLiteral("v")).toDouble(), 100);
    EXPECT_EQ(XlsxCell(book, QStringLiteral("C3")).value(QStringLiteral("t")).toString(), QStringLiteral("n"));
    EXPECT_EQ(XlsxCell(book, QStringLiteral("A4")).value(QStringLiteral("v")).toDouble(), 2);
    // The next row is empty, which shows that the unmarked documents were left out.
    EXPECT_TRUE(XlsxCell(book, QStringLiteral("A5")).isEmpty());
}

TEST_F(ExcelExport, amounts_keep_the_money_pattern_as_the_workbooks_own_code)
{
    Open();
    const QJsonObject book = Export(LandscapeParms(), QStringLiteral("Документы"));
    // The format is stored with a decimal point and comma thousands, although the program shows
    // amounts with a decimal comma. Excel translates it to the user's notation when it displays
    // the cell.
    EXPECT_EQ(XlsxCell(book, QStringLiteral("C3")).value(QStringLiteral("f")).toString(),
              QStringLiteral("#,##0.00\"р.\";-#,##0.00\"р.\";"));
    EXPECT_EQ(XlsxCell(book, QStringLiteral("C3")).value(QStringLiteral("v")).toDouble(), 10.5);
}

TEST_F(ExcelExport, optional_decimals_show_only_where_the_value_has_them)
{
    Open();
    // The pattern is replaced on the open list, and the export chooses the format cell by cell.
    // 10.5 keeps the optional decimals, while 2 loses them; with "#,##0.##" Excel would show a
    // whole number with a bare decimal separator at its end.
    list->qSelect()->SetDisplayFormat(QStringLiteral("summa"), QStringLiteral("#,##0.##"));
    const QJsonObject book = Export(LandscapeParms(), QStringLiteral("Документы"));
    // 10.5 and 2.
    EXPECT_EQ(XlsxCell(book, QStringLiteral("C3")).value(QStringLiteral("f")).toString(),
              QStringLiteral("#,##0.##;-#,##0.##;"));
    EXPECT_EQ(XlsxCell(book, QStringLiteral("C4")).value(QStringLiteral("f")).toString(),
              QStringLiteral("#,##0;-#,##0;"));
}

// Gives the border letters expected for a drawing type in the first data cell, A3, and in a cell
// away from the edges, B5.
struct LinesCase {
    int drawType;
    const char* firstCell;
    const char* middleCell;
};

void PrintTo(const LinesCase& c, std::ostream* os)
{
    *os << "draw_type_" << c.drawType;
}

class ExcelLines : public ExcelExport, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(ExcelLines, follow_the_drawing_type_and_the_header_always_has_its_frame)
{
    Open();
    TGridPrintParms parms = LandscapeParms();
    parms.DrawingType = GetParam().drawType;
    const QJsonObject book = Export(parms, QStringLiteral("Документы"));
    // The header's frame is checked for all four drawing types, type 0 included, where the data
    // cells have no lines.
    EXPECT_EQ(Borders(book, QStringLiteral("B2")), QStringLiteral("LTRB"));
    EXPECT_EQ(Borders(book, QStringLiteral("A3")), QString::fromUtf8(GetParam().firstCell));
    EXPECT_EQ(Borders(book, QStringLiteral("B5")), QString::fromUtf8(GetParam().middleCell));
}

// Type 0 draws nothing, 1 draws horizontal lines, 2 vertical ones and 3 both.
INSTANTIATE_TEST_SUITE_P(Kinds, ExcelLines,
                         ::testing::Values(LinesCase{0, "", ""}, LinesCase{1, "TB", "TB"}, LinesCase{2, "LR", "LR"},
                                           LinesCase{3, "LTRB", "LTRB"}),
                         PrintedCaseName());

TEST_F(ExcelExport, one_visible_column_gets_its_edges_and_no_more)
{
    // With a single column, A is the first and the last column at once, so it needs both its left
    // and its right line.
    Open([](TDocTools& l) { l.ColumnDefs = {QStringLiteral("Название;name;20")}; });
    TGridPrintParms parms = LandscapeParms();
    parms.DrawingType = 2;
    const QJsonObject book = Export(parms, QStringLiteral("Документы"));
    EXPECT_EQ(Borders(book, QStringLiteral("A3")), QStringLiteral("LR"));
    EXPECT_TRUE(XlsxCell(book, QStringLiteral("B3")).isEmpty());
    EXPECT_TRUE(book.value(QStringLiteral("merged")).toArray().isEmpty()) << "a title over one column is one cell";
}

// The expected height of the title row for the plain or the large caption.
struct CaptionCase {
    bool large;
    double height;
};

void PrintTo(const CaptionCase& c, std::ostream* os)
{
    *os << (c.large ? "large" : "plain");
}

class ExcelCaption : public ExcelExport, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(ExcelCaption, a_title_of_three_lines_is_three_row_heights_high)
{
    Open();
    TGridPrintParms parms = LandscapeParms();
    parms.IsLargeCaption = GetParam().large;
    // Without a bottom margin the height comes from the lines alone: three lines of 15 make 45,
    // and three of 30 make 90.
    parms.CaptionBMargin = 0;
    // The title comes with its lines parted by \r, and the cell must hold \n, which is Excel's
    // line break inside a cell. The wrap flag is checked as well, because Excel shows such breaks
    // only in wrapped cells.
    const QJsonObject book =
        Export(parms, QStringLiteral("Реестр документов\rза март 2026 г.\rпо всем подразделениям"));
    EXPECT_DOUBLE_EQ(book.value(QStringLiteral("heights")).toObject().value(QStringLiteral("1")).toDouble(),
                     GetParam().height);
    EXPECT_EQ(XlsxCell(book, QStringLiteral("A1")).value(QStringLiteral("v")).toString(),
              QStringLiteral("Реестр документов\nза март 2026 г.\nпо всем подразделениям"));
    EXPECT_TRUE(XlsxCell(book, QStringLiteral("A1")).value(QStringLiteral("wrap")).toBool());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ExcelCaption, ::testing::Values(CaptionCase{false, 45}, CaptionCase{true, 90}),
                         PrintedCaseName());

// A date column repeats its dates; one of them with a time shows 19
// characters, the others 10: the column is as wide as the longest and two
// more, whatever the order of the rows.
struct DateWidthCase {
    const char* name;
    // Kept as text because it is appended to the SQL statement. The code 0 matches no document, so
    // that case leaves all dates without a time.
    const char* timedId;
    int width;
};

void PrintTo(const DateWidthCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExcelDateWidths : public ExcelExport, public ::testing::WithParamInterface<DateWidthCase> {};

TEST_P(ExcelDateWidths, follow_the_longest_date_the_list_shows)
{
    // All documents get the plain date first, and then one of them is overwritten with a date and
    // time. The other order would wipe the time out again.
    admin.Exec(QStringLiteral("ALTER TABLE doc ADD COLUMN d timestamp;"
                              " UPDATE doc SET d = '2026-03-01'; UPDATE doc SET d = '2026-03-01 14:30:00' WHERE id = ")
               + QString::fromLatin1(GetParam().timedId));
    Open([](TDocTools& l) { l.ColumnDefs = {QStringLiteral("Код;id;6"), QStringLiteral("Дата;d;12")}; });
    const QJsonObject book = Export(LandscapeParms(), QString(), false);
    // The cast to int below drops the fraction that the padding adds, so the widths compare as
    // whole characters. Column A gives one digit and two more, 3.
    const QJsonObject widths = book.value(QStringLiteral("widths")).toObject();
    // The reader adds the writer's padding of a few pixels to each width.
    EXPECT_EQ(int(widths.value(QStringLiteral("A")).toDouble()), 3) << "one digit";
    EXPECT_EQ(int(widths.value(QStringLiteral("B")).toDouble()), GetParam().width);
}

// Plain dates need 10 + 2 = 12 characters, and one date with a time 19 + 2 = 21. The timed row
// comes first in one case and last in another, so a width taken from the first value alone would
// fail.
INSTANTIATE_TEST_SUITE_P(Rows, ExcelDateWidths,
                         ::testing::Values(DateWidthCase{"dates_alone", "0", 12},
                                           DateWidthCase{"the_same_day_with_a_time_first", "1", 21},
                                           DateWidthCase{"the_same_day_with_a_time_last", "5", 21}),
                         PrintedCaseName());

TEST_F(ExcelExport, the_page_takes_the_orientation_and_margins_of_the_print_settings)
{
    Open();
    TGridPrintParms parms = LandscapeParms();
    parms.Orientation = 0;
    parms.LMargin = 2000;
    parms.RMargin = 1000;
    const QJsonObject book = Export(parms, QStringLiteral("Документы"));
    EXPECT_FALSE(book.value(QStringLiteral("landscape")).toBool());
    const QJsonArray margins = book.value(QStringLiteral("margins")).toArray();
    // The settings hold margins in hundredths of a millimetre and the workbook holds them in
    // inches: 2000 is 20 mm, or about 0.79 inch. The left margin comes first, then the right.
    EXPECT_NEAR(margins.at(0).toDouble(), 20 / 25.4, 0.01);
    EXPECT_NEAR(margins.at(1).toDouble(), 10 / 25.4, 0.01);
}

TEST_F(ExcelExport, the_report_windows_excel_button_exports_its_marked_rows)
{
    OpenReport();
    TDocReport* w = report.get();
    w->PrintParms().Orientation = 1; // the window's own settings reach the workbook
    // Index 2 is the third row of the report. It is the one marked row, so it lands in row 3 under
    // title and header, and row 4 must stay empty.
    const QRect cell = w->Grid()->visualRect(w->Grid()->model()->index(2, 1));
    QTest::mouseClick(w->Grid()->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
    w->Button(QStringLiteral("BtnExcelSel"))->trigger();
    ASSERT_EQ(opened.size(), 1);
    const QJsonObject book = ReadXlsx(opened[0]);
    EXPECT_EQ(XlsxCell(book, QStringLiteral("B3")).value(QStringLiteral("v")).toString(), QStringLiteral("Акт"));
    EXPECT_TRUE(XlsxCell(book, QStringLiteral("B4")).isEmpty());
    EXPECT_TRUE(book.value(QStringLiteral("landscape")).toBool());
}

TEST_F(ExcelExport, an_empty_list_hands_nothing_over)
{
    admin.Exec(QStringLiteral("DELETE FROM doc"));
    Open();
    // The opener is the sole way for a path to get into the list, so an empty list means that no
    // workbook was handed to the desktop.
    list->MenuItem(QStringLiteral("nImpExcel"))->trigger();
    EXPECT_TRUE(opened.isEmpty());
}

// A derived exporter that fills the in-memory table: two fields a column,
// the text and its format; the reader sees numbers where a paste would make
// them and texts kept as texts.
class TableExporter : public TDataToExcel {
public:
    // The fields come in pairs, a column's text and then its format, and all are strings, so
    // numbers also reach the exporter as text. The table is opened here because Row appends to it
    // right away.
    TableExporter()
    {
        Table().AddField(QStringLiteral("A"), ftString, 50);
        Table().AddField(QStringLiteral("AF"), ftString, 50);
        Table().AddField(QStringLiteral("B"), ftString, 50);
        Table().AddField(QStringLiteral("BF"), ftString, 50);
        Table().Open();
    }
    // Fills the fields by position in the order the constructor added them; Post completes the
    // record before the next one is appended.
    void Row(const QString& a, const QString& aFormat, const QString& b, const QString& bFormat)
    {
        Table().Append();
        Table().Field(0)->SetValue(a);
        Table().Field(1)->SetValue(aFormat);
        Table().Field(2)->SetValue(b);
        Table().Field(3)->SetValue(bFormat);
        Table().Post();
    }
};

TEST(TableToExcel, texts_that_read_as_numbers_become_numbers_with_their_format_and_texts_stay_texts)
{
    QTemporaryDir dir;
    TableExporter excel;
    excel.Row(QStringLiteral("Код"), QStringLiteral("@"), QStringLiteral("Сумма"), QString());
    // The format "@" keeps "0123" as text with its leading zero, which a number would lose. "1
    // 234,50" has a number format and is read with blank thousands and a decimal comma, giving
    // 1234.5.
    excel.Row(QStringLiteral("0123"), QStringLiteral("@"), QStringLiteral("1 234,50"), QStringLiteral("#,##0.00"));
    // An empty format does not force a number: a text that does not read as one is kept unchanged.
    excel.Row(QStringLiteral("О'Брайен \\ ; --"), QString(), QStringLiteral("-3,25"), QStringLiteral("0.00"));
    const QString path = dir.filePath(QStringLiteral("t.xlsx"));
    ASSERT_TRUE(excel.ExportToFile(path));
    const QJsonObject book = ReadXlsx(path);
    ASSERT_FALSE(book.contains(QStringLiteral("error")))
        << book.value(QStringLiteral("error")).toString().toStdString();
    // No title or header is added here, so the first record of the table lands in row 1 of the
    // sheet.
    EXPECT_EQ(XlsxCell(book, QStringLiteral("A1")).value(QStringLiteral("v")).toString(), QStringLiteral("Код"));
    EXPECT_EQ(XlsxCell(book, QStringLiteral("A2")).value(QStringLiteral("v")).toString(), QStringLiteral("0123"));
    EXPECT_EQ(XlsxCell(book, QStringLiteral("A2")).value(QStringLiteral("t")).toString(), QStringLiteral("s"));
    EXPECT_EQ(XlsxCell(book, QStringLiteral("B2")).value(QStringLiteral("v")).toDouble(), 1234.5);
    EXPECT_EQ(XlsxCell(book, QStringLiteral("B2")).value(QStringLiteral("f")).toString(), QStringLiteral("#,##0.00"));
    EXPECT_EQ(XlsxCell(book, QStringLiteral("B3")).value(QStringLiteral("v")).toDouble(), -3.25);
    EXPECT_EQ(XlsxCell(book, QStringLiteral("A3")).value(QStringLiteral("v")).toString(),
              QStringLiteral("О'Брайен \\ ; --"));
}

TEST(TableToExcel, an_empty_table_writes_an_empty_sheet_named_as_a_russian_spreadsheet_names_it)
{
    QTemporaryDir dir;
    TableExporter excel;
    const QString path = dir.filePath(QStringLiteral("e.xlsx"));
    // Having no records is not an error at this level: the export succeeds and writes a file,
    // while the menu item of an empty list hands nothing over.
    ASSERT_TRUE(excel.ExportToFile(path));
    const QJsonObject book = ReadXlsx(path);
    ASSERT_FALSE(book.contains(QStringLiteral("error")));
    EXPECT_TRUE(book.value(QStringLiteral("cells")).toObject().isEmpty());
    // The name is the one a Russian Excel gives the first sheet of a new workbook, and there is
    // exactly one sheet.
    EXPECT_EQ(book.value(QStringLiteral("sheets")).toArray(), QJsonArray{QStringLiteral("Лист1")});
}

} // namespace
