/*
 * Runs the connection layer against a live PostgreSQL server and checks results, typed values,
 * error codes, round trips and the state a session is left in. Tests on the main fixture share its
 * database and open connection, and those about killed sessions or changed settings open further
 * connections beside it. SQL text goes out by several roads: plain, with parameters, row by row,
 * result by result, kept prepared, and as copies in and out. Many failure tests end with a simple
 * statement on the same connection, because answers left unread by a failed road would spoil the
 * next one. The tests near the end need no database: one opens a connection that must fail, the
 * others check how an SQLSTATE maps to a native code.
 */
#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgcopyoutrow.h"
#include "platform/pg/pgerror.h"
#include "platform/variant.h"
#include "tests/support/casenames.h"
#include "tests/support/killsession.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testrole.h"

#include <libpq-fe.h>

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// GoogleTest builds a new fixture object for each test, so no test sees the connection of another.
// Many tests create a plain table t and do not drop it, which works only while each TestDatabase
// starts without one.
class PgConnectionTest : public ::testing::Test {
protected:
    TestDatabase db;
    // Must stay declared after db: members are initialised in the order of declaration, and this
    // reference is taken from db.
    PgConnection& c = db.Connection();
};

TEST_F(PgConnectionTest, returns_each_statement_result_of_a_batch)
{
    // Four statements give four results, those without columns included. The INSERT is therefore
    // results[1] with its count of 2, and the ordered SELECT is results[2].
    auto results = c.ExecBatch(QStringLiteral("CREATE TEMP TABLE t (a int); INSERT INTO t VALUES (1),(2); "
                                              "SELECT a FROM t ORDER BY a; SELECT 'x' AS b"));
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[1].RowsAffected(), 2);
    EXPECT_EQ(results[2].RowCount(), 2);
    // The server names the column b. Asking for B works because names are matched without regard
    // to case.
    EXPECT_EQ(results[3].Value(0, QStringLiteral("B")).toString(), QStringLiteral("x"));
}

TEST_F(PgConnectionTest, counts_one_round_trip_per_text_sent_whatever_it_holds_or_how_it_ends)
{
    // The counter is static and so also holds the trips made by other connections and by the
    // fixture. Only the difference from this starting value says something about the calls below.
    const qint64 before = PgConnection::RoundTrips();
    // Three statements in one text make one trip. With Exec, ExecParams and the failing Exec the
    // sum is 1 + 1 + 1 + 1 = 4.
    c.ExecBatch(QStringLiteral("SELECT 1; SELECT 2; SELECT 3"));
    c.Exec(QStringLiteral("SELECT 4"));
    c.ExecParams(QStringLiteral("SELECT $1::int"), {5});
    // The text reached the server before it was refused, so it counts like one that succeeded.
    EXPECT_THROW(c.Exec(QStringLiteral("SELECT * FROM no_such_table")), EPgError);
    EXPECT_EQ(PgConnection::RoundTrips() - before, 4);
}

TEST_F(PgConnectionTest, converts_columns_to_their_kinds)
{
    // One row with a column for each kind, so a single trip covers the conversions. The dates are
    // written month first and 03/25 has no day-first reading, so a session with the wrong date
    // order would refuse the whole statement.
    PgResult r = c.Exec(QStringLiteral(
        "SELECT 7::smallint AS s, 70000::int AS i, 9000000000::bigint AS l, 12.3456::numeric(19,4) AS m, "
        "1.5::float8 AS f, 'абв'::varchar(10) AS v, true AS b, '03/25/2024'::date AS d, "
        "'03/25/2024 14:05:30.250'::timestamp AS ts, '\\x01ab'::bytea AS y, NULL::int AS n, "
        "1.123456789::numeric AS wide"));
    EXPECT_EQ(r.Value(0, QStringLiteral("s")).toInt(), 7);
    EXPECT_EQ(r.Value(0, QStringLiteral("i")).toInt(), 70000);
    EXPECT_EQ(r.Value(0, QStringLiteral("l")).toLongLong(), 9000000000LL);
    // Currency counts in ten-thousandths, so 12.3456 has the raw value 123456 and the comparison
    // is exact, with no double in between.
    EXPECT_EQ(r.Value(0, QStringLiteral("m")).value<Currency>(), Currency::FromRaw(123456));
    EXPECT_DOUBLE_EQ(r.Value(0, QStringLiteral("f")).toDouble(), 1.5);
    EXPECT_EQ(r.Value(0, QStringLiteral("v")).toString(), QStringLiteral("абв"));
    // The width comes from the declared varchar(10), not from the value, which has three
    // characters.
    EXPECT_EQ(r.ColumnWidth(r.ColumnIndex(QStringLiteral("v"))), 10);
    EXPECT_TRUE(r.Value(0, QStringLiteral("b")).toBool());
    EXPECT_EQ(r.Value(0, QStringLiteral("d")).value<TDateTime>(), TDateTime::FromDate(2024, 3, 25));
    TDateTime ts = r.Value(0, QStringLiteral("ts")).value<TDateTime>();
    EXPECT_EQ(ts.ToQDateTime(), QDateTime(QDate(2024, 3, 25), QTime(14, 5, 30, 250)));
    // The length is passed explicitly so that the expected value is exactly the two bytes 01 and
    // ab, the same as the hex text in the query.
    EXPECT_EQ(r.Value(0, QStringLiteral("y")).toByteArray(), QByteArray("\x01\xab", 2));
    EXPECT_TRUE(VarIsNull(r.Value(0, QStringLiteral("n"))));
    // Nine decimals are more than the four that Currency keeps, so this numeric has to come back
    // as a double to keep its digits.
    EXPECT_DOUBLE_EQ(r.Value(0, QStringLiteral("wide")).toDouble(), 1.123456789);
}

TEST_F(PgConnectionTest, finds_columns_without_regard_to_case)
{
    // The quoted name keeps its capitals on the server, while an unquoted one is folded to lower
    // case. The lookups below differ in case from both, so neither form may depend on the
    // spelling.
    PgResult r = c.Exec(QStringLiteral("SELECT 1 AS \"CodeSpr\", 2 AS other"));
    EXPECT_EQ(r.ColumnIndex(QStringLiteral("codespr")), 0);
    EXPECT_EQ(r.ColumnIndex(QStringLiteral("OTHER")), 1);
    // The two lookups treat an unknown name differently: ColumnIndex answers -1 and can be used to
    // probe, while Value throws.
    EXPECT_EQ(r.ColumnIndex(QStringLiteral("missing")), -1);
    EXPECT_THROW(r.Value(0, QStringLiteral("missing")), Exception);
}

TEST_F(PgConnectionTest, reports_a_statement_error_with_its_sqlstate_and_text)
{
    try {
        c.ExecBatch(QStringLiteral("SELECT 1; SELECT * FROM no_such_table"));
        // FAIL returns from the test body and does not throw, so the handler below sees just the
        // errors that come from the batch.
        FAIL() << "no error";
    } catch (const EPgError& e) {
        // 42P01 is PostgreSQL's state for an undefined table. The native code checked below is
        // derived from it, so callers can test for a missing object without knowing SQLSTATEs.
        EXPECT_EQ(e.SqlState(), QStringLiteral("42P01"));
        EXPECT_TRUE(e.Primary().contains(QStringLiteral("no_such_table")));
        EXPECT_TRUE(e.Statement().contains(QStringLiteral("no_such_table")));
        EXPECT_EQ(e.NativeCode(), NativeError::kUndefinedObject);
        EXPECT_FALSE(e.IsConnectionLost());
    }
    // The connection stays usable after the failure.
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT 5")).ValueAt(0, 0).toInt(), 5);
}

TEST_F(PgConnectionTest, passes_the_rows_of_a_text_one_by_one_with_their_statements_number)
{
    // A statement of no columns is no set; one of no rows is.
    QStringList seen;
    // SET has no columns and takes no number, so the generate_series query is set 0. The query
    // without rows is set 1 although the reader is not called for it, and the last one is set 2.
    // That is why the expected list goes from 0 straight to 2.
    c.ExecRowByRow(QStringLiteral("SET work_mem = '8MB'; SELECT g AS \"Nr\", g * 10 FROM generate_series(1,3) g;"
                                  " SELECT 1 WHERE false; SELECT 'z'::text AS t, NULL::int"),
                   [&](int set, const PgResult& row) {
                       // A row arrives as a result of its own that holds one row, so the reader
                       // always asks for row 0, whatever the row's place in its set.
                       EXPECT_EQ(row.RowCount(), 1);
                       QStringList values{QString::number(set)};
                       for (int col = 0; col < row.ColumnCount(); ++col)
                           values << (row.IsNullAt(0, col) ? QStringLiteral("NULL") : row.TextAt(0, col));
                       seen << values.join(u'/');
                       if (set == 0) {
                           // The single-row result still knows its column names, and finds the
                           // quoted "Nr" under another case.
                           EXPECT_EQ(row.ColumnIndex(QStringLiteral("nr")), 0);
                       }
                   });
    EXPECT_EQ(seen, (QStringList{"0/1/10", "0/2/20", "0/3/30", "2/z/NULL"}));
}

TEST_F(PgConnectionTest, a_text_read_row_by_row_fails_after_its_rows_and_leaves_the_connection_usable)
{
    int rows = 0;
    const qint64 before = PgConnection::RoundTrips();
    // The server parses the whole text first but looks up tables statement by statement. The two
    // rows of the first SELECT therefore reach the reader before the missing table is noticed, and
    // the error follows them.
    EXPECT_THROW(c.ExecRowByRow(QStringLiteral("SELECT 1 FROM generate_series(1,2); SELECT * FROM no_such_table"),
                                [&](int, const PgResult&) { ++rows; }),
                 EPgError);
    EXPECT_EQ(rows, 2);
    // The failing text was sent once, so reading row by row adds no trips of its own.
    EXPECT_EQ(PgConnection::RoundTrips() - before, 1);
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT 5")).ValueAt(0, 0).toInt(), 5);

    // The reader's own failure stops the rows it is given and passes on
    // once the text has ended.
    rows = 0;
    // The reader throws at the third of a hundred rows. The count stays at 3, which shows that the
    // other 97 were not handed over, and the Exec afterwards shows that they do not stand in the
    // way of the next statement.
    EXPECT_THROW(c.ExecRowByRow(QStringLiteral("SELECT g FROM generate_series(1,100) g"),
                                [&](int, const PgResult& row) {
                                    ++rows;
                                    if (row.TextAt(0, 0) == u"3")
                                        throw Exception(QStringLiteral("stop"));
                                }),
                 Exception);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT 6")).ValueAt(0, 0).toInt(), 6);
}

