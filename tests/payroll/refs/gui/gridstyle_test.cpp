/*
 * Checks row highlighting on a real list window. A style sorts grid rows into kinds through
 * GetRowStyleIndex, and Configure opens a modal dialog in which the look of those kinds is edited.
 * Configure returns only once that dialog is closed, so a test installs its drive function first
 * and the driver runs it inside the dialog. Outcomes are read from the style's items, from the
 * pixels the grid paints, and from the settings section that carries the style's name.
 */
#include "payroll/refs/gui/gridstyle.h"

#include "libmain/refs/sprref.h"
#include "payroll/refs/gui/gridstyleform.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/refs/gui/reflistwindows.h"
#include "tests/support/colorpick.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Rows marked deleted are one kind, the rest another.
class TDeletedRowStyle : public TCustomGridStyle {
public:
    // The position in this list is the index GetRowStyleIndex returns, so the two must change
    // together. The names are more than captions: they are also the keys under which a kind is
    // stored, in the section GridStyle_TDeletedRowStyle.
    TDeletedRowStyle()
        : TCustomGridStyle(QStringLiteral("TDeletedRowStyle"),
                           {{u"Помеченные", clWindowText, 0}, {u"Прочие", clWindowText, 0}})
    {}
    int GetRowStyleIndex(const TLwDataSet& dataset, int row) const override
    {
        // Only the value 1 selects kind 0. An empty del field converts to 0 and so falls into kind
        // 1 with the plain rows.
        return dataset.RowValue(row, dataset.FieldIndex(QStringLiteral("del"))).toInt() == 1 ? 0 : 1;
    }
};

// A style of six kinds, all kinds of nothing.
class TSixKinds : public TCustomGridStyle {
public:
    TSixKinds()
        : TCustomGridStyle(QStringLiteral("TSixKinds"), {{u"1", clWindowText, 0},
                                                         {u"2", clWindowText, 0},
                                                         {u"3", clWindowText, 0},
                                                         {u"4", clWindowText, 0},
                                                         {u"5", clWindowText, 0},
                                                         {u"6", clWindowText, 0}})
    {}
    // The index -1 names no kind. That is enough here, because this style is never attached to a
    // grid and only fills the dialog with six frames.
    int GetRowStyleIndex(const TLwDataSet&, int) const override { return -1; }
};

// A list of the book "Tax": A and C plain, B marked deleted.
class HighlightStyles : public RefListWindows {
protected:
    void SetUp() override
    {
        RefListWindows::SetUp();
        AddRow(1, QStringLiteral("Tax"), QStringLiteral("A"), QStringLiteral("Первый"));
        AddRow(2, QStringLiteral("Tax"), QStringLiteral("B"), QStringLiteral("Второй"), 1);
        AddRow(3, QStringLiteral("Tax"), QStringLiteral("C"), QStringLiteral("Третий"));
        book = Book<TSprRef>(QStringLiteral("Tax"), QStringLiteral("Налоги"));
    }
    // Frames are found by object name, counted from 0. A dialog without frame i gives null.
    static QWidget* Frame(QDialog& d, int i)
    {
        return d.findChild<QWidget*>(QStringLiteral("GridStyleFrame") + QString::number(i));
    }
    // A null frame is passed on as null, so a missing frame and a missing child look the same to
    // the caller.
    template <class W>
    static W* In(QWidget* frame, const char* name)
    {
        return frame ? frame->findChild<W*>(QString::fromLatin1(name)) : nullptr;
    }
    // The user makes "Помеченные" red and bold and presses OK.
    static void RedAndBold(QDialog& d)
    {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Выделение"));
        auto* form = qobject_cast<TDistTypeCfgForm*>(&d);
        ASSERT_NE(form, nullptr);
        auto* frame = qobject_cast<TGridStyleFrame*>(Frame(d, 0));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(form->Frame(0), frame);
        EXPECT_EQ(frame->Kind(), int(THighlightKind::None));
        EXPECT_EQ(In<QLabel>(frame, "lblCaption")->text(), QStringLiteral("Помеченные"));
        QComboBox* type = In<QComboBox>(frame, "cbType");
        // Key takes no target widget, so the combo box needs the focus before the key is sent.
        type->setFocus();
        ModalDriver::Key(Qt::Key_End); // "Цветом и шрифтом"
        EXPECT_EQ(type->currentText(), QStringLiteral("Цветом и шрифтом"));
        // The click opens a colour dialog, which picks answers with red. The clRed expected
        // further down comes from there.
        QTest::mouseClick(In<QPushButton>(frame, "btnColor"), Qt::LeftButton);
        QTest::mouseClick(In<QCheckBox>(frame, "cbBold"), Qt::LeftButton);
        // The preview shows the highlight at once.
        EXPECT_TRUE(In<QLabel>(frame, "lblCaption")->font().bold());
        EXPECT_EQ(In<QLabel>(frame, "lblCaption")->palette().color(QPalette::WindowText), QColor(Qt::red));
        // The frame holds what the user chose, ready to go back into the style.
        EXPECT_EQ(frame->Kind(), int(THighlightKind::ColorAndStyle));
        EXPECT_EQ(frame->Color(), clRed);
        // The value 1 means bold alone. The defaults test stores 2 and finds the italic box ticked
        // instead.
        EXPECT_EQ(frame->StyleBits(), 1);
        EXPECT_EQ(frame->Preview(), In<QLabel>(frame, "lblCaption"));
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    }
    // Whether text of the row is painted red somewhere in its cells.
    static bool RedText(TGridSpr* l, int row)
    {
        TLwDBGrid* grid = l->Grid();
        // Pending events are handled first, so that the picture shows the grid after the latest
        // style change.
        QApplication::processEvents();
        const QImage picture = grid->viewport()->grab().toImage();
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            if (grid->isColumnHidden(column))
                continue;
            // Clipping to the picture keeps pixelColor within range. A cell outside the viewport
            // gives an empty rectangle, and the loops below then run zero times.
            const QRect cell = grid->visualRect(grid->model()->index(row, column)) & picture.rect();
            for (int x = cell.left(); x <= cell.right(); ++x)
                for (int y = cell.top(); y <= cell.bottom(); ++y) {
                    const QColor c = picture.pixelColor(x, y);
                    // The limits leave room for smoothed glyph edges. Pure red (255, 0, 0) passes,
                    // black fails on its red part, and white fails on green and blue.
                    if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                        return true;
                }
        }
        return false;
    }

    TCustomRef* book = nullptr;
    ModalDriver driver;
    // The colour dialogs opened from the style dialog (after the driver, so
    // that they reach the picks first).
    ColorPicks picks{QColor(Qt::red)};
};

} // namespace

