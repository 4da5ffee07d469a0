#pragma once

#include "libmain/db/equeryexception.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

#include <memory>

// Two sessions of the program on one fresh database, "A" (the current one)
// and "B", with every message box and error window recorded.
class TwoConnections : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousDialogs = SetDialogs(&dialogs);
        previousWindow = SetQueryErrorWindow([this](const EQueryException& e) { errorWindow << e.Message(); });
        a = Open(QStringLiteral("A"));
        b = Open(QStringLiteral("B"));
        previousCur = SetCurDatabase(a.get());
        qa = std::make_unique<TLwQuery>(QStringLiteral("A"));
        qb = std::make_unique<TLwQuery>(QStringLiteral("B"));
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

    TestDatabase db;
    PgConnection& admin = db.Connection();
    RecordingDialogs dialogs;
    QStringList errorWindow;
    std::unique_ptr<TLwDatabase> a;
    std::unique_ptr<TLwDatabase> b;
    std::unique_ptr<TLwQuery> qa;
    std::unique_ptr<TLwQuery> qb;

private:
    IDialogs* previousDialogs = nullptr;
    TQueryErrorWindow previousWindow;
    TLwDatabase* previousCur = nullptr;
};
