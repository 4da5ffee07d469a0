/*
 * Checks how a reference book learns which of its rows other tables use, and what it then lets a
 * user purge, replace or fold together. Rows of LwDepend drive this: each names a source table and
 * key, a dependent table and column, and a condition or NULL. The fixtures build on one another:
 * RefUsage fills the tables and opens a book, RefReplace adds readers of the outcome, and
 * ClerkRefs repeats the work as two ordinary users with a book each. ClerkGroups opens a grouped
 * book as such a user. Outcomes in the tables are mostly read back over the administrator's
 * connection.
 */
#include "libmain/refs/customref.h"
#include "libmain/refs/refusage.h"

#include "tests/libmain/refs/refsupport.h"
#include "tests/support/casenames.h"

#include <QSet>

namespace {

// Cities 1..4: 1 is used by the orders and by the addresses, 2 by the orders
// only, 3 by an address of the kind that the dependency names, 4 by an
// address of another kind only, 5 nowhere.
class RefUsage : public RefsTest {
protected:
    void SetUp() override
    {
        RefsTest::SetUp();
        AddCities(5);
        // The order without a city shows that a NULL reference uses nothing. The second dependency
        // spells its source table and key in another case, and must still be matched: city 3
        // counts as used through it alone.
        admin.Exec(QStringLiteral("CREATE TABLE orders (id int, city int);"
                                  "CREATE TABLE addresses (id int, kind int, city int);"
                                  "INSERT INTO orders VALUES (1, 1), (2, 2), (3, NULL);"
                                  "INSERT INTO addresses VALUES (1, 1, 1), (2, 1, 3), (3, 2, 4);"
                                  "INSERT INTO LwDepend VALUES ('reference', 'code', 'orders', 'city', NULL),"
                                  " ('Reference', 'CODE', 'addresses', 'city', 'kind=1')"));
        book.reset(CreateRef<TTestSprRef>(a->RefList, QStringLiteral("Cities"), QStringLiteral("Города")));
    }

    // The ids that FillDependTable left in RefDepend. They are read over session A, the one the
    // book was made on, because the table belongs to that session. Call it between
    // CreateDependTable and DropDependTable.
    QSet<int> Keys()
    {
        QSet<int> keys;
        // A NULL id would turn into 0 in toInt() and look like a key, so such rows are left out.
        const PgResult r = a->Connection().Exec(QStringLiteral("SELECT Id FROM RefDepend WHERE Id IS NOT NULL"));
        for (int row = 0; row < r.RowCount(); ++row)
            keys.insert(r.ValueAt(row, 0).toInt());
        return keys;
    }

    std::unique_ptr<TCustomRef> book;
};

} // namespace

TEST_F(RefUsage, rows_used_by_either_dependent_table_are_used_and_the_rest_are_free)
{
    ASSERT_TRUE(book->DependTableExists());
    ASSERT_TRUE(book->HasDependents());
    ASSERT_TRUE(book->CreateDependTable());
    book->FillDependTable(true);
    // With true the table receives the used keys: 1 and 2 from the orders, 1 and 3 from addresses
    // of kind 1.
    EXPECT_EQ(Keys(), (QSet<int>{1, 2, 3}));
    book->DropDependTable();

    ASSERT_TRUE(book->CreateDependTable());
    book->FillDependTable(false);
    // With false it receives the complement. City 4 is free although an address names it, because
    // that address has kind 2 and the dependency covers kind 1 only.
    EXPECT_EQ(Keys(), (QSet<int>{4, 5}));
    book->DropDependTable();
}

