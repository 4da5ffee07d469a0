/*
 * Checks how a login is entered as a user in UsrList. Each case works on a test database of its
 * own, empties the table, calls RegisterFirstUser and reads the rows back. The call returns true
 * when it added a row and false when the login was already there.
 */
#include "libmain/db/schema.h"

#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

namespace {

TEST(RegisterFirstUser, registers_the_login_once_as_user_one)
{
    TestDatabase db;
    PgConnection& c = db.Connection();
    // Emptied first, so that the code given and the row count depend on this test alone.
    c.Exec(QStringLiteral("DELETE FROM UsrList"));
    EXPECT_TRUE(RegisterFirstUser(c, QStringLiteral("postgres")));
    // Logins are compared ignoring case, so this adds no second row.
    EXPECT_FALSE(RegisterFirstUser(c, QStringLiteral("POSTGRES")));
    PgResult r = c.Exec(QStringLiteral("SELECT UsrCode, UsrName, IsGrp, Del FROM UsrList"));
    // Stops the test unless there is exactly one row, since the reads below need row 0.
    ASSERT_EQ(r.RowCount(), 1);
    EXPECT_EQ(r.ValueAt(0, 0).toInt(), 1);
    EXPECT_EQ(r.ValueAt(0, 1).toString(), QStringLiteral("postgres"));
    EXPECT_EQ(r.ValueAt(0, 2).toInt(), 0);
    EXPECT_EQ(r.ValueAt(0, 3).toInt(), 0);
}

TEST(RegisterFirstUser, takes_the_next_code_when_one_is_taken_and_respects_a_deleted_row)
{
    TestDatabase db;
    PgConnection& c = db.Connection();
    c.Exec(QStringLiteral("DELETE FROM UsrList"));
    // With 1 and 5 taken the new code is 6, one past the highest; the gap from 2 to 4 is not
    // filled.
    c.Exec(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName) VALUES (1, 'ivanov'), (5, 'petrov')"));
    EXPECT_TRUE(RegisterFirstUser(c, QStringLiteral("postgres")));
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT UsrCode FROM UsrList WHERE UsrName = 'postgres'")).ValueAt(0, 0).toInt(),
              6);

    // A row marked as deleted still holds its login, so petrov is not entered again.
    c.Exec(QStringLiteral("UPDATE UsrList SET Del = 1 WHERE UsrName = 'petrov'"));
    EXPECT_FALSE(RegisterFirstUser(c, QStringLiteral("petrov")));
}

// The private server's login is the same for everybody: the user is known
// by the short name given, his account's, and the login's stays for the
// server alone.
TEST(RegisterFirstUser, keeps_the_short_name_given_cut_to_eight_characters)
{
    struct Case {
        const char* shortName;
        const char* kept;
    };
    // "konstantinopolsky" is cut to the 8 characters "konstant"; an empty or blank short name
    // falls back to the login.
    for (const Case& c : {Case{"ivanov", "ivanov"}, Case{"konstantinopolsky", "konstant"}, Case{"", "postgres"},
                          Case{"  ", "postgres"}}) {
        SCOPED_TRACE(c.shortName);
        TestDatabase db;
        PgConnection& conn = db.Connection();
        conn.Exec(QStringLiteral("DELETE FROM UsrList"));
        EXPECT_TRUE(RegisterFirstUser(conn, QStringLiteral("postgres"), QString::fromLatin1(c.shortName)));
        EXPECT_EQ(conn.Exec(QStringLiteral("SELECT UsrName || ' ' || ShrName FROM UsrList")).TextAt(0, 0),
                  QStringLiteral("postgres ") + QString::fromLatin1(c.kept));
    }
}

} // namespace
