/*
 * Drives the card of a payment sheet with real key presses and mouse clicks and compares what it
 * shows with what the database holds. The fixture adds postings and a payment order to the sheets
 * of the list fixture; OnCard opens the list, presses Ctrl+Enter on a sheet and hands the open
 * card to the test's lambda. Header, Postings and Locks query the tables directly, so a test can
 * look at the stored rows while the card is still open. Answers to messages are queued before the
 * key or click that raises them. Some tests delete sheets from the list instead, where a lock, a
 * closed period or a child sheet refuses the deletion.
 */
#include "payroll/sheets/gui/formlsved.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/data/dataset.h"
#include "libmain/filter/fltdate.h"
#include "payroll/sheets/gui/gridlslplp.h"
#include "payroll/sheets/gui/gridlslved.h"
#include "payroll/sheets/lshvedfilter.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/sheets/gui/sheetlistwindow.h"
#include "tests/support/docholder.h"
#include "tests/support/modalsteps.h"
#include "tests/support/shots.h"

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

// Sheet 1 (number 1 of 5 March, period March, budget 5) with two postings
// made from it and one of sheet 2; a payment order of sheet 1. The clerk may
// generate postings; today is 10 April 2024.
class SheetCardWindow : public SheetListWindow {
protected:
    void SetUp() override
    {
        // The base fixture goes first: the UPDATE below changes sheets 1 and 2, which must already
        // exist.
        SheetListWindow::SetUp();
        // Comm gets a value because Header() joins the columns with ||, and in PostgreSQL one null
        // operand makes the whole text null. The two postings of sheet 1 differ only in their
        // sums, 1500.5 and 200, so Postings() shows the same item twice for them.
        db_.Connection().Exec(QStringLiteral(
            "INSERT INTO BuhSrcFin (Id, shifr, name) VALUES (5, '01', 'Федеральный');"
            "UPDATE LSHPVed SET Bud=5, Comm='старое' WHERE VedKey IN (1, 2);"
            "INSERT INTO BUHPROV (HTable_Id, HDoc_Id, Table_Id, Doc_Id, NumDoc, DateDoc, DateReg, Deb, Cre, SumPrv,"
            " BudCode) VALUES"
            " ('LSHPVed', 1, 'LSHPVed', 1, '1', '2024-03-05', '2024-03-01', '401.20', '302.11', 1500.5, 5),"
            " ('LSHPVed', 1, 'LSHPVed', 1, '1', '2024-03-05', '2024-03-01', '401.20', '302.11', 200, 5),"
            " ('LSHPVed', 2, 'LSHPVed', 2, '2', '2024-03-06', '2024-03-01', '401.20', '302.11', 300, 5);"
            "INSERT INTO LSLPlp (VedCode, Plp, DatePlp) VALUES (1, '77', '2024-03-10')"));
        Grant("Генерация проводок");
        // A fixed clock keeps the results independent of the day of the run. 10 April lies after
        // the sheet's own 5 March and after 2 April, the date the tests type.
        SetTodayClock([] { return TDateTime::FromDate(2024, 4, 10); });
    }

