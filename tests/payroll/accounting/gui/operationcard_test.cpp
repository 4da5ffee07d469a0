/*
 * Exercises the postings grid of a document and the card of a hand-made operation through
 * simulated clerk input, then compares the screen with the rows in BUHPROV. Tests seed rows with
 * raw SQL or open a grid over an in-memory document record, and a handler given to Drive answers
 * the modal cards that open while a button's trigger() or EditOperation is still running. Handlers
 * therefore have to be installed before the action that opens a window, and values seen inside a
 * card are copied to locals and checked afterwards. The grid works on the document record by
 * pointer, so the record must outlive it.
 */
#include "payroll/accounting/gui/operationcard.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/data/dataset.h"
#include "libmain/records/fldrec.h"
#include "payroll/accounting/buhtables.h"
#include "payroll/accounting/gui/docpostings.h"
#include "payroll/accounting/gui/formprov.h"
#include "tests/payroll/accounting/gui/accwindowsfixture.h"
#include "tests/support/docholder.h"
#include "tests/support/modalsteps.h"
#include "tests/support/shots.h"

#include <QAction>
#include <QLabel>

namespace {

// The postings of a document and the operation card, driven by a clerk.
class DocPostings : public AccWindows {
protected:
    // The grid was given a raw pointer to doc_, so it goes first and the record second. Both are
    // released here because members left to their destructors would outlive AccWindows::TearDown.
    void TearDown() override
    {
        list_.reset();
        doc_.reset();
        AccWindows::TearDown();
    }
    static void Set(TTableRec& rec, const char* field, const QVariant& value)
    {
        rec.FieldByName(QString::fromLatin1(field))->SetAsVariant(value);
    }
    // A posting of the source document (table, id) written as it stands.
    int Posting(const QString& table, int doc, const QString& deb, const QString& cre, const QString& sum,
                const QString& dateReg = QStringLiteral("2024-03-01"))
    {
        // The markers are filled by number, not by position: table and doc take %1 and %2, the
        // four-string arg() takes %3 to %6, so dateReg lands in %6 although it stands before the
        // accounts, and zho_ takes %7. The table name is dollar-quoted, so an empty one becomes an
        // empty string literal. Only DateReg can vary; NumDoc and DateDoc are fixed. The returned
        // KeyProv identifies the row for later checks.
        return Scalar(
                   QStringLiteral("INSERT INTO BUHPROV (Plan_Id, Table_Id, Doc_Id, HTable_Id, HDoc_Id, NumDoc,"
                                  " DateDoc, DateReg, Deb, Cre, SumPrv, BudCode, Reg, DebReg, CreReg, ZhoCode)"
                                  " VALUES ('ПЛАН',$$%1$$,%2,$$%1$$,%2,'5','2024-03-01','%6','%3','%4',%5,1,5,5,5,%7)"
                                  " RETURNING KeyProv")
                       .arg(table)
                       .arg(doc)
                       .arg(deb, cre, sum, dateReg)
                       .arg(zho_))
            .toInt();
    }
    // A payment sheet's postings page over a document record.
    TGridParProv* OpenDoc(int budget, const Currency& sum)
    {
        // Assigning doc_ destroys the previous record at once, while an earlier grid may still
        // point to it. A test that opens a second document has to reset list_ before calling this
        // again.
        doc_ = std::make_unique<TProvRec>();
        Set(*doc_, "NumDoc", QStringLiteral("В-12"));
        doc_->FieldByName(QStringLiteral("DateDoc"))->SetAsDateTime(TDateTime::FromDate(2024, 3, 5));
        doc_->FieldByName(QStringLiteral("SumPrv"))->SetAsCurrency(sum);
        Set(*doc_, "BudCode", budget);
        Set(*doc_, "Doc_Id", 77);
        list_ = std::make_unique<TGridParProv>();
        list_->IsChild = true;
        // Table name and master field together select the rows: postings with Table_Id LSHPVed
        // whose Doc_Id equals the record's 77. Seeded postings must use the same pair to appear in
        // the grid.
        list_->SetTable(QStringLiteral("LSHPVed"));
        // The three field names tell the grid where in the master record to find the number, date
        // and sum it proposes for a new posting; DefDeb and DefCre supply the accounts.
        list_->DocNumField = QStringLiteral("NumDoc");
        list_->DocDateField = QStringLiteral("DateDoc");
        list_->DocSumField = QStringLiteral("SumPrv");
        list_->DefDeb = QStringLiteral("401.20.5");
        list_->DefCre = QStringLiteral("302.11");
        list_->SetMasterFieldName(QStringLiteral("Doc_Id"));
        list_->SetMasterRecord(doc_.get());
        // Everything above is set before Execute, which opens the list with these settings. A test
        // needing another setting, such as AccountList, builds its own grid instead of changing
        // this one afterwards.
        list_->Execute();
        QApplication::processEvents();
        return list_.get();
    }
    QString Postings(const QString& where = QStringLiteral("TRUE"))
    {
        // Rows are joined with '|' in key order, which is the order of insertion. concat_ws skips
        // a NULL together with its separator, so a posting without a comment simply ends after the
        // sum. The condition is appended to the SQL as it stands.
        return Scalar(QStringLiteral("SELECT string_agg(concat_ws(' ', trim(NumDoc), DateDoc::date, DateReg::date, Deb,"
                                     " Cre, SumPrv, Comm), '|' ORDER BY KeyProv) FROM BUHPROV WHERE ")
                      + where);
    }
    // The КОСГУ and КБК a posting of these accounts needs, where empty.
    static void Cosgu(TFormProv* card)
    {
        // Only empty fields are typed into, so codes that a card has already taken over from an
        // earlier posting stay as they were.
        for (QLineEdit* edit : {static_cast<QLineEdit*>(card->EDebCOSGU()), static_cast<QLineEdit*>(card->ECreCOSGU())})
            if (edit->text().isEmpty())
                Type(edit, QStringLiteral("211"));
        for (QLineEdit* edit : {static_cast<QLineEdit*>(card->EDebCBC()), static_cast<QLineEdit*>(card->ECreCBC())})
            if (edit->text().isEmpty())
                Type(edit, QStringLiteral("30201"));
    }
    std::unique_ptr<TProvRec> doc_;
    std::unique_ptr<TGridParProv> list_;
};

} // namespace

