/*
 * Saves pay-slip settings through the store and checks the rows this leaves in the table zpRlSets.
 * Four sorts of row share that table and are told apart by Kind: total codes are 1, hour rows 2,
 * reference rows 3 and code lists 4. A change or delete passes the version of the row as it was
 * read, so the store can refuse when the row has since been changed or removed. A refusal comes
 * back as a result with ok false and a message, while an error raised by the database is thrown.
 */
#include "payroll/reports/payslipsettings.h"

#include "libmain/comp/listoperations.h"
#include "libmain/db/lwquery.h"
#include "libmain/records/rowversion.h"
#include "tests/payroll/paydatabase.h"

#include <functional>

namespace {

class PaySlipSettings : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        // The tests use 101 and 102 as pay codes, 501 and 502 as the hours code of an hour row,
        // and 123 mainly as the code of a reference row.
        Exec(QStringLiteral("INSERT INTO ZpNu(Code, NuType, Name) VALUES (101, 1, 'Оклад'), (102, 1, 'Премия'),"
                            " (123, 5, 'Стаж'), (501, 5, 'Часы'), (502, 5, 'Дни')"));
    }
    QString Rows(int kind)
    {
        // Putting all rows of a kind into one ordered string lets a test compare the whole state
        // at once: role 4 with code 102 reads 4/102/0. concat_ws skips a NULL Codes together with
        // its separator, so only code lists show a fourth part. Without rows string_agg gives
        // NULL, which compares equal to an empty string.
        return Scalar(QStringLiteral("SELECT string_agg(concat_ws('/', NuCode, hCode, IsMax, Codes), ';'"
                                     " ORDER BY NuCode, hCode) FROM zpRlSets WHERE Kind=%1")
                          .arg(kind));
    }
    // The version of the rows of kind under where, as the window reads it.
    QString Ver(int kind, const QString& where)
    {
        // xmin is the id of the transaction that wrote the row, so an update from another
        // transaction gives a new text. The condition should match a single row, since several
        // versions would be joined by commas; no match gives an empty text.
        return Scalar(QStringLiteral("SELECT string_agg(xmin::text, ',') FROM zpRlSets WHERE Kind=%1 AND ").arg(kind)
                      + where);
    }
    // Must stay declared before store, which is constructed from it: members are initialised in
    // order of declaration.
    TLwQuery query;
    TPaySlipSettingsStore store{query};
};

} // namespace

TEST_F(PaySlipSettings, a_fresh_database_has_no_total_codes_and_roles_are_set_and_cleared)
{
    for (int role : PaySlipTotalRoles())
        EXPECT_EQ(store.TotalCode(role), 0);
    EXPECT_EQ(PaySlipTotalCaption(4), QStringLiteral("К выдаче"));
    EXPECT_TRUE(PaySlipTotalCaption(2).isEmpty());
    // The empty version says that no row was there when the role was read. The next call replaces
    // that row and so has to pass its current version.
    EXPECT_TRUE(store.SetTotalCode(4, 101, QString()).ok);
    EXPECT_TRUE(store.SetTotalCode(4, 102, store.TotalVersion(4)).ok);
    EXPECT_EQ(Rows(1), QStringLiteral("4/102/0"));
    // Code 0 clears the role by removing its row; no row with a zero code stays behind.
    EXPECT_TRUE(store.SetTotalCode(4, 0, store.TotalVersion(4)).ok);
    EXPECT_EQ(Rows(1), QString());
}

TEST_F(PaySlipSettings, hour_rows_are_unique_by_both_codes)
{
    // The first pair of codes names the old row and the second the new one, so an add leaves the
    // first pair 0.
    EXPECT_TRUE(store.SaveHourRow(kOpAdd, 0, 0, 102, 501, QString()).ok);
    const TRlSaveResult twice = store.SaveHourRow(kOpAdd, 0, 0, 102, 501, QString());
    EXPECT_FALSE(twice.ok);
    EXPECT_EQ(twice.message, QStringLiteral("Данные коды уже задействованы"));
    // The same code with another hours code is allowed.
    EXPECT_TRUE(store.SaveHourRow(kOpAdd, 0, 0, 102, 502, QString()).ok);
    // Turns 102/502 into 101/502. The hours code alone is enough to find the version, as only one
    // hour row has 502 at this point.
    EXPECT_TRUE(store.SaveHourRow(kOpChange, 102, 502, 101, 502, Ver(2, QStringLiteral("hCode=502"))).ok);
    EXPECT_EQ(Rows(2), QStringLiteral("101/502/0;102/501/0"));
    // A delete names its row in the second pair of codes, not in the first.
    EXPECT_TRUE(store.SaveHourRow(kOpDelete, 0, 0, 101, 502, Ver(2, QStringLiteral("hCode=502"))).ok);
    EXPECT_EQ(Rows(2), QStringLiteral("102/501/0"));
}

