/*
 * Drives the bank XML export dialog the way a clerk does, typing into its fields and clicking its
 * buttons, then checks the messages, the focus, the folder on disk and the values a second dialog
 * starts with. The fixture installs an ini file as the program settings before a test body runs
 * and takes it out again afterwards. Questions and messages go through dialogs_, where an answer
 * is queued before the click that needs it and the texts are read after it.
 */
#include "libmain/settings/lwsqlinifile.h"
#include "payroll/sheets/gui/registryfiles/formbankxmlexp.h"
#include "tests/payroll/paydatabase.h"
#include "tests/support/findchild.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

class XmlExportDialog : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        // The settings receive a bare pointer, so ini_ stays the owner and has to live as long as
        // the pointer is installed.
        ini_ = std::make_unique<TLwSqlIniFile>(dir_.filePath(QStringLiteral("wagebook.ini")));
        SetProgramSettings(ini_.get());
    }
    void TearDown() override
    {
        // Uninstalled before the base teardown: ini_ is destroyed only with the fixture object,
        // and nothing may reach it through the settings after that.
        SetProgramSettings(nullptr);
        PayrollDatabaseTest::TearDown();
    }
    QTemporaryDir dir_;
    std::unique_ptr<TLwSqlIniFile> ini_;
};

TEST_F(XmlExportDialog, asks_for_what_is_missing_makes_the_folder_and_remembers_the_values)
{
    TFormBankXmlExp dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* ok = Find<QPushButton>(dialog, "btnOk");
    TypeText(Find<QLineEdit>(dialog, "eDogNum"), QStringLiteral("Д-15/2012 'a'"));
    QTest::mouseClick(ok, Qt::LeftButton);
    // The first field still empty is the one named in the message, and it also gets the focus.
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Не заполнено поле \"Отделение банка\""));
    EXPECT_EQ(QApplication::focusWidget(), Find<QLineEdit>(dialog, "eBankName"));

    // Letters do not go into the branch numbers.
    TypeText(Find<QLineEdit>(dialog, "eBankName"), QStringLiteral("1x2"));
    EXPECT_EQ(Find<QLineEdit>(dialog, "eBankName")->text(), QStringLiteral("12"));
    TypeText(Find<QLineEdit>(dialog, "eFilialName"), QStringLiteral("345"));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Укажите целевой каталог"));
    EXPECT_EQ(QApplication::focusWidget(), Find<QLineEdit>(dialog, "ePath"));

    // The folder button asks through the seam.
    const QString folder = dir_.filePath(QStringLiteral("Банк/Реестры"));
    // Queued before the click, because the click returns only after the button's handler has run.
    dialogs_.AnswerFile(folder);
    QTest::mouseClick(Find<QPushButton>(dialog, "btnPath"), Qt::LeftButton);
    EXPECT_EQ(Find<QLineEdit>(dialog, "ePath")->text(), folder);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Neither level of the path existed, so accepting the dialog has to make both folders.
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(dialog.Params().BankName, QStringLiteral("12"));

    // This dialog is never shown, so the values must already be loaded by its constructor. The
    // quotes and the slash in the number have to survive the storing.
    TFormBankXmlExp again;
    EXPECT_EQ(Find<QLineEdit>(again, "eDogNum")->text(), QStringLiteral("Д-15/2012 'a'"));
    EXPECT_EQ(Find<QLineEdit>(again, "ePath")->text(), folder);
    Shot(dialog, "formbankxmlexp");
}

TEST_F(XmlExportDialog, a_folder_that_cannot_be_made_keeps_the_dialog_open)
{
    // A plain file stands where the path below needs a folder, so creating the folder must fail.
    QFile blocker(dir_.filePath(QStringLiteral("файл")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TFormBankXmlExp dialog;
    dialog.show();
    Find<QLineEdit>(dialog, "eDogNum")->setText(QStringLiteral("1"));
    Find<QLineEdit>(dialog, "eBankName")->setText(QStringLiteral("1"));
    Find<QLineEdit>(dialog, "eFilialName")->setText(QStringLiteral("1"));
    Find<QLineEdit>(dialog, "ePath")->setText(dir_.filePath(QStringLiteral("файл/папка")));
    QTest::mouseClick(Find<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Невозможно создать целевой каталог"));
    EXPECT_TRUE(dialog.isVisible());
}

} // namespace
