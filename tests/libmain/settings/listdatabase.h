#pragma once

#include "libmain/db/lwdatabase.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

// A fresh database opened as "ListDb" for settings lists, with the dialog
// seam recording what the lists report.
class ListDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        database_.SetDatabaseName(QStringLiteral("ListDb"));
        database_.UsrExist = false;
        database_.ErrOnNoUsr = false;
        database_.SetConnectParams(db_.Params());
        database_.Open();
    }

    QString Scalar(const QString& sql) { return db_.Connection().Exec(sql).TextAt(0, 0); }

    TestDatabase db_;
    TLwDatabase database_;
    RecordingDialogs dialogs_;
    ScopedDialogs scoped_{dialogs_};
};