TEST_F(HighlightStyles, a_style_chosen_in_the_dialog_colours_its_rows_and_survives_a_restart)
{
    TGridSpr* l = OpenList(book, [](TGridSpr& g) { g.SetFull(true); });
    auto style = std::make_unique<TDeletedRowStyle>();
    style->Attach(l->Grid());
    // The cursor is put on A because a cell under the cursor keeps the selection colours, which
    // would hide the red expected on B.
    ClickRow(l, QStringLiteral("A"));
    const int marked = RowOf(l, QStringLiteral("B"));
    ASSERT_GE(marked, 0);
    EXPECT_FALSE(RedText(l, marked));

    driver.SetDrive(RedAndBold);
    // Configure is true when the dialog was accepted. The run count below proves that the drive
    // function really ran, and ran once.
    EXPECT_TRUE(style->Configure());
    EXPECT_EQ(driver.Runs(), 1);
    EXPECT_TRUE(RedText(l, marked));
    EXPECT_FALSE(RedText(l, RowOf(l, QStringLiteral("C"))));
    QFont font = l->Grid()->font();
    QColor text;
    // RedText sees colour only, so the bold part is checked by asking the style directly. The two
    // false arguments say that the cell is not current and the row not marked.
    style->ApplyRowStyle(*l->Grid(), marked, false, false, font, text);
    EXPECT_TRUE(font.bold());

    // Closing the window and opening it again: the same highlight.
    style.reset();
    // The default of -1 tells a missing entry from a stored one; 3 is the stored form of the
    // colour-and-font kind chosen in the dialog.
    EXPECT_EQ(settings->ReadInteger(QStringLiteral("GridStyle_TDeletedRowStyle"), QStringLiteral("Помеченные"), -1), 3);
    EXPECT_EQ(settings->ReadString(QStringLiteral("GridStyle_TDeletedRowStyle"), QStringLiteral("Помеченные_Style"),
                                   QString()),
              QStringLiteral("FSBOLD"));
    // The untouched kind stores nothing.
    EXPECT_FALSE(settings->ValueExists(QStringLiteral("GridStyle_TDeletedRowStyle"), QStringLiteral("Прочие")));
    l = OpenList(book, [](TGridSpr& g) { g.SetFull(true); });
    auto again = std::make_unique<TDeletedRowStyle>();
    // Load is not called here, unlike in the tests that use a style without a grid, so the stored
    // look has to arrive without the caller asking for it.
    again->Attach(l->Grid());
    EXPECT_TRUE(RedText(l, RowOf(l, QStringLiteral("B"))));
    EXPECT_EQ(again->Item(0).Kind, THighlightKind::ColorAndStyle);
    EXPECT_EQ(again->Item(0).Color, clRed);
    // The grid belongs to the list window, while the style is local to this test. The callback is
    // cleared while both still exist.
    l->Grid()->OnCellStyle = nullptr;
}

