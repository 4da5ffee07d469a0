/*
 * Works through two books, cash purposes and operations by КБК, and checks the links to operation
 * templates that their cards keep in buhoperref. The fixture seeds templates and links in two
 * charts, and Links turns an entry's rows into one string, so a comparison also covers rows that
 * had to stay untouched. A test queues what the clerk does on the card in ModalSteps, and Through
 * then sends the key that opens it; admin prepares data and reads results. The current chart and
 * the two budget values are shared state, set before a book is opened and cleared in TearDown.
 */
#include "payroll/accounting/gui/cashbookwindows.h"

#include "libmain/books/budgetref.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/refs/refreglist.h"
#include "payroll/accounting/buhrefs.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/gui/formbuhini.h"
#include "payroll/work/wgbkarm.h"
#include "tests/payroll/refs/gui/bookclerk.h"
#include "tests/support/shots.h"

#include <QLabel>

namespace {

// Templates 10 and 20 (cash in and out), 30 and 40 (VAT in and out) of the
// chart "ПЛАН", template 50 of budget 2 and 10 of another chart; the purpose
// "ЗП" leads to 10 and 20, and to the VAT templates 30 and 40, in "ПЛАН",
// and to the other chart's 10 there; two budgets and two КОСГУ codes.
class CashBooks : public BookClerk {
protected:
    void SetUp() override
    {
        BookClerk::SetUp();
        arm.SetCurrent();
        ResetBuhSchema();
        // The chart is first cleared and then chosen, after the schema reset, so a test does not
        // start on the chart an earlier one left current.
        SetBuhCurrentPlan(QString());
        SetBuhCurrentPlan(QStringLiteral("ПЛАН"));
        // Code and Shifr coincide for templates 10 to 50 but not for the other chart's one, which
        // has code 60 and shifr "10". Cards show the shifr and links store the code, so the same
        // template appears as "10" on the card and as 60 in Links. Ordinary links fill Ref_Id and
        // Table_Id, VAT links DRef_Id and DTable_Id; FlgDir is 0 for cash in and 1 for cash out.
        admin.Exec(QStringLiteral(
            "INSERT INTO buhhoper (Code, Plan_Id, Shifr, Name, BudCode) OVERRIDING SYSTEM VALUE VALUES"
            " (10, 'ПЛАН', '10', 'Приход кассы', NULL), (20, 'ПЛАН', '20', 'Расход кассы', NULL),"
            " (30, 'ПЛАН', '30', 'НДС приход', NULL), (40, 'ПЛАН', '40', 'НДС расход', NULL),"
            " (50, 'ПЛАН', '50', 'Расход бюджета 2', 2), (60, 'ДРУГОЙ', '10', 'Чужой приход', NULL);"
            "INSERT INTO BuhSrcFin (Id, shifr, name) OVERRIDING SYSTEM VALUE VALUES (2, '02', 'Областной'),"
            " (3, '03', 'Местный');"
            "INSERT INTO BuhCOSGU (Shifr, Name) VALUES ('211', 'Заработная плата'), ('226', 'Прочие услуги');"
            "INSERT INTO reference (code, type, shifr, name, del) VALUES (7, 'KasNazn', 'ЗП', 'Заработная плата', 0);"
            "INSERT INTO buhoperref (Code, Plan_Id, FlgDir, Ref_Id, Table_Id) VALUES"
            " (10, 'ПЛАН', 0, 7, 'reference'), (20, 'ПЛАН', 1, 7, 'reference'), (60, 'ДРУГОЙ', 0, 7, 'reference');"
            "INSERT INTO buhoperref (Code, Plan_Id, FlgDir, DRef_Id, DTable_Id) VALUES"
            " (30, 'ПЛАН', 0, 7, 'reference'), (40, 'ПЛАН', 1, 7, 'reference')"));
    }
    void TearDown() override
    {
        // The windows and books go first, while the chart and the schema they were opened on are
        // still there.
        list.reset();
        books.clear();
        a->RefList->Clear();
        // Both functions return a reference to the stored value, so assigning to the call resets
        // it for the next test.
        CBCOperBudget() = 0;
        HboBudgetFilter() = 0;
        SetBuhCurrentPlan(QString());
        ResetBuhSchema();
        BookClerk::TearDown();
    }
    // The links as "chart:set:direction:template", in order.
    QString Links(const QString& table, int entry)
    {
        // "D" marks a VAT link and "-" an ordinary one, so "ПЛАН:D:1:40" is the VAT template 40
        // for cash out. The descending order puts ПЛАН before ДРУГОЙ, and within a chart ordinary
        // links come before VAT ones because false sorts before true. An entry without links gives
        // an empty string.
        return admin
            .Exec(QStringLiteral("SELECT string_agg(trim(Plan_Id) || ':' || CASE WHEN Ref_Id IS NULL THEN 'D' ELSE '-'"
                                 " END || ':' || FlgDir || ':' || Code, ' ' ORDER BY Plan_Id DESC,"
                                 " Ref_Id IS NULL, FlgDir) FROM buhoperref WHERE COALESCE(Ref_Id, DRef_Id)=%1"
                                 " AND COALESCE(Table_Id, DTable_Id)='%2'")
                      .arg(entry)
                      .arg(table))
            .ValueAt(0, 0)
            .toString();
    }
    // Adds an operation by КБК through the card as a clerk does.
    static ModalSteps::Action FillOperation(const QString& name, const QString& cbc, const QString& cosgu,
                                            const QString& in, const QString& out)
    {
        // The strings are captured by value because the action runs later, when the arguments of
        // FillOperation may be gone.
        return [=](QWidget* w) {
            auto* card = qobject_cast<TFormCBCOper*>(w);
            ASSERT_NE(card, nullptr);
            Type(card->EName(), name);
            Type(card->ECBC(), cbc);
            Choose(card, "ECOSGU", cosgu);
            // Confirms that the code was really picked from the book before saving; the key is
            // trimmed so that padding does not matter.
            EXPECT_EQ(card->ECOSGU()->KeyValue().toString().trimmed(), cosgu);
            // An empty argument leaves the template field untouched, so the entry is saved without
            // that link.
            if (!in.isEmpty())
                Choose(card, "EOperIn", in);
            if (!out.isEmpty())
                Choose(card, "EOperOut", out);
            PressOk(card);
            // After a failed save the card may still be open. F10 closes it, so that the modal
            // call ends and the test can go on to its checks.
            if (card->isVisible())
                QTest::keyClick(card, Qt::Key_F10);
        };
    }

