/*
 * Prints bands of controls and dashed lines onto recorded pages and checks the strokes and texts
 * read back from them. The band tests fill one panel, print it with PrintPanelTo on a page of
 * their own and read that page. The dashed-line tests work on the shared recorder, because
 * DrawDashedLine takes no painter and starts from the position that MoveTo has left; they need
 * BeginDoc and MoveTo before it. Panel positions go in as screen pixels, 96 an inch, and come out
 * as printer pixels, 600 an inch, so 96 becomes 600.
 */
#include "libmain/print/engine/printpanel.h"

#include "libmain/print/engine/printunits.h"
#include "tests/libmain/print/engine/printfixture.h"

#include <QPainter>

namespace {

// A band printed on a page of its own and read back.
class PanelOnPage : public ::testing::Test {
protected:
    PageReader Print(int top = 10, int left = 20)
    {
        TPagePicture page;
        {
            // The inner block destroys the painter, which ends the painting on the page before the
            // reader goes over it.
            QPainter painter(&page);
            PrintPanelTo(painter, panel, top, left);
        }
        PageReader reader;
        reader.Read(page);
        return reader;
    }

    TPrintPanel panel{rpDetail};
};

TEST_F(PanelOnPage, only_printable_controls_are_printed_where_the_layout_puts_them)
{
    // This label is visible, yet its text must not reach the page: on the form it is a hint, and
    // the printing label type is TprLabel.
    panel.Add<TPanelLabel>(0, 0, 100, 20)->Caption = QStringLiteral("Подсказка на форме");
    auto* label = panel.Add<TprLabel>(30, 5, 200, 20);
    label->Caption = QStringLiteral("Иванов И.И.");
    label->HMargin = 2;
    auto* hidden = panel.Add<TprLabel>(30, 5, 200, 20);
    hidden->Caption = QStringLiteral("Скрытая");
    hidden->Visible = false;
    const PageReader reader = Print(10, 20);
    ASSERT_EQ(reader.All(), QStringList{QStringLiteral("Иванов И.И.")});
    // Band, label and margin add up before scaling: 20 + 30 + 2 = 52 screen pixels, or 325 printer
    // pixels. The y is only held below the label's top edge, because the exact baseline depends on
    // the font.
    EXPECT_NEAR(reader.texts[0].at.x(), ScaleToPrinterX(20 + 30 + 2), 1);
    EXPECT_GT(reader.texts[0].at.y(), ScaleToPrinterY(10 + 5));
}

TEST_F(PanelOnPage, print_events_fill_the_labels_and_see_the_band_position)
{
    auto* label = panel.Add<TprLabel>(0, 0, 200, 20);
    // Starts at a value that Print does not pass here, so a handler that is never called fails the
    // test.
    int seenTop = -1;
    panel.BeforePrint = [&](TPrintPanel& band) { seenTop = band.PrintTop; };
    label->OnBeforePrint = [](TPrCustomLabel& l) { l.Caption = QStringLiteral("Сумма: 1500-50"); };
    QRect drawn;
    label->OnDraw = [&](TPrCustomLabel&, QPainter&, const QRect& rect) { drawn = rect; };
    const PageReader reader = Print(40, 0);
    EXPECT_EQ(seenTop, 40);
    EXPECT_EQ(reader.All(), QStringList{QStringLiteral("Сумма: 1500-50")});
    // The handler gets the label's rectangle in printer pixels, already moved by the band's top:
    // 40 gives 250, 200 gives 1250 and 20 gives 125.
    EXPECT_EQ(drawn, QRect(0, ScaleToPrinterY(40), ScaleToPrinterX(200), ScaleToPrinterY(20)));
}

TEST_F(PanelOnPage, frame_lines_run_along_the_edges_inside_the_label)
{
    auto* label = panel.Add<TprLabel>(0, 0, 96, 24);
    label->FrameType = LwFrTop | LwFrBottom | LwFrVert;
    const PageReader reader = Print(0, 0);
    ASSERT_EQ(reader.lines.size(), 3);
    // One screen pixel is 6 printer pixels after rounding. The strokes are centred on their lines,
    // so they are moved inwards by half a width: the top one runs at 3, and the bottom one at 150
    // - 7 / 2 = 147.
    const int w = ScaleToPrinterY(1);
    EXPECT_EQ(reader.lines[0].line, QLineF(0, w / 2, 600, w / 2));
    EXPECT_EQ(reader.lines[1].line, QLineF(0, 150 - (w + 1) / 2, 600, 150 - (w + 1) / 2));
    EXPECT_EQ(reader.lines[2].line, QLineF(300, 0, 300, 150));
    EXPECT_EQ(reader.lines[0].width, w);
}

TEST_F(PanelOnPage, a_shape_as_thin_as_its_pen_prints_as_one_rule_along_its_top)
{
    auto* rule = panel.Add<TPanelShape>(0, 0, 200, 2);
    // Height and pen width are both 2, which leaves no room for an inside, so the shape becomes a
    // single line. The box below has the same pen but a height of 20 and stays a rectangle.
    rule->Pen.setWidth(2);
    auto* box = panel.Add<TPanelShape>(0, 20, 50, 20);
    box->Pen.setWidth(2);
    const PageReader reader = Print(0, 0);
    ASSERT_EQ(reader.lines.size(), 1);
    EXPECT_EQ(reader.lines[0].line.y1(), reader.lines[0].line.y2());
    EXPECT_EQ(reader.lines[0].line.y1(), 1);
    EXPECT_EQ(reader.lines[0].line.length(), ScaleToPrinterX(200));
    ASSERT_EQ(reader.shapes.size(), 1) << "the other shape is a rectangle";
}

TEST_F(PanelOnPage, a_frame_shape_draws_its_middle_line)
{
    panel.Add<TPrShape>(0, 0, 96, 10);
    const PageReader reader = Print(0, 0);
    ASSERT_EQ(reader.lines.size(), 1);
    // Ten screen pixels are 62.5 printer pixels, and the halving is done in whole numbers, so the
    // line lies at 31.
    EXPECT_EQ(reader.lines[0].line, QLineF(0, ScaleToPrinterY(10) / 2, 600, ScaleToPrinterY(10) / 2));
}

TEST_F(PanelOnPage, a_string_grid_prints_its_cells_with_their_lines)
{
    auto* grid = panel.Add<TPanelStringGrid>(0, 0, 300, 60);
    grid->ColWidths = {100, 100};
    grid->RowHeights = {20, 20};
    grid->Cells = {{QStringLiteral("Код"), QStringLiteral("Сумма")}, {QStringLiteral("101"), QStringLiteral("250-00")}};
    const PageReader reader = Print(0, 0);
    EXPECT_EQ(reader.All(), (QStringList{QStringLiteral("Код"), QStringLiteral("Сумма"), QStringLiteral("101"),
                                         QStringLiteral("250-00")}));
    // Sixteen lines for four cells makes four a cell; a grid that shared its rules would need just
    // six.
    EXPECT_EQ(reader.lines.size(), 16);
}

class DashedLine : public RecorderTest {
protected:
    PageReader Drawn()
    {
        // No printer is installed for these tests, so the preview mode is set before EndDoc closes
        // the document. The page is read after that.
        recorder->ShowPreviewMode = true;
        recorder->EndDoc();
        PageReader reader;
        reader.Read(recorder->GetPage(0));
        return reader;
    }
};

TEST_F(DashedLine, dashes_twenty_pen_widths_long_with_gaps_of_half_that)
{
    recorder->BeginDoc();
    recorder->MoveTo(0, 100);
    DrawDashedLine(1000, 100, 1);
    const PageReader reader = Drawn();
    // A dash of 20 and a gap of 10 repeat every 30, so the starts 0, 30 and so on up to 990 number
    // 34.
    ASSERT_EQ(reader.lines.size(), 34);
    EXPECT_EQ(reader.lines[0].line, QLineF(0, 100, 20, 100));
    EXPECT_EQ(reader.lines[1].line, QLineF(30, 100, 50, 100));
    EXPECT_EQ(reader.lines.last().line.x1(), 990);
}

TEST_F(DashedLine, a_pen_of_width_0_ends_its_line)
{
    recorder->BeginDoc();
    recorder->MoveTo(500, 0);
    DrawDashedLine(500, 300, 0);
    const PageReader reader = Drawn();
    // Width 0 is measured like width 1, with dashes of 20. Starts every 30 from 0 to 300, the end
    // point included, number 11.
    EXPECT_EQ(reader.lines.size(), 11);
    EXPECT_EQ(reader.lines[0].line, QLineF(500, 0, 500, 20));
}

TEST_F(DashedLine, to_the_pen_position_draws_nothing_and_keeps_the_pen)
{
    recorder->BeginDoc();
    recorder->GetCanvas()->setPen(QPen(Qt::black, 3));
    recorder->MoveTo(200, 200);
    // The dashes take their own width of 7, while the canvas pen must read 3 again after the call,
    // both when there is no distance to cover and when there is.
    DrawDashedLine(200, 200, 7);
    EXPECT_EQ(recorder->GetCanvas()->pen().width(), 3);
    DrawDashedLine(200, 400, 7);
    EXPECT_EQ(recorder->GetCanvas()->pen().width(), 3);
    const PageReader reader = Drawn();
    ASSERT_FALSE(reader.lines.isEmpty());
    EXPECT_EQ(reader.lines[0].width, 7);
}

} // namespace
