/*
 * Checks the progress window from its first message to its closing, with time under the test's
 * control. At moves the clock and sends a message, and Shown makes the window catch up with the
 * log and returns its lines, newest first. Other tests follow the ways the window ends: the break
 * button, which raises an exception at the next message, and CloseProgressWindow, which either
 * drops the window or runs it modally for reading. The fixture installs settings, window and clock
 * globally and takes them back after each test.
 */
#include "libmain/forms/gridmessage.h"

#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/progress.h"
#include "platform/exception.h"
#include "tests/support/modalrunnerfor.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The progress window with a clock the test moves (milliseconds) and program
// settings in a temporary file.
class ProgressWindowTest : public ::testing::Test {
protected:
    // The globals get a plain pointer to the settings and a clock that captures this, so both must
    // be withdrawn before the fixture is destroyed.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwSqlIniFile>(dir.filePath(QStringLiteral("prog.ini")));
        SetProgramSettings(settings.get());
        InstallProgressWindow();
        SetProgressClock([this] { return now; });
    }
    void TearDown() override
    {
        // The window goes first, while the settings and the clock are still in place. Clearing the
        // modal runner also drops lambdas that refer to locals of a finished test.
        FreeProgressWindow();
        SetModalRunner(nullptr);
        SetProgressClock(nullptr);
        SetProgressView(nullptr);
        SetProgramSettings(nullptr);
    }
    void At(int seconds, const char* text)
    {
        // The clock is moved before the message is sent, so the message is logged at the new time.
        // Seconds become milliseconds in 64 bits.
        now = qint64(seconds) * 1000;
        ShowProgressMessage(QString::fromUtf8(text));
    }
    // What the window shows once it has caught up.
    QStringList Shown()
    {
        // With no window the answer is an empty list, the same as for a window without lines.
        TGridMessage* window = ProgressWindow();
        if (!window)
            return {};
        window->ShowLog(*ProgressLog());
        return window->Lines();
    }

    // Declared before the settings, so the directory is removed after the settings object is gone.
    QTemporaryDir dir;
    std::unique_ptr<TLwSqlIniFile> settings;
    qint64 now = 0;
};

TEST_F(ProgressWindowTest, shows_the_newest_message_first_and_each_earlier_one_with_the_time_since_the_start)
{
    // A line gets its time when the next message arrives. "Первый" is stamped at 5 seconds and
    // "Второй" at 12, while the newest line has none yet.
    OpenProgressWindow(QStringLiteral("Расчёт"));
    At(0, "Первый");
    At(5, "Второй");
    At(12, "Третий");
    EXPECT_EQ(Shown(), (QStringList{"Третий", "0:00:12 Второй", "0:00:05 Первый"}));
    EXPECT_EQ(ProgressWindow()->windowTitle(), QStringLiteral("Расчёт"));
    EXPECT_TRUE(ProgressWindow()->isVisible());
}

TEST_F(ProgressWindowTest, with_step_timing_each_line_gets_the_time_of_its_own_step)
{
    // Now the time is the difference between neighbouring messages: 12 - 5 = 7 for "Второй" and 5
    // - 0 = 5 for "Первый".
    OpenProgressWindow()->StepTiming = true;
    At(0, "Первый");
    At(5, "Второй");
    At(12, "Третий");
    EXPECT_EQ(Shown(), (QStringList{"Третий", "0:00:07 Второй", "0:00:05 Первый"}));
}

TEST_F(ProgressWindowTest, a_step_over_hours_counts_hours_and_a_clock_going_back_gives_no_negative_time)
{
    OpenProgressWindow()->StepTiming = true;
    At(0, "Начало");
    // 26 * 3600 + 61 seconds is 26:01:01, so hours run past 24. The next message comes at second
    // 10, and the negative difference is shown as 0:00:00.
    At(26 * 3600 + 61, "Долгий шаг");
    At(10, "Часы перевели");
    EXPECT_EQ(Shown(), (QStringList{"Часы перевели", "0:00:00 Долгий шаг", "26:01:01 Начало"}));
}