TEST_F(HighlightStyles, the_cell_under_the_cursor_and_marked_rows_keep_the_selection_colours)
{
    TDeletedRowStyle style;
    style.Load();
    style.Item(0).Kind = THighlightKind::Color;
    style.Item(0).Color = clRed;
    TGridSpr* l = OpenList(book, [](TGridSpr& g) { g.SetFull(true); });
    const int marked = RowOf(l, QStringLiteral("B"));
    const QColor plain(Qt::black);
    struct Case {
        bool current, markedRow, red;
    };
    // Only the first case may turn red. Being current or being marked is each enough to suppress
    // the highlight, so each is tried alone.
    for (const Case& c : {Case{false, false, true}, Case{true, false, false}, Case{false, true, false}}) {
        QFont font;
        // The colour is passed in and possibly changed. Starting from black makes an untouched
        // value differ from the red of the style.
        QColor text = plain;
        style.ApplyRowStyle(*l->Grid(), marked, c.current, c.markedRow, font, text);
        EXPECT_EQ(text == QColor(Qt::red), c.red) << c.current << c.markedRow;
    }
    style.ClearSettings();
}

TEST_F(HighlightStyles, defaults_return_every_kind_and_store_nothing)
{
    {
        // The inner scope destroys the first style before the second one loads, so the second can
        // learn of the italic kind only from the settings.
        TDeletedRowStyle style;
        style.Load();
        style.Item(1).Kind = THighlightKind::Style;
        style.Item(1).Style = 2;
        style.Save();
    }
    EXPECT_TRUE(settings->SectionExists(QStringLiteral("GridStyle_TDeletedRowStyle")));
    TDeletedRowStyle style;
    style.Load();
    EXPECT_EQ(style.Item(1).Kind, THighlightKind::Style);
    // F10 restores the defaults and also closes the dialog: no button is pressed here, yet
    // Configure returns, and with true as after OK.
    driver.SetDrive([](QDialog& d) {
        EXPECT_EQ(In<QComboBox>(Frame(d, 1), "cbType")->currentText(), QStringLiteral("Шрифтом"));
        EXPECT_TRUE(In<QCheckBox>(Frame(d, 1), "cbItalic")->isChecked());
        ModalDriver::Key(Qt::Key_F10);
    });
    EXPECT_TRUE(style.Configure());
    EXPECT_TRUE(style.ResetMark);
    EXPECT_EQ(style.Item(1).Kind, THighlightKind::None);
    // The whole section has to go. Entries that merely say "None" would fail this check.
    EXPECT_FALSE(settings->SectionExists(QStringLiteral("GridStyle_TDeletedRowStyle")));
}

TEST_F(HighlightStyles, cancel_changes_nothing)
{
    TDeletedRowStyle style;
    driver.SetDrive([](QDialog& d) {
        // The change is made in the frame's combo box only. Cancel must drop it before it reaches
        // the style's item or the settings.
        In<QComboBox>(Frame(d, 0), "cbType")->setFocus();
        ModalDriver::Key(Qt::Key_Down);
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("BtnCancel")), Qt::LeftButton);
    });
    EXPECT_FALSE(style.Configure());
    EXPECT_EQ(style.Item(0).Kind, THighlightKind::None);
    EXPECT_FALSE(settings->SectionExists(QStringLiteral("GridStyle_TDeletedRowStyle")));
}

TEST_F(HighlightStyles, up_to_five_kinds_show_whole_and_six_scroll)
{
    TDeletedRowStyle two;
    TSixKinds six;
    // Starting at -1 makes both final checks fail if the drive function never stores a value.
    int twoHidden = -1, sixHidden = -1;
    // One drive function serves both Configure calls. Frame numbers start at 0, so GridStyleFrame5
    // is the sixth frame and exists only for TSixKinds; its presence decides which variable gets
    // the result.
    driver.SetDrive([&](QDialog& d) {
        QApplication::processEvents();
        auto* scroll = d.findChild<QScrollArea*>(QStringLiteral("ScrollBox"));
        // A scroll bar maximum of 0 means that the content fits. Events are processed first so
        // that the layout has settled before it is read.
        const int hidden = scroll->verticalScrollBar()->maximum();
        (d.findChild<QWidget*>(QStringLiteral("GridStyleFrame5")) ? sixHidden : twoHidden) = hidden;
        d.reject();
    });
    two.Configure();
    six.Configure();
    EXPECT_EQ(twoHidden, 0);
    EXPECT_GT(sixHidden, 0);
}
