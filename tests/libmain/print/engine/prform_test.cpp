/*
 * Runs a small report over a real table and checks the finished pages rather than the report's
 * inner state. SlipReport supplies the bands and the query, Execute or RunFormReport sends them to
 * the shared recorder, and the fixture replays the recorded pages into a PageReader, whose texts
 * the tests compare. The cases cover page breaks, copies, page numbers, totals, failures and
 * grouped reports. A report's options have to be set after it is built and before it is executed.
 * The recorder is shared by the whole process, so the fixture renews it around each test, and
 * several tests check that a failed report leaves it free.
 */
#include "libmain/print/engine/prform.h"

#include "libmain/db/lwquery.h"
#include "libmain/print/engine/printerpreview.h"
#include "tests/libmain/db/twoconnections.h"
#include "tests/libmain/print/engine/printfixture.h"

#include <QRegularExpression>

namespace {

// A statement of payments: the title, a page header, one line per row of
// table slipline up to Rows, a page footer and the total in the report
// footer.
class SlipReport : public TPrDetailForm {
public:
    // The bands are filled once here, while the query waits for BeforePrint. The two lambdas hold
    // this, so a report must stay where it was built and not be copied.
    SlipReport()
    {
        // The recorder's title is expected to end with the part before the carriage return, so the
        // second line of this text must not reach it.
        ReportTitle = QStringLiteral("Ведомость\rза март");
        SetTotalNames({QStringLiteral("Summa")});
        TitlePP->Height = 40;
        // The title holds only a fixed label, so it is detached from any query and prints even
        // when the detail query returns no row.
        TitlePP->SetQuery(nullptr);
        TitlePP->Add<TprLabel>(0, 0, 400, 20)->Caption = QStringLiteral("Ведомость");
        PageHeaderPP->Add<TprLabel>(0, 0, 400, 20)->Caption = QStringLiteral("Шапка");
        auto* name = DetailPP->Add<TprDBText>(0, 0, 300, 20);
        name->DataSource = &DetailDS;
        name->DataField = QStringLiteral("name");
        auto* summa = DetailPP->Add<TprDBText>(300, 0, 200, 20);
        summa->DataSource = &DetailDS;
        summa->DataField = QStringLiteral("summa");
        summa->Alignment = 1;
        // Runs before each detail row is printed and records the total at that moment. The name is
        // in capitals although the total was registered as Summa, so the lookup has to ignore
        // case.
        DetailPP->BeforePrint = [this](TPrintPanel&) { runningTotals << GetTotal(QStringLiteral("SUMMA")); };
        PageFooterPP->Add<TprLabel>(0, 0, 400, 20)->Caption = QStringLiteral("Низ страницы");
        total = FooterPP->Add<TprLabel>(0, 0, 400, 20);
        // The caption is made only when the footer is about to print, because the sum is not
        // complete before the last row. Two decimals are fixed: no rows give 0.00, three rows give
        // 601.50.
        FooterPP->BeforePrint = [this](TPrintPanel&) {
            total->Caption = QStringLiteral("Итого %1").arg(GetTotal(QStringLiteral("summa")), 0, 'f', 2);
        };
    }

