/*
 * Checks the question that asks for a period, by calling AskDateRange and letting a driver type
 * and click in the dialog it opens. The call returns only after the dialog closes, so each test
 * sets its drive first and looks at the returned dates afterwards. Messages go to a recorder,
 * which lets a test see a refusal while the dialog stays open.
 */
#include "payroll/work/gui/formdateflt.h"

#include "libmain/comp/dateedit.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/literals.h"
#include "tests/support/recordingdialogs.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The period question answered by a user at the keyboard.
class PeriodDialog : public ::testing::Test {
protected:
    // The cast is unchecked, so the drives must be used only with calls that open this form.
    static TFormDateFlt& Form(QDialog& d) { return static_cast<TFormDateFlt&>(d); }
    static void Retype(TDateEdit* edit, const QString& digits) { ModalDriver::Retype(edit, digits); }

    RecordingDialogs dialogs;
    // Declared after the recorder it refers to, and so destroyed before it.
    ScopedDialogs scoped{dialogs};
    ModalDriver driver;
};

} // namespace

TEST_F(PeriodDialog, shows_the_given_period_and_ok_answers_the_typed_one)
{
    driver.SetDrive([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Фильтр на период"));
        EXPECT_EQ(Form(d).EBegDate()->Date(), D(2024, 1, 1));
        EXPECT_EQ(Form(d).EEndDate()->Date(), D(2024, 6, 1));
        // The digits are typed as day, month, year: 01032024 is 1 March 2024.
        Retype(Form(d).EBegDate(), QStringLiteral("01032024"));
        Retype(Form(d).EEndDate(), QStringLiteral("01032024"));
        QTest::mouseClick(Form(d).BtnOk(), Qt::LeftButton);
    });
    TDateTime start = D(2024, 1, 1);
    TDateTime end = D(2024, 6, 1);
    // One month is a period too: the start may equal the end.
    EXPECT_TRUE(AskDateRange(start, end));
    EXPECT_EQ(start, D(2024, 3, 1));
    EXPECT_EQ(end, D(2024, 3, 1));
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

TEST_F(PeriodDialog, a_start_after_the_end_is_refused_and_cancel_keeps_the_period)
{
    driver.SetDrive([this](QDialog& d) {
        Retype(Form(d).EBegDate(), QStringLiteral("01072024"));
        QTest::mouseClick(Form(d).BtnOk(), Qt::LeftButton);
        EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Начальная дата больше конечной!")});
        // With 1 July against 1 June, OK leaves the dialog open with no result, so Cancel is
        // needed to let AskDateRange return.
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.result(), 0);
        QTest::mouseClick(Form(d).BtnCancel(), Qt::LeftButton);
    });
    TDateTime start = D(2024, 1, 1);
    TDateTime end = D(2024, 6, 1);
    EXPECT_FALSE(AskDateRange(start, end));
    EXPECT_EQ(start, D(2024, 1, 1));
    EXPECT_EQ(end, D(2024, 6, 1));
}

TEST_F(PeriodDialog, both_dates_are_required)
{
    driver.SetDrive([this](QDialog& d) {
        Retype(Form(d).EEndDate(), QStringLiteral("00000000"));
        ModalDriver::Key(Qt::Key_F2);
        // Stops the drive when no message came, since first() needs a list that is not empty.
        ASSERT_EQ(dialogs.MessageTexts().size(), 1) << dialogs.MessageTexts().join(QStringLiteral(" / ")).toStdString();
        EXPECT_TRUE(dialogs.MessageTexts().first().startsWith(QStringLiteral("Обязательная дата!")));
        EXPECT_TRUE(d.isVisible());
        QTest::mouseClick(Form(d).BtnCancel(), Qt::LeftButton);
    });
    TDateTime start = D(2024, 1, 1);
    TDateTime end = D(2024, 6, 1);
    EXPECT_FALSE(AskDateRange(start, end));
}
