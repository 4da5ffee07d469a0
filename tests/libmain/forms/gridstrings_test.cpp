/*
 * Tests a dialog that offers a list of strings and hands back the chosen one as an index.
 * UserPresses only installs a runner, so it must be called before ChooseFromStringsDialog; the
 * runner presses the keys once the dialog opens and notes its caption and starting row. User
 * settings come from a file in a temporary directory made for each test.
 */
#include "libmain/forms/gridstrings.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/settings/lwinifile.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/recordingdialogs.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class StringChoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings.get());
    }
    void TearDown() override
    {
        SetModalRunner(previous);
        // The settings pointer is cleared while the object still exists, as the fixture's members
        // are destroyed only after TearDown.
        SetUserSettings(nullptr);
    }
    // The user goes down the list by rows and presses key.
    void UserPresses(int down, int key)
    {
        // Call this once per test: a second call would save the first runner as the previous one,
        // and TearDown would restore that.
        previous = SetModalRunnerFor<TFormDataSet>([this, down, key](TFormDataSet& form) {
            auto* window = dynamic_cast<TgridStrings*>(&form);
            EXPECT_NE(window, nullptr);
            if (!window)
                return int(QDialog::Rejected);
            window->show();
            QApplication::processEvents();
            caption = window->windowTitle();
            startRow = window->MTable()->CurrentRow();
            window->Grid()->setFocus();
            for (int i = 0; i < down; ++i)
                QTest::keyClick(window->Grid(), Qt::Key_Down);
            QTest::keyClick(window->Grid(), static_cast<Qt::Key>(key));
            // The key itself sets the result, so Return and Escape lead to different answers.
            return window->result();
        });
    }

    RecordingDialogs dialogs;
    ScopedDialogs scoped{dialogs};
    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> settings;
    TModalRunner previous;
    QString caption;
    // No row has the number -1, so a runner that never ran cannot pass for a start on row 0.
    int startRow = -1;
};

TEST_F(StringChoice, the_third_string_chosen_answers_true_and_index_2)
{
    UserPresses(2, Qt::Key_Return);
    int index = -1;
    EXPECT_TRUE(ChooseFromStringsDialog(QStringLiteral("Выбор алиаса"),
                                        {QStringLiteral("Основная"), QStringLiteral("Архив"), QStringLiteral("Тест")},
                                        true, index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(caption, QStringLiteral("Выбор алиаса"));
}

TEST_F(StringChoice, starts_on_the_string_at_the_index_given)
{
    UserPresses(0, Qt::Key_Return);
    int index = 1;
    EXPECT_TRUE(ChooseFromStringsDialog(QString(), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                                        true, index));
    EXPECT_EQ(startRow, 1);
    EXPECT_EQ(index, 1);
}

TEST_F(StringChoice, closing_without_a_choice_answers_false_and_keeps_the_index)
{
    // The user has already moved to row 1, yet the index stays 0: moving alone is no choice.
    UserPresses(1, Qt::Key_Escape);
    int index = 0;
    EXPECT_FALSE(ChooseFromStringsDialog(QString(), {QStringLiteral("a"), QStringLiteral("b")}, true, index));
    EXPECT_EQ(index, 0);
}

TEST_F(StringChoice, without_select_allowed_enter_chooses_nothing)
{
    // With selection allowed, the same keys would have chosen row 1.
    UserPresses(1, Qt::Key_Return);
    int index = 0;
    EXPECT_FALSE(ChooseFromStringsDialog(QString(), {QStringLiteral("a"), QStringLiteral("b")}, false, index));
    EXPECT_EQ(index, 0);
}

} // namespace