// Adds two postings in a row and checks both what the card proposes and what gets stored. Raw
// money has four decimals, so 15005000 is 1500.50. The first card offers that sum with the default
// accounts and no comment; the second keeps the accounts and comment but offers 0,00.
TEST_F(DocPostings, the_first_hand_posting_takes_the_documents_sum_and_accounts_and_the_next_copies_the_row)
{
    TGridParProv* l = OpenDoc(1, Currency::FromRaw(15005000));
    EXPECT_EQ(l->LTotal()->text(), QStringLiteral(" Кол-во проводок : 0 на сумму : 0"));
    QStringList proposed;
    Drive([&](QDialog& d) {
        auto* card = qobject_cast<TFormProv*>(&d);
        ASSERT_NE(card, nullptr);
        // Recorded before anything is typed, so it holds the card's own proposal. The append also
        // makes proposed.size() the number of the current card, which the branch below relies on.
        proposed << card->ESumPrv()->text() + u' ' + card->EDeb()->text() + u' ' + card->ECre()->text() + u' '
                        + card->EComm()->text();
        if (proposed.size() == 1)
            Type(card->EComm(), QStringLiteral("Зарплата 'март' \\; --"));
        else
            Type(card->ESumPrv(), QStringLiteral("250"));
        Cosgu(card);
        PressOk(card);
    });
    l->Button(QStringLiteral("BtnAdd"))->trigger();
    l->Button(QStringLiteral("BtnAdd"))->trigger();
    // An ASSERT inside the handler leaves only the lambda, not the test. This count proves that
    // both cards really opened before at(0) and at(1) are read.
    ASSERT_EQ(proposed.size(), 2);
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty()) << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(proposed.at(0), QStringLiteral("1\u00A0500,50 401.20.5 302.11 "));
    EXPECT_EQ(proposed.at(1), QStringLiteral("0,00 401.20.5 302.11 Зарплата 'март' \\; --"));
    EXPECT_EQ(Postings(), QStringLiteral("В-12 2024-03-05 2024-03-05 401.20.5 302.11 1500.5000 Зарплата 'март' \\; --|"
                                         "В-12 2024-03-05 2024-03-05 401.20.5 302.11 250.0000 Зарплата 'март' \\; --"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(DISTINCT Table_Id || ' ' || Doc_Id, ',') FROM BUHPROV")),
              QStringLiteral("LSHPVed 77"));
    // 1500.50 plus 250 gives 1750.50, shown without the trailing zero.
    EXPECT_EQ(l->LTotal()->text().replace(QChar(0xA0), u' '),
              QStringLiteral(" Кол-во проводок : 2 на сумму : 1 750,5"));
    ASSERT_EQ(l->GetDataSet()->RowCount(), 2);
    // Accounts as the accountant reads them: КБК, the account, КОСГУ.
    EXPECT_EQ(l->GetDataSet()->RowText(1, l->GetDataSet()->FieldIndex(QStringLiteral("Deb"))),
              QStringLiteral("30201-5.401.20-211"));
    Shot(*l, "gridparprov");
}

