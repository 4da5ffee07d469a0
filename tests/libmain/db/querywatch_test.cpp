#include "libmain/db/querywatch.h"

#include "libmain/db/queryrec.h"
#include "tests/libmain/db/twoconnections.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace {

// What the watcher of a test heard, in order.
QStringList g_heard;

void HeardBefore(const TLwQuery& query, const TQueryRec& context)
{
    g_heard << QStringLiteral("before %1 [%2/%3/%4]")
                   .arg(query.SqlText().trimmed(), context.Kind, context.Name, context.Action);
}

void HeardFailed(const TLwQuery&, const QString& message)
{
    g_heard << (message.contains(QStringLiteral("no_such_table")) ? QStringLiteral("failed naming the table")
                                                                  : QStringLiteral("failed: ") + message);
}

void HeardAfter(const TLwQuery& query)
{
    g_heard << QStringLiteral("after %1").arg(query.SqlText().trimmed());
}

// Statements through the query wrapper on the real server, with the test's
// own watcher in place of the program's (the SQL monitor's) and the program's
// put back afterwards.
class QueryWatch : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        g_heard.clear();
        QueryRec().Clear();
    }
    void TearDown() override
    {
        SetQueryWatcher(saved);
        QueryRec().Clear();
        TwoConnections::TearDown();
    }
    void Watch()
    {
        TQueryWatcher watcher;
        watcher.Before = &HeardBefore;
        watcher.Failed = &HeardFailed;
        watcher.After = &HeardAfter;
        SetQueryWatcher(watcher);
    }
    // open: a result is read (the wrapper opens); else the statement is
    // executed. Both roads are watched.
    void Run(const QString& sql, bool open = true)
    {
        qa->SetSqlText(sql);
        RunQuery(qa.get(), open);
        qa->Close();
    }

    TQueryWatcher saved = SetQueryWatcher(TQueryWatcher());
};

TEST_F(QueryWatch, the_watcher_hears_each_statement_with_its_callers_context_before_and_after)
{
    Watch();
    {
        TQueryContext context(QStringLiteral("TableRec"), QStringLiteral("Emp"), QStringLiteral("Добавление"));
        Run(QStringLiteral("SELECT 1"));
    }
    Run(QStringLiteral("SELECT 2"), false);
    EXPECT_EQ(g_heard, QStringList({QStringLiteral("before SELECT 1 [TableRec/Emp/Добавление]"),
                                    QStringLiteral("after SELECT 1"), QStringLiteral("before SELECT 2 [//]"),
                                    QStringLiteral("after SELECT 2")}));
}

TEST_F(QueryWatch, a_failed_statement_is_told_with_the_servers_message_and_never_as_finished)
{
    Watch();
    EXPECT_THROW(Run(QStringLiteral("SELECT * FROM no_such_table")), EQueryException);
    EXPECT_EQ(g_heard, QStringList({QStringLiteral("before SELECT * FROM no_such_table"
                                                   " [//]"),
                                    QStringLiteral("failed naming the table")}));
}

TEST_F(QueryWatch, without_a_watcher_statements_are_still_counted_and_take_their_callers_context)
{
    const quint64 before = QueryStatementCount();
    QueryRec() = TQueryRec{QStringLiteral("TableRec"), QStringLiteral("Emp"), QStringLiteral("Удаление")};
    Run(QStringLiteral("SELECT 1"));
    EXPECT_EQ(QueryStatementCount() - before, 1u);
    // The context belonged to that statement: the next one starts without it.
    EXPECT_TRUE(QueryRec().IsEmpty());
    EXPECT_TRUE(g_heard.isEmpty());
}

// The wait cursor is the windows': a statement that a calculation's worker
// runs on a thread of its own must not touch it while the windows' thread
// may be changing it (two threads pushing and popping the application's
// cursors at once corrupt them).
TEST_F(QueryWatch, only_statements_of_the_main_thread_show_the_wait_cursor)
{
    std::mutex lock;
    QStringList shown;
    const TSqlWaitCursor previous = SetSqlWaitCursor([&](bool busy) {
        const std::lock_guard guard(lock);
        shown << (InMainThread() ? QStringLiteral("main ") : QStringLiteral("worker "))
                     + (busy ? QStringLiteral("busy") : QStringLiteral("idle"));
    });
    std::thread worker([this] { Run(QStringLiteral("SELECT 1")); });
    worker.join();
    Run(QStringLiteral("SELECT 2"));
    SetSqlWaitCursor(previous);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("main busy"), QStringLiteral("main idle")}));
}

} // namespace
