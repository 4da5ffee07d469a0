/*
 * Runs a query object against a live PostgreSQL server and checks what a caller sees: where a
 * record filter lets the cursor stand, what text a field displays, which events observers get and
 * how a text of several statements offers its results. The filter tests start from an open result
 * of six rows with the predicate set but not yet switched on. From there they move the cursor and
 * compare Id, Bof, Eof and RecNo, so the order of steps inside a test matters.
 */
#include "libmain/db/lwquery.h"

#include "tests/libmain/db/twoconnections.h"

#include <QList>

namespace {

// Rows 1..6 with the even ones accepted by the record filter.
class QueryFilter : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        RunQueryLines(qa.get(), true, {QStringLiteral("SELECT n AS Id FROM generate_series(1, 6) n ORDER BY n")});
        // The predicate reads the row under test through the query it is handed, so field access
        // has to answer for the candidate row while the filter searches.
        qa->OnFilterRecord = [](const TLwQuery& q) { return q.FieldByName(QStringLiteral("Id")).AsInteger() % 2 == 0; };
    }
    int Id() const { return qa->FieldByName(QStringLiteral("Id")).AsInteger(); }
    QList<int> Forward()
    {
        QList<int> ids;
        for (qa->First(); !qa->Eof(); qa->Next())
            ids << Id();
        return ids;
    }
};

TEST_F(QueryFilter, navigation_visits_only_accepted_rows_while_filtered)
{
    EXPECT_EQ(Forward(), (QList<int>{1, 2, 3, 4, 5, 6})); // a predicate alone filters nothing
    qa->SetFiltered(true);
    EXPECT_EQ(Id(), 2); // switching it on moves to the first accepted row
    EXPECT_TRUE(qa->Bof());
    EXPECT_EQ(Forward(), (QList<int>{2, 4, 6}));
    // The count stays that of the rows fetched: six, though the filter accepts three.
    EXPECT_EQ(qa->RecordCount(), 6);

    qa->Last();
    EXPECT_EQ(Id(), 6);
    QList<int> back{Id()};
    // Bof has to turn true on arriving at row 2, not on a failed step before it, or the loop would
    // append 2 twice. Eof differs: it comes after a step past the last row, or Forward would lose
    // 6.
    while (!qa->Bof()) {
        qa->Prior();
        back << Id();
    }
    EXPECT_EQ(back, (QList<int>{6, 4, 2}));
    qa->Prior();
    EXPECT_EQ(Id(), 2); // no accepted row before: it stays

    // Counts accepted rows: from 2, two steps pass 4 and end on 6.
    qa->MoveBy(2);
    EXPECT_EQ(Id(), 6);
    EXPECT_EQ(qa->RecNo(), 6); // raw row number
    qa->MoveBy(5);
    EXPECT_TRUE(qa->Eof());
    // Eof is a place behind the last accepted row, so one step back gives 6 and not 4.
    qa->MoveBy(-1);
    EXPECT_EQ(Id(), 6);
    qa->MoveBy(-9);
    EXPECT_EQ(Id(), 2);

    qa->SetRecNo(3); // a raw position, filter or not
    EXPECT_EQ(Id(), 3);

    qa->SetFiltered(false);
    EXPECT_EQ(Id(), 1);
    EXPECT_EQ(Forward().size(), 6);
}

TEST_F(QueryFilter, a_filter_refusing_every_row_leaves_the_query_empty)
{
    qa->OnFilterRecord = [](const TLwQuery&) { return false; };
    qa->SetFiltered(true);
    EXPECT_TRUE(qa->Eof());
    EXPECT_TRUE(qa->Bof());
    EXPECT_TRUE(qa->IsEmpty());
    EXPECT_EQ(qa->RecordCount(), 6);
    // Last must not settle on a rejected row, and with none accepted a field gives an invalid
    // value.
    qa->Last();
    EXPECT_TRUE(qa->Eof());
    EXPECT_FALSE(qa->FieldByName(QStringLiteral("Id")).Value().isValid());
}

