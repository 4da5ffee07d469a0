/*
 * Saves a sheet's header, recreates its postings and deletes the sheet against a real database,
 * and checks that header, postings and documents stay consistent. Header1 and Postings render the
 * stored rows as one line of text, so a test compares the whole state at once, including sheet 2,
 * which no operation on sheet 1 may touch. Where two clerks meet, one connection holds the row
 * lock of the sheet while the other works in a thread, waits for the lock and must then go by the
 * new state.
 */
#include "payroll/sheets/sheetcard.h"

#include "payroll/sheets/sheetlist.h"

#include "tests/payroll/lockwait.h"
#include "tests/payroll/sheets/sheetdata.h"
#include "tests/support/literals.h"

#include <thread>

namespace {

// Sheet 1 of March (number 1, dated 5 March, budget 5) with two postings
// made from it; sheet 2 with one posting of its own.
class SheetCardSave : public SheetDataTest {
protected:
    void SetUp() override
    {
        SheetDataTest::SetUp();
        Sheet(1, QStringLiteral("1"), QStringLiteral("2024-03-01"), {{1, QStringLiteral("100")}});
        Sheet(2, QStringLiteral("2"), QStringLiteral("2024-03-01"), {{2, QStringLiteral("50")}});
        // The postings start with the number and date of sheet 1's header, so a save that fails to
        // carry a change over leaves a visible difference.
        Exec(
            QStringLiteral("UPDATE LSHPVed SET VedDate='2024-03-05', Comm='старое' WHERE VedKey=1;"
                           "INSERT INTO BUHPROV (HTable_Id, HDoc_Id, NumDoc, DateDoc, DateReg, Deb, Cre, SumPrv) VALUES"
                           " ('LSHPVed', 1, '1', '2024-03-05', '2024-03-01', '401.20', '302.11', 100),"
                           " ('LSHPVed', 1, '1', '2024-03-05', '2024-03-01', '302.11', '201.11', 100),"
                           " ('LSHPVed', 2, '2', '2024-03-05', '2024-03-01', '401.20', '302.11', 50)"));
    }
    TSheetCardHeader Header()
    {
        // Repeats what SetUp stored, so a test changes just the fields it is about and an
        // unchanged header stands for a save without edits.
        TSheetCardHeader h;
        h.VedKey = 1;
        h.VedNum = QStringLiteral("1");
        h.VedDate = D(2024, 3, 5);
        h.VedPer = D(2024, 3, 1);
        h.Bud = 5;
        h.Comm = QStringLiteral("старое");
        return h;
    }
    TSheetResult Save(const TSheetCardHeader& h)
    {
        // The last two arguments are the number and date the sheet has in the database before the
        // save, as SetUp left them.
        return SaveSheetCard(database_.Connection(), h, QStringLiteral("1"), D(2024, 3, 5));
    }
    QString Postings()
    {
        // Gives sheet:number/date for each posting, such as 1:15/02.04.2024, ordered by sheet and
        // then by key. The number is trimmed so that padding in the column does not matter.
        return Scalar(QStringLiteral("SELECT string_agg(HDoc_Id || ':' || btrim(NumDoc) || '/' ||"
                                     " to_char(DateDoc, 'DD.MM.YYYY'), ' ' ORDER BY HDoc_Id, KeyProv) FROM BUHPROV"));
    }
    QString Header1()
    {
        return Scalar(QStringLiteral("SELECT btrim(VedNum) || '|' || to_char(VedDate, 'DD.MM.YYYY') || '|' ||"
                                     " to_char(VedPer, 'MM.YYYY') || '|' || Comm FROM LSHPVed WHERE VedKey=1"));
    }
};

// One row of the table below: the number, day and month typed in, and the texts that Header1 and
// Postings must give after the save. The texts are UTF-8 and go through fromUtf8.
struct SaveCase {
    const char* name;
    const char* number;
    int day;
    int month;
    const char* header;
    const char* postings;
};

// WithParamInterface adds the parameter to a fixture that already has a base class of its own.
class SheetCardSaves : public SheetCardSave, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SheetCardSaves, write_the_header_and_carry_number_and_date_into_the_sheets_postings)
{
    const SaveCase& c = GetParam();
    TSheetCardHeader h = Header();
    h.VedNum = QString::fromUtf8(c.number);
    h.VedDate = D(2024, c.month, c.day);
    // The period is the first day of the month of the date: 2 April gives 04.2024 in the header
    // text.
    h.VedPer = D(2024, c.month, 1);
    // Quotes, a backslash, a semicolon and dashes have to reach the table as plain text;
    // unescaped, they would end or change the SQL statement.
    h.Comm = QStringLiteral("Аванс 'за' \\март; -- цех");
    ASSERT_TRUE(Save(h).Done);
    EXPECT_EQ(Header1(), QString::fromUtf8(c.header));
    EXPECT_EQ(Postings(), QString::fromUtf8(c.postings));
}