// Document 77 has postings of 100 and 40, so the line counts 2 and adds up to 140; the 9 belongs
// to document 78 and stays out. With AccountList 302 only the 100 is credited to a 302 account,
// since the 40 has 302.11 on the debit side.
TEST_F(DocPostings, the_totals_line_adds_the_sum_over_the_listed_credit_accounts)
{
    Posting(QStringLiteral("LSHPVed"), 77, QStringLiteral("401.20.5"), QStringLiteral("302.11"), QStringLiteral("100"));
    Posting(QStringLiteral("LSHPVed"), 77, QStringLiteral("302.11"), QStringLiteral("101.1"), QStringLiteral("40"));
    Posting(QStringLiteral("LSHPVed"), 78, QStringLiteral("401.20.5"), QStringLiteral("302.11"), QStringLiteral("9"));
    doc_ = std::make_unique<TProvRec>();
    Set(*doc_, "Doc_Id", 77);
    list_ = std::make_unique<TGridParProv>();
    list_->SetTable(QStringLiteral("LSHPVed"));
    list_->AccountList = QStringLiteral("302");
    list_->DefCre = QStringLiteral("302.11");
    list_->SetMasterFieldName(QStringLiteral("Doc_Id"));
    list_->SetMasterRecord(doc_.get());
    list_->IsChild = true;
    list_->Execute();
    EXPECT_EQ(list_->LTotal()->text().replace(QChar(0xA0), u' '),
              QStringLiteral(" Кол-во проводок : 2 на сумму : 140 ; Сумма по кредиту счета 302 : 100"));
    // The getter answers the sum for the listed accounts, not the whole 140: raw 1000000 is
    // 100.0000.
    EXPECT_EQ(list_->GetPostingsTotal().Raw(), 1000000);
}

// BudCode 0 counts as no budget: both adding by hand and adding by template are disabled. The
// second half opens the same document with budget 1 to show that the budget alone makes the
// difference.
TEST_F(DocPostings, a_document_without_a_budget_gets_no_postings)
{
    TGridParProv* l = OpenDoc(0, Currency::FromRaw(10000));
    EXPECT_FALSE(l->Button(QStringLiteral("BtnAdd"))->isEnabled());
    EXPECT_FALSE(l->BtnTempl()->isEnabled());
    // The old grid must go before OpenDoc replaces the record it points to.
    list_.reset();
    l = OpenDoc(1, Currency::FromRaw(10000));
    EXPECT_TRUE(l->Button(QStringLiteral("BtnAdd"))->isEnabled());
    EXPECT_TRUE(l->BtnTempl()->isEnabled());
}

