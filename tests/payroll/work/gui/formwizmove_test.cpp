/*
 * Plays the transfer wizard for cards 1 and 2 and checks what it writes: the order, the old values
 * in the history, the changed card, its open tasks, and the characteristics and tasks of the
 * template. A test sets play, directly or through PlayMoveTo12, and Transfer then opens the dialog
 * and the wizard and runs it; two tests start from the order button of the list or of the card
 * instead. OtherLock acts as a second user on a connection of its own, and Untouched() is a digest
 * compared around runs that must write nothing. Refusals are tested both for cards held or changed
 * by others and for dates that come too early.
 */
#include "payroll/work/gui/formwizmove.h"

#include "libmain/comp/listoperations.h"
#include "libmain/data/dataset.h"
#include "libmain/db/doclocks.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "payroll/core/zprights.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/gui/empform.h"
#include "payroll/work/gui/gridempcard.h"
#include "payroll/work/gui/gridzdn.h"
#include "payroll/work/gui/przeditgrid.h"
#include "payroll/work/gui/wizcharsteps.h"
#include "tests/payroll/work/gui/orderwizardtest.h"
#include "tests/support/docholder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// Transfers at place 1 in March 2024 (hiringdata.h): card 1 is person
// 100's main card, card 2 his second one; card 1 has task 1 in the open
// "Основной", task 2 in "Аванс" (closed for him) and a virtual task 3 in
// the open "Доплата". The transfer template 5 gives "Надбавка" 20 and task
// 102 with 700. The clerk opens "Добавить приказ" for a card and chooses
// "Перевод"; the wizard is played by the test.
class WizMoveTest : public OrderWizardTest<TFormWizMove, 5> {
protected:
    void SetUp() override
    {
        OrderWizardTest::SetUp();
        // Card 1 is made the main one and the other cards are not, while person 100 starts in
        // subdivision 11, the same as the card. A later 12 on the person can therefore only come
        // from the transfer. The template gets one characteristic (Kind 0) and one task (Kind 1).
        Exec(QStringLiteral(
            "UPDATE ZpEmp SET FlgMain=CASE KeyEmp WHEN 1 THEN 1 ELSE 0 END;"
            "UPDATE Employee SET SbdCode=11 WHERE keyemp=100;"
            "INSERT INTO ZpDocsTemplateLst (HdrCode, Kind, PrzCode, IntVal, NumVal, StrVal, DateVal) VALUES"
            " (5, 0, 5, 0, 20, '', NULL);"
            "INSERT INTO ZpDocsTemplateLst (HdrCode, Kind, NUCode, ClcID, pPrc, pDays, pSum, cSum, Calced) VALUES"
            " (5, 1, 102, 1, 0, 0, 700, 0, 0);"));
    }
    QString Text(const char* name) { return Find<QLineEdit>(wizard, QString::fromLatin1(name))->text(); }
    // The order's number and dates (it starts on 10.03.2024).
    void FillOrder()
    {
        // The start on 10.03.2024 is what the tests of refused dates build on: they put an earlier
        // transfer on the 20th or the start of the card on the 15th, both after it.
        Type("eRegNum", QStringLiteral("5-п"));
        Type("eRegDate", QStringLiteral("09.03.2024"));
        Type("eBegDate", QStringLiteral("10.03.2024"));
    }
    // True does not mean that an order was written: it also comes back after a cancelled wizard
    // and for a card another user holds. The tests therefore look at the tables or at opened.
    bool Transfer(int empKey) { return AddOrder(empKey); }
    // "Добавить приказ" notes the kinds it offers, then "Перевод" is chosen.
    void NoteKindsThenTransfer()
    {
        // The lambda captures this and no locals, since it runs long after this helper has
        // returned. The texts must be noted before Choose(5) picks the transfer.
        chooseKind = [this] {
            for (auto* radio : Find<QGroupBox>(addDoc, QStringLiteral("rgKind"))->findChildren<QRadioButton*>())
                kinds << radio->text();
            Choose(5);
        };
    }
    // The clerk moves the card to subdivision 12 and writes the transfer.
    void PlayMoveTo12()
    {
        // Whether the wizard closes is not checked here, so a test that expects a refusal can wrap
        // these steps and add its own checks.
        play = [this] {
            FillOrder();
            Press(QWizard::NextButton);
            // Read before 12 is typed over it, so it shows which subdivision the wizard itself
            // proposed.
            podrInWizard = Text("ePodr");
            Type("ePodr", QStringLiteral("12"));
            GoToTheEnd();
            Finish();
        };
    }
    // Another program asks for card 1 (lock 1 takes it, 0 only looks):
    // 0 when it is free or now taken, else who holds it goes to holder.
    int OtherLock(int lock, QString* holder = nullptr)
    {
        // The second connection is opened on first use and then kept, because a lock taken through
        // it has to last beyond this call. As a member of this class it is destroyed before the
        // members of the base class.
        if (!petrov_)
            petrov_ = std::make_unique<DocHolder>(db_.Connection(), db_.Params(), QStringLiteral("petrov"));
        // The first column of the answer is the code returned below, the second the name of the
        // holder.
        const PgResult r =
            petrov_->Lock(QStringLiteral("ZpEmp"), QStringLiteral("1"), QStringLiteral("КАДР-2"), QString(), lock);
        if (holder)
            *holder = r.TextAt(0, 1);
        return r.TextAt(0, 0).toInt();
    }
    // The other user of OtherLock.
    std::unique_ptr<DocHolder> petrov_;
    // What a transfer of card 1 may not touch but what it says it changes.
    QString Untouched()
    {
        // Unlike a digest that masks what an order sets, this one includes the card's own fields,
        // the tasks with their order keys and the number of orders, so it fits only runs that must
        // write nothing. History rows are counted and not read, so a row added shows but a change
        // within one does not.
        return Scalar(QStringLiteral(
            "SELECT md5(concat("
            " (SELECT string_agg(concat_ws('|', KeyEmp, Place, Podr, Kat, GrpCode, Bud, VidOpl, FlgMain, PostCode),"
            "    ',' ORDER BY KeyEmp) FROM ZpEmp),"
            " (SELECT string_agg(concat_ws('|', KeyZdn, EmpCode, NuCode, Podr, Kat, Bud, GrpCode, VidOpl, OrdCode), ','"
            "    ORDER BY KeyZdn) FROM ZpZdn),"
            " (SELECT string_agg(concat_ws('|', ID, RecCode, DefCode, NumVal, BegDate), ',' ORDER BY ID) FROM "
            "ZpValPrz),"
            " (SELECT string_agg(concat_ws('|', keyemp, SbdCode), ',' ORDER BY keyemp) FROM Employee),"
            " (SELECT count(*) FROM ZpEmpMove), (SELECT count(*) FROM ZpDocs)))"));
    }

