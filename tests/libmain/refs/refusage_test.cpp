#include "libmain/refs/customref.h"
#include "libmain/refs/refusage.h"

#include "tests/libmain/refs/refsupport.h"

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
        for (int code = 1; code <= 5; ++code)
            AddRow(code, QStringLiteral("Cities"), QStringLiteral("C%1").arg(code),
                   QStringLiteral("Город %1").arg(code));
        admin.Exec(QStringLiteral("CREATE TABLE orders (id int, city int);"
                                  "CREATE TABLE addresses (id int, kind int, city int);"
                                  "INSERT INTO orders VALUES (1, 1), (2, 2), (3, NULL);"
                                  "INSERT INTO addresses VALUES (1, 1, 1), (2, 1, 3), (3, 2, 4);"
                                  "INSERT INTO LwDepend VALUES ('reference', 'code', 'orders', 'city', NULL),"
                                  " ('Reference', 'CODE', 'addresses', 'city', 'kind=1')"));
        book.reset(CreateRef<TTestSprRef>(a->RefList, QStringLiteral("Cities"), QStringLiteral("Города")));
    }

    QSet<int> Keys()
    {
        QSet<int> keys;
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
    EXPECT_EQ(Keys(), (QSet<int>{1, 2, 3}));
    book->DropDependTable();

    ASSERT_TRUE(book->CreateDependTable());
    book->FillDependTable(false);
    EXPECT_EQ(Keys(), (QSet<int>{4, 5}));
    book->DropDependTable();
}

TEST_F(RefUsage, a_row_used_by_two_tables_stays_used_while_either_still_refers_to_it)
{
    admin.Exec(QStringLiteral("DELETE FROM orders WHERE city=1"));
    ASSERT_TRUE(book->CreateDependTable());
    book->FillDependTable(false);
    EXPECT_FALSE(Keys().contains(1));
    book->DropDependTable();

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
    EXPECT_THROW(book->FillDependTable(false), EQueryException);
    book->DropDependTable();

    admin.Exec(QStringLiteral("DELETE FROM LwDepend WHERE DstTbl='nosuchtable';"
                              "INSERT INTO LwDepend VALUES ('reference', 'code', 'orders', 'city', 'nosuchcolumn=1')"));
    ASSERT_TRUE(book->CreateDependTable());
    EXPECT_THROW(book->FillDependTable(true), EQueryException);
    book->DropDependTable();
}

TEST_F(RefUsage, more_than_255_dependencies_are_all_checked)
{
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
    EXPECT_FALSE(book->CreateDependTable());
}

namespace {

// The replacement and purge of rows, on the cities above.
class RefReplace : public RefUsage {
protected:
    TTableRec& Read(int code)
    {
        EXPECT_TRUE(book->LocateCode(code));
        return *book->Rec;
    }
    QString Cities()
    {
        const PgResult r = admin.Exec(
            QStringLiteral("SELECT string_agg(COALESCE(city::text, '-'), ',' ORDER BY t, id) FROM"
                           " (SELECT 1 t, id, city FROM orders UNION ALL SELECT 2, id, city FROM addresses) x"));
        return r.ValueAt(0, 0).toString();
    }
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
    EXPECT_TRUE(IsOwnKey(rec, QStringLiteral("2")));
    EXPECT_FALSE(IsOwnKey(rec, 3));
    try {
        ReplaceInDependents(*book, rec, QStringLiteral("2"));
        FAIL() << "replaced by itself";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Запись на саму себя не меняем"));
    }
    EXPECT_EQ(Cities(), QStringLiteral("1,2,-,1,3,4"));
    EXPECT_EQ(Del(2), 0);
}

TEST_F(RefReplace, one_failing_dependent_table_leaves_every_table_and_the_old_row_unchanged)
{
    admin.Exec(QStringLiteral("CREATE TABLE guarded (city int CHECK (city <> 5));"
                              "INSERT INTO guarded VALUES (1);"
                              "INSERT INTO LwDepend VALUES ('reference', 'code', 'guarded', 'city', NULL)"));
    TTableRec& rec = Read(1);
    EXPECT_ANY_THROW(ReplaceInDependents(*book, rec, 5));
    EXPECT_EQ(Cities(), QStringLiteral("1,2,-,1,3,4"));
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT city FROM guarded")).ValueAt(0, 0).toInt(), 1);
    EXPECT_EQ(Del(1), 0);
    EXPECT_EQ(rec.FindField(QStringLiteral("del"))->GetAsInteger(), 0);
    // The session goes on: the next replacement works.
    admin.Exec(QStringLiteral("DELETE FROM LwDepend WHERE DstTbl='guarded'"));
    ReplaceInDependents(*book, rec, 5);
    EXPECT_EQ(Del(1), 2);
}

TEST_F(RefReplace, only_an_unused_row_is_purged)
{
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
