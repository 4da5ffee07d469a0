/*
 * Tests the operations journal, which folds the postings of one source into a single row with
 * their count and total, over rows written straight into BUHPROV. Posting and Operation write the
 * rows, Open sets the budget and the March 2024 period and shows the journal, and StandOn moves to
 * a row by key before a button is triggered. The rows are written before Open, so that the journal
 * finds them when it loads. Callbacks for dialogs and answers to messages are likewise set before
 * the trigger, since they are used while it runs.
 */
#include "payroll/accounting/reports/gui/gridprovoper.h"

#include "libmain/books/budgetref.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/data/dataset.h"
#include "libmain/filter/fltdate.h"
#include "libmain/records/fldrec.h"
#include "payroll/accounting/gui/formprov.h"
#include "payroll/accounting/gui/operationcard.h"
#include "payroll/refs/coubranches.h"
#include "tests/payroll/accounting/gui/accwindowsfixture.h"
#include "tests/support/docholder.h"
#include "tests/support/shots.h"

#include <QAction>
#include <QFont>

#include <algorithm>

namespace {

// The operations journal over postings of March 2024; the clerk works in
// RUZ 5 with budget 1.
class ProvOperJournal : public AccWindows {
protected:
    void TearDown() override
    {
        // The journal is destroyed first, while the budget and the base fixture it works with are
        // still in place.
        journal_.reset();
        SetCurBudCode(0);
        AccWindows::TearDown();
    }
    // A posting as another program (or the operation card) wrote it.
    int Posting(const QString& sum, int reg = 5, const QString& table = QString(), int doc = 0,
                const QString& headTable = QString(), const QString& numDoc = QStringLiteral("5"))
    {
        // arg() fills the lowest placeholders first, so the calls must keep this order; the one
        // with three arguments takes %3 to %5. %2 serves as both Doc_Id and HDoc_Id, and %6 as
        // Reg, DebReg and CreReg. NULLIF stores an empty table name as NULL, and RETURNING hands
        // back the new key.
        return Scalar(QStringLiteral("INSERT INTO BUHPROV (Plan_Id, Table_Id, Doc_Id, HTable_Id, HDoc_Id, NumDoc,"
                                     " DateDoc, DateReg, Deb, Cre, SumPrv, BudCode, Reg, DebReg, CreReg, ZhoCode,"
                                     " DebCBC, CreCBC, Comm)"
                                     " VALUES ('ПЛАН',NULLIF($$%1$$,''),%2,NULLIF($$%3$$,''),%2,$$%4$$,'2024-03-01',"
                                     "'2024-03-01','401.20.5','302.11',%5,1,%6,%6,%6,%7,'30201','30201','оп')"
                                     " RETURNING KeyProv")
                          .arg(table)
                          .arg(doc)
                          .arg(headTable, numDoc, sum)
                          .arg(reg)
                          .arg(zho_))
            .toInt();
    }
    // An operation of several postings entered by hand: each names the
    // first as its document.
    int Operation(const QStringList& sums, int reg = 5)
    {
        // A posting's key is known only after its insert, so the document is set by a later
        // update. If three sums get the keys 10, 11 and 12, all three end up with document 10, the
        // first one pointing at itself. The first key is returned, or 0 for an empty list.
        int first = 0;
        for (const QString& sum : sums) {
            const int key = Posting(sum, reg, QString(), 0, QString(), QStringLiteral("7"));
            first = first == 0 ? key : first;
            Exec(QStringLiteral("UPDATE BUHPROV SET Doc_Id=%1, HDoc_Id=%1 WHERE KeyProv=%2").arg(first).arg(key));
        }
        return first;
    }
    TGridProvOper* Open(int budget = 1)
    {
        // The budget is set before the journal is built, because it decides whether anything may
        // be added.
        SetCurBudCode(budget);
        journal_ = std::make_unique<TGridProvOper>();
        journal_->IsChild = true;
        journal_->Filtered = false;
        // The period goes straight into the filter, index 0 being its start and 1 its end;
        // SetByIndex then switches each bound on.
        journal_->FltDateReg()->SetDateValue(0, TDateTime::FromDate(2024, 3, 1));
        journal_->FltDateReg()->SetDateValue(1, TDateTime::FromDate(2024, 3, 31));
        journal_->FltDateReg()->SetByIndex(0, true);
        journal_->FltDateReg()->SetByIndex(1, true);
        journal_->Execute();
        QApplication::processEvents();
        journal_->Grid()->setFocus();
        return journal_.get();
    }
    // Each row as "sum count" (the sum as the grid shows it), by key.
    QStringList RowsByKey() const
    {
        const TLwDataSet* data = journal_->GetDataSet();
        // The key comes first in the pair, so sorting puts the rows in the order of their keys,
        // whatever order the grid uses. A total of 1001 over two postings reads "1 001,00 2", with
        // plain blanks in place of no-break spaces.
        QList<QPair<int, QString>> rows;
        for (int row = 0; row < data->RowCount(); ++row)
            rows.append({data->RowValue(row, data->FieldIndex(QStringLiteral("KeyProv"))).toInt(),
                         data->RowText(row, data->FieldIndex(QStringLiteral("SumPrv"))).replace(QChar(0xA0), u' ')
                             + u' ' + data->RowValue(row, data->FieldIndex(QStringLiteral("Cnt"))).toString()});
        std::sort(rows.begin(), rows.end());
        QStringList texts;
        for (const auto& row : rows)
            texts << row.second;
        return texts;
    }
    // Makes the row with this key current. A row of several postings carries the key of its first
    // one, so that is the key to pass.
    void StandOn(int key)
    {
        ASSERT_TRUE(journal_->GetDataSet()->Locate(QStringLiteral("KeyProv"), key, 0));
        QApplication::processEvents();
    }
    std::unique_ptr<TGridProvOper> journal_;
};

} // namespace

