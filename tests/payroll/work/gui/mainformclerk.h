#pragma once

#include "payroll/work/gui/mainform.h"
#include "tests/payroll/work/gui/closemainform.h"
#include "tests/payroll/work/wgbkstart.h"

#include <QAction>
#include <QApplication>

#include <memory>

// The clerk of WgbkStartTest (place 1) in Wagebook's main window, choosing
// its menu items; the window is closed with everything it opened.
class MainFormClerk : public WgbkStartTest {
protected:
    void SetUp() override
    {
        WgbkStartTest::SetUp();
        Remember(1);
    }
    void TearDown() override
    {
        CloseMain();
        WgbkStartTest::TearDown();
    }
    // Starts the main window anew (the rights read again).
    void StartMain()
    {
        CloseMain();
        PrepareArm({QStringLiteral("f")});
        form_ = std::make_unique<TMainForm>();
        ASSERT_TRUE(form_->StartArm());
    }
    void CloseMain()
    {
        CloseMainForm(form_);
        EndStart();
    }
    // Chooses the item, which must be there and enabled.
    void Choose(const char* item)
    {
        if (!form_)
            StartMain();
        QAction* action = form_->Item(QString::fromLatin1(item));
        ASSERT_NE(action, nullptr) << item;
        ASSERT_TRUE(action->isEnabled()) << item;
        action->trigger();
        QApplication::processEvents();
    }

    std::unique_ptr<TMainForm> form_;
};