    // Filled by the helpers above while the dialog and the wizard are open, and read by the tests
    // that start from an order button.
    QStringList kinds;
    QString podrInWizard;
};

} // namespace

// Follows one field through the whole write: subdivision 11 becomes 12. The history row keeps 11
// with the card's other values as they were, while the card, person 100, tasks 1 and 3 and the
// template's new task all show 12. Task 2 keeps its zeros, which stand for NULL or 0 in the query.
TEST_F(WizMoveTest, a_changed_subdivision_keeps_the_old_values_in_the_history_and_moves_the_open_tasks)
{
    QString shownFio, shownPodr;
    play = [&] {
        shownFio = Text("eEmp");
        FillOrder();
        Press(QWizard::NextButton);
        ASSERT_EQ(wizard->currentId(), TFormWizMove::StepCard);
        shownPodr = Text("ePodr");
        Type("ePodr", QStringLiteral("12"));
        GoToTheEnd();
        // Reaching the last page must not store anything yet; the history row may appear only with
        // Finish.
        EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpEmpMove")), 0);
        Finish();
        EXPECT_FALSE(wizard->isVisible());
    };
    EXPECT_TRUE(Transfer(1));
    EXPECT_EQ(opened, (QStringList{QStringLiteral("FormAddDoc"), QStringLiteral("FormWizMove")}));
    EXPECT_EQ(shownFio, QStringLiteral("Иванов Иван Иванович"));
    EXPECT_EQ(shownPodr, QStringLiteral("11"));
    // "Изменить характеристики" alone: its page (nothing held to change)
    // and the tasks.
    EXPECT_EQ(passed, (QStringList{QStringLiteral("Изменение дополнительных характеристик"), QStringLiteral("Задания"),
                                   QStringLiteral("Перевод")}));
    const QString ord = Scalar(QStringLiteral("SELECT ID FROM ZpDocs"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', Kind, RegNum, RegDate, BegDate, Place) FROM ZpDocs")),
              QStringLiteral("5|5-п|2024-03-09|2024-03-10|1"));
    // The values before, dated the order's start, with the order's key.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT concat_ws('|', KeyEmp, DateMove, OrdCode=%1, TabNum, Podr, Kat, GrpCode, Bud,"
                              " Place, BegDate) FROM ZpEmpMove")
                   .arg(ord)),
        QStringLiteral("1|2024-03-10|t|11|11|12|13|15|1|2020-01-01"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Podr FROM ZpEmp WHERE KeyEmp=1")), QStringLiteral("12"));
    // The main card's person follows it.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SbdCode FROM Employee WHERE keyemp=100")), QStringLiteral("12"));
    // The open calculations' tasks follow the card; the closed "Аванс" stays.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(concat_ws('|', KeyZdn, COALESCE(Podr,0), COALESCE(Kat,0),"
                                    " COALESCE(Bud,0), COALESCE(GrpCode,0), COALESCE(VidOpl,0)), ',' ORDER BY KeyZdn)"
                                    " FROM ZpZdn WHERE KeyZdn<=3")),
              QStringLiteral("1|12|12|15|13|14,2|0|0|0|0|0,3|12|12|15|13|14"));
    // The template's task, with the new subdivision and the order's key.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(concat_ws('|', EmpCode, NuCode, pSum, Podr, OrdCode=%1), ',')"
                                    " FROM ZpZdn WHERE KeyZdn>100")
                         .arg(ord)),
              QStringLiteral("1|102|700|12|t"));
    // The copied tasks left the session's table.
    TLwQuery session(QStringLiteral("PayDb"));
    // A query on the same connection name as the wizard's, so it sees the same session's table;
    // the table must still exist but hold no row.
    RunQueryLines(&session, true, {QStringLiteral("SELECT count(*) FROM TmpZdnTable")});
    EXPECT_EQ(session.ValueAt(0).toInt(), 0);
    session.Close();
}

