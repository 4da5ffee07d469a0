/*
 * Plays a clerk's keys and clicks on the list of operation documents and on its card, then
 * compares stored rows, messages and window state. The fixture seeds two documents, fixes budget
 * and date, and owns the list; OnCard opens the list, finds a document and hands its modal card to
 * the test's lambda. The steps for a modal window are set up before the key or menu item that
 * opens it, and the lambda has to close the card so that control comes back. Results are then read
 * from the database, largely through Postings.
 */
#include "payroll/accounting/gui/buhoperdocwindows.h"

#include "libmain/books/budgetref.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/data/dataset.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltstring.h"
#include "libmain/util/dates.h"
#include "payroll/accounting/gui/docpostings.h"
#include "payroll/accounting/gui/gridcngcbc.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/accounting/gui/accwindowsfixture.h"
#include "tests/support/modalsteps.h"
#include "tests/support/shots.h"

#include <QTabBar>
#include <QTabWidget>

namespace {

// Budget 1 is current; today is 10 April 2024. Document 1 was typed in by
// hand (template 7: the whole sum from ДБ to КР), document 2 was made by a
// payroll accounting document.
class BuhOperDocWindow : public AccWindows {
protected:
    void SetUp() override
    {
        AccWindows::SetUp();
        // Document 1 names itself as its source (BuhOperDoc, 1, 1), while document 2 points to
        // ZpBuhHdr 5 and ZpBuhLst 6; the viewing test rests on that difference. Codes are given by
        // hand, so setval moves the sequence to 10 and the next generated code is 11, clear of
        // them.
        Exec(QStringLiteral(
            "INSERT INTO BuhSrcFin (Id, shifr, name) VALUES (1, '01', 'Федеральный') ON CONFLICT DO NOTHING;"
            "INSERT INTO buhhoper (Code, Plan_Id, Shifr, Name) VALUES (7, 'ПЛАН', 'НАЧ', 'Начисление');"
            "INSERT INTO buhdoper (HCode, Deb, Cre, Sign, Value) VALUES (7, 'ДБ', 'КР', ' ', 0);"
            "INSERT INTO BuhOperDoc (Code, Plan_Id, NumDoc, DateDoc, DateReg, SumDoc, Deb, Cre, OperCode, BudCode,"
            " HTable_Id, Table_Id, HDoc_Id, Doc_Id) VALUES"
            " (1, 'ПЛАН', '10', '2024-04-01', '2024-04-01', 100, '401.20.5', '302.11', 7, 1, 'BuhOperDoc',"
            " 'BuhOperDoc', 1, 1),"
            " (2, 'ПЛАН', '11', '2024-04-02', '2024-04-02', 200, '401.20.5', '302.11', 7, 1, 'ZpBuhHdr', 'ZpBuhLst',"
            " 5, 6);"
            "SELECT setval(pg_get_serial_sequence('buhoperdoc', 'code'), 10)"));
        SetCurBudCode(1);
        SetTodayClock([] { return TDateTime::FromDate(2024, 4, 10); });
    }
    void TearDown() override
    {
        // The list is destroyed while the test's budget and clock are still in force, and before
        // the base fixture is taken down.
        list_.reset();
        SetTodayClock(nullptr);
        SetCurBudCode(0);
        AccWindows::TearDown();
    }
    void Open()
    {
        // On a second call in one test the new list is constructed before the old one is
        // destroyed, because make_unique runs ahead of the assignment.
        list_ = std::make_unique<TGridBuhDoc>();
        list_->IsChild = true;
        list_->SetOperations(ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpSort}));
        list_->SetRights(ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpSort}));
        list_->Execute();
        QApplication::processEvents();
        list_->Grid()->setFocus();
    }
    // Opens the card of document code with Ctrl+Enter and plays it.
    bool OnCard(int code, const std::function<void(TFormBuhDoc*)>& play)
    {
        Open();
        // ASSERT_* needs a function returning void, so here a failed lookup is recorded and the
        // call goes on.
        EXPECT_TRUE(list_->GetDataSet()->Locate(QStringLiteral("Code"), code, 0));
        // Stays false if no FormBuhDoc appears, so a caller's ASSERT_TRUE catches a test whose
        // checks were never run.
        bool came = false;
        ModalSteps steps;
        steps.Then(QStringLiteral("FormBuhDoc"), [&](QWidget* w) {
            came = true;
            auto* card = qobject_cast<TFormBuhDoc*>(w);
            EXPECT_NE(card, nullptr);
            if (card)
                play(card);
        });
        steps.Start();
        QTest::keyClick(list_->Grid(), Qt::Key_Return, Qt::ControlModifier);
        QApplication::processEvents();
        return came;
    }
    QString Postings()
    {
        // One posting reads "401.20.5/302.11=250.50/01.04.2024". With no rows string_agg gives
        // NULL, which COALESCE turns into "-". The aggregate has no ORDER BY, so compare it with
        // at most one posting.
        return Scalar(QStringLiteral("SELECT COALESCE(string_agg(Deb || '/' || Cre || '=' || SumPrv::numeric(19,2)"
                                     " || '/' || to_char(DateReg, 'DD.MM.YYYY'), ' '), '-') FROM BUHPROV"
                                     " WHERE OperDocCode=1"));
    }

    std::unique_ptr<TGridBuhDoc> list_;
};

