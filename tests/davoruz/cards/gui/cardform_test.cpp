/*
 * Drives the tax card's window as a clerk would and checks both what it shows and what reaches the
 * database. The first fixture covers saving, validation, locking, payroll import and the reference
 * books; the second adds employees and covers the choice of the card's person. Most tests open or
 * create a card, type into it, save, and compare the stored row and its monthly lines with an
 * expected text. Where a click opens a modal window, the object that answers it is set up before
 * the click, since the click does not return until that window closes.
 */
#include "davoruz/cards/gui/cardform.h"
#include "davoruz/core/gui/inccardform.h"

#include "davoruz/cards/cardlistchecks.h"
#include "davoruz/certs/cardmasschange.h"
#include "davoruz/core/gui/increfwindows.h"
#include "libmain/books/gui/empwindows.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwspeedbutton.h"
#include "libmain/comp/selectpanel.h"
#include "libmain/data/dataset.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/gridspr.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/refs/refclass.h"
#include "libmain/refs/reflist.h"
#include "payroll/refs/kladrrefs.h"
#include "platform/pg/pgconnection.h"
#include "tests/davoruz/cards/gui/cardfixture.h"
#include "tests/libmain/forms/programwindows.h"
#include "tests/support/docholder.h"
#include "tests/support/modalsteps.h"

#include <QMenu>
#include <QPushButton>

namespace {

TEST_F(CardFormTest, the_clerk_corrects_deductions_month_by_month_and_the_running_total_follows)
{
    TCardForm& card = OpenCard(901);
    ASSERT_TRUE(qobject_cast<TCardForm*>(&card));
    EXPECT_EQ(card.windowTitle().section(u' ', 0, 1), QStringLiteral("Налоговая карточка"));
    // DdcRights is 5, that is 1 + 4, so the first and third boxes are checked and the second is
    // not.
    card.Pages()->setCurrentIndex(1);
    EXPECT_TRUE(card.StanDdcButton(0)->isChecked()) << "never set shows \"Да\"";
    EXPECT_TRUE(card.DdcRightBox(0)->isChecked());
    EXPECT_FALSE(card.DdcRightBox(1)->isChecked());
    EXPECT_TRUE(card.DdcRightBox(2)->isChecked());
    TNumericGrid* grid = DeductionGrid();
    ASSERT_TRUE(grid);
    // Cell and Value take the column first: column 0 holds the captions, 1 to 12 the months and 13
    // the year. Row 1 is the deduction's own amounts, row 2 its total from the start of the year.
    EXPECT_EQ(grid->Cell(0, 1), QStringLiteral("103"));
    EXPECT_EQ(grid->Cell(0, 2), QStringLiteral("Сумма с н.г"));
    EnterAmount(grid, 3, 1, QStringLiteral("1000"));
    EnterAmount(grid, 5, 1, QStringLiteral("500"));
    QStringList running;
    // The 1000 of March is carried through April, and from May the total is 1000 + 500. The months
    // before the first entry stay at zero.
    for (int month = 1; month <= 6; ++month)
        running << grid->Value(month, 2).ToString();
    EXPECT_EQ(running,
              (QStringList{QStringLiteral("0.0000"), QStringLiteral("0.0000"), QStringLiteral("1000.0000"),
                           QStringLiteral("1000.0000"), QStringLiteral("1500.0000"), QStringLiteral("1500.0000")}));
    EXPECT_EQ(TNumericGrid::DisplayAmount(grid->Cell(13, 1)).replace(QChar(0xA0), u' '), QStringLiteral("1 500,00"));
    Shot(card, "cardform-deductions");
    card.Pages()->setCurrentIndex(0);
    Shot(card, "cardform");
    ASSERT_TRUE(Save());
    // StanDdc was 0 in the database. The form showed it as "Да" and the save stores that as 1,
    // although nobody touched the button.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT StanDdc || '/' || DdcRights FROM IncCards WHERE CardKey=901")),
              QStringLiteral("1/5"));
    // Just the two months with an amount become lines, with 1 as the source of a hand correction.
    // The running totals are not stored.
    EXPECT_EQ(Lines(901), QStringLiteral("103:3:1000.00:1 103:5:500.00:1"));
}

