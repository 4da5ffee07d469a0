/*
 * Follows lists of transfers to recipients from generation to payment orders on a PostgreSQL test
 * database. Generating fills a work table on the session's own connection, corrections go into
 * separate rows of it, saving copies it under a statement header, and loading brings it back.
 * Payment orders are then written for positions of a list and linked to its header. Work tables
 * are read through Mine(), while checks through db_ look from another connection and so see
 * committed data only. Failure tests use triggers that raise an error, and two-clerk tests hold a
 * transaction open while a second thread waits for it.
 */
#include "payroll/sheets/transferlists.h"

#include "libmain/util/dates.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgerror.h"
#include "platform/pg/pgresult.h"
#include "tests/payroll/lockwait.h"
#include "tests/payroll/paydatabase.h"

#include <thread>

namespace {

// Subdivision 1 "Цех 1" (top) with its section 2; Иванов (1, of the
// section) owes two recipients by post (1 Сидорова at an address, 2
// Кузнецова), Петров (2, of the shop) one of each other kind: 3 kind 3
// (bank), 4 kind 4 (cash), 5 kind 1 (bank). March 2024: accrued 1000 and
// tax 130 of Иванов, 2000 of Петров; transfers 801 and postal fee 611.
class TransferListTest : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        // Some rows are there to be rounded or left out. The 100.004 must appear as 100.0000, and
        // the 999 of February must not reach a March list. The postal fee belongs to task 16,
        // which names recipient 1 alone, so recipient 2 has no fee. Employee 1 belongs to
        // subdivision 2, whose path leads to subdivision 1.
        Exec(QStringLiteral(
            "INSERT INTO subdivision (keysbd, shifr, name, path) VALUES (1, '01', 'Цех 1', '\\'),"
            " (2, '0101', 'Участок', '\\01\\');"
            "INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg, CalcMY) VALUES (1, '1', 'Главная', 1, '2024-03-01');"
            "INSERT INTO Flat (KeyCnt, Family, Address) VALUES (501, 'Сидорова', 'г. Тверь, ул. Речная, 5');"
            "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place, Podr) VALUES (1, '1', 'Иванов Иван Иванович', 1, 2),"
            " (2, '2', 'Петров Петр Петрович', 1, 1);"
            "INSERT INTO ZpCorr (KeyCorr, Shifr, Name, cType, MainSpr, MainCode) VALUES"
            " (1, 'С1', 'Сидорова', 2, 2, 501), (2, 'К2', 'Кузнецова', 2, 0, 0), (3, 'Б3', 'Банк-получатель', 3, 0, 0),"
            " (4, 'К4', 'Кассовая', 4, 0, 0), (5, 'Б5', 'Фонд', 1, 0, 0);"
            "INSERT INTO ZpZdn (KeyZdn, EmpCode, NuCode, PayRec) VALUES (11, 1, 801, 1), (12, 1, 801, 2),"
            " (13, 2, 801, 3), (14, 2, 801, 4), (15, 2, 801, 5), (16, 1, 611, 1);"
            "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, ClcID, Place, Rez, ZdCode) VALUES"
            " (1, 801, '2024-03-01', '2024-03-01', 1, 1, 100.004, 11), (1, 801, '2024-03-01', '2024-03-01', 1, 1, 200, "
            "12),"
            " (1, 611, '2024-03-01', '2024-03-01', 1, 1, 5, 16), (1, 9000, '2024-03-01', '2024-03-01', 1, 1, 1000, 0),"
            " (1, 540, '2024-03-01', '2024-03-01', 1, 1, 130, 0), (2, 9000, '2024-03-01', '2024-03-01', 1, 1, 2000, 0),"
            " (2, 801, '2024-03-01', '2024-03-01', 1, 1, 300, 13), (2, 801, '2024-03-01', '2024-03-01', 1, 1, 400, 14),"
            " (2, 801, '2024-03-01', '2024-03-01', 1, 1, 50, 15),"
            " (2, 801, '2024-02-01', '2024-02-01', 1, 1, 999, 13)"));
    }
    // Drops the work tables while the connection that made them is still in use by the fixture,
    // before the base class takes its turn. It also runs after tests that generated no list.
    void TearDown() override
    {
        // Post and Bank are enough, because a Cash list is kept in the Bank table.
        for (TTransferKind kind : {TTransferKind::Post, TTransferKind::Bank})
            DropWorkTable(Mine(), kind);
        PayrollDatabaseTest::TearDown();
    }

    // The connection that plays the clerk: lists are generated, corrected and saved through it,
    // and its work tables are read back through it.
    PgConnection& Mine() { return database_.Connection(); }
    // First cell of a query on the clerk's own connection, which is the one to use for the Tmp
    // tables.
    QString Work(const QString& sql) { return Mine().Exec(sql).TextAt(0, 0); }
    // The rows of a query, columns joined by "|", rows by ";".
    QString Rows(PgConnection& c, const QString& sql)
    {
        const PgResult r = c.Exec(sql);
        QStringList rows;
        for (int i = 0; i < r.RowCount(); ++i) {
            QStringList cells;
            // A NULL amount comes out as an empty cell, so "200.0000||" in an expected row means a
            // transfer with no postal fee.
            for (int j = 0; j < r.ColumnCount(); ++j)
                cells << r.TextAt(i, j);
            rows << cells.join(u'|');
        }
        return rows.join(u';');
    }
    // Conditions that select the March 2024 results of place 1. They are pieces of SQL and rely on
    // the alias res that the generating query gives to the results.
    static TTransferGenParams March()
    {
        TTransferGenParams p;
        p.Where = QStringLiteral("res.RepMY='2024-03-01' AND res.Place=1");
        // Code 801 marks the transfers and 611 the postal fees, as in the rows inserted by SetUp.
        p.PerevCodes = QStringLiteral("res.NuCode IN (801)");
        p.SborCodes = QStringLiteral("res.NuCode IN (611)");
        // The accrued sum and the tax are given as plain codes, not as SQL conditions like the two
        // above.
        p.AllNachCode = 9000;
        p.NalogCode = 540;
        return p;
    }
    // A list of the kind generated for March and saved under a new header.
    int SavedList(TTransferKind kind)
    {
        // The header comes first because the list is saved under its Id. The kind's Prefix decides
        // in which family the statement is numbered.
        const TStatementHeader h =
            InsertStatementHeader(Mine(), TransferKindInfo(kind).Prefix, 1, TDateTime::FromDate(2024, 3, 5));
        GenerateTransferList(Mine(), kind, March());
        // Saving leaves the work table in place, and tests go on reading and correcting it after
        // this call.
        SaveTransferList(Mine(), kind, h.Id);
        return h.Id;
    }
};

