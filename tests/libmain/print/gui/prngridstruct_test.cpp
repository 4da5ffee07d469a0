/*
 * Prints grids of report and list windows to a page recorder and reads the recorded pages back as
 * texts to check layout, totals and row selection. A test sets column widths on the grid and
 * passes a parameter set; the print code distributes the columns over groups that fit the page,
 * and a page reader returns the texts. The fixture frees the shared recorder, resets the print
 * defaults and fixes the date around each test, so results do not depend on earlier prints or the
 * day. The last test needs no window and checks the cutting of one text line.
 */
#include "libmain/print/gui/prngridstruct.h"

#include "libmain/comp/ilwdbgrid.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/util/dates.h"
#include "libmain/util/numbers.h"
#include "tests/libmain/forms/docreport.h"
#include "tests/libmain/print/engine/pagereader.h"
#include "tests/support/casenames.h"

#include <QDate>

namespace {

// The report window's grid (Код, Название, Сумма over five documents) printed
// on a recorder of its own, read back page by page.
class GridPrintLayout : public DocReportTest {
protected:
    void SetUp() override
    {
        DocReportTest::SetUp();
        FreePrinterPreview();
        ResetGridPrintParmsDefault();
        // The printed date comes from this clock, which fixes it to "05 марта 2024г." for the text
        // comparisons.
        SetTodayClock([] { return TDateTime::FromDate(2024, 3, 5); });
        OpenReport();
        // The grid comes from the report, so it can be fetched only after the report is open.
        grid = report->GetGrid();
    }
    void TearDown() override
    {
        // Clears the fixed clock, which would otherwise stay in force for later tests.
        SetTodayClock(nullptr);
        FreePrinterPreview();
        DocReportTest::TearDown();
    }
    TLwGridColumn* Column(const QString& field) const { return FindColumnByFieldName(grid, field); }
    // Widths are given in the order id, name, summa. A list that is too short gives 0 for the
    // missing columns.
    void SetWidths(const QList<int>& widths)
    {
        const QStringList fields = {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("summa")};
        for (int i = 0; i < fields.size(); ++i)
            grid->SetColumnWidth(Column(fields.at(i)), widths.value(i));
    }
    // Margins 0 on a portrait page: 748 screen pixels of table.
    TGridPrintParms Parms() const
    {
        TGridPrintParms parms;
        // The side margins are 1000 by default and would narrow the table; the other parameters
        // keep their defaults.
        parms.LMargin = parms.RMargin = 0;
        return parms;
    }
    // The pages recorded, as texts by page.
    QList<QStringList> Pages()
    {
        QList<QStringList> pages;
        TPrinterPreview* recorder = GetPrinterPreview();
        for (int i = 0; i < recorder->PageCount(); ++i) {
            // A new reader for each page keeps the texts of different pages apart. The recorder
            // counts pages from 0 and the reader is given numbers from 1, so recorder page 0 is
            // read as page 1.
            PageReader reader;
            reader.Read(recorder->GetPage(i), i + 1);
            pages << reader.PageTexts(i + 1);
        }
        return pages;
    }