// The card editor composes the postal address; the mass change and the
// classifier's spelling rewrite it in the very same layout, so a person's
// address keeps its shape (and its country) whoever wrote it last.
TEST_F(CardFormTest, the_postal_address_has_the_editors_layout_whoever_writes_it)
{
    // The card starts without a composed address, so the first one compared below must have been
    // made by the form.
    Exec(QStringLiteral("INSERT INTO LwKlAdr (Type, GNINMB, Name) VALUES (1, '77', 'Москва');"
                        "UPDATE IncCards SET CntrCode=643, Ind='125009', RegCode='77', City='Москва',"
                        " Street='Тверская', BldNum='7', AprNum='15', PostAddress=NULL WHERE CardKey=901"));
    ResetKlAdrTableExists();
    // Parts keep their places between the commas even when empty. The region is stored as code 77
    // and written with the classifier's name, so "Москва" appears once for the region and once for
    // the city.
    const QString address = QStringLiteral("643,125009,Москва,,Москва,,Тверская,7,,16");
    const auto stored = [this] { return Scalar(QStringLiteral("SELECT PostAddress FROM IncCards WHERE CardKey=901")); };
    OpenCard(901);
    // The flat changes from 15 to 16, and leaving the field makes the form compose the address at
    // once, before the save.
    Type("EAprNum", QStringLiteral("16"));
    EXPECT_EQ(card_->findChild<QLineEdit*>(QStringLiteral("EPostAddress"))->text(), address);
    ASSERT_TRUE(Save());
    EXPECT_EQ(stored(), address) << "the editor";

    // The index is the one the card already has. The card still counts as changed, and its address
    // must come out identical.
    TCardMassChange change;
    change.Ind = QStringLiteral("125009");
    EXPECT_EQ(ApplyCardMassChange(change, {901}), 1);
    EXPECT_EQ(stored(), address) << "the mass change";

    // Spoils the spelling of the city alone, which gives the classifier one card to correct.
    Exec(QStringLiteral("UPDATE IncCards SET City='москва' WHERE CardKey=901"));
    EXPECT_EQ(SpellAddressesAsClassifier({901}), 1);
    EXPECT_EQ(stored(), address) << "the classifier's spelling";
}

TEST_F(CardFormTest, the_save_checks_the_insurance_number_and_the_document_format)
{
    struct Case {
        QString stNom;
        QString docNum;
        QStringList messages;
    };
    const QString snilsQuestion =
        QStringLiteral("Контрольное число Страхового номера не совпадает с расчитанным. Желаете исправить?");
    // The check number of 112-233-445 is 1·9 + 1·8 + 2·7 + 2·6 + 3·5 + 3·4 + 4·3 + 4·2 + 5·1 = 95,
    // so 96 raises the question. The right digits without their hyphens raise it too. The last
    // case has Latin letters in the series, where the format RRNNNNNN expects Russian ones.
    const Case cases[] = {
        {QStringLiteral("112-233-445 95"), QStringLiteral("АБ123456"), {}},
        {QStringLiteral("112-233-445 96"), QStringLiteral("АБ123456"), {snilsQuestion}},
        {QStringLiteral("11223344595"), QStringLiteral("АБ123456"), {snilsQuestion}},
        {QStringLiteral("112-233-445 95"), QStringLiteral("AB123456"), {QStringLiteral("Неверный формат")}},
    };
    for (const Case& c : cases) {
        // Each case starts from empty values, so the "-" read further down proves that a refused
        // save wrote nothing.
        Exec(QStringLiteral("UPDATE IncCards SET RefCode=9001, DocNum=NULL, StNom=NULL WHERE CardKey=901"));
        OpenCard(901);
        dialogs_.Clear();
        dialogs_.SetDefaultMessageAnswer(mrYes);
        // The values go straight into the record, past the checks made while typing, and
        // BindControls() then shows them in the form. This leaves the checks to the save.
        card_->GetRec()->FieldByName(QStringLiteral("StNom"))->SetAsString(c.stNom);
        card_->GetRec()->FieldByName(QStringLiteral("DocNum"))->SetAsString(c.docNum);
        card_->BindControls();
        const bool closed = Save();
        // Even with the answer "Yes" to the correction the card stays open, so in all the cases a
        // message goes together with a card that did not close.
        EXPECT_EQ(closed, c.messages.isEmpty()) << c.stNom.toStdString() << " " << c.docNum.toStdString();
        EXPECT_EQ(dialogs_.MessageTexts(), c.messages) << c.stNom.toStdString();
        // True when the first message is the question. An empty list gives false, so first() is
        // not called without a recorded call.
        if (c.messages.startsWith(snilsQuestion)) {
            EXPECT_EQ(dialogs_.Calls().first().caption, QStringLiteral("Ошибка в Страховом номере"));
        }
        if (!closed) {
            EXPECT_EQ(Scalar(QStringLiteral("SELECT COALESCE(StNom,'-') FROM IncCards WHERE CardKey=901")),
                      QStringLiteral("-"));
            // The card still has unsaved values, so a question asked on closing is answered with
            // No and they are dropped.
            dialogs_.SetDefaultMessageAnswer(mrNo);
            card_->close();
            QApplication::processEvents();
        }
        card_.reset();
    }
}