TEST_F(TransferListTest, an_employee_with_two_postal_recipients_has_two_positions_with_his_full_accrued)
{
    GenerateTransferList(Mine(), TTransferKind::Post, March());
    // Both positions carry the full 1000 accrued and 130 tax of employee 1, not a share. Podr is 1
    // although he belongs to subdivision 2: the position shows the top subdivision.
    EXPECT_EQ(
        Rows(Mine(), QStringLiteral("SELECT EmpCode, Podr, PayRec, AllNach, NalogNaDoh, PostPerev, PostSbor, Address"
                                    " FROM TmpZpAlimToPost WHERE TS=1 ORDER BY PayRec")),
        QStringLiteral("1|1|1|1000.0000|130.0000|100.0000|5.0000|г. Тверь, ул. Речная, 5;"
                       "1|1|2|1000.0000|130.0000|200.0000||"));
    // Each position has its correction row, starting at 0.
    EXPECT_EQ(Work(QStringLiteral("SELECT COUNT(*) FROM TmpZpAlimToPost a JOIN TmpZpAlimToPost b ON b.ID=a.ID"
                                  " AND b.TS=2 AND b.PostPerev=0 AND b.PostSbor=0 WHERE a.TS=1")),
              QStringLiteral("2"));
    // The totals count the accrued and tax of Иванов once.
    EXPECT_EQ(Rows(Mine(), QStringLiteral("SELECT AllNach, NalogNaDoh, PostPerev, PostSbor, TS IS NULL, EmpCode IS NULL"
                                          " FROM TmpZpAlimToPost WHERE NN=2")),
              QStringLiteral("1000.0000|130.0000|300.0000|5.0000|t|t"));
}

