#pragma once

#include "platform/pg/pgerror.h"
#include "tests/libmain/refs/refsupport.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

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
