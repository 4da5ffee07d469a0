/*
 * Drives the chart-of-accounts window, its cards and its dialogs with simulated keys and clicks,
 * then compares what the grid shows with what the tables hold. The fixture seeds one small chart
 * with balances and a posting, and the tests change it through the window or, as another clerk
 * would, through the admin connection. A test that expects a modal window registers steps in
 * ModalSteps and starts them before the key or menu item that opens it; the steps act inside the
 * window and store what they see for checks made after it closes. The current office, plan and
 * budget are settings outside the window, so they are set before the action that depends on them
 * and put back afterwards.
 */
#include "payroll/accounting/gui/gridplan.h"

#include "libmain/books/budgetref.h"
#include "libmain/books/cbcref.h"
#include "libmain/comp/fldcheckbox.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwspeedbutton.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "libmain/util/numbers.h"
#include "payroll/accounting/buhrefs.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/buhtables.h"
#include "payroll/accounting/gui/formbuhini.h"
#include "payroll/accounting/gui/formplan.h"
#include "payroll/accounting/gui/formplanost.h"
#include "payroll/accounting/gui/gridcngcbc.h"
#include "payroll/refs/coubranches.h"
#include "payroll/work/wgbkarm.h"
#include "tests/libmain/refs/gui/reflistwindows.h"
#include "tests/support/docholder.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// 20 with sub-accounts 20.1 (with 20.1.5), 20.2 and 20.7, active-passive
// with the source "ПД"; 21 marked as having sub-accounts but without any;
// the leaf 30 with a balance and a posting; the leaf 31 with a balance and
// none. Balances closed on 1 January 2024.
class ChartWindow : public RefListWindows {
protected:
    // The base class goes first because the seeding needs its admin connection. The schema is
    // reset before the inserts, so every test starts from the same rows whatever the previous one
    // did to them.
    void SetUp() override
    {
        RefListWindows::SetUp();
        arm.SetCurrent();
        ResetBuhSchema();
        // A clerk of the head office: the chart is maintained there.
        SetCurCou(kCityHeadCou);
        // The plan goes through empty to ПЛАН, the Plan_Id of the rows below. Account 22 belongs
        // to ДРУГОЙ and is there to show that a foreign plan's account stays out of the window and
        // of Chart().
        SetBuhCurrentPlan(QString());
        SetBuhCurrentPlan(QStringLiteral("ПЛАН"));
        // Balances are given to the accounts without sub-accounts, so what 20 shows must be summed
        // from below: 1234.5 on 20.2 plus 100 on 20.1.5 makes 1334.5. The one posting debits 30
        // and credits 20.2, which leaves 31 as the account with a balance but no posting. Several
        // tests count on these exact numbers, so a new row here can change their expectations.
        admin.Exec(QStringLiteral(
            "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, TypeBalance, SrcFin) VALUES"
            " ('ПЛАН','20','20','Основное',1,2,2), ('ПЛАН','20.1','1','Цех',1,2,2),"
            " ('ПЛАН','20.1.5','5','Участок',0,2,2), ('ПЛАН','20.2','2','Склад',0,2,2),"
            " ('ПЛАН','20.7','7','Седьмой',0,2,2), ('ПЛАН','21','21','Пустой',1,0,0),"
            " ('ПЛАН','30','30','Касса',0,0,1), ('ПЛАН','31','31','Расчеты',0,1,1),"
            " ('ДРУГОЙ','22','22','Чужой',0,0,0);"
            "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, CBC, Reg, DebBeg, CreBeg) VALUES"
            " ('ПЛАН','20.2','2024-01-01',1,'',20,1234.5,0), ('ПЛАН','20.1.5','2024-01-01',1,'',20,100,0),"
            " ('ПЛАН','30','2024-01-01',1,'',20,500,0), ('ПЛАН','31','2024-01-01',1,'',20,0,70);"
            "INSERT INTO BUHPROV (Plan_Id, DateReg, Deb, Cre, SumPrv, BudCode) VALUES"
            " ('ПЛАН','2024-02-01','30','20.2',10,1)"));
    }
    // Roughly SetUp backwards: the window is destroyed first, while the tables and settings it was
    // opened with still stand. The office and plan are then put back to neutral values and the
    // schema is reset before the base class closes down.
    void TearDown() override
    {
        list.reset();
        books.clear();
        a->RefList->Clear();
        SetCurCou(0);
        SetBuhCurrentPlan(QString());
        ResetBuhSchema();
        RefListWindows::TearDown();
    }
    // Creates the form class that the plan's reference names and hands it to OpenList, which takes
    // ownership through the unique_ptr; tests then use the pointer kept in list. The cast at the
    // end holds as long as that reference names TGridPlan or a descendant. Settings such as
    // SetCurCou or SetCurBudCode that a test wants the window to open with must be made before
    // this call.
    TGridPlan* Open()
    {
        // Opened to work in, as the menu opens it: not for choosing.
        auto* made = static_cast<TGridSpr*>(RefListClass(PlanRef()->GetListFormClass())(nullptr));
        OpenList(
            PlanRef(),
            [](TGridSpr& l) {
                // The set is read, changed and written back, so the other operations stay as the
                // form had them. With choosing switched off, Enter enters a level or opens a card,
                // which the tests below rely on.
                TActionSet ops = l.GetOperations();
                ops.reset(kOpSelect);
                l.SetOperations(ops);
            },
            std::unique_ptr<TGridSpr>(made));
        return static_cast<TGridPlan*>(list.get());
    }
    // Gives the plan's accounts as one string, each as Path:TypeSub:TypeBalance:SrcFin:Name, for
    // example "31:0:1:1:Расчеты". The "C" collation sorts by bytes whatever the database locale,
    // so 20, 20.1, 20.1.5 and 20.2 come in tree order. COALESCE matters because a null SrcFin
    // would make the whole entry null and string_agg would drop the account. Entries are parted by
    // a space, so " 30:" with its leading space matches the account 30 alone.
    QString Chart()
    {
        return admin
            .Exec(QStringLiteral("SELECT string_agg(Path || ':' || TypeSub || ':' || TypeBalance || ':'"
                                 " || COALESCE(SrcFin,0) || ':' || Name, ' ' ORDER BY Path COLLATE \"C\")"
                                 " FROM buhplan WHERE Plan_Id='ПЛАН'"))
            .ValueAt(0, 0)
            .toString();
    }
    // Gives the rows of buhost of all plans as Path:debit:credit, for example "31:0.00:70.00". The
    // cast to two decimals fixes the text form, so 0 always reads 0.00. An account with several
    // rows appears once for each row.
    QString Balances()
    {
        return admin
            .Exec(QStringLiteral("SELECT string_agg(Path || ':' || DebBeg::numeric(19,2) || ':'"
                                 " || CreBeg::numeric(19,2), ' ' ORDER BY Path COLLATE \"C\") FROM buhost"))
            .ValueAt(0, 0)
            .toString();
    }
    // Returns the text of one cell in the row with the given path. A missing row gives "нет"
    // instead of indexing with a negative row, so the comparison fails with a readable value.
    QString Cell(TGridPlan* l, const QString& path, const QString& column)
    {
        const int row = RowOf(l, path, QStringLiteral("Path"));
        return row < 0 ? QStringLiteral("нет") : l->GetDataSet()->RowText(row, l->GetDataSet()->FieldIndex(column));
    }
    // The balances page of the account's card, as the card shows it for
    // a clerk who may change balances.
    static void OpenBalances(TGridPlanOst_& page, TPlanRec& account, const QString& path)
    {
        // An ASSERT here leaves this helper but not the test that called it, which is why the
        // callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(ReadAccByPath(account, path));
        // The page is told that it is a child, which account it belongs to and what it may do
        // before Execute loads it. It receives the address of the caller's record, so that record
        // has to live as long as the page.
        page.IsChild = true;
        page.SetMasterRecord(&account);
        page.SetOperations(ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpSort}));
        page.Execute();
        // Lets the events queued by opening run, so that the caller finds the page settled before
        // it sends keys.
        QApplication::processEvents();
    }
    // Runs the item of "Сервис" as the clerk picks it.
    static void Service(TGridPlan* l, const char* name)
    {
        // The item is looked up by object name, so renaming the action breaks the tests even if
        // its caption stays. The ASSERT stops before a null pointer is triggered.
        QAction* item = l->ServiceItem(QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        item->trigger();
    }
    TWgbkArm arm{QStringList{QStringLiteral("wagebook")}};
};

} // namespace