TEST_F(TransferListTest, a_recipient_condition_keeps_the_positions_of_those_recipients)
{
    TTransferGenParams p = March();
    // Again a piece of SQL, this time over the alias Zdn of the tasks, where the recipient is
    // recorded.
    p.PayRec = QStringLiteral("Zdn.PayRec IN (2)");
    GenerateTransferList(Mine(), TTransferKind::Post, p);
    EXPECT_EQ(Rows(Mine(), QStringLiteral("SELECT PayRec, PostPerev, PostSbor FROM TmpZpAlimToPost WHERE TS=1")),
              QStringLiteral("2|200.0000|"));
    // The totals follow the condition: the transfer sum is 200 without recipient 1, and the
    // accrued sum is still counted in full.
    EXPECT_EQ(Rows(Mine(), QStringLiteral("SELECT AllNach, PostPerev FROM TmpZpAlimToPost WHERE NN=2")),
              QStringLiteral("1000.0000|200.0000"));
}

TEST_F(TransferListTest, each_kind_of_list_takes_its_recipients_only)
{
    // Recipients 3 and 5 differ in kind, 3 and 1, yet both go into the Bank list. Cash must stay
    // last for the check after the loop.
    const struct {
        TTransferKind kind;
        const char* recipients;
    } cases[] = {
        {TTransferKind::Post, "1,2"},
        {TTransferKind::Bank, "3,5"},
        {TTransferKind::Cash, "4"},
    };
    for (const auto& c : cases) {
        GenerateTransferList(Mine(), c.kind, March());
        // The table name comes from the kind, since Bank and Cash share one.
        const QString table = TransferKindInfo(c.kind).WorkTable;
        EXPECT_EQ(
            Work(QStringLiteral("SELECT string_agg(PayRec::text, ',' ORDER BY PayRec) FROM %1 WHERE TS=1").arg(table)),
            QString::fromLatin1(c.recipients))
            << TransferKindInfo(c.kind).Prefix.toStdString();
    }
    // The Cash run replaced what the Bank run had left in the shared table: the total is recipient
    // 4's 400 alone, neither the Bank total 300 + 50 nor a sum of both.
    EXPECT_EQ(Work(QStringLiteral("SELECT SumAlim FROM TmpZpAlimToBank WHERE NN=2")), QStringLiteral("400.0000"));
}

TEST_F(TransferListTest, a_correction_goes_into_the_correction_row_as_a_number)
{
    // A comma serves as decimal sign and a space inside the number is dropped. 1234.5678 is stored
    // as 1234.5680, so the value is rounded to three places although the column shows four. Text
    // that is no number, and empty text, give 0.
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"12,5", "12.5000"}, {"1 234.5678", "1234.5680"},
        {"абв", "0.0000"},   {"1'; DROP TABLE plp; --", "0.0000"},
        {"\\", "0.0000"},    {"", "0.0000"},
    };
    GenerateTransferList(Mine(), TTransferKind::Post, March());
    const int id = Work(QStringLiteral("SELECT ID FROM TmpZpAlimToPost WHERE TS=1 AND PayRec=1")).toInt();
    // Each round writes over the value of the round before, so the stored amount has to be the
    // latest entry and not a running sum.
    for (const auto& c : cases) {
        // The column is given in lower case on purpose: its name is accepted whatever the case.
        WriteCorrection(Mine(), TTransferKind::Post, QStringLiteral("postperev"), id, QString::fromUtf8(c.typed));
        EXPECT_EQ(Work(QStringLiteral("SELECT PostPerev FROM TmpZpAlimToPost WHERE TS=2 AND ID=%1").arg(id)),
                  QString::fromLatin1(c.stored))
            << c.typed;
        // The generated amount in the position row must survive every correction. The corrected
        // figure is the sum of the two rows.
        EXPECT_EQ(Work(QStringLiteral("SELECT PostPerev FROM TmpZpAlimToPost WHERE TS=1 AND ID=%1").arg(id)),
                  QStringLiteral("100.0000"));
    }
    // The typed text was handled as a value and not run as SQL, so the table plp still exists.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT to_regclass('plp') IS NOT NULL")), QStringLiteral("t"));
    // Only the amounts a clerk may correct are written.
    EXPECT_THROW(WriteCorrection(Mine(), TTransferKind::Post, QStringLiteral("AllNach"), id, QStringLiteral("1")),
                 Exception);
}