TEST_F(RefUsage, a_row_used_by_two_tables_stays_used_while_either_still_refers_to_it)
{
    // City 1 loses its order but keeps address 1, so it must not be listed as free.
    admin.Exec(QStringLiteral("DELETE FROM orders WHERE city=1"));
    ASSERT_TRUE(book->CreateDependTable());
    book->FillDependTable(false);
    EXPECT_FALSE(Keys().contains(1));
    book->DropDependTable();

    // Now the other way round: a new order refers to city 1 and its address is gone. Only after
    // the last delete below, with both tables clear of it, does the key become free.
    admin.Exec(QStringLiteral("INSERT INTO orders VALUES (4, 1); DELETE FROM addresses WHERE city=1"));
    ASSERT_TRUE(book->CreateDependTable());
    book->FillDependTable(false);
    EXPECT_FALSE(Keys().contains(1));
    book->DropDependTable();

    admin.Exec(QStringLiteral("DELETE FROM orders WHERE city=1"));
    ASSERT_TRUE(book->CreateDependTable());
    book->FillDependTable(false);
    EXPECT_TRUE(Keys().contains(1));
    book->DropDependTable();
}

TEST_F(RefUsage, a_broken_dependency_makes_the_check_fail_instead_of_freeing_its_keys)
{
    admin.Exec(QStringLiteral("INSERT INTO LwDepend VALUES ('reference', 'code', 'nosuchtable', 'city', NULL)"));
    ASSERT_TRUE(book->CreateDependTable());
    // A dependency that cannot be queried leaves the use of the keys unknown. Skipping it would
    // list keys as free that the unread table may still hold, so the fill has to throw. The table
    // can still be dropped afterwards.
    EXPECT_THROW(book->FillDependTable(false), EQueryException);
    book->DropDependTable();

    // The first bad row goes before the second comes, so that this failure is due to the condition
    // alone. The fill is also tried for used keys here, as both directions must fail.
    admin.Exec(QStringLiteral("DELETE FROM LwDepend WHERE DstTbl='nosuchtable';"
                              "INSERT INTO LwDepend VALUES ('reference', 'code', 'orders', 'city', 'nosuchcolumn=1')"));
    ASSERT_TRUE(book->CreateDependTable());
    EXPECT_THROW(book->FillDependTable(true), EQueryException);
    book->DropDependTable();
}

TEST_F(RefUsage, more_than_255_dependencies_are_all_checked)
{
    // The series gives 300 dependencies with conditions id<>1000 to id<>1299, which hold for every
    // order here and so add no new used key. With the two of the fixture and the last one there
    // are 303. Only the last, for kind 2, makes city 4 used: were it passed over, the free keys
    // would be 4 and 5 instead of 5 alone.
    admin.Exec(QStringLiteral("INSERT INTO LwDepend SELECT 'reference', 'code', 'orders', 'city', 'id<>' || g"
                              " FROM generate_series(1000, 1299) g;"
                              "INSERT INTO LwDepend VALUES ('reference', 'code', 'addresses', 'city', 'kind=2')"));
    ASSERT_TRUE(book->CreateDependTable());
    book->FillDependTable(false);
    EXPECT_EQ(Keys(), (QSet<int>{5}));
    book->DropDependTable();
}

TEST_F(RefUsage, a_book_without_dependents_makes_no_table)
{
    admin.Exec(QStringLiteral("DELETE FROM LwDepend"));
    EXPECT_FALSE(book->HasDependents());
    // No table was made, so there is none to drop here.
    EXPECT_FALSE(book->CreateDependTable());
}

namespace {

// The replacement and purge of rows, on the cities above.
class RefReplace : public RefUsage {
protected:
    // Moves the book to the row and returns the book's own record, not a copy. Do not keep the
    // result across another Read on the same book or past the book's reset. A missing row is
    // reported with EXPECT, since ASSERT cannot be used in a function that returns a value.
    TTableRec& Read(int code)
    {
        EXPECT_TRUE(book->LocateCode(code));
        return *book->Rec;
    }
    // The city column of both dependent tables as one line: orders by id, then addresses by id.
    // NULL is written as "-" because string_agg would drop it and shift the places. Untouched, the
    // fixture gives "1,2,-,1,3,4".
    QString Cities()
    {
        const PgResult r = admin.Exec(
            QStringLiteral("SELECT string_agg(COALESCE(city::text, '-'), ',' ORDER BY t, id) FROM"
                           " (SELECT 1 t, id, city FROM orders UNION ALL SELECT 2, id, city FROM addresses) x"));
        return r.ValueAt(0, 0).toString();
    }
    // The state of a city's row as stored, not as a book's record holds it: 0 is active, 1 marked
    // as deleted, 2 removed for good.
    int Del(int code)
    {
        return admin.Exec(QStringLiteral("SELECT del FROM reference WHERE code=%1").arg(code)).ValueAt(0, 0).toInt();
    }
};

} // namespace