TEST_F(PgConnectionTest, passes_each_result_of_a_text_whole_with_its_number_among_those_of_columns)
{
    // A statement of no columns is no result; one of no rows is. A cursor
    // read by FETCHes comes a FETCH at a time, in the cursor's order.
    QStringList seen;
    const qint64 before = PgConnection::RoundTrips();
    // DECLARE without WITH HOLD needs an open transaction, hence the BEGIN in the same text.
    // BEGIN, DECLARE, SET, CLOSE and COMMIT have no columns and take no number, so the four
    // FETCHes are 0 to 3 and the final SELECT is 4.
    c.ExecResultByResult(
        QStringLiteral("BEGIN; DECLARE lw_c NO SCROLL CURSOR FOR SELECT g, g * 10 AS \"Ten\" FROM"
                       " generate_series(1,5) g ORDER BY g DESC; FETCH 2 FROM lw_c; SET work_mem = '8MB';"
                       " FETCH 2 FROM lw_c; FETCH ALL FROM lw_c; FETCH ALL FROM lw_c; CLOSE lw_c; COMMIT;"
                       " SELECT NULL::int, 'z'::text"),
        [&](int set, const PgResult& rows) {
            QStringList values;
            for (int row = 0; row < rows.RowCount(); ++row)
                for (int col = 0; col < rows.ColumnCount(); ++col)
                    values << (rows.IsNullAt(row, col) ? QStringLiteral("NULL") : rows.TextAt(row, col));
            seen << QString::number(set) + u':' + values.join(u'/');
            if (set == 0) {
                EXPECT_EQ(rows.ColumnIndex(QStringLiteral("ten")), 1);
                // RawAt gives the server's text of the value: in the cursor's descending order the
                // first row is g = 5, and its second column is 50.
                EXPECT_EQ(rows.RawAt(0, 1), QByteArrayView("50"));
            }
        });
    // Five rows in steps of two give 5 and 4, then 3 and 2, then 1 from FETCH ALL. The second
    // FETCH ALL finds the cursor at its end, yet is reported with its number 3 and no rows.
    EXPECT_EQ(seen, (QStringList{"0:5/50/4/40", "1:3/30/2/20", "2:1/10", "3:", "4:NULL/z"}));
    EXPECT_EQ(PgConnection::RoundTrips() - before, 1);
}

TEST_F(PgConnectionTest, a_text_read_result_by_result_fails_after_its_results_and_leaves_the_connection_usable)
{
    int results = 0;
    // The first two results are passed before the third statement fails. The server gives up the
    // rest of the text after an error, so SELECT 3 yields nothing and the count stays at 2.
    EXPECT_THROW(c.ExecResultByResult(QStringLiteral("SELECT 1; SELECT 2; SELECT * FROM no_such_table; SELECT 3"),
                                      [&](int, const PgResult&) { ++results; }),
                 EPgError);
    EXPECT_EQ(results, 2);
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT 5")).ValueAt(0, 0).toInt(), 5);

    // The reader's own failure stops the results it is given and passes on
    // once the text has ended.
    results = 0;
    // The counter goes up before the throw, so the result on which the reader fails is counted:
    // sets 0 and 1 make 2, and set 2 is not passed.
    EXPECT_THROW(c.ExecResultByResult(QStringLiteral("SELECT 1; SELECT 2; SELECT 3"),
                                      [&](int set, const PgResult&) {
                                          ++results;
                                          if (set == 1)
                                              throw Exception(QStringLiteral("stop"));
                                      }),
                 Exception);
    EXPECT_EQ(results, 2);
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT 6")).ValueAt(0, 0).toInt(), 6);
}

