/*
 * Gives each message test a PostgreSQL database with two logins, an open session for each and
 * listener threads started on demand. SetUp adds the users before it opens their sessions; a test
 * then calls Listen, sends through one session and lets WaitFor run the event loop until the
 * result shows. TearDown stops the threads and resets the message list, which outlives a single
 * test.
 */
#pragma once

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/messages/messagelist.h"
#include "libmain/messages/messagethread.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testrole.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Two clerks of one database, each with his own session as a program has
// it: Anna (code 11) sends, Boris (code 12) receives.
class MessageFixture : public ::testing::Test {
protected:
    static constexpr int kAnna = 11;
    static constexpr int kBoris = 12;
    // What no test should wait longer for, on a loaded machine.
    static constexpr int kBound = 60000;

    void SetUp() override
    {
        db_.Connection().ExecParams(
            QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, ShrName, Comm) VALUES "
                           "(11, $1, 'anna', 'Анна Петрова'), (12, $2, 'boris', 'Борис Д''Артаньян')"),
            {anna_.Name(), boris_.Name()});
        Connect(annaDb_, QStringLiteral("MesAnna"), anna_.Name());
        Connect(borisDb_, QStringLiteral("MesBoris"), boris_.Name());
        GetMessageList().Clear();
    }
    void TearDown() override
    {
        // Threads are stopped before they are destroyed, since destroying a QThread that still
        // runs aborts the process.
        for (auto& l : listeners_)
            l->Stop();
        listeners_.clear();
        GetMessageList().Clear();
        GetMessageList().OnFilter = nullptr;
        GetMessageList().AllowSkip = false;
    }

    static void Connect(TLwDatabase& db, const QString& name, const QString& login, const PgParams& params)
    {
        db.SetDatabaseName(name);
        db.UsrExist = true;
        PgParams p = params;
        p[QStringLiteral("user")] = login;
        db.SetConnectParams(p);
        db.Open();
    }
    void Connect(TLwDatabase& db, const QString& name, const QString& login) { Connect(db, name, login, db_.Params()); }

    TListenerSettings SettingsOf(TLwDatabase& db, const QString& arm)
    {
        TListenerSettings s;
        s.Params = db.Params();
        s.Params[QStringLiteral("user")] =
            db.LoginName().isEmpty() ? db.Params().value(QStringLiteral("user")) : db.LoginName();
        s.Arm = arm;
        s.UserCode = db.UserCode();
        s.ParentSpid = db.Spid;
        s.ParentLoginTime = db.LoginTime;
        s.ReconnectDelayMs = 50;
        return s;
    }

    // A started listener of the user, registered.
    TMessageThread& Listen(TLwDatabase& db, const QString& arm)
    {
        // The vector holds pointers, so the reference returned by an earlier Listen stays valid
        // when a later one makes the vector grow.
        listeners_.push_back(std::make_unique<TMessageThread>(SettingsOf(db, arm)));
        TMessageThread& l = *listeners_.back();
        l.start();
        // A non-empty WaitId shows that the listener can be sent to. On timeout the test is marked
        // failed, but the reference is still returned.
        EXPECT_TRUE(WaitFor([&] { return !l.WaitId().isEmpty(); }));
        return l;
    }

    // Waits (bounded) until the condition holds, letting queued signals run.
    static bool WaitFor(const std::function<bool()>& condition)
    {
        QDeadlineTimer deadline(kBound);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            // Queued slots of the test's thread run here while it waits. processEvents returns at
            // once on an empty queue, so the sleep keeps the loop from spinning.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
        }
        return true;
    }

    int Count(const QString& sql) { return db_.Connection().Exec(sql).ValueAt(0, 0).toInt(); }

    // Member order matters: the roles are made through db_'s connection, so db_ is declared before
    // them and destroyed after them.
    TestDatabase db_;
    TestRole anna_{db_.Connection(), QStringLiteral("mesanna")};
    TestRole boris_{db_.Connection(), QStringLiteral("mesboris")};
    TLwDatabase annaDb_;
    TLwDatabase borisDb_;
    RecordingDialogs dialogs_;
    ScopedDialogs scoped_{dialogs_};
    std::vector<std::unique_ptr<TMessageThread>> listeners_;
};