TEST_F(RefReplace, the_new_key_takes_the_place_of_the_old_one_where_the_dependency_says_and_the_old_row_goes)
{
    ReplaceInDependents(*book, Read(1), 5);
    // orders 1,2,NULL; addresses of kind 1 only (city 4 has kind 2)
    EXPECT_EQ(Cities(), QStringLiteral("5,2,-,5,3,4"));
    EXPECT_EQ(Del(1), 2);
    EXPECT_EQ(Del(5), 0);
}

TEST_F(RefReplace, a_row_is_not_replaced_by_itself)
{
    TTableRec& rec = Read(2);
    EXPECT_TRUE(IsOwnKey(rec, 2));
    // The key may arrive as text, so the comparison has to go by value and not by variant type.
    // The replacement below passes "2" as text for the same reason.
    EXPECT_TRUE(IsOwnKey(rec, QStringLiteral("2")));
    EXPECT_FALSE(IsOwnKey(rec, 3));
    try {
        ReplaceInDependents(*book, rec, QStringLiteral("2"));
        // FAIL returns from the test instead of throwing, so the handler below cannot swallow it.
        FAIL() << "replaced by itself";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Запись на саму себя не меняем"));
    }
    EXPECT_EQ(Cities(), QStringLiteral("1,2,-,1,3,4"));
    EXPECT_EQ(Del(2), 0);
}

TEST_F(RefReplace, one_failing_dependent_table_leaves_every_table_and_the_old_row_unchanged)
{
    // The CHECK refuses city 5, so replacing 1 by 5 fails in this table while orders and addresses
    // would accept it.
    admin.Exec(QStringLiteral("CREATE TABLE guarded (city int CHECK (city <> 5));"
                              "INSERT INTO guarded VALUES (1);"
                              "INSERT INTO LwDepend VALUES ('reference', 'code', 'guarded', 'city', NULL)"));
    TTableRec& rec = Read(1);
    EXPECT_ANY_THROW(ReplaceInDependents(*book, rec, 5));
    EXPECT_EQ(Cities(), QStringLiteral("1,2,-,1,3,4"));
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT city FROM guarded")).ValueAt(0, 0).toInt(), 1);
    EXPECT_EQ(Del(1), 0);
    // The record in memory must be unchanged too, as the same one is used for the retry below.
    EXPECT_EQ(rec.FindField(QStringLiteral("del"))->GetAsInteger(), 0);
    // The session goes on: the next replacement works.
    admin.Exec(QStringLiteral("DELETE FROM LwDepend WHERE DstTbl='guarded'"));
    ReplaceInDependents(*book, rec, 5);
    EXPECT_EQ(Del(1), 2);
}

TEST_F(RefReplace, only_an_unused_row_is_purged)
{
    // Cities 4 and 5 are the unused ones. Purging 5 sets del to 2, while city 2 is held by an
    // order and is refused with a message.
    EXPECT_EQ(UnusedKeys(*book).size(), 2);
    EXPECT_TRUE(PurgeRecord(*book, Read(5)));
    EXPECT_EQ(Del(5), 2);
    EXPECT_FALSE(PurgeRecord(*book, Read(2)));
    EXPECT_EQ(Del(2), 0);
    ASSERT_FALSE(dialogs.Calls().isEmpty());
    EXPECT_EQ(dialogs.Calls().last().caption, QStringLiteral("Запись используется"));
}