TEST_F(PgConnectionTest, passes_the_rows_of_copies_one_by_one_with_their_values_as_the_server_wrote_them)
{
    using Kind = PgResult::Kind;
    // What each column of the first copy reads as, by its kind; a statement
    // that is no copy takes no number.
    struct Case {
        // The SQL expression placed in the copy's select list. It also serves as the trace text
        // that names the failing column.
        const char* value;
        Kind kind;
        QVariant expected; // VarNull() for NULL
        // The bytes expected after COPY's escaping has been undone, so a tab in the value stands
        // here as a real tab.
        QByteArray raw;
    };
    // A timestamp is a count of days with the time as a fraction. For 10:20:30 that is 37230
    // seconds out of 86400, added to the day's whole number.
    const TDateTime march = TDateTime::FromDate(2024, 3, 1);
    // The order matters: the case at index n is column n of the first copy, and the checks at the
    // end of the reader name columns 3, 7 and 8 directly. New cases belong at the end, or those
    // numbers must move with them.
    const std::vector<Case> cases{
        {"42::int", Kind::Integer, qlonglong(42), "42"},
        {"-7::bigint", Kind::Integer, qlonglong(-7), "-7"},
        {"1234.5::numeric(19,4)", Kind::Numeric, QVariant::fromValue(Currency::FromRaw(12345000)), "1234.5000"},
        {"-0.0001::numeric", Kind::Numeric, QVariant::fromValue(Currency::FromRaw(-1)), "-0.0001"},
        {"1.23456::numeric", Kind::Numeric, 1.23456, "1.23456"}, // more decimals than money keeps
        {"0.5::float8", Kind::Float, 0.5, "0.5"},
        {"'2024-03-01'::date", Kind::Date, QVariant::fromValue(march), "2024-03-01"},
        {"'2024-03-01 10:20:30'::timestamp", Kind::Timestamp,
         QVariant::fromValue(TDateTime(march.Value() + (10 * 3600 + 20 * 60 + 30) / 86400.0)), "2024-03-01 10:20:30"},
        {"NULL::int", Kind::Integer, VarNull(), ""},
        {"NULL::date", Kind::Date, VarNull(), ""},
        {"E'a\\tb\\nc\\\\d'::text", Kind::Other, QStringLiteral("a\tb\nc\\d"), "a\tb\nc\\d"},
        {"'\\N'::text", Kind::Other, QStringLiteral("\\N"), "\\N"}, // a text, not NULL
        {"'Ёлка'::text", Kind::Other, QStringLiteral("Ёлка"), QStringLiteral("Ёлка").toUtf8()},
        {"''::text", Kind::Other, QString(), ""},
    };
    QStringList columns;
    for (const Case& one : cases)
        columns << QString::fromUtf8(one.value);
    std::vector<int> copies;
    std::vector<qint64> second;
    const qint64 before = PgConnection::RoundTrips();
    // The copies are numbered 0 and 1, and the SELECT between them takes no number. The first
    // gives one wide row and the second gives two, which makes the sequence 0, 1, 1 expected
    // below.
    c.ExecCopyOut(QStringLiteral("COPY (SELECT ") + columns.join(u',')
                      + QStringLiteral(") TO STDOUT; SELECT 1; COPY (SELECT g FROM generate_series(1,2) g) TO STDOUT"),
                  [&](int copy, PgCopyOutRow& row) {
                      copies.push_back(copy);
                      if (copy == 1) {
                          qint64 g = 0;
                          EXPECT_TRUE(row.IntegerAt(0, Kind::Integer, g));
                          second.push_back(g);
                          // Rows of the second copy have a single column and must leave before the
                          // checks written for the wide row.
                          return;
                      }
                      // An ASSERT inside the lambda returns from the lambda alone. It still keeps
                      // the loop from running past the end of cases when the column counts differ.
                      ASSERT_EQ(row.ColumnCount(), int(cases.size()));
                      for (int col = 0; col < row.ColumnCount(); ++col) {
                          const Case& one = cases[size_t(col)];
                          SCOPED_TRACE(one.value);
                          // In COPY's text form NULL is written as \N, while a text of those two
                          // characters has its backslash doubled. The row must tell them apart
                          // before it undoes the escapes.
                          EXPECT_EQ(row.IsNullAt(col), VarIsNull(one.expected));
                          EXPECT_EQ(row.RawAt(col).toByteArray(), one.raw);
                          const QVariant value = row.ValueAt(col, one.kind);
                          if (VarIsNull(one.expected)) {
                              EXPECT_TRUE(VarIsNull(value));
                          } else if (one.kind == Kind::Other) {
                              // Texts are compared as strings, so the empty text matches the null
                              // QString expected for it. IsNullAt above has already settled that
                              // the column is not NULL.
                              EXPECT_EQ(value.toString(), one.expected.toString());
                          } else {
                              EXPECT_EQ(value, one.expected);
                          }
                          qint64 i = 0;
                          Currency m;
                          double d = 0;
                          TDateTime t;
                          // A typed reader reads its own kind (NULL as 0) and
                          // no other.
                          EXPECT_EQ(row.IntegerAt(col, one.kind, i), one.kind == Kind::Integer);
                          EXPECT_EQ(row.FloatAt(col, one.kind, d), one.kind == Kind::Float);
                          EXPECT_EQ(row.DateTimeAt(col, one.kind, t),
                                    one.kind == Kind::Date || one.kind == Kind::Timestamp);
                          // The kind the caller states decides, not the look of the value: even 42
                          // is refused when it is read as Other.
                          EXPECT_FALSE(row.IntegerAt(col, Kind::Other, i));
                          if (one.kind == Kind::Numeric) {
                              // Being numeric is not enough for this reader. 1234.5000 and -0.0001
                              // fit the four decimals of Currency and are read, while 1.23456 does
                              // not fit and is declined, to be taken as a double through ValueAt.
                              EXPECT_EQ(row.CurrencyAt(col, one.kind, m),
                                        one.expected.metaType() == QMetaType::fromType<Currency>());
                          }
                      }
                      qint64 i = -1;
                      // Column 8 is the NULL integer. The variable starts at -1, so finding 0
                      // shows that the reader wrote it and did not merely report success.
                      EXPECT_TRUE(row.IntegerAt(8, Kind::Integer, i));
                      EXPECT_EQ(i, 0);
                      Currency m;
                      // Column 3 is -0.0001, the smallest negative amount. Its whole part is a
                      // plain zero, so the sign must be taken from the text, not from that part.
                      EXPECT_TRUE(row.CurrencyAt(3, Kind::Numeric, m));
                      EXPECT_EQ(m.Raw(), -1);
                      TDateTime t;
                      // Column 7 is the timestamp, whose time of day must survive as the fraction
                      // 37230 / 86400.
                      EXPECT_TRUE(row.DateTimeAt(7, Kind::Timestamp, t));
                      EXPECT_DOUBLE_EQ(t.Value(), march.Value() + (10 * 3600 + 20 * 60 + 30) / 86400.0);
                  });
    EXPECT_EQ(copies, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(second, (std::vector<qint64>{1, 2}));
    // Both copies and the SELECT travel in one text, so the whole exchange counts as one trip.
    EXPECT_EQ(PgConnection::RoundTrips() - before, 1);
}

TEST_F(PgConnectionTest, integers_of_copies_read_as_the_results_read_the_same_text)
{
    // Texts sent as text columns, so that the server passes them as written,
    // read as integers: a copy's row decides which are integers while it is
    // split, a result reads each when asked; both must agree with the
    // server's own integer texts.
    using Kind = PgResult::Kind;
    struct Case {
        const char* text; // NULL for a NULL
        // Whether both readers accept the text as an integer. When it is false, value is not
        // looked at.
        bool read;
        qint64 value;
    };
    // The limit is set by length, not by value. Eighteen digits fit a qint64 whatever they are,
    // while nineteen may exceed 9223372036854775807, so 1000000000000000000 is declined although
    // it would fit.
    const std::vector<Case> cases{
        {"0", true, 0},
        {"-0", true, 0},
        {"7", true, 7},
        {"-42", true, -42},
        {"999999999999999999", true, 999999999999999999LL},
        {"-999999999999999999", true, -999999999999999999LL},
        {"1000000000000000000", false, 0}, // 19 digits: more than certainly fit
        {"12a", false, 0},
        {"-", false, 0},
        {"+5", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"2024-03-01", false, 0},
        {"1.5", false, 0},
        {"1\t2", false, 0},  // a tab within, escaped in the copy
        {"\\\\N", false, 0}, // the text \N (E-quoted), not NULL
        {"", true, 0},       // empty: read as NULL is, 0
        {nullptr, true, 0},
    };
    QStringList columns;
    for (const Case& one : cases)
        columns << (one.text ? QStringLiteral("E'%1'::text").arg(QString::fromLatin1(one.text))
                             : QStringLiteral("NULL::text"));
    const QString select = QStringLiteral("SELECT ") + columns.join(u',');
    // The same select list runs once as a query and once inside a copy, so a difference between
    // the two readers cannot come from different data.
    const PgResult result = c.Exec(select);
    int rows = 0;
    c.ExecCopyOut(QStringLiteral("COPY (") + select + QStringLiteral(") TO STDOUT"), [&](int, PgCopyOutRow& row) {
        ++rows;
        ASSERT_EQ(row.ColumnCount(), int(cases.size()));
        for (int col = 0; col < row.ColumnCount(); ++col) {
            const Case& one = cases[size_t(col)];
            SCOPED_TRACE(one.text ? one.text : "NULL");
            // Both start at -1, a value that none of the readable cases has. A reader that claims
            // success without writing is caught, as is a copy's reader that writes although it
            // declines.
            qint64 fromCopy = -1, fromResult = -1;
            // The caller states Integer although the columns are text. The readers must then judge
            // the characters themselves, which the server's own integer columns would not put to
            // the test.
            EXPECT_EQ(row.IntegerAt(col, Kind::Integer, fromCopy), one.read);
            EXPECT_EQ(result.IntegerAt(0, col, Kind::Integer, fromResult), one.read);
            if (one.read) {
                EXPECT_EQ(fromCopy, one.value);
                EXPECT_EQ(fromResult, one.value);
            } else {
                EXPECT_EQ(fromCopy, -1); // left alone
            }
            // Read as another kind, an integer is no integer.
            EXPECT_FALSE(row.IntegerAt(col, Kind::Numeric, fromCopy));
        }
    });
    // The checks above sit inside the reader, so without this count a copy that passed no row
    // would let the test succeed having compared nothing.
    EXPECT_EQ(rows, 1);
}

TEST_F(PgConnectionTest, copies_read_row_by_row_fail_after_their_rows_and_leave_the_connection_usable)
{
    int rows = 0;
    // The first copy is complete, with two rows delivered, before the server looks up the table of
    // the second. The error therefore comes after both rows.
    EXPECT_THROW(c.ExecCopyOut(QStringLiteral("COPY (SELECT 1 FROM generate_series(1,2)) TO STDOUT;"
                                              " COPY (SELECT * FROM no_such_table) TO STDOUT"),
                               [&](int, PgCopyOutRow&) { ++rows; }),
                 EPgError);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT 5")).ValueAt(0, 0).toInt(), 5);

    // A failure while the rows come (here the division) ends the copy.
    rows = 0;
    // With integer division g = 1 gives 1 / 2 = 0 and g = 2 gives 1 / 1 = 1, then g = 3 divides by
    // zero. Two rows are out by then, and the rows for 4 and 5 are not computed.
    EXPECT_THROW(c.ExecCopyOut(QStringLiteral("COPY (SELECT 1 / (3 - g) FROM generate_series(1,5) g) TO STDOUT"),
                               [&](int, PgCopyOutRow&) { ++rows; }),
                 EPgError);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT 6")).ValueAt(0, 0).toInt(), 6);

    // The reader's own failure stops the rows it is given and passes on
    // once the text has ended.
    rows = 0;
    // The reader throws at the third row while the server still has up to 97 to send. These must
    // be taken off the connection before the exception goes on, or SELECT 7 would meet copy data.
    EXPECT_THROW(c.ExecCopyOut(QStringLiteral("COPY (SELECT g FROM generate_series(1,100) g) TO STDOUT"),
                               [&](int, PgCopyOutRow& row) {
                                   ++rows;
                                   if (row.RawAt(0) == "3")
                                       throw Exception(QStringLiteral("stop"));
                               }),
                 Exception);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT 7")).ValueAt(0, 0).toInt(), 7);

    // Other texts still refuse a copy: their rows would be lost.
    EXPECT_THROW(c.Exec(QStringLiteral("COPY (SELECT 1) TO STDOUT")), EPgError);
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT 8")).ValueAt(0, 0).toInt(), 8);
}

TEST_F(PgConnectionTest, passes_hostile_text_through_parameters_unchanged)
{
    // A letter of two bytes in UTF-8, so the value is 200000 bytes long. Its size in bytes differs
    // from its length in characters, and a mix-up of the two would cut it short.
    QString longText(100000, QChar(u'ж'));
    const QStringList texts{QStringLiteral("it's \"quoted\""), QStringLiteral("back\\slash \\x00 \\'"),
                            QStringLiteral("Ёлка № 5"), QStringLiteral("tab\tnew\nline\r\x01"), longText};
    for (const QString& t : texts) {
        // The same text takes two roads: as a parameter, where it stays outside the SQL, and
        // quoted into the SQL itself. The second depends on PgQuoteLiteral doing the escaping that
        // the first does not need.
        PgResult r = c.ExecParams(QStringLiteral("SELECT $1::text"), {t});
        EXPECT_EQ(r.ValueAt(0, 0).toString(), t);
        PgResult q = c.Exec(QStringLiteral("SELECT ") + PgQuoteLiteral(t));
        EXPECT_EQ(q.ValueAt(0, 0).toString(), t);
    }
    // PostgreSQL texts cannot hold a zero character. Quoting throws without a connection being
    // involved, so the text is not silently cut at that point.
    EXPECT_THROW(PgQuoteLiteral(QStringLiteral("a") + QChar(0)), Exception);
}

TEST_F(PgConnectionTest, binds_parameters_of_every_kind)
{
    // Values are bound by position, and the casts in the query fix the type the server reads each
    // one as. The fifth is a NULL, so its column comes back as the answer to IS NULL, which is
    // true.
    PgResult r = c.ExecParams(
        QStringLiteral("SELECT $1::int, $2::numeric(19,4), $3::date, $4::bytea, $5::int IS NULL, $6::bool"),
        {42, QVariant::fromValue(Currency::Parse(QStringLiteral("-0.0001"))),
         QVariant::fromValue(TDateTime::FromDate(1999, 12, 31)), QByteArray("\0\xff", 2), VarNull(), true});
    EXPECT_EQ(r.ValueAt(0, 0).toInt(), 42);
    // An amount of one ten-thousandth below zero must keep its sign on the way out and back,
    // giving the raw value -1.
    EXPECT_EQ(r.ValueAt(0, 1).value<Currency>(), Currency::FromRaw(-1));
    EXPECT_EQ(r.ValueAt(0, 2).value<TDateTime>(), TDateTime::FromDate(1999, 12, 31));
    // The value begins with a zero byte, so the length 2 is given: taken as a C string it would be
    // empty. The same holds for the parameter above.
    EXPECT_EQ(r.ValueAt(0, 3).toByteArray(), QByteArray("\0\xff", 2));
    EXPECT_TRUE(r.ValueAt(0, 4).toBool());
    EXPECT_TRUE(r.ValueAt(0, 5).toBool());
}

TEST_F(PgConnectionTest, reads_month_first_date_literals)
{
    // Both readings of 01/02/2024 are valid dates, so a wrong date order would raise no error. It
    // would quietly give 1 February where 2 January is meant.
    PgResult r = c.Exec(QStringLiteral("SELECT '01/02/2024'::date"));
    EXPECT_EQ(r.ValueAt(0, 0).value<TDateTime>(), TDateTime::FromDate(2024, 1, 2));
}

TEST_F(PgConnectionTest, collects_server_notices)
{
    QList<PgNotice> seen;
    // The handler is told of the notice as it arrives, and the connection still keeps it.
    // TakeNotices below therefore finds one as well, and empties the store as it hands it over.
    c.SetNoticeHandler([&](const PgNotice& n) { seen << n; });
    c.Exec(QStringLiteral("DO $$ BEGIN RAISE NOTICE 'внимание %', 1; END $$"));
    // An ASSERT, because the next line reads the first element and would run outside an empty
    // list.
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].message, QStringLiteral("внимание 1"));
    EXPECT_EQ(c.TakeNotices().size(), 1);
    EXPECT_TRUE(c.TakeNotices().isEmpty());
}

TEST_F(PgConnectionTest, keeps_only_the_newest_notices_nobody_takes)
{
    // QString::arg replaces %1 alone. The other percent sign is followed by a quote, stays in the
    // text and is filled by RAISE with the loop variable.
    c.Exec(QStringLiteral("DO $$ BEGIN FOR i IN 1..%1 LOOP RAISE NOTICE 'n%', i; END LOOP; END $$")
               .arg(PgConnection::kNoticeLimit + 5));
    const QList<PgNotice> kept = c.TakeNotices();
    ASSERT_EQ(kept.size(), PgConnection::kNoticeLimit);
    // Five more notices than the limit were raised, so n1 to n5 have been dropped from the front
    // and n6 is the oldest one left.
    EXPECT_EQ(kept.first().message, QStringLiteral("n6"));
    EXPECT_EQ(kept.last().message, QStringLiteral("n%1").arg(PgConnection::kNoticeLimit + 5));
}

TEST_F(PgConnectionTest, rolls_back_a_scope_that_was_not_committed)
{
    // The table is created before any scope opens, so it stays when the first scope is rolled
    // back.
    c.Exec(QStringLiteral("CREATE TABLE t (a int)"));
    {
        // Leaving the block without Commit rolls the INSERT back in the destructor. The second
        // block differs just in its Commit, so the table ends up holding 2 alone.
        PgTransaction tx(c);
        c.Exec(QStringLiteral("INSERT INTO t VALUES (1)"));
    }
    {
        PgTransaction tx(c);
        c.Exec(QStringLiteral("INSERT INTO t VALUES (2)"));
        tx.Commit();
    }
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT string_agg(a::text, ',') FROM t")).TextAt(0, 0), QStringLiteral("2"));
}