// Of the three postings only the second uses 401.20, which has sub-accounts such as 401.20.5, and
// it does so on the credit side. Both the check and the cell painting must single out that row and
// that side.
TEST_F(DocPostings, an_account_with_sub_accounts_is_painted_red_and_found_by_the_check)
{
    Posting(QStringLiteral("LSHPVed"), 77, QStringLiteral("401.20.5"), QStringLiteral("302.11"), QStringLiteral("1"));
    const int bad =
        Posting(QStringLiteral("LSHPVed"), 77, QStringLiteral("302.11"), QStringLiteral("401.20"), QStringLiteral("2"));
    Posting(QStringLiteral("LSHPVed"), 77, QStringLiteral("101.1"), QStringLiteral("302.11"), QStringLiteral("3"));
    TGridParProv* l = OpenDoc(1, Currency());
    // Starts as true so that the false expected below can only come from CheckPostings, which
    // reports through it that the credit side is the one found.
    bool debit = true;
    EXPECT_EQ(l->CheckPostings(debit), 2);
    EXPECT_FALSE(debit);
    // The check also leaves the dataset standing on the row it found, so the clerk is taken to it.
    EXPECT_EQ(l->GetDataSet()->FieldValue(QStringLiteral("KeyProv")).toInt(), bad);
    // The painting: the credit cell of that row.
    int creColumn = -1;
    // The column is looked up by field name, so the test doesn't depend on the column order. The
    // -1 would survive a failed search and is caught before it is used as an index.
    for (int c = 0; c < l->Grid()->GridModel()->ColumnCount(); ++c)
        if (l->Grid()->GridModel()->Column(c)->fieldName.compare(QStringLiteral("Cre"), Qt::CaseInsensitive) == 0)
            creColumn = c;
    ASSERT_GE(creColumn, 0);
    QFont font;
    QColor colour;
    l->Grid()->OnCellStyle(1, creColumn, false, false, font, colour);
    EXPECT_EQ(colour, QColor(255, 0, 0));
    // Cleared so the red of the previous call can't carry over: for the ordinary row 0 the handler
    // must leave the colour untouched, that is, invalid.
    colour = QColor();
    l->Grid()->OnCellStyle(0, creColumn, false, false, font, colour);
    EXPECT_FALSE(colour.isValid());
}

// A template with two lines is applied to a document of 1000. The '%' line with 50 gives 500, the
// '*' line with 1 gives the full 1000. The second line needs the clerk's help, and giving up there
// must leave nothing written, not even the finished first line.
TEST_F(DocPostings, postings_by_template_are_written_together_for_the_document)
{
    Exec(QStringLiteral("INSERT INTO buhhoper (Plan_Id, Shifr, Name) VALUES ('ПЛАН','1','Начисление');"
                        "INSERT INTO buhdoper (HCode, Plan_Id, Deb, Cre, Sign, Value, Comm, ZhoCode) VALUES"
                        " (1,'ПЛАН','401.20.5','302.11','%',50,'Половина',NULL),"
                        " (1,'ПЛАН','401.20','302.11','*',1,'Вся',NULL)"));
    TGridParProv* l = OpenDoc(1, Currency::FromRaw(10000000));
    ModalSteps user;
    // The template list is answered by a ModalSteps step, while the posting card that follows it
    // goes to the Drive handler. Return in the grid picks the current template.
    user.Then(QStringLiteral("GridHbo"), [&](QWidget* w) {
        auto* choice = static_cast<TGridHbo*>(w);
        EXPECT_EQ(choice->EDate()->text(), QStringLiteral("05.03.2024"));
        EXPECT_EQ(choice->ESum()->text(), QStringLiteral("1000"));
        choice->Grid()->setFocus();
        QTest::keyClick(choice->Grid(), Qt::Key_Return);
    });
    // The second line's account has sub-accounts: the clerk completes it,
    // the first time he gives up, the second time he types a leaf.
    int cards = 0;
    // One handler serves both runs and cards keeps counting across them: card 1 is abandoned in
    // the first run, card 2 is completed in the second. The line on 401.20.5 opens no card, so the
    // account shown is 401.20 both times.
    Drive([&](QDialog& d) {
        auto* card = qobject_cast<TFormProv*>(&d);
        ASSERT_NE(card, nullptr);
        ++cards;
        EXPECT_EQ(card->EDeb()->text(), QStringLiteral("401.20"));
        if (cards == 1)
            return;
        Type(card->EDeb(), QStringLiteral("401.20.6"));
        Cosgu(card);
        PressOk(card);
    });
    // Has to precede trigger(), which returns only after the windows it opened are closed; Done()
    // is checked right after it.
    user.Start();
    l->BtnTempl()->trigger();
    ASSERT_EQ(user.Done(), 1);
    // The first line was complete by then, yet it isn't stored either: the postings of a template
    // are written together or not at all.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM BUHPROV")), QStringLiteral("0"));
    ModalSteps again;
    again.Then(QStringLiteral("GridHbo"), [&](QWidget* w) {
        auto* choice = static_cast<TGridHbo*>(w);
        choice->Grid()->setFocus();
        QTest::keyClick(choice->Grid(), Qt::Key_Return);
    });
    again.Start();
    l->BtnTempl()->trigger();
    ASSERT_EQ(again.Done(), 1);
    EXPECT_EQ(cards, 2);
    EXPECT_EQ(Postings(), QStringLiteral("В-12 2024-03-05 2024-03-05 401.20.5 302.11 500.0000 Половина|"
                                         "В-12 2024-03-05 2024-03-05 401.20.6 302.11 1000.0000 Вся"));
    EXPECT_EQ(l->GetDataSet()->RowCount(), 2);
}

