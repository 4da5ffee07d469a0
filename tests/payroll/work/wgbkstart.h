#pragma once

#include "libmain/arm/customarm.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/update/versioninfo.h"
#include "payroll/calc/zpsysdata.h"
#include "payroll/core/nuparamlist.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zprights.h"
#include "payroll/core/zpsections.h"
#include "payroll/refs/coubranches.h"
#include "payroll/work/currentvalues.h"
#include "payroll/work/wgbkarm.h"
#include "tests/payroll/work/wgbkforget.h"
#include "tests/support/clerkalias.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// A payroll database with a user (short name "kassir"), the branch 1 of the
// new database's region table, and three places: 1 and 3 of branch 1 (1
// granted to the user), 2 of branch 5. The program and per-user settings are
// files of a temporary folder; the start runs the real chain on it.
class WgbkStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_.Connection().Exec(QStringLiteral(
            "INSERT INTO UsrList (UsrCode, UsrName, ShrName) VALUES (1, user_name(), 'kassir');"
            "INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg, CalcMY) VALUES"
            " (1, '01', 'Главная касса', 1, '2024-03-01'), (2, '02', 'Филиал', 5, '2024-03-01'),"
            " (3, '03', 'Вторая', 1, '2024-04-01');"
            "INSERT INTO UsrSet (SprCode, AtrCode, UsrName) VALUES (229, 1, 'kassir');"
            "INSERT INTO ZpCalcs (ID, Shifr, Name) VALUES (1, '1', 'Основной'), (2, '2', 'Дополнительный');"
            "INSERT INTO TblToTbl (SrcTbl, SrcId, DstTbl, DstId) VALUES ('ZpCalcs', 1, 'ZpCalcs', 2);"
            "INSERT INTO LwReg (Id, Name) VALUES (1, 'Центральный') ON CONFLICT DO NOTHING;"
            "INSERT INTO subdivision (keysbd, shifr, name, path) VALUES (100, '01', 'Управление', '\\')"));
        // The program's start reads the settings file it is told of and
        // finds the database by the alias the clerk's computer names it by.
        UseProgramSettingsFile(dir_.filePath(QStringLiteral("wagebook.ini")));
        UseClerkAlias(dir_.path(), db_.Params());
        ini_ = std::make_unique<TLwSqlIniFile>(dir_.filePath(QStringLiteral("wagebook.ini")));
        usr_ = std::make_unique<TLwIniFile>(dir_.filePath(QStringLiteral("wagebook.usr")));
        SetProgramSettings(ini_.get());
        SetUserSettings(usr_.get());
        previousId_ = ProgramId();
        ProgramId() = QString();
        previousValuesDialog_ = SelectCurrentValuesHook();
        SelectCurrentValuesHook() = [this] {
            ++dialogRuns_;
            return answerDialog_;
        };
    }
    void TearDown() override
    {
        EndStart();
        ZpSelectDefaultAll() = true;
        SelectCurrentValuesHook() = previousValuesDialog_;
        SetProgramSettings(nullptr);
        SetUserSettings(nullptr);
        UseAliasFile(QString());
        UseProgramSettingsFile(QString());
        // The next start logs in anew, as a program started again does.
        FreeProgramSettings();
        ProgramId() = previousId_;
    }

    // Ends the program's run as its finish does, and forgets what the run
    // read, so that a next start reads it anew.
    void EndStart()
    {
        if (arm_) {
            if (arm_->Started) {
                arm_->FinishSession();
                arm_->Finish();
            }
            arm_.reset();
        }
        ForgetWgbkRun();
    }

    // The start chain with the switches; true when the main window may open.
    bool Start(QStringList switches = {})
    {
        PrepareArm(std::move(switches));
        return arm_->Run();
    }
    // The workstation over the test's database, not started yet.
    void PrepareArm(QStringList switches = {})
    {
        switches.prepend(QStringLiteral("wagebook"));
        arm_ = std::make_unique<TWgbkArm>(switches);
        arm_->SetCurrent();
        arm_->GetDatabase()->SetConnectParams(db_.Params());
    }
    void Deny(const char* right)
    {
        db_.Connection().Exec(
            QStringLiteral("INSERT INTO UsrRights (DefCode, Usr, Kind, Value)"
                           " SELECT RKey, 1, 1, 'Нет' FROM DefRights WHERE Path='Вагебук' AND Name='%1'")
                .arg(QString::fromUtf8(right)));
    }
    void Grant(const char* right)
    {
        db_.Connection().Exec(
            QStringLiteral("INSERT INTO UsrRights (DefCode, Usr, Kind, Value)"
                           " SELECT RKey, 1, 1, 'Да' FROM DefRights WHERE Path='Вагебук' AND Name='%1'")
                .arg(QString::fromUtf8(right)));
    }
    void Remember(int place, int clc = 0, int podr = 0)
    {
        const QString s = QStringLiteral("ПараметрыПользователя");
        ini_->WriteInteger(s, QStringLiteral("РасчетноеМесто"), place);
        ini_->WriteInteger(s, QStringLiteral("ТекущийРасчет"), clc);
        ini_->WriteInteger(s, QStringLiteral("Подразделение"), podr);
    }
    QString Scalar(const QString& sql) { return db_.Connection().Exec(sql).TextAt(0, 0); }

    TestDatabase db_;
    RecordingDialogs dialogs_;
    ScopedDialogs scoped_{dialogs_};
    QTemporaryDir dir_;
    std::unique_ptr<TLwSqlIniFile> ini_;
    std::unique_ptr<TLwIniFile> usr_;
    std::unique_ptr<TWgbkArm> arm_;
    QString previousId_;
    // The program's own dialog of the current values, put back at the end.
    std::function<bool()> previousValuesDialog_;
    int dialogRuns_ = 0;
    bool answerDialog_ = true;
};
