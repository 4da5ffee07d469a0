/*
 * Plays a clerk in the list of accounting documents, the document's card and the posting
 * configuration, and compares the windows with the tables behind them. The fixture writes the
 * documents, postings and accounts and fixes today's date. A test then calls Started, which opens
 * the workstation on the chart, and OnCard, which opens document 1 and runs the test's own steps
 * inside the modal card. Header, Postings and Operations read the tables back as one line of text
 * each. Changes to columns, closed periods or other source rows are made before Started, and
 * answers to questions are queued before the click that raises them.
 */
#include "payroll/accounting/gui/buhdocwindows.h"

#include "libmain/comp/lwfldreflookup.h"
#include "payroll/accounting/buhrefs.h"
#include "payroll/accounting/gui/cfgprovwindows.h"
#include "tests/payroll/accounting/gui/windowdriver.h"
#include "tests/support/docholder.h"

#include "libmain/books/commonbooks.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/data/dataset.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltselect.h"
#include "libmain/util/dates.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/gui/docpostings.h"
#include "payroll/refs/payrollrefs.h"
#include "payroll/work/gui/gridres.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/work/wgbkstart.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/modalsteps.h"
#include "tests/support/shots.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// The clerk "kassir" over place 1 (March 2024), today 10 April 2024.
// Document 1 (number 5 of 5 March, March, place 1) has one position of code
// 1 (1 500,50) and one posting made from it; documents 7 of 2024 and 9 of
// 2023 stand beside it. Code 1 posts by template 7 from 401.20 to 302.11.
class BuhDocWindow : public WgbkStartTest {
protected:
    void SetUp() override
    {
        WgbkStartTest::SetUp();
        // Rows with fixed ids do not move the sequences, so setval does it: the next document gets
        // 11 and the next position 21, clear of the ids used here. The second posting has the same
        // HDoc_Id 1 but belongs to the table LSHPVed; it is the control row that must stay
        // untouched whatever is done to document 1.
        db_.Connection().Exec(QStringLiteral(
            "INSERT INTO UsrRights (DefCode, Usr, Kind, Value) SELECT RKey, 1, 1, 'Да' FROM DefRights"
            " WHERE Path='Вагебук' AND Name='Генерация проводок';"
            "INSERT INTO ZpNu (Code, NuType, Prz, Name) VALUES (1, 1, 256, 'Оклад'), (2, 2, 256, 'Налог');"
            "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place) VALUES (1, '1', 'Иванов', 1), (2, '2', 'Петров', 1);"
            "INSERT INTO ZpBuhHdr (Id, NumDoc, DateReg, CalcMY, Place) VALUES (1, 5, '2024-03-05', '2024-03-01', 1),"
            " (2, 7, '2024-02-01', '2024-02-01', 1), (3, 9, '2023-12-01', '2023-12-01', 1);"
            "SELECT setval(pg_get_serial_sequence('zpbuhhdr', 'id'), 10);"
            "INSERT INTO ZpBuhLst (Id, HdrCode, NuCode, ResSum) VALUES (11, 1, 1, 1500.5);"
            "SELECT setval(pg_get_serial_sequence('zpbuhlst', 'id'), 20);"
            "INSERT INTO buhhoper (Code, Plan_Id, Shifr, Name) VALUES (7, 'ПЛАН', 'НАЧ', 'Начисление');"
            "INSERT INTO buhdoper (HCode, Deb, Cre, Sign, Value) VALUES (7, 'ДБ', 'КР', ' ', 0);"
            "INSERT INTO ZpCfgProv (NuCode, Deb, Cre, Oper) VALUES (1, '401.20', '302.11', 7);"
            "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub) VALUES ('ПЛАН', '401.20', '20', 'Расходы', 0),"
            " ('ПЛАН', '302.11', '11', 'Расчеты по зарплате', 0);"
            "INSERT INTO BUHPROV (Plan_Id, HTable_Id, HDoc_Id, Table_Id, Doc_Id, NumDoc, DateDoc, DateReg, Deb, Cre,"
            " SumPrv) VALUES"
            " ('ПЛАН', 'ZpBuhHdr', 1, 'ZpBuhLst', 11, '5', '2024-03-05', '2024-03-01', '401.20', '302.11', 1500.5),"
            " ('ПЛАН', 'LSHPVed', 1, 'LSHPVed', 1, '5', '2024-03-05', '2024-03-01', '401.20', '302.11', 1)"));
        Remember(1, 1);
        // The fixed day keeps whatever depends on today, such as the current year, the same on any
        // date the test runs.
        SetTodayClock([] { return TDateTime::FromDate(2024, 4, 10); });
    }
    // The modal runner may hold references to a finished test's local variables, so it is removed
    // here. The list goes before the base class closes what it reads from, and the real clock
    // comes back.
    void TearDown() override
    {
        SetBuhCurrentPlan(QString());
        SetModalRunner(nullptr);
        list_.reset();
        SetTodayClock(nullptr);
        WgbkStartTest::TearDown();
    }