namespace {

// A hand-made operation: its first posting is the operation's document.
class OperationCard : public DocPostings {
protected:
    // An operation of three postings; answers its first posting's key.
    int Operation(const QString& dateReg = QStringLiteral("2024-03-01"))
    {
        // The posting has to refer to its own key, which exists only after the insert. It is
        // therefore written with document 0 and pointed at itself by the UPDATE, and the other two
        // are then added under that key.
        const int first =
            Posting(QString(), 0, QStringLiteral("401.20.5"), QStringLiteral("302.11"), QStringLiteral("100"), dateReg);
        // There is no WHERE, so every posting already in the table becomes its own document. Call
        // this helper before seeding unrelated postings.
        Exec(QStringLiteral("UPDATE BUHPROV SET Doc_Id=KeyProv, HDoc_Id=KeyProv, Table_Id='', HTable_Id=''"));
        Posting(QString(), first, QStringLiteral("401.20.6"), QStringLiteral("302.11"), QStringLiteral("20"), dateReg);
        Posting(QString(), first, QStringLiteral("101.1"), QStringLiteral("302.11"), QStringLiteral("3"), dateReg);
        return first;
    }
    // ASSERT_TRUE works only in a function returning void and leaves just this helper; after a
    // failed read the test itself carries on.
    void Read(TProvRec& rec, int key) { ASSERT_TRUE(rec.ReadByKey(key)); }
};

} // namespace