    // Opens sheet 1's card with Ctrl+Enter on it and plays the card: the steps
    // get it as a card; returns whether the card came.
    bool OnCard(const std::function<void(TFormLsVed* card)>& play, const QString& sheet = QStringLiteral("1"))
    {
        Open();
        // Sheets of every month and date.
        list_->SheetFilter()->FltVedPer()->SetIsOn(false);
        list_->SheetFilter()->FltVedDate()->SetIsOn(false);
        // The list is read again so that the two switched-off filters take effect. Without them a
        // sheet moved from March to April by a test stays in the list after the save, and the list
        // can still stand on it.
        list_->Reopen();
        StandOn(sheet);
        bool came = false;
        ModalSteps steps;
        // The lambda holds came and play by reference, which works because the card opens and
        // closes within this call.
        steps.Then(QStringLiteral("FormLsVed"), [&](QWidget* w) {
            came = true;
            play(static_cast<TFormLsVed*>(w));
        });
        // The steps are armed before the key press, since the card is played while that press is
        // being handled. Armed later, nothing would close the card.
        steps.Start();
        QTest::keyClick(list_->Grid(), Qt::Key_Return, Qt::ControlModifier);
        QApplication::processEvents();
        // ADD_FAILURE records the failure without leaving the function; the false result then
        // stops the caller through its ASSERT_TRUE. The message texts are printed because a
        // refusal to open the card shows up there.
        if (!came)
            ADD_FAILURE() << "no card: " << dialogs_.MessageTexts().join(u'|').toStdString();
        return came;
    }
    // Presses the middle of the tab as a clerk would, so the card's own page-change handling runs.
    // The page constant doubles as the tab's index, which requires the tabs to keep the order of
    // the constants.
    static void ClickTab(TFormLsVed* card, int page)
    {
        QTabBar* bar = card->Pages()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(page).center());
        QApplication::processEvents();
    }
    // Joins the stored header of sheet 1 into one text, for example "1|05.03.2024|03.2024|старое".
    // btrim removes the padding of the number, so the expected texts need none.
    QString Header()
    {
        return Scalar(QStringLiteral("SELECT btrim(VedNum) || '|' || to_char(VedDate, 'DD.MM.YYYY') || '|' ||"
                                     " to_char(VedPer, 'MM.YYYY') || '|' || Comm FROM LSHPVed WHERE VedKey=1"));
    }
    // Gives one item per posting, as sheet:number/date, ordered by sheet and then by posting key,
    // so the text is stable from run to run. Number and date are the ones copied into the posting,
    // not the sheet's current ones, which is how a test sees whether the save carried them over.
    QString Postings()
    {
        return Scalar(QStringLiteral("SELECT string_agg(HDoc_Id || ':' || btrim(NumDoc) || '/' ||"
                                     " to_char(DateDoc, 'DD.MM.YYYY'), ' ' ORDER BY HDoc_Id, KeyProv) FROM BUHPROV"));
    }
    // Counts the locks on every document, so "0" also proves that nothing else was left locked.
    QString Locks() { return Scalar(QStringLiteral("SELECT COUNT(*) FROM LwDocLocks")); }
};

// The expected texts have the form of Header() and Postings(). They hold Cyrillic letters in UTF-8
// and have to be read with fromUtf8, not fromLatin1.
struct CloseCase {
    const char* name;
    Qt::Key key;
    const char* header;
    const char* postings;
};

class SheetCardClose : public SheetCardWindow, public ::testing::WithParamInterface<CloseCase> {};

