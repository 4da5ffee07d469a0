/*
 * Plays a clerk in the posting card and compares what the card shows with what reaches BUHPROV.
 * Most tests fill a record with Valid, change what the case is about, install a script with Drive
 * and call EditPosting, which opens the card and runs the script in it. A script that returns
 * without pressing OK or F2 leaves the card as cancelled. When postings are added from the list, a
 * saved card is followed by another, so scripts receive the card's number and must let one go
 * unsaved to end the series. Messages are collected in dialogs_, and answers to questions are
 * queued there beforehand.
 */
#include "payroll/accounting/gui/formprov.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/lwspeedbutton.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/forms/formdataset.h"
#include "libmain/records/fldrec.h"
#include "libmain/util/strutils.h"
#include "payroll/accounting/buhtables.h"
#include "payroll/refs/coubranches.h"
#include "tests/libmain/comp/popuprows.h"
#include "tests/payroll/accounting/gui/accwindowsfixture.h"
#include "tests/payroll/accounting/gui/windowdriver.h"
#include "tests/support/docholder.h"
#include "tests/support/modalsteps.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// A chart with an account that has sub-accounts (401.20), leaves under
// it, a budget account (302.11) and a plain one; the КОСГУ book and the
// codes the chart lists for 401.20 (211, its debit's default, and 226),
// 302.11 (211, 213) and 101.1 (310, its debit's default); balances closed
// on 1 January 2024; two journals; RUZ 5 (the user's) and 7. The clerk
// drives the card through the modal runner.
class PostingCard : public AccWorkstation {
protected:
    void SetUp() override
    {
        AccWorkstation::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, SrcFin) VALUES"
            " ('ПЛАН','401','401','Результат',1,0), ('ПЛАН','401.20','20','Расходы',1,0),"
            " ('ПЛАН','401.20.5','5','Оплата труда',0,0), ('ПЛАН','401.20.6','6','Начисления',0,0),"
            " ('ПЛАН','302','302','Расчеты',1,0), ('ПЛАН','302.11','11','Расчеты по зарплате',0,1),"
            " ('ПЛАН','101','101','Основные',1,0), ('ПЛАН','101.1','1','Здания',0,0);"
            "INSERT INTO BuhCOSGU (Shifr, Name) VALUES ('211','Заработная плата'),"
            " ('213','Начисления на выплаты по оплате труда'), ('226','Прочие работы, услуги'),"
            " ('310','Увеличение стоимости основных средств');"
            "INSERT INTO BuhCOSGUByPlan (Plan_Id, Path, COSGU, Deb, Cre) VALUES ('ПЛАН','401.20','211','*',''),"
            " ('ПЛАН','401.20','226','',''), ('ПЛАН','302.11','211','',''), ('ПЛАН','302.11','213','',''),"
            " ('ПЛАН','101.1','310','*','');"
            "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, DebBeg) VALUES ('ПЛАН','101.1','2024-01-01',1,1);"
            "INSERT INTO BUHZHO (Plan_Id, Shifr, Name) VALUES ('ПЛАН','1','Касса'), ('ПЛАН','2','Банк')"));
        ReloadCouNames();
        SetCurCou(5);
        SetCurPlace(QStringLiteral("БУХ1"));
        // The database gives out the Id, so it is looked up by the journal's code. Both the record
        // made by Valid and the expected row use it.
        zho_ = Scalar(QStringLiteral("SELECT Id FROM BUHZHO WHERE Shifr='2'")).toInt();
    }
    void TearDown() override
    {
        // The user's place and RUZ outlive the test object, so they are cleared before the base
        // fixture closes down.
        SetCurPlace(QString());
        SetCurCou(0);
        ResetCouNames();
        AccWorkstation::TearDown();
    }
    // Types as a clerk who then leaves the field. The cursor goes to the start so that digits such
    // as "01032024" fill a date from its first position. Tab sets off what the card does on
    // leaving a field, such as bringing in a default КОСГУ, and processEvents lets queued work
    // finish before the test looks at the result.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        edit->setCursorPosition(0);
        TypeText(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
    }
    // Types a code over a look-up's text, its drop-down closed, the clerk
    // still in the field.
    static void Retype(TLwFldRefLookup* lookup, const QString& text) { RetypeLookup(lookup, text); }
    // Chooses the first item that begins with the given text by arrow keys, so the box gets the
    // same key presses as from a clerk, and then leaves it by Tab.
    static void Pick(TFldComboBox* box, const QString& start)
    {
        box->setFocus();
        int target = -1;
        for (int i = 0; i < box->count() && target < 0; ++i)
            if (box->itemText(i).startsWith(start))
                target = i;
        // With no match the target stays -1, which the Up key could never reach from the first
        // item, so the loop below would not end. The assertion leaves Pick before that.
        ASSERT_GE(target, 0) << start.toStdString();
        while (box->currentIndex() < target)
            QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() > target)
            QTest::keyClick(box, Qt::Key_Up);
        QTest::keyClick(box, Qt::Key_Tab);
    }
    static void Set(TTableRec& rec, const char* field, const QVariant& value)
    {
        rec.FieldByName(QString::fromLatin1(field))->SetAsVariant(value);
    }
    // Each card the clerk meets, in turn.
    void Drive(std::function<void(TFormProv&, int)> user)
    {
        // The count restarts with each Drive. The script gets 0 for the first card, 1 for the
        // second and so on, and afterwards cards_ holds the number of cards opened.
        cards_ = 0;
        DriveWindows<TFormProv>([this, user](TFormProv& card) { user(card, cards_++); });
    }
    // A good posting of the user's RUZ, not yet written.
    void Valid(TProvRec& rec)
    {
        // The values fit each other, so OK accepts them as they stand: the registration date is
        // after the closing of 1 January 2024, both sides belong to the user's RUZ 5, and the
        // credit has a КБК because 302.11 is a budget account. A test that breaks one field can
        // therefore put the refusal down to that field.
        rec.Clear();
        Set(rec, "numdoc", QStringLiteral("12"));
        Set(rec, "datedoc", QVariant::fromValue(TDateTime::FromDate(2024, 3, 1)));
        Set(rec, "datereg", QVariant::fromValue(TDateTime::FromDate(2024, 3, 1)));
        Set(rec, "sumprv", QStringLiteral("1500.50"));
        Set(rec, "Deb", QStringLiteral("401.20.5"));
        Set(rec, "DebCOSGU", QStringLiteral("211"));
        Set(rec, "Cre", QStringLiteral("302.11"));
        Set(rec, "CreCBC", QStringLiteral("30201"));
        Set(rec, "CreCOSGU", QStringLiteral("211"));
        Set(rec, "DebReg", 5);
        Set(rec, "CreReg", 5);
        Set(rec, "ZhoCode", zho_);
        Set(rec, "BudCode", 1);
    }
    // The count comes back as text, so it is compared with "0" or "2".
    QString Count() { return Scalar(QStringLiteral("SELECT COUNT(*) FROM BUHPROV")); }

    // Id of the journal "2", Банк.
    int zho_ = 0;
    // Cards opened since the last Drive.
    int cards_ = 0;
};

} // namespace

