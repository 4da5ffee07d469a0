/*
 * Folds duplicate rows of a reference book into a receiver row and checks the tables that refer to
 * them. The fixture gives sessions a and b a book each over the same cities, while admin lays out
 * the dependent tables, plants failing triggers and reads the outcome. Tests of a refused or
 * stopped fold take State() before the call and compare it afterwards, so that a half-done fold
 * shows as a different text. Several successful calls are compared with a full expected text
 * instead.
 */
#include "libmain/refs/customref.h"
#include "libmain/refs/refusage.h"

#include "tests/libmain/refs/refsupport.h"

namespace {

// Cities 1..5 used by orders and, for addresses of kind 1, by addresses;
// LwDepend also names a table and a column this database does not have.
class RefConsolidate : public RefsTest {
protected:
    void SetUp() override
    {
        RefsTest::SetUp();
        AddCities(5);
        // Order 4 has no city and address 2 is of kind 2, so folding cities 2 and 3 must leave
        // both alone. City 4 is used by address 3 alone and city 5 by nothing.
        admin.Exec(QStringLiteral("CREATE TABLE orders (id int, city int);"
                                  "CREATE TABLE addresses (id int, kind int, city int);"
                                  "INSERT INTO orders VALUES (1, 1), (2, 2), (3, 3), (4, NULL);"
                                  "INSERT INTO addresses VALUES (1, 1, 2), (2, 2, 3), (3, 1, 4);"
                                  "INSERT INTO LwDepend VALUES ('reference', 'code', 'orders', 'city', NULL),"
                                  " ('reference', 'code', 'addresses', 'city', 'kind=1'),"
                                  " ('reference', 'code', 'ghosts', 'city', NULL),"
                                  " ('reference', 'code', 'orders', 'nosuchcolumn', NULL)"));
        ReopenAsClerks({QStringLiteral("orders"), QStringLiteral("addresses")});
        // Each book hangs on the RefList of its own session, so both are made after
        // ReopenAsClerks; bookB sees the same rows through another user's session.
        book.reset(CreateRef<TTestSprRef>(a->RefList, QStringLiteral("Cities"), QStringLiteral("Города")));
        bookB.reset(CreateRef<TTestSprRef>(b->RefList, QStringLiteral("Cities"), QStringLiteral("Города")));
    }
    void TearDown() override
    {
        // The books go before the base class tears down what they were created on.
        bookB.reset();
        book.reset();
        RefsTest::TearDown();
    }

    // Everything a consolidation may change, as one text.
    QString State()
    {
        // string_agg skips NULLs, so an order without a city is written as '-' to keep its place
        // in the list. The ORDER BY clauses make two texts comparable. For cities the parts are
        // code, shifr, name and del; the last number counts the link rows, 0 until something is
        // folded.
        return admin
            .Exec(QStringLiteral(
                "SELECT (SELECT string_agg(COALESCE(city::text, '-'), ',' ORDER BY id) FROM orders) || ' | ' ||"
                " (SELECT string_agg(city::text, ',' ORDER BY id) FROM addresses) || ' | ' ||"
                " (SELECT string_agg(code || ':' || shifr || ':' || name || ':' || del, ',' ORDER BY code)"
                "  FROM reference) || ' | ' || (SELECT count(*) FROM LwTablesLink)"))
            .ValueAt(0, 0)
            .toString();
    }
    // The text of a duplicate is what the progress line shows after its code, as in "(Код: 2)
    // Город 2".
    QList<TRefDuplicate> Duplicates(std::initializer_list<int> codes)
    {
        QList<TRefDuplicate> list;
        for (int code : codes)
            list.append({code, QStringLiteral("Город %1").arg(code), QVariant()});
        return list;
    }

    std::unique_ptr<TCustomRef> book;
    std::unique_ptr<TCustomRef> bookB;
};

} // namespace

TEST_F(RefConsolidate, dependencies_naming_a_missing_table_or_column_are_left_out)
{
    // Of the four LwDepend rows two survive. The one for orders was inserted first but comes back
    // second, so the checks by index also pin the order of the result.
    const QList<TDependItem> deps = ExistingDependencies(*book);
    ASSERT_EQ(deps.size(), 2);
    EXPECT_EQ(deps[0].DstTbl, QStringLiteral("addresses"));
    EXPECT_EQ(deps[0].DstWhere, QStringLiteral("kind=1"));
    EXPECT_EQ(deps[1].DstTbl, QStringLiteral("orders"));
    EXPECT_EQ(deps[1].DstCol, QStringLiteral("city"));
}

