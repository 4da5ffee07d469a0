#pragma once

#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/incsettings.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

// A fresh database made the program's current one, with a second
// connection to it (Exec, Scalar) that plays another user.
class IncDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        database_.SetDatabaseName(QStringLiteral("IncDb"));
        database_.UsrExist = false;
        database_.ErrOnNoUsr = false;
        database_.SetConnectParams(db_.Params());
        database_.Open();
        previous_ = SetCurDatabase(&database_);
    }
    void TearDown() override
    {
        FreeIncSettings();
        ResetPassportDocKey();
        SetCurDatabase(previous_);
    }

    void Exec(const QString& sql) { db_.Connection().Exec(sql); }
    QString Scalar(const QString& sql) { return db_.Connection().Exec(sql).TextAt(0, 0); }
    int Int(const QString& sql) { return Scalar(sql).toInt(); }
    // A row of IncTypes; its key.
    int AddType(int kind, const QString& shifr, int code = 0)
    {
        return Int(QStringLiteral("INSERT INTO IncTypes (Kind, Shifr, Name, Code) VALUES (%1, '%2', 'Строка %2', %3)"
                                  " RETURNING IncKey")
                       .arg(kind)
                       .arg(shifr)
                       .arg(code));
    }
    int GroupKey(const QString& shifr)
    {
        return Int(QStringLiteral("SELECT IncKey FROM IncTypes WHERE Kind=18 AND Shifr='%1'").arg(shifr));
    }
    int FixedKey(const QString& shifr)
    {
        return Int(QStringLiteral("SELECT IncKey FROM IncTypes WHERE Kind=4 AND Shifr='%1'").arg(shifr));
    }
    void AddMember(int group, int member)
    {
        Exec(QStringLiteral("INSERT INTO IncTypeLst (HdrCode, Code) VALUES (%1, %2)").arg(group).arg(member));
    }

    TestDatabase db_;
    TLwDatabase database_;
    TLwDatabase* previous_ = nullptr;
    RecordingDialogs dialogs_;
    ScopedDialogs scoped_{dialogs_};
};