    // The highest id the query lets through. Ids start at 1 without gaps, so this is also the row
    // count, up to the 40 rows in the table; 0 gives an empty result.
    int Rows = 5;
    QList<double> runningTotals;
    // Points at the label added to FooterPP, kept so that the footer's lambda can rewrite its
    // caption.
    TprLabel* total;

protected:
    // Sets the query at print time, not in the constructor, so a Rows value assigned by the test
    // after construction is the one bound to :n.
    void BeforePrint() override
    {
        DetailQR->SetSqlText(QStringLiteral("SELECT id, name, summa FROM slipline WHERE id <= :n ORDER BY id"));
        DetailQR->SetParam(QStringLiteral("n"), Rows);
    }
};

// Gives each test a table of 40 rows, a recorder in preview mode and a box that counts openings
// instead of showing a window. No platform printer is set, so a test that needs one installs its
// own.
class FormReportTest : public TwoConnections {
protected:
    void SetUp() override
    {
        // The base goes first because admin, used below to create the table, belongs to it.
        TwoConnections::SetUp();
        // The old recorder is dropped before GetPrinterPreview is called, so pages, options or an
        // open group from an earlier test do not carry over.
        FreePrinterPreview();
        previousPrinter = SetPlatformPrinter(nullptr);
        recorder = GetPrinterPreview();
        recorder->Box = &box;
        recorder->ShowPreviewMode = true;
        admin.Exec(
            QStringLiteral("CREATE TABLE slipline (id int PRIMARY KEY, name varchar(100), summa numeric(19,4))"));
        // Row id holds id * 100 + 0.50, so row 3 is 300.50. Halves are exact in binary, which lets
        // the tests compare sums of doubles for equality.
        for (int id = 1; id <= 40; ++id)
            admin.ExecParams(QStringLiteral("INSERT INTO slipline VALUES ($1, $2, $3)"),
                             {id, QStringLiteral("Сотрудник %1").arg(id), QStringLiteral("%1.50").arg(id * 100)});
    }
    void TearDown() override
    {
        // The box is a member of this fixture, so the recorder lets go of it before either is
        // destroyed. The rest is undone in the reverse order of SetUp.
        recorder->Box = nullptr;
        FreePrinterPreview();
        SetPlatformPrinter(previousPrinter);
        TwoConnections::TearDown();
    }
    // The recorded pages, read back.
    PageReader Pages() const
    {
        // The recorder counts its pages from 0 and the reader from 1, hence i and i + 1.
        PageReader reader;
        for (int i = 0; i < recorder->PageCount(); ++i)
            reader.Read(recorder->GetPage(i), i + 1);
        return reader;
    }
    // Picks the detail rows of a page by the prefix given to them in SetUp, so the title, header,
    // footer and sums are not counted.
    QStringList Names(const PageReader& reader, int page) const
    {
        QStringList names;
        for (const QString& text : reader.PageTexts(page))
            if (text.startsWith(QStringLiteral("Сотрудник")))
                names << text;
        return names;
    }
    QStringList Numbers(const PageReader& reader, int page) const
    {
        // The whole text must be digits, which leaves page numbers and rejects captions and sums
        // with a fraction.
        static const QRegularExpression digits(QStringLiteral("^\\d+$"));
        QStringList numbers;
        for (const QString& text : reader.PageTexts(page))
            if (digits.match(text).hasMatch())
                numbers << text;
        return numbers;
    }

