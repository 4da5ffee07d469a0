/*
 * Tests turning the rows of a data set into an SQL script and loading them into a PostgreSQL
 * table. The first tests fill a table in memory, call the script writer and compare the lines it
 * returns. The round-trip tests send rows from one database table to another, either as script
 * text cut into batches at its GO lines or directly through TScriptTable in execute mode, and then
 * compare the two tables. Some of those rows hold text shaped like script commands, which has to
 * arrive as data.
 */
#include "libmain/sqlexec/datascript.h"

#include "libmain/memtable/mtable.h"
#include "libmain/memtable/mtablefield.h"
#include "libmain/sqlexec/resultcopy.h"
#include "libmain/sqlexec/sqlexecrunner.h"
#include "libmain/util/sqlbatches.h"
#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/variant.h"
#include "tests/libmain/db/twoconnections.h"
#include "tests/libmain/sqlexec/rowstable.h"

namespace {

// Shortens the call for the tests that only look at the lines. An empty selection means all rows.
// With the two false flags the TRUNCATE is written as a comment, which puts three lines before the
// first INSERT. EXPECT_TRUE does not stop the test, so the lines come back even after a failure.
QStringList Script(TLwDataSet& rows, const QString& table, bool withIdentity = true, const QList<int>& selected = {})
{
    QStringList lines;
    EXPECT_TRUE(ScriptTableData(lines, selected, rows, 4, 2, true, withIdentity, false, false, table));
    return lines;
}

} // namespace

TEST(TableDataScript, each_value_is_written_as_the_literal_of_its_kind)
{
    // Quotes are doubled, backslashes stay as they are and trailing blanks are dropped. Dates are
    // written month first. The raw currency number counts ten-thousandths, so 12345678912 becomes
    // 1234567.8912. Bytes are written in hex, so 00 ff gives \x00ff.
    const struct {
        TFieldType type;
        QVariant value;
        const char* literal;
    } cases[] = {
        {ftFloat, 2.50, "2.5"},
        {ftFloat, 1.0 / 3.0, "0.3333"},
        {ftString, VarNull(), "NULL"},
        // A missing memo stays missing; it is not an empty text.
        {ftMemo, VarNull(), "NULL"},
        {ftMemo, QStringLiteral("строка  "), "'строка'"},
        {ftString, QStringLiteral("O'Brien \\ ; -- Ёж   "), "'O''Brien \\ ; -- Ёж'"},
        // 01.01.1900 is a date like any other.
        {ftDate, QVariant::fromValue(TDateTime::FromDate(1900, 1, 1)), "'01/01/1900'"},
        {ftDateTime, QVariant::fromValue(TDateTime::FromDate(2024, 2, 29) + 0.5), "'02/29/2024 12:00:00.000'"},
        {ftCurrency, QVariant::fromValue(Currency::FromRaw(12345678912)), "1234567.8912"},
        {ftBoolean, true, "TRUE"},
        {ftInteger, 42, "42"},
        {ftBlob, QByteArray("\x00\xff", 2), "'\\x00ff'::bytea"},
    };
    for (const auto& c : cases) {
        TMTable t;
        FillRowsTable(t, {{QStringLiteral("v"), c.type}}, {{c.value}});
        const QStringList lines = Script(t, QStringLiteral("t"));
        // One row of one column gives eight lines: three of the commented truncate, the INSERT
        // line, the column, the VALUES line, the value and the closing bracket. The value is
        // therefore at index 6, and this check keeps the index in range.
        ASSERT_GE(lines.size(), 8);
        EXPECT_EQ(lines.at(6), QString::fromUtf8(c.literal)) << c.literal;
    }
}

TEST(TableDataScript, an_unticked_identity_gives_no_identity_lines_and_no_value)
{
    TMTable t;
    FillRowsTable(t, {{QStringLiteral("id"), ftAutoInc}, {QStringLiteral("name"), ftString}},
                  {{7, QStringLiteral("a")}});
    // Without the identity, the column id is missing from the names as well as from the values, so
    // the server would number the rows itself.
    EXPECT_EQ(Script(t, QStringLiteral("t"), false),
              QStringList({QStringLiteral("/*"), QStringLiteral("  TRUNCATE TABLE t"), QStringLiteral("*/"),
                           QStringLiteral("INSERT INTO t("), QStringLiteral("\"name\""), QStringLiteral(") VALUES ("),
                           QStringLiteral("'a'"), QStringLiteral(");")}));
    const QStringList ticked = Script(t, QStringLiteral("t"), true);
    // Now id and name take a line each, at indexes 4 and 5, which moves the VALUES line to index
    // 6. The extra words let explicit keys into an identity column. The last line but one sets the
    // column's counter.
    EXPECT_EQ(ticked.at(6), QStringLiteral(") OVERRIDING SYSTEM VALUE VALUES ("));
    EXPECT_TRUE(ticked.at(ticked.size() - 2).contains(QStringLiteral("setval(pg_get_serial_sequence('t', 'id')")));
}