TEST_F(PgConnectionTest, inner_scope_joins_and_its_failure_dooms_the_outer_commit)
{
    c.Exec(QStringLiteral("CREATE TABLE t (a int)"));
    {
        PgTransaction outer(c);
        c.Exec(QStringLiteral("INSERT INTO t VALUES (1)"));
        {
            // The second scope opens no transaction of its own but raises the depth to 2. As it
            // ends uncommitted, the whole transaction is marked as failed, the row written by the
            // outer scope included.
            PgTransaction inner(c);
            c.Exec(QStringLiteral("INSERT INTO t VALUES (2)"));
            EXPECT_EQ(c.TransactionDepth(), 2);
        }
        // Refusing here tells the caller that part of the work was given up. Had the commit gone
        // through, the rows 1 and 2 would both have been stored although the inner scope never
        // agreed to it.
        EXPECT_THROW(outer.Commit(), Exception);
    }
    EXPECT_FALSE(c.InTransaction());
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT count(*) FROM t")).ValueAt(0, 0).toInt(), 0);
}

// The statements the session holds prepared, by the server's own account.
int ServerPrepared(PgConnection& c, const QString& text = QString())
{
    // An empty text is bound as NULL, which makes the first condition true for each row and counts
    // all statements. Any other text counts the entries that equal it to the letter, so spacing
    // and case must match what was run.
    return c
        .ExecParams(
            QStringLiteral("SELECT count(*) FROM pg_prepared_statements WHERE $1::text IS NULL OR statement=$1"),
            {text.isEmpty() ? QVariant() : QVariant(text)})
        .ValueAt(0, 0)
        .toInt();
}

TEST_F(PgConnectionTest, a_text_run_prepared_is_prepared_once_and_reads_the_rows_as_they_are_at_each_run)
{
    c.Exec(QStringLiteral("CREATE TEMP TABLE kept (a int); INSERT INTO kept VALUES (1),(2)"));
    // The casts matter to the reading: sum and count of integers are bigint on the server. The
    // text is kept in a variable because a prepared statement is found again by its exact text.
    const QString sum = QStringLiteral("SELECT sum(a)::int, count(*)::int FROM kept WHERE a>$1");
    // With $1 = 0 both rows count and 1 + 2 = 3. This first run is the one that prepares the text.
    EXPECT_EQ(c.ExecPrepared(sum, {0}).ValueAt(0, 0).toInt(), 3);
    c.Exec(QStringLiteral("INSERT INTO kept VALUES (40)"));
    // Taken after the INSERT so that the difference covers the second ExecPrepared alone.
    const qint64 before = PgConnection::RoundTrips();
    const PgResult again = c.ExecPrepared(sum, {1});
    EXPECT_EQ(PgConnection::RoundTrips() - before, 1) << "a text prepared before runs in one round trip";
    // With $1 = 1 the rows 2 and 40 remain, giving 42 from two rows. The row added after the
    // preparation is seen, so it is the statement that is kept and not its result.
    EXPECT_EQ(again.ValueAt(0, 0).toInt(), 42);
    EXPECT_EQ(again.ValueAt(0, 1).toInt(), 2);
    EXPECT_EQ(ServerPrepared(c, sum), 1);
    EXPECT_EQ(c.PreparedCount(), 1);
}

TEST_F(PgConnectionTest, a_kept_statement_follows_its_table_made_anew_or_changed_in_its_columns)
{
    const QString read = QStringLiteral("SELECT a FROM kept ORDER BY a");
    c.Exec(QStringLiteral("CREATE TEMP TABLE kept (a int); INSERT INTO kept VALUES (7)"));
    EXPECT_EQ(c.ExecPrepared(read).ValueAt(0, 0).toInt(), 7);
    // A table of the same name made anew, as a report's work table is.
    c.Exec(QStringLiteral("DROP TABLE kept; CREATE TEMP TABLE kept (a int); INSERT INTO kept VALUES (8)"));
    // The columns have the same types as before, so the server can plan the kept statement again
    // for the new table by itself and no error reaches the caller.
    EXPECT_EQ(c.ExecPrepared(read).ValueAt(0, 0).toInt(), 8);
    // The column's type changed: the kept plan's result would change, which
    // the server refuses once; the text is prepared anew after that.
    c.Exec(QStringLiteral("DROP TABLE kept; CREATE TEMP TABLE kept (a text); INSERT INTO kept VALUES ('девять')"));
    QString first;
    // Two courses are accepted. Either the value comes at once, or the server refuses with 0A000
    // because a prepared statement may not change the type of its result. Another error state
    // fails the test.
    try {
        first = c.ExecPrepared(read).ValueAt(0, 0).toString();
    } catch (const EPgError& e) {
        EXPECT_EQ(e.SqlState(), QStringLiteral("0A000")) << e.Message().toStdString();
    }
    // An empty text means that the run above was refused. That refusal must have made the
    // connection forget the statement, or this run would meet the same error again.
    if (first.isEmpty())
        first = c.ExecPrepared(read).ValueAt(0, 0).toString();
    EXPECT_EQ(first, QStringLiteral("девять"));
    EXPECT_EQ(c.ExecPrepared(read).ValueAt(0, 0).toString(), QStringLiteral("девять"));
}

TEST_F(PgConnectionTest, kept_statements_are_the_sessions_and_bounded)
{
    const QString one = QStringLiteral("SELECT 1 AS one");
    EXPECT_EQ(c.ExecPrepared(one).ValueAt(0, 0).toInt(), 1);
    // Texts a caller deallocates are prepared again when run.
    c.Exec(QStringLiteral("DEALLOCATE ALL"));
    // DEALLOCATE went past the connection's own record, which still lists the text as prepared.
    // The run fails on the server, the entry is dropped, and the next run prepares the text anew.
    EXPECT_THROW(c.ExecPrepared(one), EPgError);
    EXPECT_EQ(c.ExecPrepared(one).ValueAt(0, 0).toInt(), 1);
    // A new session holds none of the old one's.
    PgConnection admin;
    // A second session is needed because the one under test is to be ended from outside while it
    // is idle.
    admin.Open(db.Params());
    ASSERT_TRUE(KillSession(admin, c.BackendPid()));
    ASSERT_TRUE(c.Reset());
    // Prepared statements live in the server's session and died with the old one. The record must
    // be emptied on Reset, or the next run would name a statement that the new session does not
    // have.
    EXPECT_EQ(c.PreparedCount(), 0);
    EXPECT_EQ(c.ExecPrepared(one).ValueAt(0, 0).toInt(), 1);
    // The texts used last are kept, the server holds no more of them.
    for (int i = 0; i < PgConnection::kPreparedLimit + 5; ++i)
        EXPECT_EQ(c.ExecPrepared(QStringLiteral("SELECT %1").arg(i)).ValueAt(0, 0).toInt(), i);
    // One text and then limit + 5 others ran in this session, six more than may be kept. The
    // oldest six are gone: the first text and SELECT 0 to SELECT 4.
    EXPECT_EQ(c.PreparedCount(), PgConnection::kPreparedLimit);
    // The server's count must match the connection's own. Dropping an entry from the record
    // without deallocating it would let the session's statements grow without bound.
    EXPECT_EQ(ServerPrepared(c), PgConnection::kPreparedLimit);
    EXPECT_EQ(ServerPrepared(c, one), 0);
    EXPECT_EQ(ServerPrepared(c, QStringLiteral("SELECT %1").arg(PgConnection::kPreparedLimit + 4)), 1);
}

TEST_F(PgConnectionTest, a_kept_statement_that_fails_fails_its_transaction_and_runs_after_it)
{
    const QString divide = QStringLiteral("SELECT 10/$1::int");
    EXPECT_EQ(c.ExecPrepared(divide, {2}).ValueAt(0, 0).toInt(), 5);
    // Begun by hand rather than through a scope, because two failures are to happen inside and the
    // Rollback must come at a chosen point.
    c.Begin();
    // The division by zero puts the transaction into its failed state, in which the server refuses
    // statements until the rollback.
    EXPECT_THROW(c.ExecPrepared(divide, {0}), EPgError);
    // This text cannot even be prepared in the failed transaction. It must not be recorded as
    // kept, or the same text would fail after the rollback too.
    EXPECT_THROW(c.ExecPrepared(QStringLiteral("SELECT 2 AS new_text")), EPgError);
    c.Rollback();
    // Prepared statements are not undone by a rollback, so the text prepared before Begin still
    // runs: 10 / 5 = 2.
    EXPECT_EQ(c.ExecPrepared(divide, {5}).ValueAt(0, 0).toInt(), 2);
    EXPECT_EQ(c.ExecPrepared(QStringLiteral("SELECT 2 AS new_text")).ValueAt(0, 0).toInt(), 2);
    // The protocol prepares one statement at a time, so a text with two is refused. The run after
    // it shows that the other kept texts are untouched.
    EXPECT_THROW(c.ExecPrepared(QStringLiteral("SELECT 1; SELECT 2")), EPgError);
    EXPECT_EQ(c.ExecPrepared(divide, {10}).ValueAt(0, 0).toInt(), 1);
}

// A report's work: its session table made where missing, emptied, filled,
// and its keys read, each statement on its kept plan.
QStringList WorkStatements(int above)
{
    // ON COMMIT DELETE ROWS empties the table at the end of the transaction. The batch must
    // therefore run within one, or the rows could be gone before the last statement adds them up.
    // The number is written into the third text, so each value of above makes a different
    // statement.
    return {QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS work (a int) ON COMMIT DELETE ROWS"),
            QStringLiteral("DELETE FROM work"),
            QStringLiteral("INSERT INTO work SELECT g FROM generate_series(1,5) g WHERE g>%1").arg(above),
            QStringLiteral("SELECT sum(a)::int AS s, count(*)::int AS n FROM work")};
}

TEST_F(PgConnectionTest, a_kept_batch_runs_its_statements_in_turn_in_one_trip_and_prepares_each_once)
{
    // The table the later statements read is made by the first one in the
    // same trip: each is prepared only once those before it have run.
    for (int run = 0; run < 3; ++run) {
        // Opened before the counter is read, so that the trip of its BEGIN is not taken for one of
        // the batch.
        PgTransaction tx(c);
        const qint64 before = PgConnection::RoundTrips();
        const std::vector<PgResult> results = c.ExecPreparedBatch(WorkStatements(run));
        // This holds for the first run as well, in which all four statements still have to be
        // prepared: preparing and running share the trip.
        EXPECT_EQ(PgConnection::RoundTrips() - before, 1) << "run " << run;
        ASSERT_EQ(results.size(), 4u);
        EXPECT_EQ(results[2].RowsAffected(), 5 - run);
        // 1+…+5 less what the run leaves out.
        const int sums[] = {15, 14, 12};
        // Run 0 keeps 1 to 5 with the sum 15, run 1 keeps 2 to 5 with 14, and run 2 keeps 3 to 5
        // with 12. The count of rows falls from 5 to 3.
        EXPECT_EQ(results[3].Value(0, QStringLiteral("s")).toInt(), sums[run]);
        EXPECT_EQ(results[3].Value(0, QStringLiteral("n")).toInt(), 5 - run);
        tx.Commit();
    }
    // The same texts again are kept once: the three that stayed and the
    // fillings of the three runs, by the server's own account.
    EXPECT_EQ(c.PreparedCount(), 6);
    EXPECT_EQ(ServerPrepared(c), 6);
    for (const QString& text : WorkStatements(0))
        EXPECT_EQ(ServerPrepared(c, text), 1) << text.toStdString();
}

