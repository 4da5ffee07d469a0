/*
 * Checks when a check box reports a change, and the order of its three states under the space key.
 * SetChecked is silent, while SetState and the user's key call OnChange.
 */
#include "libmain/comp/lwcheckbox.h"

#include <QTest>

#include <gtest/gtest.h>

TEST(LwCheckBox, checked_from_code_is_quiet_while_a_state_or_the_users_toggle_fires_the_change)
{
    TLwCheckBox box(QStringLiteral("Признак"), nullptr);
    int changes = 0;
    box.OnChange = [&](QObject*) { ++changes; };
    box.SetChecked(true);
    EXPECT_TRUE(box.Checked());
    EXPECT_EQ(changes, 0);
    box.SetState(Qt::Unchecked);
    EXPECT_EQ(changes, 1);
    box.show();
    box.activateWindow();
    // Key presses need the window active, so the test stops here if it never becomes so.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    QTest::keyClick(&box, Qt::Key_Space);
    EXPECT_TRUE(box.Checked());
    EXPECT_EQ(changes, 2);
}

TEST(LwCheckBox, a_grayed_state_comes_between_unchecked_and_checked_when_allowed)
{
    TLwCheckBox box;
    box.SetAllowGrayed(true);
    box.show();
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    QList<Qt::CheckState> states;
    // Three presses go round once, from unchecked through grayed and checked back to unchecked.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(&box, Qt::Key_Space);
        states.append(box.State());
    }
    EXPECT_EQ(states, (QList<Qt::CheckState>{Qt::PartiallyChecked, Qt::Checked, Qt::Unchecked}));
}