TEST_F(ProvOperJournal, the_postings_of_one_source_make_one_row_with_their_count_and_total)
{
    const int three = Operation({QStringLiteral("100"), QStringLiteral("200.5"), QStringLiteral("0.25")});
    const int sheet = Posting(QStringLiteral("1000"), 5, QStringLiteral("LSHPVed"), 77);
    Posting(QStringLiteral("1"), 5, QStringLiteral("LSHPVed"), 77);
    // Postings without a document of one source, budget and RUZ fall together.
    const int loose = Posting(QStringLiteral("3"));
    Posting(QStringLiteral("4"));
    // Another RUZ entered this one: a row of its own.
    const int other = Posting(QStringLiteral("5"), 7);
    // Posting wrote 7 into all three RUZ fields. With DebReg back at 5 the debit side belongs to
    // the clerk's RUZ, while Reg still names the other one that entered it.
    Exec(QStringLiteral("UPDATE BUHPROV SET DebReg=5 WHERE KeyProv=%1").arg(other));
    TGridProvOper* j = Open();
    // The journal is a postings window of the shared base, as the postings
    // list is.
    QWidget* window = j;
    EXPECT_NE(qobject_cast<TGridProvOper*>(window), nullptr);
    EXPECT_NE(qobject_cast<TGridPostingsBase*>(window), nullptr);
    // The totals are 100 + 200,5 + 0,25 for the operation, 1000 + 1 for document 77 and 3 + 4 for
    // the postings without a document. The posting of 5 also has no document, but its Reg of 7
    // keeps it apart from those two.
    EXPECT_EQ(RowsByKey(), (QStringList{QStringLiteral("300,75 3"), QStringLiteral("1 001,00 2"),
                                        QStringLiteral("7,00 2"), QStringLiteral("5,00 1")}))
        << RowsByKey().join(u'|').toStdString();
    Q_UNUSED(three);
    Q_UNUSED(sheet);
    Q_UNUSED(loose);
    EXPECT_EQ(j->windowTitle(), QStringLiteral("Журнал операций за март 2024 г."));
    // Operations of two or more postings are drawn bold.
    const TLwDataSet* data = j->GetDataSet();
    for (int row = 0; row < data->RowCount(); ++row) {
        QFont font;
        QColor colour;
        // The style callback is called directly with a fresh font for each row, so bold can only
        // have been set by this call.
        j->Grid()->OnCellStyle(row, 0, false, false, font, colour);
        EXPECT_EQ(font.bold(), data->RowValue(row, data->FieldIndex(QStringLiteral("Cnt"))).toInt() >= 2);
    }
    j->resize(1000, 300);
    Shot(*j, "gridprovoper");
}