// The clerk takes the next number, dates the sheet 2 April, types a comment,
// looks through every page and leaves with the key of the case: nothing is
// written before "Сохранить", and then the header and the postings together.
TEST_P(SheetCardClose, writes_header_and_postings_together_only_when_saved)
{
    const CloseCase& c = GetParam();
    ASSERT_TRUE(Start());
    // Values read from the card's grids are collected here and compared after it has closed, in
    // the order in which the pages are visited: employee, number of postings, payment order.
    QStringList seen;
    ASSERT_TRUE(OnCard([&](TFormLsVed* card) {
        EXPECT_EQ(card->windowTitle(), QStringLiteral("Платежная ведомость (Изменение)"));
        EXPECT_EQ(card->EVedNum()->text(), QStringLiteral("1"));
        EXPECT_FALSE(card->EClcID()->isEnabled());
        EXPECT_FALSE(card->ESbdCode()->isEnabled());
        EXPECT_TRUE(card->BtnProv()->isVisible());
        QTest::mouseClick(card->BtnNum(), Qt::LeftButton);
        // The highest number counted is 3, so the button offers 3 + 1 = 4.
        EXPECT_EQ(card->EVedNum()->text(), QStringLiteral("4")) << "the year's last number plus one";
        // The date is typed as bare digits, day, month and year: 02042024 is stored as 02.04.2024.
        ModalDriver::Retype(card->EVedDate(), QStringLiteral("02042024"));
        // The quotes, the backslash and the double dash all mean something in SQL text; the saved
        // case expects them back unchanged, so the value must reach the database properly quoted.
        ModalDriver::Retype(card->EComm(), QStringLiteral("Аванс 'за' \\март; -- цех"));
        // Tab leaves the field typed last, so that its value is taken before the period is
        // checked.
        ModalDriver::Key(Qt::Key_Tab);
        EXPECT_EQ(card->EVedPer()->GetMonth(), 4) << "the period follows the date";
        seen << card->Lines()->GetDataSet()->RowText(
            0, card->Lines()->GetDataSet()->FieldIndex(QStringLiteral("StrEmpCode")));
        ClickTab(card, TFormLsVed::PageExtra);
        EXPECT_EQ(card->EBegDate()->isEnabled(), true);
        EXPECT_FALSE(card->EClsDate()->isEnabled());
        Shot(*card, "formlsved_extra");
        // The postings and the orders are read only after their own tabs have been clicked.
        ClickTab(card, TFormLsVed::PagePostings);
        seen << QString::number(card->Postings()->GetRecordCount());
        ClickTab(card, TFormLsVed::PageOrders);
        seen << card->Orders()->GetDataSet()->RowText(0,
                                                      card->Orders()->GetDataSet()->FieldIndex(QStringLiteral("Plp")));
        ClickTab(card, TFormLsVed::PagePostings);
        Shot(*card, "formlsved");
        // Header and postings are queried while the edits are still open in the card. This is what
        // tells a save at F2 from writing field by field.
        EXPECT_EQ(Header(), QStringLiteral("1|05.03.2024|03.2024|старое")) << "nothing written before the save";
        EXPECT_EQ(Postings(), QStringLiteral("1:1/05.03.2024 1:1/05.03.2024 2:2/06.03.2024"));
        EXPECT_EQ(Locks(), QStringLiteral("1")) << "the card holds the sheet";
        // F2 saves and F10 leaves without saving; either way the card must close and give up its
        // lock.
        QTest::keyClick(card, c.key);
    }));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Иванов Иван Иванович"), QStringLiteral("2"), QStringLiteral("77")}));
    EXPECT_EQ(Header(), QString::fromUtf8(c.header));
    EXPECT_EQ(Postings(), QString::fromUtf8(c.postings));
    EXPECT_EQ(Locks(), QStringLiteral("0"));
    // The part before the first bar is the number, "4" after the save and "1" after the cancel, so
    // the same check covers both cases.
    EXPECT_EQ(list_->GetDataSet()->FieldValue(QStringLiteral("VedNum")).toString().trimmed(),
              QString::fromUtf8(c.header).section(u'|', 0, 0))
        << "the list stands on the sheet as it is now";
}

// In the saved case both postings of sheet 1 take number 4 and 02.04.2024, while the posting of
// sheet 2 keeps its own. The cancelled case repeats the seeded values. The names become part of
// the test names, so they must be unique and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(SheetCard, SheetCardClose,
                         ::testing::Values(CloseCase{"saved", Qt::Key_F2,
                                                     "4|02.04.2024|04.2024|Аванс 'за' \\март; -- цех",
                                                     "1:4/02.04.2024 1:4/02.04.2024 2:2/06.03.2024"},
                                           CloseCase{"cancelled", Qt::Key_F10, "1|05.03.2024|03.2024|старое",
                                                     "1:1/05.03.2024 1:1/05.03.2024 2:2/06.03.2024"}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// The period is an ISO date that goes into the SQL, the date is the digits typed into the card,
// and the month is the expected one, 1 to 12.
struct SheetPeriodCase {
    const char* name;
    const char* period;
    const char* date;
    int month;
};

class SheetCardPeriod : public SheetCardWindow, public ::testing::WithParamInterface<SheetPeriodCase> {};

TEST_P(SheetCardPeriod, follows_the_date_only_while_it_is_the_dates_month)
{
    const SheetPeriodCase& c = GetParam();
    // The sheet's date is 15 March in both cases and only the period differs. A March period
    // agrees with the date and moves with it to April; a May period was set apart from the date
    // and stays 5.
    db_.Connection().Exec(QStringLiteral("UPDATE LSHPVed SET VedDate='2024-03-15', VedPer='%1' WHERE VedKey=1")
                              .arg(QString::fromUtf8(c.period)));
    ASSERT_TRUE(Start());
    ASSERT_TRUE(OnCard([&](TFormLsVed* card) {
        ModalDriver::Retype(card->EVedDate(), QString::fromUtf8(c.date));
        ModalDriver::Key(Qt::Key_Tab);
        EXPECT_EQ(card->EVedPer()->GetMonth(), c.month);
        QTest::keyClick(card, Qt::Key_F2);
    }));
    // The stored month is read as well, since a period that is right on the screen could still be
    // saved wrongly.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT EXTRACT(MONTH FROM VedPer)::int FROM LSHPVed WHERE VedKey=1")),
              QString::number(c.month));
}