    // The workstation started on the chart "ПЛАН".
    bool Started()
    {
        // Tests assert this result, so a start that failed ends the test before any window is
        // opened. The chart is chosen only after a successful start.
        if (!Start())
            return false;
        SetBuhCurrentPlan(QStringLiteral("ПЛАН"));
        return true;
    }
    TGridDoc* Open()
    {
        // A second Open destroys the list of the first, so pointers taken from it earlier are no
        // longer valid.
        list_ = std::make_unique<TGridDoc>();
        list_->IsChild = true;
        list_->SetOperations(ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpCopy, kOpSort}));
        list_->SetRights(ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpCopy, kOpSort}));
        list_->Execute();
        // Lets the events of opening run before the grid takes the focus, as the tests then send
        // their keys to it.
        QApplication::processEvents();
        list_->Grid()->setFocus();
        return list_.get();
    }
    // Opens document 1's card with Ctrl+Enter on it and plays it.
    bool OnCard(const std::function<void(TFormDoc* card)>& play)
    {
        Open();
        EXPECT_TRUE(list_->GetDataSet()->Locate(QStringLiteral("Id"), 1, 0));
        // Tells a card that really opened from a list that only answered with a message; in the
        // second case the messages are added to the failure.
        bool came = false;
        ModalSteps steps;
        steps.Then(QStringLiteral("FormDoc"), [&](QWidget* w) {
            came = true;
            // The step is found by the window's name, so the class is checked separately before
            // the card is handed to the test.
            auto* card = qobject_cast<TFormDoc*>(w);
            EXPECT_NE(card, nullptr);
            if (card)
                play(card);
        });
        // Started before the key, because the card is played while the key is being handled. By
        // the time OnCard returns, play has run and the variables it captured by reference can be
        // compared.
        steps.Start();
        QTest::keyClick(list_->Grid(), Qt::Key_Return, Qt::ControlModifier);
        QApplication::processEvents();
        if (!came)
            ADD_FAILURE() << "no card: " << dialogs_.MessageTexts().join(u'|').toStdString();
        return came;
    }
    // Goes through the tab bar with the mouse, as the clerk does; the page number serves as the
    // tab's index.
    static void ClickTab(TFormDoc* card, int page)
    {
        QTabBar* bar = card->Pages()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(page).center());
        QApplication::processEvents();
    }
    // Document 1 as number and registration date, 5|05.03.2024 before any change.
    QString Header()
    {
        return Scalar(
            QStringLiteral("SELECT NumDoc || '|' || to_char(DateReg, 'DD.MM.YYYY') FROM ZpBuhHdr WHERE Id=1"));
    }
    // Covers the postings of both tables, in the order of KeyProv. A posting that is deleted and
    // made again gets a later key and moves to the end, which is how a test can tell a new posting
    // from an updated one.
    QString Postings()
    {
        return Scalar(QStringLiteral("SELECT string_agg(HTable_Id || ':' || btrim(NumDoc) || '/' ||"
                                     " to_char(DateDoc, 'DD.MM.YYYY'), ' ' ORDER BY KeyProv) FROM BUHPROV"));
    }
    // Gives the count, a colon and the accounts with the sum, for example 1:401.20/302.11=1500.50.
    // string_agg over no rows is NULL and would turn the whole text into NULL, so COALESCE keeps
    // it at "0:".
    QString Operations()
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) || ':' || COALESCE(string_agg(Deb || '/' || Cre || '='"
                                     " || SumDoc::numeric(19,2), ' '), '') FROM BuhOperDoc WHERE HDoc_Id=1"));
    }

    std::unique_ptr<TGridDoc> list_;
};

