/*
 * Drives the two buttons of a date field through the calendar window and checks what a chosen day,
 * a cleared day and Esc do to the field's bounds. Each test hands ModalDriver a lambda that plays
 * the user, then calls EditButtonClick, which runs the window and returns once it has closed.
 */
#include "libmain/filter/gui/fltcalendar.h"

#include "libmain/comp/formcalendar.h"
#include "libmain/comp/lwcalendar.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/util/dates.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/literals.h"

#include <gtest/gtest.h>

namespace {

// A December range of a date field with the program's calendar as its
// chooser; today is 10 December 2026.
class FltCalendar : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTodayClock([] { return D(2026, 12, 10); });
        // Taking the chooser out hands back the one in place, which TearDown restores.
        previous = SetFltCalendar(nullptr);
        InstallFltCalendar();
        field = new TFltDate(&filter);
        field->SetFieldName(QStringLiteral("D"));
        field->SetFilter(&filter);
        field->SetIsOn(true);
    }
    void TearDown() override
    {
        SetFltCalendar(std::move(previous));
        FreeFormCalendar();
        SetTodayClock(nullptr);
    }

    TDBFlt filter;
    TFltDate* field = nullptr;
    ModalDriver driver;
    TFltCalendar previous;
};

TEST_F(FltCalendar, a_lower_day_chosen_in_the_calendar_moves_the_upper_bound_with_it)
{
    QPoint shownAt;
    TDateTime shownDate;
    driver.SetDrive([&](QDialog& d) {
        shownAt = d.pos();
        shownDate = static_cast<TFormCalendar&>(d).Calendar()->Date();
        // Each Ctrl+Right steps one month: 01.12.2026 becomes 01.01.2027, then 01.02.2027. The
        // upper bound follows from 31.12.2026 to the end of the new month, 28.02.2027.
        ModalDriver::Key(Qt::Key_Right, Qt::ControlModifier);
        ModalDriver::Key(Qt::Key_Right, Qt::ControlModifier);
        ModalDriver::Key(Qt::Key_Return);
    });
    field->EditButtonClick(1, QPoint(20, 30), QString());
    EXPECT_EQ(driver.Runs(), 1);
    EXPECT_EQ(shownAt, QPoint(20, 30));
    EXPECT_EQ(shownDate, D(2026, 12, 1));
    EXPECT_EQ(field->DateValue(0), D(2027, 2, 1));
    EXPECT_EQ(field->DateValue(1), D(2027, 2, 28));
    EXPECT_EQ(field->GetRowText(0), QStringLiteral("от 01.02.2027 до 28.02.2027"));
}

TEST_F(FltCalendar, clearing_switches_the_row_off_and_leaving_changes_nothing)
{
    driver.SetDrive([](QDialog&) { ModalDriver::Key(Qt::Key_Space); });
    // Button 2 belongs to the upper bound; Space clears it, so row 1 goes off and row 0 stays on.
    field->EditButtonClick(2, QPoint(20, 30), QString());
    EXPECT_TRUE(field->GetByIndex(0));
    EXPECT_FALSE(field->GetByIndex(1));

    driver.SetDrive([](QDialog&) {
        ModalDriver::Key(Qt::Key_Right);
        ModalDriver::Key(Qt::Key_Escape);
    });
    // Esc drops the step to the next day. The condition has only the lower bound because the upper
    // one was switched off above.
    field->EditButtonClick(1, QPoint(20, 30), QString());
    EXPECT_EQ(field->DateValue(0), D(2026, 12, 1));
    EXPECT_EQ(field->GetCondition(), QStringLiteral("((D>='12/01/2026'))"));
}

} // namespace