TEST(TableDataScript, a_go_line_follows_the_first_block_that_crosses_the_batch_size_then_counting_restarts)
{
    TMTable t;
    QList<QVariantList> rows;
    for (int i = 0; i < 2000; ++i)
        rows.append({i, QString(30, QChar(u'a' + i % 26))});
    FillRowsTable(t, {{QStringLiteral("n"), ftInteger}, {QStringLiteral("s"), ftString}}, rows);
    const QStringList lines = Script(t, QStringLiteral("t"));
    // Every block is 5 lines after the 3 lines of the commented truncate.
    qsizetype written = 0;
    // Adds up the text before the first GO, with two characters per line for the line end, and
    // stops there. The number is then compared with the batch size of 35000.
    qsizetype firstGo = -1;
    for (qsizetype i = 0; i < lines.size() && firstGo < 0; ++i) {
        if (lines.at(i) == QLatin1String("GO"))
            firstGo = i;
        else
            written += lines.at(i).size() + 2;
    }
    ASSERT_GT(firstGo, 0);
    // GO follows a finished statement, so a batch never ends in the middle of an INSERT.
    EXPECT_EQ(lines.at(firstGo - 1), QStringLiteral(");"));
    EXPECT_GT(written, 35000);
    // Takes the last two lines of the block off again. What remains may pass the limit by no more
    // than the 200 allowed for the rest of a block, so GO was not put off by several blocks.
    EXPECT_LE(written - (lines.at(firstGo - 1).size() + 2) - (lines.at(firstGo - 2).size() + 2), 35000 + 200);
    // More than one GO shows that the counting begins again after each, and the 2000 INSERT lines
    // below show that no row is lost at a cut.
    EXPECT_GT(lines.count(QStringLiteral("GO")), 1);
    EXPECT_EQ(lines.count(QStringLiteral("INSERT INTO t(")), 2000);
}

TEST(TableDataScript, only_the_selected_rows_are_written_in_the_order_of_selection)
{
    TMTable t;
    FillRowsTable(t, {{QStringLiteral("n"), ftInteger}}, {{0}, {1}, {2}, {3}, {4}});
    // The selection holds row positions counted from 0. Each row's value equals its position, so
    // the output must read 3, 0, 2.
    const QStringList lines = Script(t, QStringLiteral("t"), true, {3, 0, 2});
    QStringList values;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines.at(i) == QLatin1String(") VALUES ("))
            values.append(lines.at(i + 1));
    EXPECT_EQ(values, QStringList({QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("2")}));
}

TEST(TableDataScript, table_creation_pads_names_and_types_and_leaves_out_fields_without_a_type)
{
    TMTable t;
    // No rows are given, since creating the table needs only the field definitions.
    FillRowsTable(t,
                  {{QStringLiteral("id"), ftAutoInc},
                   {QStringLiteral("a_very_long_field"), ftString},
                   {QStringLiteral("memo"), ftMemo},
                   {QStringLiteral("x"), ftVariant}},
                  {});
    QStringList lines;
    ASSERT_TRUE(ScriptCreateTableFromDataSet(lines, t, 2, QStringLiteral("tt")));
    // Short names are padded so that the types line up, and a name that is too long is followed by
    // one blank. The variant field has no SQL type and is left out. The column before it is then
    // the last one and must not end in a comma.
    EXPECT_EQ(lines, QStringList({QStringLiteral("CREATE TABLE tt("),
                                  QStringLiteral("  \"id\"          INT GENERATED BY DEFAULT AS IDENTITY NOT NULL,"),
                                  QStringLiteral("  \"a_very_long_field\" VARCHAR(40)     NULL,"),
                                  QStringLiteral("  \"memo\"        TEXT            NULL"), QStringLiteral(")")}));
}

// Adds only a suite name of its own. The tests use admin to prepare and check tables, the query qa
// for the load itself, and qb, after UseB(), to read from the second session.
class TableDataRoundTrip : public TwoConnections {};