    TWgbkArm arm{QStringList{QStringLiteral("wagebook")}};
};

} // namespace

TEST_F(CashBooks, the_purposes_list_shows_the_templates_of_the_current_chart)
{
    TGridSpr* l = OpenBook(kKasTypeRefNumber);
    ASSERT_TRUE(qobject_cast<TGridKasType*>(l));
    ASSERT_EQ(Shown(l), QStringList{QStringLiteral("ЗП")});
    // The columns are found by their captions and show template names, although the links hold
    // codes.
    EXPECT_EQ(CellText(l, 0, QStringLiteral("Шаблон приходного ордера")), QStringLiteral("Приход кассы"));
    EXPECT_EQ(CellText(l, 0, QStringLiteral("Шаблон расходного ордера")), QStringLiteral("Расход кассы"));
    EXPECT_EQ(CellText(l, 0, QStringLiteral("Шаблон НДС приходного ордера")), QStringLiteral("НДС приход"));
    Shot(*l, QStringLiteral("kastype"));
}

TEST_F(CashBooks, saving_a_purpose_replaces_its_templates_and_keeps_both_vat_links_and_the_other_chart)
{
    TGridSpr* l = OpenBook(kKasTypeRefNumber);
    ClickRow(l, QStringLiteral("ЗП"));
    ModalSteps user;
    QString shownIn, shownOut;
    user.Then(QStringLiteral("FormKasType"), [&](QWidget* w) {
        auto* card = qobject_cast<TFormKasType*>(w);
        ASSERT_NE(card, nullptr);
        // Joins the shifr in the editor with the name in the label beside it, giving "10 Приход
        // кассы".
        shownIn = card->EOperIn()->text() + u' ' + card->findChild<QLabel*>(QStringLiteral("EOperInName"))->text();
        shownOut = card->EOperOut()->text();
        Shot(*card, QStringLiteral("kastypecard"));
        // The quotes and the comment mark must reach the database as plain text; the name is
        // compared in full below.
        Type(card->EName(), QStringLiteral("Зарплата 'аванс'; --"));
        // Template 40 is already this purpose's VAT link for cash out. Choosing it as the ordinary
        // one must give a second, separate link.
        Choose(card, "EOperOut", QStringLiteral("40"));
        PressOk(card);
    });
    Through(l, user, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{});
    EXPECT_EQ(shownIn, QStringLiteral("10 Приход кассы"));
    EXPECT_EQ(shownOut, QStringLiteral("20"));
    EXPECT_EQ(Row(QStringLiteral("SELECT name FROM reference WHERE code=7")), QStringLiteral("Зарплата 'аванс'; --"));
    // Against the seed just one item differs: "ПЛАН:-:1:20" has become "ПЛАН:-:1:40". Both VAT
    // links and the link of ДРУГОЙ stand as they were.
    EXPECT_EQ(Links(QStringLiteral("reference"), 7),
              QStringLiteral("ПЛАН:-:0:10 ПЛАН:-:1:40 ПЛАН:D:0:30 ПЛАН:D:1:40 ДРУГОЙ:-:0:60"));
}