// Postings are stored as soon as their own card is accepted, while the operation's card is still
// open. Leaving that card with F10 therefore has to remove rows that are already in the table, and
// EditOperation answers false.
TEST_F(OperationCard, cancelling_a_new_operation_deletes_the_postings_entered)
{
    TProvRec rec;
    Set(rec, "NumDoc", QStringLiteral("О-1"));
    rec.FieldByName(QStringLiteral("DateDoc"))->SetAsDateTime(TDateTime::FromDate(2024, 3, 10));
    Set(rec, "BudCode", 1);
    Set(rec, "Reg", 5);
    QString total;
    int postingCards = 0;
    // The handler is entered again from within itself: triggering BtnAdd on the operation's card
    // opens a posting card, which the same lambda answers in its lower half before trigger()
    // returns.
    Drive([&](QDialog& d) {
        if (auto* card = qobject_cast<TFormProvs*>(&d)) {
            TGridParProv_* page = card->Postings();
            ASSERT_NE(page, nullptr);
            page->Button(QStringLiteral("BtnAdd"))->trigger();
            page->Button(QStringLiteral("BtnAdd"))->trigger();
            // Read after both additions, so it shows that the card's sum follows its postings: 100
            // + 50 = 150,00.
            total = card->ESumPrv()->text();
            Shot(*card, "formprovs");
            EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM BUHPROV")), QStringLiteral("2"));
            QTest::keyClick(card, Qt::Key_F10);
            return;
        }
        auto* posting = qobject_cast<TFormProv*>(&d);
        ASSERT_NE(posting, nullptr);
        ++postingCards;
        if (postingCards == 1) {
            Type(posting->ESumPrv(), QStringLiteral("100"));
            Type(posting->EDeb(), QStringLiteral("401.20.5"));
            Type(posting->ECre(), QStringLiteral("302.11"));
        } else {
            // Only the sum is typed; the accounts come from the posting entered before.
            Type(posting->ESumPrv(), QStringLiteral("50"));
        }
        Cosgu(posting);
        PressOk(posting);
    });
    EXPECT_FALSE(EditOperation(kOpAdd, rec));
    EXPECT_EQ(postingCards, 2);
    EXPECT_EQ(total, QStringLiteral("150,00"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM BUHPROV")), QStringLiteral("0"));
}

// The number is changed on the operation's card, yet it must reach all its rows. DISTINCT would
// list a leftover old number beside the new one, and the final count shows that the three rows
// still belong to the same operation. The quote and semicolon must survive the update as plain
// text.
TEST_F(OperationCard, a_new_number_reaches_all_three_postings)
{
    const int first = Operation();
    TProvRec rec;
    Read(rec, first);
    Drive([&](QDialog& d) {
        auto* card = qobject_cast<TFormProvs*>(&d);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->Postings()->GetDataSet()->RowCount(), 3);
        Type(card->ENumDoc(), QStringLiteral("Н-'7';"));
        PressOk(card);
    });
    EXPECT_TRUE(EditOperation(kOpChange, rec));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(DISTINCT trim(NumDoc), ',') FROM BUHPROV")),
              QStringLiteral("Н-'7';"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM BUHPROV WHERE HDoc_Id=%1").arg(first)), QStringLiteral("3"));
}

// With three postings, a December date is refused as soon as it is typed: one message appears, the
// field returns to the old date and keeps the focus. A date in March is then accepted and saved.
// An operation with no postings yet takes the same December date.
TEST_F(OperationCard, a_date_in_the_closed_period_is_refused_while_the_operation_has_postings)
{
    const int first = Operation();
    TProvRec rec;
    Read(rec, first);
    QString kept;
    bool focused = false;
    Drive([&](QDialog& d) {
        auto* card = qobject_cast<TFormProvs*>(&d);
        ASSERT_NE(card, nullptr);
        // Typed as bare digits, day, month, year; the field supplies the dots.
        Type(card->EDateDoc(), QStringLiteral("15122023"));
        // Text and focus are captured before the next Type call overwrites the first and may move
        // the second.
        kept = card->EDateDoc()->text();
        focused = card->EDateDoc()->hasFocus();
        Type(card->EDateDoc(), QStringLiteral("20032024"));
        PressOk(card);
    });
    EXPECT_TRUE(EditOperation(kOpChange, rec));
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QStringLiteral("Дата документа меньше\nдаты последнего закрытого периода проводок")});
    EXPECT_EQ(kept, QStringLiteral("01.03.2024"));
    EXPECT_TRUE(focused);
    // The registration dates followed the document date: they were equal.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(DISTINCT DateDoc::date || ' ' || DateReg::date, ',')"
                                    " FROM BUHPROV")),
              QStringLiteral("2024-03-20 2024-03-20"));

    // An operation without postings takes such a date.
    TProvRec empty;
    Set(empty, "NumDoc", QStringLiteral("О-2"));
    empty.FieldByName(QStringLiteral("DateDoc"))->SetAsDateTime(TDateTime::FromDate(2024, 3, 10));
    Set(empty, "BudCode", 1);
    QString taken;
    Drive([&](QDialog& d) {
        auto* card = qobject_cast<TFormProvs*>(&d);
        ASSERT_NE(card, nullptr);
        Type(card->EDateDoc(), QStringLiteral("15122023"));
        taken = card->EDateDoc()->text();
    });
    // The handler doesn't press OK this time, and the result is of no interest: only the text the
    // field accepted is checked.
    EditOperation(kOpAdd, empty);
    EXPECT_EQ(taken, QStringLiteral("15.12.2023"));
}

TEST_F(OperationCard, ok_in_delete_mode_deletes_every_posting_of_the_operation)
{
    const int first = Operation();
    // An unrelated document's posting, which must survive the deletion. It is added after
    // Operation(), whose UPDATE would otherwise overwrite its document number.
    Posting(QString(), 999, QStringLiteral("101.1"), QStringLiteral("302.11"), QStringLiteral("7"));
    TProvRec rec;
    Read(rec, first);
    Drive([&](QDialog& d) { PressOk(&d); });
    EXPECT_TRUE(EditOperation(kOpDelete, rec));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(SumPrv::int::text, ',') FROM BUHPROV")), QStringLiteral("7"));
}