TEST_F(CardFormTest, a_used_tab_number_is_refused_and_the_old_one_comes_back)
{
    OpenCard(901);
    // 18 is the number of the other card of the same year and place.
    Type("ETabNum", QStringLiteral("18"));
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Такой табельный номер уже используется.")});
    EXPECT_EQ(card_->findChild<QLineEdit*>(QStringLiteral("ETabNum"))->text(), QStringLiteral("17"));
    // Quote, backslash, semicolon and dashes have a meaning in SQL. The number must be stored
    // exactly as typed, and the message count stays at 1 because it still includes the refusal
    // above.
    Type("ETabNum", QStringLiteral("Т'\\;--1"));
    EXPECT_EQ(dialogs_.MessageTexts().size(), 1);
    ASSERT_TRUE(Save());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TabNum FROM IncCards WHERE CardKey=901")), QStringLiteral("Т'\\;--1"));
}

TEST_F(CardFormTest, every_cell_is_closed_for_imported_data_or_without_the_right_to_change_it)
{
    struct Case {
        const char* what;
        int source;
        int right;
        bool open;
    };
    // A cell is open when the card shows the hand corrections and the user has the right. Imported
    // data stay closed even with the right.
    const Case cases[] = {
        {"hand corrections with the right", 1, 1, true},
        {"imported data only", 0, 1, false},
        {"a payroll place without the right", 2, 0, false},
    };
    for (const Case& c : cases) {
        // Both settings are made before the card is opened, because the card takes its source from
        // the remembered value.
        TCardForm::RememberedSource() = c.source;
        IncRights().ZpChangeLevel = c.right;
        OpenCard(901);
        TNumericGrid* grid = DeductionGrid();
        ASSERT_TRUE(grid) << c.what;
        EXPECT_EQ(!grid->IsClosedCell(3, 1), c.open) << c.what;
        // Besides asking whether the cell is closed, the test types into it: in a closed cell the
        // 7 must leave no amount.
        EnterAmount(grid, 3, 1, QStringLiteral("7"));
        EXPECT_EQ(grid->Value(3, 1) != Currency(), c.open) << c.what;
        card_->close();
        QApplication::processEvents();
        card_.reset();
    }
}

TEST_F(CardFormTest, a_new_card_of_a_payroll_place_without_a_person_makes_him_an_employee_at_the_books_root)
{
    // The record has a year, a place and a number but no person, which is what makes the save
    // create one.
    rec_ = std::make_unique<TIncCardsRec>();
    rec_->FieldByName(QStringLiteral("iYear"))->SetAsInteger(2025);
    rec_->FieldByName(QStringLiteral("Place"))->SetAsInteger(1);
    rec_->FieldByName(QStringLiteral("CardNum"))->SetAsInteger(3);
    Show(kOpAdd);
    Type("ETabNum", QStringLiteral("33"));
    Type("EFamily", QStringLiteral("Орлова"));
    Type("EName", QStringLiteral("Анна"));
    ASSERT_TRUE(Save()) << dialogs_.MessageTexts().join(u'|').toStdString();
    // The join goes through the card's MainCode, so a row comes back just when the new employee
    // exists and the card points to him. Book 3 is the employees, and the path of a single
    // backslash is the root.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT e.path || '|' || e.tabnum || '|' || e.family || '|' || c.MainSpr"
                                    " FROM IncCards c JOIN Employee e ON e.keyemp=c.MainCode WHERE c.CardNum=3"
                                    " AND c.iYear=2025")),
              QStringLiteral("\\|33|Орлова|3"));
}

// A code the clerk has not given (a document kind, a country, the
// responsible employee and his post, the children) stands as an empty box on
// a new card and is stored without a value, not as a 0 nobody typed; what he
// types is stored as typed.
TEST_F(CardFormTest, a_new_cards_codes_stand_empty_and_stay_empty_unless_the_clerk_fills_them)
{
    // The edits whose codes may be unset; they are checked before the clerk types anything.
    const char* const unset[] = {"ERefCode", "ECntrCode", "EOtvCode", "EPostOtvCode", "EChildCnt"};
    rec_ = std::make_unique<TIncCardsRec>();
    rec_->FieldByName(QStringLiteral("iYear"))->SetAsInteger(2025);
    rec_->FieldByName(QStringLiteral("Place"))->SetAsInteger(1);
    rec_->FieldByName(QStringLiteral("CardNum"))->SetAsInteger(3);
    // The list proposes the enterprise's country: none configured is 0.
    rec_->FieldByName(QStringLiteral("CntrCode"))->SetAsInteger(0);
    Show(kOpAdd);
    card_->Pages()->setCurrentIndex(TCardForm::kPageCard);
    for (const char* name : unset)
        EXPECT_EQ(card_->findChild<QLineEdit*>(QString::fromLatin1(name))->text(), QString()) << name;
    Type("ETabNum", QStringLiteral("33"));
    Type("EFamily", QStringLiteral("Орлова"));
    Type("EName", QStringLiteral("Анна"));
    // Brings the page with the field to the front again, as a field on a hidden page does not take
    // the focus.
    card_->Pages()->setCurrentIndex(TCardForm::kPageCard);
    Type("EPostOtvCode", QStringLiteral("7"));
    ASSERT_TRUE(Save()) << dialogs_.MessageTexts().join(u'|').toStdString();
    // concat_ws leaves out NULL arguments, so each code is replaced by "-" to keep its place. In
    // the expected text the typed 7 is the fourth of five.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('/', COALESCE(RefCode::text, '-'), COALESCE(CntrCode::text, '-'),"
                                    " COALESCE(OtvCode::text, '-'), COALESCE(PostOtvCode::text, '-'),"
                                    " COALESCE(ChildCnt::text, '-')) FROM IncCards WHERE CardNum=3 AND iYear=2025")),
              QStringLiteral("-/-/-/7/-"));
    // The key was given by the database, so it is looked up by number and year. Opening the stored
    // card shows that NULL reads back as an empty box and not as 0.
    OpenCard(Scalar(QStringLiteral("SELECT CardKey FROM IncCards WHERE CardNum=3 AND iYear=2025")).toInt());
    card_->Pages()->setCurrentIndex(TCardForm::kPageCard);
    for (const char* name : {"ERefCode", "ECntrCode", "EOtvCode", "EChildCnt"})
        EXPECT_EQ(card_->findChild<QLineEdit*>(QString::fromLatin1(name))->text(), QString()) << name;
    EXPECT_EQ(card_->findChild<QLineEdit*>(QStringLiteral("EPostOtvCode"))->text(), QStringLiteral("7"));
}