TEST_F(PgConnectionTest, a_failing_statement_of_a_kept_batch_stops_it_and_only_what_the_server_prepared_is_kept)
{
    c.Exec(QStringLiteral("CREATE TEMP TABLE work (a int)"));
    const QString fill = QStringLiteral("INSERT INTO work VALUES (1)");
    // The divisor is the number of rows less one. After a single fill it is 1 - 1 = 0 and the
    // statement fails, while after two fills it is 1 and the result is 10.
    const QString divide = QStringLiteral("SELECT 10/(SELECT count(*)::int-1 FROM work)");
    const QString after = QStringLiteral("INSERT INTO work VALUES (2)");
    const QString wrong = QStringLiteral("SELECT * FROM no_such_table");
    {
        PgTransaction tx(c);
        try {
            c.ExecPreparedBatch({fill, divide, after});
            ADD_FAILURE() << "the division by zero was not told";
        } catch (const EPgError& e) {
            EXPECT_EQ(e.SqlState(), QStringLiteral("22012"));
            // The error names the failing statement by itself and not the whole batch, so a caller
            // can tell which of the texts went wrong.
            EXPECT_EQ(e.Statement(), divide);
        }
    }
    // The statement after the failing one never ran nor was prepared; the
    // one refused in its preparing is not kept either.
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT count(*) FROM work")).ValueAt(0, 0).toInt(), 0);
    EXPECT_EQ(ServerPrepared(c, after), 0);
    // Here no transaction is open, yet fill must not leave a row behind when the next statement is
    // refused. The results further down rest on the table being empty again.
    EXPECT_THROW(c.ExecPreparedBatch({fill, wrong, after}), EPgError);
    EXPECT_EQ(ServerPrepared(c, wrong), 0);
    EXPECT_EQ(c.PreparedCount(), ServerPrepared(c));
    // The connection goes on, out of its pipeline, with the kept texts.
    const std::vector<PgResult> again = c.ExecPreparedBatch({fill, fill, divide, after});
    ASSERT_EQ(again.size(), 4u);
    EXPECT_EQ(again[2].ValueAt(0, 0).toInt(), 10);
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT sum(a) FROM work")).ValueAt(0, 0).toInt(), 4);
    // The kept texts are fill, divide and after. The repeated fill shares one entry, and the text
    // with the missing table has none.
    EXPECT_EQ(c.PreparedCount(), 3);
    EXPECT_EQ(c.PreparedCount(), ServerPrepared(c));
}

TEST_F(PgConnectionTest, detects_a_lost_connection_and_resets)
{
    // Remembered before the session is ended, so that it can be compared with the new session's
    // number after Reset.
    int pid = c.BackendPid();
    PgConnection killer;
    killer.Open(db.Params());
    killer.ExecParams(QStringLiteral("SELECT pg_terminate_backend($1)"), {pid});
    try {
        c.Exec(QStringLiteral("SELECT 1"));
        FAIL() << "no error";
    } catch (const EPgError& e) {
        EXPECT_TRUE(e.IsConnectionLost()) << e.SqlState().toStdString();
        EXPECT_EQ(e.NativeCode(), NativeError::kConnectionLost);
    }
    // The connection stays broken until someone resets it. In this test no lost handler is set, so
    // the failed statement does not reopen it.
    EXPECT_TRUE(c.IsBroken());
    ASSERT_TRUE(c.Reset());
    EXPECT_NE(c.BackendPid(), pid);
    // 12/31/2024 is a valid date only when the month comes first, so this also shows that the new
    // session was given its date order again.
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT '12/31/2024'::date")).ValueAt(0, 0).value<TDateTime>(),
              TDateTime::FromDate(2024, 12, 31));
}

// Ends a session from another one. The second argument makes the server wait up to 5000
// milliseconds for the process to be gone, so that the caller's next statement does not race with
// the termination.
void Terminate(const PgParams& params, int pid)
{
    PgConnection killer;
    killer.Open(params);
    killer.ExecParams(QStringLiteral("SELECT pg_terminate_backend($1, 5000)"), {pid});
}

// The table name goes into the statement as it is, so it must be a plain identifier that needs no
// quoting.
int Count(PgConnection& c, const QString& table)
{
    return c.Exec(QStringLiteral("SELECT count(*) FROM ") + table).ValueAt(0, 0).toInt();
}

TEST_F(PgConnectionTest, a_transaction_that_lost_its_connection_runs_nothing_more_and_never_commits)
{
    // Created outside the transaction, so the table outlives the killed session and can be counted
    // afterwards.
    c.Exec(QStringLiteral("CREATE TABLE t (a int)"));
    {
        PgTransaction tx(c);
        c.Exec(QStringLiteral("INSERT INTO t VALUES (1)"));
        c.Exec(QStringLiteral("INSERT INTO t VALUES (2)"));
        Terminate(db.Params(), c.BackendPid());
        EXPECT_THROW(c.Exec(QStringLiteral("INSERT INTO t VALUES (3)")), EPgError);
        // The new session's own setup runs; the caller's statements do not.
        bool setupRan = false;
        // The setup runs inside Reset, on the new session, while the caller's transaction still
        // counts as lost. Its statements have to be let through, whereas the same Exec made by the
        // caller after Reset is refused.
        ASSERT_TRUE(c.Reset([&] {
            c.Exec(QStringLiteral("SET application_name = 'after reset'"));
            setupRan = true;
        }));
        EXPECT_TRUE(setupRan);
        // Reset restores the session but not the work: rows 1 and 2 went with the old one. The
        // mark stays so that a later statement cannot be stored alone, as if the whole transaction
        // had succeeded.
        EXPECT_TRUE(c.TransactionLost());
        try {
            c.Exec(QStringLiteral("INSERT INTO t VALUES (3)"));
            FAIL() << "a statement ran outside the caller's transaction";
        } catch (const EPgError& e) {
            // 25P02 is the state for a failed transaction. The new session is alive, so reporting
            // a lost connection would send the caller into another pointless reset.
            EXPECT_EQ(e.SqlState(), QStringLiteral("25P02"));
            EXPECT_FALSE(e.IsConnectionLost());
        }
        {
            PgTransaction inner(c); // joins the lost one
            EXPECT_THROW(c.ExecParams(QStringLiteral("INSERT INTO t VALUES ($1)"), {4}), EPgError);
            // The inner scope may not commit either, although with a depth of 2 it would not reach
            // the server with a COMMIT in any case. The caller learns of the loss at the first
            // commit it tries.
            EXPECT_THROW(inner.Commit(), EPgError);
        }
        EXPECT_THROW(tx.Commit(), EPgError);
    }
    // The mark ends with the outermost scope, and from here on statements run again.
    EXPECT_FALSE(c.TransactionLost());
    EXPECT_EQ(Count(c, QStringLiteral("t")), 0);
    // The name set during Reset is still there after the scope has ended, so the setup was not
    // undone along with the lost transaction.
    EXPECT_EQ(c.Exec(QStringLiteral("SHOW application_name")).TextAt(0, 0), QStringLiteral("after reset"));

    // A new scope works as usual. Its row is the only one in the table, which confirms that
    // nothing of the lost transaction was carried over.
    PgTransaction next(c);
    c.Exec(QStringLiteral("INSERT INTO t VALUES (5)"));
    next.Commit();
    EXPECT_EQ(Count(c, QStringLiteral("t")), 1);
}

TEST_F(PgConnectionTest, a_scope_that_ends_without_commit_after_a_lost_connection_leaves_a_usable_session)
{
    c.Exec(QStringLiteral("CREATE TABLE t (a int)"));
    {
        PgTransaction tx(c);
        c.Exec(QStringLiteral("INSERT INTO t VALUES (1)"));
        Terminate(db.Params(), c.BackendPid());
        EXPECT_THROW(c.Exec(QStringLiteral("INSERT INTO t VALUES (2)")), EPgError);
        ASSERT_TRUE(c.Reset());
    }
    // Neither Commit nor a failing statement closes the scope after the reset, just its
    // destructor. The depth must be back at 0, or the INSERT below would be refused as part of the
    // lost transaction.
    EXPECT_EQ(c.TransactionDepth(), 0);
    c.Exec(QStringLiteral("INSERT INTO t VALUES (3)"));
    EXPECT_EQ(Count(c, QStringLiteral("t")), 1);
}

