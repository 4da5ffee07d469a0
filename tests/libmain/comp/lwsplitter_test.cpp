/*
 * Checks how a splitter derives its resize mode and cursor from three alignments, and how dragging
 * its bar with the mouse changes the panel beside it. The parameterised tests only set alignments
 * and read the result, while the drag tests work on a shown window with synthetic mouse and key
 * events. The drag fixture counts the OnPosChanged calls, so a test can tell a finished drag from
 * a cancelled one.
 */
#include "libmain/comp/lwsplitter.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

struct SplitterModeCase {
    const char* name;
    TLwAlign first;
    TLwAlign second;
    TLwAlign own;
    int mode;
    Qt::CursorShape cursor;
};

class SplitterModes : public ::testing::TestWithParam<SplitterModeCase> {};

TEST_P(SplitterModes, follow_the_alignments_of_the_neighbours)
{
    TLwSplitter splitter;
    splitter.SetControlFirst(new QWidget(), GetParam().first);
    splitter.SetControlSecond(new QWidget(), GetParam().second);
    splitter.SetAlign(GetParam().own);
    EXPECT_EQ(splitter.ResizeMode(), GetParam().mode);
    EXPECT_EQ(splitter.SplitCursor(), GetParam().cursor);
}

// Modes 1 to 4 stand for a top, bottom, left and right panel, and need one neighbour aligned to
// Client and the splitter aligned like the other. The last two cases break one condition each,
// which gives mode 0 and the plain arrow.
INSTANTIATE_TEST_SUITE_P(
    Alignments, SplitterModes,
    ::testing::Values(
        SplitterModeCase{"top_panel", TLwAlign::Top, TLwAlign::Client, TLwAlign::Top, 1, Qt::SplitVCursor},
        SplitterModeCase{"bottom_panel", TLwAlign::Client, TLwAlign::Bottom, TLwAlign::Bottom, 2, Qt::SplitVCursor},
        SplitterModeCase{"left_panel", TLwAlign::Left, TLwAlign::Client, TLwAlign::Left, 3, Qt::SplitHCursor},
        SplitterModeCase{"right_panel", TLwAlign::Client, TLwAlign::Right, TLwAlign::Right, 4, Qt::SplitHCursor},
        SplitterModeCase{"splitter_aligned_otherwise", TLwAlign::Left, TLwAlign::Client, TLwAlign::Top, 0,
                         Qt::ArrowCursor},
        SplitterModeCase{"two_side_panels", TLwAlign::Left, TLwAlign::Right, TLwAlign::Left, 0, Qt::ArrowCursor}),
    [](const auto& info) { return std::string(info.param.name); });

// A window 400 wide: a left panel, the splitter's bar and the rest.
class SplitterDrag : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(400, 300);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        splitter = new TLwSplitter(&window);
        layout->addWidget(splitter);
        left = new QWidget();
        client = new QWidget();
        splitter->SetControlFirst(left, TLwAlign::Left);
        splitter->SetControlSecond(client, TLwAlign::Client);
        splitter->SetAlign(TLwAlign::Left);
        splitter->OnPosChanged = [this](TLwSplitter&) { ++changed; };
        window.show();
        QApplication::processEvents();
        // The sizes add up to 397, which leaves 3 of the window's 400 pixels for the bar.
        splitter->setSizes({100, 297});
        QApplication::processEvents();
        // QSplitter keeps handle 0 hidden at the edge; handle 1 is the bar between the two panels.
        handle = splitter->handle(1);
        ASSERT_EQ(left->width(), 100);
    }
    void Drag(int dx, bool escape = false)
    {
        // The mouse goes to one place on the screen; the bar moves under it.
        const QPoint start(1, 50);
        const QPoint target = handle->mapToGlobal(start + QPoint(dx, 0));
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        QTest::mouseMove(handle, handle->mapFromGlobal(target));
        if (escape) // the key goes where the user's keys go
            QTest::keyClick(QWidget::keyboardGrabber() ? QWidget::keyboardGrabber() : QApplication::focusWidget(),
                            Qt::Key_Escape);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(target));
    }

    QWidget window;
    TLwSplitter* splitter = nullptr;
    QWidget* left = nullptr;
    QWidget* client = nullptr;
    QSplitterHandle* handle = nullptr;
    int changed = 0;
};

TEST_F(SplitterDrag, dragging_the_bar_resizes_the_left_panel)
{
    EXPECT_EQ(handle->cursor().shape(), Qt::SplitHCursor);
    Drag(50);
    // One pixel of tolerance, since the press lies at x = 1 inside the bar and not on its edge.
    EXPECT_NEAR(left->width(), 150, 1);
    EXPECT_EQ(changed, 1);
}

TEST_F(SplitterDrag, the_bar_stays_within_its_limits_from_the_edges)
{
    // From 100 the pointer goes far past the left edge, yet the panel keeps 20 pixels. On the
    // other side 20 pixels stay free beyond the bar, so a bar 3 wide would leave the panel 377.
    Drag(-500);
    EXPECT_EQ(left->width(), 20);
    Drag(1000);
    EXPECT_EQ(left->width(), 400 - 20 - splitter->handleWidth());
}

TEST_F(SplitterDrag, escape_during_a_drag_leaves_the_sizes_and_tells_nothing)
{
    Drag(80, true);
    EXPECT_EQ(left->width(), 100);
    EXPECT_EQ(changed, 0);
}

TEST_F(SplitterDrag, the_users_field_keeps_the_focus_through_a_drag)
{
    auto* field = new QLineEdit(client);
    field->setObjectName(QStringLiteral("Field"));
    field->show();
    window.activateWindow();
    field->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(field->hasFocus());
    Drag(50);
    EXPECT_TRUE(field->hasFocus());
    // A keyboard grab that outlived the drag would keep the user's keys from the field, so the
    // test also types a letter.
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_EQ(field->text(), QStringLiteral("a"));
}

TEST_F(SplitterDrag, a_refused_position_does_not_move_the_bar)
{
    // The panel starts at 100, so a drag by 60 asks for about 160 and fails x < 130. OnPosChanged
    // still comes once when the button is released, unlike after Escape.
    splitter->OnPosChanging = [](TLwSplitter&, int x, int, bool& allow) { allow = x < 130; };
    Drag(60);
    EXPECT_EQ(left->width(), 100);
    EXPECT_EQ(changed, 1);
}

} // namespace
