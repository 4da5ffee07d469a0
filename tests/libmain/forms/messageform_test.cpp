/*
 * Checks the progress window behind the wait-message functions: its text, gauge, cancel button and
 * wait cursor. The tests drive it through the free functions a long step would call and then
 * inspect the form that CurrentWaitWindow returns. The installed window is shared by the whole
 * process, so the fixture installs it for each test and puts back what was there before.
 */
#include "libmain/forms/messageform.h"

#include "libmain/util/waitmessage.h"
#include "tests/support/shots.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class WaitWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears the installed window and keeps the old one for TearDown.
        previous_ = SetWaitWindow(TWaitWindow());
        InstallWaitWindow();
    }
    void TearDown() override
    {
        // Has to come before the old window is put back, while the one installed here can still
        // receive the call.
        HideWaitMessage();
        SetWaitWindow(previous_);
    }
    TWaitWindow previous_;
};

TEST_F(WaitWindowTest, says_what_happens_shows_the_progress_and_goes_with_the_step)
{
    {
        // Lives only to the end of the inner block; its destructor takes down the window and the
        // cursor.
        TWaitMessage wait(QStringLiteral("Первый запуск: создаётся ваша база данных."));
        TMessageForm* form = CurrentWaitWindow();
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->Text(), QStringLiteral("Первый запуск: создаётся ваша база данных."));
        // No maximum has been given yet, which the gauge reports as -1 percent.
        EXPECT_EQ(form->GaugePercent(), -1);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

        // Larger than a signed 32-bit integer can hold, so it needs 64-bit arithmetic; 1000000000
        // of 4000000000 is 25 percent.
        ShowWaitMessage(4000000000LL, QStringLiteral("Загрузка"));
        EXPECT_EQ(CurrentWaitWindow(), form);
        SetWaitPosition(1000000000LL);
        EXPECT_EQ(form->GaugePercent(), 25);
    }
    EXPECT_EQ(CurrentWaitWindow(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(WaitWindowTest, without_a_window_the_messages_do_nothing)
{
    // Takes out the window that SetUp installed.
    SetWaitWindow(TWaitWindow());
    ShowWaitMessage(10, QStringLiteral("x"));
    SetWaitPosition(5);
    HideWaitMessage();
    EXPECT_EQ(CurrentWaitWindow(), nullptr);
}

TEST_F(WaitWindowTest, the_gauge_wraps_a_counter_past_the_maximum_and_without_one_shows_the_counter)
{
    struct Case {
        qint64 maximum;
        QList<qint64> steps;
        qint64 shown;
    };
    // With maximum 10, a counter that reaches 10 wraps to 0, and 7 + 7 = 14 wraps to 4. With
    // maximum 0 nothing wraps, so 5 + 2 shows 7.
    const Case cases[] = {
        {10, {3}, 3},
        {10, {10}, 0},
        {10, {7, 7}, 4},
        {0, {5, 2}, 7},
    };
    for (const Case& c : cases) {
        ShowWaitMessage(c.maximum, QStringLiteral("Импорт"));
        for (qint64 step : c.steps)
            StepWaitMessage(step);
        TMessageForm* form = CurrentWaitWindow();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Gauge()->Progress(), c.shown) << c.maximum;
        // Ends the case so that the next one counts from zero.
        HideWaitMessage();
    }
}

TEST_F(WaitWindowTest, the_clerk_stops_a_step_with_the_cancel_button)
{
    ShowWaitMessage(100, QStringLiteral("Импорт КЛАДРа"));
    TMessageForm* form = CurrentWaitWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->BtnBreak()->isVisible());
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("LBreak"))->text(),
              QStringLiteral("(Для отмены - нажмите Enter или Alt+F4)"));
    EXPECT_FALSE(WaitMessageCancelled());
    SetWaitPosition(40);
    // Taken before the click, which hides the window.
    Shot(*form, "waitwindow");
    QTest::mouseClick(form->BtnBreak(), Qt::LeftButton);
    // The request outlives the hidden window, so the running step can still poll it.
    EXPECT_TRUE(WaitMessageCancelled());
    EXPECT_FALSE(form->isVisible());
    // Shown again for the next step, the request is forgotten.
    ShowWaitMessage(100, QStringLiteral("Дома"));
    EXPECT_FALSE(WaitMessageCancelled());
}

TEST_F(WaitWindowTest, a_step_that_cannot_stop_ignores_the_windows_close)
{
    ShowWaitMessageNoCancel(100, QStringLiteral("Импорт"));
    TMessageForm* form = CurrentWaitWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->BtnBreak()->isVisible());
    EXPECT_FALSE(form->findChild<QLabel*>(QStringLiteral("LBreak"))->isVisible());
    // Alt+F4 reaches a window as a close request.
    form->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(WaitMessageCancelled());
}

TEST_F(WaitWindowTest, hiding_without_a_window_leaves_no_wait_cursor)
{
    // Here a window is installed but was never shown, so there is no cursor to take back.
    HideWaitMessage();
    EXPECT_EQ(CurrentWaitWindow(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