// The number 15 and the new date reach both postings of sheet 1. With "12-А" the header takes the
// number, but the postings keep their 1 and take only the date 20.03.2024. In every case the
// posting of sheet 2 stays at 2:2/05.03.2024.
INSTANTIATE_TEST_SUITE_P(
    SheetCard, SheetCardSaves,
    ::testing::Values(SaveCase{"number_and_date", "15", 2, 4, "15|02.04.2024|04.2024|Аванс 'за' \\март; -- цех",
                               "1:15/02.04.2024 1:15/02.04.2024 2:2/05.03.2024"},
                      SaveCase{"a_number_that_is_no_whole_number_leaves_theirs", "12-А", 20, 3,
                               "12-А|20.03.2024|03.2024|Аванс 'за' \\март; -- цех",
                               "1:1/20.03.2024 1:1/20.03.2024 2:2/05.03.2024"},
                      SaveCase{"a_number_with_quotes_and_dashes", "7'\\;--Ж", 5, 3,
                               "7'\\;--Ж|05.03.2024|03.2024|Аванс 'за' \\март; -- цех",
                               "1:1/05.03.2024 1:1/05.03.2024 2:2/05.03.2024"},
                      SaveCase{"neither_changed", "1", 5, 3, "1|05.03.2024|03.2024|Аванс 'за' \\март; -- цех",
                               "1:1/05.03.2024 1:1/05.03.2024 2:2/05.03.2024"}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

TEST_F(SheetCardSave, a_failure_at_the_last_statement_leaves_the_header_and_postings_as_they_were)
{
    // The trigger stops an update only when it changes the posting's date, so other changes to the
    // postings pass. Whatever the save wrote before that has to be rolled back with it, which
    // works only if header and postings share one transaction.
    Exec(QStringLiteral(
        "CREATE FUNCTION prov_fail() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN IF NEW.DateDoc<>OLD.DateDoc THEN RAISE EXCEPTION 'отказ'; END IF;"
        " RETURN NEW; END $$;"
        "CREATE TRIGGER buhprov_fail BEFORE UPDATE ON BUHPROV FOR EACH ROW EXECUTE FUNCTION prov_fail()"));
    TSheetCardHeader h = Header();
    h.VedNum = QStringLiteral("15");
    h.VedDate = D(2024, 4, 2);
    h.Comm = QStringLiteral("новое");
    // A database failure comes out as an exception, unlike a refusal, which comes back as a result
    // with Done false and a message.
    EXPECT_ANY_THROW(Save(h));
    EXPECT_EQ(Header1(), QStringLiteral("1|05.03.2024|03.2024|старое"));
    EXPECT_EQ(Postings(), QStringLiteral("1:1/05.03.2024 1:1/05.03.2024 2:2/05.03.2024"));
}

TEST_F(SheetCardSave, a_sheet_closed_or_deleted_meanwhile_is_not_written)
{
    TSheetCardHeader h = Header();
    h.VedNum = QStringLiteral("15");
    // The header was filled before the sheet was closed, as in a card left open on the screen, so
    // the save has to look at the stored state again.
    Exec(QStringLiteral("UPDATE LSHPVed SET ClsDate='2024-04-01' WHERE VedKey=1"));
    const TSheetResult closed = Save(h);
    EXPECT_FALSE(closed.Done);
    EXPECT_EQ(closed.Message, QStringLiteral("Ведомость закрыта"));
    EXPECT_EQ(Header1(), QStringLiteral("1|05.03.2024|03.2024|старое"));
    EXPECT_EQ(Postings(), QStringLiteral("1:1/05.03.2024 1:1/05.03.2024 2:2/05.03.2024"));
    Exec(QStringLiteral("DELETE FROM LSHPVed WHERE VedKey=1"));
    // With the row gone there is nothing to update, and this must be reported rather than pass as
    // a save.
    EXPECT_EQ(Save(h).Message, QStringLiteral("Ведомость не найдена"));
}

TEST_F(SheetCardSave, a_save_while_another_clerk_closes_the_sheet_waits_for_him_and_is_refused)
{
    PgConnection& closing = database_.Connection();
    PgConnection& saving = db_.Connection();
    closing.Begin();
    // The update is not committed yet, so it keeps the row locked, and the other connection cannot
    // see the closing date.
    closing.Exec(QStringLiteral("UPDATE LSHPVed SET ClsDate='2024-04-02' WHERE VedKey=1"));
    TSheetCardHeader h = Header();
    h.VedNum = QStringLiteral("15");
    h.VedDate = D(2024, 4, 2);
    TSheetResult second;
    // Runs in a thread because it blocks on that lock. The result is written by reference and may
    // be read only after join.
    std::thread clerk([&] { second = SaveSheetCard(saving, h, QStringLiteral("1"), D(2024, 3, 5)); });
    // Makes sure the save is really waiting on the lock; committing earlier would test nothing
    // more than a sheet already closed.
    WaitUntilBlocked(closing, saving.BackendPid());
    closing.Commit();
    clerk.join();
    EXPECT_FALSE(second.Done);
    EXPECT_EQ(second.Message, QStringLiteral("Ведомость закрыта"));
    // The date and number the second clerk typed are nowhere in the header or the postings: the
    // refusal comes before anything is written.
    EXPECT_EQ(Header1(), QStringLiteral("1|05.03.2024|03.2024|старое"));
    EXPECT_EQ(Postings(), QStringLiteral("1:1/05.03.2024 1:1/05.03.2024 2:2/05.03.2024"));
}

TEST_F(SheetCardSave, recreating_the_postings_replaces_the_sheets_own_by_one_per_document)
{
    // Both employees have a calculated sum, but only employee 1 is on sheet 1, so one posting of
    // 100 is expected and the 50 of employee 2 must stay out.
    Exec(QStringLiteral("INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, Rez, ClcID, Podr, Bud) VALUES"
                        " (1, 1, '2024-03-01', 100, 1, 10, 5), (2, 1, '2024-03-01', 50, 1, 11, 5);"
                        "INSERT INTO ZpCfgProv (NuCode, ClcID, Deb, Cre, Oper) VALUES (1, 0, '401.20', '302.11', 1)"));
    const TPostingContext context{QStringLiteral("ПЛАН"), QStringLiteral("1"), QStringLiteral("kassir")};
    // The second run must remove the result of the first and return 1 again; postings that piled
    // up would show in the text below.
    for (int run = 0; run < 2; ++run)
        EXPECT_EQ(RecreateSheetPostings(database_.Connection(), 1, QStringLiteral("15"), D(2024, 4, 2), D(2024, 3, 1),
                                        context, 1),
                  1);
    // DateDoc takes the sheet's new date and DateReg the first day of the period. concat_ws skips
    // NULL parts, so the posting of sheet 2, inserted without plan, register and budget, ends
    // right after its sum.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(concat_ws(' ', HDoc_Id || ':' || btrim(NumDoc) || '/' ||"
                              " to_char(DateDoc, 'DD.MM.YYYY') || '/' || to_char(DateReg, 'DD.MM.YYYY'),"
                              " Deb || '-' || Cre || '=' || SumPrv::numeric(19,2), btrim(Plan_Id), Reg, BudCode), ', '"
                              " ORDER BY HDoc_Id, KeyProv) FROM BUHPROV")),
        QStringLiteral("1:15/02.04.2024/01.03.2024 401.20-302.11=100.00 ПЛАН 1 5,"
                       " 2:2/05.03.2024/01.03.2024 401.20-302.11=50.00"))
        << "the sheet's earlier postings are gone, another sheet's stay";
    // The join counts postings that point to a document of sheet 1, so the new posting must be
    // linked to one and not just exist.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM BUHPROV Prv JOIN BuhOperDoc Doc ON Doc.Code=Prv.OperDocCode"
                                    " WHERE Doc.HTable_Id='LSHPVed' AND Doc.HDoc_Id=1")),
              QStringLiteral("1"));
}