TEST_F(RefConsolidate, two_duplicates_move_every_reference_to_the_receiver_are_marked_removed_and_audited)
{
    QStringList progress;
    // Orders 2 and 3 turn from cities 2 and 3 to city 1, which gives 1,1,1 and the untouched NULL.
    // Address 1 goes from 2 to 1, address 3 keeps city 4. Rows 2 and 3 stay in the table with del
    // 2, and one link row is added for each of them.
    EXPECT_TRUE(ConsolidateRefs(*book, 1, QVariant(), Duplicates({2, 3}), [&](const QString& line) {
        progress << line;
        return true;
    }));
    EXPECT_EQ(progress, (QStringList{QStringLiteral("(Код: 2) Город 2"), QStringLiteral("(Код: 3) Город 3")}));
    // The address of kind 2 is outside the dependency's condition.
    EXPECT_EQ(State(), QStringLiteral("1,1,1,- | 1,3,4 | 1:C1:Город 1:0,2:C2:Город 2:2,3:C3:Город 3:2,"
                                      "4:C4:Город 4:0,5:C5:Город 5:0 | 2"));
    // The audit names the user of session a, because the fold ran through the book made on it.
    const QString user = QString::number(a->UserCode());
    EXPECT_EQ(AuditLines(admin), (QStringList{QStringLiteral("reference:2->reference:1 by ") + user + " now",
                                              QStringLiteral("reference:3->reference:1 by ") + user + " now"}));
}

TEST_F(RefConsolidate, a_failing_second_dependent_update_leaves_every_table_as_before)
{
    // The trigger raises on the first order row updated. Since addresses stands before orders in
    // the dependency list, this puts the failure at the second dependent table, and the comparison
    // below would show an address left moved.
    admin.Exec(QStringLiteral(
        "CREATE FUNCTION refuse_orders() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN RAISE EXCEPTION 'orders are closed'; END $$;"
        "CREATE TRIGGER refuse_orders BEFORE UPDATE ON orders FOR EACH ROW EXECUTE FUNCTION refuse_orders()"));
    const QString before = State();
    EXPECT_ANY_THROW(ConsolidateRefs(*book, 1, QVariant(), Duplicates({2, 3}), nullptr));
    EXPECT_EQ(State(), before);
    // The session goes on: once the table is open again the same works.
    admin.Exec(QStringLiteral("DROP TRIGGER refuse_orders ON orders"));
    EXPECT_TRUE(ConsolidateRefs(*book, 1, QVariant(), Duplicates({2, 3}), nullptr));
    EXPECT_NE(State(), before);
}

TEST_F(RefConsolidate, stopping_at_the_second_duplicate_changes_nothing)
{
    const QString before = State();
    int shown = 0;
    // The callback answers 1 < 2, true, for city 2 and 2 < 2, false, for city 3. Stopping is
    // reported by a false result, not an exception, and city 2 must be as untouched as city 3.
    EXPECT_FALSE(
        ConsolidateRefs(*book, 1, QVariant(), Duplicates({2, 3}), [&](const QString&) { return ++shown < 2; }));
    EXPECT_EQ(State(), before);
}

TEST_F(RefConsolidate, a_duplicate_another_user_folded_first_is_refused_and_nothing_changes)
{
    // City 2 is folded through session a first, so session b meets a row that has changed since
    // its book was created.
    EXPECT_TRUE(ConsolidateRefs(*book, 1, QVariant(), Duplicates({2}), nullptr));
    const QString after = State();
    try {
        // City 3 stands first and could be folded; the refusal of city 2 must leave it alone as
        // well, which the last comparison proves.
        ConsolidateRefs(*bookB, 4, QVariant(), Duplicates({3, 2}), nullptr);
        FAIL() << "folded a removed row";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Запись (Код: 2) уже удалена"));
    }
    // Nor into a receiver removed meanwhile.
    EXPECT_THROW(ConsolidateRefs(*bookB, 2, QVariant(), Duplicates({5}), nullptr), Exception);
    // A row cannot be folded into itself: that would mark the receiver removed.
    EXPECT_THROW(ConsolidateRefs(*bookB, 3, QVariant(), Duplicates({3}), nullptr), Exception);
    EXPECT_EQ(State(), after);
}

