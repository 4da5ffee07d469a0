#pragma once

#include "libmain/db/equeryexception.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>

#include <functional>
#include <memory>

// An object made when it is first reached: a unique_ptr to the test, which
// does not pay for what it never uses. reset() and assignment work as on a
// unique_ptr and make nothing.
template <class T>
class MadeOnFirstUse {
public:
    explicit MadeOnFirstUse(std::function<std::unique_ptr<T>()> make) : make_(std::move(make)) {}
    T* get()
    {
        if (!made_) {
            made_ = true;
            object_ = make_();
        }
        return object_.get();
    }
    T* operator->() { return get(); }
    T& operator*() { return *get(); }
    void reset()
    {
        made_ = true;
        object_.reset();
    }
    MadeOnFirstUse& operator=(std::unique_ptr<T> object)
    {
        made_ = true;
        object_ = std::move(object);
        return *this;
    }

private:
    std::function<std::unique_ptr<T>()> make_;
    std::unique_ptr<T> object_;
    bool made_ = false;
};

// Two sessions of the program on one fresh database, "A" (the current one)
// and "B", with every message box and error window recorded. B and its query
// are made when a test first reaches them (b, qb): most tests use A alone,
// and every session costs the server a process of its own. A test that
// finds B by its name opens it first (UseB).
class TwoConnections : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousDialogs = SetDialogs(&dialogs);
        previousWindow = SetQueryErrorWindow([this](const EQueryException& e) { errorWindow << e.Message(); });
        a = Open(QStringLiteral("A"));
        previousCur = SetCurDatabase(a.get());
        qa = std::make_unique<TLwQuery>(QStringLiteral("A"));
    }
    void TearDown() override
    {
        qa.reset();
        qb.reset();
        SetCurDatabase(previousCur);
        SetQueryErrorWindow(previousWindow);
        SetDialogs(previousDialogs);
    }

    // A session on the test database; user: a login of its own instead of
    // the administrator.
    std::unique_ptr<TLwDatabase> Open(const QString& name, const QString& user = QString())
    {
        auto d = std::make_unique<TLwDatabase>();
        d->SetDatabaseName(name);
        d->ErrOnNoUsr = false;
        PgParams params = db.Params();
        if (!user.isEmpty())
            params[QStringLiteral("user")] = user;
        d->SetConnectParams(params);
        d->Open();
        return d;
    }
    void UseB() { b.get(); }
    // The server ends the process of a closed session a moment after its
    // client has gone: waits until the process has left the server's list
    // (at most 10 s, a server that hangs).
    void AwaitSessionEnd(int pid)
    {
        const QDeadlineTimer deadline(10000);
        while (admin.ExecParams(QStringLiteral("SELECT count(*)::int FROM pg_stat_get_activity($1::int)"), {pid})
                       .ValueAt(0, 0)
                       .toInt()
                   > 0
               && !deadline.hasExpired())
            QThread::msleep(10);
    }

    TestDatabase db;
    PgConnection& admin = db.Connection();
    RecordingDialogs dialogs;
    QStringList errorWindow;
    std::unique_ptr<TLwDatabase> a;
    MadeOnFirstUse<TLwDatabase> b{[this] { return Open(QStringLiteral("B")); }};
    std::unique_ptr<TLwQuery> qa;
    MadeOnFirstUse<TLwQuery> qb{[this] { return std::make_unique<TLwQuery>(b.get()); }};

private:
    IDialogs* previousDialogs = nullptr;
    TQueryErrorWindow previousWindow;
    TLwDatabase* previousCur = nullptr;
};