// The accountant's operation templates say what a sheet's sums become in
// the books: a posting per line of the template, its accounts ("ДБ"/"КР"
// the configuration's), its budget classification, economic code, journal,
// text and share of the sum; a sum without a template line keeps one
// posting under its document's accounts, so the clerk sees it unposted.
TEST_F(SheetCardSave, recreated_postings_follow_the_lines_of_the_operation_templates)
{
    // The sums are 1000 for the salary, 130 for the tax and 10 for the union. Operation 41 has two
    // lines, the full sum and 10 percent of it, operation 42 has one, and NuCode 3 has no
    // operation at all: 1000, 100, 130 and 10 make the 4 postings expected below. The accounts are
    // written once as 'ДБ' and once as 'дб', and both must be replaced by the configured ones.
    Exec(QStringLiteral(
        "INSERT INTO ZpNu (Code, NuType, Prz, Name) VALUES (2, 2, 0, 'Налог'), (3, 2, 0, 'Профсоюз');"
        "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, Rez, ClcID, Podr, Bud) VALUES"
        " (1, 1, '2024-03-01', 1000, 1, 10, 5), (1, 2, '2024-03-01', 130, 1, 10, 5),"
        " (1, 3, '2024-03-01', 10, 1, 10, 5);"
        "INSERT INTO buhhoper (Code, Plan_Id, Shifr, Name) VALUES (41, 'ПЛАН', 'ЗП', 'Начислена заработная плата'),"
        " (42, 'ПЛАН', 'НДФЛ', 'Удержан налог');"
        // The salary: the expense in full, and a tenth of it set aside
        // on a reserve in another journal.
        "INSERT INTO buhdoper (HCode, Plan_Id, Deb, Cre, DebCBC, DebCOSGU, CreCBC, CreCOSGU, Sign, Value, Comm,"
        " ZhoCode) VALUES"
        " (41, 'ПЛАН', 'ДБ', 'КР', '07020000000000000111', '211', '07020000000000000111', '211', ' ', 0,"
        " 'Начислена зарплата', 6),"
        " (41, 'ПЛАН', '401.20', '401.60', '07020000000000000111', '211', NULL, NULL, '%', 10, 'Резерв', 7),"
        " (42, 'ПЛАН', 'дб', 'кр', '07020000000000000111', '211', '07020000000000000111', '211', ' ', 0,"
        " 'Удержан НДФЛ', 6);"
        "INSERT INTO ZpCfgProv (NuCode, ClcID, Deb, Cre, Oper) VALUES (1, 0, '401.20', '302.11', 41),"
        " (2, 0, '302.11', '303.01', 42)"));
    const TPostingContext context{QStringLiteral("ПЛАН"), QStringLiteral("1"), QStringLiteral("kassir")};
    EXPECT_EQ(RecreateSheetPostings(database_.Connection(), 1, QStringLiteral("15"), D(2024, 4, 2), D(2024, 3, 1),
                                    context, 3),
              4);
    // Parts that are NULL drop out of the text, since joining with NULL gives NULL and concat_ws
    // skips it. So the reserve line shows no credit classification, and the last posting shows
    // just its sum, register, number and date. The 3 passed as the last argument returns in all
    // three register columns.
    EXPECT_EQ(
        Scalar(QStringLiteral(
            "SELECT string_agg(concat_ws(' ', Deb || '/' || Cre, SumPrv::numeric(19,2), DebCBC || '-' || DebCOSGU,"
            " CreCBC || '-' || CreCOSGU, 'ж' || ZhoCode, Comm, Reg || '/' || DebReg || '/' || CreReg,"
            " btrim(NumDoc) || ' ' || DateReg::date), ', ' ORDER BY SumPrv DESC)"
            " FROM BUHPROV WHERE HDoc_Id=1 AND HTable_Id='LSHPVed'")),
        QStringLiteral("401.20/302.11 1000.00 07020000000000000111-211 07020000000000000111-211 ж6"
                       " Начислена зарплата 3/3/3 15 2024-03-01,"
                       " 302.11/303.01 130.00 07020000000000000111-211 07020000000000000111-211 ж6"
                       " Удержан НДФЛ 3/3/3 15 2024-03-01,"
                       " 401.20/401.60 100.00 07020000000000000111-211 ж7 Резерв 3/3/3 15 2024-03-01,"
                       " 10.00 3/3/3 15 2024-03-01"));
    // Each posting belongs to the document of its sum.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Doc.SumDoc::numeric(19,2) || ':' || Prv.SumPrv::numeric(19,2),"
                                    " ',' ORDER BY Prv.SumPrv DESC) FROM BUHPROV Prv"
                                    " JOIN BuhOperDoc Doc ON Doc.Code=Prv.OperDocCode WHERE Prv.HDoc_Id=1")),
              QStringLiteral("1000.00:1000.00,130.00:130.00,1000.00:100.00,10.00:10.00"));
}