TEST_F(CashBooks, clearing_both_templates_removes_both_links_of_the_current_chart_only)
{
    TGridSpr* l = OpenBook(kKasTypeRefNumber);
    ClickRow(l, QStringLiteral("ЗП"));
    ModalSteps user;
    user.Then(QStringLiteral("FormKasType"), [&](QWidget* w) {
        auto* card = qobject_cast<TFormKasType*>(w);
        Type(card->EOperIn(), QString());
        Type(card->EOperOut(), QString());
        // Tab leaves the last emptied field, so that its change is taken over before OK is
        // pressed.
        QTest::keyClick(card->EOperOut(), Qt::Key_Tab);
        PressOk(card);
    });
    Through(l, user, Qt::Key_Return, Qt::ControlModifier);
    // Of the five seeded links the two ordinary ones of ПЛАН are gone. A delete by entry alone,
    // without chart and kind of link, would also take the other three.
    EXPECT_EQ(Links(QStringLiteral("reference"), 7), QStringLiteral("ПЛАН:D:0:30 ПЛАН:D:1:40 ДРУГОЙ:-:0:60"));
}

TEST_F(CashBooks, the_card_shows_the_links_of_the_chart_switched_to)
{
    // The chart is switched before the book is opened, so both the list and its card are built for
    // ДРУГОЙ.
    SetBuhCurrentPlan(QStringLiteral("ДРУГОЙ"));
    TGridSpr* l = OpenBook(kKasTypeRefNumber);
    ClickRow(l, QStringLiteral("ЗП"));
    ModalSteps user;
    // The cash out field is expected to be empty, so the strings start as "-"; otherwise a card
    // that never opened would pass for an empty field.
    QString shownIn = QStringLiteral("-"), shownOut = QStringLiteral("-");
    user.Then(QStringLiteral("FormKasType"), [&](QWidget* w) {
        auto* card = qobject_cast<TFormKasType*>(w);
        shownIn = card->EOperIn()->text();
        shownOut = card->EOperOut()->text();
        QTest::keyClick(card, Qt::Key_F10);
    });
    Through(l, user, Qt::Key_Return, Qt::ControlModifier);
    // This is template 60, shown by its shifr. ДРУГОЙ has no cash out link, so template 20 of ПЛАН
    // must not appear in the other field.
    EXPECT_EQ(shownIn, QStringLiteral("10"));
    EXPECT_EQ(shownOut, QString());
    EXPECT_EQ(Links(QStringLiteral("reference"), 7),
              QStringLiteral("ПЛАН:-:0:10 ПЛАН:-:1:20 ПЛАН:D:0:30 ПЛАН:D:1:40 ДРУГОЙ:-:0:60"));
}