TEST_F(RefReplace, unused_keys_are_not_given_when_a_dependency_cannot_be_read)
{
    admin.Exec(QStringLiteral("INSERT INTO LwDepend VALUES ('reference', 'code', 'nosuchtable', 'city', NULL)"));
    EXPECT_ANY_THROW(UnusedKeys(*book));
    // The session table went with the failure: the next check works.
    admin.Exec(QStringLiteral("DELETE FROM LwDepend WHERE DstTbl='nosuchtable'"));
    EXPECT_EQ(UnusedKeys(*book).size(), 2);
}

namespace {

// The cities above, purged and replaced by two ordinary users; the
// administrator's connection only prepares and reads.
class ClerkRefs : public RefReplace {
protected:
    void SetUp() override
    {
        RefReplace::SetUp();
        // The book was made on session A, which ReopenAsClerks closes and opens anew, so it must
        // go first and be made again afterwards.
        book.reset();
        ReopenAsClerks({QStringLiteral("orders"), QStringLiteral("addresses")});
        book.reset(CreateRef<TTestSprRef>(a->RefList, QStringLiteral("Cities"), QStringLiteral("Города")));
        bookB.reset(CreateRef<TTestSprRef>(b->RefList, QStringLiteral("Cities"), QStringLiteral("Города")));
    }
    void TearDown() override
    {
        // Both books go before the base TearDown closes the sessions they were made on. Left to
        // the destructor, they would outlive them.
        bookB.reset();
        book.reset();
        RefReplace::TearDown();
    }
    TTableRec& ReadB(int code)
    {
        EXPECT_TRUE(bookB->LocateCode(code));
        return *bookB->Rec;
    }
    // Rows of the dependent tables that point at an entry removed for good.
    int LostReferences()
    {
        // Addresses count only with kind 1, as the dependency says. The inner join leaves out NULL
        // cities and keys that have no row in the book.
        return admin
            .Exec(QStringLiteral("SELECT count(*) FROM (SELECT city FROM orders UNION ALL"
                                 " SELECT city FROM addresses WHERE kind=1) d JOIN reference r ON r.code=d.city"
                                 " WHERE r.del=2"))
            .ValueAt(0, 0)
            .toInt();
    }
    std::unique_ptr<TCustomRef> bookB;
};

struct UncheckableCase {
    const char* name;
    const char* dependency; // statements run by the administrator
};

// The test framework finds this by argument lookup, so it must stay in the namespace of the type.
// Without it a case would be printed as raw bytes.
void PrintTo(const UncheckableCase& c, std::ostream* os)
{
    *os << c.name;
}

class UncheckableDependency : public ClerkRefs, public ::testing::WithParamInterface<UncheckableCase> {};

} // namespace

TEST_P(UncheckableDependency, counts_as_a_use_so_the_unused_looking_entry_is_not_purged)
{
    admin.Exec(QString::fromUtf8(GetParam().dependency));
    EXPECT_FALSE(PurgeRecord(*book, Read(5)));
    EXPECT_EQ(Del(5), 0);
    // Exactly one message: the failed check is reported once and no second refusal follows.
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs.MessageTexts().first().startsWith(QStringLiteral("Нельзя проверить использование записи в ")))
        << dialogs.MessageTexts().first().toStdString();
    // The card's question and the usage window say the same.
    EXPECT_FALSE(CanPurge(*book, Read(5)));
    EXPECT_TRUE(ShowUsage(*book, Read(5), false));
    EXPECT_EQ(Del(5), 0);
}

