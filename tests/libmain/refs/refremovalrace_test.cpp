/*
 * Races the removal of a reference entry in session A against another clerk who writes a row
 * pointing at it, and checks that whichever comes second sees the result of the first. The removal
 * is a purge or a fold into another entry, and Race runs it together with the clerk's statement
 * and returns the refusal the clerk got. A hook inside the removal's transaction lets the
 * statement start while the removal is still open. The same is done for groups and their members,
 * and a plain fixture without a race lists which writes are refused.
 */
#include "libmain/refs/customref.h"
#include "libmain/refs/refusage.h"

#include "tests/libmain/refs/clerkrace.h"
#include "tests/support/casenames.h"
#include "tests/support/ownedtables.h"

#include <functional>

namespace {

// A book with a moment inside its purge's transaction (after the entry is
// locked and its use counted, before it is marked removed).
template <class Book>
class TRaceBook : public Book {
public:
    using Book::Book;
    // The base class goes first, so the hook runs when its own preparation is done. An empty hook
    // is skipped, as calling an empty std::function would throw.
    void BeforeWrite(TTableRec* rec, int mode) override
    {
        Book::BeforeWrite(rec, mode);
        if (insideRemoval)
            insideRemoval();
    }
    // Handed to Race, which uses it when the removal goes first. A purge reaches it through
    // BeforeWrite, a fold through the progress callback in Remove.
    std::function<void()> insideRemoval;
};
using TRaceCities = TRaceBook<TTestSprRef>;
using TRaceGoods = TRaceBook<TTestGroupBook>;

// Purge removes the entry for good by itself; Fold moves its references to another entry and then
// removes it.
enum class Removal { Purge, Fold };
// The side that gets hold of the entry first; the other one has to wait for it.
enum class First { Writer, Removal };

struct RaceCase {
    const char* name;
    Removal removal;
    First first;
    bool writerRefused; // the clerk's order is refused
    int del;            // city 5's deletion mark afterwards
    const char* orders; // the orders' cities afterwards
};

// GoogleTest finds this overload by the argument's type and prints the case by name instead of
// dumping its bytes.
void PrintTo(const RaceCase& c, std::ostream* os)
{
    *os << c.name;
}

// City 5 is unused; city 1 takes its place when it is folded. The other
// clerk writes order 9 of city 5.
class RefRemovalRace : public ClerkRace, public ::testing::WithParamInterface<RaceCase> {
protected:
    // Address 1 names city 5 but is of kind 2, outside the dependency's condition, so it does not
    // count as a use. The writer is opened last, when the tables and the book are in place.
    void SetUp() override
    {
        ClerkRace::SetUp();
        AddCities(5);
        admin.Exec(CityUseTables(QStringLiteral("INSERT INTO orders VALUES (1, 1), (2, 2);"
                                                "INSERT INTO addresses VALUES (1, 2, 5)")));
        ReopenAsClerks({QStringLiteral("orders"), QStringLiteral("addresses")});
        book.reset(CreateRef<TRaceCities>(a->RefList, QStringLiteral("Cities"), QStringLiteral("Города")));
        OpenWriter();
    }
    void TearDown() override
    {
        // The book belongs to session A and must be gone before the base class closes down.
        book.reset();
        ClerkRace::TearDown();
    }

    // Runs the removal of city 5 in session A.
    bool Remove(Removal removal)
    {
        if (removal == Removal::Purge) {
            // PurgeRecord works on the record loaded in the book, so city 5 has to be located
            // first.
            EXPECT_TRUE(book->LocateCode(5));
            return PurgeRecord(*book, *book->Rec);
        }
        // The callback is called in the middle of the fold, which makes it the place for the hook;
        // returning true lets the fold go on.
        return ConsolidateRefs(*book, 1, QVariant(), {{5, QStringLiteral("Город 5"), QVariant()}},
                               [this](const QString&) {
                                   if (book->insideRemoval)
                                       book->insideRemoval();
                                   return true;
                               });
    }

    std::unique_ptr<TRaceCities> book;
};

} // namespace