TEST_F(CashBooks, an_operation_by_cbc_is_added_with_its_templates_and_a_duplicate_pair_is_refused)
{
    TGridSpr* l = OpenBook(kCBCOperRefNumber);
    ASSERT_TRUE(qobject_cast<TGridCBCoper*>(l));
    ModalSteps user;
    user.Then(QStringLiteral("FormCBCOper"),
              FillOperation(QStringLiteral("Зарплата"), QStringLiteral("90101020000000000211"), QStringLiteral("211"),
                            QStringLiteral("10"), QStringLiteral("20")));
    Through(l, user, Qt::Key_Insert);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{});
    const QString id = Row(QStringLiteral("SELECT Id FROM KassCBCOper WHERE CBC='90101020000000000211'"));
    // Stops here if the entry was not saved, since an empty id would turn into 0 and spoil the
    // query and the link check below.
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(Row(QStringLiteral("SELECT Name || ':' || COSGU FROM KassCBCOper WHERE Id=") + id),
              QStringLiteral("Зарплата:211"));
    EXPECT_EQ(Links(QStringLiteral("KassCBCOper"), id.toInt()), QStringLiteral("ПЛАН:-:0:10 ПЛАН:-:1:20"));
    // The open list must show the new row with its template without being opened again.
    EXPECT_EQ(CellText(l, 0, QStringLiteral("Шаблон расходного ордера")), QStringLiteral("Расход кассы"));

    ModalSteps again;
    bool stayed = false;
    again.Then(QStringLiteral("FormCBCOper"), [&](QWidget* w) {
        auto* card = qobject_cast<TFormCBCOper*>(w);
        Type(card->EName(), QStringLiteral("Повтор"));
        Type(card->ECBC(), QStringLiteral("90101020000000000211"));
        Choose(card, "ECOSGU", QStringLiteral("211"));
        PressOk(card);
        // Taken before F10, while the card is open: a refusal must keep the card and put the clerk
        // back in the КБК field.
        stayed = card->isVisible() && QApplication::focusWidget() == card->ECBC();
        Shot(*card, QStringLiteral("cbcoper"));
        QTest::keyClick(card, Qt::Key_F10);
    });
    Through(l, again, Qt::Key_Insert);
    EXPECT_TRUE(stayed);
    // The first addition left no message, so this single one belongs to the repeated pair.
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Данная комбинация КБК и КОСГУ уже используется")});
    EXPECT_EQ(Row(QStringLiteral("SELECT count(*) FROM KassCBCOper")), QStringLiteral("1"));
}

TEST_F(CashBooks, the_second_of_two_clerks_adding_the_same_pair_is_refused)
{
    // This clerk's card is open on a pair that another clerk saves meanwhile.
    TGridSpr* l = OpenBook(kCBCOperRefNumber);
    ModalSteps user;
    user.Then(QStringLiteral("FormCBCOper"), [&](QWidget* w) {
        auto* card = qobject_cast<TFormCBCOper*>(w);
        Type(card->EName(), QStringLiteral("Клерк Б"));
        Type(card->ECBC(), QStringLiteral("111"));
        Choose(card, "ECOSGU", QStringLiteral("226"));
        // The other clerk, in a session of his own, takes the pair first.
        admin.Exec(QStringLiteral("INSERT INTO KassCBCOper (Name, CBC, COSGU) VALUES ('Клерк А', '111', '226')"));
        // The pair was still free when the card was opened and filled in, so a check made at that
        // time would have passed. The refusal has to come from the save itself.
        PressOk(card);
        if (card->isVisible())
            QTest::keyClick(card, Qt::Key_F10);
    });
    Through(l, user, Qt::Key_Insert);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Данная комбинация КБК и КОСГУ уже используется")});
    // The joined names show both that there is one row and that it is the first clerk's.
    EXPECT_EQ(Row(QStringLiteral("SELECT string_agg(Name, ',') FROM KassCBCOper")), QStringLiteral("Клерк А"));
}