TEST_F(PaySlipSettings, reference_rows_are_unique_by_code_and_change_in_place)
{
    // Reference rows keep their code in hCode and the fourth argument in NuCode, so this one reads
    // 2/123/0.
    EXPECT_TRUE(store.SaveInfoRow(kOpAdd, 0, 123, 2, false, QString()).ok);
    // The other arguments differ from the first add, yet the save is refused: the code alone
    // decides what is a duplicate.
    const TRlSaveResult twice = store.SaveInfoRow(kOpAdd, 0, 123, 0, true, QString());
    EXPECT_EQ(twice.message, QStringLiteral("Код 123 уже задействован"));
    EXPECT_EQ(twice.focus, QStringLiteral("ENU"));
    // Old and new code are equal here, so the check for duplicates must not count the row being
    // changed.
    EXPECT_TRUE(store.SaveInfoRow(kOpChange, 123, 123, 1, true, Ver(3, QStringLiteral("hCode=123"))).ok);
    EXPECT_EQ(Rows(3), QStringLiteral("1/123/1"));
    EXPECT_TRUE(store.SaveInfoRow(kOpChange, 123, 501, 1, true, Ver(3, QStringLiteral("hCode=123"))).ok);
    EXPECT_EQ(Rows(3), QStringLiteral("1/501/1"));
}

TEST_F(PaySlipSettings, code_lists_keep_user_text_and_refuse_a_used_role)
{
    // A quote, a backslash, a semicolon, a comment mark and a Cyrillic letter would break or alter
    // a statement if the text were pasted into it unescaped.
    const QString codes = QStringLiteral("101,102 'а' \\ ; -- ё");
    EXPECT_TRUE(store.SaveCodeList(kOpAdd, 0, 2, codes, QString()).ok);
    EXPECT_EQ(store.SaveCodeList(kOpAdd, 0, 2, QStringLiteral("1"), QString()).message,
              QStringLiteral("Код 2 уже задействован"));
    // A code list keeps its role in NuCode and has 0 in hCode.
    EXPECT_EQ(Rows(4), QStringLiteral("2/0/") + codes);
    EXPECT_TRUE(store.HasCodesColumn());
    // Dropping the column between two calls shows that the answer is looked up again each time.
    // Rows cannot be used after this, because it selects Codes.
    Exec(QStringLiteral("ALTER TABLE zpRlSets DROP COLUMN Codes"));
    EXPECT_FALSE(store.HasCodesColumn());
}

TEST_F(PaySlipSettings, a_change_whose_insert_fails_keeps_the_old_row)
{
    ASSERT_TRUE(store.SaveHourRow(kOpAdd, 0, 0, 102, 501, QString()).ok);
    ASSERT_TRUE(store.SaveInfoRow(kOpAdd, 0, 123, 2, false, QString()).ok);
    // Created after the two rows are in, the trigger stops only inserts with hCode 502. A change
    // meets it when it writes its new row, and the old row must then still be there, so removal
    // and insert have to succeed or fail together.
    Exec(
        QStringLiteral("CREATE FUNCTION rl_refuse() RETURNS trigger LANGUAGE plpgsql AS"
                       " $$ BEGIN IF NEW.hCode=502 THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$;"
                       "CREATE TRIGGER rl_refuse BEFORE INSERT ON zpRlSets FOR EACH ROW EXECUTE FUNCTION rl_refuse()"));
    EXPECT_THROW(store.SaveHourRow(kOpChange, 102, 501, 102, 502, Ver(2, QStringLiteral("hCode=501"))), std::exception);
    EXPECT_THROW(store.SaveInfoRow(kOpChange, 123, 502, 0, false, Ver(3, QStringLiteral("hCode=123"))), std::exception);
    EXPECT_EQ(Rows(2), QStringLiteral("102/501/0"));
    EXPECT_EQ(Rows(3), QStringLiteral("2/123/0"));
}

