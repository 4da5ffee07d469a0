/*
 * Drives the value card with real key presses and clicks over a fixture database, then reads
 * ZpValPrz with SQL to see what was stored. Add prepares a new record and Change reads a stored
 * one; both end in Show, which opens a card over that record. Type and Save then act on the card
 * opened last, and Save reports whether it closed. A refusal is seen as a card that stays open
 * plus the text collected in dialogs_, so tests with several refusals clear dialogs_ in between.
 */
#include "payroll/work/gui/formvalprz.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/listoperations.h"
#include "libmain/records/fldrec.h"
#include "payroll/refs/przrefs.h"
#include "tests/payroll/work/gui/przdata.h"
#include "tests/support/docholder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The value card over a value of the fixture's characteristics, opened as
// the lists open it and typed into as a clerk types.
class FormValPrzTest : public PrzDataTest {
protected:
    void TearDown() override
    {
        // The card works through the raw pointer it got in InitCard, so it is destroyed before the
        // record, and both before the base fixture tears down.
        card.reset();
        rec.reset();
        PrzDataTest::TearDown();
    }
    // A new value of the characteristic for employee 6 from 01.03.2024.
    TFormValPrz& Add(int def)
    {
        rec = std::make_unique<TValPrzRec>(QStringLiteral("PayDb"));
        // The key fields are filled before InitCard, so the card opens already knowing its
        // characteristic, and the tests have only the value left to type.
        rec->FieldByName(QStringLiteral("DefCode"))->SetAsInteger(def);
        rec->FieldByName(QStringLiteral("Spr"))->SetAsInteger(3);
        rec->FieldByName(QStringLiteral("RecCode"))->SetAsInteger(6);
        rec->FieldByName(QStringLiteral("BegDate"))->SetAsDateTime(TDateTime::FromDate(2024, 3, 1));
        return Show(kOpAdd);
    }
    // Opens the stored value with this ID. A missing row fails the test through EXPECT_TRUE, but
    // the card is still opened, because the function has to return a reference.
    TFormValPrz& Change(int id)
    {
        rec = std::make_unique<TValPrzRec>(QStringLiteral("PayDb"));
        EXPECT_TRUE(rec->ReadByKey(id));
        return Show(kOpChange);
    }
    // Needs rec to be set. The former card is destroyed by the assignment, so a reference returned
    // earlier is dead after the next Add or Change. The window is activated and waited for because
    // typed keys depend on focus.
    TFormValPrz& Show(int mode)
    {
        card = std::make_unique<TFormValPrz>();
        card->InitCard(mode, rec.get());
        card->show();
        card->activateWindow();
        (void)QTest::qWaitForWindowActive(card.get());
        return *card;
    }
    void Type(const char* name, const QString& text) { TypeLine(*card, name, text); }
    // OK; true when the card closed.
    bool Save()
    {
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
        // Lets pending events run, so that a card about to close is already hidden when its
        // visibility is read.
        QApplication::processEvents();
        return !card->isVisible();
    }

    // Declared before card: members are destroyed in reverse order, so the card goes first here
    // too.
    std::unique_ptr<TValPrzRec> rec;
    std::unique_ptr<TFormValPrz> card;
};

} // namespace

TEST_F(FormValPrzTest, the_card_shows_the_control_of_the_characteristic_format_only)
{
    // Characteristics 1 to 6 of the fixture have formats 0 to 5, so characteristic 5 must show
    // panel 4 and hide the other five.
    for (int def : {1, 2, 3, 4, 5, 6}) {
        Add(def);
        for (int fmt = 0; fmt < 6; ++fmt)
            EXPECT_EQ(card->Panel(fmt)->isVisible(), fmt == def - 1) << def << " " << fmt;
        EXPECT_EQ(card->EStopped()->isVisible(), def == 5);
        // The first 25 characters are exactly these two words; whatever the title adds after them
        // is not checked.
        EXPECT_EQ(card->windowTitle().left(25), QStringLiteral("Характеристика работников"));
        card.reset();
    }
}