// Looks for the unaccented letters a to z in either case; digits and punctuation do not count. It
// is used to notice English text from the server or libpq inside a message that should be Russian.
bool HasLatin(const QString& text)
{
    for (QChar ch : text)
        if ((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z'))
            return true;
    return false;
}

TEST_F(PgConnectionTest, a_begin_on_a_lost_connection_reaches_the_lost_handler_and_runs_again_on_its_new_session)
{
    c.Exec(QStringLiteral("CREATE TABLE t (a int)"));
    int calls = 0;
    // The handler reopens the session and returns true, after which the BEGIN is run again. That
    // is possible because nothing of the transaction had been done when the loss was noticed.
    c.SetLostHandler([&] {
        ++calls;
        // An EXPECT, since the ASSERT macros return without a value and cannot be used in a lambda
        // that returns bool.
        EXPECT_TRUE(c.Reset());
        return true;
    });
    const int old = c.BackendPid();
    // The session is ended while no transaction is open, so the BEGIN below is the first statement
    // to notice.
    Terminate(db.Params(), old);
    {
        PgTransaction tx(c); // the BEGIN meets the lost session
        c.Exec(QStringLiteral("INSERT INTO t VALUES (1)"));
        tx.Commit();
    }
    // One call is enough: the repeated BEGIN finds a live session, and the INSERT and COMMIT
    // follow on it.
    EXPECT_EQ(calls, 1);
    EXPECT_NE(c.BackendPid(), old);
    EXPECT_EQ(Count(c, QStringLiteral("t")), 1);
}

TEST_F(PgConnectionTest, every_statement_on_a_lost_connection_reaches_the_handler_and_says_so_in_russian)
{
    QStringList seen;
    c.SetLostHandler([&] {
        seen << QStringLiteral("lost");
        // Returns true without having reopened anything, so the session stays dead. The four calls
        // counted below, one for each statement, show that this answer does not lead to endless
        // repeats.
        return true;
    });
    Terminate(db.Params(), c.BackendPid());
    // Nobody reopens it: each later statement, whatever its road, tells again.
    const std::function<void()> statements[] = {
        [&] { c.Exec(QStringLiteral("SELECT 1")); },
        [&] { c.ExecParams(QStringLiteral("SELECT $1::int"), {1}); },
        [&] { c.Begin(); },
        [&] { c.Exec(QStringLiteral("SELECT 2")); },
    };
    for (const auto& run : statements) {
        try {
            run();
            FAIL() << "a statement ran on a lost connection";
        } catch (const EPgError& e) {
            EXPECT_TRUE(e.IsConnectionLost()) << e.SqlState().toStdString();
            EXPECT_FALSE(HasLatin(e.Primary())) << e.Primary().toStdString();
            // The error carries the text of the statement even for Begin, where the caller wrote
            // no SQL.
            EXPECT_FALSE(e.Statement().isEmpty());
        }
    }
    EXPECT_EQ(seen.size(), 4);
    EXPECT_EQ(c.TransactionDepth(), 0) << "a BEGIN that failed opened no scope";
}

TEST_F(PgConnectionTest, a_copy_over_the_connection_is_refused_and_leaves_it_usable)
{
    c.Exec(QStringLiteral("CREATE TABLE t (a int)"));
    c.Exec(QStringLiteral("INSERT INTO t SELECT generate_series(1, 1000)"));
    // Both directions are tried on both roads, plain and with parameters. The second text has an
    // INSERT after its copy, which would raise the count to 1001 if the rest of the text were
    // still carried out.
    const std::function<void()> copies[] = {
        [&] { c.Exec(QStringLiteral("COPY t TO STDOUT")); },
        [&] { c.Exec(QStringLiteral("SELECT 1; COPY t FROM STDIN; INSERT INTO t VALUES (0)")); },
        [&] { c.ExecParams(QStringLiteral("COPY (SELECT 5) TO STDOUT"), {}); },
        [&] { c.ExecParams(QStringLiteral("COPY t FROM STDIN"), {}); },
    };
    for (const auto& copy : copies) {
        try {
            copy();
            ADD_FAILURE() << "a copy went through";
        } catch (const EPgError& e) {
            EXPECT_TRUE(e.Primary().contains(QLatin1String("COPY"))) << e.Primary().toStdString();
            EXPECT_FALSE(e.IsConnectionLost());
        }
        // Run after each refusal, this checks two things at once: the connection is out of copy
        // mode, and the table still has its 1000 rows.
        EXPECT_EQ(c.Exec(QStringLiteral("SELECT count(*) FROM t")).ValueAt(0, 0).toInt(), 1000);
    }
}

TEST_F(PgConnectionTest, rows_copied_in_arrive_as_they_were_given)
{
    c.Exec(QStringLiteral("CREATE TABLE t (n int, s varchar(40), d date, m numeric(19,4))"));
    // Tab, backslash, newline and carriage return have a meaning in COPY's text form and must be
    // escaped. The text \N must arrive as two characters, not as NULL.
    const QString texts[] = {QStringLiteral("обычный"), QStringLiteral("таб\tи\\косая"),
                             QStringLiteral("строка\nвторая\r"), QStringLiteral("\\N"), QString()};
    PgCopyRows rows;
    int n = 0;
    for (const QString& text : texts) {
        // Values are added in the order of the column list in the COPY statement, since a row
        // carries no names. AddRaw is given texts already in the server's form.
        rows.Add(++n).Add(text).AddRaw("2024-03-01").AddRaw("-12.3456");
        rows.EndRow();
    }
    rows.Add(++n).AddNull().AddNull().AddNull();
    rows.EndRow();
    const qint64 before = PgConnection::RoundTrips();
    EXPECT_EQ(c.CopyIn(QStringLiteral("COPY t(n,s,d,m) FROM STDIN"), rows.Data()), 6);
    // A copy in needs the server's consent before the rows are sent and its answer after them.
    // That makes two trips, however many rows there are.
    EXPECT_EQ(PgConnection::RoundTrips() - before, 2);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(c.ExecParams(QStringLiteral("SELECT s FROM t WHERE n=$1"), {i + 1}).ValueAt(0, 0).toString(),
                  texts[i]);
    EXPECT_TRUE(
        c.Exec(QStringLiteral("SELECT s IS NULL AND d IS NULL AND m IS NULL FROM t WHERE n=6")).ValueAt(0, 0).toBool());
    // Five rows of -12.3456 add up to -61.7280. The sixth has a NULL amount and is left out.
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT sum(m) FROM t WHERE n<6")).TextAt(0, 0), QStringLiteral("-61.7280"));
    // A copy without rows is no error and reports 0.
    EXPECT_EQ(c.CopyIn(QStringLiteral("COPY t FROM STDIN"), QByteArray()), 0);
}

// Rows written in blocks into one set of rows, cleared between the blocks:
// each block copies its own rows alone, and a text taken before a clear
// keeps what it held.
TEST_F(PgConnectionTest, rows_cleared_and_written_again_copy_only_the_new_rows)
{
    c.Exec(QStringLiteral("CREATE TABLE t (n int, s text)"));
    PgCopyRows rows;
    for (int n = 1; n <= 3; ++n) {
        rows.Add(n).Add(QStringLiteral("первый"));
        rows.EndRow();
    }
    // Held across the Clear below and compared afterwards, to show that writing the next block
    // does not change bytes already handed out.
    const QByteArray first = rows.Data();
    EXPECT_EQ(c.CopyIn(QStringLiteral("COPY t(n,s) FROM STDIN"), rows.Data()), 3);
    // A row begun and left unended is no part of the next block.
    rows.Add(99);
    rows.Clear();
    EXPECT_TRUE(rows.IsEmpty());
    EXPECT_EQ(rows.RowCount(), 0);
    rows.Add(4).Add(QStringLiteral("второй"));
    rows.EndRow();
    // Columns are separated by a tab and a row ends with a newline. The text begins with 4, so the
    // 99 of the abandoned row has left no trace.
    EXPECT_EQ(rows.Data(), QByteArray("4\t") + QStringLiteral("второй").toUtf8() + '\n');
    EXPECT_EQ(rows.RowCount(), 1);
    EXPECT_EQ(first, QByteArray("1\t") + QStringLiteral("первый").toUtf8() + QByteArray("\n2\t")
                         + QStringLiteral("первый").toUtf8() + QByteArray("\n3\t") + QStringLiteral("первый").toUtf8()
                         + '\n');
    EXPECT_EQ(c.CopyIn(QStringLiteral("COPY t(n,s) FROM STDIN"), rows.Data()), 1);
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT string_agg(n || ':' || s, ',' ORDER BY n) FROM t")).TextAt(0, 0),
              QStringLiteral("1:первый,2:первый,3:первый,4:второй"));
}

// The typed readers give what ValueAt gives, or leave the value to it; told
// the column's kind, they read the same.
TEST_F(PgConnectionTest, typed_readers_agree_with_the_values_or_decline)
{
    const struct {
        const char* expression;
        // At most one of the four is true. Where none is, the typed readers all decline and the
        // caller has to use ValueAt.
        bool integer, money, floating, date; // the reader that takes it
    } cases[] = {
        {"NULL::int", true, false, false, false},
        {"(-2147483648)::int", true, false, false, false},
        {"32767::smallint", true, false, false, false},
        {"-922337203685477580::bigint", true, false, false, false},
        {"999999999999999999::bigint", true, false, false, false},
        {"9223372036854775807::bigint", false, false, false, false}, // 19 digits: left to ValueAt
        {"NULL::numeric", false, true, false, false},
        {"-0.5::numeric(19,4)", false, true, false, false},
        {"-12.3456::numeric(19,4)", false, true, false, false},
        {"1234567.8::numeric", false, true, false, false},
        {"42::numeric", false, true, false, false},
        {"99999999999999.9999::numeric", false, true, false, false},
        {"-99999999999999.9999::numeric", false, true, false, false},
        {"0.12345::numeric", false, false, false, false}, // five decimals: a double
        {"'NaN'::numeric", false, false, false, false},
        {"123456789012345.5::numeric", false, false, false, false}, // beyond the fast range
        {"NULL::float8", false, false, true, false},
        {"0.1::float8", false, false, true, false},
        {"-1.5e300::float8", false, false, true, false},
        {"30000::float8", false, false, true, false},
        {"2.5::real", false, false, true, false},
        {"NULL::date", false, false, false, true},
        {"'2024-02-29'::date", false, false, false, true},
        {"'1899-12-30'::date", false, false, false, true},
        {"'2024-03-01 13:45:07.123'::timestamp", false, false, false, true},
        {"'2024-03-01 00:00:00'::timestamp", false, false, false, true},
        {"'0044-03-15 BC'::date", false, false, false, true},
        {"'0044-03-15 10:00:00 BC'::timestamp", false, false, false, true},
        {"'0044-03-15 10:00:00+03 BC'::timestamptz", false, false, false, true},
        {"'12345-06-07 10:00'::timestamp", false, false, false, true},
        {"'infinity'::date", false, false, false, false},
        {"'-infinity'::timestamp", false, false, false, false},
        {"'abc'::varchar", false, false, false, false},
        {"''::varchar", false, false, false, false}, // empty, not NULL
        {"'Начислено за март'::text", false, false, false, false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.expression);
        const PgResult r = c.Exec(QStringLiteral("SELECT ") + QString::fromUtf8(tc.expression));
        const QVariant v = r.ValueAt(0, 0);
        // The raw text is the server's text, empty for NULL.
        EXPECT_EQ(r.RawAt(0, 0).toByteArray(), r.IsNullAt(0, 0) ? QByteArray() : r.TextAt(0, 0).toUtf8());
        // The same text, and false for NULL alone (not for an empty text).
        QByteArrayView raw("unset");
        // The view starts with a text of its own and is compared with RawAt afterwards. For NULL
        // the function returns false but still sets the view, to empty.
        EXPECT_EQ(r.RawUnlessNullAt(0, 0, raw), !r.IsNullAt(0, 0));
        EXPECT_EQ(raw.toByteArray(), r.RawAt(0, 0).toByteArray());
        const PgResult::Kind kind = r.ColumnKind(0);
        // Each case runs through both forms of the readers, the one that looks up the column's
        // kind and the one that is given it. They must accept the same values.
        for (bool told : {false, true}) {
            SCOPED_TRACE(told ? "told the kind" : "asking the kind");
            // All four targets start at 77, which no case holds. A reader that declines must leave
            // its target alone, so the 77 is looked for again below; for Currency that is the raw
            // value 770000.
            qint64 i = 77;
            Currency m = Currency::FromInt(77);
            double f = 77;
            TDateTime d(77);
            // ASSERTs, because the comparisons below choose the expected value by these flags and
            // would only mislead if acceptance itself were wrong.
            ASSERT_EQ(told ? r.IntegerAt(0, 0, kind, i) : r.IntegerAt(0, 0, i), tc.integer);
            ASSERT_EQ(told ? r.CurrencyAt(0, 0, kind, m) : r.CurrencyAt(0, 0, m), tc.money);
            ASSERT_EQ(told ? r.FloatAt(0, 0, kind, f) : r.FloatAt(0, 0, f), tc.floating);
            ASSERT_EQ(told ? r.DateTimeAt(0, 0, kind, d) : r.DateTimeAt(0, 0, d), tc.date);
            if (tc.integer)
                EXPECT_EQ(i, VarIsEmptyOrNull(v) ? 0 : v.toLongLong());
            else
                EXPECT_EQ(i, 77);
            if (tc.money)
                EXPECT_EQ(m.Raw(), VarIsEmptyOrNull(v) ? 0 : v.value<Currency>().Raw());
            else
                EXPECT_EQ(m.Raw(), 770000);
            if (tc.floating)
                EXPECT_EQ(f, VarIsEmptyOrNull(v) ? 0 : v.toDouble());
            else
                EXPECT_EQ(f, 77);
            if (tc.date)
                EXPECT_EQ(d.Value(), VarIsEmptyOrNull(v) ? 0 : v.value<TDateTime>().Value());
            else
                EXPECT_EQ(d.Value(), 77);
        }
    }
}

TEST_F(PgConnectionTest, numbers_and_amounts_copied_in_arrive_exactly)
{
    c.Exec(QStringLiteral("CREATE TABLE t (k int, n bigint, m numeric(19,4))"));
    const struct {
        qint64 number;
        // Dividing by 10000 gives the amount: -123456 stands for -12.3456, and the largest qint64
        // for 922337203685477.5807.
        qint64 raw;       // the amount in ten-thousandths
        const char* text; // the amount as the server shows it
    } cases[] = {
        {0, 0, "0.0000"},
        {-1, -1, "-0.0001"},
        {42, 5000, "0.5000"},
        {-2147483648LL, -123456, "-12.3456"},
        {9223372036854775807LL, 9223372036854775807LL, "922337203685477.5807"},
        {-9223372036854775807LL, -9223372036854775807LL, "-922337203685477.5807"},
        {1000000, 100000000, "10000.0000"},
        {-7, -70010, "-7.0010"},
    };
    PgCopyRows rows;
    int k = 0;
    for (const auto& tc : cases) {
        // k numbers the cases so that the query below can return them in the order of this list,
        // which the table itself would not promise.
        rows.Add(k++).Add(tc.number).Add(Currency::FromRaw(tc.raw));
        rows.EndRow();
    }
    // Amounts go without their trailing zeros.
    EXPECT_TRUE(rows.Data().startsWith("0\t0\t0\n1\t-1\t-0.0001\n2\t42\t0.5\n"));
    c.CopyIn(QStringLiteral("COPY t(k,n,m) FROM STDIN"), rows.Data());
    const PgResult r = c.Exec(QStringLiteral("SELECT n, m FROM t ORDER BY k"));
    ASSERT_EQ(r.RowCount(), int(std::size(cases)));
    for (int i = 0; i < r.RowCount(); ++i) {
        // The comparison is between texts, so the extreme numbers are not passed through a double,
        // which could not hold their nineteen digits.
        EXPECT_EQ(r.TextAt(i, 0), QString::number(cases[i].number));
        EXPECT_EQ(r.TextAt(i, 1), QLatin1String(cases[i].text));
    }
}

// The rows grow in place as columns are added, far past their first room,
// and again after a clear from the room kept: every byte must be where a
// plain concatenation of the columns' texts puts it.
TEST_F(PgConnectionTest, rows_grown_far_past_their_room_hold_every_column_in_order)
{
    PgCopyRows rows;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        rows.Clear();
        QByteArray expected;
        // The second round writes the same first 5000 rows and then 2000 more. It starts in the
        // room left by the first round and has to grow beyond it.
        const int count = round == 0 ? 5000 : 7000;
        for (int i = 0; i < count; ++i) {
            // The sign changes from row to row and the length grows with i; row 3 gives -3000009.
            // Columns of uneven length make the growth fall at varying points within a row.
            const qint64 number = (i % 2 ? -1 : 1) * qint64(i) * 1000003;
            // Day 28 exists in every month, so each combination of year and month is a valid date.
            // The amount is i * 125 ten-thousandths, so row 1 holds 0.0125.
            rows.Add(number).Add(Currency::FromRaw(i * 125)).Add(TDateTime::FromDate(2000 + i % 30, 1 + i % 12, 28));
            if (i % 5 == 0)
                rows.AddNull();
            rows.EndRow();
            char day[16];
            std::snprintf(day, sizeof day, "%04d-%02d-28", 2000 + i % 30, 1 + i % 12);
            // Builds the expected amount independently: row 8 has the raw value 1000, which gives
            // 0.1000 and then 0.1. The padding to four digits keeps 125 from becoming 0.125
            // instead of 0.0125.
            QByteArray amount =
                QByteArray::number(i * 125 / 10000) + '.' + QByteArray::number(i * 125 % 10000).rightJustified(4, '0');
            // The zeros are removed up to the point at most, so those of the whole part stay. Row
            // 800 goes from 10.0000 to 10. and, with the point removed below, to 10.
            while (amount.endsWith('0'))
                amount.chop(1);
            if (amount.endsWith('.'))
                amount.chop(1);
            expected += QByteArray::number(number) + '\t' + amount + '\t' + day;
            if (i % 5 == 0)
                expected += "\t\\N";
            expected += '\n';
        }
        EXPECT_EQ(rows.RowCount(), count);
        // Compared first and with an ASSERT, as a difference in length is the more useful message.
        // The contents are then compared as a plain condition, which keeps the whole blocks out of
        // a failure's output.
        ASSERT_EQ(rows.Data().size(), expected.size());
        EXPECT_TRUE(rows.Data() == expected);
    }
}