TEST_F(CashBooks, a_failing_link_statement_leaves_neither_the_entry_nor_any_link)
{
    // The trigger lets links with FlgDir 0 through and raises an error for FlgDir 1. Saving with
    // templates 10 and 20 therefore fails at the cash out link, when other rows of the same save
    // may already be written.
    admin.Exec(QStringLiteral(
        "CREATE FUNCTION refuse_out() RETURNS trigger LANGUAGE plpgsql AS"
        " $$BEGIN IF NEW.FlgDir=1 THEN RAISE EXCEPTION 'отказ'; END IF; RETURN NEW; END$$;"
        "CREATE TRIGGER refuse_out BEFORE INSERT ON buhoperref FOR EACH ROW EXECUTE FUNCTION refuse_out()"));
    TGridSpr* l = OpenBook(kCBCOperRefNumber);
    ModalSteps user;
    user.Then(QStringLiteral("FormCBCOper"),
              FillOperation(QStringLiteral("Услуги"), QStringLiteral("222"), QStringLiteral("226"),
                            QStringLiteral("10"), QStringLiteral("20")));
    Through(l, user, Qt::Key_Insert);
    // Either a message or the error window will do; the check fails if both are empty.
    EXPECT_FALSE(dialogs.MessageTexts().isEmpty() && errorWindow.isEmpty()) << "the failure is shown";
    // The entry and its links must stand or fall together, so the accepted cash in link has to be
    // undone too.
    EXPECT_EQ(Row(QStringLiteral("SELECT count(*) FROM KassCBCOper")), QStringLiteral("0"));
    EXPECT_EQ(Row(QStringLiteral("SELECT count(*) FROM buhoperref WHERE Table_Id='KassCBCOper'")), QStringLiteral("0"));
}

TEST_F(CashBooks, the_remembered_budget_keeps_the_list_to_its_entries_and_those_of_none)
{
    admin.Exec(
        QStringLiteral("INSERT INTO KassCBCOper (Name, CBC, COSGU, BudCode) VALUES ('Для всех', '1', '211', NULL),"
                       " ('Областной', '2', '211', 2), ('Местный', '3', '211', 3)"));
    // Set before the book is opened, because the list is expected to be filtered as it first
    // appears: budget 2 and NULL stay, budget 3 is left out.
    CBCOperBudget() = 2;
    TGridSpr* l = OpenBook(kCBCOperRefNumber);
    QStringList shown = Shown(l, QStringLiteral("Name"));
    // Sorted because the order of the list is not what is tested here.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Для всех"), QStringLiteral("Областной")}));
    // A new entry takes the budget, and while its card is open the templates
    // offered are of that budget and of none.
    ModalSteps user;
    // Starts at -1, which is neither the expected 2 nor the cleared 0, so a card that never opened
    // is noticed.
    int filterWhileOpen = -1;
    user.Then(QStringLiteral("FormCBCOper"), [&](QWidget* w) {
        auto* card = qobject_cast<TFormCBCOper*>(w);
        filterWhileOpen = HboBudgetFilter();
        Type(card->EName(), QStringLiteral("Новая"));
        Type(card->ECBC(), QStringLiteral("4"));
        Choose(card, "ECOSGU", QStringLiteral("226"));
        // Template 50 belongs to budget 2, so choosing it also shows that the filter lets that
        // budget's own templates through.
        Choose(card, "EOperOut", QStringLiteral("50"));
        PressOk(card);
        if (card->isVisible())
            QTest::keyClick(card, Qt::Key_F10);
    });
    Through(l, user, Qt::Key_Insert);
    EXPECT_EQ(filterWhileOpen, 2);
    EXPECT_EQ(HboBudgetFilter(), 0) << "given back when the card goes";
    EXPECT_EQ(Row(QStringLiteral("SELECT BudCode FROM KassCBCOper WHERE Name='Новая'")), QStringLiteral("2"));
    const QString id = Row(QStringLiteral("SELECT Id FROM KassCBCOper WHERE Name='Новая'"));
    // The cash in field was left empty, so one link is stored and there is no empty one for
    // direction 0.
    EXPECT_EQ(Links(QStringLiteral("KassCBCOper"), id.toInt()), QStringLiteral("ПЛАН:-:1:50"));
}