struct OperDocCase {
    const char* name;
    Qt::Key key;
    const char* postings;
};

// The window fixture already brings in the gtest base class, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second one.
class OperDocClose : public BuhOperDocWindow, public ::testing::WithParamInterface<OperDocCase> {};

// The clerk changes the sum and leaves the editor: nothing is written until
// the card is saved, and then the document with its postings.
TEST_P(OperDocClose, the_document_and_its_postings_are_written_only_when_saved)
{
    const OperDocCase& c = GetParam();
    ASSERT_TRUE(OnCard(1, [&](TFormBuhDoc* card) {
        EXPECT_EQ(card->windowTitle(), QStringLiteral("Документ по типовой операции (Изменение)"));
        // The sum is typed with a decimal comma, and Tab leaves the editor so that its text is
        // taken over before the checks.
        ModalDriver::Retype(card->ESumDoc(), QStringLiteral("250,5"));
        ModalDriver::Key(Qt::Key_Tab);
        EXPECT_EQ(Postings(), QStringLiteral("-")) << "nothing written on leaving the editor";
        Shot(*card, "formbuhdoc");
        QTest::keyClick(card, c.key);
    }));
    EXPECT_EQ(Postings(), QString::fromUtf8(c.postings));
}

// Document 1 is seeded without postings, so "-" after F10 means that the typed 250,5 left no trace
// there.
const OperDocCase kOperDocCases[] = {
    {"saved", Qt::Key_F2, "401.20.5/302.11=250.50/01.04.2024"},
    {"cancelled", Qt::Key_F10, "-"},
};

// The case name becomes the end of the test name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Keys, OperDocClose, ::testing::ValuesIn(kOperDocCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BuhOperDocWindow, a_posting_date_in_the_closed_period_is_refused)
{
    Exec(QStringLiteral("UPDATE BuhSrcFin SET DateClose='2024-04-05' WHERE Id=1"));
    ASSERT_TRUE(OnCard(1, [&](TFormBuhDoc* card) {
        // The digits stand for 3 April 2024, two days before the closing date of 5 April set
        // above.
        ModalDriver::Retype(card->EDateReg(), QStringLiteral("03042024"));
        ModalDriver::Key(Qt::Key_Tab);
        QTest::keyClick(card, Qt::Key_F2);
        // A refused save can leave the card open; F10 then closes it so that the modal call can
        // return.
        if (card->isVisible())
            QTest::keyClick(card, Qt::Key_F10);
    }));
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QStringLiteral("Дата документа меньше даты\nпоследнего закрытого периода проводок")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT to_char(DateReg, 'DD.MM.YYYY') FROM BuhOperDoc WHERE Code=1")),
              QStringLiteral("01.04.2024"));
    EXPECT_EQ(Postings(), QStringLiteral("-"));
}

// The page "Проводки" lists the document's own postings once they are saved.
TEST_F(BuhOperDocWindow, the_postings_page_lists_the_documents_saved_postings)
{
    // The first visit makes the posting that the second one looks for, since the seed has none for
    // document 1.
    ASSERT_TRUE(OnCard(1, [&](TFormBuhDoc* card) {
        ModalDriver::Retype(card->ESumDoc(), QStringLiteral("250,5"));
        ModalDriver::Key(Qt::Key_Tab);
        QTest::keyClick(card, Qt::Key_F2);
    }));
    ASSERT_TRUE(OnCard(1, [&](TFormBuhDoc* card) {
        auto* pages = card->findChild<QTabWidget*>();
        ASSERT_NE(pages, nullptr);
        // The tab is clicked as a user would do it, so the page is filled by the window's own
        // handling before the rows are counted.
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, Qt::NoModifier, pages->tabBar()->tabRect(0).center());
        QApplication::processEvents();
        auto* postings = qobject_cast<TGridOperDocProv*>(card->Postings());
        ASSERT_NE(postings, nullptr);
        EXPECT_EQ(postings->GetRecordCount(), 1);
        QTest::keyClick(card, Qt::Key_F10);
    }));
}