TEST_F(ProgressWindowTest, many_messages_between_two_redraws_all_reach_the_log)
{
    OpenProgressWindow();
    for (int i = 1; i <= 500; ++i)
        ShowProgressMessage(QString::number(i));
    const QStringList lines = Shown();
    ASSERT_EQ(lines.size(), 500);
    EXPECT_EQ(lines.first(), QStringLiteral("500"));
    EXPECT_EQ(lines.last(), QStringLiteral("0:00:00 1"));
}

TEST_F(ProgressWindowTest, closing_the_window_stops_the_process_at_its_next_message_and_keeps_the_tick)
{
    OpenProgressWindow(QString(), true, false);
    At(0, "Первый");
    TGridMessage* window = ProgressWindow();
    // The tick is set before the break, so it has to survive an interrupted process.
    window->EClose()->setChecked(true);
    QTest::keyClick(window->BtnBreak(), Qt::Key_Return);
    EXPECT_FALSE(window->isVisible());
    // The click only hides the window. The exception comes out of the next ShowProgressMessage, in
    // the code that reports progress.
    try {
        At(1, "Второй");
        FAIL() << "the process went on";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Процесс прерван"));
    }
    // The window is gone after the exception, so the pointer taken above must not be used from
    // here on.
    EXPECT_EQ(ProgressWindow(), nullptr);
    // The default passed is false, so true can only come from a stored tick.
    EXPECT_TRUE(settings->ReadBool(QStringLiteral("TGridMessage"), QStringLiteral("Close"), false));
}

TEST_F(ProgressWindowTest, a_window_without_buttons_cannot_be_closed_by_the_user)
{
    OpenProgressWindow(QString(), false);
    TGridMessage* window = ProgressWindow();
    EXPECT_FALSE(window->LBreak()->isVisible());
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_NO_THROW(At(1, "Дальше"));
}

TEST_F(ProgressWindowTest, at_the_end_the_window_goes_when_its_box_is_ticked)
{
    // Stored before the window opens, because the window takes the state of its box from the
    // settings.
    settings->WriteBool(QStringLiteral("TGridMessage"), QStringLiteral("Close"), true);
    OpenProgressWindow(QString(), true, false);
    EXPECT_TRUE(ProgressWindow()->EClose()->isChecked());
    int modalRuns = 0;
    SetModalRunnerFor<TGridMessage>([&](TGridMessage&) { return ++modalRuns; });
    CloseProgressWindow();
    EXPECT_EQ(modalRuns, 0);
    EXPECT_EQ(ProgressWindow(), nullptr);
}

TEST_F(ProgressWindowTest, at_the_end_the_window_stays_for_reading_when_its_box_is_not_ticked)
{
    OpenProgressWindow(QString(), false, false);
    At(0, "Первый");
    At(3, "Готово");
    QStringList read;
    QString button;
    bool panel = false;
    // The runner copies out what it sees, since the window no longer exists once
    // CloseProgressWindow returns. The window was opened without buttons, yet its panel appears
    // now so that the user can close it.
    SetModalRunnerFor<TGridMessage>([&](TGridMessage& window) {
        read = window.Lines();
        button = window.BtnBreak()->text();
        panel = !window.PBtn()->isHidden();
        return int(QDialog::Rejected);
    });
    CloseProgressWindow();
    EXPECT_EQ(read, (QStringList{"Готово", "0:00:03 Первый"}));
    EXPECT_EQ(button, QStringLiteral("Закрыть"));
    EXPECT_TRUE(panel);
    EXPECT_EQ(ProgressWindow(), nullptr);
}

TEST_F(ProgressWindowTest, a_message_without_a_window_opens_one)
{
    // No OpenProgressWindow call comes before this one: the message itself brings the window up.
    ShowProgressMessage(QStringLiteral("Сам по себе"));
    ASSERT_NE(ProgressWindow(), nullptr);
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("Сам по себе")});
}

} // namespace