// What a sheet's postings leave after the sheet is deleted: nothing of its
// own (the postings its documents own, its documents, a posting added by
// hand on its page), and another sheet's postings as they were.
TEST_F(SheetCardSave, deleting_the_sheet_takes_its_postings_and_their_documents)
{
    Exec(QStringLiteral("INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, Rez, ClcID, Podr, Bud) VALUES"
                        " (1, 1, '2024-03-01', 100, 1, 10, 5);"
                        "INSERT INTO ZpCfgProv (NuCode, ClcID, Deb, Cre, Oper) VALUES (1, 0, '401.20', '302.11', 1)"));
    const TPostingContext context{QStringLiteral("ПЛАН"), QStringLiteral("1"), QStringLiteral("kassir")};
    // Replaces the two postings from SetUp by a single one that has a document, so the deletion
    // has both kinds of row to remove.
    ASSERT_EQ(
        RecreateSheetPostings(database_.Connection(), 1, QStringLiteral("1"), D(2024, 3, 5), D(2024, 3, 1), context, 1),
        1);
    // This row names the sheet in HTable_Id and HDoc_Id but no document, so a deletion that went
    // by the documents alone would leave it behind.
    Exec(QStringLiteral("INSERT INTO BUHPROV (Table_Id, Doc_Id, HTable_Id, HDoc_Id, NumDoc, DateDoc, DateReg, Deb, Cre,"
                        " SumPrv) VALUES ('BUHPROV', NULL, 'LSHPVed', 1, '1', '2024-03-05', '2024-03-01', '302.11',"
                        " '201.11', 100)"));
    ASSERT_TRUE(DeleteSheetFromList(database_.Connection(), 1, false, TSheetDeleteRules{D(2024, 3, 1), false}).Done);
    EXPECT_EQ(Postings(), QStringLiteral("2:2/05.03.2024"));
    // The whole table is counted, because only sheet 1 was given documents in this test.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM BuhOperDoc")), QStringLiteral("0"));
}

