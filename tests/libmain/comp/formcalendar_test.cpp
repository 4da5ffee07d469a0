/*
 * Runs the shared calendar window modally, plays a user's keys and clicks in it and checks the
 * date handed back. ShowCalendarFor takes the date by reference and answers true when a choice was
 * made; a cancel answers false and leaves the caller's date as it was. Inside the drive callback
 * the window still exists, so the date it shows can be checked there as well. Today is fixed at
 * 20.05.2024 to keep the results independent of the day of the run.
 */
#include "libmain/comp/formcalendar.h"

#include "libmain/comp/lwcalendar.h"
#include "libmain/settings/programsettings.h"
#include "libmain/util/dates.h"
#include "libmain/util/periods.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/literals.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

// The shared calendar window, run as an editor runs it, with today fixed.
class CalendarWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTodayClock([] { return TDateTime::FromDate(2024, 5, 20); });
    }
    // The clock, the option and the window outlive a single test, so each is put back here; a
    // leftover would change the starting state of the next test.
    void TearDown() override
    {
        SetTodayClock(nullptr);
        GlbOptions().GlbCalendarBtnOKDown = false;
        FreeFormCalendar();
    }
    // Runs the window on date; the driver plays the user.
    bool Run(TDateTime& date, ModalDriver::Drive drive)
    {
        driver.SetDrive(std::move(drive));
        return ShowCalendarFor(nullptr, date);
    }
    static TFormCalendar& Form(QDialog& d) { return static_cast<TFormCalendar&>(d); }
    static TDateTime Shown(QDialog& d) { return Form(d).Calendar()->Date(); }

    ModalDriver driver;
};

struct CalendarKeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    TDateTime expected; // from 15.05.2024
};

class CalendarKeys : public CalendarWindow, public ::testing::WithParamInterface<CalendarKeyCase> {};

} // namespace

TEST_P(CalendarKeys, move_the_shown_date)
{
    TDateTime date = D(2024, 5, 15);
    TDateTime shown;
    EXPECT_FALSE(Run(date, [this, &shown](QDialog& d) {
        ModalDriver::Key(GetParam().key, GetParam().mods);
        shown = Shown(d);
        EXPECT_EQ(d.windowTitle(), DateToStrDMY(shown));
        d.reject();
    }));
    EXPECT_EQ(shown, GetParam().expected);
}