TEST_F(PostingCard, a_clerk_types_a_posting_and_it_is_written_on_ok)
{
    TProvRec rec;
    rec.Clear();
    Set(rec, "BudCode", 1);
    QString comm, debFull, plan;
    // From the postings list: the number and date are the clerk's to type;
    // the second card (a copy of the first) is cancelled.
    Drive([&](TFormProv& w, int card) {
        // Returning with nothing pressed cancels the second card and ends the series.
        if (card > 0)
            return;
        Type(w.ENumDoc(), QStringLiteral("Б-7"));
        Type(w.EDateDoc(), QStringLiteral("01032024"));
        // The registration date was not typed: it follows the document's date once that field is
        // left.
        EXPECT_EQ(w.EDateReg()->text(), QStringLiteral("01.03.2024"));
        Type(w.ESumPrv(), QStringLiteral("1234,56"));
        Type(w.EDeb(), QStringLiteral("401,20,5"));
        EXPECT_EQ(w.EDeb()->text(), QStringLiteral("401.20.5"));
        // The account's default КОСГУ of the debit comes in.
        EXPECT_EQ(w.EDebCOSGU()->text(), QStringLiteral("211"));
        Type(w.EDebCBC(), QStringLiteral("30201"));
        // The credit КБК was empty: it takes the debit's.
        EXPECT_EQ(w.ECreCBC()->text(), QStringLiteral("30201"));
        Type(w.ECre(), QStringLiteral("302.11"));
        Type(w.ECreCOSGU(), QStringLiteral("213"));
        Pick(w.EDebReg(), QStringLiteral("5 - "));
        // A user of RUZ 5 is offered his own and the head RUZ.
        Pick(w.ECreReg(), QStringLiteral("20 - "));
        Pick(w.EZho(), QStringLiteral("2 - Банк"));
        // Read before the clerk types over it: the card has already made a comment from the names
        // of the two accounts, the debit's first.
        comm = w.EComm()->text();
        Type(w.EComm(), QStringLiteral("Аванс 'за' \\ март; --"));
        debFull = w.LDebFull()->text();
        plan = w.LPlan()->text();
        Shot(w, "formprov");
        QTest::keyClick(&w, Qt::Key_F2);
        EXPECT_FALSE(w.isVisible());
    });
    // The result is true although the last card was cancelled, because the first one was saved.
    EXPECT_TRUE(EditPosting(kOpAdd, rec, true, false));
    EXPECT_EQ(cards_, 2);
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty()) << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(comm, QStringLiteral("Оплата труда-Расчеты по зарплате"));
    EXPECT_EQ(debFull, QStringLiteral("30201-5.401.20-211"));
    EXPECT_EQ(plan, QStringLiteral("План счетов: ПЛАН"));
    // The whole row is read as one string. concat_ws skips a NULL, so a field left unset would
    // shorten the text and fail the comparison. The last part shows that a posting without a
    // document carries its own key as Doc_Id.
    EXPECT_EQ(
        Scalar(QStringLiteral(
            "SELECT concat_ws(' ', trim(NumDoc), DateDoc::date, DateReg::date, SumPrv, Deb, DebCBC, DebCOSGU, Cre,"
            " CreCBC, CreCOSGU, DebReg, CreReg, ZhoCode, Comm, trim(Plan_Id),"
            " (Doc_Id=KeyProv)::text) FROM BUHPROV")),
        QStringLiteral("Б-7 2024-03-01 2024-03-01 1234.5600 401.20.5 30201 211 302.11 30201 213 5 20 %1 "
                       "Аванс 'за' \\ март; -- ПЛАН true")
            .arg(zho_));
    // The journal chosen is the one the next posting starts with.
    EXPECT_EQ(BuhValues().BuhZhoCode, zho_);
}

