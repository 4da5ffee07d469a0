#include "libmain/books/railrefs.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/refusage.h"

#include "platform/pg/pgerror.h"
#include "tests/libmain/refs/refsupport.h"
#include "tests/support/casenames.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// A book with a moment inside its purge's transaction (after the entry is
// locked and its use counted, before it is marked removed).
template <class Book>
class TRaceBook : public Book {
public:
    using Book::Book;
    void BeforeWrite(TTableRec* rec, int mode) override
    {
        Book::BeforeWrite(rec, mode);
        if (insideRemoval)
            insideRemoval();
    }
    std::function<void()> insideRemoval;
};
using TRaceCities = TRaceBook<TTestSprRef>;
using TRaceGoods = TRaceBook<TTestGroupBook>;

enum class Removal { Purge, Fold };
enum class First { Writer, Removal };

struct RaceCase {
    const char* name;
    Removal removal;
    First first;
    bool writerRefused; // the clerk's order is refused
    int del;            // city 5's deletion mark afterwards
    const char* orders; // the orders' cities afterwards
};

void PrintTo(const RaceCase& c, std::ostream* os)
{
    *os << c.name;
}

// Session A (a clerk) removes a book's entry while another clerk, on a
// connection of his own, writes a row that needs it.
class ClerkRace : public RefsTest {
protected:
    // After the test's tables are made and given to the clerks.
    void OpenWriter()
    {
        removerPid = a->Connection().Exec(QStringLiteral("SELECT pg_backend_pid()")).ValueAt(0, 0).toInt();
        PgParams params = db.Params();
        params[QStringLiteral("user")] = clerkB->Name();
        writer.Open(params);
        writerPid = writer.Exec(QStringLiteral("SELECT pg_backend_pid()")).ValueAt(0, 0).toInt();
    }
    void TearDown() override
    {
        writer.Close();
        RefsTest::TearDown();
    }