TEST_F(FormValPrzTest, a_wrong_length_of_service_keeps_the_card_open_with_its_reason)
{
    // The service is typed as two digits each of years, months and days, and the date as day,
    // month, year. So 001300 is 13 months and 000032 is 32 days, both refused, while 050000 is a
    // valid five years that lacks its date.
    struct Case {
        const char* service;
        const char* asOf;
        const char* message;
    } cases[] = {
        {"001300", "15032024", "Неправильное значение выслуги!"},
        {"000032", "15032024", "Неправильное значение выслуги!"},
        {"050000", "", "Не задана дата выслуги!"},
        {"", "", "Обязательная дата"},
    };
    for (const Case& c : cases) {
        // Without this, value(0) below would still be the message of the previous case.
        dialogs_.Clear();
        Add(5);
        Type("eService", QString::fromUtf8(c.service));
        Type("eYMDDate", QString::fromUtf8(c.asOf));
        EXPECT_FALSE(Save()) << c.service;
        EXPECT_EQ(dialogs_.MessageTexts().value(0), QString::fromUtf8(c.message)) << c.service;
        card.reset();
    }
    // Four refusals later, employee 6 must still have no value of characteristic 5.
    EXPECT_EQ(Values(5, 6), QString());
}

TEST_F(FormValPrzTest, a_length_of_service_is_stored_as_the_date_it_counts_from)
{
    Add(5);
    Type("eService", QStringLiteral("050300"));
    Type("eYMDDate", QStringLiteral("15032024"));
    ASSERT_TRUE(Save()) << dialogs_.MessageTexts().join(u'|').toStdString();
    // 15.03.2024 less 5 years and 3 months is 15.12.2018. DateVal keeps that start, YMDDate the
    // date the length was given for, and Fmt is 4 for characteristic 5.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT concat_ws('|', DateVal, YMDDate, BegDate, Fmt) FROM ZpValPrz WHERE RecCode=6")),
        QStringLiteral("2018-12-15|2024-03-15|2024-03-01|4"));
    // An empty length on a date is no service at all.
    Exec(QStringLiteral("DELETE FROM ZpValPrz WHERE RecCode=6"));
    Add(5);
    Type("eYMDDate", QStringLiteral("15032024"));
    ASSERT_TRUE(Save());
    // With nothing to subtract, the start equals the date itself.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', DateVal, YMDDate) FROM ZpValPrz WHERE RecCode=6")),
              QStringLiteral("2024-03-15|2024-03-15"));
}

TEST_F(FormValPrzTest, a_stopped_length_of_service_opens_stopped_and_stays_so)
{
    // Nothing is typed: the card is opened and saved as it stands, so any change in the row would
    // come from the card itself.
    Change(4);
    EXPECT_TRUE(card->EStopped()->isChecked());
    ASSERT_TRUE(Save());
    // concat_ws skips nulls, so a row with both dates empty gives just x. The literal tells such a
    // row from a lookup that found none.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', DateVal, YMDDate, 'x') FROM ZpValPrz WHERE ID=4")),
              QStringLiteral("x"));
    EXPECT_EQ(Values(5, 1), QStringLiteral("01.02.2024=снята"));
}

TEST_F(FormValPrzTest, a_stored_start_after_its_date_or_a_date_before_the_zero_date_is_refused)
{
    // The rows go in by SQL, past the checks of the card. Value 50 starts on 1 June, after its own
    // date of 1 March; value 51 holds a day in 1899 before the zero date. Saving them untouched
    // must still be refused.
    Exec(QStringLiteral("INSERT INTO ZpValPrz (ID, DefCode, RecCode, Spr, Fmt, BegDate, DateVal, YMDDate) VALUES"
                        " (50, 5, 6, 3, 4, DATE '2024-01-01', DATE '2024-06-01', DATE '2024-03-01'),"
                        " (51, 2, 6, 3, 1, DATE '2024-01-01', DATE '1899-12-01', NULL)"));
    Change(50);
    EXPECT_FALSE(Save());
    EXPECT_EQ(dialogs_.MessageTexts().value(0), QStringLiteral("Неверное количество лет, месяцев, дней"));
    card.reset();
    dialogs_.Clear();
    Change(51);
    EXPECT_FALSE(Save());
    EXPECT_EQ(dialogs_.MessageTexts().value(0), QStringLiteral("Недопустимая дата!"));
}

TEST_F(FormValPrzTest, a_number_keeps_all_its_decimals)
{
    Add(1);
    // Typed with a decimal comma; the database gives the same number back with a dot and all four
    // decimals.
    Type("eNumVal", QStringLiteral("1,2345"));
    ASSERT_TRUE(Save()) << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NumVal FROM ZpValPrz WHERE RecCode=6")), QStringLiteral("1.2345"));
}