TEST_F(PostingCard, each_sides_kosgu_is_looked_up_among_the_codes_the_chart_lists_for_its_account)
{
    TProvRec rec;
    Valid(rec);
    // Opens the look-up's list by Down, copies its rows and closes it by Escape, leaving the
    // choice as it was.
    const auto offered = [](TLwFldRefLookup* lookup) {
        lookup->setFocus();
        QTest::keyClick(lookup, Qt::Key_Down);
        const QStringList rows = PopupRows(lookup);
        QTest::keyClick(lookup, Qt::Key_Escape);
        return rows;
    };
    QStringList debit, credit, debitAfter, book;
    QString debitDefault, typed, picked;
    bool stayed = false;
    Drive([&](TFormProv& w, int card) {
        if (card > 0)
            return;
        // The chart lists no codes for 401.20.5 itself. Its list comes from the account above it,
        // 401.20, hence 211 and 226.
        debit = offered(w.EDebCOSGU());
        credit = offered(w.ECreCOSGU());
        // Escape was meant for the drop-down list and must not have closed the card as well.
        stayed = w.isVisible();
        // Another account: its default КОСГУ and its own codes.
        Type(w.EDeb(), QStringLiteral("101.1"));
        debitDefault = w.EDebCOSGU()->text();
        debitAfter = offered(w.EDebCOSGU());
        // A code of the book the account does not list is not taken as
        // typed: the side keeps the account's code, and the book offers
        // only the account's codes.
        ModalSteps user;
        // The step is queued before the code is typed, because the book opens while the card
        // handles that code. Only 310 is in it, so Return takes that row.
        user.Then(QStringLiteral("GridSpr"), [&book](QWidget* l) {
            book = Rows(static_cast<TFormDataSet*>(l), QStringLiteral("Shifr"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        user.Start();
        TLwFldRefLookup* debCosgu = w.EDebCOSGU();
        // 226 exists in the book but belongs to 401.20, not to 101.1, which the debit now has.
        Retype(debCosgu, QStringLiteral("226"));
        QTest::keyClick(debCosgu, Qt::Key_Tab);
        QApplication::processEvents();
        // Read from the card's record and not from the field, since the record is what gets saved.
        typed = w.GetRec()->FieldByName(QStringLiteral("DebCOSGU"))->GetAsString().trimmed();
        // The credit's code chosen from its list by keys.
        w.ECreCOSGU()->setFocus();
        QTest::keyClick(w.ECreCOSGU(), Qt::Key_Down);
        // Rows count from zero and the credit's list is 211, 213, so row 1 is 213. The loop holds
        // whether or not the first Down already selected a row.
        while (w.ECreCOSGU()->PopupList()->currentIndex().row() < 1)
            QTest::keyClick(w.ECreCOSGU(), Qt::Key_Down);
        QTest::keyClick(w.ECreCOSGU(), Qt::Key_Return);
        picked = w.ECreCOSGU()->text();
        Shot(w, "formprov_cosgu");
        QTest::keyClick(&w, Qt::Key_F2);
        // The book came up for the code typed, at the latest when the card
        // checked its fields.
        EXPECT_EQ(user.Done(), 1);
    });
    EXPECT_TRUE(EditPosting(kOpAdd, rec, true, false));
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty()) << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_TRUE(stayed);
    EXPECT_EQ(debit, (QStringList{QStringLiteral("211"), QStringLiteral("226")}));
    EXPECT_EQ(credit, (QStringList{QStringLiteral("211"), QStringLiteral("213")}));
    EXPECT_EQ(debitDefault, QStringLiteral("310"));
    EXPECT_EQ(debitAfter, QStringList{QStringLiteral("310")});
    EXPECT_EQ(book, QStringList{QStringLiteral("310")});
    EXPECT_EQ(typed, QStringLiteral("310"));
    EXPECT_EQ(picked, QStringLiteral("213"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws(' ', Deb, DebCOSGU, Cre, CreCOSGU) FROM BUHPROV")),
              QStringLiteral("101.1 310 302.11 213"));
    // The book is the whole book again for every other window.
    EXPECT_TRUE(CosguRef()->FixedWhere.isEmpty());
}

// The counterpart of the test above: here the clerk refuses the book, so the card has no code it
// may save and must stay open with the typed text in view.
TEST_F(PostingCard, a_typed_kosgu_the_clerk_leaves_unresolved_is_never_saved_as_the_old_code)
{
    TProvRec rec;
    Valid(rec);
    int books = 0;
    bool stayed = false;
    QString shown;
    Drive([&](TFormProv& w, int card) {
        if (card > 0)
            return;
        // 226 is in the book but not listed for 101.1: the book is offered,
        // and the clerk leaves it without a choice, every time.
        Type(w.EDeb(), QStringLiteral("101.1"));
        ModalSteps user;
        // The book may come up again when F2 checks the fields, so three refusals are kept ready.
        // The test requires at least one to be used.
        for (int i = 0; i < 3; ++i)
            user.Then(QStringLiteral("GridSpr"), [&books](QWidget*) {
                ++books;
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            });
        user.Start();
        TLwFldRefLookup* debCosgu = w.EDebCOSGU();
        Retype(debCosgu, QStringLiteral("226"));
        QTest::keyClick(&w, Qt::Key_F2);
        QApplication::processEvents();
        stayed = w.isVisible();
        shown = debCosgu->text();
        // The card is still open after the refused F2 and has to be closed for EditPosting to
        // return.
        w.close();
    });
    EditPosting(kOpAdd, rec, true, false);
    EXPECT_GE(books, 1);
    EXPECT_TRUE(stayed) << "the card is not saved over a code it could not resolve";
    // The field must go on showing 226. Falling back to 310 would hide from the clerk that the
    // typed code was not accepted.
    EXPECT_EQ(shown, QStringLiteral("226"));
    EXPECT_EQ(Count(), QStringLiteral("0"));
}

TEST_F(PostingCard, the_kbk_buttons_choose_in_the_book_warn_of_dates_and_copy_as_typed_codes_do)
{
    // The first code begins on 1 June 2024, after the document's date of 1 March, and so brings up
    // the warning of dates. The second has no dates and brings up none.
    Exec(QStringLiteral("INSERT INTO CBCRef (Shifr, Name, BegDate) VALUES"
                        " ('11111111111111111111','С июня','2024-06-01'), ('22222222222222222222','Действует',NULL)"));
    TProvRec rec;
    Valid(rec);
    // The dates' word, then "yes" to the question of the credit.
    dialogs_.AnswerMessage(mrOk);
    // Answers are used in the order queued. The question appears because Valid fills the credit's
    // КБК with 30201; in the first test that field was empty and took the debit's code without
    // being asked.
    dialogs_.AnswerMessage(mrYes);
    QString debit, credit;
    Drive([&](TFormProv& w, int card) {
        if (card > 0)
            return;
        ModalSteps user;
        // One step for each click: the debit's button gets the first code, the credit's the
        // second.
        for (const char* code : {"11111111111111111111", "22222222222222222222"})
            user.Then(QStringLiteral("GridCbcRef"), [code](QWidget* l) {
                EXPECT_TRUE(GoToRow(static_cast<TFormDataSet*>(l), QStringLiteral("Shifr"), QString::fromLatin1(code)));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            });
        user.Start();
        QTest::mouseClick(w.EDebCBC()->Button(), Qt::LeftButton);
        // Both fields are read after each click, to show which side the choice reached.
        debit = w.EDebCBC()->text() + u' ' + w.ECreCBC()->text();
        // The debit is not empty: the credit's choice is the credit's only.
        QTest::mouseClick(w.ECreCBC()->Button(), Qt::LeftButton);
        credit = w.EDebCBC()->text() + u' ' + w.ECreCBC()->text();
        EXPECT_EQ(user.Done(), 2);
        QTest::keyClick(&w, Qt::Key_F2);
    });
    EXPECT_TRUE(EditPosting(kOpAdd, rec, true, false));
    EXPECT_EQ(dialogs_.MessageTexts(), (QStringList{QStringLiteral("Даты документа и КВК не соответствуют!"),
                                                    QStringLiteral("Проставить 11111111111111111111 в кредит?")}));
    EXPECT_EQ(debit, QStringLiteral("11111111111111111111 11111111111111111111"));
    EXPECT_EQ(credit, QStringLiteral("11111111111111111111 22222222222222222222"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DebCBC || ' ' || CreCBC FROM BUHPROV")),
              QStringLiteral("11111111111111111111 22222222222222222222"));
}

namespace {

// One way of spoiling the posting made by Valid, with the message the card must give and the field
// it must return to.
struct Refusal {
    // Becomes part of the test's name, and also selects the forbidden pair, which has no single
    // field to spoil.
    const char* name;
    // The record's field to change; empty for the forbidden pair.
    const char* field;
    // Text for the field. The cases of the date and the RUZ set typed values in the test instead.
    const char* value;
    const char* message;
    // The objectName of the widget that must have the focus after the refusal.
    const char* focus;
};

class PostingCardRefusal : public PostingCard, public ::testing::WithParamInterface<Refusal> {};

// Each row makes one thing wrong, so exactly one message is expected. For example, 401.20 exists
// but has sub-accounts, and is refused with another message than 999.1, which is not in the chart.
const Refusal kRefusals[] = {
    {"debit_placeholder", "Deb", "дб", "Введите счет", "EDeb"},
    {"credit_placeholder", "Cre", "КР", "Введите счет", "ECre"},
    {"debit_star", "Deb", "401.*", "Введите счет", "EDeb"},
    {"missing_account", "Deb", "999.1", "Нет счета 999.1", "EDeb"},
    {"account_with_sub_accounts", "Cre", "401.20", "Введите субсчет для счета 401.20", "ECre"},
    {"budget_account_without_kbk", "CreCBC", "", "Введите КБК", "ECreCBC"},
    {"neither_ruz_the_users", "DebReg", "7", "Хоть один RUZ должен быть 5 - Дзержинский", "EDebReg"},
    {"forbidden_pair", "", "", "Недопустимая проводка", "EDeb"},
    {"closed_period", "datereg", "2023-12-31", "Дата регистрации меньше даты\nпоследнего закрытого периода проводок",
     "EDateReg"},
};

} // namespace

TEST_P(PostingCardRefusal, ok_is_refused_in_the_cards_words_and_the_card_stays_on_the_field)
{
    const Refusal& c = GetParam();
    // The pair is forbidden in all the cases but touches only its own: the debit 401.20.5 lies
    // under 401.20, and the credit becomes 101.1 in that case alone.
    Exec(QStringLiteral("INSERT INTO BuhPrvInvalid (Plan_Id, Deb, Cre) VALUES ('ПЛАН','401.20','101.1')"));
    TProvRec rec;
    Valid(rec);
    if (QByteArray(c.name) == "forbidden_pair")
        Set(rec, "Cre", QStringLiteral("101.1"));
    else if (QByteArray(c.field) == "datereg")
        Set(rec, "datereg", QVariant::fromValue(TDateTime::FromDate(2023, 12, 31)));
    else if (QByteArray(c.field) == "DebReg") {
        // Both sides move to RUZ 7, because one side left at the user's RUZ 5 would be enough for
        // the card to accept the posting.
        Set(rec, "DebReg", 7);
        Set(rec, "CreReg", 7);
    } else
        Set(rec, c.field, QString::fromUtf8(c.value));
    bool stayed = false;
    QString focus;
    Drive([&](TFormProv& w, int) {
        // The focus is noted between OK and Cancel, while the card is still open, since closing it
        // would move the focus away.
        w.BtnOk()->click();
        stayed = w.isVisible();
        focus = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        w.BtnCancel()->click();
    });
    EXPECT_FALSE(EditPosting(kOpAdd, rec, true, false));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QString::fromUtf8(c.message)});
    EXPECT_EQ(focus, QString::fromLatin1(c.focus));
    // The refused posting must not have been written before the check stopped it.
    EXPECT_EQ(Count(), QStringLiteral("0"));
}

// The case's name is the suffix of the test's name. GoogleTest accepts only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(Cases, PostingCardRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PostingCard, a_sum_typed_by_hand_no_longer_follows_the_templates_coefficient)
{
    TProvRec made;
    Valid(made);
    Set(made, "sumprv", QStringLiteral("500"));
    // The posting is stored as if a template had computed it: 50 percent, giving 500.
    Set(made, "Sign", QStringLiteral("%"));
    Set(made, "Value", 50.0);
    ASSERT_TRUE(made.Insert());
    const int key = made.FieldByName(QStringLiteral("KeyProv"))->GetAsInteger();
    const auto signValue = [&] {
        return Scalar(
            QStringLiteral("SELECT Sign || ' ' || Value || ' ' || SumPrv FROM BUHPROV WHERE KeyProv=%1").arg(key));
    };
    // Retyping the same amount, 500,00, must keep the "% 50" of the template. A different one,
    // 600, must turn the sign into "=" and the value into 0. The order matters, as both cases work
    // on one row and the second needs the coefficient still in place.
    const struct {
        const char* sum;
        const char* after;
    } cases[] = {{"500,00", "% 50 500.0000"}, {"600", "= 0 600.0000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sum);
        TProvRec rec;
        // The record is read again in each round, so it starts from what the previous round saved.
        ASSERT_TRUE(rec.ReadByKey(key));
        Drive([&](TFormProv& w, int) {
            Type(w.ESumPrv(), QString::fromUtf8(c.sum));
            w.BtnOk()->click();
        });
        EXPECT_TRUE(EditPosting(kOpChange, rec, true, false));
        EXPECT_EQ(signValue(), QString::fromUtf8(c.after));
    }
}

TEST_F(PostingCard, adding_from_the_list_repeats_with_an_empty_sum_until_cancel)
{
    TProvRec rec;
    Valid(rec);
    // A foreign Doc_Id is set on purpose: for postings added from the list it must give way to the
    // posting's own key, as the query below checks.
    Set(rec, "Doc_Id", 99);
    QStringList sums;
    Drive([&](TFormProv& w, int card) {
        sums << w.ESumPrv()->text();
        // The third card is left unsaved, which ends the series after two postings.
        if (card == 2)
            return;
        Type(w.ESumPrv(), card == 0 ? QStringLiteral("100") : QStringLiteral("200"));
        w.BtnOk()->click();
    });
    EXPECT_TRUE(EditPosting(kOpAdd, rec, true, false));
    EXPECT_EQ(cards_, 3);
    // The first card still shows the sum given by Valid, so it is skipped. The later cards must
    // start from zero, while the debit account is carried over, as the saved rows show.
    EXPECT_EQ(sums.mid(1), (QStringList{QStringLiteral("0,00"), QStringLiteral("0,00")}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(SumPrv || ' ' || (Doc_Id=KeyProv) || ' ' || Deb, '|'"
                                    " ORDER BY KeyProv) FROM BUHPROV")),
              QStringLiteral("100.0000 true 401.20.5|200.0000 true 401.20.5"));
    // After the series the caller's record stands on the last posting saved, not on the cancelled
    // card.
    EXPECT_EQ(rec.FieldByName(QStringLiteral("KeyProv"))->GetAsString(),
              Scalar(QStringLiteral("SELECT MAX(KeyProv) FROM BUHPROV")));

    // Cancel on the first card: nothing saved, false.
    Drive([](TFormProv&, int) {});
    TProvRec other;
    Valid(other);
    EXPECT_FALSE(EditPosting(kOpAdd, other, true, false));
    // The two postings of the first half are still the only ones.
    EXPECT_EQ(Count(), QStringLiteral("2"));
}

TEST_F(PostingCard, a_posting_another_clerk_holds_opens_for_viewing_with_the_holders_name)
{
    TProvRec made;
    Valid(made);
    ASSERT_TRUE(made.Insert());
    const QString key = made.FieldByName(QStringLiteral("KeyProv"))->GetAsString();
    // Stands for the second clerk: the lock on this posting's key is taken under the name Петрова
    // before the card is opened.
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("Петрова"));
    holder.Lock(QStringLiteral("BUHPROV"), QStringLiteral("%1").arg(key), QStringLiteral("БУХ2"),
                QStringLiteral("Проводка"));

    TProvRec rec;
    ASSERT_TRUE(rec.ReadByKey(key.toInt()));
    int mode = 0;
    // Answers the message about the holder, after which the card opens for viewing.
    dialogs_.AnswerMessage(mrYes);
    Drive([&](TFormProv& w, int) {
        mode = w.Mode();
        // The clerk tries to change the sum and press OK all the same. In viewing mode this must
        // leave 1500.50 in the database.
        Type(w.ESumPrv(), QStringLiteral("1"));
        w.BtnOk()->click();
    });
    EditPosting(kOpChange, rec, false, false);
    // An assertion, because first() below needs a message to be there.
    ASSERT_EQ(dialogs_.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs_.MessageTexts().first().contains(QStringLiteral("Пользователь: Петрова")));
    EXPECT_EQ(mode, kOpView);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SumPrv FROM BUHPROV")), QStringLiteral("1500.5000"));
}

TEST_F(PostingCard, a_change_another_clerk_saved_meanwhile_is_not_overwritten)
{
    TProvRec made;
    Valid(made);
    ASSERT_TRUE(made.Insert());
    const int key = made.FieldByName(QStringLiteral("KeyProv"))->GetAsInteger();
    TProvRec rec;
    // The record is read before the other clerk's update, so by the time OK is pressed the row no
    // longer matches what the card was opened with.
    ASSERT_TRUE(rec.ReadByKey(key));
    bool stayed = false;
    Drive([&](TFormProv& w, int) {
        Type(w.ESumPrv(), QStringLiteral("700"));
        // The other clerk saves first.
        Exec(QStringLiteral("UPDATE BUHPROV SET SumPrv=900, Comm='Петрова' WHERE KeyProv=%1").arg(key));
        w.BtnOk()->click();
        stayed = w.isVisible();
    });
    EditPosting(kOpChange, rec, false, false);
    EXPECT_TRUE(stayed);
    // Some message must explain the refusal; its wording is left open here.
    EXPECT_FALSE(dialogs_.MessageTexts().isEmpty());
    // The other clerk's sum and comment must both survive, and the 700 typed here must not arrive.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SumPrv || ' ' || Comm FROM BUHPROV")), QStringLiteral("900.0000 Петрова"));
}

TEST_F(PostingCard, a_posting_of_the_closed_period_opens_for_viewing_only)
{
    TProvRec made;
    Valid(made);
    // June 2023 is before the closing of 1 January 2024. Inserting the record directly succeeds,
    // so the limit is tested where the clerk meets it, in EditPosting.
    Set(made, "datereg", QVariant::fromValue(TDateTime::FromDate(2023, 6, 1)));
    ASSERT_TRUE(made.Insert());
    TProvRec rec;
    ASSERT_TRUE(rec.ReadByKey(made.FieldByName(QStringLiteral("KeyProv"))->GetAsInteger()));
    int mode = 0;
    bool sumEnabled = true;
    Drive([&](TFormProv& w, int) {
        mode = w.Mode();
        // A disabled field and a read-only one both count as locked.
        sumEnabled = w.ESumPrv()->isEnabled() && !w.ESumPrv()->isReadOnly();
    });
    EXPECT_FALSE(EditPosting(kOpChange, rec, false, false));
    EXPECT_EQ(mode, kOpView);
    EXPECT_FALSE(sumEnabled);
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QStringLiteral("Дата регистрации меньше даты\nпоследнего закрытого периода проводок")});
}

TEST_F(PostingCard, a_documents_posting_keeps_the_documents_number_and_offers_its_sum)
{
    TProvRec rec;
    Valid(rec);
    // A table and a document key make this the posting of a document, so the card must not treat
    // its number and date as the clerk's to type.
    Set(rec, "Table_Id", QStringLiteral("korder"));
    Set(rec, "Doc_Id", 41);
    bool numEnabled = true;
    bool dateEnabled = true;
    QString afterButton;
    Drive([&](TFormProv& w, int) {
        numEnabled = w.ENumDoc()->isEnabled();
        dateEnabled = w.EDateDoc()->isEnabled();
        // The sum is changed to 10 first, so the button has something to undo: it must bring back
        // the 1500.50 the record came with.
        Type(w.ESumPrv(), QStringLiteral("10"));
        ASSERT_NE(w.ESumPrv()->Button(), nullptr);
        QTest::mouseClick(w.ESumPrv()->Button(), Qt::LeftButton);
        afterButton = w.ESumPrv()->text();
        w.BtnOk()->click();
    });
    EXPECT_TRUE(EditPosting(kOpAdd, rec, false, false));
    EXPECT_FALSE(numEnabled);
    EXPECT_FALSE(dateEnabled);
    // The thousands are parted by a no-break space, which is written as an escape because it looks
    // like an ordinary space.
    EXPECT_EQ(afterButton, QStringLiteral("1\u00A0500,50"));
    // Doc_Id stays 41 here, unlike a posting added from the list. COALESCE is needed because a
    // NULL Sign would make the whole joined string NULL; an empty one leaves just the space at the
    // end.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SumPrv || ' ' || Doc_Id || ' ' || COALESCE(Sign,'') FROM BUHPROV")),
              QStringLiteral("1500.5000 41 "));
}