TEST_F(WizMoveTest, nothing_changed_on_the_card_writes_the_order_characteristics_and_tasks_but_no_history)
{
    // A task an earlier order of this session left for the same card.
    TLwQuery mine(QStringLiteral("PayDb"));
    PrepareTmpZdnTable(mine);
    // Task 900 appears nowhere else in the data of this test, so finding it in ZpZdn at the end
    // would mean that the wizard took over a foreign row.
    RunQueryLines(
        &mine, false,
        {QStringLiteral("INSERT INTO TmpZdnTable (EmpCode, NuCode, CalcMY) VALUES (1, 900, DATE '2024-03-01')")});
    // Holds the five fields that follow a moved card. It is compared at the end for keys up to 100
    // only, which leaves out the task the order adds.
    const QString tasksBefore = Scalar(QStringLiteral(
        "SELECT string_agg(concat_ws('|', KeyZdn, Podr, Kat, Bud, GrpCode, VidOpl), ',' ORDER BY KeyZdn) FROM ZpZdn"));
    int addRows = -1;
    play = [&] {
        FillOrder();
        Click(Find<QCheckBox>(wizard, QStringLiteral("cbAdd")));
        Press(QWizard::NextButton);
        GoToTheEnd();
        // Card 1 has no stored characteristic, so the template's "Надбавка" is offered for adding,
        // as the single row of this grid.
        addRows = wizard->Steps().Grid(1)->RowCount();
        Finish();
    };
    EXPECT_TRUE(Transfer(1));
    EXPECT_EQ(addRows, 1);
    EXPECT_EQ(passed, (QStringList{QStringLiteral("Добавление дополнительных характеристик"),
                                   QStringLiteral("Изменение дополнительных характеристик"), QStringLiteral("Задания"),
                                   QStringLiteral("Перевод")}));
    const QString ord = Scalar(QStringLiteral("SELECT ID FROM ZpDocs WHERE Kind=5"));
    // The key goes into the SQL text of the queries below, and an empty one would make them
    // invalid, so the test stops here.
    ASSERT_FALSE(ord.isEmpty());
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpEmpMove")), 0);
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT concat_ws('|', RecCode, DefCode, NumVal, BegDate, OrdCode=%1) FROM ZpValPrz")
                   .arg(ord)),
        QStringLiteral("1|5|20|2024-03-10|t"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(concat_ws('|', NuCode, pSum), ',') FROM ZpZdn WHERE OrdCode=%1")
                         .arg(ord)),
              QStringLiteral("102|700"));
    // No task was moved, and the earlier order's task was not taken over.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(concat_ws('|', KeyZdn, Podr, Kat, Bud, GrpCode, VidOpl), ','"
                                    " ORDER BY KeyZdn) FROM ZpZdn WHERE KeyZdn<=100")),
              tasksBefore);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpZdn WHERE NuCode=900")), 0);
}

