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

    std::unique_ptr<TLwDatabase> Open(const QString& name)
    {
        auto d = std::make_unique<TLwDatabase>();
        d->SetDatabaseName(name);
        d->ErrOnNoUsr = false;
        d->SetConnectParams(db.Params());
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
