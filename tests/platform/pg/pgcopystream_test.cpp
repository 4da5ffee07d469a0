/*
 * Copies rows from one database to another through PgCopyInto and checks what the destination
 * holds afterwards. The object is made with the destination and its COPY FROM STDIN statement,
 * each From call adds the rows of one source statement, and Finish ends the copy and returns the
 * row count. The rows stay only if Finish succeeds; the failure tests check for an empty table and
 * for connections that still answer.
 */
#include "platform/pg/pgcopystream.h"

#include "platform/pg/pgconnection.h"
#include "platform/pg/pgerror.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

namespace {

class PgCopyIntoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        src().Exec(QStringLiteral("CREATE TABLE people (id int, name text); "
                                  "INSERT INTO people SELECT g, 'Человек ' || g FROM generate_series(1, 30) g"));
        dst().Exec(QStringLiteral("CREATE TABLE people (id int, name text)"));
    }
    PgConnection& src() { return sourceDb.Connection(); }
    PgConnection& dst() { return destinationDb.Connection(); }
    // The count and the ids in order, as "2 1,2". string_agg over no rows gives NULL, which would
    // make the whole text NULL, so coalesce turns an empty table into "0 " with its space.
    QString Rows()
    {
        return dst()
            .Exec(QStringLiteral(
                "SELECT count(*) || ' ' || coalesce(string_agg(id::text, ',' ORDER BY id), '') FROM people"))
            .TextAt(0, 0);
    }
    // The upper bound is left out, so Part(1, 11) gives ids 1 to 10 and Part(11, 21) follows
    // without overlap.
    static QString Part(int from, int to)
    {
        return QStringLiteral("COPY (SELECT id, name FROM people WHERE id >= %1 AND id < %2 ORDER BY id) TO STDOUT")
            .arg(from)
            .arg(to);
    }

    TestDatabase sourceDb;
    TestDatabase destinationDb;
    const QString copyIn = QStringLiteral("COPY people (id, name) FROM STDIN");
};

TEST_F(PgCopyIntoTest, takes_the_rows_of_every_source_statement_as_one_copy_in_their_order)
{
    PgCopyInto into(dst(), copyIn);
    into.From(src(), Part(1, 11));
    into.From(src(), Part(11, 21));
    into.From(src(), Part(21, 31));
    EXPECT_EQ(into.Finish(), 30);
    // No ORDER BY here, unlike in Rows: the ids come as the table is scanned, which shows the
    // order they arrived in.
    EXPECT_EQ(dst().Exec(QStringLiteral("SELECT string_agg(id::text, ',') FROM people")).TextAt(0, 0),
              QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30"));
    EXPECT_EQ(dst().Exec(QStringLiteral("SELECT name FROM people WHERE id = 30")).TextAt(0, 0),
              QStringLiteral("Человек 30"));
}

TEST_F(PgCopyIntoTest, a_source_failing_after_others_leaves_nothing_and_both_connections_serve)
{
    {
        // The inner block destroys the copy before Rows uses the same destination connection.
        PgCopyInto into(dst(), copyIn);
        into.From(src(), Part(1, 11));
        try {
            // Division by zero, SQLSTATE 22012, comes at id 15, after ten rows of the first
            // statement were taken.
            into.From(src(), QStringLiteral("COPY (SELECT id, (id / (id - 15))::text FROM people) TO STDOUT"));
            ADD_FAILURE() << "the source's failure was not thrown";
        } catch (const EPgError& e) {
            EXPECT_EQ(e.SqlState(), QStringLiteral("22012"));
            EXPECT_TRUE(e.Statement().contains(QStringLiteral("id - 15")));
        }
    }
    EXPECT_EQ(Rows(), QStringLiteral("0 "));
    EXPECT_EQ(src().Exec(QStringLiteral("SELECT 1")).TextAt(0, 0), QStringLiteral("1"));
}

TEST_F(PgCopyIntoTest, a_copy_left_unfinished_leaves_nothing_and_the_destination_serves)
{
    {
        PgCopyInto into(dst(), copyIn);
        into.From(src(), Part(1, 31));
    }
    EXPECT_EQ(Rows(), QStringLiteral("0 "));
    {
        // The same connection takes a new copy after the abandoned one.
        PgCopyInto into(dst(), copyIn);
        into.From(src(), Part(1, 3));
        EXPECT_EQ(into.Finish(), 2);
    }
    EXPECT_EQ(Rows(), QStringLiteral("2 1,2"));
}

TEST_F(PgCopyIntoTest, a_destination_refusing_a_row_fails_the_whole_copy_at_its_end)
{
    dst().Exec(QStringLiteral("ALTER TABLE people ADD CHECK (id <> 5)"));
    PgCopyInto into(dst(), copyIn);
    // Row 5 is in this part, yet neither From call is expected to throw; the refusal surfaces in
    // Finish.
    into.From(src(), Part(1, 11));
    into.From(src(), Part(11, 31));
    EXPECT_THROW(into.Finish(), EPgError);
    // The copy object is still alive here, so a failed Finish must itself leave the destination
    // ready for statements.
    EXPECT_EQ(Rows(), QStringLiteral("0 "));
    EXPECT_EQ(src().Exec(QStringLiteral("SELECT 1")).TextAt(0, 0), QStringLiteral("1"));
}

} // namespace
