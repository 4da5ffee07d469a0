#pragma once

#include "tests/davoruz/core/gui/incstart.h"
#include "tests/e2e/clerk.h"
#include "tests/e2e/players.h"
#include "tests/support/clerkalias.h"
#include "tests/support/fixedtoday.h"

#include <QAction>
#include <QApplication>

// Davoruz's main window, as its main installs the program, in front of the
// database's first user over a database another process's run set up
// (named in kIncomeJoinVariable): he starts the program, chooses the place
// offered and works from its menus. Every modal window is answered by the
// clerk's plan (clerk_).
class IncomeDesk : public IncStartTest {
protected:
    IncomeDesk() : IncStartTest(qEnvironmentVariable(kIncomeJoinVariable)) {}
    // The payroll's run set the database up through the windows.
    void Seed() override {}
    // The clerk's computer names the database the payroll's run made.
    void SetUp() override
    {
        IncStartTest::SetUp();
        UseClerkAlias(dir_.path(), db_.Params());
    }
    void TearDown() override
    {
        EXPECT_TRUE(clerk_.Surprises().isEmpty()) << clerk_.Surprises().join(u',').toStdString()
                                                  << "; messages: " << dialogs_.MessageTexts().join(u'|').toStdString();
        EXPECT_TRUE(clerk_.AllDone()) << clerk_.Pending().join(u',').toStdString();
        IncStartTest::TearDown();
        UseAliasFile(QString());
    }
    // Starts the program; the place offered first is taken with Enter.
    bool Start()
    {
        clerk_.On(QStringLiteral("IncPlaceForm"), [](QWidget* dialog) { Clerk::Key(dialog, Qt::Key_Return); });
        if (!Open())
            return false;
        form_->resize(1000, 600);
        form_->show();
        QApplication::processEvents();
        return true;
    }
    // Clicks the item of the main window's menu as the user does.
    void Menu(const char* item)
    {
        QAction* action = form_->Item(QString::fromLatin1(item));
        ASSERT_NE(action, nullptr) << item;
        ASSERT_TRUE(action->isVisible() && action->isEnabled()) << item;
        action->trigger();
        QApplication::processEvents();
    }
    // The window of the class the user sees; nullptr when none.
    template <class T>
    static T* Shown()
    {
        QApplication::processEvents();
        for (QWidget* w : QApplication::allWidgets())
            if (auto* window = qobject_cast<T*>(w); window && window->isVisible())
                return window;
        return nullptr;
    }
    Clerk clerk_;
};