TEST_F(PaySlipSettings, a_second_clerk_sees_the_first_clerks_row)
{
    // Both opened an empty card; the other clerk saves first.
    Exec(QStringLiteral("INSERT INTO zpRlSets(Kind, NuCode, hCode) VALUES (2, 102, 501)"));
    EXPECT_EQ(store.SaveHourRow(kOpAdd, 0, 0, 102, 501, QString()).message,
              QStringLiteral("Данные коды уже задействованы"));
    // A row the other clerk removed is not written back unseen.
    const QString seen = Ver(2, QStringLiteral("hCode=501"));
    // The version was taken before this delete, as the first clerk's window would still hold it.
    Exec(QStringLiteral("DELETE FROM zpRlSets WHERE Kind=2"));
    EXPECT_EQ(store.SaveHourRow(kOpChange, 102, 501, 102, 502, seen).message, TPaySlipSettingsStore::RowGoneMessage());
    EXPECT_EQ(Rows(2), QString());
}

// Two clerks opened the settings; the other one saves a row first. The
// first clerk's save of the row as he read it is refused and the other's
// work stays, on every kind of row.
TEST_F(PaySlipSettings, a_row_another_clerk_saved_since_it_was_read_is_not_overwritten)
{
    ASSERT_TRUE(store.SetTotalCode(0, 101, QString()).ok);
    ASSERT_TRUE(store.SaveHourRow(kOpAdd, 0, 0, 102, 501, QString()).ok);
    ASSERT_TRUE(store.SaveInfoRow(kOpAdd, 0, 123, 2, false, QString()).ok);
    ASSERT_TRUE(store.SaveCodeList(kOpAdd, 0, 2, QStringLiteral("101"), QString()).ok);
    const QString changed = RowChangedMessage(QString());
    // where finds the row whose version is read, other is run as plain SQL past the store, mine is
    // the save made with the version seen, and kept is what Rows gives for the whole kind after
    // the refusal.
    struct Case {
        const char* what;
        int kind;
        const char* where;
        const char* other; // the other clerk's save
        std::function<TRlSaveResult(const QString& seen)> mine;
        const char* kept;
    };
    // The cases run in turn on the same table, so order matters: the first ends with role 0 saved
    // as 123, which is why the second expects 0/123/0 beside the new row of role 1.
    const Case cases[] = {
        {"a total role", 1, "NuCode=0", "UPDATE zpRlSets SET hCode=102 WHERE Kind=1",
         [&](const QString& seen) { return store.SetTotalCode(0, 123, seen); }, "0/102/0"},
        {"a total role set meanwhile", 1, "NuCode=1", "INSERT INTO zpRlSets(Kind, NuCode, hCode) VALUES (1, 1, 102)",
         [&](const QString& seen) { return store.SetTotalCode(1, 123, seen); }, "0/123/0;1/102/0"},
        {"an hours row", 2, "hCode=501", "UPDATE zpRlSets SET IsMax=1 WHERE Kind=2",
         [&](const QString& seen) { return store.SaveHourRow(kOpDelete, 0, 0, 102, 501, seen); }, "102/501/1"},
        {"a reference row", 3, "hCode=123", "UPDATE zpRlSets SET NuCode=1 WHERE Kind=3",
         [&](const QString& seen) { return store.SaveInfoRow(kOpChange, 123, 123, 0, true, seen); }, "1/123/0"},
        {"a code list", 4, "NuCode=2", "UPDATE zpRlSets SET Codes='101,102' WHERE Kind=4",
         [&](const QString& seen) { return store.SaveCodeList(kOpChange, 2, 2, QStringLiteral("501"), seen); },
         "2/0/101,102"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to be read before the other clerk's save. For role 1 no row exists yet, so the
        // version is empty and the row that appears meanwhile must be noticed all the same.
        const QString seen = Ver(c.kind, QString::fromLatin1(c.where));
        Exec(QString::fromUtf8(c.other));
        const TRlSaveResult mine = c.mine(seen);
        EXPECT_FALSE(mine.ok);
        EXPECT_EQ(mine.message, changed);
        EXPECT_EQ(Rows(c.kind), QString::fromUtf8(c.kept));
        // Read again, the row is saved.
        EXPECT_TRUE(c.mine(Ver(c.kind, QString::fromLatin1(c.where))).ok);
    }
}
