/*
 * Runs scripts through the runner against a PostgreSQL server and checks both what its callbacks
 * hand out and what the database holds afterwards. The fixture creates table t and ties the
 * callbacks to lists; Run then puts the split script into qa and lets RunBatches work through it.
 * Text, grids and batch names pile up in the order they are reported, while HasResultSet and
 * HadError describe the run until EndRun clears them. Table checks go through admin, apart from
 * the query under test.
 */
#include "libmain/sqlexec/sqlexecrunner.h"

#include "libmain/data/dataset.h"
#include "libmain/sqlexec/sqlresulttext.h"
#include "libmain/util/sqlbatches.h"
#include "platform/exception.h"
#include "tests/libmain/db/twoconnections.h"

namespace {

// The console's runner on session A of a fresh database, with what it shows
// collected: the result text, the grids (as their first column's name and
// row count) and the first lines of the batches run.
class SqlExecRun : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        admin.Exec(QStringLiteral("CREATE TABLE t (id int PRIMARY KEY, name text, pic bytea)"));
        // Row 1 has a value in each column and row 2 has NULL for name and pic, so one SELECT
        // shows both the value marks and the null marks.
        admin.Exec(QStringLiteral("INSERT INTO t VALUES (1, 'один', '\\x0102'), (2, NULL, NULL)"));
        runner = std::make_unique<TSqlExecRunner>(*qa);
        runner->OnText = [this](const QStringList& lines) { text << lines; };
        runner->OnGrid = [this](TLwDataSet& rows) {
            grids << QStringLiteral("%1:%2").arg(rows.FieldName(0)).arg(rows.RowCount());
        };
        runner->OnBatchDone = [this](const QString& first) { batches << first; };
    }
    void TearDown() override
    {
        // The runner was built on *qa, so it goes before the base fixture's teardown.
        runner.reset();
        TwoConnections::TearDown();
    }
    void Run(const QString& script)
    {
        qa->SetSql(SplitSqlLines(script));
        runner->RunBatches();
    }
    int RowsWithId(int id)
    {
        // id is the primary key, so the count is 0 or 1. Asking through admin leaves qa in the
        // state in which the run ended.
        return admin.Exec(QStringLiteral("SELECT count(*) FROM t WHERE id = %1").arg(id)).ValueAt(0, 0).toInt();
    }

    std::unique_ptr<TSqlExecRunner> runner;
    QStringList text;
    QStringList grids;
    QStringList batches;
};

} // namespace

TEST_F(SqlExecRun, go_lines_make_batches_and_a_final_update_reports_that_it_returned_no_rows)
{
    Run(QStringLiteral("SELECT 1 AS one\r\ngo\r\nUPDATE t SET name = 'два' WHERE id = 2\r\nGO"));
    EXPECT_EQ(batches, (QStringList{QStringLiteral("SELECT 1 AS one"),
                                    QStringLiteral("UPDATE t SET name = 'два' WHERE id = 2")}));
    // The column is as wide as its header "one", so the value 1 is padded to three characters. The
    // closing message comes from the UPDATE, which is the last batch and returned no rows.
    EXPECT_EQ(text,
              (QStringList{QStringLiteral("one"), QStringLiteral("---"), QStringLiteral("1  "), QString(),
                           QStringLiteral("(1 row(s) affected)"), QString(), QString::fromLatin1(kSqlNoDataMessage)}));
    // The flag covers the whole run: the SELECT set it and the later UPDATE, without rows, does
    // not take it back.
    EXPECT_TRUE(runner->HasResultSet);
    EXPECT_FALSE(runner->HadError);
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT name FROM t WHERE id = 2")).ValueAt(0, 0).toString(),
              QStringLiteral("два"));
}

TEST_F(SqlExecRun, a_go_after_leading_blanks_stays_in_its_batch)
{
    Run(QStringLiteral("SELECT 1\r\ngo\r\nUPDATE t SET name = 'x'\r\n  GO"));
    ASSERT_EQ(batches.size(), 2);
    // The server reads the second batch with its "  GO" and refuses it.
    EXPECT_TRUE(runner->HadError);
    // The refusal covers the whole batch text, so the UPDATE in front of the indented GO changed
    // nothing either.
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT count(*) FROM t WHERE name = 'x'")).ValueAt(0, 0).toInt(), 0);
}

