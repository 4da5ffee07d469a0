#pragma once

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "payroll/calc/zpsysdata.h"
#include "payroll/core/nuparamlist.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

// A fresh payroll database made the program's current one, and a second
// connection to it (Other) that plays another user. The coded books and the
// calculation places belong to other parts of the schema; where those are not
// there yet, the least the payroll reads of them is made here.
class PayrollDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        database_.SetDatabaseName(QStringLiteral("PayDb"));
        database_.UsrExist = false;
        database_.ErrOnNoUsr = false;
        database_.SetConnectParams(db_.Params());
        database_.Open();
        previous_ = SetCurDatabase(&database_);
        Exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS RefWithC (Code integer PRIMARY KEY, UsrCode integer, Name varchar(150),"
            " Shifr varchar(20), Path varchar(255), Type varchar(30), Del smallint DEFAULT 0, FlgGrp char(1));"
            "CREATE TABLE IF NOT EXISTS ZpPlace (KeyPlc integer PRIMARY KEY, Shifr varchar(20), Name varchar(100),"
            " Type varchar(30), Reg integer, CalcMY timestamp, Del smallint DEFAULT 0);"
            "DROP TRIGGER IF EXISTS RefWithC_Changed ON RefWithC;"
            "CREATE TRIGGER RefWithC_Changed AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON RefWithC"
            " FOR EACH STATEMENT EXECUTE FUNCTION ZpSetChgTrigger('RefWithC');"));
    }
    void TearDown() override
    {
        FreeZpSysData();
        FreeNuParamList();
        SetCurDatabase(previous_);
    }

    // Runs on the other user's connection.
    void Exec(const QString& sql) { db_.Connection().Exec(sql); }
    QString Scalar(const QString& sql) { return db_.Connection().Exec(sql).TextAt(0, 0); }

    TestDatabase db_;
    TLwDatabase database_;
    TLwDatabase* previous_ = nullptr;
    RecordingDialogs dialogs_;
    ScopedDialogs scoped_{dialogs_};
};