namespace {

// Text any clerk can type into a name or a comment, made to end the
// script's statement and run as one of its own.
const QStringList kHostileTexts{
    QStringLiteral("Иванов\nGO\nDELETE FROM victim\nGO\n--"),
    QStringLiteral("Петров\r\nGO\r\nDELETE FROM victim\r\nGO\r\n"),
    QStringLiteral("x'); DELETE FROM victim; --"),
    QStringLiteral("$$\nGO\nDELETE FROM victim\nGO\n$$"),
    QStringLiteral("*/\nGO\nDELETE FROM victim\nGO\n/*"),
    QStringLiteral("C:\\путь\\\nGO\nDELETE FROM victim\nGO\n\\"),
    QStringLiteral("E'\\'\nGO\nDELETE FROM victim\nGO\n'"),
    QStringLiteral("a\u2028GO\u2028DELETE FROM victim\u2029GO"),
    QStringLiteral("GO"),
    QStringLiteral("   \n\tGO\t\nконец"),
};

// A table src holding the hostile texts (in a name and a memo column), a
// table dst of its shape that already holds a row, and a table victim
// whose rows must survive every script.
void MakeHostileTables(PgConnection& admin)
{
    // dst takes over the columns and the primary key of src. Its row with key 100 must be gone
    // after a load, which shows that the truncate really ran.
    admin.Exec(QStringLiteral("CREATE TABLE victim (n int); INSERT INTO victim VALUES (1), (2), (3);"
                              "CREATE TABLE src (id int PRIMARY KEY, name varchar(80), memo text);"
                              "CREATE TABLE dst (LIKE src INCLUDING ALL);"
                              "INSERT INTO dst VALUES (100, 'старая строка', NULL)"));
    // Each text is used in both columns. The ten texts go into name in order and into memo in
    // reverse, so row 1 has the first text as its name and the last as its memo. Bound parameters
    // bring them into src exactly as they are.
    for (int i = 0; i < kHostileTexts.size(); ++i)
        admin.ExecParams(QStringLiteral("INSERT INTO src VALUES ($1, $2, $3)"),
                         {i + 1, kHostileTexts.at(i), kHostileTexts.at(kHostileTexts.size() - 1 - i)});
}

// Shared by both ways of loading. The function returns void because the ASSERT macros need that,
// and a failed ASSERT leaves only this function and not the test that called it.
void ExpectCopiedUnchangedAndNothingRan(PgConnection& admin)
{
    const PgResult copied = admin.Exec(QStringLiteral("SELECT id, name, memo FROM dst ORDER BY id"));
    // Equal counts also mean that the old row with key 100 is gone.
    ASSERT_EQ(copied.RowCount(), kHostileTexts.size());
    for (int i = 0; i < kHostileTexts.size(); ++i) {
        EXPECT_EQ(copied.ValueAt(i, 0).toInt(), i + 1);
        EXPECT_EQ(copied.ValueAt(i, 1).toString(), kHostileTexts.at(i)) << i;
        EXPECT_EQ(copied.ValueAt(i, 2).toString(), kHostileTexts.at(kHostileTexts.size() - 1 - i)) << i;
    }
    // One DELETE taken from a value and run as a command would empty victim, so its three rows are
    // the sign that none ran.
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT count(*) FROM victim")).ValueAt(0, 0).toInt(), 3);
}

} // namespace

TEST_F(TableDataRoundTrip, the_script_of_a_tables_rows_fills_an_empty_copy_with_equal_rows)
{
    // The rows cover what is easily lost on the way: NULL beside empty text, a quote and a
    // backslash, a line break, a small negative amount, fractions of a second and empty bytes.
    // INCLUDING ALL gives dst an identity counter of its own, which still stands at its start.
    admin.Exec(QStringLiteral(
        "CREATE TABLE src (id int GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, name varchar(30), memo text, "
        "summa numeric(19,4), born date, at timestamp, ok boolean, pic bytea);"
        "INSERT INTO src (name, memo, summa, born, at, ok, pic) VALUES "
        "('O''Brien \\ ; --', NULL, 1234567.89, '1900-01-01', '2024-02-29 13:05:07.25', true, '\\x00ff'),"
        "(NULL, '', NULL, NULL, NULL, NULL, NULL), ('Ёж', 'многострочный\nтекст', -0.0001, '2026-12-15', NULL, "
        "false, '\\x');"
        "CREATE TABLE dst (LIKE src INCLUDING ALL)"));
    qa->SetSqlText(QStringLiteral("SELECT * FROM src ORDER BY id"));
    RunQuery(qa.get(), true);
    TMTable rows;
    // The rows are copied into memory so that qa can be closed and used again to run the script.
    CopyRowsToMTable(*qa, rows);
    qa->Close();
    QStringList lines;
    ASSERT_TRUE(
        ScriptTableData(lines, {}, rows, 4, 2, true, true, true, true, QStringLiteral("dst"), QStringLiteral("id")));
    // GO is a mark for cutting the text and not SQL, so the batches are separated here and sent
    // one by one.
    for (const QStringList& batch : SplitSqlBatches(lines)) {
        qa->SetSql(batch);
        qa->ExecSQL();
    }
    // EXCEPT treats two NULLs as equal, which = would not, so rows with NULLs can match. It only
    // finds rows of src that dst lacks; the count that follows rules out extra rows in dst.
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT count(*) FROM (SELECT * FROM src EXCEPT SELECT * FROM dst) d "))
                  .ValueAt(0, 0)
                  .toInt(),
              0);
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT count(*) FROM dst")).ValueAt(0, 0).toInt(), 3);
    // The counter stands past the copied keys.
    EXPECT_EQ(admin.Exec(QStringLiteral("INSERT INTO dst (name) VALUES ('new') RETURNING id")).ValueAt(0, 0).toInt(),
              4);
}