TEST_F(QueryFilter, reopening_a_filtered_query_stands_on_the_first_accepted_row)
{
    qa->SetFiltered(true);
    qa->Close();
    qa->Open();
    EXPECT_EQ(Id(), 2);
}

TEST_F(QueryFilter, an_error_of_the_predicate_leaves_the_position_unchanged)
{
    qa->SetFiltered(true);
    qa->Next();
    // Set while standing on 4, so the next candidate is row 5 and the throw comes in the middle of
    // the search. The old position must hold until the predicate has answered.
    qa->OnFilterRecord = [](const TLwQuery& q) {
        if (q.FieldByName(QStringLiteral("Id")).AsInteger() == 5)
            throw Exception(QStringLiteral("bad row"));
        return true;
    };
    EXPECT_THROW(qa->Next(), Exception);
    EXPECT_EQ(Id(), 4);
    EXPECT_EQ(qa->RecNo(), 4);
}

TEST_F(QueryFilter, display_text_comes_from_the_column_handler_or_the_value)
{
    TLwField id = qa->FieldByName(QStringLiteral("Id"));
    EXPECT_EQ(id.DisplayText(), QStringLiteral("1"));
    // The handler is found without regard to case, and also by the field object taken before it
    // was set. The text comes in empty, and the true passed for display gives the d in #1d.
    qa->SetOnGetText(QStringLiteral("ID"), [](const TLwField& f, QString& text, bool display) {
        EXPECT_TRUE(text.isEmpty());
        text = QStringLiteral("#%1%2").arg(f.AsString(), display ? QStringLiteral("d") : QString());
    });
    EXPECT_EQ(id.DisplayText(), QStringLiteral("#1d"));
    qa->Close();
    qa->Open(); // handlers stay over reopening
    EXPECT_EQ(qa->FieldByName(QStringLiteral("id")).DisplayText(), QStringLiteral("#1d"));
    qa->SetOnGetText(QStringLiteral("id"), nullptr);
    EXPECT_EQ(qa->FieldByName(QStringLiteral("id")).DisplayText(), QStringLiteral("1"));
}

class EventLog : public TLwQueryObserver {
public:
    void QueryOpened(TLwQuery&) override { events << QStringLiteral("opened"); }
    void QueryClosed(TLwQuery&) override { events << QStringLiteral("closed"); }
    void QueryDestroyed(TLwQuery&) override { events << QStringLiteral("destroyed"); }
    QStringList events;
};

TEST_F(QueryFilter, observers_hear_of_open_close_and_destruction)
{
    EventLog log;
    auto q = std::make_unique<TLwQuery>(QStringLiteral("A"));
    q->AttachObserver(&log);
    // Attached twice, yet each event below is heard once.
    q->AttachObserver(&log);
    q->Close(); // not open: nothing to tell
    RunQueryLines(q.get(), true, {QStringLiteral("SELECT 1")});
    q->SetSqlText(QStringLiteral("SELECT 2")); // a new text closes it
    // The query is already closed here, so its end adds destroyed without a second closed.
    q.reset();
    EXPECT_EQ(log.events,
              (QStringList{QStringLiteral("opened"), QStringLiteral("closed"), QStringLiteral("destroyed")}));
}

} // namespace

namespace {

class TableComponent : public TwoConnections {};

} // namespace

TEST_F(TableComponent, runs_through_the_query_wrapper_by_its_table_name)
{
    admin.Exec(QStringLiteral("CREATE TABLE Towns (Code int, Name varchar(20))"));
    admin.Exec(QStringLiteral("INSERT INTO Towns VALUES (1, 'Тула'), (2, 'Орёл')"));
    TLwTable towns(QStringLiteral("A"));
    towns.TableName = QStringLiteral("Towns");
    RunQuery(&towns, true);
    ASSERT_TRUE(towns.Active());
    EXPECT_EQ(towns.RecordCount(), 2);
    towns.Close();
    EXPECT_TRUE(TryRunQuery(&towns, true));
    EXPECT_EQ(towns.RecordCount(), 2);

    TLwTable missing(QStringLiteral("A"));
    missing.TableName = QStringLiteral("NoSuchTable");
    // The Try form answers false and adds an entry to the error window.
    EXPECT_FALSE(TryRunQuery(&missing, true));
    EXPECT_EQ(errorWindow.size(), 1);

    // Without a table there is nothing to run, which is no error.
    TLwTable unnamed(QStringLiteral("A"));
    EXPECT_TRUE(TryRunQuery(&unnamed, true));
    EXPECT_FALSE(unnamed.Active());
}