TEST_P(RefRemovalRace, the_second_waits_for_the_first_and_no_order_is_left_on_a_removed_city)
{
    const RaceCase& c = GetParam();
    bool removed = false;
    // An empty result means that the order was written.
    const QString refusal = Race(c.first == First::Writer, QStringLiteral("INSERT INTO orders VALUES (9, 5)"),
                                 book->insideRemoval, [&] { removed = Remove(c.removal); });

    // A fold succeeds in both orders, because it can move a late order to city 1. A purge succeeds
    // just where the city ends with del 2; with an order in its way it has nowhere to move it.
    EXPECT_EQ(removed, c.removal == Removal::Fold || c.del == 2);
    if (c.writerRefused)
        EXPECT_EQ(refusal,
                  QStringLiteral("Запись справочника reference с кодом 5 удалена: ссылку на нее записать нельзя"));
    else
        EXPECT_EQ(refusal, QString());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT del FROM reference WHERE code=5")).toInt(), c.del);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(id || ':' || city, ',' ORDER BY id) FROM orders")),
              QString::fromUtf8(c.orders));
    // The rule behind all four cases: whoever wins, no order may point at a city removed for good.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM orders o JOIN reference r ON r.code = o.city"
                                    " WHERE r.del = 2")),
              QStringLiteral("0"));
    // A refused purge tells the user which column still uses the entry. The last message is read
    // because others may come before it, and the assertion keeps last() off an empty list.
    if (c.removal == Removal::Purge && c.del == 0) {
        ASSERT_FALSE(dialogs.MessageTexts().isEmpty());
        EXPECT_TRUE(dialogs.MessageTexts().last().contains(QStringLiteral("orders.city")))
            << dialogs.MessageTexts().last().toStdString();
    }
}

// With the writer first, order 9 is committed on city 5. The purge then counts it and gives up,
// leaving 9:5 and del 0, while the fold turns it into 9:1 and marks the city with del 2. With the
// removal first the order is refused, so orders 1 and 2 are all that remains.
INSTANTIATE_TEST_SUITE_P(Clerks, RefRemovalRace,
                         ::testing::Values(RaceCase{"purge_after_an_uncommitted_order_sees_it_and_is_refused",
                                                    Removal::Purge, First::Writer, false, 0, "1:1,2:2,9:5"},
                                           RaceCase{"an_order_during_a_purge_waits_and_is_refused", Removal::Purge,
                                                    First::Removal, true, 2, "1:1,2:2"},
                                           RaceCase{"fold_after_an_uncommitted_order_moves_it_to_the_receiver",
                                                    Removal::Fold, First::Writer, false, 2, "1:1,2:2,9:1"},
                                           RaceCase{"an_order_during_a_fold_waits_and_is_refused", Removal::Fold,
                                                    First::Removal, true, 2, "1:1,2:2"}),
                         PrintedCaseName());

namespace {

// What a writer of a referring column may still write.
struct WriteCase {
    const char* name;
    const char* statement; // run by the clerk
    const char* refusal;   // empty: written
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

// City 5 is marked deleted with del 1 and city 4 is removed for good with del 2; the cases depend
// on that difference. Order 2 already points at city 4.
class RefGuardWrites : public RefsTest, public ::testing::WithParamInterface<WriteCase> {
protected:
    void SetUp() override
    {
        RefsTest::SetUp();
        AddCities(3);
        AddRow(4, QStringLiteral("Cities"), QStringLiteral("C4"), QStringLiteral("Город 4"), 2);
        AddRow(5, QStringLiteral("Cities"), QStringLiteral("C5"), QStringLiteral("Город 5"), 1);
        // Order 2 was written before city 4 was removed for good.
        admin.Exec(CityUseTables(QStringLiteral("INSERT INTO orders VALUES (1, 1), (2, 4);"
                                                "INSERT INTO addresses VALUES (1, 1, 1)")));
        ReopenAsClerks({QStringLiteral("orders"), QStringLiteral("addresses")});
    }
};

} // namespace

TEST_P(RefGuardWrites, a_reference_to_an_entry_removed_for_good_is_refused_and_nothing_else)
{
    const WriteCase& c = GetParam();
    QString refusal;
    try {
        // The query must be closed before it is given a new statement.
        qb->Close();
        RunQueryLines(qb.get(), false, {QString::fromUtf8(c.statement)});
    } catch (const std::exception& e) {
        refusal = QString::fromUtf8(e.what());
    }
    // An empty refusal in the case means the statement has to succeed without any error. Otherwise
    // the error need just contain the given text, as the message goes on after it.
    if (*c.refusal == 0)
        EXPECT_EQ(refusal, QString());
    else
        EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.refusal))) << refusal.toStdString();
}

