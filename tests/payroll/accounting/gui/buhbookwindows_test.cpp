/*
 * Plays a clerk in the list windows and cards of the accounting reference books and checks both
 * what the windows show and what reaches the tables. The fixture fills a small chart and two
 * workplaces, and a test opens a book through the list class that the book itself names. What the
 * clerk does in a modal window is queued in ModalSteps and started before the key or call that
 * opens the window, because that window is played while the key or call is still being handled.
 * The current chart is set outside the fixture object, so it is set before a test and cleared
 * after it.
 */
#include "payroll/accounting/buhrefs.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/gui/formbuhini.h"
#include "payroll/accounting/gui/formzho.h"
#include "payroll/accounting/gui/optemplatewindows.h"

#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/util/strutils.h"
#include "payroll/work/wgbkarm.h"
#include "tests/libmain/refs/gui/reflistwindows.h"
#include "tests/support/docholder.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QAction>

namespace {

// The chart 20 > 20.1 > 20.1.5 and the leaf 20.2, the same 20.1 in another
// chart; accounting workplaces "БУХ1" and one of another group with the same
// code. The books are session A's, chosen through their list windows.
class BuhBookWindows : public RefListWindows {
protected:
    // Going through the empty chart first makes "ПЛАН" a real change of chart, whatever was
    // current before.
    void SetUp() override
    {
        RefListWindows::SetUp();
        arm.SetCurrent();
        ResetBuhSchema();
        SetBuhCurrentPlan(QString());
        SetBuhCurrentPlan(QStringLiteral("ПЛАН"));
        // Path is the full account number and Shifr only its last part, so 20.1.5 has Shifr 5.
        // Within "ПЛАН", TypeSub is 1 for the accounts that have sub-accounts here and 0 for the
        // leaves.
        admin.Exec(QStringLiteral(
            "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub) VALUES ('ПЛАН','20','20','Основное',1),"
            " ('ПЛАН','20.1','1','Цех',1), ('ПЛАН','20.1.5','5','Участок',0), ('ПЛАН','20.2','2','Склад',0),"
            " ('ДРУГОЙ','20.1','1','Чужой',0);"
            "INSERT INTO wrkplace (place, name, GrpPlace) VALUES ('БУХ1','Главная','СЧЕТА'), "
            "('БУХ2','Кадры','КАДРЫ')"));
    }
    // The list window goes first, while the book and the session it reads from still exist; the
    // base class closes the rest last.
    void TearDown() override
    {
        list.reset();
        books.clear();
        a->RefList->Clear();
        SetBuhCurrentPlan(QString());
        ResetBuhSchema();
        RefListWindows::TearDown();
    }
    // Chooses in the chart's window opened for the typed text: the accounts
    // it lists, then Enter on the row.
    QStringList ChooseAccount(QString& text, const QString& row, QVariant& code, QString& name)
    {
        ModalSteps user;
        QStringList shown;
        user.Then(QStringLiteral("GridPlan"), [&](QWidget* w) {
            auto* l = static_cast<TGridSpr*>(w);
            shown = Shown(l, QStringLiteral("Path"));
            // An empty row stands for a clerk who only looks: the window is left with Escape and
            // the caller gets just the listed accounts.
            if (!row.isEmpty())
                ClickRow(l, row, QStringLiteral("Path"));
            QTest::keyClick(l->Grid(), row.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
        });
        user.Start();
        code = 0;
        // The text works both ways: it goes in as typed and comes back as the chosen number, so
        // 20.1 goes in and 20.1.5 comes out when that row is taken.
        PlanRef()->Select(code, text, nullptr, 0, false, true, name);
        EXPECT_EQ(user.Done(), 1);
        return shown;
    }
    // The book's list in the window class it names.
    TGridSpr* OpenBookList(TCustomRef* book)
    {
        // RefListClass gives a factory, called here without a parent. The cast is unchecked, so
        // the book must name a class derived from TGridSpr. Ownership passes to OpenList, and
        // callers only use the returned pointer.
        auto* made = static_cast<TGridSpr*>(RefListClass(book->GetListFormClass())(nullptr));
        return OpenList(book, nullptr, std::unique_ptr<TGridSpr>(made));
    }
    TWgbkArm arm{QStringList{QStringLiteral("wagebook")}};
};

} // namespace

TEST_F(BuhBookWindows, choosing_with_an_account_that_has_sub_accounts_opens_inside_it)
{
    QString text = QStringLiteral("20.1");
    QVariant code;
    QString name;
    // The account itself heads the list and its sub-accounts follow. 20.2 is missing because it
    // lies beside 20.1, not inside it.
    EXPECT_EQ(ChooseAccount(text, QStringLiteral("20.1.5"), code, name),
              (QStringList{QStringLiteral("20.1"), QStringLiteral("20.1.5")}));
    EXPECT_EQ(text, QStringLiteral("20.1.5"));
    EXPECT_EQ(name, QStringLiteral("Участок"));
    // The table gives out Code itself, so the expected value is read back. Path 20.1.5 occurs in
    // one chart only, while 20.1 would match two rows.
    EXPECT_EQ(code.toInt(),
              admin.Exec(QStringLiteral("SELECT Code FROM buhplan WHERE Path='20.1.5'")).ValueAt(0, 0).toInt());

    // A leaf opens at its parent's level; a star filters by the number's start.
    text = QStringLiteral("20.2");
    // The parent 20 comes with its direct sub-accounts, and 20.1.5, one level deeper, stays out.
    EXPECT_EQ(ChooseAccount(text, QString(), code, name),
              (QStringList{QStringLiteral("20"), QStringLiteral("20.1"), QStringLiteral("20.2")}));
    text = QStringLiteral("20*");
    // The star goes through all levels, so 20.1.5 appears here. The other chart's 20.1 would show
    // as a second 20.1 if the current chart were not respected.
    EXPECT_EQ(
        ChooseAccount(text, QString(), code, name),
        (QStringList{QStringLiteral("20"), QStringLiteral("20.1"), QStringLiteral("20.1.5"), QStringLiteral("20.2")}));
}

TEST_F(BuhBookWindows, a_comma_typed_into_an_account_editor_is_a_point)
{
    TLwFldRefLookup editor;
    editor.SetRef(PlanRef());
    editor.show();
    editor.setFocus();
    // The text is typed rather than set with setText, because the change from comma to point is
    // expected while typing.
    TypeText(&editor, QStringLiteral("20,1"));
    EXPECT_EQ(editor.text(), QStringLiteral("20.1"));
}

// A code has to be unique within its group only: БУХ1 is taken among the accounting places, while
// БУХ2 is used by the other group and may be given again.
TEST_F(BuhBookWindows, a_workplace_code_taken_in_the_accounting_group_is_refused_when_saving)
{
    TGridSpr* l = OpenBookList(WrpRef());
    // Another group's place is not listed.
    EXPECT_EQ(Shown(l, QStringLiteral("place")), QStringList{QStringLiteral("БУХ1")});
    ModalSteps user;
    bool stayed = false;
    user.Then(QStringLiteral("FormRef"), [&](QWidget* w) {
        auto* card = static_cast<TFormRef*>(w);
        Type(card->EShifr(), QStringLiteral("БУХ1"));
        Type(card->EName(), QStringLiteral("Вторая"));
        PressOk(card);
        // Read straight after the first OK: a refused card has to stay open, and the same step
        // goes on to correct the code and save.
        stayed = card->isVisible();
        Type(card->EShifr(), QStringLiteral("БУХ2"));
        // The quote, the semicolon and the dashes would break a statement put together from text;
        // the name must come back from the table unchanged.
        Type(card->EName(), QStringLiteral("Расчетная 'О'; --"));
        PressOk(card);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    ASSERT_EQ(user.Done(), 1);
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(dialogs.MessageTexts().isEmpty());
    // Ordering by keyplc puts the new row last. Its group СЧЕТА was not typed by the clerk, so it
    // has to come from the book.
    EXPECT_EQ(admin
                  .Exec(QStringLiteral("SELECT string_agg(place||':'||name||':'||GrpPlace, '|' ORDER BY keyplc)"
                                       " FROM wrkplace"))
                  .ValueAt(0, 0)
                  .toString(),
              QStringLiteral("БУХ1:Главная:СЧЕТА|БУХ2:Кадры:КАДРЫ|БУХ2:Расчетная 'О'; --:СЧЕТА"));
}

TEST_F(BuhBookWindows, a_workplace_another_clerk_holds_opens_for_viewing_with_the_holders_name)
{
    const QString key =
        admin.Exec(QStringLiteral("SELECT keyplc FROM wrkplace WHERE place='БУХ1'")).ValueAt(0, 0).toString();
    // The lock is taken before the list is opened, so the card meets it when it tries to open the
    // record.
    DocHolder holder(admin, db.Params(), QStringLiteral("petrov"));
    holder.Lock(QStringLiteral("wrkplace"), key, QStringLiteral("Другая программа"));
    TGridSpr* l = OpenBookList(WrpRef());
    ClickRow(l, QStringLiteral("БУХ1"), QStringLiteral("place"));
    ModalSteps user;
    int mode = 0;
    user.Then(QStringLiteral("FormRef"), [&](QWidget* w) {
        auto* card = static_cast<TFormRef*>(w);
        mode = card->Mode();
        QTest::keyClick(card, Qt::Key_F10);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(user.Done(), 1);
    // An assertion and not an expectation, because first() below needs at least one message.
    ASSERT_FALSE(dialogs.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs.MessageTexts().first().contains(QStringLiteral("petrov")))
        << dialogs.MessageTexts().first().toStdString();
    EXPECT_EQ(mode, kOpView);
}

TEST_F(BuhBookWindows, statements_are_added_on_the_workstations_place_and_journals_keep_to_the_chart)
{
    SetCurPlace(QStringLiteral("БУХ1"));
    TGridSpr* l = OpenBookList(OrvVedRef());
    ModalSteps user;
    // The journal has to exist before the card opens, as the clerk refers to it there by its
    // number 4.
    admin.Exec(QStringLiteral("INSERT INTO BUHZHO (Plan_Id, Shifr, Name) VALUES ('ПЛАН','4','Расчеты')"));
    QString filterCaption;
    user.Then(QStringLiteral("FormOrv"), [&](QWidget* w) {
        auto* card = static_cast<TFormOrv*>(w);
        Type(card->EShifr(), QStringLiteral("В1"));
        Type(card->EName(), QStringLiteral("Ведомость"));
        card->EDetail()->setFocus();
        // One press of Down is one step in the list of choices and is stored as Detail 1.
        QTest::keyClick(card->EDetail(), Qt::Key_Down);
        Type(card->EFilter(), QStringLiteral("20.1,20.2"));
        Type(card->EZho(), QStringLiteral("4"));
        // Leaving the field lets the typed number be resolved to the journal; the table keeps the
        // journal's Id, not the 4.
        QTest::keyClick(card->EZho(), Qt::Key_Tab);
        // The label is found by its position, the second QLabel in the panel around the filter.
        // Another label put before it in that panel would change what is read here.
        filterCaption = static_cast<QLabel*>(card->EFilter()->parentWidget()->findChildren<QLabel*>().at(1))->text();
        Shot(*card, "formorv");
        Shot(*l, "buhorved");
        PressOk(card);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    ASSERT_EQ(user.Done(), 1);
    // Joining through ZhoCode shows that the Id was stored. A NULL in any of the columns would
    // make the whole text NULL, so this one comparison also proves that each of them was filled.
    EXPECT_EQ(admin
                  .Exec(QStringLiteral("SELECT O.shifr||':'||Type||':'||Place||':'||Detail||':'||Filter||':'||Z.Shifr"
                                       " FROM buhorved O JOIN BUHZHO Z ON Z.Id=O.ZhoCode"))
                  .ValueAt(0, 0)
                  .toString(),
              QStringLiteral("В1:0:БУХ1:1:20.1,20.2:4"));
    EXPECT_EQ(filterCaption, QStringLiteral("В дебет сч."));
    EXPECT_EQ(Shown(l), QStringList{QStringLiteral("В1")});
    // The journal-orders of the same place are another list.
    list.reset();
    EXPECT_EQ(Shown(OpenBookList(OrvZhoRef())), QStringList());
    // With the other place current, the statement just added for БУХ1 must no longer be listed.
    SetCurPlace(QStringLiteral("БУХ2"));
    EXPECT_EQ(Shown(OpenBookList(OrvVedRef())), QStringList());
    // The fixture's own TearDown clears the chart but not the place, so the test puts it back.
    SetCurPlace(QString());

    admin.Exec(
        QStringLiteral("INSERT INTO BUHZHO (Plan_Id, Shifr, Name, Kind, Path) VALUES ('ПЛАН','1','Касса',1,'20.1'),"
                       " ('ДРУГОЙ','2','Чужой',2,NULL)"));
    TGridSpr* journals = OpenBookList(ZhoRef());
    // The other chart's journal is not listed.
    EXPECT_EQ(Shown(journals), (QStringList{QStringLiteral("1"), QStringLiteral("4")}));
    // Kind 1 is shown by its name; journal 4 was inserted without a kind and leaves the cell
    // empty.
    EXPECT_EQ(Shown(journals, QStringLiteral("KindName")), (QStringList{QStringLiteral("Касса"), QString()}));
    Shot(*journals, "buhzho");
}

TEST_F(BuhBookWindows, a_journal_is_added_with_its_kind_and_account_in_the_current_chart)
{
    TGridSpr* l = OpenBookList(ZhoRef());
    ModalSteps user;
    user.Then(QStringLiteral("FormZho"), [&](QWidget* w) {
        auto* card = static_cast<TFormZho*>(w);
        Type(card->EShifr(), QStringLiteral("5"));
        Type(card->EName(), QStringLiteral("Банк 'Север'; --"));
        card->EKind()->setFocus();
        // Two steps down from the empty choice give the kind stored as 2.
        QTest::keyClick(card->EKind(), Qt::Key_Down);
        QTest::keyClick(card->EKind(), Qt::Key_Down);
        Type(card->EPath(), QStringLiteral("20,1"));
        Shot(*card, "formzho");
        PressOk(card);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    ASSERT_EQ(user.Done(), 1);
    // The table has no other rows in this test, so no condition is needed. Nobody typed the chart:
    // it is the current one, and the account typed as 20,1 is stored as 20.1.
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT Plan_Id||'|'||Shifr||'|'||Name||'|'||Kind||'|'||Path FROM BUHZHO"))
                  .ValueAt(0, 0)
                  .toString(),
              QStringLiteral("ПЛАН|5|Банк 'Север'; --|2|20.1"));
}

TEST_F(BuhBookWindows, a_journal_card_without_the_optional_columns_shows_only_number_and_name)
{
    admin.Exec(QStringLiteral("ALTER TABLE BUHZHO DROP COLUMN Kind, DROP COLUMN Path, DROP COLUMN Acc"));
    // Has to come after the columns are dropped and before the list opens, so that the card is
    // built from the table as it now is.
    ResetBuhSchema();
    TGridSpr* l = OpenBookList(ZhoRef());
    ModalSteps user;
    // They start as true, so a card that never came cannot pass for one that hides the fields.
    bool kind = true, path = true, acc = true;
    user.Then(QStringLiteral("FormZho"), [&](QWidget* w) {
        auto* card = static_cast<TFormZho*>(w);
        // isVisibleTo asks whether the field would show along with its card, so the answer does
        // not depend on the card being on the screen.
        kind = card->EKind()->isVisibleTo(card);
        path = card->EPath()->isVisibleTo(card);
        acc = card->EAcc()->isVisibleTo(card);
        Type(card->EShifr(), QStringLiteral("3"));
        Type(card->EName(), QStringLiteral("Касса"));
        PressOk(card);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    ASSERT_EQ(user.Done(), 1);
    EXPECT_FALSE(kind || path || acc);
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT Shifr||'|'||Name FROM BUHZHO")).ValueAt(0, 0).toString(),
              QStringLiteral("3|Касса"));
}

TEST_F(BuhBookWindows, each_book_opens_its_own_list_window)
{
    admin.Exec(QStringLiteral("INSERT INTO BUHZHO (Plan_Id, Shifr, Name) VALUES ('ПЛАН','4','Расчеты')"));
    struct Case {
        TCustomRef* book;
        // A null column means that only the window's name is checked for that book.
        const char* window; // the list class's window
        const char* column;
        QStringList shown;
    };
    const Case cases[] = {
        {PlanRef(), "GridPlan", "Path", {"20"}},  // TGridPlan, the top level
        {ZhoRef(), "GridZho", "Shifr", {"4"}},    // TGridZho
        {OrvVedRef(), "GridOrvRef", nullptr, {}}, // TGridOrvRef
        {WrpRef(), "GridWrp", "place", {"БУХ1"}}, // TGridWrp
        {HboRef(), "GridHbo", nullptr, {}},       // TGridBuhChart
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        TGridSpr* l = OpenBookList(c.book);
        EXPECT_EQ(l->objectName(), QString::fromLatin1(c.window));
        if (c.column) {
            QStringList shown = Shown(l, QString::fromLatin1(c.column));
            // The order of the list does not matter here; the expected rows must therefore be
            // written in sorted order.
            shown.sort();
            EXPECT_EQ(shown, c.shown);
        }
    }
}

TEST_F(BuhBookWindows, a_template_added_in_its_list_belongs_to_the_current_chart)
{
    TGridSpr* l = OpenBookList(HboRef()); // TGridBuhChart
    ModalSteps user;
    user.Then(QStringLiteral("FormHbo"), [&](QWidget* w) {
        auto* card = static_cast<TFormHbo*>(w);
        Type(card->EShifr(), QStringLiteral("7"));
        Type(card->EName(), QStringLiteral("Начисление 'зарплаты'; --"));
        // The template's card offers lines for a template without them; the
        // clerk keeps it without.
        dialogs.AnswerMessage(mrNo);
        PressOk(card);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    ASSERT_EQ(user.Done(), 1);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Нет проводок! Добавим?")});
    // trim takes off any padding of Plan_Id, so that only the chart's name is compared.
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT trim(Plan_Id) || ':' || Shifr || ':' || Name FROM buhhoper"))
                  .ValueAt(0, 0)
                  .toString(),
              QStringLiteral("ПЛАН:7:Начисление 'зарплаты'; --"));
}