class QueryResultSets : public TwoConnections {};

TEST_F(QueryResultSets, a_text_of_several_statements_offers_each_set_of_rows)
{
    // Three statements but two sets: CREATE returns no rows and takes no index.
    qa->SetSqlText(QStringLiteral("SELECT 1 AS a; CREATE TEMP TABLE t (x int); SELECT 'b' AS b, 2 AS c UNION ALL "
                                  "SELECT 'c', 3"));
    RunQuery(qa.get(), true);
    ASSERT_EQ(qa->ResultSetCount(), 2);
    // The last set shows by default, as before.
    EXPECT_EQ(qa->ResultSetIndex(), 1);
    EXPECT_EQ(qa->FieldName(0), QStringLiteral("b"));
    qa->SelectResultSet(0);
    EXPECT_EQ(qa->FieldCount(), 1);
    EXPECT_EQ(qa->RecordCount(), 1);
    EXPECT_EQ(qa->FieldByName(QStringLiteral("a")).AsInteger(), 1);
    qa->SelectResultSet(1);
    EXPECT_EQ(qa->RecordCount(), 2);
    EXPECT_EQ(qa->RecNo(), 1);
    // Indexes run from 0 to ResultSetCount() - 1; after Close the count is 0, so even index 0
    // throws.
    EXPECT_THROW(qa->SelectResultSet(2), Exception);
    qa->Close();
    EXPECT_EQ(qa->ResultSetCount(), 0);
    EXPECT_THROW(qa->SelectResultSet(0), Exception);
}

TEST_F(QueryResultSets, a_kept_text_of_several_statements_runs_each_on_its_kept_plan_in_one_trip)
{
    PgConnection& c = a->Connection();
    // A literal with a semicolon in it is no end of a statement.
    qa->SetSqlText(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS w (x text);DELETE FROM w;\n"
                                  "INSERT INTO w VALUES ('a;b'),('c');\n"
                                  "SELECT x FROM w ORDER BY x"));
    qa->KeepPlan = true;
    // The first run prepares the statements and the second reuses them, and each must cost one
    // round trip.
    for (int run = 0; run < 2; ++run) {
        qa->Close();
        const qint64 before = PgConnection::RoundTrips();
        RunQuery(qa.get(), true);
        EXPECT_EQ(PgConnection::RoundTrips() - before, 1) << "run " << run;
        // The rows of the last statement, each set as a batch offers it.
        ASSERT_EQ(qa->ResultSetCount(), 1);
        EXPECT_EQ(qa->RecordCount(), 2);
        EXPECT_EQ(qa->Field(0).AsString(), QStringLiteral("a;b"));
        // CREATE, DELETE, INSERT and SELECT make four, and the number stays four after the second
        // run because the kept plans are used again.
        EXPECT_EQ(c.PreparedCount(), 4);
    }
    // One statement alone stays kept under its whole text.
    qa->SetSqlText(QStringLiteral("SELECT 'x;y' AS k"));
    RunQuery(qa.get(), true);
    EXPECT_EQ(qa->Field(0).AsString(), QStringLiteral("x;y"));
    EXPECT_TRUE(c.KeepsPrepared(QStringLiteral("SELECT 'x;y' AS k")));
}

TEST_F(QueryResultSets, a_statement_without_rows_opens_with_no_set)
{
    admin.Exec(QStringLiteral("CREATE TABLE t (x int)"));
    qa->SetSqlText(QStringLiteral("UPDATE t SET x = 1"));
    // Opening a statement that returns no rows leaves the query active, but with no set and no
    // fields to read.
    RunQuery(qa.get(), true);
    EXPECT_TRUE(qa->Active());
    EXPECT_EQ(qa->ResultSetCount(), 0);
    EXPECT_EQ(qa->FieldCount(), 0);
}