// Only a new reference to city 4 is refused. City 5 can still be used, key 99 is not checked for
// existence, and NULL refers to nothing. Order 2 may change its id since its city stays 4. An
// address on city 4 passes with kind 2 and is refused with kind 1.
INSTANTIATE_TEST_SUITE_P(
    Clerks, RefGuardWrites,
    ::testing::Values(WriteCase{"an_active_entry", "INSERT INTO orders VALUES (3, 2)", ""},
                      WriteCase{"an_entry_marked_deleted_only", "INSERT INTO orders VALUES (3, 5)", ""},
                      WriteCase{"an_entry_removed_for_good", "INSERT INTO orders VALUES (3, 4)",
                                "Запись справочника reference с кодом 4 удалена"},
                      WriteCase{"an_update_onto_an_entry_removed_for_good", "UPDATE orders SET city = 4 WHERE id = 1",
                                "Запись справочника reference с кодом 4 удалена"},
                      WriteCase{"an_update_that_keeps_an_old_reference", "UPDATE orders SET id = 7 WHERE id = 2", ""},
                      WriteCase{"a_key_no_entry_has", "INSERT INTO orders VALUES (3, 99)", ""},
                      WriteCase{"no_reference", "INSERT INTO orders VALUES (3, NULL)", ""},
                      WriteCase{"a_row_outside_the_dependencys_condition", "INSERT INTO addresses VALUES (2, 2, 4)",
                                ""},
                      WriteCase{"a_row_inside_the_dependencys_condition", "INSERT INTO addresses VALUES (2, 1, 4)",
                                "Запись справочника reference с кодом 4 удалена"}),
    PrintedCaseName());

namespace {

// Unlike RaceCase, the statement varies too, since a row gets into a group either by being
// inserted or by having its path changed.
struct GroupRaceCase {
    const char* name;
    Removal removal;
    First first;
    const char* statement; // the other clerk's, putting a row into group E
    bool removed;          // group E is removed for good
    const char* members;   // the codes under path \E\ afterwards
};

void PrintTo(const GroupRaceCase& c, std::ostream* os)
{
    *os << c.name;
}

// The groups of GroupBookRows and the empty group E (8), whose rows an order
// table uses; session A purges group E, or folds it into X9 (7), while
// another clerk puts a row into it: a new member, or X9 moved there.
class GroupMemberRace : public ClerkRace, public ::testing::WithParamInterface<GroupRaceCase> {
protected:
    void SetUp() override
    {
        ClerkRace::SetUp();
        admin.Exec(GroupBookTable());
        admin.Exec(GroupBookRows());
        // Group E lies at the top level, so its own path is a single backslash and its members
        // carry \E\. The LwDepend row is added outside the wrapped text, which covers the tables
        // alone.
        admin.Exec(
            TablesOwnedAsSchemaFileTables(QStringLiteral("INSERT INTO grpbook VALUES (8,'E','Пустая',0,'\\','*');"
                                                         "CREATE TABLE goodsorders (id int, goods int);"
                                                         "INSERT INTO goodsorders VALUES (1, 6)"))
            + QStringLiteral("INSERT INTO LwDepend VALUES ('grpbook', 'code', 'goodsorders', 'goods', NULL)"));
        ReopenAsClerks({QStringLiteral("grpbook"), QStringLiteral("goodsorders")});
        book.reset(CreateRef<TRaceGoods>(a->RefList, QStringLiteral("Goods"), QStringLiteral("Товары")));
        OpenWriter();
    }
    void TearDown() override
    {
        book.reset();
        ClerkRace::TearDown();
    }

    // The two removals report a refusal differently: a purge returns false after a message, while
    // a fold throws. The exception is caught here and its text kept in foldRefusal, so that both
    // give a plain bool to the test.
    bool Remove(Removal removal)
    {
        if (removal == Removal::Purge) {
            EXPECT_TRUE(book->LocateCode(8));
            return PurgeRecord(*book, *book->Rec);
        }
        try {
            return ConsolidateRefs(*book, 7, QVariant(), {{8, QStringLiteral("Пустая"), QVariant()}},
                                   [this](const QString&) {
                                       if (book->insideRemoval)
                                           book->insideRemoval();
                                       return true;
                                   });
        } catch (const Exception& e) {
            foldRefusal = e.Message();
            return false;
        }
    }