TEST_F(PgConnectionTest, dates_copied_in_arrive_with_their_time)
{
    c.Exec(QStringLiteral("CREATE TABLE t (n int, d timestamp)"));
    // The cases cover the first day of year 1, the last millisecond of 9999 and a leap day. The
    // time 07:05:03.021 has single-digit parts, which must be written with their leading zeros.
    const TDateTime dates[] = {TDateTime::FromDate(2024, 3, 1), TDateTime::FromDate(1, 1, 1),
                               TDateTime::FromDate(9999, 12, 31) + TDateTime::FromTime(23, 59, 59, 999).Value(),
                               TDateTime::FromDate(2024, 2, 29) + TDateTime::FromTime(7, 5, 3, 21).Value()};
    PgCopyRows rows;
    for (int i = 0; i < 4; ++i) {
        rows.Add(i).Add(dates[i]);
        rows.EndRow();
    }
    c.CopyIn(QStringLiteral("COPY t(n,d) FROM STDIN"), rows.Data());
    // The server turns the stored values into text, so the writing side is checked without relying
    // on the client's own reading of dates.
    const PgResult r = c.Exec(QStringLiteral("SELECT d::text FROM t ORDER BY n"));
    const char* const texts[] = {"2024-03-01 00:00:00", "0001-01-01 00:00:00", "9999-12-31 23:59:59.999",
                                 "2024-02-29 07:05:03.021"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(r.TextAt(i, 0), QLatin1String(texts[i]));
}

TEST_F(PgConnectionTest, dates_read_are_the_days_the_server_counts_from_the_epoch)
{
    // Every 97th day of the calendar's whole range, the ends, and the days
    // around the leap days that the centuries keep or drop.
    const PgResult r =
        c.Exec(QStringLiteral("SELECT d, d - date '1899-12-30', d + time '06:00' FROM ("
                              " SELECT generate_series(date '0001-01-01', date '9999-12-31', interval '97 days')::date"
                              " UNION ALL SELECT date '9999-12-31' + k FROM generate_series(-3, 0) k"
                              " UNION ALL SELECT date '1900-02-28' + k FROM generate_series(0, 2) k"
                              " UNION ALL SELECT date '2000-02-28' + k FROM generate_series(0, 2) k"
                              " UNION ALL SELECT date '2100-02-28' + k FROM generate_series(0, 2) k"
                              // Days before Christ, after the year 9999, and the
                              // turn of the eras.
                              " UNION ALL SELECT date '0001-01-01' - k * 4999 FROM generate_series(1, 300) k"
                              " UNION ALL SELECT date '9999-12-31' + k * 4999 FROM generate_series(1, 400) k"
                              " UNION ALL SELECT date '0001-01-01' + k FROM generate_series(-3, 2) k) s(d)"));
    // The series alone gives some 37650 days. The bound guards against a query that returns few
    // rows and lets the loop pass with little checked.
    ASSERT_GT(r.RowCount(), 37000);
    for (int row = 0; row < r.RowCount(); ++row) {
        TDateTime day, moment;
        ASSERT_TRUE(r.DateTimeAt(row, 0, day)) << r.TextAt(row, 0).toStdString();
        // The server's own subtraction from 1899-12-30 is the reference. Whole days are exact in a
        // double, so plain equality is right here.
        ASSERT_EQ(day.Value(), r.TextAt(row, 1).toDouble()) << r.TextAt(row, 0).toStdString();
        // Before the epoch the time of day still counts forward from
        // midnight, and the whole value carries the sign.
        const double days = r.TextAt(row, 1).toDouble();
        ASSERT_TRUE(r.DateTimeAt(row, 2, moment)) << r.TextAt(row, 2).toStdString();
        // Six hours are 0.25 of a day. Day -2 at 06:00 is therefore -2.25 and not -1.75, while day
        // 2 gives 2.25. A quarter is exact in binary, so no tolerance is needed.
        ASSERT_EQ(moment.Value(), days < 0 ? days - 0.25 : days + 0.25) << r.TextAt(row, 2).toStdString();
    }
}

TEST_F(PgConnectionTest, a_refused_copy_fails_its_transaction_and_leaves_the_connection_usable)
{
    c.Exec(QStringLiteral("CREATE TABLE t (n int)"));
    struct Case {
        const char* name;
        QString statement;
        // The copy's data in COPY's text form, one row to a line. It is empty for statements that
        // take no rows.
        QByteArray rows;
    };
    // In the first case the row 1 is valid and comes before the bad one, so it too must be gone
    // afterwards. The fourth text holds a second statement, and the table must stay as it was
    // there as well.
    const Case cases[] = {
        {"a row the column cannot hold", QStringLiteral("COPY t FROM STDIN"), "1\nx\n"},
        {"a table that does not exist", QStringLiteral("COPY nothing FROM STDIN"), "1\n"},
        {"a statement that is no copy in", QStringLiteral("INSERT INTO t VALUES (5)"), ""},
        {"a copy with another statement", QStringLiteral("COPY t FROM STDIN; DELETE FROM t"), "1\n"},
        {"a copy out", QStringLiteral("COPY t TO STDOUT"), ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        {
            // The scope is left without a commit in each case, which ends the failed transaction
            // before the count below is asked for.
            PgTransaction tx(c);
            try {
                c.CopyIn(k.statement, k.rows);
                ADD_FAILURE() << "the copy went through";
            } catch (const EPgError& e) {
                EXPECT_FALSE(e.IsConnectionLost());
                EXPECT_EQ(e.Statement(), k.statement);
            }
        }
        // The table is shared by the cases. A row that one of them left behind would make this
        // fail there and then, under the name of that case.
        EXPECT_EQ(c.Exec(QStringLiteral("SELECT count(*) FROM t")).ValueAt(0, 0).toInt(), 0);
    }
}

TEST_F(PgConnectionTest, commit_raises_when_the_server_rolled_the_transaction_back)
{
    c.Exec(QStringLiteral("CREATE TABLE t (a int)"));
    {
        PgTransaction tx(c);
        c.Exec(QStringLiteral("INSERT INTO t VALUES (1)"));
        // The caller catches the error and goes on as if nothing happened.
        EXPECT_THROW(c.Exec(QStringLiteral("INSERT INTO t VALUES ('x')")), EPgError);
        try {
            // PostgreSQL answers a COMMIT in a failed transaction with a rollback and raises no
            // error. Without a check of its own, Commit would report success for a row that was
            // never stored.
            tx.Commit();
            FAIL() << "a rolled-back transaction was reported as committed";
        } catch (const EPgError& e) {
            EXPECT_EQ(e.SqlState(), QStringLiteral("25P02"));
        }
    }
    EXPECT_FALSE(c.InTransaction());
    EXPECT_EQ(c.TransactionDepth(), 0);
    EXPECT_EQ(Count(c, QStringLiteral("t")), 0);
}

// A setting that a database, a role or a statement of the session changes
// away from what the framework's literals and readers rely on.
struct PinnedCase {
    // Used as the last part of the test's name, so it must be unique in the list and made of
    // letters, digits and underscores.
    const char* name;
    const char* where; // "ROLE", "DATABASE" or "SESSION"
    const char* setting;
    // Put into the SET as it stands, so a value that needs quotes brings its own, as 'SQL, DMY'
    // does.
    const char* value;
};

// GoogleTest finds this by the type of its argument and uses it to print a parameter in messages.
// It has to be in the same namespace as PinnedCase.
void PrintTo(const PinnedCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture's own connection serves as the administrator that changes roles and databases. The
// session under test is opened by the test itself, after those changes.
class PinnedSettingsTest : public ::testing::TestWithParam<PinnedCase> {
protected:
    TestDatabase db;
    PgConnection& admin = db.Connection();
};

TEST_P(PinnedSettingsTest, hold_whatever_the_database_role_or_session_sets)
{
    const PinnedCase& p = GetParam();
    TestRole role(admin, QStringLiteral("lwt_pin"));
    const QString where = QString::fromLatin1(p.where);
    const QString set = QStringLiteral("SET %1 = %2").arg(QLatin1String(p.setting), QLatin1String(p.value));
    // Settings of a role or a database take effect for sessions that start later, so they are made
    // before Open. A SESSION case skips both branches and runs its SET on the opened connection.
    if (where == QLatin1String("ROLE"))
        admin.Exec(QStringLiteral("ALTER ROLE %1 %2").arg(PgQuoteIdent(role.Name()), set));
    else if (where == QLatin1String("DATABASE"))
        admin.Exec(QStringLiteral("ALTER DATABASE %1 %2").arg(PgQuoteIdent(db.Name()), set));
    PgParams params = db.Params();
    // The new session logs in as the test's role. A default attached to that role would not touch
    // a session of the administrator.
    params[QStringLiteral("user")] = role.Name();
    // Declared after role and so destroyed before it, as locals go in reverse order.
    PgConnection c;
    c.Open(params);
    if (where == QLatin1String("SESSION"))
        c.Exec(set);

    // A value typed by one user, quoted by the framework and run later by another.
    const QString typed = QStringLiteral("\\'); DROP TABLE x; -- \\Группа\\");
    // The text starts with a backslash and a quote and ends with a backslash. With
    // standard_conforming_strings off, a backslash in a plain literal escapes the next character,
    // so the quoting has to give the same value under either setting.
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT ") + PgQuoteLiteral(typed)).TextAt(0, 0), typed);
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT '01/02/2024'::date")).ValueAt(0, 0).value<TDateTime>(),
              TDateTime::FromDate(2024, 1, 2));
    // With extra_float_digits at 0 the server would write 15 significant digits,
    // 0.123456789012346, which reads back as a different double.
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT 0.1234567890123456789::float8")).ValueAt(0, 0).toDouble(),
              0.1234567890123456789);
    // The sql_standard style would show the same interval as 1 2:00:00.
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT interval '1 day 02:00'")).TextAt(0, 0), QStringLiteral("1 day 02:00:00"));
    // The escape format would give \000\377 here, which a reader that expects the hex form could
    // not take.
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT '\\x00ff'::bytea::text")).TextAt(0, 0), QStringLiteral("\\x00ff"));
}

// Each case disturbs one setting, but the test checks all the literals and formats every time. The
// function at the end takes the test's name from the case, so a failure shows which setting got
// through.
INSTANTIATE_TEST_SUITE_P(
    Settings, PinnedSettingsTest,
    ::testing::Values(
        PinnedCase{"standard_strings_off_for_the_role", "ROLE", "standard_conforming_strings", "off"},
        PinnedCase{"standard_strings_off_for_the_database", "DATABASE", "standard_conforming_strings", "off"},
        PinnedCase{"standard_strings_off_by_a_statement", "SESSION", "standard_conforming_strings", "off"},
        PinnedCase{"day_first_dates_for_the_database", "DATABASE", "DateStyle", "'SQL, DMY'"},
        PinnedCase{"day_first_dates_by_a_statement", "SESSION", "DateStyle", "'German'"},
        PinnedCase{"short_floats_for_the_role", "ROLE", "extra_float_digits", "0"},
        PinnedCase{"standard_intervals_for_the_role", "ROLE", "IntervalStyle", "sql_standard"},
        PinnedCase{"escaped_bytea_for_the_role", "ROLE", "bytea_output", "escape"}),
    [](const ::testing::TestParamInfo<PinnedCase>& info) { return std::string(info.param.name); });

TEST_F(PgConnectionTest, probes_idle_connections_so_that_a_vanished_workstation_loses_its_session_within_a_minute)
{
    // The client's side: libpq probes the server.
    PQconninfoOption* options = PQconninfo(c.Handle());
    // PQconninfo returns null when it cannot allocate its array, and the loop below would then
    // read through a null pointer.
    ASSERT_NE(options, nullptr);
    QMap<QString, QString> used;
    // The array ends with an entry whose keyword is null. Options without a value are skipped,
    // since their val is null.
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val)
            used.insert(QString::fromLatin1(o->keyword), QString::fromUtf8(o->val));
    // The array belongs to the caller and is freed by this function. The names and values were
    // copied into QStrings before, so the map outlives it.
    PQconninfoFree(options);
    EXPECT_EQ(used.value(QStringLiteral("keepalives")), QStringLiteral("1"));
    const int clientIdle = used.value(QStringLiteral("keepalives_idle")).toInt();
    // The longest time until a dead peer is noticed: the idle time before the first probe, then
    // one interval for each unanswered probe. An idle time of 30 with 3 probes 10 apart, for
    // example, would give exactly 60.
    const int clientGiveUp = clientIdle
                             + used.value(QStringLiteral("keepalives_interval")).toInt()
                                   * used.value(QStringLiteral("keepalives_count")).toInt();
    EXPECT_GT(clientIdle, 0);
    EXPECT_LE(clientGiveUp, 60);

    // The server's side, which voids the session's locks: the session asked
    // for it (a Unix socket shows 0, the value asked for is the reset value).
    PgResult r = c.Exec(QStringLiteral("SELECT name, reset_val::int, source FROM pg_settings WHERE name IN "
                                       "('tcp_keepalives_idle', 'tcp_keepalives_interval', 'tcp_keepalives_count')"
                                       " ORDER BY name"));
    ASSERT_EQ(r.RowCount(), 3);
    QMap<QString, int> server;
    for (int i = 0; i < r.RowCount(); ++i) {
        // The source client marks a value sent with the connection request. One changed later by a
        // SET would show session instead.
        EXPECT_EQ(r.TextAt(i, 2), QStringLiteral("client")) << r.TextAt(i, 0).toStdString();
        server.insert(r.TextAt(i, 0), r.ValueAt(i, 1).toInt());
    }
    EXPECT_GT(server.value(QStringLiteral("tcp_keepalives_idle")), 0);
    EXPECT_LE(server.value(QStringLiteral("tcp_keepalives_idle"))
                  + server.value(QStringLiteral("tcp_keepalives_interval"))
                        * server.value(QStringLiteral("tcp_keepalives_count")),
              60);
}