// Runs the wizard twice: first with a category of 0, which holds it on the card step and writes
// nothing, then with a valid card. With cbChange cleared and no other box ticked, the way is
// order, card, finish.
TEST_F(WizMoveTest, without_any_action_the_characteristic_and_task_steps_are_skipped)
{
    play = [&] {
        FillOrder();
        Click(Find<QCheckBox>(wizard, QStringLiteral("cbChange")));
        Press(QWizard::NextButton);
        // A required field left at 0 stops GoToTheEnd on this page, which is why passed stays
        // empty and the Finish that follows stores nothing.
        Type("eKat", QStringLiteral("0"));
        Type("eGrpCode", QStringLiteral("7"));
        GoToTheEnd();
        // The page is fetched by its step and not as the current one, so its number can be read
        // although the wizard never gets there. It is 3 because skipped steps are not counted.
        EXPECT_EQ(wizard->page(TFormWizMove::StepFinish)->title(), QStringLiteral("Шаг № 3"));
        Finish();
    };
    // "Категория" is required: 0 keeps the step.
    EXPECT_TRUE(Transfer(1));
    EXPECT_TRUE(passed.isEmpty()) << passed.join(u',').toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpDocs")), 0);

    // The list grows from run to run, so it is emptied before the second one.
    passed.clear();
    play = [&] {
        FillOrder();
        Click(Find<QCheckBox>(wizard, QStringLiteral("cbChange")));
        Press(QWizard::NextButton);
        Type("eGrpCode", QStringLiteral("7"));
        GoToTheEnd();
        EXPECT_EQ(wizard->page(TFormWizMove::StepFinish)->title(), QStringLiteral("Шаг № 3"));
        Finish();
    };
    EXPECT_TRUE(Transfer(1));
    EXPECT_EQ(passed, QStringList{QStringLiteral("Перевод")});
    // The history keeps group 13 from before the order, while the card now has 7.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', KeyEmp, GrpCode) FROM ZpEmpMove")), QStringLiteral("1|13"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GrpCode FROM ZpEmp WHERE KeyEmp=1")), QStringLiteral("7"));
    // The template holds task 102 and a characteristic, yet neither is written: with no action
    // ticked their steps are skipped and so is their content.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpZdn WHERE KeyZdn>100")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpValPrz")), 0);
}