    ILwDBGrid* grid = nullptr;
};

// One distribution case: the widths of the three columns, the two options that influence grouping,
// and the expected groups from left to right.
struct GroupCase {
    const char* name;
    QList<int> widths;
    bool repeat;
    bool cut;
    // Each group: "caption:width".
    QList<QStringList> groups;
};

// Lets gtest show the case by its name; it is found through the namespace of the type.
void PrintTo(const GroupCase& c, std::ostream* os)
{
    *os << c.name;
}

class GridPrintGroups : public GridPrintLayout, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(GridPrintGroups, the_columns_are_distributed_over_groups_that_fit_the_page)
{
    SetWidths(GetParam().widths);
    // The structure is used directly, without printing, so that its groups can be inspected.
    TPrnGridStruct print(report.get());
    print.SetGrid(grid);
    TGridPrintParms parms = Parms();
    parms.RepeatFirstColumn = GetParam().repeat;
    parms.CutColumn = GetParam().cut;
    print.SetPrintParms(parms);
    // The page width depends on the orientation, so portrait is set before the groups are built.
    GetPrinterPreview()->SetOrientation(0);
    print.BuildPageGroups();
    QList<QStringList> groups;
    for (const TPrnPageColumns& group : print.Groups()) {
        QStringList columns;
        // Caption and width are joined into one text, such as "Код:100", so a wrong column and a
        // wrong width both appear in one comparison.
        for (const TPrnPageColumn& column : group)
            columns << grid->GetColumnCaption(column.Column) + u':' + QString::number(column.Width);
        groups << columns;
    }
    EXPECT_EQ(groups, GetParam().groups);
    // With cut columns the page width follows the table, 100 + 800 + 100 = 1000; otherwise it is
    // the 748 of the sheet.
    if (GetParam().cut)
        EXPECT_EQ(print.PageWidth(), 1000) << "the whole table is one logical page";
    else
        EXPECT_EQ(print.PageWidth(), 748);
}

// The limit is 748 and must not be reached: 400 + 348 equals it, so the second column opens a new
// group, where 348 + 100 fits. A column of 800 is reduced to 748. The first column is repeated
// only below half the page, so 374 is not but 100 is, giving 100 + 500 twice. For 100 + 700 the
// sum is too wide, so the repetition is dropped and each column stands alone.
INSTANTIATE_TEST_SUITE_P(GridPrint, GridPrintGroups,
                         ::testing::Values(GroupCase{"a_column_wider_than_the_page_alone_cut_to_it",
                                                     {100, 800, 100},
                                                     false,
                                                     false,
                                                     {{"Код:100"}, {"Название:748"}, {"Сумма:100"}}},
                                           GroupCase{"a_used_width_equal_to_the_page_opens_a_new_group",
                                                     {400, 348, 100},
                                                     false,
                                                     false,
                                                     {{"Код:400"}, {"Название:348", "Сумма:100"}}},
                                           GroupCase{"the_first_column_of_half_the_page_is_not_repeated",
                                                     {374, 300, 300},
                                                     true,
                                                     false,
                                                     {{"Код:374", "Название:300"}, {"Сумма:300"}}},
                                           GroupCase{"a_narrow_first_column_is_repeated",
                                                     {100, 500, 500},
                                                     true,
                                                     false,
                                                     {{"Код:100", "Название:500"}, {"Код:100", "Сумма:500"}}},
                                           GroupCase{
                                               "a_column_that_does_not_fit_beside_the_repeated_one_gets_the_page_alone",
                                               {100, 700, 700},
                                               true,
                                               false,
                                               {{"Код:100"}, {"Название:700"}, {"Сумма:700"}}},
                                           GroupCase{"cut_columns_make_one_group_at_full_width",
                                                     {100, 800, 100},
                                                     false,
                                                     true,
                                                     {{"Код:100", "Название:800", "Сумма:100"}}}),
                         PrintedCaseName());

TEST_F(GridPrintLayout, cut_columns_are_split_into_sheets_by_the_recorder)
{
    // The widths add up to 1480, just under twice 748, so two sheets are enough.
    SetWidths({300, 880, 300});
    TGridPrintParms parms = Parms();
    parms.CutColumn = true;
    // The preview window sees the document while split mode is on.
    struct Box : public IPreviewBox {
        int printed = 0;
        void SetPageCount(int) override {}
        void ShowPrintedPage(int) override {}
        // The sheets have to be counted here, because split mode is already off again when the
        // print call returns.
        void OpenPreview(TPrinterPreview& recorder) override { printed = recorder.PrintedPageCount(); }
        void ClosePreview() override {}
    } box;
    TPrinterPreview* recorder = GetPrinterPreview();
    recorder->Box = &box;
    const bool done = PrintGridDefault(report->Grid(), QStringLiteral("Реестр"), &parms);
    // The box is a local object, so the recorder must let go of it before the next assertion can
    // leave the function.
    recorder->Box = nullptr;
    ASSERT_TRUE(done);
    // The recorder still holds one logical page; the two sheets exist only as its division for
    // printing.
    EXPECT_EQ(recorder->PageCount(), 1);
    EXPECT_EQ(box.printed, 2) << "1480 pixels of table on sheets of 748";
    EXPECT_FALSE(recorder->SplitPages) << "split mode ends with the print";
}

TEST_F(GridPrintLayout, caption_date_and_totals_text_are_in_the_first_group_only_and_sums_in_every_group)
{
    // Without the hidden column, two of 500 remain. Together they exceed 748, so each gets a group
    // and a page of its own.
    grid->SetColumnVisible(Column(QStringLiteral("id")), false);
    SetWidths({60, 500, 500});
    TGridPrintParms parms = Parms();
    parms.Totals.Enabled = true;
    parms.CurrentDate.Enabled = true;
    // The carriage return splits the caption into two printed lines, which are read back as
    // separate texts.
    ASSERT_TRUE(PrintGrid(report->Grid(), false, QStringLiteral("Реестр\rза март"), &parms));
    const QList<QStringList> pages = Pages();
    ASSERT_EQ(pages.size(), 2) << "one page a group";
    const QStringList first = pages.at(0);
    const QStringList second = pages.at(1);
    EXPECT_EQ(first.mid(0, 3), (QStringList{QStringLiteral("Реестр"), QStringLiteral("за март"),
                                            QStringLiteral("Отпечатано 05 марта 2024г.")}));
    EXPECT_TRUE(first.contains(QStringLiteral("Итого:")));
    EXPECT_TRUE(first.contains(QStringLiteral("Накладная")));
    for (const QString& text : {QStringLiteral("Реестр"), QStringLiteral("Отпечатано 05 марта 2024г."),
                                QStringLiteral("Итого:"), QStringLiteral("Накладная")})
        EXPECT_FALSE(second.contains(text)) << text.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("Сумма")));
    // The sum is compared with the formatter's result and with a fixed text, so a change in the
    // formatter is noticed as well.
    EXPECT_EQ(second.last(), FormatDisplayNumber(QStringLiteral("#,##0.00"), 119.75));
    EXPECT_EQ(second.last(), QStringLiteral("119,75"));
}