// The texts are what Header and Postings must return after the key; name becomes the last part of
// the test's name.
struct DocCloseCase {
    const char* name;
    Qt::Key key;
    const char* header;
    const char* postings;
};

class DocCardClose : public BuhDocWindow, public ::testing::WithParamInterface<DocCloseCase> {};

// The clerk takes the next number, dates the document 2 April and leaves by
// the key of the case: the postings follow only a saved document.
TEST_P(DocCardClose, carries_number_and_date_into_the_postings_only_when_saved)
{
    const DocCloseCase& c = GetParam();
    ASSERT_TRUE(Started());
    QString status;
    ASSERT_TRUE(OnCard([&](TFormDoc* card) {
        EXPECT_EQ(card->windowTitle(), QStringLiteral("Документ (Изменение)"));
        EXPECT_EQ(card->ENumDoc()->text(), QStringLiteral("5"));
        EXPECT_TRUE(card->BtnProv()->isVisible());
        EXPECT_FALSE(card->ECalcMY()->isEnabled()) << "the document has positions";
        // Number 9 is larger but belongs to 2023, so the count for 2024 goes on from 7.
        QTest::mouseClick(card->BtnNum(), Qt::LeftButton);
        EXPECT_EQ(card->ENumDoc()->text(), QStringLiteral("8")) << "7 is the year's largest other number";
        // The date is typed as digits alone, day, month and year; Tab then leaves the field so
        // that the card takes the value.
        ModalDriver::Retype(card->EDateReg(), QStringLiteral("02042024"));
        ModalDriver::Key(Qt::Key_Tab);
        status = card->Sums() ? card->Sums()->LStatus()->text() : QString();
        ClickTab(card, TFormDoc::PagePostings);
        Shot(*card, "formdoc");
        // Both tables are read while the card is still open with the new number and date in it, so
        // a write made too early would show here and not be hidden by the save.
        EXPECT_EQ(Header(), QStringLiteral("5|05.03.2024")) << "nothing written before the save";
        EXPECT_EQ(Postings(), QStringLiteral("ZpBuhHdr:5/05.03.2024 LSHPVed:5/05.03.2024"));
        QTest::keyClick(card, c.key);
    }));
    // The sum may group its thousands with a no-break space; it is replaced by a plain one so that
    // the text can be compared.
    EXPECT_EQ(status.replace(QChar(0x00A0), u' '), QStringLiteral(" Кол-во записей: 1 Сумма: 1 500,50"));
    EXPECT_EQ(Header(), QString::fromUtf8(c.header));
    EXPECT_EQ(Postings(), QString::fromUtf8(c.postings));
}

const DocCloseCase kDocCloseCases[] = {
    {"saved", Qt::Key_F2, "8|02.04.2024", "ZpBuhHdr:8/02.04.2024 LSHPVed:5/05.03.2024"},
    {"cancelled", Qt::Key_F10, "5|05.03.2024", "ZpBuhHdr:5/05.03.2024 LSHPVed:5/05.03.2024"},
};