// A clerk recreating the postings of a sheet another clerk is deleting
// waits for him and is then told the sheet is gone: no posting or document
// is left naming a sheet that is not there.
TEST_F(SheetCardSave, postings_recreated_while_another_clerk_deletes_the_sheet_are_refused)
{
    // Gives the recreation a sum and accounts to work with, so a refusal cannot come from having
    // nothing to post.
    Exec(QStringLiteral("INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, Rez, ClcID, Podr, Bud) VALUES"
                        " (1, 1, '2024-03-01', 100, 1, 10, 5);"
                        "INSERT INTO ZpCfgProv (NuCode, ClcID, Deb, Cre, Oper) VALUES (1, 0, '401.20', '302.11', 1)"));
    PgConnection& deleting = database_.Connection();
    PgConnection& posting = db_.Connection();
    deleting.Begin();
    // Left uncommitted, so the deleted row stays locked and the other connection has to wait to
    // learn whether the sheet is still there.
    deleting.Exec(QStringLiteral("DELETE FROM LSHPVed WHERE VedKey=1"));
    QString refusal;
    // The exception is caught inside the thread, because one that leaves a thread function ends
    // the whole program. Its text is kept for the check after join.
    std::thread clerk([&] {
        try {
            RecreateSheetPostings(
                posting, 1, QStringLiteral("1"), D(2024, 3, 5), D(2024, 3, 1),
                TPostingContext{QStringLiteral("ПЛАН"), QStringLiteral("1"), QStringLiteral("kassir")}, 1);
        } catch (const std::exception& e) {
            refusal = QString::fromUtf8(e.what());
        }
    });
    // The commit may come only when the recreation is blocked; otherwise the sheet could be gone
    // before it starts, and the waiting would not be tested.
    WaitUntilBlocked(deleting, posting.BackendPid());
    deleting.Commit();
    clerk.join();
    EXPECT_EQ(refusal, QStringLiteral("Ведомость не найдена"));
    // The posting of sheet 2 is the only one left, so the refused call has added nothing under
    // sheet 1.
    EXPECT_EQ(Postings(), QStringLiteral("2:2/05.03.2024"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM BuhOperDoc")), QStringLiteral("0"));
}

} // namespace
