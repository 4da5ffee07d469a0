/*
 * Runs the settings copy from its menu commands against a test database, first saving to a folder
 * and then restoring from it. Each test hands driver_ a callback that acts on the dialogs a
 * command opens, so the clerk's steps sit inside the lambda and the checks after Run() see the
 * finished result. Rows are changed between the save and the restore, so a value that comes back
 * shows what was restored, and one that stays changed shows what was left alone. The settings file
 * in dir_ carries the chosen folder from one window to the next.
 */
#include "payroll/exchange/gui/formsavesets.h"

#include "libmain/comp/lweditcustom.h"
#include "libmain/forms/sellstform.h"
#include "libmain/settings/lwinifile.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/exchange/gui/formzpexchange.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/paydatabase.h"
#include "tests/payroll/work/wagebookworkstation.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

// The settings copy from the menu, as a clerk makes it and brings it back.
class SaveSetsWindow : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        // The user settings are a global pointer, and settings_ dies with the fixture, so TearDown
        // has to put the old pointer back.
        previousSettings_ = UserSettings();
        SetUserSettings(&settings_);
        // One result row per employee, with different sums, so that a restore limited to one of
        // them can be told from a full one.
        Exec(QStringLiteral(
            "INSERT INTO ZpNu (Code, Name) VALUES (100, 'Оклад');"
            "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio) VALUES (1, '1001', 'Первый'), (2, '1002', 'Второй');"
            "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, Rez) VALUES (1, 100, '2023-03-01', 100),"
            " (2, 100, '2023-03-01', 200)"));
    }
    void TearDown() override
    {
        SetUserSettings(previousSettings_);
        PayrollDatabaseTest::TearDown();
    }

    static TFormSaveSets& Window(QDialog& d)
    {
        auto* w = qobject_cast<TFormSaveSets*>(&d);
        EXPECT_NE(w, nullptr);
        return *w;
    }

    // A failing ASSERT_ leaves only this helper, which must return void for it; the test body then
    // goes on.
    void Run(const char* command)
    {
        const TPayrollCommand* c = FindPayrollCommand(QString::fromLatin1(command));
        ASSERT_NE(c, nullptr);
        (*c)(nullptr);
    }

    // Clears the field before typing, because the window may already offer the folder of an
    // earlier run.
    static void TypeFolder(TFormSaveSets& w, const QString& folder)
    {
        w.EDir()->setFocus();
        QTest::keyClick(w.EDir(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w.EDir(), Qt::Key_Backspace);
        TypeText(w.EDir(), folder);
    }

    // Nothing in the tests creates this folder, yet the save is expected to leave its files there.
    QString Folder() const { return dir_.filePath(QStringLiteral("копия")); }

    WagebookWorkstation workstation_;
    QTemporaryDir dir_;
    // Must stay below dir_: members are built in declaration order, and this path is taken from
    // dir_.
    TLwIniFile settings_{dir_.filePath(QStringLiteral("wagebook.usr"))};
    TLwIniFile* previousSettings_ = nullptr;
    ModalDriver driver_;
};

