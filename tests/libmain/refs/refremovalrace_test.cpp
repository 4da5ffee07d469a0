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

// The cities book with a moment inside its purge's transaction (after the
// entry is locked and its use counted, before it is marked removed).
class TRaceCities : public TTestSprRef {
public:
    using TTestSprRef::TTestSprRef;
    void BeforeWrite(TTableRec* rec, int mode) override
    {
        TTestSprRef::BeforeWrite(rec, mode);
        if (insideRemoval)
            insideRemoval();
    }
    std::function<void()> insideRemoval;
};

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

// City 5 is unused; city 1 takes its place when it is folded. Session A (a
// clerk) purges or folds city 5 while another clerk, on a connection of his
// own, writes order 9 of city 5.
class RefRemovalRace : public RefsTest, public ::testing::WithParamInterface<RaceCase> {
protected:
    void SetUp() override
    {
        RefsTest::SetUp();
        AddCities(5);
        admin.Exec(CityUseTables(QStringLiteral("INSERT INTO orders VALUES (1, 1), (2, 2);"
                                                "INSERT INTO addresses VALUES (1, 2, 5)")));
        ReopenAsClerks({QStringLiteral("orders"), QStringLiteral("addresses")});
        book.reset(CreateRef<TRaceCities>(a->RefList, QStringLiteral("Cities"), QStringLiteral("Города")));
        removerPid = a->Connection().Exec(QStringLiteral("SELECT pg_backend_pid()")).ValueAt(0, 0).toInt();
        PgParams params = db.Params();
        params[QStringLiteral("user")] = clerkB->Name();
        writer.Open(params);
        writerPid = writer.Exec(QStringLiteral("SELECT pg_backend_pid()")).ValueAt(0, 0).toInt();
    }
    void TearDown() override
    {
        book.reset();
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
                QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = $1 AND wait_event_type = 'Lock'"), {pid});
            if (r.ValueAt(0, 0).toInt() > 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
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

    QString Scalar(const QString& sql) { return admin.Exec(sql).ValueAt(0, 0).toString(); }

    std::unique_ptr<TRaceCities> book;
    PgConnection writer;
    int removerPid = 0;
    int writerPid = 0;
};

} // namespace

TEST_P(RefRemovalRace, the_second_waits_for_the_first_and_no_order_is_left_on_a_removed_city)
{
    const RaceCase& c = GetParam();
    QString refusal;
    std::atomic<bool> removalDone{false};
    std::atomic<bool> writerDone{false};
    std::thread other;
    if (c.first == First::Writer) {
        // The clerk's order is written and not yet committed when the removal
        // starts; he commits once the removal waits for him.
        writer.Exec(QStringLiteral("BEGIN"));
        writer.Exec(QStringLiteral("INSERT INTO orders VALUES (9, 5)"));
        other = std::thread([&] {
            WaitUntilHeld(removerPid, removalDone);
            writer.Exec(QStringLiteral("COMMIT"));
        });
    } else {
        // The clerk writes his order while the removal is inside its
        // transaction; the removal goes on once the clerk waits for it.
        book->insideRemoval = [&] {
            if (other.joinable())
                return;
            other = std::thread([&] {
                try {
                    writer.Exec(QStringLiteral("INSERT INTO orders VALUES (9, 5)"));
                } catch (const EPgError& e) {
                    refusal = e.Primary();
                }
                writerDone = true;
            });
            WaitUntilHeld(writerPid, writerDone);
        };
    }
    const bool removed = Remove(c.removal);
    removalDone = true;
    if (other.joinable())
        other.join();

    EXPECT_EQ(removed, c.removal == Removal::Fold || c.del == 2);
    if (c.writerRefused)
        EXPECT_EQ(refusal, QStringLiteral("Запись справочника reference с кодом 5 удалена: ссылку на нее записать нельзя"));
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

INSTANTIATE_TEST_SUITE_P(
    Clerks, RefRemovalRace,
    ::testing::Values(
        RaceCase{"purge_after_an_uncommitted_order_sees_it_and_is_refused", Removal::Purge, First::Writer, false, 0,
                 "1:1,2:2,9:5"},
        RaceCase{"an_order_during_a_purge_waits_and_is_refused", Removal::Purge, First::Removal, true, 2, "1:1,2:2"},
        RaceCase{"fold_after_an_uncommitted_order_moves_it_to_the_receiver", Removal::Fold, First::Writer, false, 2,
                 "1:1,2:2,9:1"},
        RaceCase{"an_order_during_a_fold_waits_and_is_refused", Removal::Fold, First::Removal, true, 2, "1:1,2:2"}),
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
    ::testing::Values(
        WriteCase{"an_active_entry", "INSERT INTO orders VALUES (3, 2)", ""},
        WriteCase{"an_entry_marked_deleted_only", "INSERT INTO orders VALUES (3, 5)", ""},
        WriteCase{"an_entry_removed_for_good",
                  "INSERT INTO orders VALUES (3, 4)", "Запись справочника reference с кодом 4 удалена"},
        WriteCase{"an_update_onto_an_entry_removed_for_good",
                  "UPDATE orders SET city = 4 WHERE id = 1", "Запись справочника reference с кодом 4 удалена"},
        WriteCase{"an_update_that_keeps_an_old_reference", "UPDATE orders SET id = 7 WHERE id = 2", ""},
        WriteCase{"a_key_no_entry_has", "INSERT INTO orders VALUES (3, 99)", ""},
        WriteCase{"no_reference", "INSERT INTO orders VALUES (3, NULL)", ""},
        WriteCase{"a_row_outside_the_dependencys_condition", "INSERT INTO addresses VALUES (2, 2, 4)", ""},
        WriteCase{"a_row_inside_the_dependencys_condition",
                  "INSERT INTO addresses VALUES (2, 1, 4)", "Запись справочника reference с кодом 4 удалена"}),
    PrintedCaseName());