TEST_F(GridPrintLayout, printing_the_marked_rows_sums_only_them)
{
    TGridPrintParms parms = Parms();
    parms.Totals.Enabled = true;
    TLwDataSet* data = report->GetDataSet();
    // Marking applies to the current row, so the row is moved before each mark. Row 3 is marked
    // before row 1 on purpose, to make the order of printing matter.
    data->SetCurrentRow(3);
    grid->SetCurrentRowSelected(true);
    data->SetCurrentRow(1);
    grid->SetCurrentRowSelected(true);
    ASSERT_TRUE(PrintGrid(report->Grid(), true, QStringLiteral("Реестр"), &parms));
    const QStringList page = Pages().value(0);
    EXPECT_TRUE(page.contains(QStringLiteral("Накладная")));
    EXPECT_TRUE(page.contains(QStringLiteral("Счёт")));
    EXPECT_FALSE(page.contains(QStringLiteral("Приказ")));
    // The expected order is taken from the grid's own list of marks: whichever name belongs to the
    // first bookmark must come first on the page.
    const int firstMarked = data->BookmarkRow(grid->GetSelectedBookmark(0));
    const QString first = data->RowText(firstMarked, data->FieldIndex(QStringLiteral("name")));
    const QString second = first == QStringLiteral("Счёт") ? QStringLiteral("Накладная") : QStringLiteral("Счёт");
    EXPECT_LT(page.indexOf(first), page.indexOf(second)) << "in the grid's mark order";
    // Only the two marked rows are summed; all five would give 119,75.
    EXPECT_EQ(page.last(), QStringLiteral("102,00"));
    // Printing moves through the rows, so it has to return to row 1, the one made current last.
    EXPECT_EQ(data->CurrentRow(), 1) << "the current row is back";

    grid->ClearSelection();
    GetPrinterPreview()->Abort();
    // With nothing marked the function returns false and does not fall back on the current row;
    // the list window's menu item prints that row itself.
    EXPECT_FALSE(PrintGrid(report->Grid(), true, QStringLiteral("Реестр"), &parms))
        << "nothing marked, nothing printed";
}

TEST_F(GridPrintLayout, by_page_width_leaves_the_screen_widths_as_they_were)
{
    // The columns take 200 of 748 pixels, so fitting them to the page needs other widths while
    // printing. The grid must still show the old ones afterwards.
    SetWidths({50, 100, 50});
    TGridPrintParms parms = Parms();
    parms.ByPageWidth = true;
    ASSERT_TRUE(PrintGridDefault(report->Grid(), QStringLiteral("Реестр"), &parms));
    EXPECT_EQ(grid->GetColumnWidth(Column(QStringLiteral("id"))), 50);
    EXPECT_EQ(grid->GetColumnWidth(Column(QStringLiteral("name"))), 100);
    EXPECT_EQ(grid->GetColumnWidth(Column(QStringLiteral("summa"))), 50);
}

TEST_F(GridPrintLayout, auto_height_rows_grow_to_their_tallest_cell)
{
    admin.Exec(QStringLiteral("UPDATE doc SET name = 'Накладная на выдачу материалов' WHERE id = 4"));
    // The row is changed directly in the database, so the report has to read it again before
    // printing.
    report->Reopen();
    // At 90 pixels the long name cannot stay on one line.
    SetWidths({60, 90, 80});
    TGridPrintParms parms = Parms();
    parms.SetDetailAutoHeight(true);
    ASSERT_TRUE(PrintGridDefault(report->Grid(), QStringLiteral("Реестр"), &parms));
    PageReader reader;
    reader.Read(GetPrinterPreview()->GetPage(0));
    // Auto-height cells wrap at any character, so nothing overhangs its cell.
    const PageReader::Text* words = reader.Find(QStringLiteral("ериалов"));
    const PageReader::Text* next = reader.Find(QStringLiteral("Приход"));
    const PageReader::Text* sum = reader.Find(QStringLiteral("100,00р."));
    // The three pointers are used below, so all must be found first. On failure the message lists
    // the page's texts, which shows how the name was really broken.
    ASSERT_TRUE(words && next && sum) << reader.PageTexts(1).join(u'|').toStdString();
    // Vertical positions grow downwards, so a larger y means lower on the page.
    EXPECT_GT(words->at.y(), sum->at.y()) << "the long name wraps onto further lines of its row";
    EXPECT_GT(next->at.y(), words->at.y()) << "the next row starts below the tallest cell";
}