    CountingBox box;
    TPrinterPreview* recorder = nullptr;
    TPlatformPrinter* previousPrinter = nullptr;
};

TEST_F(FormReportTest, an_empty_detail_query_prints_title_header_and_footer_on_one_page)
{
    SlipReport report;
    report.Rows = 0;
    ASSERT_TRUE(report.Execute());
    ASSERT_EQ(recorder->PageCount(), 1);
    EXPECT_EQ(Pages().All(),
              (QStringList{QStringLiteral("Ведомость"), QStringLiteral("Шапка"), QStringLiteral("Итого 0.00")}));
    EXPECT_EQ(box.opened, 1);
    EXPECT_TRUE(recorder->GetTitle().endsWith(QStringLiteral(" - Ведомость")));
}

// One layout and its expected outcome. rowsOnPages has an entry for each page, so comparing it
// checks the page count as well as the split of rows.
struct FlowCase {
    const char* name;
    int titleHeight;
    int rows;
    bool keepLastRow;
    QList<int> rowsOnPages;
};

// GoogleTest finds this by the namespace of its argument and prints the name instead of the raw
// bytes of the struct, so it has to stay in the same namespace as FlowCase.
void PrintTo(const FlowCase& c, std::ostream* os)
{
    *os << c.name;
}

class BandFlow : public FormReportTest, public ::testing::WithParamInterface<FlowCase> {};

// The page's bottom is 1079 screen pixels less the bottom margin (38) and
// the page footer (40): 1001. After a title of 40 and the header, rows of 40
// stand at 80, 120, ..., 960; with a title of 41 the 23rd row would end
// exactly at the bottom.
TEST_P(BandFlow, rows_break_pages_at_the_bottom)
{
    SlipReport report;
    report.TitlePP->Height = GetParam().titleHeight;
    report.Rows = GetParam().rows;
    report.KeepLastRowWithFooter = GetParam().keepLastRow;
    ASSERT_TRUE(report.Execute());
    const PageReader reader = Pages();
    QList<int> counts;
    for (int page = 1; page <= recorder->PageCount(); ++page)
        counts << int(Names(reader, page).size());
    EXPECT_EQ(counts, GetParam().rowsOnPages);
    const int last = recorder->PageCount();
    // The total must be the last thing drawn on the last page. The page footer belongs to the
    // pages before it and is absent from the last one.
    EXPECT_TRUE(reader.PageTexts(last).last().startsWith(QStringLiteral("Итого")));
    for (int page = 1; page < last; ++page)
        EXPECT_TRUE(reader.PageTexts(page).contains(QStringLiteral("Низ страницы"))) << page;
    EXPECT_FALSE(reader.PageTexts(last).contains(QStringLiteral("Низ страницы")));
    // Starts at page 2 because page 1 opens with the title, above the header.
    for (int page = 2; page <= last; ++page)
        EXPECT_EQ(reader.PageTexts(page).first(), QStringLiteral("Шапка")) << page;
}

// With a title of 40 the 23rd row ends at 80 + 23 * 40 = 1000, inside 1001, so 30 rows split 23
// and 7; with 41 it ends at 1001 and moves on, giving 22 and 8. With exactly 23 rows, keeping the
// last row sends it to page 2 beside the total, while {23} means that rows and total share one
// page.
INSTANTIATE_TEST_SUITE_P(Cases, BandFlow,
                         ::testing::Values(FlowCase{"a_row_ending_above_the_bottom_stays", 40, 30, true, {23, 7}},
                                           FlowCase{"a_row_ending_at_the_bottom_moves_on", 41, 30, true, {22, 8}},
                                           FlowCase{"the_last_row_goes_to_the_footer_page", 40, 23, true, {22, 1}},
                                           FlowCase{"without_keeping_the_last_row_stays", 40, 23, false, {23}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Thirty rows take two pages, so three copies take six. Odd pages begin a copy and carry no
// number, even ones carry 2. Each copy must also clear the totals: 30 rows give 100 * 465 + 15 =
// 46515, and a sum carried through all copies would end at 139545.
TEST_F(FormReportTest, copies_build_the_whole_report_again_each_numbered_from_its_first_page)
{
    SlipReport report;
    report.Rows = 30;
    report.Copies = 3;
    report.Pagination.Enabled = true;
    ASSERT_TRUE(report.Execute());
    ASSERT_EQ(recorder->PageCount(), 6);
    const PageReader reader = Pages();
    for (int page = 1; page <= 6; ++page)
        EXPECT_EQ(Numbers(reader, page), page % 2 == 1 ? QStringList() : QStringList{QStringLiteral("2")}) << page;
    EXPECT_EQ(Names(reader, 5).first(), QStringLiteral("Сотрудник 1"));
    EXPECT_TRUE(reader.PageTexts(6).contains(QStringLiteral("Итого 46515.00")));
}

TEST_F(FormReportTest, copies_0_build_one_copy)
{
    SlipReport report;
    report.Copies = 0;
    ASSERT_TRUE(report.Execute());
    EXPECT_EQ(recorder->PageCount(), 1);
    EXPECT_EQ(Names(Pages(), 1).size(), 5);
}

TEST_F(FormReportTest, numbers_at_the_top_move_the_later_pages_15_pixels_down)
{
    // Returns the baseline of the header on page 2, the first page that carries a number, or -1 if
    // the header is missing. It checks with EXPECT_TRUE because the ASSERT macros cannot be used
    // in a function that returns a value.
    const auto headerOnPage2 = [this](int position) {
        SlipReport report;
        report.Rows = 30;
        report.Pagination.Enabled = true;
        report.Pagination.Position = position;
        EXPECT_TRUE(report.Execute());
        const PageReader reader = Pages();
        for (const PageReader::Text& t : reader.texts)
            if (t.page == 2 && t.text == QStringLiteral("Шапка"))
                return t.at.y();
        return -1.0;
    };
    const qreal foot = headerOnPage2(1);
    const qreal top = headerOnPage2(0);
    // The shift is given in screen pixels and read in device pixels, so it is scaled first; one
    // pixel is left for rounding.
    EXPECT_NEAR(top - foot, ScaleToPrinterY(15), 1);
}

TEST_F(FormReportTest, totals_include_the_row_being_printed_and_ignore_case)
{
    SlipReport report;
    report.Rows = 3;
    ASSERT_TRUE(report.Execute());
    // The rows are 100.50, 200.50 and 300.50. The first entry is already 100.5 and not 0, so a row
    // is added before its band's BeforePrint runs.
    EXPECT_EQ(report.runningTotals, (QList<double>{100.5, 301.0, 601.5}));
    EXPECT_EQ(report.GetTotal(QStringLiteral("sUmMa")), 601.5);
    EXPECT_EQ(report.GetTotal(QStringLiteral("Нет такого")), 0.0);
    EXPECT_EQ(Pages().PageTexts(1).last(), QStringLiteral("Итого 601.50"));
}

TEST_F(FormReportTest, a_total_that_names_no_field_fails_the_report_and_frees_the_recorder)
{
    SlipReport report;
    // The query selects id, name and summa, so this total has no field to add up.
    report.SetTotalNames({QStringLiteral("Premia")});
    try {
        report.Execute();
        FAIL() << "the report ran";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Premia"))) << e.Message().toStdString();
    }
    EXPECT_FALSE(recorder->GetPrinting());
    EXPECT_EQ(box.opened, 0);
    // A recorder left in the printing state would refuse this second report, so its success shows
    // that the exception released it.
    SlipReport next;
    EXPECT_TRUE(next.Execute()) << "the next report is not refused";
}

TEST_F(FormReportTest, run_form_report_reports_a_failure_and_puts_the_mode_back)
{
    // Starts from the opposite of the preview flag passed below; otherwise the last check could
    // not tell a restored mode from one that was never changed. Unlike Execute, RunFormReport
    // turns the exception into a message and a false result.
    recorder->ShowPreviewMode = false;
    SlipReport report;
    report.SetTotalNames({QStringLiteral("Premia")});
    EXPECT_FALSE(RunFormReport(report, true));
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs.MessageTexts().first().contains(QStringLiteral("Premia")));
    EXPECT_FALSE(recorder->ShowPreviewMode);
    EXPECT_FALSE(recorder->GetPrinting());
}

TEST_F(FormReportTest, printing_without_preview_says_why_a_printer_printed_nothing)
{
    struct Case {
        QStringList printers;
        bool deviceOpens;
        QString told;
    };
    // The first case lets the device open, so its message can come only from the empty printer
    // list; the second has a selected printer whose device is refused.
    const Case cases[] = {
        {{}, true, QStringLiteral("нет ни одного принтера")},
        {{QStringLiteral("Бухгалтерия")}, false, QStringLiteral("Принтер «Бухгалтерия» недоступен")},
    };
    for (const Case& c : cases) {
        FakePrinter printer;
        printer.names = c.printers;
        printer.selected = c.printers.isEmpty() ? -1 : 0;
        printer.deviceOpens = c.deviceOpens;
        SetPlatformPrinter(&printer);
        dialogs.Clear();
        SlipReport report;
        EXPECT_FALSE(RunFormReport(report, false)) << c.told.toStdString();
        ASSERT_EQ(dialogs.MessageTexts().size(), 1) << dialogs.MessageTexts().join('|').toStdString();
        EXPECT_TRUE(dialogs.MessageTexts().first().contains(c.told)) << dialogs.MessageTexts().first().toStdString();
        EXPECT_EQ(printer.documents, 0);
        EXPECT_FALSE(recorder->GetPrinting()) << "the recorder is free for the next report";
        // The printer lives for one turn of the loop, so it is unregistered before it is
        // destroyed.
        SetPlatformPrinter(nullptr);
    }
}

TEST_F(FormReportTest, printing_without_preview_on_a_working_printer_prints_every_page_silently)
{
    FakePrinter printer;
    printer.names = {QStringLiteral("Бухгалтерия")};
    printer.selected = 0;
    SetPlatformPrinter(&printer);
    SlipReport report;
    EXPECT_TRUE(RunFormReport(report, false));
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << dialogs.MessageTexts().join('|').toStdString();
    EXPECT_EQ(printer.documents, 1);
    EXPECT_TRUE(printer.paper.PageTexts(1).contains(QStringLiteral("Ведомость")));
    SetPlatformPrinter(nullptr);
}

TEST_F(FormReportTest, a_report_is_refused_while_another_document_is_recorded)
{
    recorder->BeginDoc();
    SlipReport report;
    // Execute refuses by returning false, without an exception. It shows no message either: the
    // exact comparison below finds only the one from RunFormReport.
    EXPECT_FALSE(report.Execute());
    EXPECT_EQ(recorder->PageCount(), 1);
    EXPECT_TRUE(recorder->GetPrinting());
    EXPECT_FALSE(RunFormReport(report, true));
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Печать не закончена")});
    recorder->EndDoc();
}

TEST_F(FormReportTest, reports_inside_a_group_make_one_document)
{
    recorder->BeginUpdate();
    SlipReport first;
    first.Rows = 2;
    SlipReport second;
    second.Rows = 3;
    // Inside a group a second report is accepted although the document is still open. It starts on
    // a new page, so its three rows are found on page 2 and the preview opens once, at EndUpdate.
    EXPECT_TRUE(RunFormReport(first, true));
    EXPECT_TRUE(RunFormReport(second, true));
    EXPECT_EQ(box.opened, 0);
    recorder->EndUpdate();
    EXPECT_EQ(box.opened, 1);
    ASSERT_EQ(recorder->PageCount(), 2);
    EXPECT_EQ(Names(Pages(), 2).size(), 3);
}

// The title's record comes by its key through a parameter, whatever it holds.
class KeyedTitle : public TPrDetailForm {
public:
    KeyedTitle()
    {
        TitleQR->SetSqlText(QStringLiteral("SELECT name FROM slipline WHERE id = :Key"));
        auto* name = TitlePP->Add<TprDBText>(0, 0, 700, 20);
        name->DataSource = &TitleDS;
        name->DataField = QStringLiteral("name");
        // Without a query the detail band prints no rows, so the title's text is the only one on
        // the page.
        DetailPP->SetQuery(nullptr);
    }
};

TEST_F(FormReportTest, the_title_prints_the_record_of_its_key_with_any_text)
{
    // The quote, backslash, semicolon and double dash would change a statement built by joining
    // strings. The text must come back unaltered, both when it is stored and when it is printed.
    const QString odd = QStringLiteral("О'Брайен \\ ; -- Ёжиков");
    admin.ExecParams(QStringLiteral("UPDATE slipline SET name = $1 WHERE id = 7"), {odd});
    KeyedTitle report;
    EXPECT_TRUE(PrintTitleFormByKey(report, 7));
    EXPECT_EQ(Pages().All(), QStringList{odd});
    EXPECT_FALSE(report.TitleQR->Active()) << "the band closes the query it opened";
}

} // namespace
