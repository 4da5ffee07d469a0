/*
 * Checks the button at the end of reference and date lines: which glyph it carries and how a
 * choice made through it changes the filter. Expected pictures come from DrawFltCellButton and are
 * compared with pixels grabbed from the shown grid, once from the editor on the current line and
 * once from the bare cell of the same line after the current line has moved away. The other tests
 * open a chooser by mouse or keyboard, choose something, and compare the field, the editor text
 * and the ids that Ids() returns.
 */
#include "libmain/filter/gui/fltgridrow.h"

#include "libmain/comp/formcalendar.h"
#include "libmain/filter/gui/fltcalendar.h"
#include "libmain/filter/gui/fltglyphs.h"
#include "tests/libmain/filter/gui/fltbookfixture.h"
#include "tests/libmain/forms/modaldriver.h"

#include <QPainter>

namespace {

// The chooser lines of FltBookGrid and the glyphs on their buttons.
class ChooserLines : public FltBookGrid {
protected:
    // The picture of a cell button with the image, as the painter draws it.
    static QImage Button(const QWidget* widget, const QSize& size, int image)
    {
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage starts with undefined pixels, so it is filled before painting; otherwise
        // spots the button leaves unpainted could differ from run to run.
        picture.fill(widget->palette().color(QPalette::Base));
        QPainter painter(&picture);
        DrawFltCellButton(&painter, widget, QRect(QPoint(), size), false, image);
        return picture;
    }
    // The inside of a button (the style may round the corners).
    static QImage Inside(const QImage& button)
    {
        // Three pixels go from each side, so a 20 by 18 button is compared as 14 by 12.
        return button.copy(QRect(QPoint(), button.size()).adjusted(3, 3, -3, -3));
    }
    // The user opens the bounds of "Дата" (Shift+Down on its line).
    void ExpandDate()
    {
        // Stops here if the line is missing; the key would otherwise reach whatever line is
        // current and the later failure would mislead.
        ASSERT_NO_FATAL_FAILURE(GoTo(QStringLiteral("Дата")));
        QTest::keyClick(grid->Editor(), Qt::Key_Down, Qt::ShiftModifier);
        ASSERT_TRUE(Titles().contains(QStringLiteral("Мин.дата")));
    }
    QImage EditorButton() const
    {
        TFltInplace* editor = grid->Editor();
        // The grab is converted to the format Button() paints in, because QImage compares images
        // of different formats as unequal.
        return editor->grab(editor->ButtonRect()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // The button at the right end of the value cell of a line that is not
    // the current one.
    QImage CellButton(int row) const
    {
        // visualRect() answers in viewport coordinates, hence the grab from the viewport.
        // QRect::right() is the last pixel inside, so 1 is added: for a cell from 100 to 179 and a
        // button 20 wide, the button starts at 160.
        const QRect cell = grid->visualRect(grid->model()->index(row, 2));
        const QRect button(cell.right() + 1 - grid->ButtonWidth(), cell.top(), grid->ButtonWidth(), cell.height());
        return grid->viewport()->grab(button).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
};

} // namespace

TEST_F(ChooserLines, reference_and_date_lines_show_the_glyph_of_their_chooser)
{
    ExpandDate();
    struct Case {
        const char* what;
        QString title;
        std::function<void()> setup;
        int image;
    };
    // The cases share one fixture and their setups are not undone, so the order matters. In the
    // third case ByName is still true from the second, yet a selection with book number 0 must
    // show 32.
    const Case cases[] = {
        {"a book searched by its shifrs", QStringLiteral("Налог..."), nullptr, 34},
        {"a book searched by name", QStringLiteral("Налог..."), [this] { tax->ByName = true; }, 33},
        {"a selection without a book", QStringLiteral("Налог..."), [this] { tax->SetSprNum(0); }, 32},
        {"a bound of a date range", QStringLiteral("Мин.дата"), nullptr, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.setup)
            c.setup();
        ASSERT_NO_FATAL_FAILURE(GoTo(c.title));
        const TFltGridRow* line = grid->CurrentRow();
        ASSERT_EQ(line->EditStyle(), fesButton);
        EXPECT_EQ(line->ButtonImage(), c.image);

        const QImage shown = EditorButton();
        EXPECT_EQ(Inside(shown), Inside(Button(grid->Editor(), shown.size(), c.image)));
        // The glyph must also differ from the other three; without this, a comparison blind to the
        // glyph would pass.
        for (int other : {32, 33, 34, 35})
            if (other != c.image) {
                EXPECT_NE(Inside(shown), Inside(Button(grid->Editor(), shown.size(), other))) << other;
            }

        const int row = grid->CurrentLine();
        grid->SetCurrentLine(row == 0 ? 1 : 0);
        QApplication::processEvents();
        const QImage cell = CellButton(row);
        EXPECT_EQ(Inside(cell), Inside(Button(grid.get(), cell.size(), c.image))) << "the line when not current";
    }
}

TEST_F(ChooserLines, the_button_of_a_date_bound_opens_the_calendar_and_the_chosen_day_filters)
{
    // The calendar hook outlives the test, so the one in place is taken out here and handed back
    // at the end.
    TFltCalendar previous = SetFltCalendar(nullptr);
    InstallFltCalendar();
    date->SetIsOn(true);
    ASSERT_EQ(Ids(), (QList<int>{1, 5, 6}));
    ExpandDate();
    ASSERT_NO_FATAL_FAILURE(GoTo(QStringLiteral("Мин.дата")));
    // Has to exist before the click, because the modal dialog runs inside that click and the
    // driver supplies its keys.
    ModalDriver user([](QDialog&) {
        ModalDriver::Key(Qt::Key_Right);
        ModalDriver::Key(Qt::Key_Return);
    });
    TFltInplace* editor = grid->Editor();
    QTest::mouseClick(editor, Qt::LeftButton, Qt::NoModifier, editor->ButtonRect().center());
    EXPECT_EQ(user.Runs(), 1);
    EXPECT_EQ(date->DateValue(0), TDateTime::FromDate(2026, 12, 2));
    EXPECT_EQ(editor->text(), date->GetRowText(1));
    // The lower bound of 2 December 2026 drops record 6 from the earlier 1, 5, 6.
    EXPECT_EQ(Ids(), (QList<int>{1, 5}));
    SetFltCalendar(std::move(previous));
    FreeFormCalendar();
}

TEST_F(ChooserLines, shift_enter_on_a_reference_line_opens_the_book_and_the_chosen_record_filters)
{
    ASSERT_NO_FATAL_FAILURE(GoTo(QStringLiteral("Налог...")));
    // The answer is prepared before the key is pressed, since the book opens while that key is
    // handled.
    UserChooses(QStringLiteral("B"));
    QTest::keyClick(grid->Editor(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(choices, 1);
    EXPECT_TRUE(tax->IsOn());
    EXPECT_EQ(grid->Editor()->text(), QStringLiteral("(B)Сбор"));
    EXPECT_EQ(Ids(), (QList<int>{2, 6}));
}