INSTANTIATE_TEST_SUITE_P(Keys, DocCardClose, ::testing::ValuesIn(kDocCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The clerk opens a position of the document from its "Суммы" page.
TEST_F(BuhDocWindow, a_position_opens_in_its_own_card_from_the_sums_page)
{
    ASSERT_TRUE(Started());
    QString code;
    ASSERT_TRUE(OnCard([&](TFormDoc* card) {
        ASSERT_NE(card->Sums(), nullptr);
        // A second set of steps inside the first: the position's card opens over the document's
        // card, which is still being played.
        ModalSteps inner;
        inner.Then(QStringLiteral("FormBuhLst"), [&](QWidget* w) {
            auto* position = qobject_cast<TFormBuhLst*>(w);
            ASSERT_NE(position, nullptr);
            code = position->ENuCode()->text();
            Shot(*position, "formbuhlst");
            QTest::keyClick(position, Qt::Key_F10);
        });
        inner.Start();
        card->Sums()->Grid()->setFocus();
        QTest::keyClick(card->Sums()->Grid(), Qt::Key_Return, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_TRUE(inner.Finished()) << "the position card did not come";
        // The document's card must be closed too, otherwise the outer key press would not come
        // back.
        QTest::keyClick(card, Qt::Key_F10);
    }));
    EXPECT_FALSE(code.isEmpty()) << "the position's code is shown";
}

TEST_F(BuhDocWindow, postings_are_made_again_only_after_the_clerks_yes)
{
    ASSERT_TRUE(Started());
    QString afterNo, afterYes;
    int shown = -1;
    ASSERT_TRUE(OnCard([&](TFormDoc* card) {
        dialogs_.AnswerMessage(mrNo);
        QTest::mouseClick(card->BtnProv(), Qt::LeftButton);
        // Read between the two clicks: after the refusal nothing may have been made.
        afterNo = Operations();
        dialogs_.AnswerMessage(mrYes);
        QTest::mouseClick(card->BtnProv(), Qt::LeftButton);
        afterYes = Operations();
        EXPECT_EQ(card->Pages()->currentIndex(), int(TFormDoc::PagePostings));
        // -1 marks a card without a list of postings, which is different from a list that is there
        // and empty.
        shown = card->Postings() ? card->Postings()->GetRecordCount() : -1;
        Shot(*card, "formdoc_postings");
        QTest::keyClick(card, Qt::Key_F2);
    }));
    EXPECT_EQ(dialogs_.MessageTexts(),
              (QStringList{QStringLiteral("Пересоздать проводки?"), QStringLiteral("Пересоздать проводки?")}));
    EXPECT_EQ(afterNo, QStringLiteral("0:"));
    // The accounts come from the configuration of code 1, 401.20 and 302.11, and not from the
    // template's own ДБ and КР; the sum is that of the position.
    EXPECT_EQ(afterYes, QStringLiteral("1:401.20/302.11=1500.50"));
    EXPECT_EQ(shown, 1);
    // The document's posting now stands after the one from LSHPVed, where it stood before it: it
    // was made anew with a later key, and the other table's posting was left alone.
    EXPECT_EQ(Postings(), QStringLiteral("LSHPVed:5/05.03.2024 ZpBuhHdr:5/05.03.2024"));
}

TEST_F(BuhDocWindow, a_month_in_the_closed_period_stops_at_the_message)
{
    // The document is registered on 5 March, before the closing date of 31 March, so making its
    // postings must be refused.
    db_.Connection().Exec(QStringLiteral("INSERT INTO BuhSrcFin (Id, shifr, name, DateClose) VALUES"
                                         " (5, '01', 'Федеральный', '2024-03-31')"));
    ASSERT_TRUE(Started());
    ASSERT_TRUE(OnCard([&](TFormDoc* card) {
        QTest::mouseClick(card->BtnProv(), Qt::LeftButton);
        QTest::keyClick(card, Qt::Key_F10);
    }));
    // This is the only message, so the check comes before the question about making the postings
    // again.
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QStringLiteral("Дата регистрации меньше даты\nпоследнего закрытого периода проводок")});
    EXPECT_EQ(Operations(), QStringLiteral("0:"));
}

// "Заполнить" on the positions page: the clerk agrees to replace them and
// takes the results the viewer offers for March of place 1.
TEST_F(BuhDocWindow, filling_replaces_the_positions_by_the_chosen_results)
{
    // Only three of the five results belong to the document. The row of 50.25 counts although its
    // RepMY is February, because CalcMY decides; 999 is of place 2 and 7 was calculated in
    // February, so both stay out.
    db_.Connection().Exec(QStringLiteral(
        "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID, Place) VALUES"
        " (1, 1, '2024-03-01', '2024-03-01', 100, 1, 1), (2, 1, '2024-03-01', '2024-02-01', 50.25, 1, 1),"
        " (1, 2, '2024-03-01', '2024-03-01', 13, 1, 1), (1, 1, '2024-03-01', '2024-03-01', 999, 1, 2),"
        " (1, 1, '2024-02-01', '2024-02-01', 7, 1, 1)"));
    ASSERT_TRUE(Started());
    QString viewer, status;
    // Takes the place of the clerk in the viewer: it notes the class, loads the rows with Reopen
    // and accepts the window as a whole.
    SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& list) {
        viewer = list.metaObject()->className();
        EXPECT_NE(qobject_cast<TGridRes*>(&list), nullptr);
        list.Reopen();
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(OnCard([&](TFormDoc* card) {
        TGridBuhLst* sums = card->Sums();
        ASSERT_NE(sums, nullptr);
        dialogs_.AnswerMessage(mrYes);
        sums->BtnGen()->trigger();
        status = sums->LStatus()->text();
        Shot(*card, "formdoc_sums");
        QTest::keyClick(card, Qt::Key_F2);
    }));
    EXPECT_EQ(viewer, QStringLiteral("TGridRes"));
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Все удалить и заполнить заново?")});
    ASSERT_FALSE(dialogs_.Calls().isEmpty());
    EXPECT_EQ(dialogs_.Calls().first().caption, QStringLiteral("Заполнение сумм"));
    // Code 1 is the sum over both employees, 100 + 50.25 = 150.25, and code 2 is 13. The earlier
    // position of 1500.5 is gone.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(NuCode || '=' || ResSum::numeric(19,2), ' ' ORDER BY NuCode)"
                                    " FROM ZpBuhLst WHERE HdrCode=1")),
              QStringLiteral("1=150.25 2=13.00"));
    // The status line was read before F2, so the card counts the new positions at once: 150,25 +
    // 13,00 = 163,25.
    EXPECT_EQ(status, QStringLiteral(" Кол-во записей: 2 Сумма: 163,25"));
}