TEST_F(GridPrintLayout, the_report_windows_print_button_prints_through_the_recorder_with_its_panels)
{
    // The window's own parameter set is changed in place, and the button prints with it.
    report->PrintParms().IsShowPreview = true;
    // Without the date line, the title is certain to be the first text.
    report->PrintParms().CurrentDate.Enabled = false;
    report->findChild<QAction*>(QStringLiteral("BtnPrintAll"))->trigger();
    const QList<QStringList> pages = Pages();
    ASSERT_FALSE(pages.isEmpty());
    // The pages are joined into one list, so the checks do not depend on where a page ends.
    const QStringList all = [&] {
        QStringList texts;
        for (const QStringList& page : pages)
            texts << page;
        return texts;
    }();
    EXPECT_EQ(all.first(), QStringLiteral("Реестр документов"));
    EXPECT_TRUE(all.contains(QStringLiteral("Отчёт о документах")));
    EXPECT_TRUE(all.contains(QStringLiteral("Строк: 5")));
    EXPECT_TRUE(all.contains(QStringLiteral("Приход")));
    EXPECT_EQ(all.last(), QStringLiteral("Исполнитель: Петров"));
}

TEST_F(GridPrintLayout, a_list_window_prints_its_table_and_its_marked_rows_from_its_menu)
{
    TDocTools* tools = Open();
    // Totals are switched on so that the last text is the sum of the printed rows, which tells the
    // full print from the selected one.
    tools->PrintParms().Totals.Enabled = true;
    tools->MenuItem(QStringLiteral("nPrintQuery"))->trigger();
    QStringList all;
    for (const QStringList& page : Pages())
        all << page;
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.first(), QStringLiteral("Документы"));
    EXPECT_TRUE(all.contains(QStringLiteral("Приход")));
    EXPECT_EQ(all.last(), QStringLiteral("119,75"));

    // Drops the pages of the first print, which would otherwise be read together with those of the
    // second.
    FreePrinterPreview();
    tools->GetDataSet()->SetCurrentRow(2);
    tools->MenuItem(QStringLiteral("nPrintSel"))->trigger();
    all.clear();
    for (const QStringList& page : Pages())
        all << page;
    EXPECT_TRUE(all.contains(QStringLiteral("Акт"))) << "the current row when none is marked";
    EXPECT_FALSE(all.contains(QStringLiteral("Приход")));
    // The total covers just the one printed row, 0,25.
    EXPECT_EQ(all.last(), QStringLiteral("0,25"));
}

TEST(CutLineToWidth, cuts_after_a_blank_or_punctuation_and_keeps_the_rest)
{
    TPagePicture page;
    QPainter painter(&page);
    painter.setFont(QFont(QStringLiteral("Arial"), 10));
    // The metrics are taken for the painter's device, because text widths depend on its resolution
    // and must agree with those used when cutting.
    const QFontMetrics metrics(painter.font(), painter.device());
    QString text = QStringLiteral("Иванов Иван Иванович, бухгалтер");
    // Two units more than the first two words leave room for them and their blank but not for the
    // next word.
    const int width = metrics.horizontalAdvance(QStringLiteral("Иванов Иван ")) + 2;
    EXPECT_EQ(CutLineToWidth(painter, text, width), QStringLiteral("Иванов Иван "));
    // The text is passed by reference and loses the part that was returned, so repeated calls
    // yield line after line.
    EXPECT_EQ(text, QStringLiteral("Иванович, бухгалтер"));
    QString all = QStringLiteral("Акт");
    EXPECT_EQ(CutLineToWidth(painter, all, 10000), QStringLiteral("Акт"));
    EXPECT_TRUE(all.isEmpty());
    QString none = QStringLiteral("Акт");
    // When nothing fits, the result is empty and the text stays whole. A caller that loops until
    // the text is used up would not finish at such a width.
    EXPECT_EQ(CutLineToWidth(painter, none, 0), QString());
    EXPECT_EQ(none, QStringLiteral("Акт"));
}

} // namespace