// A plain TEST without the fixture, so it needs no server and no test database.
TEST(PgConnectionOpen, fails_with_a_message_when_the_server_is_absent)
{
    PgConnection c;
    // libpq takes a host that begins with a slash as the folder of a Unix socket. The failure
    // therefore involves no name lookup and no network.
    PgParams p{{QStringLiteral("host"), QStringLiteral("/nonexistent-folder")},
               {QStringLiteral("dbname"), QStringLiteral("x")},
               {QStringLiteral("connect_timeout"), QStringLiteral("2")}};
    try {
        c.Open(p);
        FAIL() << "opened";
    } catch (const EPgError& e) {
        // A connection that could not be opened is reported like one that was lost, so callers can
        // handle both in one place.
        EXPECT_TRUE(e.IsConnectionLost());
        EXPECT_FALSE(e.Detail().isEmpty());
    }
    EXPECT_FALSE(c.IsOpen());
}

// An SQLSTATE and the native code expected for it.
struct StateCase {
    const char* state;
    int native;
};

// Prints a case as its state and number, so a failure shows the pair instead of the bytes of the
// struct.
void PrintTo(const StateCase& c, std::ostream* os)
{
    *os << c.state << " -> " << c.native;
}

// Has no members because the mapping depends on the state alone, so no connection is opened for
// these cases.
class NativeCodeTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(NativeCodeTest, maps_sqlstate_to_the_code_the_system_tests)
{
    EXPECT_EQ(NativeErrorCode(QString::fromLatin1(GetParam().state)), GetParam().native);
}

// A state's class does not settle the code: 08006 and 08001 mean a lost connection, but 08P01 of
// the same class is general. States that begin with LW carry their own number, added to 60000, so
// LW250 becomes 60250.
INSTANTIATE_TEST_SUITE_P(States, NativeCodeTest,
                         ::testing::Values(StateCase{"08006", NativeError::kConnectionLost},
                                           StateCase{"08001", NativeError::kConnectionLost},
                                           StateCase{"08P01", NativeError::kGeneral},
                                           StateCase{"57P01", NativeError::kConnectionLost},
                                           StateCase{"40P01", NativeError::kDeadlock},
                                           StateCase{"23505", NativeError::kDuplicateKey}, StateCase{"LW001", 60001},
                                           StateCase{"LW250", 60250}, StateCase{"22012", NativeError::kGeneral}),
                         PrintedCaseName());

} // namespace
