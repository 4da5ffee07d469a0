/*
 * Checks how the values stored in LwSqlIniFile are listed and how many of them are changed at
 * once. Rows of Kind 0 describe files, and rows of Kind 2 hold values that point to their file
 * through FileId. SetUp stores one file with 3000 values. The tests pick rows with Ids, change
 * them with SetIniValues and count the result with WithValue on the admin connection. The change
 * is split into batches, yet it must succeed or fail as a whole.
 */
#include "admin/admini.h"

#include "libmain/sqlmon/sqlmonitor.h"
#include "tests/libmain/db/twoconnections.h"

namespace {

class IniValues : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        // The file row gets the fixed id 9001 so that the value rows can refer to it. OVERRIDING
        // SYSTEM VALUE lets the insert set the identity column by hand; the value rows take
        // generated ids.
        admin.Exec(
            QStringLiteral("INSERT INTO LwSqlIniFile (Id, Kind, FileId, Section, Ident) OVERRIDING SYSTEM VALUE VALUES"
                           " (9001, 0, 0, 'БУХ-1', 'wagebook.ini');"
                           "INSERT INTO LwSqlIniFile (Kind, FileId, Section, Ident, Value)"
                           " SELECT 2, 9001, 'Печать', 'Ключ' || g, 'старое' FROM generate_series(1, 3000) g"));
    }
    QList<int> Ids(int count)
    {
        // The order by Id is relied on below, where the last id must fall into the last batch.
        const PgResult r =
            admin.Exec(QStringLiteral("SELECT Id FROM LwSqlIniFile WHERE Kind=2 ORDER BY Id LIMIT %1").arg(count));
        QList<int> ids;
        for (int i = 0; i < r.RowCount(); ++i)
            ids << r.ValueAt(i, 0).toInt();
        return ids;
    }
    int WithValue(const QString& value)
    {
        return admin.ExecParams(QStringLiteral("SELECT count(*)::int FROM LwSqlIniFile WHERE Value=$1"), {value})
            .ValueAt(0, 0)
            .toInt();
    }
};

TEST_F(IniValues, file_rows_are_never_listed_and_a_missing_file_row_leaves_host_and_file_empty)
{
    // No file row has the id 999, so an inner join would lose this value. It must be listed with
    // host and file name empty.
    admin.Exec(QStringLiteral("INSERT INTO LwSqlIniFile (Kind, FileId, Section, Ident, Value) "
                              "VALUES (2, 999, 'Сирота', 'Ключ', 'x')"));
    TLwQuery q;
    // The filter asks for rows of Kind 0 too, yet one row is expected. The query's own exclusion
    // of file rows must hold for the whole filter, so an OR in the filter may not get around it.
    RunQueryLines(&q, true, IniSelectSql(QStringLiteral("Val.Section='Сирота' OR Val.Kind=0"), QString()));
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_TRUE(q.FieldByName(QStringLiteral("Host")).IsNull());
    EXPECT_TRUE(q.FieldByName(QStringLiteral("FileName")).IsNull());
}

TEST_F(IniValues, thousands_of_rows_change_in_batches_of_at_most_35000_characters)
{
    const QList<int> ids = Ids(3000);
    TLwQuery q;
    // The count keeps growing, so the difference between two readings is what matters.
    const quint64 before = SqlMonStatementCount();
    SetIniValues(q, ids, QStringLiteral("новое"));
    EXPECT_EQ(WithValue(QStringLiteral("новое")), 3000);
    // Some 52 characters a row: 156 000 characters make five batches or a
    // few more, never one statement a row nor one for all.
    const quint64 batches = SqlMonStatementCount() - before;
    // 156 000 divided by 35 000 is about 4.5, hence at least five. The upper bound leaves room for
    // a few statements besides the batches.
    EXPECT_GE(batches, 5u);
    EXPECT_LE(batches, 8u);
}

TEST_F(IniValues, a_failure_in_the_last_batch_leaves_every_row_as_it_was)
{
    const QList<int> ids = Ids(3000);
    // The last row's statement fails on the server.
    admin.Exec(
        QStringLiteral(
            "CREATE FUNCTION refuse_last() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "IF NEW.Id = %1 THEN RAISE EXCEPTION 'отказ'; END IF; RETURN NEW; END $$;"
            "CREATE TRIGGER refuse_last BEFORE UPDATE ON LwSqlIniFile FOR EACH ROW EXECUTE FUNCTION refuse_last()")
            .arg(ids.last()));
    TLwQuery q;
    EXPECT_THROW(SetIniValues(q, ids, QStringLiteral("новое")), EQueryException);
    // The earlier batches had passed without error by then. No row with the new value shows that
    // they shared one transaction with the last batch and were undone with it.
    EXPECT_EQ(WithValue(QStringLiteral("новое")), 0);
    EXPECT_EQ(WithValue(QStringLiteral("старое")), 3000);
}

TEST_F(IniValues, a_value_with_quotes_backslash_semicolon_and_cyrillic_is_stored_as_typed)
{
    const QString value = QStringLiteral("O'Брайен\\; DROP TABLE LwSqlIniFile; --");
    TLwQuery q;
    SetIniValues(q, Ids(2), value);
    // WithValue compares through a bound parameter, so a single altered character would bring the
    // count below 2.
    EXPECT_EQ(WithValue(value), 2);
}

} // namespace