TEST_F(FormValPrzTest, a_yes_or_no_chosen_is_stored_as_its_number)
{
    for (const auto& [choice, stored] : {std::pair{"Да", "1"}, std::pair{"Нет", "0"}}) {
        SCOPED_TRACE(choice);
        Add(3);
        auto* box = card->findChild<QComboBox*>(QStringLiteral("eIntVal"));
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isVisible());
        box->setFocus();
        const int index = box->findText(QString::fromUtf8(choice));
        ASSERT_GE(index, 0);
        // Each key press moves one line. The presses are limited to the number of lines, so a list
        // that does not react ends the loop instead of hanging the test.
        for (int step = box->count(); step > 0 && box->currentIndex() != index; --step)
            QTest::keyClick(box, box->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_TRUE(Save()) << dialogs_.MessageTexts().join(u'|').toStdString();
        EXPECT_EQ(Scalar(QStringLiteral("SELECT IntVal FROM ZpValPrz WHERE RecCode=6")), QString::fromLatin1(stored));
        card.reset();
        // The query above selects by employee alone, so the first answer must be gone before the
        // second is stored.
        Exec(QStringLiteral("DELETE FROM ZpValPrz WHERE RecCode=6"));
    }
}

TEST_F(FormValPrzTest, a_value_one_clerk_changes_is_refused_to_the_other_with_the_holders_name)
{
    // The other program holds value 2: the clerk is told who, and the card
    // does not open for a change.
    DocHolder petrov(db_.Connection(), db_.Params(), QStringLiteral("petrov"));
    // A first cell of 0 means the lock was granted; otherwise the refusal below would prove
    // nothing.
    ASSERT_EQ(petrov.Lock(QStringLiteral("ZpValPrz"), QStringLiteral("2"), QStringLiteral("КАДР-2")).TextAt(0, 0),
              QStringLiteral("0"));
    dialogs_.SetDefaultMessageAnswer(mrNo);
    rec = std::make_unique<TValPrzRec>(QStringLiteral("PayDb"));
    ASSERT_TRUE(rec->ReadByKey(2));
    card = std::make_unique<TFormValPrz>();
    // InitCard may throw or fall back to another mode. Either is a refusal, so the exception is
    // swallowed and the mode decides. Show is not used, as it would let the exception out and the
    // checks would be skipped.
    try {
        card->InitCard(kOpChange, rec.get());
    } catch (const std::exception&) {
    }
    EXPECT_NE(card->Mode(), kOpChange);
    ASSERT_FALSE(dialogs_.Calls().isEmpty());
    EXPECT_TRUE(dialogs_.Calls().last().text.contains(QStringLiteral("petrov")))
        << dialogs_.Calls().last().text.toStdString();
    // Given back on the connection that took it, so that the Change below can get the lock.
    petrov.Connection().Exec(QStringLiteral("SELECT LwUnlockDoc('ZpValPrz', '2')"));
    card.reset();

    // Now the clerk holds it, and the other program is refused until saved.
    Change(2);
    // A nonzero IsLock is a refusal, and UsrID then names the holder, here the user of the test's
    // own session.
    const PgResult refused = db_.Connection().Exec(
        QStringLiteral("SELECT UsrID, IsLock FROM LwLockDoc('ZpValPrz', '2', '', 1, 'petrov', 'КАДР-2')"));
    EXPECT_NE(refused.TextAt(0, 1).toInt(), 0);
    EXPECT_EQ(refused.TextAt(0, 0), Scalar(QStringLiteral("SELECT session_user")));
    Type("eNumVal", QStringLiteral("12500"));
    ASSERT_TRUE(Save());
    EXPECT_EQ(Values(1, 1), QStringLiteral("01.01.2024=10000.00;20.03.2024=12500.00"));
    const PgResult free = db_.Connection().Exec(
        QStringLiteral("SELECT UsrID, IsLock FROM LwLockDoc('ZpValPrz', '2', '', 1, 'petrov', 'КАДР-2')"));
    EXPECT_EQ(free.TextAt(0, 1).toInt(), 0);
}

TEST_F(FormValPrzTest, another_characteristic_of_another_format_clears_the_value_entered)
{
    Add(1);
    // Set on the record rather than typed: the test is about the card following changes of its
    // record.
    rec->FieldByName(QStringLiteral("NumVal"))->SetAsFloat(500);
    // The clerk picks the date characteristic instead.
    rec->FieldByName(QStringLiteral("DefCode"))->SetAsInteger(2);
    QApplication::processEvents();
    EXPECT_TRUE(card->Panel(1)->isVisible());
    EXPECT_FALSE(card->Panel(0)->isVisible());
    // The number belonged to format 0. It is wiped when DefCode 2 brings format 1, so a value of
    // the old format cannot be saved under the new characteristic.
    EXPECT_EQ(rec->FieldByName(QStringLiteral("NumVal"))->GetAsFloat(), 0);
    EXPECT_EQ(rec->FieldByName(QStringLiteral("Fmt"))->GetAsInteger(), 1);
}