TEST_F(TransferListTest, a_saved_list_loads_back_with_its_ids_and_corrections)
{
    const TStatementHeader h =
        InsertStatementHeader(Mine(), QStringLiteral("ZpAlimToPost"), 1, TDateTime::FromDate(2024, 3, 5));
    GenerateTransferList(Mine(), TTransferKind::Post, March());
    const int id = Work(QStringLiteral("SELECT ID FROM TmpZpAlimToPost WHERE TS=1 AND PayRec=2")).toInt();
    // Changes the fee of recipient 2, who has none in his position, so the list that is saved and
    // reloaded has a correction other than 0.
    WriteCorrection(Mine(), TTransferKind::Post, QStringLiteral("PostSbor"), id, QStringLiteral("7,25"));
    // The name has a backslash, quotes, a double dash and a non-ASCII letter, each of which would
    // be damaged or end the statement early if it were put into SQL without proper quoting.
    TStatementHeaderEdit edit{5, QStringLiteral("Март \\ 'почта'; -- ё"), 0};
    SaveTransferList(Mine(), TTransferKind::Post, h.Id, &edit);
    // Taken from the work table before it is dropped, as the reference for the loaded copy.
    const QString saved = Rows(Mine(), QStringLiteral("SELECT ID, TS, NN, PostPerev, PostSbor FROM TmpZpAlimToPost"
                                                      " ORDER BY ID, TS"));
    // Without the drop, rows left from the generation could pass for loaded ones. It also makes
    // loading build the table itself.
    DropWorkTable(Mine(), TTransferKind::Post);
    LoadTransferList(Mine(), TTransferKind::Post, h.Id);
    EXPECT_EQ(
        Rows(Mine(), QStringLiteral("SELECT ID, TS, NN, PostPerev, PostSbor FROM TmpZpAlimToPost ORDER BY ID, TS")),
        saved);
    // Read through the other connection, which shows that number and name were committed together
    // with the list.
    EXPECT_EQ(Rows(db_.Connection(), QStringLiteral("SELECT NumVed, Name FROM ZpVedomHdr WHERE ID=%1").arg(h.Id)),
              QStringLiteral("5|Март \\ 'почта'; -- ё"));
}

TEST_F(TransferListTest, a_bank_list_corrected_while_new_reloads_into_its_generation_table_with_the_same_ids)
{
    const TStatementHeader h =
        InsertStatementHeader(Mine(), QStringLiteral("ZpAlimToBank"), 1, TDateTime::FromDate(2024, 3, 5));
    GenerateTransferList(Mine(), TTransferKind::Bank, March());
    // The totals row has a NULL TS. Without the COALESCE its entry would be NULL and string_agg
    // would leave it out of the comparison.
    const QString ids =
        Work(QStringLiteral("SELECT string_agg(ID::text || '/' || COALESCE(TS::text,'-'), ',' ORDER BY ID, TS)"
                            " FROM TmpZpAlimToBank"));
    const int id = Work(QStringLiteral("SELECT ID FROM TmpZpAlimToBank WHERE TS=1 AND PayRec=3")).toInt();
    // A negative correction is accepted and lowers the amount.
    WriteCorrection(Mine(), TTransferKind::Bank, QStringLiteral("SumAlim"), id, QStringLiteral("-10"));
    SaveTransferList(Mine(), TTransferKind::Bank, h.Id);
    // The table made for the generation numbers itself, and takes the saved IDs.
    LoadTransferList(Mine(), TTransferKind::Bank, h.Id);
    // Positions, corrections and totals return with the IDs they had. Payment orders are linked by
    // these IDs, so renumbering on load would break the links.
    EXPECT_EQ(Work(QStringLiteral("SELECT string_agg(ID::text || '/' || COALESCE(TS::text,'-'), ',' ORDER BY ID, TS)"
                                  " FROM TmpZpAlimToBank")),
              ids);
    // Position 300 and correction -10 under the same ID make 290.
    EXPECT_EQ(Work(QStringLiteral("SELECT SUM(SumAlim) FROM TmpZpAlimToBank WHERE ID=%1").arg(id)),
              QStringLiteral("290.0000"));
    // Saving again must replace the stored rows. The list has two positions, two corrections and
    // one totals row, so a count of 5 rules out a second copy.
    SaveTransferList(Mine(), TTransferKind::Bank, h.Id);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpAlimToBank WHERE HdrCode=%1").arg(h.Id)),
              QStringLiteral("5"));
}

