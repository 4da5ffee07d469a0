#pragma once

#include "admin/admarm.h"
#include "admin/gui/formmain.h"
#include "libmain/arm/customarm.h"
#include "libmain/arm/virtualarm.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/forms/lwformlist.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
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
class AdmStartTest : public ::testing::Test {
protected:
    // database: a database another process's run made, to join it; empty:
    // a fresh one.
    explicit AdmStartTest(const QString& database = QString()) : db_(database) {}
    void SetUp() override
    {
        // The test gives the program its connection: the settings-and-login
        // step another program's start installed in this process (reading
        // an alias file, creating a private server) is not Gatehouse's here.
        previousServices_ = ArmServices();
        ArmServices() = TArmServices();
        ini_ = std::make_unique<TLwSqlIniFile>(dir_.filePath(QStringLiteral("gatehouse.ini")));
        usr_ = std::make_unique<TLwIniFile>(dir_.filePath(QStringLiteral("gatehouse.usr")));
        SetProgramSettings(ini_.get());
        SetUserSettings(usr_.get());
        previousId_ = ProgramId();
        ProgramId() = QString::fromUtf16(kAdmProgramId);
        previousCheck_ = VersionCheckOn();
        VersionCheckOn() = false;
    }
    void TearDown() override
    {
        Close();
        SetProgramSettings(nullptr);
        SetUserSettings(nullptr);
        ProgramId() = previousId_;
        VersionCheckOn() = previousCheck_;
        ArmServices() = previousServices_;
    }
    // The main window over a workstation it starts; user: a login of its
    // own instead of the administrator; switches: the command line.
    TFormMain& Open(const QString& user = QString(), QStringList switches = {})
    {
        Close();
        switches.prepend(QStringLiteral("gatehouse"));
        arm_ = std::make_unique<TAdmArm>(switches);
        arm_->SetCurrent();
        PgParams params = db_.Params();
        if (!user.isEmpty())
            params[QStringLiteral("user")] = user;
        arm_->GetDatabase()->SetConnectParams(params);
        form_ = std::make_unique<TFormMain>();
        EXPECT_TRUE(form_->StartArm());
        return *form_;
    }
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
    QString previousId_;
    bool previousCheck_ = false;
    TArmServices previousServices_;
};