TEST_F(WizMoveTest, the_main_card_flag_and_the_persons_subdivision_follow_only_a_main_card)
{
    // Both cases transfer card 2. Left as a second card, it changes alone: the flags stay 1,0 and
    // the person stays in 11. Made the main card, it takes the flag from card 1, giving 0,1, and
    // the person follows it to 12.
    const struct {
        const char* name;
        bool makeMain;
        QString flags;  // FlgMain of cards 1 and 2 after
        QString person; // SbdCode of person 100 after
    } cases[] = {{"a second card moved", false, QStringLiteral("1,0"), QStringLiteral("11")},
                 {"a second card made the main one", true, QStringLiteral("0,1"), QStringLiteral("12")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back what the previous pass changed. Without it the second pass would find card 2
        // already in 12, with no change to make, and two history rows to read.
        Exec(QStringLiteral("DELETE FROM ZpEmpMove; DELETE FROM ZpDocs;"
                            "UPDATE ZpEmp SET Podr=11, FlgMain=CASE KeyEmp WHEN 1 THEN 1 ELSE 0 END;"
                            "UPDATE Employee SET SbdCode=11 WHERE keyemp=100"));
        play = [&] {
            FillOrder();
            Press(QWizard::NextButton);
            Type("ePodr", QStringLiteral("12"));
            if (c.makeMain)
                Click(Find<QCheckBox>(wizard, QStringLiteral("eFlgMain")));
            GoToTheEnd();
            Finish();
        };
        EXPECT_TRUE(Transfer(2));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(COALESCE(FlgMain,0)::text, ',' ORDER BY KeyEmp) FROM ZpEmp"
                                        " WHERE KeyEmp IN (1,2)")),
                  c.flags);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT Podr FROM ZpEmp WHERE KeyEmp=2")), QStringLiteral("12"));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT SbdCode FROM Employee WHERE keyemp=100")), c.person);
        // The row belongs to the card that was moved and shows its subdivision before the order;
        // losing the main flag gives card 1 no row of its own.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', KeyEmp, Podr) FROM ZpEmpMove")), QStringLiteral("2|11"));
    }
}

TEST_F(WizMoveTest, a_failing_last_insert_leaves_the_database_as_before_and_says_so)
{
    // Only inserts into ZpValPrz are refused, so the failure comes after other parts of the order
    // may already have been written, and the rollback has something to undo.
    Exec(QStringLiteral(
        "CREATE FUNCTION NoNewValues() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN RAISE EXCEPTION 'характеристики не принимаются'; END $$;"
        "CREATE TRIGGER NoNewValues BEFORE INSERT ON ZpValPrz FOR EACH ROW EXECUTE FUNCTION NoNewValues()"));
    const QString before = Untouched();
    play = [&] {
        FillOrder();
        // Without this tick the template's characteristic would not be written, the trigger would
        // never fire and the order would succeed.
        Click(Find<QCheckBox>(wizard, QStringLiteral("cbAdd")));
        Press(QWizard::NextButton);
        Type("ePodr", QStringLiteral("12"));
        GoToTheEnd();
        Finish();
        // The clerk sees why and may go back or cancel.
        EXPECT_TRUE(wizard->isVisible());
        EXPECT_EQ(wizard->currentId(), TFormWizMove::StepFinish);
        // Compared while the wizard is still open, which shows that the rollback came with the
        // failure; the same comparison after the cancel shows that leaving adds nothing.
        EXPECT_EQ(Untouched(), before);
        Press(QWizard::CancelButton);
    };
    EXPECT_TRUE(Transfer(1));
    EXPECT_TRUE(Told(QStringLiteral("характеристики не принимаются")))
        << dialogs_.MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(Untouched(), before);
}