TEST_F(TransferListTest, a_save_failing_at_its_last_statement_keeps_the_saved_list)
{
    const int hdr = SavedList(TTransferKind::Post);
    // The committed state as another connection sees it, to be compared after the failed save.
    const QString before =
        Rows(db_.Connection(), QStringLiteral("SELECT ID, TS, PostPerev FROM ZpAlimToPost ORDER BY ID, TS"));
    const int id = Work(QStringLiteral("SELECT ID FROM TmpZpAlimToPost WHERE TS=1 AND PayRec=1")).toInt();
    // Makes the work table differ from the saved list, so a save that got through in part would
    // show in the comparison.
    WriteCorrection(Mine(), TTransferKind::Post, QStringLiteral("PostPerev"), id, QStringLiteral("1"));
    // Created only after the first save, which has to succeed. From here on each insert into the
    // saved list fails.
    Exec(QStringLiteral(
        "CREATE FUNCTION post_fail() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN RAISE EXCEPTION 'отказ'; END $$;"
        "CREATE TRIGGER post_fail BEFORE INSERT ON ZpAlimToPost FOR EACH ROW EXECUTE FUNCTION post_fail()"));
    TStatementHeaderEdit edit{9, QStringLiteral("Другое"), 0};
    EXPECT_THROW(SaveTransferList(Mine(), TTransferKind::Post, hdr, &edit), EPgError);
    // The old rows are back although a new save has to clear them before it inserts, so clearing
    // and inserting share one transaction.
    EXPECT_EQ(Rows(db_.Connection(), QStringLiteral("SELECT ID, TS, PostPerev FROM ZpAlimToPost ORDER BY ID, TS")),
              before);
    // The header keeps number 1 and not the 9 of the edit: header changes are undone with the
    // rows.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NumVed FROM ZpVedomHdr WHERE ID=%1").arg(hdr)), QStringLiteral("1"));
}

TEST_F(TransferListTest, saving_a_list_another_clerk_deleted_is_refused)
{
    const int hdr = SavedList(TTransferKind::Bank);
    // The other clerk removes the saved list, but this clerk's work table is still full and could
    // be written again.
    DeleteTransferList(db_.Connection(), TTransferKind::Bank, hdr);
    // Saving needs the header to exist. Were it not checked, rows would be stored under a
    // statement that is gone.
    EXPECT_THROW(SaveTransferList(Mine(), TTransferKind::Bank, hdr), Exception);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpAlimToBank")), QStringLiteral("0"));
}

TEST_F(TransferListTest, deleting_a_list_takes_its_invoices_but_not_an_order_of_the_same_key)
{
    // Bank and Cash lists lie in the same saved table and differ there by HdrCode, so the delete
    // has to go by header to leave the second list whole.
    const int hdr = SavedList(TTransferKind::Bank);
    const int other = SavedList(TTransferKind::Cash);
    // Key 8 is used by both an invoice and a payment order. The Bank list links to the order 8,
    // not to the invoice, so a delete that looked at DocCode without DocTable would take invoice 8
    // as well. Invoice 7 has two lines, which must both go.
    Exec(QStringLiteral("INSERT INTO Bill (KeyBill, NumBill) VALUES (7, 'счет 7'), (8, 'счет 8');"
                        "INSERT INTO ListPay (keybill, Name) VALUES (7, 'строка'), (7, 'строка 2'), (8, 'чужая');"
                        "INSERT INTO plp (keyplp, NumDoc) VALUES (8, 1);"
                        "INSERT INTO ZpVedomLink (HdrCode, PosCode, DocTable, DocCode) VALUES (%1, 1, 'Bill', 7),"
                        " (%1, 2, 'Plp', 8), (%2, 1, 'Plp', 8)")
             .arg(hdr)
             .arg(other));
    DeleteTransferList(Mine(), TTransferKind::Bank, hdr);
    EXPECT_EQ(Rows(db_.Connection(), QStringLiteral("SELECT string_agg(KeyBill::text, ',') FROM Bill")),
              QStringLiteral("8"));
    EXPECT_EQ(Rows(db_.Connection(), QStringLiteral("SELECT string_agg(Name, ',') FROM ListPay")),
              QStringLiteral("чужая"));
    // A linked payment order outlives the list; just the link to it is removed.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM plp WHERE keyplp=8")), QStringLiteral("1"));
    // The Cash list's link to the same order 8 stays, since it has a different header.
    EXPECT_EQ(Rows(db_.Connection(), QStringLiteral("SELECT HdrCode FROM ZpVedomLink")), QString::number(other));
    EXPECT_EQ(Rows(db_.Connection(), QStringLiteral("SELECT DISTINCT HdrCode FROM ZpAlimToBank")),
              QString::number(other));
    EXPECT_EQ(Rows(db_.Connection(), QStringLiteral("SELECT ID FROM ZpVedomHdr")), QString::number(other));
}

