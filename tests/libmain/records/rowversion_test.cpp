/*
 * Tests saving a row on condition that nobody has changed it since it was read. A clerk reads a
 * row, keeps its version text, edits the record and hands both to UpdateRowIfUnchanged, which
 * writes, or refuses with a message. The administrator's connection looks at the table
 * independently of the clerks, so the checks see what was really stored.
 */
#include "libmain/records/rowversion.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/stamprec.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

namespace {

// A stamped table and two clerks, each on a connection of his own.
class RowVersionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        admin.Exec(QStringLiteral("CREATE TABLE Doc (Id int PRIMARY KEY, A int, B int, ChgDate timestamp, UserID int,"
                                  " UserName varchar(100) COLLATE ci);"
                                  "INSERT INTO Doc (Id, A, B) VALUES (1, 1, 1)"));
    }
    std::unique_ptr<TLwDatabase> Connect(const QString& name)
    {
        auto d = std::make_unique<TLwDatabase>();
        d->SetDatabaseName(name);
        d->SetConnectParams(db.Params());
        d->Open();
        return d;
    }
    // concat_ws skips nulls, so an unstamped row reads "1|1" and a stamped one "1|1|" plus the
    // user name. There is no WHERE because the table holds a single row.
    QString Row() { return admin.Exec(QStringLiteral("SELECT concat_ws('|', A, B, UserName) FROM Doc")).TextAt(0, 0); }
    // Takes the version straight from the server, to compare with the one a record carries.
    QString Seen()
    {
        return admin
            .Exec(QStringLiteral("SELECT ") + RowVersionSql(QStringLiteral("d")) + QStringLiteral(" FROM Doc d"))
            .TextAt(0, 0);
    }

    // Initialisation follows this order: Connect reads db.Params(), so db must stay above first
    // and second.
    TestDatabase db;
    PgConnection& admin = db.Connection();
    RecordingDialogs dialogs;
    ScopedDialogs scoped{dialogs};
    std::unique_ptr<TLwDatabase> first = Connect(QStringLiteral("Clerk1"));
    std::unique_ptr<TLwDatabase> second = Connect(QStringLiteral("Clerk2"));
};

} // namespace

TEST_F(RowVersionTest, only_the_changed_field_is_written_stamped_while_the_row_is_as_it_was_read)
{
    TLogRecCustom rec(QStringLiteral("Clerk1"), QStringLiteral("Doc"), QStringLiteral("Id"));
    ASSERT_TRUE(rec.ReadByKey(1));
    QString version = Seen();
    EXPECT_EQ(ReadRowVersion(rec), version);
    rec.FieldByName(QStringLiteral("A"))->SetAsInteger(7);
    rec.FieldByName(QStringLiteral("B"))->SetAsInteger(9);
    rec.Stamping = true;
    // B was set to 9 but is not listed, so the row keeps 1 there.
    EXPECT_EQ(UpdateRowIfUnchanged(rec, {QStringLiteral("A")}, version), TRowWriteResult::Written);
    EXPECT_EQ(Row(), QStringLiteral("7|1|") + first->GetUserComm());
    // A successful write also moves the caller's version on to the new row state, so a further
    // save needs no new read.
    EXPECT_EQ(version, Seen());
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

TEST_F(RowVersionTest, a_row_another_clerk_saved_since_it_was_read_is_refused_naming_him_and_nothing_is_written)
{
    TLogRecCustom mine(QStringLiteral("Clerk1"), QStringLiteral("Doc"), QStringLiteral("Id"));
    TLogRecCustom theirs(QStringLiteral("Clerk2"), QStringLiteral("Doc"), QStringLiteral("Id"));
    ASSERT_TRUE(mine.ReadByKey(1));
    ASSERT_TRUE(theirs.ReadByKey(1));
    QString myVersion = ReadRowVersion(mine);
    QString theirVersion = ReadRowVersion(theirs);
    theirs.FieldByName(QStringLiteral("B"))->SetAsInteger(2);
    theirs.Stamping = true;
    // With an empty field list the changed B still reaches the row.
    ASSERT_EQ(UpdateRowIfUnchanged(theirs, {}, theirVersion), TRowWriteResult::Written);

    // Kept to show that a refusal leaves the caller's version as it was, so repeating the save
    // without a new read cannot slip through.
    const QString seen = myVersion;
    mine.FieldByName(QStringLiteral("A"))->SetAsInteger(5);
    mine.Stamping = true;
    EXPECT_EQ(UpdateRowIfUnchanged(mine, {}, myVersion), TRowWriteResult::Changed);
    EXPECT_EQ(myVersion, seen);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{RowChangedMessage(second->GetUserComm())});
    EXPECT_EQ(Row(), QStringLiteral("1|2|") + second->GetUserComm());

    // Read again, the clerk writes over what the other one saved.
    ASSERT_TRUE(mine.ReadByKey(1));
    myVersion = ReadRowVersion(mine);
    mine.FieldByName(QStringLiteral("A"))->SetAsInteger(5);
    EXPECT_EQ(UpdateRowIfUnchanged(mine, {QStringLiteral("A")}, myVersion), TRowWriteResult::Written);
    // Compares the first four characters, leaving the stamped name out.
    EXPECT_EQ(Row().left(4), QStringLiteral("5|2|"));

    // A row gone is said to be gone.
    admin.Exec(QStringLiteral("DELETE FROM Doc"));
    // Clears the earlier refusal so that the count below covers the vanished row alone.
    dialogs.Clear();
    EXPECT_EQ(UpdateRowIfUnchanged(mine, {QStringLiteral("A")}, myVersion), TRowWriteResult::Vanished);
    EXPECT_EQ(dialogs.Calls().size(), 1);
}
