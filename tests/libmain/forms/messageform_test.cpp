#include "libmain/forms/messageform.h"

#include "libmain/util/waitmessage.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

class WaitWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = SetWaitWindow(TWaitWindow());
        InstallWaitWindow();
    }
    void TearDown() override
    {
        HideWaitMessage();
        SetWaitWindow(previous_);
    }
    TWaitWindow previous_;
};

TEST_F(WaitWindowTest, says_what_happens_shows_the_progress_and_goes_with_the_step)
{
    {
        TWaitMessage wait(QStringLiteral("Первый запуск: создаётся ваша база данных."));
        TMessageForm* form = CurrentWaitWindow();
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->Text(), QStringLiteral("Первый запуск: создаётся ваша база данных."));
        EXPECT_EQ(form->GaugePercent(), -1);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

        ShowWaitMessage(4000000000LL, QStringLiteral("Загрузка"));
        EXPECT_EQ(CurrentWaitWindow(), form);
        SetWaitPosition(1000000000LL);
        EXPECT_EQ(form->GaugePercent(), 25);
    }
    EXPECT_EQ(CurrentWaitWindow(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(WaitWindowTest, without_a_window_the_messages_do_nothing)
{
    SetWaitWindow(TWaitWindow());
    ShowWaitMessage(10, QStringLiteral("x"));
    SetWaitPosition(5);
    HideWaitMessage();
    EXPECT_EQ(CurrentWaitWindow(), nullptr);
}

} // namespace