TEST_F(WizMoveTest, a_transfer_dated_before_the_latest_one_is_refused_and_writes_nothing)
{
    // The earlier transfer is dated the 20th, ten days after the start typed in FillOrder. It goes
    // in before the digest is taken, so its row is part of the expected count.
    Exec(QStringLiteral("INSERT INTO ZpEmpMove (KeyEmp, DateMove, Podr) VALUES (1, DATE '2024-03-20', 10)"));
    const QString before = Untouched();
    play = [&] {
        FillOrder();
        Press(QWizard::NextButton);
        Type("ePodr", QStringLiteral("12"));
        GoToTheEnd();
        Finish();
        EXPECT_TRUE(wizard->isVisible());
        Press(QWizard::CancelButton);
    };
    EXPECT_TRUE(Transfer(1));
    EXPECT_TRUE(Told(QStringLiteral("Дата перевода не должна быть меньше дат предыдущих переводов")))
        << dialogs_.MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(Untouched(), before);
}

TEST_F(WizMoveTest, a_card_another_user_holds_is_refused_with_his_name)
{
    // The other user takes the lock before the clerk starts; 0 says that he got it, and without it
    // the refusal below could not happen.
    ASSERT_EQ(OtherLock(1), 0);
    const QString before = Untouched();
    EXPECT_TRUE(Transfer(1));
    // The wizard is absent from the list: the card's lock is asked for after the dialog of kinds
    // and before the wizard would open.
    EXPECT_EQ(opened, QStringList{QStringLiteral("FormAddDoc")});
    // Guards the calls of last() below, which need at least one message.
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().last().contains(QStringLiteral("petrov")))
        << dialogs_.MessageTexts().last().toStdString();
    EXPECT_EQ(Untouched(), before);
    // Released through the connection that took it, since the lock belongs to that session.
    petrov_->Connection().Exec(QStringLiteral("SELECT LwUnlockDoc('ZpEmp', '1')"));
}

TEST_F(WizMoveTest, a_card_changed_by_another_user_meanwhile_is_not_overwritten)
{
    int otherHeldLock = -1;
    play = [&] {
        FillOrder();
        Press(QWizard::NextButton);
        Type("ePodr", QStringLiteral("12"));
        GoToTheEnd();
        // While the clerk looks, another user's wizard wants the same card:
        // the card is held.
        otherHeldLock = OtherLock(0);
        // A change that takes no lock (a mass change of the list) comes
        // first: the clerk's transfer is refused, the change stays.
        Exec(QStringLiteral("UPDATE ZpEmp SET Kat=99 WHERE KeyEmp=1"));
        Finish();
        EXPECT_TRUE(wizard->isVisible());
        Press(QWizard::CancelButton);
    };
    EXPECT_TRUE(Transfer(1));
    EXPECT_NE(otherHeldLock, 0);
    EXPECT_TRUE(Told(QStringLiteral("изменил другой пользователь")))
        << dialogs_.MessageTexts().join(u'\n').toStdString();
    // The clerk's 12 was not written and the other user's 99 was not put back to the value the
    // wizard had read.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', Podr, Kat) FROM ZpEmp WHERE KeyEmp=1")),
              QStringLiteral("11|99"));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpDocs")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpEmpMove")), 0);
    // The lock went with the wizard.
    EXPECT_EQ(OtherLock(0), 0);
}