TEST_F(CardFormTest, a_failed_month_list_keeps_the_card_as_it_was_and_open)
{
    OpenCard(901);
    Type("EFamily", QStringLiteral("Петрова"));
    EnterAmount(DeductionGrid(), 2, 1, QStringLiteral("300"));
    // From here each insert of a monthly line fails inside the database. The trigger is added
    // after the card is open, so loading the card is not affected.
    Exec(QStringLiteral("CREATE FUNCTION RefuseCardLine() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$ BEGIN RAISE EXCEPTION 'строки не записаны'; END $$;"
                        " CREATE TRIGGER RefuseCardLine BEFORE INSERT ON IncLst FOR EACH ROW"
                        " EXECUTE FUNCTION RefuseCardLine()"));
    {
        // Collects the texts of the windows the program shows, so it must exist before the save
        // that raises the error.
        ProgramWindowsReader clerk;
        EXPECT_FALSE(Save());
        EXPECT_TRUE(clerk.Texts().join(u'|').contains(QStringLiteral("строки не записаны")));
    }
    // The changed surname was part of the same transaction, so it is undone together with the
    // lines.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT iFamily FROM IncCards WHERE CardKey=901")), QStringLiteral("Петров"));
    EXPECT_EQ(Lines(901), QString());
    Exec(QStringLiteral("DROP TRIGGER RefuseCardLine ON IncLst"));
    // Nothing is typed again: the surname and the amount must still be in the open form for the
    // second save.
    EXPECT_TRUE(Save()) << "the card is still open and saves once the lines can be written";
    EXPECT_EQ(Scalar(QStringLiteral("SELECT iFamily FROM IncCards WHERE CardKey=901")), QStringLiteral("Петрова"));
    EXPECT_EQ(Lines(901), QStringLiteral("103:2:300.00:1"));
}

// The income cards' common base (TIncCardForm) writes the record and its
// lines in one transaction and frees the record's lock only after the commit:
// every line is written while the lock still stands, a refused write keeps
// it, and the saved card leaves none.
TEST_F(CardFormTest, the_card_keeps_its_lock_while_its_lines_are_written_and_frees_it_after_the_commit)
{
    OpenCard(901);
    ASSERT_NE(qobject_cast<TIncCardForm*>(card_.get()), nullptr);
    Type("EFamily", QStringLiteral("Петрова"));
    EnterAmount(DeductionGrid(), 2, 1, QStringLiteral("300"));
    // Counts the lock rows of this card, so 1 means that it is held and 0 that it is free.
    const QString locks = QStringLiteral("SELECT count(*) FROM LwDocLocks WHERE TableName='IncCards' AND DocId='901'");
    // The first trigger notes before each insert how many locks the card has, and the second fails
    // after the insert, so the note is taken first. The notes of the refused save are undone with
    // its transaction, which leaves those of the successful one.
    Exec(QStringLiteral("CREATE TABLE LockSeen (Held bigint);"
                        " CREATE FUNCTION NoteLock() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$ BEGIN INSERT INTO LockSeen SELECT count(*) FROM LwDocLocks"
                        " WHERE TableName='IncCards' AND DocId='901'; RETURN NEW; END $$;"
                        " CREATE TRIGGER NoteLock BEFORE INSERT ON IncLst FOR EACH ROW EXECUTE FUNCTION NoteLock();"
                        " CREATE FUNCTION RefuseCardLine() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$ BEGIN RAISE EXCEPTION 'строки не записаны'; END $$;"
                        " CREATE TRIGGER RefuseCardLine AFTER INSERT ON IncLst FOR EACH ROW"
                        " EXECUTE FUNCTION RefuseCardLine()"));
    {
        ProgramWindowsReader clerk;
        EXPECT_FALSE(Save());
        EXPECT_TRUE(clerk.Texts().join(u'|').contains(QStringLiteral("строки не записаны")));
    }
    EXPECT_EQ(Scalar(locks), QStringLiteral("1")) << "a refused save keeps the card and its lock";

    Exec(QStringLiteral("DROP TRIGGER RefuseCardLine ON IncLst"));
    EXPECT_TRUE(Save());
    // DISTINCT folds equal notes into one, so "1" means that the lock stood at each insert. A line
    // written without the lock would add a 0, and no lines at all would give NULL.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(DISTINCT Held::text, ',') FROM LockSeen")), QStringLiteral("1"))
        << "every line was written while the lock stood";
    EXPECT_EQ(Scalar(locks), QStringLiteral("0")) << "the saved card frees its lock";
    EXPECT_EQ(Lines(901), QStringLiteral("103:2:300.00:1"));
}

