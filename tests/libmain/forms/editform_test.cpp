/*
 * Checks that an edit form puts the focus into the editor in its body, that its buttons and Escape
 * close it with the matching result, and that its size carries over to the next form. The fixture
 * installs user settings in a temporary file; a test builds the form with Make and has to Show it
 * before sending input.
 */
#include "libmain/forms/editform.h"

#include "libmain/comp/lwformini.h"
#include "libmain/settings/lwinifile.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A TEditForm with one editor of its own in its body, over a user settings
// file that keeps its size.
class EditFormBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings.get());
    }
    void TearDown() override { SetUserSettings(nullptr); }

    std::unique_ptr<TEditForm> Make()
    {
        auto form = std::make_unique<TEditForm>();
        auto* layout = new QVBoxLayout(form->Body());
        auto* edit = new QLineEdit(form->Body());
        edit->setObjectName(QStringLiteral("eValue"));
        layout->addWidget(edit);
        return form;
    }
    // Waits for activation because the application has no focus widget while none of its windows
    // is active. A failed ASSERT leaves only this function, so the calling test would go on.
    static void Show(TEditForm& form)
    {
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> settings;
};

} // namespace

TEST_F(EditFormBase, opens_with_the_focus_in_its_own_editor_and_its_buttons_close_it)
{
    auto form = Make();
    Show(*form);
    EXPECT_EQ(form->BtnOk()->text(), QStringLiteral("Сохранить"));
    EXPECT_EQ(form->BtnCancel()->text(), QStringLiteral("Отказ"));
    EXPECT_EQ(QApplication::focusWidget(), form->findChild<QLineEdit*>(QStringLiteral("eValue")));

    QTest::mouseClick(form->BtnOk(), Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_FALSE(form->isVisible());

    Show(*form);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

TEST_F(EditFormBase, keeps_the_size_the_user_gave_it_for_the_next_opening)
{
    {
        // The inner block destroys this form before the next one is made, so the size has to come
        // from the settings. Closing by the cancel button must be enough to keep it.
        auto form = Make();
        Show(*form);
        form->resize(420, 260);
        QTest::mouseClick(form->BtnCancel(), Qt::LeftButton);
    }
    auto again = Make();
    Show(*again);
    EXPECT_EQ(again->size(), QSize(420, 260));
}