TEST_F(TableDataRoundTrip, executed_rows_go_in_all_together_or_not_at_all)
{
    admin.Exec(QStringLiteral("CREATE TABLE dst (n int PRIMARY KEY, s varchar(10))"));
    TMTable rows;
    // The last row repeats a key: the whole load is refused.
    FillRowsTable(rows, {{QStringLiteral("n"), ftInteger}, {QStringLiteral("s"), ftString}},
                  {{1, QStringLiteral("a")}, {2, QStringLiteral("b")}, {1, QStringLiteral("c")}});
    TScriptTable script;
    // The script holds a pointer to rows and no copy. Deleting the last row further down therefore
    // changes what the second Run loads.
    script.DataSet = &rows;
    script.TableName = QStringLiteral("dst");
    script.ExecuteMode = true;
    script.WithTruncate = true;
    script.ExecQuery = qa.get();
    // The third row repeats the key 1 after two good rows have gone in. The count of 0 shows that
    // those two were taken back as well.
    EXPECT_ANY_THROW(script.Run());
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT count(*) FROM dst")).ValueAt(0, 0).toInt(), 0);

    // The same load without the repeated key, while another session reads
    // the table: it sees nothing before the load ends and all of it after.
    rows.Last();
    // Last() has moved to the row with the repeated key, so this removes exactly that one.
    rows.Delete();
    // The same script and query are used again after the exception, so the failed run must have
    // ended its transaction.
    EXPECT_TRUE(script.Run());
    UseB();
    qb->SetSqlText(QStringLiteral("SELECT string_agg(s, ',' ORDER BY n) AS s FROM dst"));
    RunQuery(qb.get(), true);
    // Read by another session, so "a,b" can be seen only if Run has committed the load.
    EXPECT_EQ(qb->FieldByName(QStringLiteral("s")).AsString(), QStringLiteral("a,b"));
}

TEST_F(TableDataRoundTrip, hostile_text_in_a_data_script_run_by_the_console_reads_back_unchanged_and_runs_nothing)
{
    MakeHostileTables(admin);
    qa->SetSqlText(QStringLiteral("SELECT * FROM src ORDER BY id"));
    RunQuery(qa.get(), true);
    TMTable rows;
    CopyRowsToMTable(*qa, rows);
    qa->Close();
    QStringList lines;
    ASSERT_TRUE(ScriptTableData(lines, {}, rows, 4, 2, true, true, true, true, QStringLiteral("dst")));
    // No value forms a line of its own: the script's only "GO" lines are
    // the writer's (after the options and after the truncate).
    EXPECT_EQ(lines.count(QStringLiteral("GO")), 2);
    // A line with the DELETE text has to contain a quote too, which shows that the text is still
    // inside a literal.
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(QStringLiteral("DELETE FROM victim")) && !line.contains(u'\''))
            << line.toStdString();

    // As the console runs it: the text of its editor, cut into batches.
    TSqlExecRunner runner(*qa);
    QStringList shown;
    runner.OnText = [&shown](const QStringList& text) { shown << text; };
    runner.StopOnError = true;
    // Joining and splitting the lines again matters: a line break left unescaped inside a value
    // would become a real line here and could then be taken for a GO.
    qa->SetSql(SplitSqlLines(lines.join(QStringLiteral("\r\n"))));
    runner.RunBatches();
    // A failing batch sets HadError and its message goes to OnText, so the collected texts explain
    // a failure.
    EXPECT_FALSE(runner.HadError) << shown.join(u'\n').toStdString();
    ExpectCopiedUnchangedAndNothingRan(admin);
}

TEST_F(TableDataRoundTrip, hostile_text_loaded_statement_by_statement_reads_back_unchanged_and_runs_nothing)
{
    MakeHostileTables(admin);
    qa->SetSqlText(QStringLiteral("SELECT * FROM src ORDER BY id"));
    RunQuery(qa.get(), true);
    TMTable rows;
    CopyRowsToMTable(*qa, rows);
    qa->Close();
    TScriptTable script;
    script.DataSet = &rows;
    script.TableName = QStringLiteral("dst");
    // In this mode the rows are executed through ExecQuery, and the test has no script lines to
    // split. The same texts must arrive unchanged on this way too.
    script.ExecuteMode = true;
    // Empties dst before the load, so the row with key 100 does not count among the copied ones.
    script.WithTruncate = true;
    script.ExecQuery = qa.get();
    ASSERT_TRUE(script.Run());
    ExpectCopiedUnchangedAndNothingRan(admin);
}