// In the last two cases entry 5 really is referred to, so a purge would leave a lost reference.
// Table notes is granted to the users so that its varchar column, not a missing right, is what
// stops the check. Table payslips is left without a grant on purpose.
INSTANTIATE_TEST_SUITE_P(
    ClerkRefs, UncheckableDependency,
    ::testing::Values(
        UncheckableCase{"a_condition_that_no_longer_runs",
                        "INSERT INTO LwDepend VALUES ('reference', 'code', 'orders', 'city', 'nosuchcolumn=1')"},
        UncheckableCase{"a_dependent_column_of_another_type",
                        "CREATE TABLE notes (id int, city varchar(10)); GRANT SELECT, UPDATE ON notes TO lw_users;"
                        " INSERT INTO notes VALUES (1, '5');"
                        " INSERT INTO LwDepend VALUES ('reference', 'code', 'notes', 'city', NULL)"},
        UncheckableCase{"a_dependent_table_the_user_may_not_read",
                        "CREATE TABLE payslips (id int, city int); INSERT INTO payslips VALUES (1, 5);"
                        " INSERT INTO LwDepend VALUES ('reference', 'code', 'payslips', 'city', NULL)"}),
    PrintedCaseName());

TEST_F(ClerkRefs, a_record_without_a_key_or_with_a_key_no_row_has_is_not_purged)
{
    TTableRec& rec = Read(5);
    // The key is changed only in the record in memory. No row has code 99, and a null key is
    // refused with a message of its own.
    rec.FindField(QStringLiteral("code"))->SetAsInteger(99);
    EXPECT_FALSE(PurgeRecord(*book, rec));
    EXPECT_EQ(dialogs.MessageTexts().last(), QStringLiteral("Запись не найдена"));
    rec.FindField(QStringLiteral("code"))->SetNull();
    EXPECT_FALSE(PurgeRecord(*book, rec));
    EXPECT_EQ(dialogs.MessageTexts().last(), QStringLiteral("Ключ записи не определен"));
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT count(*) FROM reference WHERE del=2")).ValueAt(0, 0).toInt(), 0);
}

TEST_F(ClerkRefs, crosswise_replacements_leave_one_entry_and_every_reference_on_it)
{
    // Both users read their entry and chose the other one while both were
    // active; the second to act learns the other entry is gone.
    TTableRec& first = Read(1);
    TTableRec& second = ReadB(2);
    ReplaceInDependents(*book, first, 2);
    try {
        // Entry 1 now has del 2, though this user chose it while it was active. If the state were
        // not looked up again, entry 2 would be removed as well and its references would move to a
        // removed row.
        ReplaceInDependents(*bookB, second, 1);
        FAIL() << "replaced into a removed entry";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Запись, на которую заменяют, удалена"));
    }
    EXPECT_EQ(Del(1), 2);
    EXPECT_EQ(Del(2), 0);
    EXPECT_EQ(second.FindField(QStringLiteral("del"))->GetAsInteger(), 0);
    EXPECT_EQ(Cities(), QStringLiteral("2,2,-,2,3,4"));
    EXPECT_EQ(LostReferences(), 0);
}

TEST_F(ClerkRefs, an_entry_is_not_replaced_into_one_removed_or_marked_meanwhile_nor_replaced_twice)
{
    TTableRec& rec = Read(1);
    // The change comes after the record was read, so the refusals must rest on the current rows.
    // An entry that is only marked, with del 1, is refused as a receiver just like a removed one.
    admin.Exec(QStringLiteral("UPDATE reference SET del=2 WHERE code=5; UPDATE reference SET del=1 WHERE code=4"));
    EXPECT_THROW(ReplaceInDependents(*book, rec, 5), Exception);
    EXPECT_THROW(ReplaceInDependents(*book, rec, 4), Exception);
    EXPECT_EQ(Cities(), QStringLiteral("1,2,-,1,3,4"));
    EXPECT_EQ(Del(1), 0);
    // The other user replaced it first: there is nothing left to replace.
    TTableRec& late = ReadB(1);
    // Session B read entry 1 just before this, so its record still shows the entry as active when
    // its own replacement is tried.
    ReplaceInDependents(*book, rec, 3);
    try {
        ReplaceInDependents(*bookB, late, 2);
        FAIL() << "replaced a removed entry";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Заменяемая запись уже удалена"));
    }
    EXPECT_EQ(Cities(), QStringLiteral("3,2,-,3,3,4"));
    EXPECT_EQ(LostReferences(), 0);
}

