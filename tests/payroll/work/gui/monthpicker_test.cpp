/*
 * Plays the month dialog as a user would and checks what its callers get back. A test first gives
 * the driver a function, then calls AskMonth or ChooseMonthYear; the dialog is modal, so the
 * function runs inside that call and must be set before it. The date is passed in and out through
 * one variable: accepting replaces it with the first day of the chosen month, while cancelling
 * leaves it untouched, day included.
 */
#include "payroll/work/gui/monthpicker.h"

#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/fixedtoday.h"
#include "tests/support/literals.h"
#include "tests/support/recordingdialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The month question answered by a user with keys and the mouse.
class MonthPicker : public ::testing::Test {
protected:
    static QComboBox* MonthBox(QDialog& d) { return d.findChild<QComboBox*>(QStringLiteral("eMonth")); }
    static QSpinBox* YearBox(QDialog& d) { return d.findChild<QSpinBox*>(QStringLiteral("eYear")); }
    static QPushButton* Ok(QDialog& d) { return d.findChild<QPushButton*>(QStringLiteral("BtnOk")); }
    static QPushButton* Cancel(QDialog& d)
    {
        // This button is found by its visible text, so a change of the caption makes the search
        // return nullptr, which the test asserts against.
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Отмена"))
                return b;
        return nullptr;
    }

    RecordingDialogs dialogs;
    // Refers to dialogs, so it must be declared after it: it is then built later and destroyed
    // earlier.
    ScopedDialogs scoped{dialogs};
    ModalDriver driver;
};

} // namespace

TEST_F(MonthPicker, shows_the_given_month_and_ok_answers_the_first_day_of_the_chosen_one)
{
    driver.SetDrive([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Закрыть период"));
        auto* picker = qobject_cast<TFormMonthPicker*>(&d);
        // An ASSERT in the lambda leaves only the lambda; the checks after AskMonth still run.
        ASSERT_NE(picker, nullptr);
        ASSERT_NE(MonthBox(d), nullptr);
        ASSERT_NE(YearBox(d), nullptr);
        ASSERT_NE(Ok(d), nullptr);
        EXPECT_EQ(MonthBox(d)->currentText(), QStringLiteral("Март"));
        EXPECT_EQ(YearBox(d)->value(), 2024);
        // Two months on, one year back, as a user steps them with the arrows.
        MonthBox(d)->setFocus();
        // Down moves the month list forward, from Март through Апрель to Май, but lowers the year
        // box, from 2024 to 2023.
        ModalDriver::Key(Qt::Key_Down);
        ModalDriver::Key(Qt::Key_Down);
        EXPECT_EQ(MonthBox(d)->currentText(), QStringLiteral("Май"));
        YearBox(d)->setFocus();
        ModalDriver::Key(Qt::Key_Down);
        EXPECT_EQ(YearBox(d)->value(), 2023);
        // The dialog already gives the first day of the month before OK is pressed.
        EXPECT_EQ(picker->Month(), D(2023, 5, 1));
        QTest::mouseClick(Ok(d), Qt::LeftButton);
    });
    // A mid-month date stands for its month.
    TDateTime month = D(2024, 3, 17);
    EXPECT_TRUE(AskMonth(QStringLiteral("Закрыть период"), month));
    EXPECT_EQ(month, D(2023, 5, 1));
    EXPECT_EQ(driver.Runs(), 1);
    // The question is a dialog of its own and shows no message box.
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

TEST_F(MonthPicker, a_typed_year_and_the_last_month_are_taken)
{
    driver.SetDrive([](QDialog& d) {
        MonthBox(d)->setFocus();
        ModalDriver::Key(Qt::Key_End);
        EXPECT_EQ(MonthBox(d)->currentText(), QStringLiteral("Декабрь"));
        YearBox(d)->setFocus();
        // The old year is selected so that the typed digits replace 2024 instead of being added to
        // it.
        YearBox(d)->selectAll();
        ModalDriver::Type(QStringLiteral("2031"));
        // Return in the year box accepts the dialog just as OK does: January 2024 becomes 1
        // December 2031.
        ModalDriver::Key(Qt::Key_Return);
    });
    TDateTime month = D(2024, 1, 1);
    EXPECT_TRUE(AskMonth(QStringLiteral("Месяц"), month));
    EXPECT_EQ(month, D(2031, 12, 1));
}

TEST_F(MonthPicker, cancel_keeps_the_old_month_after_changes)
{
    driver.SetDrive([](QDialog& d) {
        MonthBox(d)->setFocus();
        // Up moves March back to February and, in the year box below, 2024 on to 2025, so there
        // are real changes to drop.
        ModalDriver::Key(Qt::Key_Up);
        YearBox(d)->setFocus();
        ModalDriver::Key(Qt::Key_Up);
        ASSERT_NE(Cancel(d), nullptr);
        QTest::mouseClick(Cancel(d), Qt::LeftButton);
    });
    TDateTime month = D(2024, 3, 17);
    EXPECT_FALSE(AskMonth(QStringLiteral("Месяц"), month));
    // Still the 17th: a cancelled question does not even round the date down to the first day.
    EXPECT_EQ(month, D(2024, 3, 17));
}

TEST_F(MonthPicker, escape_cancels_too)
{
    driver.SetDrive([](QDialog& d) {
        MonthBox(d)->setFocus();
        ModalDriver::Key(Qt::Key_Down);
        ModalDriver::Key(Qt::Key_Escape);
    });
    TDateTime month = D(2024, 3, 1);
    EXPECT_FALSE(AskMonth(QStringLiteral("Месяц"), month));
    EXPECT_EQ(month, D(2024, 3, 1));
}

TEST_F(MonthPicker, choosing_without_a_date_opens_on_the_current_month_and_refusing_keeps_the_date)
{
    // Pins today for the whole test, so the expected month does not depend on the day of the run.
    const FixedToday fixed(TDateTime::FromDate(2025, 11, 30));
    const QDate today(2025, 11, 30);
    driver.SetDrive([&today](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Введите начальный период"));
        // The list index starts at 0, so November is index 10 and month 11.
        EXPECT_EQ(MonthBox(d)->currentIndex() + 1, today.month());
        EXPECT_EQ(YearBox(d)->value(), today.year());
        EXPECT_EQ(Ok(d)->text(), QStringLiteral("Выбрать"));
        QTest::mouseClick(Ok(d), Qt::LeftButton);
    });
    // Without a value of its own the date makes the dialog open on today's month; accepted
    // unchanged, it becomes 1 November 2025.
    TDateTime date;
    ASSERT_TRUE(ChooseMonthYear(QStringLiteral("Введите начальный период"), date, true));
    EXPECT_EQ(date, D(today.year(), today.month(), 1));

    driver.SetDrive([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Выбор периода"));
        auto* text = d.findChild<QLabel*>(QStringLiteral("lText"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), QStringLiteral("Выберите период"));
        EXPECT_EQ(MonthBox(d)->currentText(), QStringLiteral("Февраль"));
        MonthBox(d)->setFocus();
        ModalDriver::Key(Qt::Key_Down);
        ModalDriver::Key(Qt::Key_Escape);
    });
    // A date that is set wins over today: the dialog opens on February 2024, not on November 2025.
    date = D(2024, 2, 10);
    EXPECT_FALSE(ChooseMonthYear(QString(), date, true));
    EXPECT_EQ(date, D(2024, 2, 10));
}
