/*
 * Drives the print recorder directly, without a report, and checks what it records, shows or sends
 * to a printer. A test sets the options, opens a document with BeginDoc, draws on the current
 * canvas, moves on with NewPage and finishes with EndDoc; the result is then read from the
 * recorded pages or from the fake printer's paper. Options such as the preview mode and
 * pass-through decide where a document goes, so they are set before BeginDoc. The box counts
 * openings and closings of the preview, and the dialogs keep what the user was told.
 */
#include "libmain/print/engine/printerpreview.h"

#include "tests/libmain/print/engine/printfixture.h"

#include <QPainter>

namespace {

// Asks for the canvas on each call, so text lands on the page that is current after a NewPage. It
// dereferences the canvas unchecked and may be called only while a document is open.
void Write(TPrinterPreview* recorder, const QString& text, int x = 100, int y = 100)
{
    TextOutAt(*recorder->GetCanvas(), x, y, text);
}

// With no printer installed the size comes from the recorder itself, and orientation 1 exchanges
// the two sides.
TEST_F(RecorderTest, page_width_and_height_swap_in_landscape_without_a_printer)
{
    EXPECT_EQ(recorder->GetPageWidth(), 4676);
    EXPECT_EQ(recorder->GetPageHeight(), 6744);
    recorder->SetOrientation(1);
    EXPECT_EQ(recorder->GetOrientation(), 1);
    EXPECT_EQ(recorder->GetPageWidth(), 6744);
    EXPECT_EQ(recorder->GetPageHeight(), 4676);
}

TEST_F(RecorderTest, a_page_is_recorded_as_a_picture_of_the_page_device_and_read_back)
{
    recorder->ShowPreviewMode = true;
    recorder->BeginDoc();
    QPainter* canvas = recorder->GetCanvas();
    canvas->setFont(QFont(QStringLiteral("Times New Roman"), 12));
    Write(recorder, QStringLiteral("Расчетный листок"), 300, 400);
    recorder->EndDoc();
    ASSERT_EQ(recorder->PageCount(), 1);
    PageReader reader;
    // Replaying the picture on a 600 dots per inch paper shows position and font size as they
    // would print: 12 * 600 / 72 = 100, times the vertical scale of the painter, which must
    // therefore be 1.
    reader.Read(recorder->GetPage(0));
    const PageReader::Text* text = reader.Find(QStringLiteral("Расчетный листок"));
    ASSERT_TRUE(text);
    EXPECT_NEAR(text->at.x(), 300, 1);
    // 12 points at 600 pixels per inch: 100 pixels, on every machine.
    EXPECT_NEAR(text->pixelHeight, 100, 1);
    EXPECT_EQ(box.opened, 1);
    // Once the document has ended there is no current page, which the recorder reports as -1,
    // while the recorded page itself remains readable.
    EXPECT_EQ(recorder->GetPageNumber(), -1);
    EXPECT_FALSE(recorder->GetPrinting());
}

// A logical width given as a multiple of one part, and the number of sheets it must take.
struct PartsCase {
    const char* name;
    double widthInParts;
    int parts;
};

void PrintTo(const PartsCase& c, std::ostream* os)
{
    *os << c.name;
}

class RecorderParts : public RecorderTest, public ::testing::WithParamInterface<PartsCase> {};

TEST_P(RecorderParts, a_logical_width_is_printed_in_whole_parts)
{
    recorder->SplitPages = true;
    // The margins are set before PartWidth is read, so that the logical width is measured in the
    // same parts the recorder will count.
    recorder->LeftMargin = recorder->RightMargin = 100;
    recorder->SetLogicalWidth(int(recorder->PartWidth() * GetParam().widthInParts));
    EXPECT_EQ(recorder->PartsPerPage(), GetParam().parts);
}

// Any remainder takes a whole further part: 2.5 gives 3 and exactly 1.0 stays 1. The width is cut
// to an integer, so 2.001 exceeds two parts only while a part is at least 1000 pixels wide.
INSTANTIATE_TEST_SUITE_P(Widths, RecorderParts,
                         ::testing::Values(PartsCase{"two_and_a_half", 2.5, 3}, PartsCase{"exactly_one", 1.0, 1},
                                           PartsCase{"a_little_over_two", 2.001, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecorderTest, split_pages_number_every_part_but_the_first_and_print_the_parts_of_their_page)
{
    recorder->SplitPages = true;
    recorder->LeftMargin = recorder->RightMargin = 120;
    recorder->TopMargin = recorder->BottomMargin = 150;
    TPaginationOptions numbers;
    numbers.Enabled = true;
    numbers.Position = 1;
    numbers.Alignment = 2;
    recorder->SetPagination(&numbers);
    const int part = recorder->PartWidth();
    // Multiplying before dividing keeps the half: two and a half parts, rounded up to three. Two
    // recorded pages then print as 2 * 3 = 6.
    recorder->SetLogicalWidth(part * 5 / 2);
    ASSERT_EQ(recorder->PartsPerPage(), 3);
    recorder->ShowPreviewMode = true;
    recorder->BeginDoc();
    // Each text starts 10 pixels inside its own part, so it shows which part a printed page was
    // cut from.
    for (int p = 1; p <= 3; ++p)
        Write(recorder, QStringLiteral("Лист 1 часть %1").arg(p), part * (p - 1) + 10, 50);
    recorder->NewPage();
    for (int p = 1; p <= 3; ++p)
        Write(recorder, QStringLiteral("Лист 2 часть %1").arg(p), part * (p - 1) + 10, 50);
    recorder->EndDoc();

    ASSERT_EQ(recorder->PrintedPageCount(), 6);
    const int left = recorder->LeftMargin;
    const int right = recorder->GetPageWidth() - recorder->RightMargin;
    // The numbers count printed pages through the whole document and do not restart at the second
    // recorded page. Entry 0 is empty because the first printed page carries none.
    const QList<QStringList> expected = {{}, {"2"}, {"3"}, {"4"}, {"5"}, {"6"}};
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(NumbersOn(n, left, right), expected[n - 1]) << "printed page " << n;

    // Printed page 5 is the second part of recorded page 2, below the top
    // margin.
    PageReader reader;
    // For page 5, (5 - 1) / 3 = 1 selects the second recorded page and (5 - 1) % 3 = 1 its second
    // part. The text recorded at part + 10 must then appear at left + 10.
    reader.ReadPrinted(*recorder, 5);
    // Find returns a pointer into the reader's list, so nothing more is read into this reader
    // while shown and number are in use.
    const PageReader::Text* shown = reader.Find(QStringLiteral("Лист 2 часть 2"));
    ASSERT_TRUE(shown);
    EXPECT_NEAR(shown->at.x(), left + 10, 1);
    EXPECT_GT(shown->at.y(), recorder->TopMargin);
    const PageReader::Text* number = reader.Find(QStringLiteral("5"));
    ASSERT_TRUE(number);
    // The number's baseline has to fall in a strip of NumberHeight just above the bottom margin,
    // so it neither enters the margin nor rises into the page's content.
    EXPECT_GT(number->at.y(), recorder->GetPageHeight() - recorder->BottomMargin - recorder->NumberHeight());
    EXPECT_LE(number->at.y(), recorder->GetPageHeight() - recorder->BottomMargin);
}

TEST_F(RecorderTest, a_document_of_one_page_carries_no_number)
{
    TPaginationOptions numbers;
    numbers.Enabled = true;
    recorder->SetPagination(&numbers);
    recorder->ShowPreviewMode = true;
    // BeginDoc opens the first page by itself, so this document has one empty page although
    // nothing is drawn.
    recorder->BeginDoc();
    recorder->EndDoc();
    EXPECT_TRUE(NumbersOn(1).isEmpty());
}

TEST_F(RecorderTest, reports_of_a_group_make_one_document_each_from_a_new_page_shown_at_the_end)
{
    recorder->ShowPreviewMode = true;
    recorder->BeginUpdate();
    for (const QString& report : {QStringLiteral("Первый отчет"), QStringLiteral("Второй отчет")}) {
        recorder->BeginDoc();
        Write(recorder, report);
        recorder->EndDoc();
    }
    EXPECT_EQ(box.opened, 0) << "the preview waits for the end of the group";
    // EndDoc inside a group does not finish the document: the recorder stays in the printing state
    // until EndUpdate, and the next BeginDoc adds a page instead of being refused.
    EXPECT_TRUE(recorder->GetPrinting());
    recorder->EndUpdate();
    EXPECT_EQ(box.opened, 1);
    EXPECT_FALSE(recorder->GetPrinting());
    ASSERT_EQ(recorder->PageCount(), 2);
    PageReader reader;
    reader.Read(recorder->GetPage(0), 1);
    reader.Read(recorder->GetPage(1), 2);
    EXPECT_EQ(reader.PageTexts(1), QStringList{QStringLiteral("Первый отчет")});
    EXPECT_EQ(reader.PageTexts(2), QStringList{QStringLiteral("Второй отчет")});
}

TEST_F(RecorderTest, an_abort_inside_a_group_ends_the_group_and_frees_the_recorder)
{
    recorder->ShowPreviewMode = true;
    recorder->BeginUpdate();
    recorder->BeginDoc();
    Write(recorder, QStringLiteral("Брошенный отчет"));
    // Abort drops the open group at once, bringing the count to 0 without waiting for EndUpdate.
    recorder->Abort();
    EXPECT_EQ(recorder->UpdateCount(), 0);
    EXPECT_TRUE(recorder->GetAborted());
    EXPECT_FALSE(recorder->GetPrinting()) << "the next report is not refused";
    // The code that opened the group still makes its closing call. With the count already at 0
    // this must not open the preview.
    recorder->EndUpdate();
    EXPECT_EQ(box.opened, 0) << "an aborted document is never shown";
    // A new document clears the aborted mark and counts its pages from 1 again.
    recorder->BeginDoc();
    EXPECT_FALSE(recorder->GetAborted());
    EXPECT_EQ(recorder->GetPageNumber(), 1);
}

// The preview mode is not switched on here, so EndDoc sends both recorded pages to the printer as
// one document and closes the window once.
TEST_F(RecorderTest, without_the_preview_the_pages_go_to_the_printer_and_the_window_closes)
{
    UsePrinter();
    recorder->BeginDoc();
    Write(recorder, QStringLiteral("Страница один"));
    recorder->NewPage();
    Write(recorder, QStringLiteral("Страница два"));
    recorder->EndDoc();
    EXPECT_EQ(printer.documents, 1);
    EXPECT_EQ(printer.paper.PageTexts(1), QStringList{QStringLiteral("Страница один")});
    EXPECT_EQ(printer.paper.PageTexts(2), QStringList{QStringLiteral("Страница два")});
    EXPECT_EQ(box.closed, 1);
}

// EndDoc is called with no BeginDoc before it. With no page to print, no printer document is
// started and the window is not closed.
TEST_F(RecorderTest, an_end_without_pages_prints_nothing_and_keeps_the_window)
{
    UsePrinter();
    recorder->EndDoc();
    EXPECT_EQ(printer.documents, 0);
    EXPECT_EQ(box.closed, 0);
}

// A program that never made the preview window still asks for a preview:
// the clerk is told the document went nowhere, the printer is not used
// behind his back, and the pages stay for a window made later.
TEST_F(RecorderTest, a_preview_without_a_window_is_said_and_nothing_is_printed)
{
    // A working printer is installed on purpose: with it at hand, a count of 0 documents shows
    // that the recorder did not fall back to printing.
    UsePrinter();
    recorder->Box = nullptr;
    recorder->ShowPreviewMode = true;
    recorder->BeginDoc();
    Write(recorder, QStringLiteral("Ведомость"));
    recorder->EndDoc();
    const QString said =
        QStringLiteral("Окно предварительного просмотра недоступно: документ не показан и не напечатан");
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{said});
    EXPECT_EQ(printer.documents, 0);
    EXPECT_EQ(recorder->PageCount(), 1);
    EXPECT_FALSE(recorder->GetPrinting());

    // With the window back the next preview is shown and nothing is said.
    dialogs.Clear();
    recorder->Box = &box;
    recorder->BeginDoc();
    recorder->EndDoc();
    EXPECT_EQ(box.opened, 1);
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
}

TEST_F(RecorderTest, pass_through_draws_on_the_printer_and_records_nothing)
{
    UsePrinter();
    // The canvas is now the printer's own, so the text reaches the paper directly and the list of
    // recorded pages stays empty.
    recorder->SetPassThrough(true);
    recorder->BeginDoc();
    Write(recorder, QStringLiteral("Прямо на принтер"));
    recorder->EndDoc();
    EXPECT_EQ(recorder->PageCount(), 0);
    EXPECT_EQ(printer.paper.All(), QStringList{QStringLiteral("Прямо на принтер")});
}

// A printer that passed its check and then fails while a report is drawn
// straight on it: the report runs to its end, the user is told once what
// failed, PrintError keeps it, and the next report starts afresh.
TEST_F(RecorderTest, a_printer_failing_under_pass_through_is_said_and_kept_as_the_print_error)
{
    struct Case {
        const char* what;
        bool beginFails;
        int refusedPage;
        bool endFails;
        QString said;
    };
    // The cases fail in turn at BeginDoc, at NewPage and at EndDoc. The fake printer refuses a
    // page when its current page + 1 equals refusedPage, so 2 fails the first NewPage and 0
    // refuses none.
    const Case cases[] = {
        {"starts no document", true, 0, false,
         QStringLiteral("Принтер «Бухгалтерия» недоступен: документ не начат. Проверьте, что принтер включен и "
                        "подключен, или выберите другой принтер")},
        {"refuses the second page", false, 2, false,
         QStringLiteral("Принтер «Бухгалтерия» не принял страницу 2: печать прервана")},
        {"refuses the document", false, 0, true,
         QStringLiteral("Принтер «Бухгалтерия» не принял документ: печать не выполнена")},
    };
    UsePrinter();
    // The messages name the printer, so the one they quote is selected first.
    recorder->SelectPrinter(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.Clear();
        printer.beginFails = c.beginFails;
        printer.refusedPage = c.refusedPage;
        printer.endFails = c.endFails;
        recorder->SetPassThrough(true);
        recorder->BeginDoc();
        // The drawing goes on after the failure, even when the printer started no document.
        // GetCanvas must therefore still give a painter, because Write dereferences it.
        Write(recorder, QStringLiteral("Первая"));
        recorder->NewPage();
        Write(recorder, QStringLiteral("Вторая"));
        recorder->NewPage();
        Write(recorder, QStringLiteral("Третья"));
        recorder->EndDoc();
        EXPECT_EQ(recorder->PrintError(), c.said);
        // The lists are compared whole, so the calls made after the failure must not repeat the
        // message.
        EXPECT_EQ(dialogs.MessageTexts(), QStringList{c.said});
        EXPECT_FALSE(recorder->GetPrinting());
        recorder->SetPassThrough(false);
    }
    // The reset leaves out beginFails because the last case has already set it to false.
    printer.refusedPage = 0;
    printer.endFails = false;
    dialogs.Clear();
    recorder->SetPassThrough(true);
    recorder->BeginDoc();
    Write(recorder, QStringLiteral("Снова"));
    recorder->EndDoc();
    EXPECT_TRUE(recorder->PrintError().isEmpty());
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
    // The paper keeps the texts of the earlier cases too, so the new one is looked for among them
    // instead of being compared with the whole list.
    EXPECT_TRUE(printer.paper.All().contains(QStringLiteral("Снова")));
}

// Changing the mode halfway would split one document between the recorder and the printer. The
// call throws instead, and the flag keeps its old value.
TEST_F(RecorderTest, pass_through_cannot_change_while_a_document_is_recorded)
{
    recorder->BeginDoc();
    try {
        recorder->SetPassThrough(true);
        FAIL() << "changed while recording";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Печать не закончена"));
    }
    EXPECT_FALSE(recorder->PassThrough());
}

TEST_F(RecorderTest, printers_are_selected_by_number_or_the_default)
{
    UsePrinter();
    recorder->SelectPrinter(1);
    EXPECT_EQ(recorder->GetPrinterIndex(), 1);
    recorder->SelectPrinter(-1);
    EXPECT_TRUE(printer.defaultSelected);
    // Both values lie just outside the accepted range: 2 follows the last printer, and -2 shows
    // that -1 alone stands for the default and not every negative number.
    for (int index : {2, -2}) {
        try {
            recorder->SelectPrinter(index);
            FAIL() << index;
        } catch (const EPrinter& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Printer index out of range"));
        }
    }
}

TEST_F(RecorderTest, the_canvas_keeps_its_font_from_page_to_page)
{
    recorder->ShowPreviewMode = true;
    recorder->BeginDoc();
    recorder->GetCanvas()->setFont(QFont(QStringLiteral("Arial"), 14));
    recorder->NewPage();
    // The canvas is fetched again after NewPage, so the check is made on the painter of the new
    // page, which has to start with the font set on the page before.
    EXPECT_EQ(recorder->GetCanvas()->font().pointSize(), 14);
    recorder->EndDoc();
}

} // namespace