TEST_F(RefConsolidate, a_book_without_a_del_column_loses_its_duplicates)
{
    // A minimal book over a table whose columns are code, shifr and name. With no del column there
    // is nothing to mark, so a folded row has to be deleted.
    class TNoDelBook : public TRefClass {
    public:
        using TRefClass::TRefClass;
        TTableRec* CreateRec() override
        {
            return new TTableRec(GetDatabaseName(), QStringLiteral("towns"), QStringLiteral("code"),
                                 QStringLiteral("code"));
        }
        void SetupColumns() override
        {
            for (const char* role : {"shifr", "name"})
                MapColumn(QString::fromLatin1(role), QString::fromLatin1(role));
            Alias = QStringLiteral("T");
        }
    };
    // The sessions were already reopened in SetUp, so the rights on these two tables are granted
    // here by hand. DELETE on towns is needed because the duplicate's row goes away.
    admin.Exec(QStringLiteral("CREATE TABLE towns (code int PRIMARY KEY, shifr varchar(20), name varchar(60));"
                              "GRANT SELECT, INSERT, UPDATE, DELETE ON towns TO lw_users;"
                              "INSERT INTO towns VALUES (1, 'T1', 'Один'), (2, 'T2', 'Два');"
                              "CREATE TABLE trips (id int, town int); GRANT SELECT, UPDATE ON trips TO lw_users;"
                              "INSERT INTO trips VALUES (1, 2), (2, 1);"
                              "INSERT INTO LwDepend VALUES ('towns', 'code', 'trips', 'town', NULL)"));
    std::unique_ptr<TCustomRef> towns(
        CreateRef<TNoDelBook>(a->RefList, QStringLiteral("Towns"), QStringLiteral("Города")));
    EXPECT_TRUE(ConsolidateRefs(*towns, 1, QVariant(), {{2, QStringLiteral("Два"), QVariant()}}, nullptr));
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT string_agg(code::text, ',') FROM towns")).ValueAt(0, 0).toString(),
              QStringLiteral("1"));
    // Trip 1 moved from town 2 to town 1, and trip 2 was there already.
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT string_agg(town::text, ',' ORDER BY id) FROM trips"))
                  .ValueAt(0, 0)
                  .toString(),
              QStringLiteral("1,1"));
}

TEST_F(RefConsolidate, merging_fields_copies_only_the_chosen_values_all_or_none)
{
    // Each pair gives a field and the code of the row its value comes from. Row 1 takes the name
    // of row 3 and keeps its own shifr; row 3 stays active, no order moves and no link is written.
    MergeRefFields(*book, 1, {{QStringLiteral("name"), 3}});
    EXPECT_EQ(State(), QStringLiteral("1,2,3,- | 2,3,4 | 1:C1:Город 3:0,2:C2:Город 2:0,3:C3:Город 3:0,"
                                      "4:C4:Город 4:0,5:C5:Город 5:0 | 0"));
    admin.Exec(QStringLiteral(
        "CREATE FUNCTION refuse_name() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN IF NEW.name = 'Город 5' THEN RAISE EXCEPTION 'no'; END IF; RETURN NEW; END $$;"
        "CREATE TRIGGER refuse_name BEFORE UPDATE ON reference FOR EACH ROW EXECUTE FUNCTION refuse_name()"));
    const QString before = State();
    // The shifr of row 4 would be accepted, but the name from row 5 trips the trigger, so neither
    // may remain. The next call does the same with a field the book does not have.
    EXPECT_ANY_THROW(MergeRefFields(*book, 1, {{QStringLiteral("shifr"), 4}, {QStringLiteral("name"), 5}}));
    EXPECT_THROW(MergeRefFields(*book, 1, {{QStringLiteral("shifr"), 4}, {QStringLiteral("nosuch"), 5}}), Exception);
    EXPECT_EQ(State(), before);
}

TEST_F(RefConsolidate, the_values_a_fold_takes_from_its_duplicates_come_in_with_it_or_not_at_all)
{
    // Only a row that is folded can give its values.
    const QString before = State();
    // Row 4 exists but is not among the duplicates, which are just row 2.
    EXPECT_THROW(ConsolidateRefs(*book, 1, QVariant(), Duplicates({2}), nullptr, {{QStringLiteral("name"), 4}}),
                 Exception);
    EXPECT_EQ(State(), before);

    // A fold that fails takes no value either.
    admin.Exec(QStringLiteral(
        "CREATE FUNCTION refuse_three() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN IF OLD.city = 3 THEN RAISE EXCEPTION 'no'; END IF; RETURN NEW; END $$;"
        "CREATE TRIGGER refuse_three BEFORE UPDATE ON orders FOR EACH ROW EXECUTE FUNCTION refuse_three()"));
    // City 2 folds without trouble and order 3 then refuses to leave city 3. The name asked from
    // row 2 must not stay on row 1 either.
    EXPECT_ANY_THROW(ConsolidateRefs(*book, 1, QVariant(), Duplicates({2, 3}), nullptr, {{QStringLiteral("name"), 2}}));
    EXPECT_EQ(State(), before);

    admin.Exec(QStringLiteral("DROP TRIGGER refuse_three ON orders"));
    // Two fields come from two different duplicates: row 1 ends as C3 with the name "Город 2",
    // while rows 2 and 3 keep their own values and get del 2.
    EXPECT_TRUE(ConsolidateRefs(*book, 1, QVariant(), Duplicates({2, 3}), nullptr,
                                {{QStringLiteral("shifr"), 3}, {QStringLiteral("name"), 2}}));
    EXPECT_EQ(State(), QStringLiteral("1,1,1,- | 1,3,4 | 1:C3:Город 2:0,2:C2:Город 2:2,3:C3:Город 3:2,"
                                      "4:C4:Город 4:0,5:C5:Город 5:0 | 2"));
}