// The lock is taken on BUHPROV under the key of the first posting, the key that stands for the
// whole operation. Asked to change it, the card names the holder and opens in view mode with
// adding disabled.
TEST_F(OperationCard, an_operation_another_clerk_holds_opens_for_viewing_with_the_holders_name)
{
    const int first = Operation();
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("Петрова"));
    holder.Lock(QStringLiteral("BUHPROV"), QStringLiteral("%1").arg(first), QStringLiteral("БУХ2"),
                QStringLiteral("Операция"));
    TProvRec rec;
    Read(rec, first);
    int mode = 0;
    // Starts as true, so the false expected at the end proves that the card opened and was
    // inspected.
    bool addEnabled = true;
    // Prepared beforehand because the question comes up inside EditOperation, before the card is
    // shown.
    dialogs_.AnswerMessage(mrYes);
    Drive([&](QDialog& d) {
        auto* card = qobject_cast<TFormProvs*>(&d);
        ASSERT_NE(card, nullptr);
        mode = card->Mode();
        addEnabled = card->Postings()->Button(QStringLiteral("BtnAdd"))->isEnabled();
    });
    EditOperation(kOpChange, rec);
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().first().contains(QStringLiteral("Пользователь: Петрова")));
    EXPECT_EQ(mode, kOpView);
    EXPECT_FALSE(addEnabled);
}

// Rows 2 and 3 of document 77 are marked and deleted with one key press and one Yes. The sums left
// are 1, the unmarked row, and 4, which belongs to document 78.
TEST_F(DocPostings, marked_postings_are_deleted_together_after_the_question)
{
    const int one = Posting(QStringLiteral("LSHPVed"), 77, QStringLiteral("401.20.5"), QStringLiteral("302.11"),
                            QStringLiteral("1"));
    Posting(QStringLiteral("LSHPVed"), 77, QStringLiteral("101.1"), QStringLiteral("302.11"), QStringLiteral("2"));
    Posting(QStringLiteral("LSHPVed"), 77, QStringLiteral("101.1"), QStringLiteral("302.11"), QStringLiteral("3"));
    Posting(QStringLiteral("LSHPVed"), 78, QStringLiteral("101.1"), QStringLiteral("302.11"), QStringLiteral("4"));
    TGridParProv* l = OpenDoc(1, Currency());
    l->Grid()->setFocus();
    // The cursor starts on the first row, so each Down comes before marking; the first row stays
    // unmarked.
    QTest::keyClick(l->Grid(), Qt::Key_Down);
    l->Grid()->SetCurrentRowMarked(true);
    QTest::keyClick(l->Grid(), Qt::Key_Down);
    l->Grid()->SetCurrentRowMarked(true);
    dialogs_.AnswerMessage(mrYes);
    QTest::keyClick(l->Grid(), Qt::Key_Delete);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(SumPrv::int::text, ',' ORDER BY KeyProv) FROM BUHPROV")),
              QStringLiteral("1,4"));
    // The grid and its totals line must follow the deletion without being reopened.
    EXPECT_EQ(l->GetDataSet()->RowCount(), 1);
    EXPECT_EQ(l->GetDataSet()->FieldValue(QStringLiteral("KeyProv")).toInt(), one);
    EXPECT_EQ(l->LTotal()->text(), QStringLiteral(" Кол-во проводок : 1 на сумму : 1"));
}

// Only the registration date lies in the closed period; Posting always writes a March document
// date. The refusal therefore rests on DateReg, unlike the edit test above, where the typed
// document date is refused.
TEST_F(OperationCard, an_operation_of_the_closed_period_is_not_deleted)
{
    const int first = Operation(QStringLiteral("2023-12-20"));
    TProvRec rec;
    Read(rec, first);
    bool stayed = false;
    Drive([&](QDialog& d) {
        PressOk(&d);
        // Taken right after OK: a refused deletion leaves the card open, so the clerk has to leave
        // it himself and EditOperation answers false.
        stayed = d.isVisible();
    });
    EXPECT_FALSE(EditOperation(kOpDelete, rec));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QStringLiteral("Дата регистрации меньше даты\nпоследнего закрытого периода проводок")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM BUHPROV")), QStringLiteral("3"));
}
