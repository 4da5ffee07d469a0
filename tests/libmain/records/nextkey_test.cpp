/*
 * Checks SetNextCodeValue against a real PostgreSQL table: it works out the next free number of a
 * column and puts it into the matching field of a record. The call needs an open transaction,
 * because the table lock it takes must last until the new row is committed; otherwise two sessions
 * could get the same number. The tests cover the choice of the number, the refusal without a
 * transaction, and two sessions competing for one code.
 */
#include "libmain/records/nextkey.h"

#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "tests/libmain/db/twoconnections.h"

namespace {

class NextCodeValue : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        admin.Exec(
            QStringLiteral("CREATE TABLE Refs (Id int PRIMARY KEY, Shifr varchar(12) COLLATE ci, Grp int);"
                           "INSERT INTO Refs VALUES (1, '7', 1), (2, '10', 1), (3, 'X1', 1), (5, '2147483647', 2),"
                           " (9, '3', 2)"));
    }
    QString Value(TTableRec& rec, const char* field)
    {
        return rec.FieldByName(QString::fromLatin1(field))->GetAsString();
    }
};

TEST_F(NextCodeValue, stores_the_next_code_as_text_in_the_field)
{
    TTableRec rec(QStringLiteral("A"), QStringLiteral("Refs"), QStringLiteral("Id"));
    struct Case {
        const char* field;
        const char* cond;
        bool byOrder;
        bool belowMaxInt;
        const char* value;
    };
    // Group 1 holds 7, 10 and X1: the largest number is 10, so the result is 11, whereas comparing
    // as text would put "7" above "10". Gaps are not filled: the Ids run 1, 2, 3, 5, 9 and the
    // next is 10. When the condition matches no row, as with Grp=99, numbering starts at 1.
    const Case cases[] = {
        {"Shifr", "Grp=1", false, false, "11"}, // a string field counts numerically, "X1" skipped
        {"Shifr", "Grp=2", false, true, "4"},   // codes from 2147483647 on skipped
        {"Shifr", "Grp=2", false, false, "2147483648"},
        {"Shifr", "", true, false, "4"}, // the row last by Id: its code + 1
        {"Id", "", false, false, "10"},
        {"Grp", "Grp=99", false, false, "1"},
    };
    PgTransaction tx(a->Connection());
    for (const Case& c : cases) {
        SetNextCodeValue(rec, QString::fromLatin1(c.field), QString::fromLatin1(c.cond), c.byOrder, c.belowMaxInt);
        EXPECT_EQ(Value(rec, c.field), QString::fromLatin1(c.value)) << c.field << " " << c.cond;
    }
    EXPECT_THROW(SetNextCodeValue(rec, QStringLiteral("Missing"), {}, false, false), Exception);
}

TEST_F(NextCodeValue, is_refused_outside_a_transaction)
{
    TTableRec rec(QStringLiteral("A"), QStringLiteral("Refs"), QStringLiteral("Id"));
    // A known value, to show that the refused call leaves the field untouched.
    rec.FieldByName(QStringLiteral("Shifr"))->SetAsString(QStringLiteral("old"));
    EXPECT_THROW(SetNextCodeValue(rec, QStringLiteral("Shifr"), {}, false, false), Exception);
    EXPECT_EQ(Value(rec, "Shifr"), QStringLiteral("old"));
}

TEST_F(NextCodeValue, a_second_session_waits_for_the_first_to_commit_and_gets_the_next_number)
{
    UseB();
    TTableRec recA(QStringLiteral("A"), QStringLiteral("Refs"), QStringLiteral("Id"));
    TTableRec recB(QStringLiteral("B"), QStringLiteral("Refs"), QStringLiteral("Id"));
    PgTransaction ta(a->Connection());
    SetNextCodeValue(recA, QStringLiteral("Id"), {}, false, false);
    SetNextCodeValue(recA, QStringLiteral("Shifr"), QStringLiteral("Grp=1"), false, false);
    // Puts the new row into group 1, so that its code 11 counts when B later asks under the same
    // condition.
    recA.FieldByName(QStringLiteral("Grp"))->SetAsInteger(1);
    ASSERT_TRUE(recA.Insert());
    EXPECT_EQ(Value(recA, "Shifr"), QStringLiteral("11"));
    {
        // The table stays locked for A's transaction: B waits instead of
        // reading the same MAX (here it gives up after 200 ms).
        PgTransaction tb(b->Connection());
        // SET LOCAL ends with its transaction, so the short timeout does not carry over to B's
        // second attempt.
        RunQueryLines(qb.get(), false, {QStringLiteral("SET LOCAL lock_timeout = '200ms'")});
        recB.FieldByName(QStringLiteral("Shifr"))->SetAsString(QStringLiteral("none"));
        EXPECT_THROW(SetNextCodeValue(recB, QStringLiteral("Shifr"), QStringLiteral("Grp=1"), false, false),
                     EQueryException);
        EXPECT_EQ(Value(recB, "Shifr"), QStringLiteral("none"));
    }
    // The commit releases the lock and makes A's row visible to B.
    ta.Commit();
    // PostgreSQL aborts a transaction after an error such as the lock timeout, so B tries again in
    // a new one. It now sees 11 as the largest code of group 1 and gets 12.
    PgTransaction tb(b->Connection());
    SetNextCodeValue(recB, QStringLiteral("Shifr"), QStringLiteral("Grp=1"), false, false);
    EXPECT_EQ(Value(recB, "Shifr"), QStringLiteral("12"));
    tb.Commit();
}

} // namespace