    // Waits, on a connection of its own, until the session is held by a
    // lock, or until done is set (it will never be held then).
    void WaitUntilHeld(int pid, const std::atomic<bool>& done)
    {
        PgConnection watcher;
        watcher.Open(db.Params());
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done && std::chrono::steady_clock::now() < limit) {
            const PgResult r = watcher.ExecParams(
                QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = $1 AND wait_event_type = 'Lock'"),
                {pid});
            if (r.ValueAt(0, 0).toInt() > 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Runs remove in session A with the clerk's statement either written
    // and not yet committed before it (committed once the removal waits for
    // him), or written from inside the removal's transaction (the removal
    // goes on once the clerk waits for it; inside is the hook the removal
    // calls there). Gives the server's refusal of the clerk's statement.
    QString Race(bool writerFirst, const QString& statement, std::function<void()>& inside,
                 const std::function<void()>& remove)
    {
        QString refusal;
        std::atomic<bool> removalDone{false};
        std::atomic<bool> writerDone{false};
        std::thread other;
        if (writerFirst) {
            writer.Exec(QStringLiteral("BEGIN"));
            writer.Exec(statement);
            other = std::thread([&] {
                WaitUntilHeld(removerPid, removalDone);
                writer.Exec(QStringLiteral("COMMIT"));
            });
        } else {
            inside = [&] {
                if (other.joinable())
                    return;
                other = std::thread([&] {
                    try {
                        writer.Exec(statement);
                    } catch (const EPgError& e) {
                        refusal = e.Primary();
                    }
                    writerDone = true;
                });
                WaitUntilHeld(writerPid, writerDone);
            };
        }
        remove();
        removalDone = true;
        if (other.joinable())
            other.join();
        inside = nullptr;
        return refusal;
    }

    QString Scalar(const QString& sql) { return admin.Exec(sql).ValueAt(0, 0).toString(); }

    PgConnection writer;
    int removerPid = 0;
    int writerPid = 0;
};

// City 5 is unused; city 1 takes its place when it is folded. The other
// clerk writes order 9 of city 5.
class RefRemovalRace : public ClerkRace, public ::testing::WithParamInterface<RaceCase> {
protected:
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
        book.reset();
        ClerkRace::TearDown();
    }

    // Runs the removal of city 5 in session A.
    bool Remove(Removal removal)
    {
        if (removal == Removal::Purge) {
            EXPECT_TRUE(book->LocateCode(5));
            return PurgeRecord(*book, *book->Rec);
        }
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
    const QString refusal = Race(c.first == First::Writer, QStringLiteral("INSERT INTO orders VALUES (9, 5)"),
                                 book->insideRemoval, [&] { removed = Remove(c.removal); });

    EXPECT_EQ(removed, c.removal == Removal::Fold || c.del == 2);
    if (c.writerRefused)
        EXPECT_EQ(refusal,
                  QStringLiteral("Запись справочника reference с кодом 5 удалена: ссылку на нее записать нельзя"));
    else
        EXPECT_EQ(refusal, QString());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT del FROM reference WHERE code=5")).toInt(), c.del);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(id || ':' || city, ',' ORDER BY id) FROM orders")),
              QString::fromUtf8(c.orders));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM orders o JOIN reference r ON r.code = o.city"
                                    " WHERE r.del = 2")),
              QStringLiteral("0"));
    if (c.removal == Removal::Purge && c.del == 0) {
        ASSERT_FALSE(dialogs.MessageTexts().isEmpty());
        EXPECT_TRUE(dialogs.MessageTexts().last().contains(QStringLiteral("orders.city")))
            << dialogs.MessageTexts().last().toStdString();
    }
}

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
        qb->Close();
        RunQueryLines(qb.get(), false, {QString::fromUtf8(c.statement)});
    } catch (const std::exception& e) {
        refusal = QString::fromUtf8(e.what());
    }
    if (*c.refusal == 0)
        EXPECT_EQ(refusal, QString());
    else
        EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.refusal))) << refusal.toStdString();
}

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
        admin.Exec(QStringLiteral("INSERT INTO grpbook VALUES (8,'E','Пустая',0,'\\','*');"
                                  "CREATE TABLE goodsorders (id int, goods int); INSERT INTO goodsorders VALUES (1, 6);"
                                  "INSERT INTO LwDepend VALUES ('grpbook', 'code', 'goodsorders', 'goods', NULL)"));
        ReopenAsClerks({QStringLiteral("grpbook"), QStringLiteral("goodsorders")});
        book.reset(CreateRef<TRaceGoods>(a->RefList, QStringLiteral("Goods"), QStringLiteral("Товары")));
        OpenWriter();
    }
    void TearDown() override
    {
        book.reset();
        ClerkRace::TearDown();
    }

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
    QString foldRefusal;
};

constexpr const char* kNewMember = "INSERT INTO grpbook VALUES (9, 'X4', 'Изделие четыре', 0, '\\E\\', ' ')";
constexpr const char* kMovedIn = "UPDATE grpbook SET path = '\\E\\' WHERE code = 7";

} // namespace

TEST_P(GroupMemberRace, the_second_waits_for_the_first_and_no_member_is_left_under_a_removed_group)
{
    const GroupRaceCase& c = GetParam();
    bool removed = false;
    const QString refusal = Race(c.first == First::Writer, QString::fromUtf8(c.statement), book->insideRemoval,
                                 [&] { removed = Remove(c.removal); });

    EXPECT_EQ(removed, c.removed);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT del FROM grpbook WHERE code=8")).toInt(), c.removed ? 2 : 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COALESCE(string_agg(code::text, ',' ORDER BY code), '') FROM grpbook"
                                    " WHERE path = '\\E\\'")),
              QString::fromUtf8(c.members));
    if (c.removed) {
        EXPECT_EQ(refusal, QStringLiteral("Группа \"E\" справочника grpbook удалена: записать в нее нельзя"));
        return;
    }
    EXPECT_EQ(refusal, QString());
    const QString what =
        c.removal == Removal::Purge ? QStringLiteral("Навсегда удалить") : QStringLiteral("Объединить");
    const QString expected = QStringLiteral("Группа \"Пустая\" содержит записей: 1. ") + what
                             + QStringLiteral(" можно только пустую группу.");
    if (c.removal == Removal::Purge) {
        ASSERT_FALSE(dialogs.MessageTexts().isEmpty());
        EXPECT_EQ(dialogs.MessageTexts().last(), expected);
    } else {
        EXPECT_EQ(foldRefusal, expected);
    }
}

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

