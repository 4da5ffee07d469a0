#pragma once

#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/incsettings.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/util/sqltext.h"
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
    // A row of IncTypes with the payroll code; its key. The rows a new
    // database holds already (the schema's card lines and report keys) are
    // taken and given the code, others added.
    int AddType(int kind, const QString& shifr, int code = 0)
    {
        const PgResult seeded = db_.Connection().Exec(
            QStringLiteral("UPDATE IncTypes SET Code=%3 WHERE Kind=%1 AND Shifr=%2 RETURNING IncKey")
                .arg(SqlInt(kind), SqlStr(shifr), SqlInt(code)));
        if (seeded.RowCount() > 0)
            return seeded.TextAt(0, 0).toInt();
        return Int(QStringLiteral("INSERT INTO IncTypes (Kind, Shifr, Name, Code) VALUES (%1, %2, %3, %4)"
                                  " RETURNING IncKey")
                       .arg(SqlInt(kind), SqlStr(shifr), SqlStr(QStringLiteral("Строка ") + shifr), SqlInt(code)));
    }
    // The key of a catalogue row every new database holds (a card line of
    // the unified social tax, a report key).
    int SeededType(int kind, const char* shifr)
    {
        const int key = Int(QStringLiteral("SELECT IncKey FROM IncTypes WHERE Kind=%1 AND Shifr=%2")
                                .arg(SqlInt(kind), SqlStr(QString::fromLatin1(shifr))));
        EXPECT_NE(key, 0) << "a new database lacks the row " << shifr << " of kind " << kind;
        return key;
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
