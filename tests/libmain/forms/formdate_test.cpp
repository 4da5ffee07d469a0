/*
 * Tests the date question with typed dates, with an empty date that is required or optional, and
 * with the keys and the button that end it. The fixture fixes today's date and records messages
 * instead of showing them. Each test gives the driver its script before calling the dialog
 * function, since the script acts while the window is open; the returned flag and the date passed
 * by reference are judged afterwards.
 */
#include "libmain/forms/formdate.h"

#include "libmain/comp/dateedit.h"
#include "libmain/util/dates.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/literals.h"
#include "tests/support/recordingdialogs.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The date question (TFormDate) answered by a user at the keyboard.
class DateDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fixing today at 20 May 2024 keeps the results independent of the day the tests run.
        SetTodayClock([] { return D(2024, 5, 20); });
    }
    void TearDown() override { SetTodayClock(nullptr); }

    static TFormDate& Form(QDialog& d) { return static_cast<TFormDate&>(d); }
    static void Retype(TDateEdit* edit, const QString& digits) { ModalDriver::Retype(edit, digits); }

    RecordingDialogs dialogs;
    // Built from dialogs, so it has to be declared after it: members are constructed in order of
    // declaration and destroyed in reverse.
    ScopedDialogs scoped{dialogs};
    ModalDriver driver;
};

} // namespace

TEST_F(DateDialog, shows_the_given_date_and_f2_answers_the_typed_one)
{
    driver.SetDrive([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Дата отчета"));
        EXPECT_EQ(Form(d).EDate()->Date(), D(2024, 1, 31));
        // The digits are day, month and year without separators: 15032024 is 15 March 2024.
        Retype(Form(d).EDate(), QStringLiteral("15032024"));
        ModalDriver::Key(Qt::Key_F2);
    });
    TDateTime date = D(2024, 1, 31);
    EXPECT_TRUE(InputDateDialog(QStringLiteral("Дата отчета"), date, true));
    EXPECT_EQ(date, D(2024, 3, 15));
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

TEST_F(DateDialog, a_required_empty_date_is_refused_and_f10_leaves_the_date_as_it_was)
{
    driver.SetDrive([this](QDialog& d) {
        // Eight zeros enter the empty date, the one for which IsZero() holds.
        Retype(Form(d).EDate(), QStringLiteral("00000000"));
        ModalDriver::Key(Qt::Key_F2);
        ASSERT_EQ(dialogs.MessageTexts().size(), 1);
        EXPECT_TRUE(dialogs.MessageTexts().first().startsWith(QStringLiteral("Обязательная дата!")));
        EXPECT_TRUE(d.isVisible());
        // QDialog::Rejected is also 0, so it is the visible window above that shows F2 was refused
        // without closing the question.
        EXPECT_EQ(d.result(), 0);
        ModalDriver::Key(Qt::Key_F10);
    });
    TDateTime date = D(2024, 1, 31);
    EXPECT_FALSE(InputRequiredDateDialog(QStringLiteral("Дата"), date));
    EXPECT_EQ(date, D(2024, 1, 31));
}

TEST_F(DateDialog, an_optional_date_may_be_left_empty)
{
    driver.SetDrive([](QDialog& d) {
        Retype(Form(d).EDate(), QStringLiteral("00000000"));
        QTest::mouseClick(Form(d).BtnOk(), Qt::LeftButton);
    });
    TDateTime date = D(2024, 1, 31);
    EXPECT_TRUE(InputDateDialog(QStringLiteral("Дата"), date, false));
    EXPECT_TRUE(date.IsZero());
}

TEST_F(DateDialog, ctrl_enter_in_the_date_answers_the_typed_one)
{
    driver.SetDrive([](QDialog& d) {
        Retype(Form(d).EDate(), QStringLiteral("15032024"));
        ModalDriver::Key(Qt::Key_Return, Qt::ControlModifier);
    });
    TDateTime date = D(2024, 1, 31);
    EXPECT_TRUE(InputDateDialog(QStringLiteral("Дата отчета"), date, true));
    EXPECT_EQ(date, D(2024, 3, 15));
}