TEST_F(ProvOperJournal, an_operation_opens_on_the_card_that_fits_its_postings)
{
    const int three = Operation({QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("300")});
    const int single = Operation({QStringLiteral("40")});
    const int loose = Posting(QStringLiteral("3"));
    Posting(QStringLiteral("4"));
    Open();
    // One row to open: key is where the journal stands, shownKey and sum are what the card's
    // record must hold, and operationCard tells TFormProvs from TFormProv.
    struct Case {
        int key;
        bool operationCard;
        int shownKey;
        QString sum;
    };
    // Three postings open the operation card with 100 + 200 + 300 = 600, while an operation of one
    // posting opens the plain posting card.
    const Case cases[] = {
        {three, true, three, QStringLiteral("600.0000")},
        {single, false, single, QStringLiteral("40.0000")},
        // A row of postings without a document opens its first posting with
        // the posting's own sum, never the row's total.
        {loose, false, loose, QStringLiteral("3.0000")},
    };
    for (const Case& c : cases) {
        StandOn(c.key);
        // Set anew for each case, so if no card opens the key stays 0 and the comparison fails,
        // instead of passing on values from the case before.
        bool operationCard = false;
        int shown = 0;
        QString sum;
        Drive([&](QDialog& d) {
            auto* posting = qobject_cast<TFormProv*>(&d);
            auto* operation = qobject_cast<TFormProvs*>(&d);
            ASSERT_TRUE(posting || operation);
            operationCard = operation != nullptr;
            // Both kinds of card are read through their common base, which gives access to the
            // record.
            auto* card = qobject_cast<TChildFormAvto*>(&d);
            shown = card->GetRec()->FieldByName(QStringLiteral("KeyProv"))->GetAsInteger();
            sum = card->GetRec()->FieldByName(QStringLiteral("SumPrv"))->GetAsString();
        });
        journal_->Button(QStringLiteral("BtnView"))->trigger();
        EXPECT_EQ(operationCard, c.operationCard) << c.key;
        EXPECT_EQ(shown, c.shownKey) << c.key;
        // The sum is turned into a number and printed with four decimals, so "600" and "600.00"
        // both compare equal to "600.0000".
        EXPECT_EQ(QString::number(sum.toDouble(), 'f', 4), c.sum) << c.key;
    }
}

TEST_F(ProvOperJournal, an_operation_made_by_a_document_is_changed_and_deleted_only_there)
{
    // A payment sheet's postings whose header is a cash order still there;
    // postings of a source without a header may go.
    Exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS KASSORDER (Code int PRIMARY KEY); INSERT INTO KASSORDER VALUES (9)"));
    // The first posting names korder as its header table with document 9, the row just inserted.
    // The second leaves the header table empty, which Posting stores as NULL.
    const int kept = Posting(QStringLiteral("100"), 5, QStringLiteral("korder"), 9, QStringLiteral("korder"));
    const int orphan = Posting(QStringLiteral("50"), 5, QStringLiteral("LSHPVed"), 78);
    TGridProvOper* j = Open();
    int cards = 0;
    // Counts every dialog and confirms the cards. The count has to stay at 0 while the journal
    // refuses, and to reach 1 when the deletion goes through.
    Drive([&](QDialog& d) {
        ++cards;
        if (auto* card = qobject_cast<TChildFormAvto*>(&d))
            PressOk(card);
    });
    StandOn(kept);
    j->Button(QStringLiteral("BtnChange"))->trigger();
    j->Button(QStringLiteral("BtnDelete"))->trigger();
    EXPECT_EQ(cards, 0);
    // The same message is expected twice, once for the change and once for the deletion.
    EXPECT_EQ(dialogs_.MessageTexts(), (QStringList{QStringLiteral("Проводка добавлена из документа"),
                                                    QStringLiteral("Проводка добавлена из документа")}));
    StandOn(orphan);
    // Deleting also asks a question, and its answer has to be waiting before the button is
    // triggered.
    dialogs_.AnswerMessage(mrYes);
    j->Button(QStringLiteral("BtnDelete"))->trigger();
    EXPECT_EQ(cards, 1);
    // Joining all the remaining keys proves two things at once: the orphan is gone and the cash
    // order's posting is the only one left.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(KeyProv::text, ',') FROM BUHPROV")), QString::number(kept));
}