TEST_F(WizMoveTest, the_order_button_of_the_list_offers_every_kind_and_stands_on_the_transferred_card)
{
    // The rights are shared by the whole program, so the test starts from an empty set and grants
    // the one right it needs.
    ZpRights() = TZpRights();
    ZpRights().SetValue(TZpRights::TaskChange, true);
    // Clears the rights again on every way out, including an ASSERT that returns early. It is
    // declared before the list, so the list is destroyed while the rights are still set.
    const auto rights = qScopeGuard([] { ZpRights() = TZpRights(); });
    NoteKindsThenTransfer();
    PlayMoveTo12();
    TGridEmpCard list;
    list.IsChild = true;
    list.Execute();
    list.show();
    // Lets the list appear and lay itself out, because the test clicks real buttons and checks
    // that they are visible.
    QApplication::processEvents();
    TLwDataSet* rows = list.GetDataSet();
    ASSERT_NE(rows, nullptr);
    const int keyColumn = rows->FieldIndex(QStringLiteral("KeyEmp"));
    // Stands on card 1 by its key and not by its position, so the sort order of the list does not
    // matter.
    for (int row = 0; row < rows->RowCount(); ++row)
        if (rows->RowValue(row, keyColumn).toInt() == 1)
            rows->SetCurrentRow(row);
    ASSERT_EQ(list.CurrentKey(), 1);
    auto* order = list.findChild<QAction*>(QStringLiteral("BtnOrder"));
    ASSERT_NE(order, nullptr);
    // The action itself cannot be clicked with the mouse; the tool bar gives the button that
    // stands for it.
    QWidget* button = list.ButtonBar()->widgetForAction(order);
    ASSERT_TRUE(button && button->isVisible() && button->isEnabled());
    EXPECT_EQ(order->toolTip(), QStringLiteral("Добавить приказ"));
    // While the clerk's own card of the employee is open for a change, an
    // order would be overwritten when the card is saved: refused.
    QTest::mouseClick(list.ButtonBar()->widgetForAction(list.findChild<QAction*>(QStringLiteral("BtnChange"))),
                      Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(list.CardForm() && list.CardForm()->isVisible()) << dialogs_.MessageTexts().join(u'|').toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(Told(QStringLiteral("С этим документом вы уже работаете")));
    // Closing the clerk's card without saving takes away the reason for the refusal, so the same
    // click on the order button now works.
    list.CardForm()->reject();
    QApplication::processEvents();
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(opened, (QStringList{QStringLiteral("FormAddDoc"), QStringLiteral("FormWizMove")}));
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("Изменение характеристик"), QStringLiteral("Перевод"),
                                  QStringLiteral("Прием на работу"), QStringLiteral("Увольнение")}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Podr FROM ZpEmp WHERE KeyEmp=1")), QStringLiteral("12"));
    // The list has to show the new data and still stand on the same card, even though its row has
    // changed.
    EXPECT_EQ(list.CurrentKey(), 1);
}