TEST_F(TransferListTest, a_delete_failing_at_its_last_statement_leaves_the_list_whole)
{
    const int hdr = SavedList(TTransferKind::Bank);
    // The trigger blocks the delete of the header, by which time invoice, links and rows may
    // already have been removed.
    Exec(QStringLiteral("INSERT INTO Bill (KeyBill) VALUES (7); INSERT INTO ListPay (keybill) VALUES (7);"
                        "INSERT INTO ZpVedomLink (HdrCode, PosCode, DocTable, DocCode) VALUES (%1, 1, 'Bill', 7);"
                        "CREATE FUNCTION hdr_fail() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$ BEGIN RAISE EXCEPTION 'отказ'; END $$;"
                        "CREATE TRIGGER hdr_fail BEFORE DELETE ON ZpVedomHdr FOR EACH ROW EXECUTE FUNCTION hdr_fail()")
             .arg(hdr));
    EXPECT_THROW(DeleteTransferList(Mine(), TTransferKind::Bank, hdr), EPgError);
    // In order: the invoice, its line, the link, the five rows of the list and the header. Seen
    // from another connection, the whole delete was rolled back.
    EXPECT_EQ(Rows(db_.Connection(),
                   QStringLiteral("SELECT (SELECT COUNT(*) FROM Bill), (SELECT COUNT(*) FROM ListPay),"
                                  " (SELECT COUNT(*) FROM ZpVedomLink), (SELECT COUNT(*) FROM ZpAlimToBank),"
                                  " (SELECT COUNT(*) FROM ZpVedomHdr)")),
              QStringLiteral("1|1|1|5|1"));
}

TEST_F(TransferListTest, each_family_numbers_its_statements_from_one)
{
    // The time of day is added to the date so that both the name and Created can be checked down
    // to the minute.
    const TDateTime now = TDateTime::FromDate(2024, 3, 5) + TDateTime::FromTime(14, 30, 0).Value();
    const struct {
        const char* prefix;
        int number;
    } cases[] = {{"ZpAlimToBank", 1}, {"ZpAlimToBank", 2}, {"ZpAlimToKas", 1}, {"ZpAlimToPost", 1}, {"ZpAlimToKas", 2}};
    // The order of the cases matters, as each number depends on the headers inserted before it.
    // ZpAlimToKas starts at 1 after two Bank statements, so the prefix and not the shared table
    // decides the count.
    for (const auto& c : cases) {
        const TStatementHeader h = InsertStatementHeader(Mine(), QString::fromLatin1(c.prefix), 3, now);
        EXPECT_EQ(h.NumVed, c.number) << c.prefix;
        EXPECT_EQ(h.Name, QStringLiteral("Ведомость от 05.03.2024 14:30"));
        // The returned header is checked against the committed row. The 3 at the end is the third
        // argument of the insert, stored as Reg.
        EXPECT_EQ(
            Rows(db_.Connection(),
                 QStringLiteral("SELECT NumVed, Name, Created, VedPrefix, Reg FROM ZpVedomHdr WHERE ID=%1").arg(h.Id)),
            QStringLiteral("%1|Ведомость от 05.03.2024 14:30|2024-03-05 14:30:00|%2|3").arg(c.number).arg(c.prefix));
    }
}

TEST_F(TransferListTest, two_clerks_adding_statements_at_once_get_different_numbers)
{
    PgConnection& mine = Mine();
    // A connection of its own for the second clerk, because db_ is used to watch him while he is
    // blocked.
    PgConnection other;
    other.Open(db_.Params());
    // Keeps the first header uncommitted. A second insert that merely looked for the largest
    // visible number would not see it and would take 1 too.
    mine.Begin();
    const TStatementHeader first =
        InsertStatementHeader(mine, QStringLiteral("ZpAlimToKas"), 1, TDateTime::FromDate(2024, 3, 5));
    TStatementHeader second;
    std::thread clerk([&] {
        second = InsertStatementHeader(other, QStringLiteral("ZpAlimToKas"), 1, TDateTime::FromDate(2024, 3, 5));
    });
    // Makes sure the second clerk is already waiting for the first when the commit releases him;
    // otherwise the two inserts would just run one after the other.
    WaitUntilBlocked(db_.Connection(), other.BackendPid());
    mine.Commit();
    clerk.join();
    // Both values are read after the join: the second clerk counted on from the committed 1.
    EXPECT_EQ(first.NumVed, 1);
    EXPECT_EQ(second.NumVed, 2);
}

