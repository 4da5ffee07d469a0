/*
 * Drives the folder chooser the way a user would and checks the folder it hands back, the folders
 * it creates on disk and the questions it asks. The fixture builds a temporary tree with one
 * folder and one file, and recording dialogs stand in for message boxes. A test either works on a
 * form directly or gives the driver a callback before the blocking call, since the clicks have to
 * happen while that call is still running. A name prompt opened from inside the chooser reaches
 * the same callback.
 */
#include "libmain/forms/formselectdir.h"

#include "libmain/forms/formstring.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/recordingdialogs.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FolderChooser : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // Symbolic links in the temporary path are resolved here, because the tests compare
        // folders as plain strings.
        root = QDir(tmp.path()).canonicalPath();
        QDir(root).mkpath(QStringLiteral("docs"));
        QFile f(root + QStringLiteral("/docs/a.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The dialog of the folder chooser, whatever runs inside it.
    static TFormSelectDir* Chooser(QDialog& d) { return qobject_cast<TFormSelectDir*>(&d); }

    QTemporaryDir tmp;
    QString root;
    // The recorder is declared before the guard that refers to it, so it is destroyed after the
    // guard.
    RecordingDialogs dialogs;
    ScopedDialogs scoped{dialogs};
    ModalDriver driver;
};

} // namespace

TEST_F(FolderChooser, shows_the_start_folder_with_its_files)
{
    TFormSelectDir form;
    // The trailing slash must be gone from both the property and the edit: "/docs/" comes back as
    // "/docs".
    form.SetDirectory(root + QStringLiteral("/docs/"));
    EXPECT_EQ(form.Directory(), root + QStringLiteral("/docs"));
    EXPECT_EQ(form.DirEdit()->text(), root + QStringLiteral("/docs"));
    ASSERT_EQ(form.FileList()->count(), 1);
    EXPECT_EQ(form.FileList()->item(0)->text(), QStringLiteral("a.txt"));
    EXPECT_TRUE(form.DirEdit()->isReadOnly());
    EXPECT_FALSE(form.NetButton()->isVisible());
}

TEST_F(FolderChooser, a_folder_that_cannot_be_entered_opens_the_current_folder)
{
    TFormSelectDir form;
    // Neither level exists. The fallback is the current folder of the process, not the nearest
    // parent that does exist, which would be root.
    form.SetDirectory(root + QStringLiteral("/missing/deeper"));
    EXPECT_EQ(form.Directory(), QDir::cleanPath(QDir::currentPath()));
}

TEST_F(FolderChooser, the_chosen_folder_comes_back_on_ok)
{
    driver.SetDrive([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Куда сохранить"));
        Chooser(d)->BtnOk()->click();
    });
    QString folder = root + QStringLiteral("/docs");
    EXPECT_TRUE(SelectDirectoryDialog(folder, 0, QStringLiteral("Куда сохранить")));
    EXPECT_EQ(folder, root + QStringLiteral("/docs"));
}

TEST_F(FolderChooser, a_new_folder_is_created_under_the_shown_one_and_selected)
{
    // The callback runs for two dialogs: the chooser first, then the name prompt that the click on
    // BtnNewFolder opens. The cast tells them apart, and the prompt's branch must return before
    // the chooser's steps.
    driver.SetDrive([this](QDialog& d) {
        if (qobject_cast<TFormString*>(&d)) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Введите название папки"));
            ModalDriver::Type(QStringLiteral("отчёты"));
            ModalDriver::Key(Qt::Key_Return);
            return;
        }
        Chooser(d)->BtnNewFolder()->click();
        EXPECT_EQ(Chooser(d)->Directory(), root + QStringLiteral("/docs/отчёты"));
        EXPECT_EQ(Chooser(d)->FileList()->count(), 0);
        Chooser(d)->BtnOk()->click();
    });
    QString folder = root + QStringLiteral("/docs");
    EXPECT_TRUE(SelectDirectoryDialog(folder, 0, QStringLiteral("Выбор каталога")));
    EXPECT_EQ(folder, root + QStringLiteral("/docs/отчёты"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(FolderChooser, a_new_folder_that_cannot_be_created_is_reported_with_its_full_path)
{
    driver.SetDrive([](QDialog& d) {
        if (qobject_cast<TFormString*>(&d)) {
            // SetUp has already made a file of this name in docs, so a folder of the same name
            // cannot be created.
            ModalDriver::Type(QStringLiteral("a.txt"));
            ModalDriver::Key(Qt::Key_Return);
            return;
        }
        Chooser(d)->BtnNewFolder()->click();
        d.reject();
    });
    QString folder = root + QStringLiteral("/docs");
    EXPECT_FALSE(SelectDirectoryDialog(folder, 0, QStringLiteral("Выбор каталога")));
    EXPECT_EQ(dialogs.MessageTexts(),
              QStringList{QStringLiteral("Папка \"") + root + QStringLiteral("/docs/a.txt\" не создана")});
}

TEST_F(FolderChooser, a_typed_missing_folder_asks_and_no_keeps_the_dialog_open)
{
    const QString wanted = root + QStringLiteral("/new/inner");
    // The answers are used in order: No for the first click on OK, Yes for the second.
    dialogs.AnswerMessage(mrNo);
    dialogs.AnswerMessage(mrYes);
    driver.SetDrive([&wanted](QDialog& d) {
        EXPECT_FALSE(Chooser(d)->DirEdit()->isReadOnly());
        Chooser(d)->DirEdit()->setText(wanted);
        Chooser(d)->BtnOk()->click();
        // After No the chooser must still be open with the typed path in it, as the second click
        // creates both "new" and "inner" from that path.
        EXPECT_TRUE(d.isVisible());
        Chooser(d)->BtnOk()->click();
    });
    QString folder = root;
    EXPECT_TRUE(SelectDirectoryDialog(folder, sdAllowEdit | sdPrompt | sdPerformCreate, QStringLiteral("Каталог")));
    EXPECT_EQ(dialogs.MessageTexts(),
              (QStringList{QStringLiteral("Создать папку?"), QStringLiteral("Создать папку?")}));
    EXPECT_EQ(folder, wanted);
    EXPECT_TRUE(QFileInfo(wanted).isDir());
}

TEST_F(FolderChooser, the_browse_component_keeps_its_folder_when_cancelled)
{
    TLwBrowseForFolder browse;
    browse.Directory = root;
    // No callback is set yet, so nothing presses OK and the call has to count as a cancel.
    EXPECT_FALSE(browse.Execute());
    EXPECT_EQ(browse.Directory, root);
    driver.SetDrive([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Выбор каталога"));
        Chooser(d)->BtnOk()->click();
    });
    browse.Directory = root + QStringLiteral("/docs");
    EXPECT_TRUE(browse.Execute());
    EXPECT_EQ(browse.Directory, root + QStringLiteral("/docs"));
}