TEST_F(CardFormTest, a_card_another_user_edits_opens_for_viewing_with_his_name)
{
    DocHolder other(db_.Connection(), db_.Params(), QStringLiteral("Петрова"));
    // The lock is taken before the card is opened, because the card finds out about it while
    // opening.
    other.Lock(QStringLiteral("IncCards"), QStringLiteral("901"), QStringLiteral("Вагебук"),
               QStringLiteral("Налоговая карточка"));
    // Opening a locked card asks a question, so its answer is put in place beforehand.
    dialogs_.AnswerMessage(mrYes);
    OpenCard(901);
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().first().contains(QStringLiteral("Пользователь: Петрова")))
        << dialogs_.MessageTexts().first().toStdString();
    // OpenCard asks for change mode by default, so the view mode is the card's own decision after
    // the answer.
    EXPECT_EQ(card_->Mode(), kOpView);
    other.Close();
}

} // namespace

namespace {

TEST_F(CardFormTest, the_clerk_brings_the_payroll_results_into_the_open_card_keeping_his_corrections)
{
    // The payroll result reaches the card over two links: employee 601 carries the same MainSpr
    // and MainCode as card 901, and result code 101 is made the code of deduction "103".
    Exec(QStringLiteral("INSERT INTO ZpEmp (KeyEmp, MainSpr, MainCode, Place) VALUES (601, 3, 10, 1);"
                        "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, Place) VALUES"
                        " (601, 101, '2025-02-01', '2025-02-01', 1234567.89, 1);"
                        "UPDATE IncTypes SET Code=101 WHERE Kind=2 AND Shifr='103'"));
    OpenCard(901);
    ASSERT_TRUE(card_->BtnImport()->isVisible());
    // The test does not save this correction before the import, yet the lines read afterwards
    // contain it.
    EnterAmount(DeductionGrid(), 4, 1, QStringLiteral("400"));
    int periods = 0;
    // The import asks for its period in a dialog, which is accepted unchanged. The counter shows
    // that it was asked for once.
    ModalDriver clerk([&](QDialog& dialog) {
        ++periods;
        EXPECT_TRUE(dialog.objectName() == QStringLiteral("PeriodForm"));
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    QTest::mouseClick(card_->BtnImport(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(periods, 1);
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    // The one imported line, February's, in this card.
    EXPECT_EQ(dialogs_.MessageTexts().last(),
              QStringLiteral("Операция выполнена успешно.\nИмпортировано строк: 1, карточек: 1."));
    // The imported line has source 0 and the correction 1. They exist side by side, so a new
    // import can be told from the clerk's work.
    EXPECT_EQ(Lines(901), QStringLiteral("103:2:1234567.89:0 103:4:400.00:1"));
    TNumericGrid* grid = DeductionGrid();
    // The card still shows the hand corrections, so the imported amount is not in the year's
    // total.
    EXPECT_EQ(TNumericGrid::DisplayAmount(grid->Cell(13, 1)), QStringLiteral("400,00")) << "corrections only";
    card_->CbSrcId()->setFocus();
    // One step down the list selects the sum of both sources: 1 234 567,89 + 400 = 1 234 967,89.
    // The grid fetched before the change must show it without being opened again.
    QTest::keyClick(card_->CbSrcId(), Qt::Key_Down);
    EXPECT_EQ(card_->CbSrcId()->currentText(), QStringLiteral("Суммарные данные"));
    EXPECT_EQ(TNumericGrid::DisplayAmount(grid->Cell(13, 1)).replace(QChar(0xA0), u' '),
              QStringLiteral("1 234 967,89"));
    EXPECT_EQ(TCardForm::RememberedSource(), 2) << "offered to the next card";
    EXPECT_TRUE(card_->isVisible());
}

} // namespace

namespace {

TEST_F(CardFormTest, each_dividend_figure_stands_under_its_own_caption_and_only_the_withheld_tax_is_stored_as_such)
{
    LoadIncCatalogue();
    OpenCard(901);
    card_->Pages()->setCurrentIndex(3);
    QApplication::processEvents();
    ASSERT_TRUE(card_->DividendPage());
    // Rows 1 and 3 are entered, the dividends and the withheld tax; rows 2 and 4 are computed, the
    // calculated tax and the person's debt.
    TNumericGrid* grid = card_->DividendPage()->Grid();
    EXPECT_EQ(grid->Cell(0, 2), QStringLiteral("Налог исчисленный"));
    EXPECT_TRUE(grid->IsClosedCell(1, 2)) << "the calculated tax is computed";
    EnterAmount(grid, 1, 1, QStringLiteral("1000"));
    // 6 % of 1000 is 60. With 50 withheld the debt becomes 10.
    EXPECT_EQ(grid->Value(1, 2).ToString(), QStringLiteral("60.0000")) << "6 % under \"Налог исчисленный\"";
    EnterAmount(grid, 1, 3, QStringLiteral("50"));
    EXPECT_EQ(grid->Value(1, 4).ToString(), QStringLiteral("10.0000")) << "the person's debt";
    ASSERT_TRUE(Save());
    // The computed 60 and 10 are absent: they follow from the stored sums and are worked out again
    // by the form.
    EXPECT_EQ(Lines(901), QStringLiteral("1DvSum____:1:1000.00:1 1DvTax____:1:50.00:1"));
}

} // namespace

namespace {

// The employees of the payroll place: Петров (10) and Сидоров (11) have
// their cards of 2025, Козлова (12) and Орлов (13, a card of 2024 only)
// have none.
class CardPersonTest : public CardFormTest {
protected:
    void SetUp() override
    {
        CardFormTest::SetUp();
        // The employees' keys are the MainCode values of the cards, which is how the book's list
        // knows who has one. Орлов's card of 2024 must not keep him from getting one for 2025.
        Exec(QStringLiteral("INSERT INTO Employee (keyemp, tabnum, family, Name, Patronymic, path) VALUES"
                            " (10, '17', 'Петров', 'Петр', NULL, '\\'), (11, '18', 'Сидоров', 'Олег', NULL, '\\'),"
                            " (12, '25', 'Козлова', 'Мария', 'Ивановна', '\\'),"
                            " (13, '26', 'Орлов', 'Иван', NULL, '\\');"
                            "INSERT INTO IncCards (CardKey, iYear, Place, MainSpr, MainCode, CardNum, TabNum, iFamily)"
                            " VALUES (904, 2024, 1, 3, 13, 1, '26', 'Орлов')"));
    }
    TCardForm& NewCard()
    {
        // The record has no person and no key yet. The number 3 is what the tests use to find the
        // saved card.
        rec_ = std::make_unique<TIncCardsRec>();
        rec_->FieldByName(QStringLiteral("iYear"))->SetAsInteger(2025);
        rec_->FieldByName(QStringLiteral("Place"))->SetAsInteger(1);
        rec_->FieldByName(QStringLiteral("CardNum"))->SetAsInteger(3);
        return Show(kOpAdd);
    }
    // The shifrs the book's list offers.
    static QStringList Offered(TGridSpr& list)
    {
        QStringList shifrs;
        TLwDataSet* rows = list.GetDataSet();
        const int column = rows->FieldIndex(QStringLiteral("tabnum"));
        for (int row = 0; row < rows->RowCount(); ++row)
            shifrs << rows->RowValue(row, column).toString().trimmed();
        // Sorted, so the expected lists do not depend on the order in which the book shows its
        // rows.
        shifrs.sort();
        return shifrs;
    }
    // The employee of the tab number, chosen with Enter in the book's list.
    static void Choose(TGridSpr& list, const QString& tabNum)
    {
        TLwDataSet* rows = list.GetDataSet();
        const int column = rows->FieldIndex(QStringLiteral("tabnum"));
        // -1 stands for not found and stops the helper before an invalid row could be made
        // current.
        int found = -1;
        for (int row = 0; row < rows->RowCount(); ++row)
            if (rows->RowValue(row, column).toString().trimmed() == tabNum)
                found = row;
        ASSERT_GE(found, 0) << tabNum.toStdString();
        // Enter takes the current row, so the row is set before the key is sent to the grid.
        rows->SetCurrentRow(found);
        list.Grid()->setFocus();
        QTest::keyClick(list.Grid(), Qt::Key_Return);
    }
    // The select button of the person panel, clicked.
    void ClickSelect()
    {
        TCustomLook* look = card_->PersonPanel()->Look();
        ASSERT_TRUE(look->Button());
        // When the book opens, this click returns after it has closed, so the steps for the book
        // have to be started before ClickSelect() is called.
        QTest::mouseClick(look->Button(), Qt::LeftButton);
        QApplication::processEvents();
    }
    QString Text(const char* name) { return card_->findChild<QLineEdit*>(QString::fromLatin1(name))->text(); }
};

TEST_F(CardPersonTest, a_new_card_chooses_its_person_among_the_employees_without_a_card_of_its_year)
{
    NewCard();
    TSelectPanel* panel = card_->PersonPanel();
    ASSERT_TRUE(qobject_cast<TSelectPanel*>(panel));
    EXPECT_TRUE(panel->List()->isEnabled()) << "the book is chosen while the card is new";
    EXPECT_EQ(panel->List()->currentText(), QStringLiteral("Сотрудники"));
    QStringList offered;
    ModalSteps clerk;
    // The step is queued for the window with this object name and runs while the book is open. It
    // notes what is offered first, because choosing a person closes the list.
    clerk.Then(QStringLiteral("GridEmpRef"), [&](QWidget* w) {
        auto* list = qobject_cast<TGridSpr*>(w);
        ASSERT_TRUE(list);
        offered = Offered(*list);
        Choose(*list, QStringLiteral("25"));
    });
    clerk.Start();
    ClickSelect();
    ASSERT_EQ(clerk.Done(), 1);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("25"), QStringLiteral("26")}))
        << "Петров and Сидоров have their cards of 2025";
    EXPECT_EQ(panel->Look()->text(), QStringLiteral("25"));
    EXPECT_EQ(Text("EFamily"), QStringLiteral("Козлова"));
    EXPECT_EQ(Text("EName"), QStringLiteral("Мария"));
    EXPECT_EQ(Text("EPatronymic"), QStringLiteral("Ивановна"));
    EXPECT_FALSE(panel->Label()->text().isEmpty());
    Shot(*card_, "cardform-person");
    // Counted before the save and compared after it, to show that a person chosen from the book is
    // not entered a second time.
    const QString employees = Scalar(QStringLiteral("SELECT COUNT(*) FROM Employee"));
    ASSERT_TRUE(Save()) << dialogs_.MessageTexts().join(u'|').toStdString();
    // The card points to book 3 and employee 12 and also keeps its own copy of the number and the
    // names.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MainSpr || '|' || MainCode || '|' || TabNum || '|' || iFamily || '|'"
                                    " || iName || '|' || iPatronymic FROM IncCards WHERE iYear=2025 AND CardNum=3")),
              QStringLiteral("3|12|25|Козлова|Мария|Ивановна"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Employee")), employees) << "a chosen person is no new entry";
}

TEST_F(CardPersonTest, a_person_another_clerk_gave_a_card_meanwhile_is_refused_with_the_year)
{
    NewCard();
    ModalSteps clerk;
    clerk.Then(QStringLiteral("GridEmpRef"), [&](QWidget* w) {
        auto* list = qobject_cast<TGridSpr*>(w);
        ASSERT_TRUE(list);
        // A second connection plays the other clerk. It adds the card while the list is already on
        // the screen, so the list still offers Козлова and the refusal has to come from a check
        // made after the choice.
        PgConnection other;
        other.Open(db_.Params());
        other.Exec(QStringLiteral("INSERT INTO IncCards (iYear, Place, MainSpr, MainCode, CardNum, TabNum, iFamily)"
                                  " VALUES (2025, 1, 3, 12, 9, '25', 'Козлова')"));
        other.Close();
        Choose(*list, QStringLiteral("25"));
    });
    clerk.Start();
    ClickSelect();
    ASSERT_EQ(clerk.Done(), 1);
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QStringLiteral("Налоговая карточка для этого работника в 2025 г. уже существует!")});
    // The person is left unset in the record as well as in the visible fields, so a later save
    // cannot pick up the refused one.
    EXPECT_EQ(card_->GetRec()->FieldByName(QStringLiteral("MainCode"))->GetAsInteger(), 0);
    EXPECT_EQ(Text("EFamily"), QString()) << "nothing of the refused person reaches the card";
}