TEST_F(SaveSetsWindow, a_clerk_saves_with_a_chosen_employee_and_restores_only_that_employee)
{
    // One callback serves both dialogs: the click on EEmpButton opens the employee list, which
    // comes back here and takes the first branch.
    driver_.SetDrive([&](QDialog& d) {
        if (auto* chooser = qobject_cast<TSelLstForm*>(&d)) {
            // The list shows "number name"; the clerk ticks the first employee.
            QTreeWidget* list = chooser->LView();
            ASSERT_EQ(list->topLevelItemCount(), 2);
            EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("1001 Первый"));
            list->setFocus();
            list->setCurrentItem(list->topLevelItem(0));
            QTest::keyClick(list, Qt::Key_Space);
            EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
            QTest::mouseClick(chooser->BtnOk(), Qt::LeftButton);
            return;
        }
        TFormSaveSets& w = Window(d);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Сохранение настройки"));
        EXPECT_EQ(w.BtnOk()->text(), QStringLiteral("Сохранить"));
        EXPECT_EQ(w.BtnCancel()->text(), QStringLiteral("Выход"));
        EXPECT_TRUE(w.EEmpButton()->isEnabled());
        TypeFolder(w, Folder());
        QTest::mouseClick(w.EEmpButton(), Qt::LeftButton);
        // The field shows the personnel number 1001, while the key kept for the copy is KeyEmp 1.
        EXPECT_EQ(w.EEmp()->text(), QStringLiteral("1001"));
        EXPECT_EQ(w.EmpKeys(), QList<int>{1});
        QTest::mouseClick(w.BtnOk(), Qt::LeftButton);
        EXPECT_TRUE(w.isVisible()); // ready for another run
        EXPECT_FALSE(w.LMsg()->isVisible());
        EXPECT_EQ(w.EBar()->value(), w.EBar()->maximum());
        Shot(w, "formsavesets");
        QTest::mouseClick(w.BtnCancel(), Qt::LeftButton);
    });
    Run("nSaveSets");
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Настройка сохранена.")});
    EXPECT_TRUE(QFile::exists(QDir(Folder()).filePath(QStringLiteral("_ZpRez.xml"))));

    // The sums become 101 and 201. Restoring employee 1 alone brings back 100 and leaves 201,
    // while the ZpNu name, which belongs to no employee, returns as well.
    Exec(QStringLiteral("UPDATE ZpRez SET Rez=Rez+1; UPDATE ZpNu SET Name='Изменено'"));
    dialogs_.Clear();
    driver_.SetDrive([&](QDialog& d) {
        TFormSaveSets& w = Window(d);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Считывание настройки"));
        EXPECT_EQ(w.BtnOk()->text(), QStringLiteral("Восстановить"));
        // No employee can be picked here, so the limit seen in the result does not come from this
        // window.
        EXPECT_FALSE(w.EEmpButton()->isEnabled());
        // The folder of the last run is offered again.
        EXPECT_EQ(w.EDir()->text(), Folder());
        w.BtnOk()->setFocus();
        QTest::keyClick(w.BtnOk(), Qt::Key_Space);
        QTest::mouseClick(w.BtnCancel(), Qt::LeftButton);
    });
    Run("nRestoreSets");
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Настройка скопирована.")});
    EXPECT_EQ(Scalar("SELECT string_agg(empcode || ':' || rez, ',' ORDER BY empcode) FROM ZpRez"),
              QStringLiteral("1:100.0000,2:201.0000"));
    EXPECT_EQ(Scalar("SELECT Name FROM ZpNu"), QStringLiteral("Оклад"));
}

TEST_F(SaveSetsWindow, a_restore_while_another_clerk_exchanges_data_names_the_clerk_and_changes_nothing)
{
    driver_.SetDrive([&](QDialog& d) {
        TFormSaveSets& w = Window(d);
        TypeFolder(w, Folder());
        QTest::mouseClick(w.BtnOk(), Qt::LeftButton);
        QTest::mouseClick(w.BtnCancel(), Qt::LeftButton);
    });
    Run("nSaveSets");
    Exec(QStringLiteral("UPDATE ZpNu SET Name='Изменено'"));
    dialogs_.Clear();
    // The transaction stays open until the ROLLBACK below, so the restore meets the lock while it
    // is held.
    db_.Connection().Exec(QStringLiteral("BEGIN; SELECT LwWorkLock('ZpDataImport')"));
    driver_.SetDrive([&](QDialog& d) {
        TFormSaveSets& w = Window(d);
        // No folder is typed: the window relies on the one remembered from the save.
        QTest::mouseClick(w.BtnOk(), Qt::LeftButton);
        QTest::mouseClick(w.BtnCancel(), Qt::LeftButton);
    });
    Run("nRestoreSets");
    db_.Connection().Exec(QStringLiteral("ROLLBACK"));
    const QStringList messages = dialogs_.MessageTexts();
    // Stops the test before messages[0] is read from an empty list.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(db_.Connection().User())) << messages[0].toStdString();
    // The saved copy holds 'Оклад', so any restore of this table would show here.
    EXPECT_EQ(Scalar("SELECT Name FROM ZpNu"), QStringLiteral("Изменено"));
}