TEST_F(WizMoveTest, the_order_button_of_the_card_offers_three_kinds_and_shows_the_transferred_card)
{
    ZpRights() = TZpRights();
    ZpRights().SetValue(TZpRights::CalcRun, true);
    const auto rights = qScopeGuard([] { ZpRights() = TZpRights(); });
    NoteKindsThenTransfer();
    PlayMoveTo12();
    // Declared before the card, which gets a pointer to it, so the record outlives the form.
    TZpEmpRec rec(QStringLiteral("PayDb"));
    ASSERT_TRUE(rec.ReadByKey(1));
    TEmpForm card;
    // The card holds the employee locked: its own order is not refused.
    card.LockEnabled = true;
    card.InitCard(kOpChange, &rec);
    card.show();
    QApplication::processEvents();
    QToolButton* button = card.BtnOrder();
    ASSERT_TRUE(button->isVisible() && button->isEnabled());
    EXPECT_EQ(button->toolTip(), QStringLiteral("Добавить приказ"));
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(opened, (QStringList{QStringLiteral("FormAddDoc"), QStringLiteral("FormWizMove")}));
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("Изменение характеристик"), QStringLiteral("Перевод"),
                                  QStringLiteral("Увольнение")}));
    EXPECT_EQ(podrInWizard, QStringLiteral("11"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Podr FROM ZpEmp WHERE KeyEmp=1")), QStringLiteral("12"));
    // The old subdivision is in the history once, so the transfer was written once although it was
    // started from an open card.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpEmpMove WHERE Podr=11")), 1);
    // The card shows what the transfer wrote.
    EXPECT_EQ(card.findChild<QLineEdit*>(QStringLiteral("ePodr"))->text(), QStringLiteral("12"));
    // The order is written: the card closes with "OK", keeping the
    // transfer, and lets the employee go.
    QTest::mouseClick(card.BtnOk(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(card.isVisible());
    // Read again after "OK": saving the form must not bring back the subdivision 11 it was opened
    // with.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Podr FROM ZpEmp WHERE KeyEmp=1")), QStringLiteral("12"));
    // Checks both sides of the lock: this program no longer counts the card as held, and the other
    // user would find it free.
    EXPECT_FALSE(IsDocLockedHere(QStringLiteral("ZpEmp"), QStringLiteral("1")));
    EXPECT_EQ(OtherLock(0), 0);
    // This value is shared by the forms of the class and outlives this one, so it is set to -1 for
    // the tests that follow.
    TEmpForm::LastPage() = -1;
}

TEST_F(WizMoveTest, a_transfer_dated_before_the_card_started_is_refused_and_writes_nothing)
{
    // The card now starts on the 15th, five days after the order's date. The digest is taken after
    // this change, so it describes the state that has to remain.
    Exec(QStringLiteral("UPDATE ZpEmp SET BegDate=DATE '2024-03-15' WHERE KeyEmp=1"));
    const QString before = Untouched();
    PlayMoveTo12();
    // The steps are copied out first, because play is assigned anew below; calling play from
    // inside the new lambda would make it call itself without end.
    const auto played = play;
    play = [&] {
        played();
        EXPECT_TRUE(wizard->isVisible());
        Press(QWizard::CancelButton);
    };
    EXPECT_TRUE(Transfer(1));
    EXPECT_TRUE(Told(QStringLiteral("Дата перевода не должна быть меньше даты приема на работу")))
        << dialogs_.MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(Untouched(), before);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpEmpMove")), 0);
}

TEST_F(WizMoveTest, the_gathered_tasks_are_written_after_the_connection_was_lost_and_opened_again)
{
    play = [this] {
        FillOrder();
        Press(QWizard::NextButton);
        Type("ePodr", QStringLiteral("12"));
        GoToTheEnd();
        // Makes sure that the tasks were gathered before the session is ended; otherwise the test
        // would not show what becomes of them.
        ASSERT_EQ(wizard->currentId(), TFormWizMove::StepFinish);
        // Ends the database session under the running wizard. The template's task, gathered in the
        // session's table, is lost there and has to be written from the wizard's own copy.
        KillClerkSession();
        // Two answers are queued in the order the questions come: this one confirms writing the
        // transfer, the next one agrees to connect again.
        dialogs_.AnswerMessage(mrYes);
        // "Соединимся снова?"
        dialogs_.AnswerMessage(mrYes);
        Press(QWizard::FinishButton);
        // The first press may end with the connection only restored; a wizard that is still open
        // gets a second one and must then close.
        if (wizard->isVisible())
            Finish();
        EXPECT_FALSE(wizard->isVisible());
    };
    EXPECT_TRUE(Transfer(1));
    EXPECT_TRUE(Told(QStringLiteral("Соединимся снова?")));
    const QString ord = Scalar(QStringLiteral("SELECT ID FROM ZpDocs"));
    // A single row is expected: writing again after the reconnection must neither lose the task
    // nor store it twice, and it must carry the key of the stored order.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(concat_ws('|', EmpCode, NuCode, pSum, OrdCode=%1), ',')"
                                    " FROM ZpZdn WHERE KeyZdn>100")
                         .arg(ord)),
              QStringLiteral("1|102|700|t"));
}