INSTANTIATE_TEST_SUITE_P(SheetCard, SheetCardPeriod,
                         ::testing::Values(SheetPeriodCase{"march_moves_to_april", "2024-03-01", "02042024", 4},
                                           SheetPeriodCase{"may_stays_may", "2024-05-01", "02042024", 5}),
                         [](const ::testing::TestParamInfo<SheetPeriodCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SheetCardWindow, a_duplicate_number_is_asked_and_yes_sends_the_clerk_back_to_it)
{
    ASSERT_TRUE(Start());
    bool stayed = false;
    bool focused = false;
    ASSERT_TRUE(OnCard([&](TFormLsVed* card) {
        // Number 2 already belongs to the second sheet, so each attempt to save raises the
        // question.
        ModalDriver::Retype(card->EVedNum(), QStringLiteral("2"));
        dialogs_.AnswerMessage(mrYes);
        QTest::keyClick(card, Qt::Key_F2);
        QApplication::processEvents();
        // Visibility and focus are sampled between the two saves: the second one closes the card,
        // and afterwards neither could be seen.
        stayed = card->isVisible();
        focused = card->EVedNum()->hasFocus();
        dialogs_.AnswerMessage(mrNo);
        QTest::keyClick(card, Qt::Key_F2);
    }));
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(focused);
    // The question comes again at the second save, so the first answer is not remembered.
    EXPECT_EQ(dialogs_.MessageTexts().count(QStringLiteral("Есть ведомость с таким же номером! Поменяем?")), 2);
    EXPECT_EQ(Header(), QStringLiteral("2|05.03.2024|03.2024|старое")) << "No keeps the duplicate";
}

TEST_F(SheetCardWindow, postings_in_a_closed_period_stop_at_the_message)
{
    // The postings are registered on 1 March, before the closing date of 31 March, and so lie in
    // the closed period of budget 5.
    db_.Connection().Exec(QStringLiteral("UPDATE BuhSrcFin SET DateClose='2024-03-31' WHERE Id=5"));
    ASSERT_TRUE(Start());
    ASSERT_TRUE(OnCard([&](TFormLsVed* card) {
        QTest::mouseClick(card->BtnProv(), Qt::LeftButton);
        QTest::keyClick(card, Qt::Key_F10);
    }));
    // The list holds this one message and nothing else: the closed period is checked before the
    // question about making the postings again.
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QStringLiteral("Дата регистрации меньше даты\nпоследнего закрытого периода проводок")});
    EXPECT_EQ(Postings(), QStringLiteral("1:1/05.03.2024 1:1/05.03.2024 2:2/06.03.2024"));
}