// Two clerks on document 1: while another holds it, the card only shows it
// and names him.
TEST_F(BuhDocWindow, a_second_clerk_only_views_the_document_and_learns_the_holder)
{
    ASSERT_TRUE(Started());
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("Петрова"));
    // The lock names the table and the document's Id as text. The holder is a local object of the
    // test and stays in place while the card is open.
    holder.Lock(QStringLiteral("ZpBuhHdr"), QStringLiteral("1"), QStringLiteral("БУХ2"), QStringLiteral("Документ"));
    int mode = 0;
    ASSERT_TRUE(OnCard([&](TFormDoc* card) {
        mode = card->Mode();
        // A viewer must not be able to make postings either, though the clerk has the right to do
        // so.
        EXPECT_FALSE(card->BtnProv()->isEnabled());
        QTest::keyClick(card, Qt::Key_F10);
    }));
    EXPECT_EQ(mode, kOpView);
    EXPECT_TRUE(dialogs_.MessageTexts().join(u'|').contains(QStringLiteral("Петрова")))
        << dialogs_.MessageTexts().join(u'|').toStdString();
}

// The documents' filter: by number, by calculation month; a hostile number
// is only a value.
TEST_F(BuhDocWindow, the_filter_finds_documents_by_number_and_month)
{
    ASSERT_TRUE(Started());
    TGridDoc* list = Open();
    // Asks for the data set on every call, since the list is reopened in between, and sorts the
    // ids so that the order of the list does not matter.
    const auto ids = [list] {
        QStringList values;
        const TLwDataSet* data = list->GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row)
            values << data->RowValue(row, data->FieldIndex(QStringLiteral("Id"))).toString();
        values.sort();
        return values;
    };
    EXPECT_EQ(ids(), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    TDBFlt* filter = list->GetFilter();
    TFltField* number = filter->FindFieldByName(QStringLiteral("FltNumCode"), QStringLiteral("TFltString"));
    ASSERT_NE(number, nullptr);
    number->SetRowText(0, QStringLiteral("7"));
    number->SetIsOn(true);
    list->Reopen();
    // Id 2 is the document with the number 7; the filter goes by the number and not by the Id.
    EXPECT_EQ(ids(), QStringList{QStringLiteral("2")});
    // The quote and the dashes must reach the query as part of the number. No document has such a
    // number, so the list is empty rather than full or failing.
    number->SetRowText(0, QStringLiteral("7'\\;--"));
    list->Reopen();
    EXPECT_EQ(ids(), QStringList{});
    // Switched off first; otherwise the number would still hold and the month alone could not
    // bring document 1 back.
    number->SetIsOn(false);
    auto* month = dynamic_cast<TFltPeriodSimple*>(
        filter->FindFieldByName(QStringLiteral("FltDateCalcMy"), QStringLiteral("TFltPeriodSimple")));
    ASSERT_NE(month, nullptr);
    // Any day would do for the field, but CalcMY is kept as the first of the month; only document
    // 1 was calculated for March 2024.
    month->SetDateValue(0, TDateTime::FromDate(2024, 3, 1));
    month->SetIsOn(true);
    list->Reopen();
    EXPECT_EQ(ids(), QStringList{QStringLiteral("1")});
    EXPECT_NE(filter->FindFieldByName(QStringLiteral("FltPlace"), QStringLiteral("TFltZpPlaces")), nullptr);
}