// Goes two levels down and back up, once by Ctrl+PageDown and once by Enter, and checks at each
// stop the rows, the level's path and the row the grid stands on.
TEST_F(ChartWindow, the_clerk_walks_the_tree_in_and_out_and_sees_the_balances)
{
    TGridPlan* l = Open();
    EXPECT_EQ(Shown(l, QStringLiteral("Path")),
              (QStringList{QStringLiteral("20"), QStringLiteral("21"), QStringLiteral("30"), QStringLiteral("31")}));
    // The sum of two levels: 1234.5 from 20.2 and 100 from 20.1.5, which is not a direct child of
    // 20.
    EXPECT_EQ(Cell(l, QStringLiteral("20"), QStringLiteral("DebBeg")),
              FormatDisplayNumber(FormatMoneyDisplay(), 1334.5));
    EXPECT_EQ(Cell(l, QStringLiteral("31"), QStringLiteral("CreBeg")), FormatDisplayNumber(FormatMoneyDisplay(), 70));
    // The stored 2 in TypeBalance and the stored 2 in SrcFin are shown as words, not as numbers.
    EXPECT_EQ(Cell(l, QStringLiteral("20"), QStringLiteral("TypeBalance")), QStringLiteral("А/П"));
    EXPECT_EQ(Cell(l, QStringLiteral("20"), QStringLiteral("SrcFin")), QStringLiteral("ПД"));
    // At the top there is no level to leave, so the button must be off.
    EXPECT_FALSE(l->BtnCloseLevel()->isEnabled());

    // The key acts on the current row, so the row is clicked first.
    ClickRow(l, QStringLiteral("20"), QStringLiteral("Path"));
    QTest::keyClick(l->Grid(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(l->ZoomPath, QStringLiteral("20"));
    // An open level starts with the account itself, followed by its direct children; 20.1.5 lies
    // one level deeper and is not listed.
    EXPECT_EQ(Shown(l, QStringLiteral("Path")), (QStringList{QStringLiteral("20"), QStringLiteral("20.1"),
                                                             QStringLiteral("20.2"), QStringLiteral("20.7")}));
    EXPECT_EQ(l->windowTitle(), QStringLiteral("План счетов по счету: 20"));

    ClickRow(l, QStringLiteral("20.1"), QStringLiteral("Path"));
    // On an account marked as having sub-accounts Enter goes into the level, as Ctrl+PageDown
    // does, instead of opening the card.
    QTest::keyClick(l->Grid(), Qt::Key_Return);
    EXPECT_EQ(Shown(l, QStringLiteral("Path")), (QStringList{QStringLiteral("20.1"), QStringLiteral("20.1.5")}));
    QTest::keyClick(l->Grid(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(l->ZoomPath, QStringLiteral("20"));
    // Leaving a level puts the grid on the account that was just left, so that the clerk does not
    // lose the place.
    EXPECT_EQ(CurrentShifr(l, QStringLiteral("Path")), QStringLiteral("20.1"));
    QTest::keyClick(l->Grid(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_TRUE(l->ZoomPath.isEmpty());
    EXPECT_EQ(CurrentShifr(l, QStringLiteral("Path")), QStringLiteral("20"));

    Shot(*l, "gridplan");
}

// The children of 20 end in 1, 2 and 7. The proposed number is one more than the largest, 8, and
// not the first gap, 3.
TEST_F(ChartWindow, an_account_added_inside_a_level_takes_the_next_number_and_the_parents_kind)
{
    TGridPlan* l = Open();
    ClickRow(l, QStringLiteral("20"), QStringLiteral("Path"));
    QTest::keyClick(l->Grid(), Qt::Key_PageDown, Qt::ControlModifier);
    // What the card shows is copied into these variables inside the step and checked after it has
    // closed. The starting value -1 cannot be mistaken for the expected kind.
    ModalSteps user;
    QString caption;
    QString proposed;
    int kind = -1;
    user.Then(QStringLiteral("FormPlan"), [&](QWidget* w) {
        auto* card = static_cast<TFormPlan*>(w);
        caption = card->windowTitle();
        proposed = card->EShifr()->text();
        kind = card->ETypeBalance()->currentIndex();
        // Quotes, a semicolon, dashes, a backslash and a Cyrillic letter in one name: the text
        // must reach the table exactly as typed.
        Type(card->EName(), QStringLiteral("Новый 'счет'; -- \\ Ж"));
        Shot(*card, "formplan");
        PressOk(card);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    // An ASSERT and not an EXPECT: if the card never opened, the variables below would still hold
    // their starting values and the further failures would mislead.
    ASSERT_EQ(user.Done(), 1);
    EXPECT_TRUE(caption.startsWith(QStringLiteral("Субсчет счета 20"))) << caption.toStdString();
    EXPECT_EQ(proposed, QStringLiteral("8"));
    EXPECT_EQ(kind, 2);
    // 20.8 has no sub-accounts of its own (0) and takes kind 2 and source 2 from its parent 20.
    // The spaces on both sides make the match cover the whole entry, so the name can have nothing
    // added at its end.
    EXPECT_TRUE(Chart().contains(QStringLiteral(" 20.8:0:2:2:Новый 'счет'; -- \\ Ж ")));
    EXPECT_EQ(CurrentShifr(l, QStringLiteral("Path")), QStringLiteral("20.8"));
}

// A clerk whom the administrator granted no head RUZ (here the database's
// one accounting centre, RUZ 1) sees the chart but adds and deletes no
// account: no "Добавить" nor "Удалить", and Ins and Del open no card.
TEST_F(ChartWindow, outside_the_head_ruz_the_chart_only_shows_its_accounts)
{
    // SetUp has already chosen the head office, so this overrides it before the window is opened.
    SetCurCou(1);
    TGridPlan* l = Open();
    const QString before = Chart();
    // Either way of withholding the operation is accepted: the action may be absent or it may be
    // disabled.
    for (const char* name : {"BtnAdd", "BtnDelete"}) {
        auto* action = l->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_TRUE(!action || !action->isEnabled()) << name;
    }
    ClickRow(l, QStringLiteral("31"), QStringLiteral("Path"));
    ModalSteps user;
    const auto leave = [](QWidget* card) { QTest::keyClick(card, Qt::Key_Escape); };
    // Two steps wait, one for each key. Neither is expected to run, but a card that did open would
    // be closed by Escape and counted, so the test would fail on the count below instead of being
    // stuck in a modal window.
    user.Then(QStringLiteral("FormPlan"), leave).Then(QStringLiteral("FormPlan"), leave);
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    QTest::keyClick(l->Grid(), Qt::Key_Delete);
    EXPECT_EQ(user.Done(), 0);
    EXPECT_EQ(Chart(), before);
    EXPECT_GE(RowOf(l, QStringLiteral("31"), QStringLiteral("Path")), 0);
}

// Outside the head RUZ "Изменить" (Enter) opens an account for its
// balances: the account's own fields show what it is and take nothing, so
// that no save drops a change the user typed; the account is as it was.
TEST_F(ChartWindow, outside_the_head_ruz_an_opened_account_shows_its_own_fields_read_only)
{
    // Set before Open, as the window must be opened by a clerk outside the head office.
    SetCurCou(1);
    TGridPlan* l = Open();
    const QString before = Chart();
    ClickRow(l, QStringLiteral("31"), QStringLiteral("Path"));
    ModalSteps user;
    QStringList editable;
    QString name;
    int mode = -1;
    user.Then(QStringLiteral("FormPlan"), [&](QWidget* w) {
        auto* card = static_cast<TFormPlan*>(w);
        mode = card->Mode();
        // The names of the enabled fields are collected instead of checked one by one, so that a
        // failure lists every field that wrongly takes input.
        for (QWidget* field :
             std::initializer_list<QWidget*>{card->EShifr(), card->EName(), card->ETypeSub(), card->ETypeBalance(),
                                             card->ETypeSaldo(), card->EByCosgu(), card->ESrcFin()})
            if (field->isEnabled())
                editable << field->objectName();
        // Typing into the field must have no effect, so the name read back is still the stored
        // one. Reading it from the card shows this separately from what the save does later.
        Type(card->EName(), QStringLiteral("Чужое название"));
        name = card->EName()->text();
        PressOk(card);
        // If OK left the card open, F10 closes it, so the key press that opened the card can
        // return and the checks can run.
        if (card->isVisible())
            QTest::keyClick(card, Qt::Key_F10);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Return);
    ASSERT_EQ(user.Done(), 1);
    // Opened for a change (of the balances), not merely for viewing.
    EXPECT_EQ(mode, kOpChange);
    EXPECT_TRUE(editable.isEmpty()) << editable.join(u',').toStdString();
    EXPECT_EQ(name, QStringLiteral("Расчеты"));
    EXPECT_EQ(Chart(), before);
}

// In the head RUZ the same card takes the account's name.
TEST_F(ChartWindow, in_the_head_ruz_an_opened_account_takes_its_new_name)
{
    TGridPlan* l = Open();
    ClickRow(l, QStringLiteral("31"), QStringLiteral("Path"));
    ModalSteps user;
    user.Then(QStringLiteral("FormPlan"), [&](QWidget* w) {
        auto* card = static_cast<TFormPlan*>(w);
        EXPECT_TRUE(card->EName()->isEnabled());
        // The number stays closed on the card even in the head office; an existing account is
        // renumbered by the NChgAcc item of the service menu.
        EXPECT_FALSE(card->EShifr()->isEnabled());
        Type(card->EName(), QStringLiteral("Расчеты с персоналом"));
        PressOk(card);
        if (card->isVisible())
            QTest::keyClick(card, Qt::Key_F10);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Return);
    ASSERT_EQ(user.Done(), 1);
    // The three values before the name are still 0, 1 and 1 as seeded, so the save changed nothing
    // but the name.
    EXPECT_TRUE(Chart().contains(QStringLiteral("31:0:1:1:Расчеты с персоналом"))) << Chart().toStdString();
}

// Checks the number field at two moments: while typing, where a point is not taken, and on OK,
// where a point or a number already used in the level is refused.
TEST_F(ChartWindow, the_card_refuses_a_point_and_a_number_a_sibling_has)
{
    TGridPlan* l = Open();
    ClickRow(l, QStringLiteral("20"), QStringLiteral("Path"));
    QTest::keyClick(l->Grid(), Qt::Key_PageDown, Qt::ControlModifier);
    const QString before = Chart();
    ModalSteps user;
    QString typed;
    QStringList messages;
    bool stayed = true;
    user.Then(QStringLiteral("FormPlan"), [&](QWidget* w) {
        auto* card = static_cast<TFormPlan*>(w);
        // The field drops the typed point and keeps the digits, so "9.5" becomes "95".
        Type(card->EShifr(), QStringLiteral("9.5"));
        typed = card->EShifr()->text();
        // Pasted text keeps its point.
        card->EShifr()->setText(QStringLiteral("5.1"));
        PressOk(card);
        messages = dialogs.MessageTexts();
        // 20.7 is already in this level, so 7 is a valid number that a sibling holds.
        Type(card->EShifr(), QStringLiteral("7"));
        PressOk(card);
        // The recorder keeps earlier messages, so this list holds both refusals in the order in
        // which they appeared.
        messages = dialogs.MessageTexts();
        stayed = card->isVisible();
        // Leaves the card without saving, which is why the chart must equal the copy taken before.
        QTest::keyClick(card, Qt::Key_F10);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    ASSERT_EQ(user.Done(), 1);
    EXPECT_EQ(typed, QStringLiteral("95"));
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Недопустимая точка"), QStringLiteral("Такой счет уже есть!")}));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(Chart(), before);
}

// Tries to delete three accounts in turn: one with sub-accounts, one with a posting and one with
// nothing but a balance. Only the last goes, so a balance by itself does not hold an account.
TEST_F(ChartWindow, an_account_with_sub_accounts_or_postings_is_not_deleted)
{
    TGridPlan* l = Open();
    // An empty message marks the case in which the deletion must succeed.
    const struct {
        const char* path;
        const char* message;
    } cases[] = {{"20", "Есть субсчета!"}, {"30", "Есть проводки!"}, {"31", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Messages pile up over the test, so they are cleared to keep one case's refusal from
        // counting for the next.
        dialogs.Clear();
        ClickRow(l, QString::fromUtf8(c.path), QStringLiteral("Path"));
        ModalSteps user;
        user.Then(QStringLiteral("FormPlan"), [&](QWidget* w) {
            auto* card = static_cast<TFormPlan*>(w);
            PressOk(card);
            // A refused card stays open and has to be closed here; after a successful deletion it
            // is already gone.
            if (card->isVisible())
                QTest::keyClick(card, Qt::Key_F10);
        });
        user.Start();
        QTest::keyClick(l->Grid(), Qt::Key_Delete);
        ASSERT_EQ(user.Done(), 1);
        const bool refused = *c.message != 0;
        EXPECT_EQ(dialogs.MessageTexts().contains(QString::fromUtf8(c.message)), refused);
        // The colon ends the path, so "20:" is found only while the account 20 itself exists, not
        // because of 20.1 or 20.2.
        EXPECT_EQ(Chart().contains(QString::fromUtf8(c.path) + u':'), refused);
    }
    // The balances went with the account.
    EXPECT_FALSE(Balances().contains(QStringLiteral("31:")));
}

// Does the same thing twice, first leaving the card and then saving it. The order matters: the
// first pass must leave 31 as it was for the second, while a saved pass removes the balance and
// turns 31 into an account with sub-accounts.
TEST_F(ChartWindow, sub_accounts_ticked_on_a_card_remove_the_balances_only_when_saved)
{
    TGridPlan* l = Open();
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save);
        ClickRow(l, QStringLiteral("31"), QStringLiteral("Path"));
        ModalSteps user;
        QString credit;
        user.Then(QStringLiteral("FormPlan"), [&](QWidget* w) {
            auto* card = static_cast<TFormPlan*>(w);
            // Read before the box is ticked, so it shows the stored credit of 70 and not what
            // ticking may do to the field.
            credit = card->ECre()->text();
            card->ETypeSub()->setFocus();
            // Space toggles the box as the clerk would from the keyboard, which needs the focus
            // set just before.
            QTest::keyClick(card->ETypeSub(), Qt::Key_Space);
            if (save)
                PressOk(card);
            else
                QTest::keyClick(card, Qt::Key_F10);
        });
        user.Start();
        QTest::keyClick(l->Grid(), Qt::Key_Return);
        ASSERT_EQ(user.Done(), 1);
        EXPECT_EQ(credit, FormatDisplayNumber(QStringLiteral("#,##0.00"), 70));
        // Neither leaving nor saving may raise a message, so the loss of the balances comes
        // without a question.
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << dialogs.MessageTexts().join(u'|').toStdString();
        // After leaving, the row of 70 is still there; after saving it is gone and the account's
        // TypeSub has become 1.
        EXPECT_EQ(Balances().contains(QStringLiteral("31:0.00:70.00")), !save);
        EXPECT_EQ(Chart().contains(QStringLiteral("31:1:1")), save);
    }
}

TEST_F(ChartWindow, an_account_another_clerk_holds_opens_for_viewing_with_the_holders_name)
{
    // The lock is held on the record's Code, which the seeding does not set, so it is read from
    // the table.
    const QString code =
        admin.Exec(QStringLiteral("SELECT Code FROM buhplan WHERE Path='31'")).ValueAt(0, 0).toString();
    // Holds the record in another user's name. It must be in place before the card is opened, and
    // it lasts until the end of the test because holder is a local.
    DocHolder holder(admin, db.Params(), QStringLiteral("Петрова"));
    holder.Lock(QStringLiteral("buhplan"), QStringLiteral("%1").arg(code), QStringLiteral("БУХ2"),
                QStringLiteral("Счет :31"));
    TGridPlan* l = Open();
    ClickRow(l, QStringLiteral("31"), QStringLiteral("Path"));
    ModalSteps user;
    int mode = 0;
    user.Then(QStringLiteral("FormPlan"), [&](QWidget* w) {
        auto* card = static_cast<TFormPlan*>(w);
        mode = card->Mode();
        // The step only notes the mode and leaves; nothing is typed, as the card is open for
        // viewing.
        QTest::keyClick(card, Qt::Key_F10);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Return);
    ASSERT_EQ(user.Done(), 1);
    // Guards the call of first() below, which needs a list that is not empty.
    ASSERT_FALSE(dialogs.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs.MessageTexts().first().contains(QStringLiteral("Петрова")))
        << dialogs.MessageTexts().first().toStdString();
    EXPECT_EQ(mode, kOpView);
}

// Four operations run in one test, each on what the previous one left: 30 is split and folded
// back, the sub-accounts of 20 are copied to 21, and then the balances of 20 are cleared.
TEST_F(ChartWindow, the_service_menu_splits_folds_copies_and_clears)
{
    TGridPlan* l = Open();
    // Splitting an account that already has sub-accounts is refused.
    ClickRow(l, QStringLiteral("20"), QStringLiteral("Path"));
    Service(l, "NAddSub");
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Счет:20 уже с субсчетами")});

    dialogs.Clear();
    ClickRow(l, QStringLiteral("30"), QStringLiteral("Path"));
    // Each dialog gets its own ModalSteps, so that its count starts from zero.
    ModalSteps split;
    QString info;
    split.Then(QStringLiteral("FormNewSub"), [&](QWidget* w) {
        auto* dialog = static_cast<TFormNewSub*>(w);
        info = dialog->LInfo()->text();
        Shot(*dialog, "formnewsub");
        PressOk(dialog);
    });
    split.Start();
    Service(l, "NAddSub");
    ASSERT_EQ(split.Done(), 1);
    EXPECT_EQ(info, QStringLiteral("При нажатии на кнопку \"Добавить\" создастся субсчет \"30.0\" и счет \"30\" в"
                                   " проводках и документах заменится на этот субсчет \"30.0\""));
    // The balance of 500 has moved to the new sub-account, and the posting's debit below follows
    // it, since an account with sub-accounts holds neither itself.
    EXPECT_TRUE(Balances().contains(QStringLiteral("30.0:500.00:0.00")));
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT Deb FROM BUHPROV")).ValueAt(0, 0).toString(), QStringLiteral("30.0"));

    // Folded back, the balance is the sum of the sub-accounts'.
    dialogs.AnswerMessage(mrYes);
    // No row is clicked in between: this counts on the grid still standing on 30 after the split.
    // The answer to the confirmation is prepared beforehand because the question comes up inside
    // this call.
    Service(l, "NDelSub");
    // "30:" cannot match "30.0:", so this shows the sum on the folded account itself; with one
    // sub-account it is the same 500.
    EXPECT_TRUE(Balances().contains(QStringLiteral("30:500.00:0.00")));
    EXPECT_FALSE(Balances().contains(QStringLiteral("30.0:")));
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT Deb FROM BUHPROV")).ValueAt(0, 0).toString(), QStringLiteral("30"));

    // Copying onto the same account is refused in the dialog.
    dialogs.Clear();
    ClickRow(l, QStringLiteral("20"), QStringLiteral("Path"));
    ModalSteps copy;
    QStringList copyMessages;
    copy.Then(QStringLiteral("FormCopyAcc"), [&](QWidget* w) {
        auto* dialog = static_cast<TFormCopyAcc*>(w);
        // OK without typing is refused, so the dialog opens with the source account as its
        // proposed target.
        PressOk(dialog);
        copyMessages = dialogs.MessageTexts();
        // 21 is marked as having sub-accounts but has none, which makes it a target with no number
        // in the way.
        Type(dialog->ENew(), QStringLiteral("21"));
        PressOk(dialog);
    });
    copy.Start();
    Service(l, "NCopySubAcc");
    ASSERT_EQ(copy.Done(), 1);
    EXPECT_EQ(copyMessages, QStringList{QStringLiteral("Одинаковые счета")});
    // The copied tree keeps its shape: 20.1 becomes 21.1 and the deeper 20.1.5 becomes 21.1.5,
    // each with its own type, kind, source and name.
    EXPECT_TRUE(Chart().contains(QStringLiteral(" 21.1:1:2:2:Цех 21.1.5:0:2:2:Участок 21.2:0:2:2:Склад")));

    // Clearing keeps the rows with zero amounts.
    ClickRow(l, QStringLiteral("20"), QStringLiteral("Path"));
    dialogs.AnswerMessage(mrYes);
    Service(l, "nClearOst");
    // Both rows stand next to each other in one match, so the rows of 20.1.5 and 20.2 are still
    // there and there is no other row between them.
    EXPECT_TRUE(Balances().contains(QStringLiteral("20.1.5:0.00:0.00 20.2:0.00:0.00")));
    // The grid must show the new sum without being reopened by the test.
    EXPECT_EQ(Cell(l, QStringLiteral("20"), QStringLiteral("DebBeg")), FormatDisplayNumber(FormatMoneyDisplay(), 0));
}

// The card has read the account before the step runs, so the update made inside the step is newer
// than what the card holds. The save must notice this, refuse and leave the other clerk's name in
// place.
TEST_F(ChartWindow, a_change_another_clerk_saved_meanwhile_is_not_overwritten)
{
    TGridPlan* l = Open();
    ClickRow(l, QStringLiteral("31"), QStringLiteral("Path"));
    ModalSteps user;
    bool stayed = false;
    user.Then(QStringLiteral("FormPlan"), [&](QWidget* w) {
        auto* card = static_cast<TFormPlan*>(w);
        Type(card->EName(), QStringLiteral("Мое название"));
        // The other clerk saves first.
        admin.Exec(QStringLiteral("UPDATE buhplan SET Name='Петрова' WHERE Path='31'"));
        PressOk(card);
        // The refused card must stay open, so that the clerk does not lose what was typed.
        stayed = card->isVisible();
        if (stayed)
            QTest::keyClick(card, Qt::Key_F10);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Return);
    ASSERT_EQ(user.Done(), 1);
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(dialogs.MessageTexts().isEmpty());
    EXPECT_TRUE(Chart().contains(QStringLiteral("31:0:1:1:Петрова")));
}

TEST_F(ChartWindow, the_balances_page_keeps_the_kbk_row_the_sum_of_its_kosgu_rows)
{
    // The row with an empty COSGU is the total for its CBC and the row with 212 is a part of it.
    // The total is seeded as 40 although the part is 60, so the result tells a total summed anew
    // (100 + 60 = 160) from one merely increased (40 + 100 = 140).
    admin.Exec(QStringLiteral(
        "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, TypeBalance, ByCosgu) VALUES"
        " ('ПЛАН','40','40','Расчеты',1,0,0), ('ПЛАН','40.1','1','По КОСГУ',0,0,1);"
        "INSERT INTO BuhCOSGU (Shifr, Name) VALUES ('211','Заработная плата'), ('212','Прочие');"
        "INSERT INTO BuhCOSGUByPlan (Plan_Id, Path, COSGU, Deb, Cre) VALUES ('ПЛАН','40.1','211',' ',' '),"
        " ('ПЛАН','40.1','212',' ',' ');"
        "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, CBC, COSGU, Reg, DebBeg, CreBeg) VALUES"
        " ('ПЛАН','40.1','2024-01-01',1,'К','',20,40,0), ('ПЛАН','40.1','2024-01-01',1,'К','212',20,60,0)"));
    // The clerk works in budget 1.
    SetCurBudCode(1);
    // The card's page, as the card shows it for 40.1.
    TPlanRec account;
    // Declared after the record so that it is destroyed first: it was given the record's address.
    TGridPlanOst_ page;
    ASSERT_NO_FATAL_FAILURE(OpenBalances(page, account, QStringLiteral("40.1")));
    ModalSteps user;
    user.Then(QStringLiteral("FormPlanOst"), [&](QWidget* w) {
        auto* ost = static_cast<TFormPlanOst*>(w);
        Type(ost->EDebBeg(), QStringLiteral("100"));
        Type(ost->ECbc(), QStringLiteral("К"));
        Type(ost->ECosgu(), QStringLiteral("211"));
        Shot(*ost, "formplanost");
        PressOk(ost);
    });
    user.Start();
    // The key has to reach the grid, which is where Insert opens the card for a new balance.
    page.Grid()->setFocus();
    QTest::keyClick(page.Grid(), Qt::Key_Insert);
    // The budget is put back before the next ASSERT, because a failed ASSERT leaves the test at
    // once and would skip a reset placed at the end.
    SetCurBudCode(0);
    ASSERT_EQ(user.Done(), 1);
    Shot(page, "gridplanost");
    QStringList shown;
    for (int row = 0; row < page.GetDataSet()->RowCount(); ++row)
        shown << page.GetDataSet()->RowText(row, page.GetDataSet()->FieldIndex(QStringLiteral("CBC")));
    // The total row comes first with the plain code; its two parts follow, their code indented by
    // two spaces.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("К"), QStringLiteral("  К"), QStringLiteral("  К")}));
    // Sorting by COSGU puts the empty code first: the total 160, then the new 100 for 211 and the
    // untouched 60 for 212.
    EXPECT_EQ(admin
                  .Exec(QStringLiteral("SELECT string_agg(CBC || ':' || COSGU || ':' || DebBeg::numeric(19,0), ' '"
                                       " ORDER BY COSGU) FROM buhost WHERE Path='40.1'"))
                  .ValueAt(0, 0)
                  .toString(),
              QStringLiteral("К::160 К:211:100 К:212:60"));
}

TEST_F(ChartWindow, the_balance_cards_kbk_button_takes_the_first_20_characters_of_the_code_chosen_in_the_book)
{
    // The first code has 23 characters, so three of them have to be cut off. Its name carries
    // quotes, doubled here because they stand inside an SQL string.
    admin.Exec(QStringLiteral("INSERT INTO CBCRef (Shifr, Name) VALUES ('12345678901234567890123','Длинный ''код'''),"
                              " ('К','Короткий')"));
    SetCurBudCode(1);
    TPlanRec account;
    TGridPlanOst_ page;
    ASSERT_NO_FATAL_FAILURE(OpenBalances(page, account, QStringLiteral("31")));
    QString shown;
    ModalSteps user;
    user.Then(QStringLiteral("FormPlanOst"), [&](QWidget* w) {
        auto* ost = static_cast<TFormPlanOst*>(w);
        Type(ost->ECreBeg(), QStringLiteral("25"));
        ASSERT_NE(ost->ECbc()->Button(), nullptr);
        // The click opens the book as a second modal window, so the next step runs while this one
        // waits here. The text is read after the book has closed and has put its code into the
        // field.
        QTest::mouseClick(ost->ECbc()->Button(), Qt::LeftButton);
        shown = ost->ECbc()->text();
        PressOk(ost);
    });
    // Registered second because the book opens from within the first step.
    user.Then(QStringLiteral("GridCbcRef"), [](QWidget* w) {
        auto* l = static_cast<TGridSpr*>(w);
        ClickRow(l, QStringLiteral("12345678901234567890123"));
        QTest::keyClick(l->Grid(), Qt::Key_Return);
    });
    user.Start();
    page.Grid()->setFocus();
    QTest::keyClick(page.Grid(), Qt::Key_Insert);
    SetCurBudCode(0);
    // Both windows must have been handled: the balance card and the book it opened.
    ASSERT_EQ(user.Done(), 2);
    EXPECT_EQ(shown, QStringLiteral("12345678901234567890"));
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << dialogs.MessageTexts().join(u'|').toStdString();
    // The seeded row without a code keeps its 70, and the new row of 25 carries the shortened
    // code, so the two were not merged.
    EXPECT_EQ(admin
                  .Exec(QStringLiteral("SELECT string_agg(COALESCE(CBC,'') || ':' || CreBeg::numeric(19,0), ' '"
                                       " ORDER BY CBC) FROM buhost WHERE Path='31'"))
                  .ValueAt(0, 0)
                  .toString(),
              QStringLiteral(":70 12345678901234567890:25"));
    // No restriction may remain on the book after the choice, or its next opening would show fewer
    // codes.
    EXPECT_TRUE(RefByNumber(kCbcRefNumber)->FixedWhere.isEmpty());
}

TEST_F(ChartWindow, the_filter_breaks_the_balances_down_by_kbk_and_its_expanded_form_stays_for_the_next_opening)
{
    // Gives 30 two balances under different codes, 500 for К1 and 200 for К2, so that its own row
    // shows 700 and the breakdown has something to split.
    admin.Exec(QStringLiteral("UPDATE buhost SET CBC='К1' WHERE Path='30';"
                              "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, CBC, Reg, DebBeg, CreBeg) VALUES"
                              " ('ПЛАН','30','2024-01-01',1,'К2',20,200,0)"));
    TGridPlan* l = Open();
    ASSERT_NE(l->FltWithCbc(), nullptr);
    // What the clerk ticks in the filter dialog before its OK.
    l->FltWithCbc()->SetRowText(0, QStringLiteral("Да"));
    // A filter needs both its value and its switch: the text says "Да" and IsOn makes it count.
    l->FltWithCbc()->SetIsOn(true);
    l->FltZoomed()->SetRowText(0, QStringLiteral("Да"));
    l->FltZoomed()->SetIsOn(true);
    ModalSteps user;
    user.Then(QStringLiteral("FltForm"), [](QWidget* w) {
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
    });
    user.Start();
    // Shows the filter dialog, which the step above confirms, and reports whether it was
    // confirmed. The rows do not follow until Reopen.
    ASSERT_TRUE(l->AskFilter());
    ASSERT_EQ(user.Done(), 1);
    l->Reopen();
    // Expanded: the whole chart; 30 followed by its КБК rows, named by the
    // code, with no number of their own.
    QStringList rows;
    // Each row is joined as path/name/debit, so one search checks three columns. A row of the
    // breakdown has an empty path and therefore starts with the slash.
    TLwDataSet* data = l->GetDataSet();
    for (int row = 0; row < data->RowCount(); ++row)
        rows << data->RowText(row, data->FieldIndex(QStringLiteral("Path"))) + u'/'
                    + data->RowText(row, data->FieldIndex(QStringLiteral("Name"))) + u'/'
                    + data->RowText(row, data->FieldIndex(QStringLiteral("DebBeg")));
    const auto money = [](double sum) { return FormatDisplayNumber(FormatMoneyDisplay(), sum); };
    const int at = int(rows.indexOf(QStringLiteral("30/Касса/") + money(700)));
    ASSERT_GE(at, 0) << rows.join(u'|').toStdString();
    // Taking two entries right after 30 checks that the code rows stand directly under their
    // account and in code order. If there are fewer rows, mid returns a shorter list and the
    // comparison fails without reading past the end.
    EXPECT_EQ(rows.mid(at + 1, 2),
              (QStringList{QStringLiteral("/К1/") + money(500), QStringLiteral("/К2/") + money(200)}));
    EXPECT_TRUE(rows.contains(QStringLiteral("20.1.5/Участок/") + money(100))) << rows.join(u'|').toStdString();
    Shot(*l, "gridplan_cbc");
    // The chart opens expanded from now on.
    EXPECT_TRUE(PlanRef()->Expanded);
    // The first window is destroyed before another is opened, so the expanded form can come only
    // from the reference, not from the old window.
    list.reset();
    l = Open();
    EXPECT_TRUE(l->Expanded());
    EXPECT_TRUE(Shown(l, QStringLiteral("Path")).contains(QStringLiteral("20.1.5")));
    // The flag belongs to the reference and outlives the window, while other tests expect the
    // chart to open at its top level.
    PlanRef()->Expanded = false;
}

// The menu item must be hidden here, so the script is written by calling the method directly.
TEST_F(ChartWindow, the_account_script_goes_into_the_file_the_clerk_names_and_only_in_maintenance)
{
    TGridPlan* l = Open();
    EXPECT_FALSE(l->ServiceItem(QStringLiteral("NSqlAcc"))->isVisible());
    ClickRow(l, QStringLiteral("20"), QStringLiteral("Path"));
    QTemporaryDir folder;
    // The name has a space, Cyrillic letters and no extension; the file is then looked for with
    // .sql added to it.
    const QString file = folder.filePath(QStringLiteral("счет 20"));
    // The answer is prepared first, because the file is asked for inside the call.
    dialogs.AnswerFile(file);
    l->WriteAccountScript();
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Ok")});
    QFile written(file + QStringLiteral(".sql"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(written.readAll());
    // One insert for each account of the tree of 20: 20, 20.1, 20.1.5, 20.2 and 20.7. The name of
    // 30, checked below, must not appear.
    EXPECT_EQ(script.count(QStringLiteral("INSERT INTO buhplan")), 5) << script.toStdString();
    EXPECT_TRUE(script.contains(QStringLiteral("'Участок'")));
    EXPECT_FALSE(script.contains(QStringLiteral("'Касса'")));
}

namespace {

// Clicks the cell of the field on the row, as the clerk does before a key.
void ClickCell(TGridTools* l, int row, const QString& field)
{
    // The column is found by its field name, ignoring case, because its position in the grid need
    // not match the field's position in the data. It stays -1 if the grid has no such column.
    int column = -1;
    for (int c = 0; c < l->Grid()->GridModel()->ColumnCount(); ++c)
        if (l->Grid()->GridModel()->Column(c)->fieldName.compare(field, Qt::CaseInsensitive) == 0)
            column = c;
    ASSERT_GE(column, 0) << field.toStdString();
    // visualRect counts in the viewport's coordinates, so the click goes to the viewport and not
    // to the grid around it. The cell has to be in view for its centre to be hit.
    const QRect cell = l->Grid()->visualRect(l->Grid()->model()->index(row, column));
    QTest::mouseClick(l->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    // Confirms that the click made this row current; the key that follows would otherwise act on
    // another row.
    ASSERT_EQ(l->GetDataSet()->CurrentRow(), row);
}

} // namespace

// Offers three numbers in one dialog: a sub-account of 30 itself, the same 30 and the free 32. The
// first two are refused and leave the dialog open; the third must reach the chart, the balance and
// the posting alike.
TEST_F(ChartWindow, a_new_number_refused_keeps_the_dialog_and_an_accepted_one_moves_the_account_everywhere)
{
    TGridPlan* l = Open();
    ClickRow(l, QStringLiteral("30"), QStringLiteral("Path"));
    ModalSteps user;
    QString old;
    QStringList refusals;
    bool stayed = false;
    user.Then(QStringLiteral("FormChgAcc"), [&](QWidget* w) {
        auto* dialog = static_cast<TFormChgAcc*>(w);
        old = dialog->EOld()->text();
        Type(dialog->ENew(), QStringLiteral("30.1"));
        PressOk(dialog);
        Type(dialog->ENew(), QStringLiteral("30"));
        PressOk(dialog);
        // Taken after both refusals and before the accepted number, so it holds exactly those two
        // messages in order.
        refusals = dialogs.MessageTexts();
        stayed = dialog->isVisible();
        Type(dialog->ENew(), QStringLiteral("32"));
        Shot(*dialog, "formchgacc");
        QTest::mouseClick(dialog->BtnOk(), Qt::LeftButton);
    });
    user.Start();
    Service(l, "NChgAcc");
    ASSERT_EQ(user.Done(), 1);
    EXPECT_EQ(old, QStringLiteral("30"));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(refusals, (QStringList{QStringLiteral("Нельзя перевести счет в свой субсчет"),
                                     QStringLiteral("Одинаковые номера счетов")}));
    // The type, kind, source and name are those of the former 30.
    EXPECT_TRUE(Chart().contains(QStringLiteral("32:0:0:1:Касса")));
    EXPECT_FALSE(Chart().contains(QStringLiteral(" 30:")));
    EXPECT_TRUE(Balances().contains(QStringLiteral("32:500.00:0.00")));
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT Deb FROM BUHPROV")).ValueAt(0, 0).toString(), QStringLiteral("32"));
    // The grid follows the account to its new number.
    EXPECT_EQ(CurrentShifr(l, QStringLiteral("Path")), QStringLiteral("32"));
}

TEST_F(ChartWindow, the_number_is_not_changed_while_another_clerk_holds_a_posting_of_the_account)
{
    DocHolder holder(admin, db.Params(), QStringLiteral("Петрова"));
    // The lock is on the posting and not on the account, as renumbering would have to rewrite the
    // debit of that posting. There is one posting in the table, so its key can be read without a
    // condition.
    holder.Lock(QStringLiteral("BUHPROV"), admin.Exec(QStringLiteral("SELECT KeyProv FROM BUHPROV")).TextAt(0, 0),
                QStringLiteral("БУХ2"), QStringLiteral("Проводка"));
    TGridPlan* l = Open();
    ClickRow(l, QStringLiteral("30"), QStringLiteral("Path"));
    ModalSteps user;
    bool stayed = false;
    user.Then(QStringLiteral("FormChgAcc"), [&](QWidget* w) {
        auto* dialog = static_cast<TFormChgAcc*>(w);
        Type(dialog->ENew(), QStringLiteral("32"));
        PressOk(dialog);
        // Noted before Cancel closes the dialog, since it would be hidden afterwards in either
        // case.
        stayed = dialog->isVisible();
        QTest::mouseClick(dialog->BtnCancel(), Qt::LeftButton);
    });
    user.Start();
    Service(l, "NChgAcc");
    ASSERT_EQ(user.Done(), 1);
    EXPECT_TRUE(stayed);
    // The message names the account, the user and the place passed to Lock, so the clerk knows
    // whom to ask.
    EXPECT_EQ(dialogs.MessageTexts(),
              QStringList{QStringLiteral("Проводку по счету 30 редактирует пользователь Петрова (БУХ2)\r\n"
                                         "Изменение счета невозможно")});
    // Neither the chart nor the posting has changed, so the refusal leaves no half-made
    // renumbering.
    EXPECT_TRUE(Chart().contains(QStringLiteral(" 30:0:0:1:Касса")));
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT Deb FROM BUHPROV")).ValueAt(0, 0).toString(), QStringLiteral("30"));
}

TEST_F(ChartWindow, the_kosgu_page_adds_from_the_book_marks_one_code_a_side_and_deletes)
{
    // 226 is in the book but not yet linked to 40.1, so it can be added. The spaces in Deb and Cre
    // stand for "not marked"; the mark is an asterisk, as marks below reads it.
    admin.Exec(QStringLiteral(
        "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, TypeBalance, ByCosgu) VALUES"
        " ('ПЛАН','40','40','Расчеты',1,0,0), ('ПЛАН','40.1','1','По КОСГУ',0,0,1);"
        "INSERT INTO BuhCOSGU (Shifr, Name) VALUES ('211','Заработная плата'), ('212','Прочие выплаты'),"
        " ('226','Прочие ''работы'', услуги');"
        "INSERT INTO BuhCOSGUByPlan (Plan_Id, Path, COSGU, Deb, Cre) VALUES ('ПЛАН','40.1','211',' ',' '),"
        " ('ПЛАН','40.1','212',' ',' ')"));
    TPlanRec account;
    ASSERT_TRUE(ReadAccByPath(account, QStringLiteral("40.1")));
    TGridCOSGU_ page;
    // Prepared as OpenBalances does for the balances page, but without the change operation: codes
    // are added, marked and deleted here.
    page.IsChild = true;
    page.SetMasterRecord(&account);
    page.SetOperations(ActionSetOf({kOpAdd, kOpDelete, kOpView}));
    page.Execute();
    QApplication::processEvents();
    // Searches afresh at each call, because adding and deleting shift the row numbers. The value
    // is trimmed so that padding does not hide a match, and -1 means that the code is not on the
    // page.
    const auto rowOf = [&](const QString& code) {
        const TLwDataSet* data = page.GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row)
            if (data->RowValue(row, data->FieldIndex(QStringLiteral("COSGU"))).toString().trimmed() == code)
                return row;
        return -1;
    };
    // Reads the marks from the table and not from the grid, one entry for each code: Д for a debit
    // mark, К for a credit mark and a dash for neither, so "226:Д-" is marked for the debit alone.
    const auto marks = [this] {
        return admin
            .Exec(QStringLiteral("SELECT string_agg(COSGU || ':' || CASE WHEN Deb='*' THEN 'Д' ELSE '-' END"
                                 " || CASE WHEN Cre='*' THEN 'К' ELSE '-' END, ' ' ORDER BY COSGU)"
                                 " FROM BuhCOSGUByPlan WHERE Path='40.1'"))
            .ValueAt(0, 0)
            .toString();
    };

    // Insert: the code is chosen in the КОСГУ book.
    ModalSteps choose;
    choose.Then(QStringLiteral("GridSpr"), [](QWidget* w) {
        auto* l = static_cast<TGridSpr*>(w);
        RefListWindows::ClickRow(l, QStringLiteral("226"));
        QTest::keyClick(l->Grid(), Qt::Key_Return);
    });
    choose.Start();
    page.Grid()->setFocus();
    QTest::keyClick(page.Grid(), Qt::Key_Insert);
    ASSERT_EQ(choose.Done(), 1);
    ASSERT_GE(rowOf(QStringLiteral("226")), 0);
    // The name comes from the book with its quotes and comma intact.
    EXPECT_EQ(
        page.GetDataSet()->RowText(rowOf(QStringLiteral("226")), page.GetDataSet()->FieldIndex(QStringLiteral("Name"))),
        QStringLiteral("Прочие 'работы', услуги"));

    // Space on "Для ДБ": one code of the side holds the mark.
    ClickCell(&page, rowOf(QStringLiteral("211")), QStringLiteral("Deb"));
    // This marks 211; the second Space, on 226, must then take the mark away from it, as the next
    // check shows with "211:--".
    QTest::keyClick(page.Grid(), Qt::Key_Space);
    ClickCell(&page, rowOf(QStringLiteral("226")), QStringLiteral("Deb"));
    QTest::keyClick(page.Grid(), Qt::Key_Space);
    EXPECT_EQ(marks(), QStringLiteral("211:-- 212:-- 226:Д-"));
    EXPECT_EQ(
        page.GetDataSet()->RowText(rowOf(QStringLiteral("226")), page.GetDataSet()->FieldIndex(QStringLiteral("Deb"))),
        QStringLiteral("Да"));

    // Another clerk marks 212 for the credit meanwhile; this clerk, who
    // sees it unmarked, marks it too: it stays marked, not flipped off.
    admin.Exec(QStringLiteral("UPDATE BuhCOSGUByPlan SET Cre='*' WHERE Path='40.1' AND COSGU='212'"));
    ClickCell(&page, rowOf(QStringLiteral("212")), QStringLiteral("Cre"));
    QTest::keyClick(page.Grid(), Qt::Key_Space);
    // The mark of 226 is still there, so the credit side is independent of the debit side.
    EXPECT_EQ(marks(), QStringLiteral("211:-- 212:-К 226:Д-"));
    Shot(page, "gridcosgu");

    // Delete after the question.
    dialogs.AnswerMessage(mrYes);
    // Delete acts on the current row, whichever column was clicked.
    ClickCell(&page, rowOf(QStringLiteral("212")), QStringLiteral("COSGU"));
    QTest::keyClick(page.Grid(), Qt::Key_Delete);
    EXPECT_EQ(marks(), QStringLiteral("211:-- 226:Д-"));
    // The row must also leave the page, not just the table.
    EXPECT_EQ(rowOf(QStringLiteral("212")), -1);
}

TEST_F(ChartWindow, the_budget_menu_makes_the_chosen_budget_current_and_names_it_in_the_caption)
{
    admin.Exec(QStringLiteral("INSERT INTO BuhSrcFin (Id, shifr, name) VALUES (1,'01','Федеральный'),"
                              " (2,'02','Местный')"));
    // Set before the window opens, so that its first caption already names budget 1.
    SetCurBudCode(1);
    TGridPlan* l = Open();
    EXPECT_TRUE(l->BudgetMenu()->menuAction()->isVisible());
    EXPECT_TRUE(l->windowTitle().endsWith(QStringLiteral("(Федеральный)"))) << l->windowTitle().toStdString();
    ModalSteps user;
    user.Then(QStringLiteral("FormBudSel"), [](QWidget* w) {
        auto* card = static_cast<TFormBudSel*>(w);
        card->EBud()->setFocus();
        // The list stands on the current budget 1, so one Down reaches budget 2.
        QTest::keyClick(card->EBud(), Qt::Key_Down);
        PressOk(card);
    });
    user.Start();
    // An action can be shown in a menu without being its child object, so if the search by child
    // finds nothing, the menu's own list of actions is searched.
    QAction* item = l->BudgetMenu()->findChild<QAction*>(QStringLiteral("NBudSel"));
    if (!item)
        for (QAction* a : l->BudgetMenu()->actions())
            if (a->objectName() == QStringLiteral("NBudSel"))
                item = a;
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_EQ(user.Done(), 1);
    // Both effects are checked: the shared setting has changed and the open window has renewed its
    // caption.
    EXPECT_EQ(CurBudCode(), 2);
    EXPECT_TRUE(l->windowTitle().endsWith(QStringLiteral("(Местный)"))) << l->windowTitle().toStdString();
    SetCurBudCode(0);
}

// Moves the balance of one RUZ to the clerk's own, then tries the same with a row that has been
// deleted in the meantime. The first must merge with what is already there; the second must end in
// a message and change nothing.
TEST_F(ChartWindow, the_head_office_clicks_uvo_and_the_kosgu_balance_moves_to_its_ruz)
{
    // Each amount stands twice, once under 211 and once in the total row with an empty COSGU. К
    // has balances in both 105 and 100, so the move has to add them together; Л has one in 107
    // alone.
    admin.Exec(QStringLiteral(
        "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, TypeBalance, ByCosgu) VALUES"
        " ('ПЛАН','40','40','Расчеты',1,0,0), ('ПЛАН','40.1','1','По КОСГУ',0,0,1);"
        "INSERT INTO BuhCOSGU (Shifr, Name) VALUES ('211','Заработная плата');"
        "INSERT INTO BuhCOSGUByPlan (Plan_Id, Path, COSGU, Deb, Cre) VALUES ('ПЛАН','40.1','211',' ',' ');"
        "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, CBC, COSGU, Reg, DebBeg, CreBeg) VALUES"
        " ('ПЛАН','40.1','2024-01-01',1,'К','211',105,60,0), ('ПЛАН','40.1','2024-01-01',1,'К','',105,60,0),"
        " ('ПЛАН','40.1','2024-01-01',1,'К','211',100,15,0), ('ПЛАН','40.1','2024-01-01',1,'К','',100,15,0),"
        " ('ПЛАН','40.1','2024-01-01',1,'Л','211',107,8,0), ('ПЛАН','40.1','2024-01-01',1,'Л','',107,8,0)"));
    // The head office's clerk.
    SetCurCou(100);
    SetCurBudCode(1);
    TPlanRec account;
    TGridPlanOst_ page;
    ASSERT_NO_FATAL_FAILURE(OpenBalances(page, account, QStringLiteral("40.1")));
    ASSERT_TRUE(page.BtnUvo()->isVisible());
    // Finds the row by code and RUZ but skips the total, whose COSGU is empty and which would
    // match otherwise.
    const auto rowOf = [&page](const QString& cbc, int reg) {
        TLwDataSet* data = page.GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row)
            if (data->RowValue(row, data->FieldIndex(QStringLiteral("CBC"))).toString().trimmed() == cbc
                && data->RowValue(row, data->FieldIndex(QStringLiteral("Reg"))).toInt() == reg
                && !data->RowValue(row, data->FieldIndex(QStringLiteral("COSGU"))).toString().trimmed().isEmpty())
                return row;
        return -1;
    };
    // The tool button that stands for the action is clicked, so the test also depends on the
    // action being on the bar.
    QWidget* button = page.ButtonBar()->widgetForAction(page.BtnUvo());
    ASSERT_NE(button, nullptr);
    ASSERT_GE(rowOf(QStringLiteral("К"), 105), 0);
    ClickCell(&page, rowOf(QStringLiteral("К"), 105), QStringLiteral("COSGU"));
    EXPECT_TRUE(page.BtnUvo()->isEnabled());
    // Prepared before the click, because the question is asked while the click is being handled.
    dialogs.AnswerMessage(mrYes);
    QTest::mouseClick(button, Qt::LeftButton);
    Shot(page, "gridplanost_uvo");
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Поменять RUZ 105 на 100?")});
    const auto balances = [this] {
        return admin
            .Exec(QStringLiteral(
                "SELECT string_agg(CBC || ':' || COALESCE(COSGU,'') || ':' || Reg || ':'"
                " || DebBeg::numeric(19,0), ' ' ORDER BY CBC, COSGU, Reg) FROM buhost WHERE Path='40.1'"))
            .ValueAt(0, 0)
            .toString();
    };
    // 60 + 15 = 75 now stands under RUZ 100 in both the 211 row and the total, and no row of 105
    // is left. The rows of 107 are untouched.
    EXPECT_EQ(balances(), QStringLiteral("К::100:75 К:211:100:75 Л::107:8 Л:211:107:8"));
    // The row of RUZ 107 another clerk deletes while this one looks at it.
    ASSERT_GE(rowOf(QStringLiteral("Л"), 107), 0);
    ClickCell(&page, rowOf(QStringLiteral("Л"), 107), QStringLiteral("COSGU"));
    // Deleted after the row was clicked, so the page still shows it when the button is pressed.
    admin.Exec(QStringLiteral("DELETE FROM buhost WHERE CBC='Л' AND COSGU='211'"));
    dialogs.AnswerMessage(mrYes);
    QTest::mouseClick(button, Qt::LeftButton);
    // The list still holds the first question. The new one is asked before the row is read again,
    // so the failure comes after the clerk's answer.
    EXPECT_EQ(dialogs.MessageTexts(),
              (QStringList{QStringLiteral("Поменять RUZ 105 на 100?"), QStringLiteral("Поменять RUZ 107 на 100?"),
                           QStringLiteral("Не могу прочитать запись!")}));
    // The total of Л remains with its 8 because the deletion took just the 211 row; the failed
    // move neither shifted nor recalculated it.
    EXPECT_EQ(balances(), QStringLiteral("К::100:75 К:211:100:75 Л::107:8"));
    SetCurBudCode(0);
}