TEST_F(SheetCardWindow, postings_are_made_again_when_the_clerk_says_yes)
{
    // Two results with the same code, 1500.5 and 200, meet one rule for the accounts 401.20 and
    // 302.11, so they come out as a single posting of 1700.50 in place of the two seeded ones.
    db_.Connection().Exec(QStringLiteral(
        "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, Rez, ClcID, Bud) VALUES (1, 1, '2024-03-01', 1500.5, 1, 5),"
        " (2, 1, '2024-03-01', 200, 1, 5);"
        "INSERT INTO ZpCfgProv (NuCode, ClcID, Deb, Cre, Oper) VALUES (1, 0, '401.20', '302.11', 1)"));
    ASSERT_TRUE(Start());
    // The starting values are ones the checks below reject, so a step that never ran cannot pass
    // for a good result; 0 would not do for leftOnPage, where it is the expected count.
    int shown = -1;
    int leftOnPage = -1;
    QString postingCard;
    QString made;
    bool cancelAfter = true;
    ASSERT_TRUE(OnCard([&](TFormLsVed* card) {
        dialogs_.AnswerMessage(mrNo);
        QTest::mouseClick(card->BtnProv(), Qt::LeftButton);
        EXPECT_EQ(card->Pages()->currentIndex(), int(TFormLsVed::PageLines)) << "No makes nothing";
        dialogs_.AnswerMessage(mrYes);
        QTest::mouseClick(card->BtnProv(), Qt::LeftButton);
        EXPECT_EQ(card->Pages()->currentIndex(), int(TFormLsVed::PagePostings));
        TGridAllLstProv* page = card->Postings();
        shown = page ? page->GetRecordCount() : -1;
        cancelAfter = card->BtnCancel()->isEnabled();
        Shot(*card, "formlsved_postings");
        // Read before the card is saved: the new posting is already in the table, which is why
        // Cancel is disabled by now.
        made = Scalar(QStringLiteral("SELECT string_agg(Deb || '-' || Cre || '=' || SumPrv::numeric(19,2), ' ')"
                                     " FROM BUHPROV WHERE HDoc_Id=1"));
        {
            // "Удалить проводку": the posting's card in delete mode, confirmed.
            ModalDriver driver([&](QDialog& d) {
                postingCard = d.objectName();
                ModalDriver::Key(Qt::Key_F2);
            });
            // The driver exists only inside this block, so it answers the posting's dialog and has
            // no part in the F2 that closes the card.
            QTest::mouseClick(card->BtnDelProv(), Qt::LeftButton);
        }
        leftOnPage = page ? page->GetRecordCount() : -1;
        QTest::keyClick(card, Qt::Key_F2);
    }));
    EXPECT_EQ(dialogs_.MessageTexts(),
              (QStringList{QStringLiteral("Пересоздать проводки?"), QStringLiteral("Пересоздать проводки?")}));
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(cancelAfter) << "the postings are written: only the save closes the card";
    EXPECT_EQ(made, QStringLiteral("401.20-302.11=1700.50"));
    EXPECT_EQ(postingCard, QStringLiteral("FormProv"));
    EXPECT_EQ(leftOnPage, 0);
    // The save after the deletion does not bring the posting back.
    EXPECT_EQ(Postings(), QStringLiteral("2:2/06.03.2024")) << "the posting deleted from the card's page";
}

// Two clerks on sheet 1: while another holds it, the card only shows it and
// names him; while this clerk's card is open, another is refused with his.
TEST_F(SheetCardWindow, a_second_clerk_is_refused_with_the_holders_name)
{
    ASSERT_TRUE(Start());
    // A second clerk with a name of her own, whose connection is used further down to release the
    // lock.
    DocHolder petrova(db_.Connection(), db_.Params(), QStringLiteral("Петрова"));
    petrova.Lock(QStringLiteral("LSHPVed"), QStringLiteral("1"), QStringLiteral("БУХ2"),
                 QStringLiteral("Платежная ведомость"));
    int mode = 0;
    bool saveShown = true;
    ASSERT_TRUE(OnCard([&](TFormLsVed* card) {
        mode = card->Mode();
        saveShown = card->BtnOk()->isVisible();
        QTest::keyClick(card, Qt::Key_F10);
    }));
    EXPECT_EQ(mode, kOpView);
    EXPECT_FALSE(saveShown);
    EXPECT_TRUE(dialogs_.MessageTexts().join(u'|').contains(QStringLiteral("Петрова")))
        << dialogs_.MessageTexts().join(u'|').toStdString();
    // Yes is the standing answer, so the row survives because of the lock and not because a
    // question went unanswered.
    dialogs_.SetDefaultMessageAnswer(mrYes);
    // Emptied so that the name found below comes from the refused deletion and not from opening
    // the card.
    dialogs_.Clear();
    QTest::keyClick(list_->Grid(), Qt::Key_Delete);
    dialogs_.SetDefaultMessageAnswer(mrNone);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSHPVed WHERE VedKey=1")), QStringLiteral("1"))
        << "no delete while the other holds it";
    EXPECT_TRUE(dialogs_.MessageTexts().join(u'|').contains(QStringLiteral("Петрова")));
    // With her lock gone, the next OnCard gets the sheet for editing and the roles are reversed.
    petrova.Connection().Exec(QStringLiteral("SELECT LwUnlockDoc('LSHPVed','1')"));

    QString refused;
    QString holder;
    ASSERT_TRUE(OnCard([&](TFormLsVed* card) {
        const PgResult r = petrova.Lock(QStringLiteral("LSHPVed"), QStringLiteral("1"), QStringLiteral("БУХ2"),
                                        QStringLiteral("Платежная ведомость"));
        // The first column is "0" when the lock is granted, the second names the present holder.
        refused = r.TextAt(0, 0);
        holder = r.TextAt(0, 1);
        QTest::keyClick(card, Qt::Key_F10);
    }));
    EXPECT_NE(refused, QStringLiteral("0"));
    EXPECT_FALSE(holder.isEmpty());
    EXPECT_NE(holder, QStringLiteral("Петрова"));
}