// --- the posting configuration ---

class CfgProvWindow : public BuhDocWindow {
protected:
    // Works like Open for the document list: each call replaces the window before, so config_ is
    // the one opened last.
    TGridCfgProv* OpenConfig()
    {
        config_ = std::make_unique<TGridCfgProv>();
        config_->IsChild = true;
        config_->SetOperations(ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpSort}));
        config_->SetRights(ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpSort}));
        config_->Execute();
        QApplication::processEvents();
        config_->Grid()->setFocus();
        return config_.get();
    }
    // Adds a row with Insert in the list: the clerk types code and template
    // and saves; what the card's checks said comes back.
    QStringList AddRow(const QString& code, const std::function<void()>& meanwhile = nullptr)
    {
        OpenConfig();
        // Drops what earlier calls left, so the returned messages are those of this row only.
        dialogs_.Clear();
        ModalSteps steps;
        steps.Then(QStringLiteral("FormCfgProv"), [&](QWidget* w) {
            auto* card = qobject_cast<TFormCfgProv*>(w);
            ASSERT_NE(card, nullptr);
            seenPlace_ = !card->PPlace()->isHidden();
            RetypeLookup(card->ENuCode(), code);
            RetypeLookup(card->EOper(), QStringLiteral("НАЧ"));
            // Leaves the last lookup, so that the typed template is taken before the save.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            Shot(*card, "formcfgprov");
            // Runs when the card is filled in but not yet saved, which is the moment for another
            // clerk to step in.
            if (meanwhile)
                meanwhile();
            QTest::keyClick(card, Qt::Key_F2);
            // A refused save leaves the card open; F10 closes it, so that the modal run ends in
            // both cases.
            if (card->isVisible())
                QTest::keyClick(card, Qt::Key_F10);
        });
        steps.Start();
        QTest::keyClick(config_->Grid(), Qt::Key_Insert);
        QApplication::processEvents();
        return dialogs_.MessageTexts();
    }
    // One item per row as code/template/writer, with a dash for a row that has no writer. 2/7/1 is
    // code 2 by template 7, written by user 1.
    QString Rows()
    {
        return Scalar(QStringLiteral("SELECT string_agg(NuCode || '/' || Oper || '/' || COALESCE(UsrCode::text,'-'),"
                                     " ' ' ORDER BY Id) FROM ZpCfgProv"));
    }
    // The configuration window closes before the base class takes away the chart and the session.
    void TearDown() override
    {
        config_.reset();
        BuhDocWindow::TearDown();
    }

    std::unique_ptr<TGridCfgProv> config_;
    // Whether the card last opened by AddRow showed the place panel.
    bool seenPlace_ = false;
};

TEST_F(CfgProvWindow, a_combination_that_another_row_has_is_refused)
{
    ASSERT_TRUE(Started());
    // The row from SetUp already joins code 1 with template 7. It is found although the clerk
    // types no accounts, while that row has both.
    EXPECT_EQ(AddRow(QStringLiteral("1")),
              QStringList{QStringLiteral("Уже существует аналогичная настройка проводок")});
    EXPECT_TRUE(seenPlace_) << "the configuration has the place column";
    EXPECT_EQ(AddRow(QStringLiteral("2")), QStringList{});
    EXPECT_EQ(Rows(), QStringLiteral("1/7/- 2/7/1")) << "the new row carries its writer";
    EXPECT_GE(config_->GetDataSet()->FieldIndex(QStringLiteral("PlcName")), 0);
    Shot(*config_, "gridcfgprov");
}