namespace {

// The groups of GroupBookRows in a book whose rows an order table uses.
class ClerkGroups : public RefsTest {
protected:
    void SetUp() override
    {
        RefsTest::SetUp();
        admin.Exec(GroupBookTable());
        admin.Exec(GroupBookRows());
        // Group E has no members, which makes it the one group that may go at once. The order
        // refers to item 7 at the root, so no group or group member is in use by it.
        admin.Exec(QStringLiteral("INSERT INTO grpbook VALUES (8,'E','Пустая',0,'\\','*');"
                                  "CREATE TABLE goodsorders (id int, goods int); INSERT INTO goodsorders VALUES (1, 7);"
                                  "INSERT INTO LwDepend VALUES ('grpbook', 'code', 'goodsorders', 'goods', NULL)"));
        // No book exists yet, so unlike in ClerkRefs nothing has to be closed before the sessions
        // are replaced.
        ReopenAsClerks({QStringLiteral("grpbook"), QStringLiteral("goodsorders")});
        book.reset(CreateRef<TTestGroupBook>(a->RefList, QStringLiteral("Goods"), QStringLiteral("Товары")));
    }
    void TearDown() override
    {
        book.reset();
        RefsTest::TearDown();
    }
    TTableRec& Read(int code)
    {
        EXPECT_TRUE(book->LocateCode(code));
        return *book->Rec;
    }
    int Del(int code)
    {
        return admin.Exec(QStringLiteral("SELECT del FROM grpbook WHERE code=%1").arg(code)).ValueAt(0, 0).toInt();
    }
    std::unique_ptr<TCustomRef> book;
};

} // namespace

TEST_F(ClerkGroups, a_group_with_members_is_neither_purged_nor_replaced_and_says_how_many)
{
    EXPECT_FALSE(PurgeRecord(*book, Read(1)));
    EXPECT_EQ(dialogs.MessageTexts().last(),
              QStringLiteral("Группа \"Группа A\" содержит записей: 3. Навсегда удалить можно только пустую группу."));
    try {
        ReplaceInDependents(*book, Read(5), 8);
        FAIL() << "replaced a group with members";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Группа \"Группа C\" содержит записей: 1. Заменить можно только пустую группу."));
    }
    EXPECT_EQ(Del(1), 0);
    EXPECT_EQ(Del(5), 0);
    // An empty group goes; a member removed for good no longer holds its
    // group.
    EXPECT_TRUE(PurgeRecord(*book, Read(8)));
    EXPECT_EQ(Del(8), 2);
    // X3 is the only member of group C, so it has to go before the group can.
    EXPECT_TRUE(PurgeRecord(*book, Read(6)));
    EXPECT_TRUE(PurgeRecord(*book, Read(5)));
    EXPECT_EQ(Del(5), 2);
}

TEST_F(ClerkGroups, a_group_with_members_is_not_folded_into_another_entry_and_an_empty_one_is)
{
    // Folds one duplicate into the receiver, with no SrcID-like values given for either row.
    const auto fold = [&](int receiver, int duplicate) {
        return ConsolidateRefs(*book, receiver, QVariant(), {{duplicate, QStringLiteral("Группа"), QVariant()}},
                               nullptr);
    };
    try {
        fold(7, 5);
        FAIL() << "folded a group with members";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Группа \"Группа C\" содержит записей: 1. Объединить можно только пустую группу."));
    }
    EXPECT_EQ(Del(5), 0);
    // A refused fold must leave no audit row behind either.
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT count(*) FROM LwTablesLink")).ValueAt(0, 0).toInt(), 0);
    EXPECT_TRUE(fold(7, 8));
    EXPECT_EQ(Del(8), 2);
}