// Deleting a sheet from the list takes its postings with it, unless they
// are registered in the closed period of postings: then the clerk is told
// so, and the sheet and its postings stay.
TEST_F(SheetCardWindow, a_sheet_is_deleted_with_its_postings_only_while_they_are_in_an_open_period)
{
    // Budget 5 is closed up to 31 March while the postings carry 1 March, so the first attempt
    // must fail.
    db_.Connection().Exec(QStringLiteral("UPDATE BuhSrcFin SET DateClose='2024-03-31' WHERE Id=5"));
    ASSERT_TRUE(Start());
    Open();
    list_->SheetFilter()->FltVedPer()->SetIsOn(false);
    list_->SheetFilter()->FltVedDate()->SetIsOn(false);
    list_->Reopen();
    StandOn(QStringLiteral("1"));
    // Yes stands ready for both attempts; the first one ends at the closed period without asking
    // anything, as the single message shows.
    dialogs_.SetDefaultMessageAnswer(mrYes);
    QTest::keyClick(list_->Grid(), Qt::Key_Delete);
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QStringLiteral("Дата регистрации меньше даты\nпоследнего закрытого периода проводок")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSHPVed WHERE VedKey=1")), QStringLiteral("1"));
    EXPECT_EQ(Postings(), QStringLiteral("1:1/05.03.2024 1:1/05.03.2024 2:2/06.03.2024"));

    // Without a closing date the same key press now deletes the sheet and its two postings, and
    // the posting of sheet 2 stays.
    db_.Connection().Exec(QStringLiteral("UPDATE BuhSrcFin SET DateClose=NULL WHERE Id=5"));
    dialogs_.Clear();
    StandOn(QStringLiteral("1"));
    QTest::keyClick(list_->Grid(), Qt::Key_Delete);
    dialogs_.SetDefaultMessageAnswer(mrNone);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSHPVed WHERE VedKey=1")), QStringLiteral("0"))
        << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(Postings(), QStringLiteral("2:2/06.03.2024"));
}

// The child sheet asked to go with its parent has its postings in the
// closed period of its budget: neither sheet is deleted.
TEST_F(SheetCardWindow, a_parent_is_not_deleted_with_a_child_whose_postings_are_closed)
{
    // Only the child's budget 6 is closed; budget 5 of the parent gets no closing date. The
    // posting of sheet 2 still carries budget code 5, so the refusal has to follow from the budget
    // of the sheet.
    db_.Connection().Exec(QStringLiteral(
        "INSERT INTO BuhSrcFin (Id, shifr, name, DateClose) VALUES (6, '02', 'Внебюджетный', '2024-03-31');"
        "UPDATE LSHPVed SET Bud=6 WHERE VedKey=2;"
        "INSERT INTO TblToTbl (SrcTbl, SrcId, DstTbl, DstId) VALUES ('LSHPVed', 1, 'LSHPVed', 2)"));
    ASSERT_TRUE(Start());
    Open();
    list_->SheetFilter()->FltVedPer()->SetIsOn(false);
    list_->SheetFilter()->FltVedDate()->SetIsOn(false);
    list_->Reopen();
    StandOn(QStringLiteral("1"));
    dialogs_.SetDefaultMessageAnswer(mrYes);
    QTest::keyClick(list_->Grid(), Qt::Key_Delete);
    dialogs_.SetDefaultMessageAnswer(mrNone);
    // The first message, the confirmation of the deletion itself, is skipped. The child is checked
    // only after the clerk agreed to delete it, and its refusal keeps the parent too.
    EXPECT_EQ(dialogs_.MessageTexts().mid(1),
              (QStringList{QStringLiteral("Остались дочерние ведомости. Удалить их?"),
                           QStringLiteral("Дата регистрации меньше даты\nпоследнего закрытого периода проводок")}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSHPVed WHERE VedKey IN (1, 2)")), QStringLiteral("2"));
    EXPECT_EQ(Postings(), QStringLiteral("1:1/05.03.2024 1:1/05.03.2024 2:2/06.03.2024"));
}

} // namespace