TEST_F(ProvOperJournal, a_clerk_of_another_ruz_views_but_neither_changes_nor_deletes)
{
    const int foreign = Posting(QStringLiteral("5"), 7);
    // Runs before the clerk's own posting is written, so it changes just the foreign one: DebReg
    // becomes 5 while Reg stays 7.
    Exec(QStringLiteral("UPDATE BUHPROV SET DebReg=5"));
    const int own = Posting(QStringLiteral("6"));
    TGridProvOper* j = Open();
    struct Case {
        int key;
        bool changes;
    };
    // The two rows differ in who entered them, and only changing and deleting depend on that;
    // viewing is open for both.
    for (const Case c : {Case{foreign, false}, Case{own, true}}) {
        StandOn(c.key);
        EXPECT_EQ(j->Button(QStringLiteral("BtnChange"))->isEnabled(), c.changes) << c.key;
        EXPECT_EQ(j->Button(QStringLiteral("BtnDelete"))->isEnabled(), c.changes) << c.key;
        EXPECT_TRUE(j->Button(QStringLiteral("BtnView"))->isEnabled()) << c.key;
    }
}

TEST_F(ProvOperJournal, nothing_is_added_without_a_budget)
{
    TGridProvOper* j = Open(0);
    EXPECT_FALSE(j->Button(QStringLiteral("BtnAdd"))->isEnabled());
    EXPECT_FALSE(j->NAddOper()->isEnabled());
    // Open builds the new journal before it replaces the old one, so without this reset two
    // journals would exist at once. From here until the next line j points to a destroyed window.
    journal_.reset();
    j = Open(1);
    EXPECT_TRUE(j->Button(QStringLiteral("BtnAdd"))->isEnabled());
    EXPECT_TRUE(j->NAddOper()->isEnabled());
}

TEST_F(ProvOperJournal, an_operation_another_clerk_holds_opens_for_viewing_with_his_name)
{
    const int first = Operation({QStringLiteral("100"), QStringLiteral("200")});
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("Петрова"));
    // The lock is on the key of the operation's first posting, which is the document number shared
    // by all its postings.
    holder.Lock(QStringLiteral("BUHPROV"), QStringLiteral("%1").arg(first), QStringLiteral("БУХ2"),
                QStringLiteral("Операция"));
    TGridProvOper* j = Open();
    StandOn(first);
    int mode = 0;
    // Yes to the message that names the holder lets the card open all the same, for viewing.
    dialogs_.AnswerMessage(mrYes);
    Drive([&](QDialog& d) {
        auto* card = qobject_cast<TFormProvs*>(&d);
        ASSERT_NE(card, nullptr);
        mode = card->Mode();
        // Types another number and presses OK, as if to save it. In viewing mode this must not
        // reach the database.
        Type(card->ENumDoc(), QStringLiteral("99"));
        PressOk(card);
    });
    j->Button(QStringLiteral("BtnChange"))->trigger();
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().first().contains(QStringLiteral("Петрова")))
        << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(mode, kOpView);
    // Operation gives its postings the number 7. DISTINCT leaves a single value only if both still
    // have it; one changed posting would give "7,99".
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(DISTINCT NumDoc, ',') FROM BUHPROV")), QStringLiteral("7"));
}