    std::unique_ptr<TRaceGoods> book;
    // Stays empty unless a fold was refused.
    QString foldRefusal;
};

// Each doubled backslash is one character in the statement, so the path is \E\, which places the
// row directly in group E.
constexpr const char* kNewMember = "INSERT INTO grpbook VALUES (9, 'X4', 'Изделие четыре', 0, '\\E\\', ' ')";
// Row 7 is also the receiver when E is folded, so in that case the receiver itself becomes a
// member of the group to be removed.
constexpr const char* kMovedIn = "UPDATE grpbook SET path = '\\E\\' WHERE code = 7";

} // namespace

TEST_P(GroupMemberRace, the_second_waits_for_the_first_and_no_member_is_left_under_a_removed_group)
{
    const GroupRaceCase& c = GetParam();
    bool removed = false;
    const QString refusal = Race(c.first == First::Writer, QString::fromUtf8(c.statement), book->insideRemoval,
                                 [&] { removed = Remove(c.removal); });

    EXPECT_EQ(removed, c.removed);
    // A refused removal must leave the group active with del 0, not half removed.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT del FROM grpbook WHERE code=8")).toInt(), c.removed ? 2 : 0);
    // string_agg over no rows gives NULL; COALESCE turns it into the empty text that the cases
    // without members expect.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COALESCE(string_agg(code::text, ',' ORDER BY code), '') FROM grpbook"
                                    " WHERE path = '\\E\\'")),
              QString::fromUtf8(c.members));
    // Where the group was removed, the removal came first, so the clerk is the one refused and
    // there is no message of the removal to check. The clerk's refusal names the group by its
    // cipher "E", the removal's own refusal by its name "Пустая".
    if (c.removed) {
        EXPECT_EQ(refusal, QStringLiteral("Группа \"E\" справочника grpbook удалена: записать в нее нельзя"));
        return;
    }
    EXPECT_EQ(refusal, QString());
    const QString what =
        c.removal == Removal::Purge ? QStringLiteral("Навсегда удалить") : QStringLiteral("Объединить");
    // The count of 1 is the row the clerk has just put in, as E was empty before; it proves that
    // the removal waited and counted again. For a purge the text ends "Навсегда удалить можно
    // только пустую группу."
    const QString expected = QStringLiteral("Группа \"Пустая\" содержит записей: 1. ") + what
                             + QStringLiteral(" можно только пустую группу.");
    if (c.removal == Removal::Purge) {
        ASSERT_FALSE(dialogs.MessageTexts().isEmpty());
        EXPECT_EQ(dialogs.MessageTexts().last(), expected);
    } else {
        EXPECT_EQ(foldRefusal, expected);
    }
}

// Writer first: the group keeps its new member, 9 when inserted or 7 when moved, and is not
// removed. Removal first: the group is gone and nothing lies under \E\. Unlike an order, a member
// is not carried over by a fold, so both kinds of removal refuse a group that is not empty.
INSTANTIATE_TEST_SUITE_P(Clerks, GroupMemberRace,
                         ::testing::Values(GroupRaceCase{"purge_after_an_uncommitted_member_counts_it_and_is_refused",
                                                         Removal::Purge, First::Writer, kNewMember, false, "9"},
                                           GroupRaceCase{"a_member_added_during_a_purge_waits_and_is_refused",
                                                         Removal::Purge, First::Removal, kNewMember, true, ""},
                                           GroupRaceCase{"a_row_moved_in_during_a_purge_waits_and_is_refused",
                                                         Removal::Purge, First::Removal, kMovedIn, true, ""},
                                           GroupRaceCase{"fold_after_an_uncommitted_move_counts_it_and_is_refused",
                                                         Removal::Fold, First::Writer, kMovedIn, false, "7"},
                                           GroupRaceCase{"a_member_added_during_a_fold_waits_and_is_refused",
                                                         Removal::Fold, First::Removal, kNewMember, true, ""}),
                         PrintedCaseName());
