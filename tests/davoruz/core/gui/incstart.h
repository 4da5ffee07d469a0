#pragma once

#include "davoruz/certs/gui/wholedavoruz.h"
#include "davoruz/core/gui/incmainform.h"
#include "davoruz/core/gui/incplaceform.h"
#include "davoruz/core/incarm.h"
#include "davoruz/core/incrights.h"
#include "davoruz/core/incsettings.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/forms/lwformlist.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/update/versioninfo.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zprights.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/cousection.h"
#include "payroll/refs/zpplace.h"
#include "tests/support/clerkalias.h"
#include "tests/support/programinstall.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"

#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A database with a user (short name "buh", full name "Иванова Анна") of
// branch 1, and places: 1 a payroll place of March, 2 an income place of
// May (its kind written in capitals), both granted to the user, and 3 not
// granted. The settings are files of a temporary folder; the main window
// runs the program's real start chain on them.
class IncStartTest : public ::testing::Test {
protected:
    // database: a database another process's run made, to join it; empty:
    // a fresh one.
    explicit IncStartTest(const QString& database = QString()) : db_(database) {}
    void SetUp() override
    {
        Seed();
        Install();
        // The clerk's own settings file, which the program's start opens:
        // what one start writes there (the place chosen, say) is not the
        // next test's.
        UseProgramSettingsFile(dir_.filePath(QStringLiteral("davoruz.ini")));
        ini_ = std::make_unique<TLwSqlIniFile>(dir_.filePath(QStringLiteral("davoruz.ini")));
        usr_ = std::make_unique<TLwIniFile>(dir_.filePath(QStringLiteral("davoruz.usr")));
        SetProgramSettings(ini_.get());
        SetUserSettings(usr_.get());
        // The clerk's computer names the test's database, where the
        // program's start looks for it.
        UseClerkAlias(dir_.path(), db_.Params());
        previousId_ = ProgramId();
        ProgramId() = QString();
    }
    // The program is installed as its main installs it, once for the
    // process, before the first test (tests/support/main/programofmain.h).
    virtual void Install() { ExpectInstalledAsMain(&WholeDavoruzProgram); }
    // What the user finds in the database before the start.
    virtual void Seed()
    {
        Exec(QStringLiteral(
            "INSERT INTO UsrList (UsrCode, UsrName, ShrName, Comm) VALUES (1, user_name(), 'buh', 'Иванова Анна');"
            "INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Type, Reg, CalcMY) VALUES"
            " (1, '01', 'Главная касса', 'ВАГЕБУК', 1, '2026-03-01'),"
            " (2, '02', 'Доходы школ', 'DAVORUZ', 1, '2026-05-01'),"
            " (3, '03', 'Чужое место', 'ВАГЕБУК', 1, '2026-05-01');"
            "INSERT INTO UsrSet (SprCode, AtrCode, UsrName) VALUES (229, 1, 'buh'), (229, 2, 'buh');"
            "INSERT INTO LwReg (Id, Name) VALUES (1, 'Центральный') ON CONFLICT DO NOTHING"));
    }
    void TearDown() override
    {
        CloseForm();
        SetProgramSettings(nullptr);
        SetUserSettings(nullptr);
        UseAliasFile(QString());
        UseProgramSettingsFile(QString());
        // The next start logs in anew, as a program started again does.
        FreeProgramSettings();
        ProgramId() = previousId_;
    }

    // The main window over a workstation it starts, as the program does.
    bool Open()
    {
        arm_ = std::make_unique<TIncArm>(QStringList{QStringLiteral("davoruz")});
        arm_->SetCurrent();
        arm_->GetDatabase()->SetConnectParams(db_.Params());
        form_ = std::make_unique<davoruz::TMainForm>();
        return form_->StartArm();
    }
    // Closes the window as the program's end does and forgets what the run read.
    void CloseForm()
    {
        if (form_) {
            if (TLwFormList* list = GetFormList())
                list->CloseOwnedForms(form_.get());
            form_->FinishArm();
            form_.reset();
            if (TLwFormList* list = GetFormList())
                list->FreeApplicationForms();
        }
        if (arm_) {
            if (arm_->Started) {
                arm_->FinishSession();
                arm_->Finish();
            }
            arm_.reset();
        }
        for (const char* f : {"Place", "ClcID", "Podr"})
            GetUserDefaults().FieldByName(QString::fromLatin1(f))->SetAsText(QStringLiteral("0"));
        IncMainParams() = TIncMainPars();
        IncRights() = TIncRights();
        ZpRights() = TZpRights();
        SetCurCou(0);
        ResetCouNames();
        ResetCouRights();
        ResetUserPlaces();
        FreeIncSettings();
        FreeCurDatabase();
        ZpCurrent() = TZpCurrentState();
    }
    void SetRight(const char* name, const char* value)
    {
        Exec(QStringLiteral("INSERT INTO UsrRights (DefCode, Usr, Value) SELECT RKey, 1, '%2' FROM DefRights"
                            " WHERE Path='Фискарта' AND Name='%1'")
                 .arg(QString::fromUtf8(name), QString::fromUtf8(value)));
    }
    void Exec(const QString& sql) { db_.Connection().Exec(sql); }
    QString Scalar(const QString& sql) { return db_.Connection().Exec(sql).TextAt(0, 0); }

    TestDatabase db_;
    RecordingDialogs dialogs_;
    ScopedDialogs scoped_{dialogs_};
    QTemporaryDir dir_;
    std::unique_ptr<TLwSqlIniFile> ini_;
    std::unique_ptr<TLwIniFile> usr_;
    std::unique_ptr<TIncArm> arm_;
    std::unique_ptr<davoruz::TMainForm> form_;
    QString previousId_;
};