TEST_F(SqlExecRun, two_selects_in_one_batch_give_two_text_tables)
{
    Run(QStringLiteral("SELECT id FROM t ORDER BY id;\nSELECT name, pic FROM t ORDER BY id"));
    // Each table gets its own widths. In the second, "(null)" makes name six wide, so "один" gets
    // two blanks of padding and one between the columns. A blob with a value shows (BLOB), a null
    // one (blob).
    const QStringList expected{QStringLiteral("id"),
                               QStringLiteral("--"),
                               QStringLiteral("1 "),
                               QStringLiteral("2 "),
                               QString(),
                               QStringLiteral("(2 row(s) affected)"),
                               QString(),
                               QStringLiteral("name   pic   "),
                               QStringLiteral("------ ------"),
                               QStringLiteral("один   (BLOB)"),
                               QStringLiteral("(null) (blob)"),
                               QString(),
                               QStringLiteral("(2 row(s) affected)"),
                               QString()};
    EXPECT_EQ(text, expected);
}

TEST_F(SqlExecRun, two_selects_in_one_batch_give_two_grids)
{
    runner->ResultAsGrid = true;
    Run(QStringLiteral("SELECT id FROM t;\nSELECT name FROM t WHERE id = 1"));
    EXPECT_EQ(grids, (QStringList{QStringLiteral("id:2"), QStringLiteral("name:1")}));
    // In grid mode the rows go to OnGrid, and the text keeps just the count line and a blank line
    // for each result.
    EXPECT_EQ(text, (QStringList{QStringLiteral("(2 row(s) affected)"), QString(),
                                 QStringLiteral("(1 row(s) affected)"), QString()}));
}

TEST_F(SqlExecRun, a_server_notice_is_a_message_line_and_the_rows_still_show)
{
    // The server fills in the % itself, so the notice arrives as "Проверка 5", ahead of the rows
    // of the SELECT that follows it.
    Run(QStringLiteral("DO $$ BEGIN RAISE NOTICE 'Проверка %', 5; END $$;\nSELECT 7 AS n"));
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(text.first(), QStringLiteral("Проверка 5"));
    // contains() compares whole lines: column n is one character wide, so the value line is
    // exactly "7" with no padding.
    EXPECT_TRUE(text.contains(QStringLiteral("7")));
    // A notice counts for HadError even though neither statement failed.
    EXPECT_TRUE(runner->HadError);
    EXPECT_TRUE(runner->HasResultSet);
}

TEST_F(SqlExecRun, a_failing_batch_writes_its_error_and_the_next_batch_runs)
{
    Run(QStringLiteral("SELECT * FROM nosuchtable\nGO\nDELETE FROM t WHERE id = 1"));
    // One line is the server's error and the other is the no-rows message of the DELETE. The
    // failing batch adds no such message of its own.
    ASSERT_EQ(text.size(), 2);
    EXPECT_TRUE(text[0].contains(QStringLiteral("nosuchtable"))) << text[0].toStdString();
    EXPECT_EQ(text[1], QString::fromLatin1(kSqlNoDataMessage));
    EXPECT_TRUE(runner->HadError);
    EXPECT_EQ(RowsWithId(1), 0);
}

TEST_F(SqlExecRun, stop_on_error_ends_the_run_at_the_first_failing_batch)
{
    runner->StopOnError = true;
    qa->SetSql(SplitSqlLines(QStringLiteral("SELECT * FROM nosuchtable\nGO\nDELETE FROM t WHERE id = 1")));
    // With StopOnError set the failure leaves RunBatches as EAbort, so a caller has to catch it.
    EXPECT_THROW(runner->RunBatches(), EAbort);
    // The failing batch is still reported through OnBatchDone; the DELETE after it is not reached,
    // so row 1 survives.
    EXPECT_EQ(batches.size(), 1);
    EXPECT_EQ(RowsWithId(1), 1);
}

TEST_F(SqlExecRun, an_earlier_batch_without_rows_writes_nothing_and_the_end_of_a_run_clears_it)
{
    Run(QStringLiteral("UPDATE t SET name = 'a'\nGO\nSELECT 1 AS x"));
    // The UPDATE is not the last batch, so it leaves no message and the first line is already the
    // header of the SELECT.
    EXPECT_EQ(text.first(), QStringLiteral("x"));
    // The SELECT left the query open and HasResultSet set; EndRun closes the query, empties its
    // text and resets both flags.
    runner->EndRun();
    EXPECT_FALSE(qa->Active());
    EXPECT_TRUE(qa->Sql().isEmpty());
    EXPECT_FALSE(runner->HasResultSet);
    EXPECT_FALSE(runner->HadError);
}