TEST_F(CardPersonTest, a_saved_card_keeps_its_person_and_shows_the_books_entry)
{
    OpenCard(901);
    TSelectPanel* panel = card_->PersonPanel();
    EXPECT_FALSE(panel->List()->isEnabled()) << "whose card it is, is settled";
    EXPECT_EQ(panel->List()->currentText(), QStringLiteral("Сотрудники"));
    EXPECT_EQ(panel->Look()->text(), QStringLiteral("17"));
    EXPECT_EQ(panel->Label()->text().section(u' ', 0, 0), QStringLiteral("Петров"));
    // Stands ready in case a dialog opens and counts how often that happens; the expected count is
    // 0.
    ModalDriver clerk;
    ClickSelect();
    EXPECT_EQ(clerk.Runs(), 0) << "no book is offered for a saved card";
    ASSERT_TRUE(Save());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MainSpr || '|' || MainCode FROM IncCards WHERE CardKey=901")),
              QStringLiteral("3|10"));
}

TEST_F(CardFormTest, the_books_button_opens_the_income_and_deduction_kinds_as_the_books_menu_does)
{
    // Gives the income kinds one entry. The fixture already has deduction "103", so each book has
    // exactly one row to show.
    Exec(QStringLiteral("INSERT INTO IncTypes (Kind, Shifr, Name) VALUES (0, '2000', 'Оплата труда')"));
    OpenCard(901);
    auto* button = card_->findChild<QPushButton*>(QStringLiteral("BtnRefs"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), QStringLiteral("Справочники"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Справочники (доходы, скидки и расходы, вычеты)"));
    struct Case {
        int item;
        int number;
        const char* caption;
        const char* shifr;
    };
    // item is the position in the menu, number the reference book it must open.
    for (const Case c : {Case{0, 246, "Виды доходов", "2000"}, Case{1, 247, "Виды вычетов", "103"}}) {
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
        QMenu* menu = card_->BooksMenu();
        ASSERT_TRUE(menu->isVisible()) << c.caption;
        QList<QAction*> items = menu->actions();
        ASSERT_EQ(items.size(), 2);
        EXPECT_EQ(items.at(c.item)->text(), QString::fromUtf8(c.caption));
        // The entry is clicked at its place in the menu, as with a mouse, and is not triggered
        // from code.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(items.at(c.item)).center());
        QApplication::processEvents();
        TGridSpr* list = nullptr;
        // The book opens as a window of its own, so it is searched for among the visible top-level
        // windows by its number.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* l = qobject_cast<TGridSpr*>(w); l && l->isVisible() && l->GetRef()->Number == c.number)
                list = l;
        ASSERT_TRUE(list) << c.caption;
        EXPECT_TRUE(c.number == 246 ? qobject_cast<TGridIncRef*>(list) != nullptr
                                    : qobject_cast<TGridDedRef*>(list) != nullptr);
        TLwDataSet* rows = list->GetDataSet();
        QStringList shown;
        for (int row = 0; row < rows->RowCount(); ++row)
            shown << rows->RowValue(row, rows->FieldIndex(QStringLiteral("Shifr"))).toString().trimmed();
        // A single shifr shows that the list is limited to its kind: "2000" does not appear among
        // the deductions, nor "103" among the incomes.
        EXPECT_EQ(shown, QStringList{QString::fromUtf8(c.shifr)}) << c.caption;
        // Closed before the next round, so the search there cannot meet this window.
        list->close();
        QApplication::processEvents();
    }
}

TEST_F(CardFormTest, a_book_closed_to_the_user_is_refused_from_the_card_with_its_name)
{
    OpenCard(901);
    TCustomRef* book = RefByNumber(247);
    ASSERT_TRUE(book);
    // The book object is shared by the whole program, so its access is remembered and put back
    // before the checks that follow. Otherwise later tests would find the book closed.
    const int access = book->GetAccess();
    book->SetAccess(TCustomRef::kAccessNone);
    auto* button = card_->findChild<QPushButton*>(QStringLiteral("BtnRefs"));
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    QMenu* menu = card_->BooksMenu();
    // Entry 1 is the book of deductions, the one just closed to the user. The menu still offers
    // it, and the refusal comes on the click.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(1)).center());
    QApplication::processEvents();
    book->SetAccess(access);
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Нет доступа к справочнику \"Виды вычетов\"")});
    // The message alone is not enough: no book window may have opened behind it.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TGridSpr*>(w) && w->isVisible());
}

} // namespace