namespace {

struct StationRaceCase {
    const char* name;
    First first;
    const char* statement; // the other clerk's, naming station 1
};

void PrintTo(const StationRaceCase& c, std::ostream* os)
{
    *os << c.name;
}

// Railway stations are deleted, not marked: station 1, linked to firm 10,
// goes while another clerk links firm 11 to it or makes it that firm's own
// station.
class StationRace : public ClerkRace, public ::testing::WithParamInterface<StationRaceCase> {
protected:
    void SetUp() override
    {
        ClerkRace::SetUp();
        admin.Exec(QStringLiteral("INSERT INTO RefRWS (Id, Name) VALUES (1, 'Обь'), (2, 'Тайга');"
                                  "INSERT INTO Firm (code, name, DefRWS) VALUES (10, 'Ромашка', 1), (11, 'Лютик', 2);"
                                  "INSERT INTO RefFirmRWS (FrmCode, RWSCode) VALUES (10, 1);"
                                  "INSERT INTO LwDepend VALUES ('RefRWS', 'Id', 'RefFirmRWS', 'RWSCode', NULL),"
                                  " ('RefRWS', 'Id', 'Firm', 'DefRWS', NULL)"));
        ReopenAsClerks({});
        OpenWriter();
    }
};

} // namespace

TEST_P(StationRace, the_second_waits_for_the_first_and_nothing_is_left_naming_the_deleted_station)
{
    const StationRaceCase& c = GetParam();
    TRefRWSTable station(QStringLiteral("A"));
    bool deleted = false;
    std::function<void()> inside;
    const QString refusal = Race(c.first == First::Writer, QString::fromUtf8(c.statement), inside, [&] {
        PgTransaction transaction(a->Connection());
        deleted = station.DeleteByKey(1);
        if (inside)
            inside();
        transaction.Commit();
    });

    EXPECT_TRUE(deleted);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM RefRWS WHERE Id = 1")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM RefFirmRWS WHERE RWSCode = 1")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM Firm WHERE DefRWS = 1")), QStringLiteral("0"));
    if (c.first == First::Removal)
        EXPECT_EQ(refusal,
                  QStringLiteral("Запись справочника RefRWS с кодом 1 удалена: ссылку на нее записать нельзя"));
    else
        EXPECT_EQ(refusal, QString());
}

INSTANTIATE_TEST_SUITE_P(
    Clerks, StationRace,
    ::testing::Values(StationRaceCase{"a_link_written_before_the_delete_goes_with_the_station", First::Writer,
                                      "INSERT INTO RefFirmRWS (FrmCode, RWSCode) VALUES (11, 1)"},
                      StationRaceCase{"a_firms_own_station_set_before_the_delete_is_cleared", First::Writer,
                                      "UPDATE Firm SET DefRWS = 1 WHERE code = 11"},
                      StationRaceCase{"a_link_written_during_the_delete_waits_and_is_refused", First::Removal,
                                      "INSERT INTO RefFirmRWS (FrmCode, RWSCode) VALUES (11, 1)"},
                      StationRaceCase{"a_firms_own_station_set_during_the_delete_waits_and_is_refused", First::Removal,
                                      "UPDATE Firm SET DefRWS = 1 WHERE code = 11"}),
    PrintedCaseName());