TEST_F(TransferListTest, two_clerks_generating_orders_from_one_start_never_write_a_number_twice)
{
    const int hdr = SavedList(TTransferKind::Bank);
    TPaymentOrderParams p;
    // BegNum is the last number used, not the first to give out: 4 with a step of 1 makes the
    // first order 5.
    p.BegNum = 4;
    p.Step = 1;
    p.HdrId = hdr;
    PgConnection other;
    other.Open(db_.Params());
    // The first clerk's order № 5 is written and not yet committed: the
    // second waits for him, then finds the number taken and writes nothing.
    Mine().Begin();
    // An order request names the position, the recipient and the sum: position 1, recipient 3, 1
    // to pay.
    ASSERT_EQ(GeneratePaymentOrders(Mine(), p, {{1, 3, Currency::FromInt(1)}}).Numbers, QList<int>{5});
    TPaymentOrderOutcome second;
    // The second clerk uses the same parameters and therefore also arrives at number 5, for
    // another position and recipient.
    std::thread clerk([&] { second = GeneratePaymentOrders(other, p, {{2, 5, Currency::FromInt(2)}}); });
    WaitUntilBlocked(db_.Connection(), other.BackendPid());
    Mine().Commit();
    clerk.join();
    EXPECT_EQ(second.Refusal,
              QStringLiteral("Платежное поручение № 5 уже существует. Укажите другой начальный номер."));
    // The one order is the first clerk's, as its CodePay 3 shows; recipient 5 of the second run
    // does not appear.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(NumDoc || '/' || CodePay, ',') FROM plp")),
              QStringLiteral("5/3"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpVedomLink")), QStringLiteral("1"));
}

TEST_F(TransferListTest, payment_orders_are_numbered_on_from_the_start_and_linked_to_their_positions)
{
    const int hdr = SavedList(TTransferKind::Bank);
    // The larger number goes in first, so the result 41 has to be the maximum and not the number
    // of the latest order.
    Exec(QStringLiteral("INSERT INTO plp (NumDoc) VALUES (41), (3)"));
    EXPECT_EQ(LargestPaymentOrderNumber(Mine()), 41);
    // bank is the position of recipient 5 and fund that of recipient 3. The orders below are told
    // apart by these codes.
    const int bank = Work(QStringLiteral("SELECT ID FROM TmpZpAlimToBank WHERE TS=1 AND PayRec=5")).toInt();
    const int fund = Work(QStringLiteral("SELECT ID FROM TmpZpAlimToBank WHERE TS=1 AND PayRec=3")).toInt();
    const int totals = Work(QStringLiteral("SELECT ID FROM TmpZpAlimToBank WHERE NN=2")).toInt();
    TPaymentOrderParams p;
    p.BegNum = 41;
    p.Step = 1;
    p.Post = QStringLiteral("электронно");
    // Quotes, a backslash and a double dash again, because this text has to reach two columns
    // unchanged.
    p.Fix = QStringLiteral("Алименты за март \\ 'ё'; --");
    p.Place = QStringLiteral("БУХ");
    p.Firm = 12;
    p.Date = TDateTime::FromDate(2024, 3, 20);
    p.HdrId = hdr;
    // Numbers follow the order of the requests: recipient 5 gets 42 and recipient 3 gets 43. The
    // totals row between them has recipient 0; it produces neither an order nor a message and uses
    // up no number.
    const TPaymentOrderOutcome out = GeneratePaymentOrders(Mine(), p,
                                                           {{bank, 5, Currency::Parse(QStringLiteral("50"))},
                                                            {totals, 0, Currency::Parse(QStringLiteral("750"))},
                                                            {fund, 3, Currency::Parse(QStringLiteral("300"))}});
    EXPECT_TRUE(out.Refusal.isEmpty());
    EXPECT_EQ(out.Messages, (QStringList{QStringLiteral("Документ № 42 успешно сформирован."),
                                         QStringLiteral("Документ № 43 успешно сформирован."),
                                         QStringLiteral("Формирование платежных поручений завершено.")}));
    // The filter leaves out the two orders inserted by hand. Firm 12 fills both coderec and
    // codesrc, the recipient both CodePay and CodeDst, and the purpose both FixText and Fix.
    EXPECT_EQ(Rows(db_.Connection(),
                   QStringLiteral("SELECT NumDoc, DateReg, Post, coderec, codesrc, FlgExec, CodePay, CodeDst,"
                                  " Place, SumDoc, FixText, Fix FROM plp WHERE NumDoc>41 ORDER BY NumDoc")),
              QStringLiteral(
                  "42|2024-03-20|электронно|12|12|0|5|5|БУХ|50.0000|%1|%1;43|2024-03-20|электронно|12|12|0|3|3|БУХ|"
                  "300.0000|%1|%1")
                  .arg(p.Fix));
    // "ПЛ" follows the links to orders that exist.
    Exec(QStringLiteral("INSERT INTO ZpVedomLink (HdrCode, PosCode, DocTable, DocCode) VALUES (%1, %2, 'Plp', 99999),"
                        " (%1, %2, 'Bill', (SELECT keyplp FROM plp WHERE NumDoc=3))")
             .arg(hdr)
             .arg(totals));
    MarkPaymentOrders(Mine(), TTransferKind::Bank, hdr);
    // Rows come sorted by ID, and which of the two positions has the smaller one is not fixed,
    // hence min and max. Both positions have IsPL 1, the totals row 0.
    EXPECT_EQ(Rows(Mine(), QStringLiteral("SELECT ID, IsPL FROM TmpZpAlimToBank WHERE TS=1 OR NN=2 ORDER BY ID")),
              QStringLiteral("%1|%2;%3|%4;%5|0")
                  .arg(std::min(bank, fund))
                  .arg(1)
                  .arg(std::max(bank, fund))
                  .arg(1)
                  .arg(totals));
    // A purpose changed later is copied as well.
    Exec(QStringLiteral("UPDATE plp SET FixText='Иное' WHERE NumDoc=42"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Fix FROM plp WHERE NumDoc=42")), QStringLiteral("Иное"));
}

TEST_F(TransferListTest, a_number_already_taken_refuses_the_whole_run)
{
    const int hdr = SavedList(TTransferKind::Bank);
    Exec(QStringLiteral("INSERT INTO plp (NumDoc) VALUES (6)"));
    TPaymentOrderParams p;
    p.BegNum = 4;
    p.HdrId = hdr;
    const TPaymentOrderOutcome out =
        GeneratePaymentOrders(Mine(), p, {{1, 3, Currency::FromInt(1)}, {2, 5, Currency::FromInt(2)}});
    // The refusal names the number that is taken, 6, and not the start 4 that was entered.
    EXPECT_EQ(out.Refusal, QStringLiteral("Платежное поручение № 6 уже существует. Укажите другой начальный номер."));
    // The one order is the number 6 inserted above. Neither request was carried out, although only
    // one number was in the way.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM plp")), QStringLiteral("1"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpVedomLink")), QStringLiteral("0"));
}

TEST_F(TransferListTest, orders_failing_at_the_last_link_leave_no_order)
{
    const int hdr = SavedList(TTransferKind::Bank);
    // Lets the link of position 1 pass and fails at that of position 2. RETURN NEW is needed for
    // the first, since a BEFORE INSERT trigger that returns NULL makes PostgreSQL skip the row.
    Exec(QStringLiteral(
        "CREATE FUNCTION link_fail() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN IF NEW.PosCode=2 THEN RAISE EXCEPTION 'отказ'; END IF; RETURN NEW; END $$;"
        "CREATE TRIGGER link_fail BEFORE INSERT ON ZpVedomLink FOR EACH ROW EXECUTE FUNCTION link_fail()"));
    TPaymentOrderParams p;
    p.HdrId = hdr;
    EXPECT_THROW(GeneratePaymentOrders(Mine(), p, {{1, 3, Currency::FromInt(1)}, {2, 5, Currency::FromInt(2)}}),
                 EPgError);
    // The first order and its link are gone too, so all orders of a run and their links stand or
    // fall together.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM plp")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpVedomLink")), QStringLiteral("0"));
}

} // namespace