// Plain arrows move by a day or a week, and Ctrl turns left and right into months. Ctrl with Up
// goes a year forward and with Down a year back, opposite to the plain arrows, where Down is
// later. Home and End go to the edges of the month, or of the year with Ctrl.
INSTANTIATE_TEST_SUITE_P(
    Keys, CalendarKeys,
    ::testing::Values(CalendarKeyCase{"left", Qt::Key_Left, Qt::NoModifier, D(2024, 5, 14)},
                      CalendarKeyCase{"right", Qt::Key_Right, Qt::NoModifier, D(2024, 5, 16)},
                      CalendarKeyCase{"up", Qt::Key_Up, Qt::NoModifier, D(2024, 5, 8)},
                      CalendarKeyCase{"down", Qt::Key_Down, Qt::NoModifier, D(2024, 5, 22)},
                      CalendarKeyCase{"ctrl_left", Qt::Key_Left, Qt::ControlModifier, D(2024, 4, 15)},
                      CalendarKeyCase{"ctrl_right", Qt::Key_Right, Qt::ControlModifier, D(2024, 6, 15)},
                      CalendarKeyCase{"ctrl_up", Qt::Key_Up, Qt::ControlModifier, D(2025, 5, 15)},
                      CalendarKeyCase{"ctrl_down", Qt::Key_Down, Qt::ControlModifier, D(2023, 5, 15)},
                      CalendarKeyCase{"shift_right", Qt::Key_Right, Qt::ShiftModifier, D(2024, 6, 15)},
                      CalendarKeyCase{"home", Qt::Key_Home, Qt::NoModifier, D(2024, 5, 1)},
                      CalendarKeyCase{"end", Qt::Key_End, Qt::NoModifier, D(2024, 5, 31)},
                      CalendarKeyCase{"ctrl_home", Qt::Key_Home, Qt::ControlModifier, D(2024, 1, 1)},
                      CalendarKeyCase{"ctrl_end", Qt::Key_End, Qt::ControlModifier, D(2024, 12, 31)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalendarWindow, month_and_year_buttons_keep_the_last_day_of_a_month)
{
    struct Step {
        TDateTime from;
        const char* button;
        TDateTime to;
    };
    // A day too large for the target month is cut to its last day, so both 30 and 31 January give
    // 29 February. A date on the last day of its month stays on the last day: 29 February goes to
    // 31 March, and 28.02.2023 a year on becomes 29.02.2024.
    const Step steps[] = {
        {D(2024, 1, 31), "BtnMonthInc", D(2024, 2, 29)}, {D(2024, 1, 30), "BtnMonthInc", D(2024, 2, 29)},
        {D(2024, 2, 29), "BtnMonthInc", D(2024, 3, 31)}, {D(2024, 3, 31), "BtnMonthDec", D(2024, 2, 29)},
        {D(2024, 2, 29), "BtnYearInc", D(2025, 2, 28)},  {D(2023, 2, 28), "BtnYearInc", D(2024, 2, 29)},
        {D(2024, 4, 30), "BtnYearDec", D(2023, 4, 30)},
    };
    for (const Step& step : steps) {
        TDateTime date = step.from;
        EXPECT_TRUE(Run(date, [&step](QDialog& d) {
            Form(d).Button(step.button)->click();
            ModalDriver::Key(Qt::Key_Return);
        }));
        EXPECT_EQ(date, step.to) << step.button << " from " << DateToStrDMY(step.from).toStdString();
    }
}

TEST_F(CalendarWindow, cancel_puts_back_the_date_shown_at_opening)
{
    TDateTime date = D(2024, 1, 31);
    EXPECT_FALSE(Run(date, [](QDialog& d) {
        Form(d).Button("BtnMonthInc")->click();
        ModalDriver::Key(Qt::Key_Right);
        EXPECT_EQ(Shown(d), D(2024, 3, 1));
        ModalDriver::Key(Qt::Key_Escape);
        // Escape restores the opening date in the window itself, not only in the caller's
        // variable.
        EXPECT_EQ(Shown(d), D(2024, 1, 31));
    }));
    EXPECT_EQ(date, D(2024, 1, 31));
}

TEST_F(CalendarWindow, no_date_shows_today_and_cancel_keeps_no_date)
{
    // A default date is zero and means no date; cancelling must not turn it into the today that
    // was shown.
    TDateTime date;
    EXPECT_FALSE(Run(date, [](QDialog& d) {
        EXPECT_EQ(Shown(d), D(2024, 5, 20));
        EXPECT_EQ(Form(d).Button("BtnDate")->text(), QStringLiteral("Сегодня: 20.05.2024"));
        Form(d).Button("BtnCancel")->click();
    }));
    EXPECT_TRUE(date.IsZero());
}

TEST_F(CalendarWindow, space_clears_the_date_and_ctrl_space_chooses_today)
{
    TDateTime date = D(2024, 1, 10);
    // Clearing counts as a choice: the answer is true and the date is zero, so a caller cannot
    // take true to mean that a date is present.
    EXPECT_TRUE(Run(date, [](QDialog&) { ModalDriver::Key(Qt::Key_Space); }));
    EXPECT_TRUE(date.IsZero());
    date = D(2024, 1, 10);
    EXPECT_TRUE(Run(date, [](QDialog&) { ModalDriver::Key(Qt::Key_Space, Qt::ControlModifier); }));
    EXPECT_EQ(date, D(2024, 5, 20));
    date = D(2024, 1, 10);
    EXPECT_TRUE(Run(date, [](QDialog& d) { Form(d).Button("BtnDate")->click(); }));
    EXPECT_EQ(date, D(2024, 5, 20));
}

TEST_F(CalendarWindow, a_double_click_on_a_day_chooses_it)
{
    TDateTime date = D(2024, 4, 10);
    EXPECT_TRUE(Run(date, [](QDialog& d) {
        TLwCalendar* grid = Form(d).Calendar();
        // April 2024 starts on Monday: the 9th is in column 1 of row 2.
        const QPoint at = grid->visualRect(grid->model()->index(1, 1)).center();
        // The events go to the viewport, since visualRect measures in its coordinates.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    }));
    EXPECT_EQ(date, D(2024, 4, 9));
}

TEST_F(CalendarWindow, the_option_puts_ok_and_cancel_at_the_bottom)
{
    GlbOptions().GlbCalendarBtnOKDown = true;
    TDateTime date = D(2024, 4, 10);
    Run(date, [](QDialog& d) {
        EXPECT_EQ(Form(d).Button("BtnOk")->parentWidget()->objectName(), QStringLiteral("PBottom"));
        EXPECT_EQ(Form(d).Button("BtnCancel")->parentWidget()->objectName(), QStringLiteral("PBottom"));
        EXPECT_EQ(Form(d).Button("BtnClear")->text(), QStringLiteral("Очистить"));
        d.reject();
    });
    // Both runs use the shared window, so the buttons have to follow the option at each opening
    // and not just at creation.
    GlbOptions().GlbCalendarBtnOKDown = false;
    Run(date, [](QDialog& d) {
        EXPECT_EQ(Form(d).Button("BtnOk")->parentWidget()->objectName(), QStringLiteral("PTop"));
        EXPECT_TRUE(Form(d).Button("BtnClear")->text().isEmpty());
        d.reject();
    });
}

TEST_F(CalendarWindow, opened_near_the_bottom_right_corner_it_moves_into_view)
{
    TFormCalendar* form = FormCalendar();
    // The window is shown first so that its frame has a real size; ten pixels from the corner it
    // cannot fit without being moved.
    form->show();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    form->PlaceAt(area.bottomRight() - QPoint(10, 10));
    EXPECT_LE(form->frameGeometry().bottom(), area.bottom());
    EXPECT_LE(form->frameGeometry().right(), area.right());
    form->hide();
}

TEST_F(CalendarWindow, the_change_callback_follows_the_grid_and_is_removed_afterwards)
{
    QList<TDateTime> seen;
    TDateTime date = D(2024, 4, 10);
    driver.SetDrive([](QDialog&) {
        ModalDriver::Key(Qt::Key_Right);
        ModalDriver::Key(Qt::Key_Escape);
    });
    EXPECT_FALSE(ShowCalendarFor(nullptr, date, [&seen](TLwCalendar* c) { seen << c->Date(); }));
    // The list holds 11 April alone: neither the opening nor the restore by Escape adds an entry.
    EXPECT_EQ(seen, QList<TDateTime>{D(2024, 4, 11)});
    // The callback refers to a local list, so leaving it on the shared window would let a later
    // change write to a dead object.
    EXPECT_FALSE(FormCalendar()->OnDateChange);
}

TEST_F(CalendarWindow, keys_stop_at_the_last_day_a_date_can_hold)
{
    TDateTime date = D(9999, 12, 25);
    TDateTime chosen;
    EXPECT_TRUE(Run(date, [](QDialog&) {
        // Right goes from 25 to 26, and a week more would pass 31.12.9999, so Down stops there;
        // the second Down and the year step stay on that day.
        for (Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Down})
            ModalDriver::Key(key);
        ModalDriver::Key(Qt::Key_Up, Qt::ControlModifier);
        ModalDriver::Key(Qt::Key_Return);
    }));
    EXPECT_EQ(date, D(9999, 12, 31));
}