TEST_F(BuhOperDocWindow, a_document_made_by_another_document_opens_only_for_viewing)
{
    int mode = 0;
    ASSERT_TRUE(OnCard(2, [&](TFormBuhDoc* card) {
        // The list permits changing and the same Ctrl+Enter is used as for document 1, so the view
        // mode comes from the document itself. It is copied out while the card is open.
        mode = card->Mode();
        QTest::keyClick(card, Qt::Key_F10);
    }));
    EXPECT_EQ(mode, kOpView);
}

// "Бюджет": the chosen budget becomes the current one, the caption names it
// and the list shows its documents.
TEST_F(BuhOperDocWindow, the_budget_item_turns_the_list_to_the_chosen_budget)
{
    // Document 3 belongs to budget 2, so it must be absent from the first list and be the one row
    // after the switch.
    Exec(QStringLiteral("INSERT INTO BuhSrcFin (Id, shifr, name) VALUES (2, '02', 'Местный') ON CONFLICT DO NOTHING;"
                        "INSERT INTO BuhOperDoc (Code, Plan_Id, NumDoc, DateDoc, DateReg, SumDoc, Deb, Cre, BudCode,"
                        " HTable_Id, Table_Id, HDoc_Id, Doc_Id) VALUES (3, 'ПЛАН', '12', '2024-04-03', '2024-04-03',"
                        " 300, '401.20.5', '302.11', 2, 'BuhOperDoc', 'BuhOperDoc', 3, 3)"));
    Open();
    EXPECT_EQ(Rows(list_.get(), QStringLiteral("NumDoc")), (QStringList{QStringLiteral("10"), QStringLiteral("11")}));
    // The answer to the budget dialog is prepared first, because trigger() below opens that dialog
    // modally.
    Drive([&](QDialog& d) {
        auto* card = qobject_cast<TFormBudSel*>(&d);
        ASSERT_NE(card, nullptr);
        Pick(card->EBud(), QStringLiteral("02"));
        PressOk(card);
    });
    list_->NBud()->trigger();
    EXPECT_EQ(CurBudCode(), 2);
    EXPECT_EQ(list_->windowTitle(), QStringLiteral("Документы типовых операций (Местный)"));
    EXPECT_EQ(Rows(list_.get(), QStringLiteral("NumDoc")), QStringList{QStringLiteral("12")});
}

// The comment filter finds a word anywhere, whatever its case; a hostile
// text is only a value.
TEST_F(BuhOperDocWindow, the_filter_keeps_the_documents_it_names)
{
    Exec(QStringLiteral("UPDATE BuhOperDoc SET Comm='Зарплата за апрель' WHERE Code=1;"
                        "UPDATE BuhOperDoc SET Comm='Налог' WHERE Code=2"));
    Open();
    auto* comm = dynamic_cast<TFltString*>(
        list_->GetFilter()->FindFieldByName(QStringLiteral("FltComm"), QStringLiteral("TFltString")));
    ASSERT_NE(comm, nullptr);
    struct Case {
        QString text;
        QStringList numbers;
    };
    // "ЗАРПЛАТ" differs in case from "Зарплата за апрель", and "лог" sits at the end of "Налог".
    // The third text holds a quote, a backslash, a semicolon and a comment mark; it must give an
    // empty list.
    for (const Case& c : {Case{QStringLiteral("ЗАРПЛАТ"), {QStringLiteral("10")}},
                          Case{QStringLiteral("лог"), {QStringLiteral("11")}}, Case{QStringLiteral("'\\;--Ж"), {}}}) {
        // Row 0 of the same filter field is overwritten on each pass, and Reopen applies it, so a
        // case does not inherit the text before it.
        comm->SetRowText(0, c.text);
        comm->SetIsOn(true);
        list_->Reopen();
        EXPECT_EQ(Rows(list_.get(), QStringLiteral("NumDoc")), c.numbers) << c.text.toStdString();
    }
    auto* operation = list_->GetFilter()->FindFieldByName(QStringLiteral("FltOperCode"), QStringLiteral("TFltSelect"));
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->Title(), QStringLiteral("Типовая операция"));
}

} // namespace