// Two clerks add the same combination: the second's save sees the first's
// row and is refused.
TEST_F(CfgProvWindow, the_second_of_two_clerks_adding_one_combination_is_refused)
{
    ASSERT_TRUE(Started());
    // The other clerk's row appears after this card was opened and filled in, so only a check made
    // during the save can find it.
    const QStringList said = AddRow(QStringLiteral("2"), [this] {
        db_.Connection().Exec(QStringLiteral("INSERT INTO ZpCfgProv (NuCode, Oper, UsrCode) VALUES (2, 7, 2)"));
    });
    EXPECT_EQ(said, QStringList{QStringLiteral("Уже существует аналогичная настройка проводок")});
    // Writer 2 shows that the row which stayed is the other clerk's.
    EXPECT_EQ(Rows(), QStringLiteral("1/7/- 2/7/2"));
}

TEST_F(CfgProvWindow, without_the_place_column_no_place_is_shown_or_compared)
{
    // PostgreSQL does not drop a column that a row policy refers to, so the policy has to go
    // first.
    db_.Connection().Exec(QStringLiteral("DROP POLICY IF EXISTS lw_place ON ZpCfgProv;"
                                         "ALTER TABLE ZpCfgProv DROP COLUMN Place"));
    ASSERT_TRUE(Started());
    // Without the place the combination is compared by what is left, and the same row is still
    // found.
    EXPECT_EQ(AddRow(QStringLiteral("1")),
              QStringList{QStringLiteral("Уже существует аналогичная настройка проводок")});
    EXPECT_FALSE(seenPlace_);
    EXPECT_EQ(config_->GetDataSet()->FieldIndex(QStringLiteral("PlcName")), -1);
}

// The configuration's filter: the category field of the payroll attributes
// gives its place to the category groups; the template and the debit
// account keep their rows.
TEST_F(CfgProvWindow, the_filter_finds_rows_by_template_and_account)
{
    // The second row mirrors the accounts of the first, so 401.20 is a debit in one and a credit
    // in the other, and a filter on the wrong side would pick the wrong row.
    db_.Connection().Exec(
        QStringLiteral("INSERT INTO buhhoper (Code, Plan_Id, Shifr, Name) VALUES (8, 'ПЛАН', 'УД', 'Удержание');"
                       "INSERT INTO ZpCfgProv (NuCode, Deb, Cre, Oper) VALUES (2, '302.11', '401.20', 8)"));
    ASSERT_TRUE(Started());
    TGridCfgProv* config = OpenConfig();
    const auto codes = [config] {
        QStringList values;
        const TLwDataSet* data = config->GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row)
            values << data->RowValue(row, data->FieldIndex(QStringLiteral("NuCode"))).toString();
        return values;
    };
    EXPECT_EQ(codes(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    TDBFlt* filter = config->GetFilter();
    auto* common = filter->FindFieldByName(QStringLiteral("FltCommon"), QStringLiteral("TFltLook"));
    ASSERT_NE(common, nullptr);
    ASSERT_GE(common->SubCount(), 2);
    EXPECT_EQ(common->SubFields(1)->Name(), QStringLiteral("KatGrp"));
    EXPECT_TRUE(common->SubFields(1)->Title().startsWith(QStringLiteral("Группы категорий")));
    auto* operation =
        dynamic_cast<TFltSelect*>(filter->FindFieldByName(QStringLiteral("FltOper"), QStringLiteral("TFltSelect")));
    ASSERT_NE(operation, nullptr);
    // Setting the value is enough to put this condition in force, as the next check shows. It is
    // switched off below, because template 8 together with debit 401 would leave no rows.
    operation->SetValue(8);
    config->Reopen();
    EXPECT_EQ(codes(), QStringList{QStringLiteral("2")});
    operation->SetIsOn(false);
    auto* debit =
        dynamic_cast<TFltSelect*>(filter->FindFieldByName(QStringLiteral("FltDeb"), QStringLiteral("TFltAccSelect")));
    ASSERT_NE(debit, nullptr);
    // The number 401 also finds its sub-account 401.20. Row 2 has 401.20 only as its credit and
    // must not come.
    debit->SetSelected(QVariant(), QStringLiteral("401"));
    config->Reopen();
    EXPECT_EQ(codes(), QStringList{QStringLiteral("1")});
}

} // namespace