namespace {

TEST_F(CardPersonTest, a_new_card_without_a_chosen_person_makes_him_an_entry_of_the_book_the_panel_stands_on)
{
    NewCard();
    QComboBox* books = card_->PersonPanel()->List();
    books->setFocus();
    // One step down moves the panel from the employees to the next book. This decides where the
    // person typed below is entered.
    QTest::keyClick(books, Qt::Key_Down);
    ASSERT_EQ(books->currentText(), QStringLiteral("Физические лица"));
    Type("ETabNum", QStringLiteral("Ф-7"));
    Type("EFamily", QStringLiteral("Лебедева"));
    Type("EName", QStringLiteral("Ольга"));
    ASSERT_TRUE(Save()) << dialogs_.MessageTexts().join(u'|').toStdString();
    // MainSpr is now 2 and MainCode leads into Flat, where the typed tab number becomes NumCnt.
    // The entry stands at the root, as a new employee's does.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT c.MainSpr || '|' || f.NumCnt || '|' || f.Family || '|' || f.Path"
                                    " FROM IncCards c JOIN Flat f ON f.KeyCnt=c.MainCode WHERE c.iYear=2025"
                                    " AND c.CardNum=3")),
              QStringLiteral("2|Ф-7|Лебедева|\\"));
}

} // namespace
