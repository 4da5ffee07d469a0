#pragma once

#include "admin/admarm.h"
#include "admin/gui/formmain.h"
#include "admin/gui/wholegatehouse.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/forms/lwformlist.h"
#include "libmain/messages/gui/formmessagelist.h"
#include "libmain/settings/aliasfile.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "tests/support/clerkalias.h"
#include "tests/support/programinstall.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testrole.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The administrator's program started by its main window on a fresh test
// database, as the login of the server that owns it (an administrator) or
// as another login; settings files in a temporary folder, every message box
// recorded.
//
// Gatehouse runs in the test's process as its main installs it (every
// executable of its window tests and plays installs it before the first
// test; a test in a process set up otherwise fails), and a start goes the
// user's way: the program reads its settings file and finds the database
// by the alias its computer names it by, as the login of the start.
class AdmStartTest : public ::testing::Test {
protected:
    // database: a database another process's run made, to join it; empty:
    // a fresh one.
    explicit AdmStartTest(const QString& database = QString()) : db_(database) {}
    void SetUp() override
    {
        ExpectInstalledAsMain(&WholeGatehouseProgram);
        // The test's own hands on the settings files the program keeps in
        // the test's folder: what one start writes there is not the next
        // test's.
        ini_ = std::make_unique<TLwSqlIniFile>(dir_.filePath(QStringLiteral("gatehouse.ini")));
        usr_ = std::make_unique<TLwIniFile>(dir_.filePath(QStringLiteral("gatehouse.usr")));
        UseProgramSettingsFile(ini_->FileName());
        UseClerkAlias(dir_.path(), db_.Params());
    }
    void TearDown() override
    {
        Close();
        UseAliasFile(QString());
        UseProgramSettingsFile(QString());
    }
    // The main window over a workstation it starts; user: a login of its
    // own instead of the administrator; switches: the command line.
    TFormMain& Open(const QString& user = QString(), QStringList switches = {})
    {
        Close();
        switches.prepend(QStringLiteral("gatehouse"));
        PgParams params = db_.Params();
        if (!user.isEmpty())
            params[QStringLiteral("user")] = user;
        // The computer of that login names the database for it.
        UseClerkAlias(dir_.path(), params);
        arm_ = std::make_unique<TAdmArm>(switches);
        arm_->SetCurrent();
        form_ = std::make_unique<TFormMain>();
        EXPECT_TRUE(form_->StartArm());
        return *form_;
    }
    // Ends the program as its user closes it: the windows, the workstation
    // and the session; a next Open starts it again, reading its settings
    // and logging in anew.
    void Close()
    {
        if (form_) {
            if (TLwFormList* list = GetFormList())
                list->CloseOwnedForms(form_.get());
            form_->FinishArm();
            form_.reset();
            if (TLwFormList* list = GetFormList())
                list->FreeApplicationForms();
        }
        arm_.reset();
        FreeCurDatabase();
        // The messages' window lives as long as the program.
        FreeMessageListWindow();
        FreeProgramSettings();
    }
    bool Shown(const char* name)
    {
        QAction* item = form_->Item(QString::fromLatin1(name));
        return item && item->isVisible();
    }
    // Chooses the item, which must be there, shown and enabled.
    void Choose(const char* name)
    {
        QAction* item = form_->Item(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        ASSERT_TRUE(item->isVisible()) << name;
        ASSERT_TRUE(item->isEnabled()) << name;
        item->trigger();
        QApplication::processEvents();
    }
    template <class T>
    T* Child()
    {
        return form_->findChild<T*>();
    }
    int Scalar(const QString& sql) { return db_.Connection().Exec(sql).ValueAt(0, 0).toInt(); }

    TestDatabase db_;
    RecordingDialogs dialogs_;
    ScopedDialogs scoped_{dialogs_};
    QTemporaryDir dir_;
    std::unique_ptr<TLwSqlIniFile> ini_;
    std::unique_ptr<TLwIniFile> usr_;
    std::unique_ptr<TAdmArm> arm_;
    std::unique_ptr<TFormMain> form_;
};
