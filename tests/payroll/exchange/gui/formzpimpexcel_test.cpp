/*
 * Loads a staff workbook for branch 100 from the menu and checks the rows that reach the database.
 * The command asks for a file before it shows its window, so every test queues the file answer in
 * dialogs_ ahead of Open() and sets a driver_ callback only if a window is expected. One test
 * imports two people, one offers a workbook with a wrong heading, and one holds the exchange lock
 * during the load. The last two also check that the staff table does not even exist afterwards.
 */
#include "payroll/exchange/gui/formzpimpexcel.h"

#include "libmain/comp/lweditcustom.h"
#include "libmain/forms/messageform.h"
#include "libmain/settings/lwinifile.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/exchange/gui/formzpexchange.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/exchange/staffbook.h"
#include "tests/payroll/paydatabase.h"
#include "tests/payroll/work/wagebookworkstation.h"
#include "tests/support/shots.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The clerk of the head office loads branch 100's staff workbook from the
// menu: the file chosen, the window, "Импорт", over the real server.
class ImpExcelWindow : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        previousSettings_ = UserSettings();
        SetUserSettings(&settings_);
    }
    void TearDown() override
    {
        SetUserSettings(previousSettings_);
        PayrollDatabaseTest::TearDown();
    }

    // The default a1 is the heading of a staff list; another text there makes a workbook that the
    // command must refuse.
    QString Book(const QList<StaffRow>& rows, const QString& a1 = QStringLiteral("CardNum"))
    {
        const QString path = dir_.filePath(QStringLiteral("работники.xlsx"));
        WriteStaffBook(path, rows, a1);
        return path;
    }

    static TFormZpImpExcel& Window(QDialog& d)
    {
        auto* w = qobject_cast<TFormZpImpExcel*>(&d);
        EXPECT_NE(w, nullptr);
        return *w;
    }

    void Open()
    {
        const TPayrollCommand* command = FindPayrollCommand(QStringLiteral("NLoadUvoExcel"));
        ASSERT_NE(command, nullptr);
        (*command)(nullptr);
    }

    WagebookWorkstation workstation_;
    QTemporaryDir dir_;
    // Built from dir_, so the order of these two members matters.
    TLwIniFile settings_{dir_.filePath(QStringLiteral("wagebook.usr"))};
    TLwIniFile* previousSettings_ = nullptr;
    ModalDriver driver_;
};

TEST_F(ImpExcelWindow, the_clerk_loads_the_chosen_workbook_with_import)
{
    const QString path =
        Book({StaffPerson("1", "1001", "Иванова", "Анна"), StaffPerson("2", "1002", "Петров", "Пётр")});
    dialogs_.AnswerFile(path);
    driver_.SetDrive([&](QDialog& d) {
        TFormZpImpExcel& w = Window(d);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Импорт карточек работников из Excel"));
        EXPECT_EQ(w.BtnOk()->text(), QStringLiteral("Импорт"));
        // The window shows the path with the platform's separators, while the settings checked at
        // the end hold it as it was chosen.
        EXPECT_EQ(w.EFile()->text(), QDir::toNativeSeparators(path));
        EXPECT_FALSE(w.EFile()->isEnabled());
        Shot(w, "formzpimpexcel");
        QTest::mouseClick(w.BtnOk(), Qt::LeftButton);
    });
    Open();
    EXPECT_EQ(driver_.Runs(), 1);
    ASSERT_FALSE(dialogs_.Calls().isEmpty());
    EXPECT_EQ(dialogs_.Calls().first().caption, QStringLiteral("Файл работников"));
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Файл записан в базу данных")});
    EXPECT_EQ(Scalar("SELECT string_agg(family, ',' ORDER BY keyemp) FROM couemployee WHERE cou=100"),
              QStringLiteral("Иванова,Петров"));
    // One card for each of the two people in the workbook.
    EXPECT_EQ(Scalar("SELECT count(*) FROM couinccards WHERE cou=100"), QStringLiteral("2"));
    // The next choice starts from this file.
    EXPECT_EQ(settings_.ReadString(QStringLiteral("Excell"), QStringLiteral("CbcFile"), QString()), path);
}

TEST_F(ImpExcelWindow, a_workbook_that_is_no_staff_list_never_opens_the_window)
{
    // Only the first heading is wrong; the row below it is that of a proper list.
    dialogs_.AnswerFile(Book({StaffPerson("1", "1001", "Иванова", "Анна")}, QStringLiteral("Фамилия")));
    Open();
    // The refusal comes as a message alone, before any window is opened.
    EXPECT_EQ(driver_.Runs(), 0);
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Файл не является списком работников")});
    // to_regclass gives NULL for a table that does not exist, so t means that couemployee was not
    // created.
    EXPECT_EQ(Scalar("SELECT to_regclass('couemployee') IS NULL"), QStringLiteral("t"));
}

TEST_F(ImpExcelWindow, while_another_clerk_exchanges_data_the_load_fails_and_writes_nothing)
{
    dialogs_.AnswerFile(Book({StaffPerson("1", "1001", "Иванова", "Анна")}));
    // Left open while the command runs, so that the load finds the exchange lock taken.
    db_.Connection().Exec(QStringLiteral("BEGIN; SELECT LwWorkLock('ZpDataImport')"));
    driver_.SetDrive([&](QDialog& d) {
        TFormZpImpExcel& w = Window(d);
        w.BtnOk()->setFocus();
        QTest::keyClick(w.BtnOk(), Qt::Key_Space);
    });
    Open();
    // Ends the lock before the checks, since a failing ASSERT_ would leave the test early.
    db_.Connection().Exec(QStringLiteral("ROLLBACK"));
    const QStringList messages = dialogs_.MessageTexts();
    // Two messages are expected in this order: the reason with the name of the user holding the
    // lock, then the outcome.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(
        messages[0].contains(QStringLiteral("Импорт данных уже выполняет пользователь ") + db_.Connection().User()))
        << messages[0].toStdString();
    EXPECT_EQ(messages[1], QStringLiteral("Импорт не удался"));
    // A failed load must leave no trace, not even an empty table.
    EXPECT_EQ(Scalar("SELECT to_regclass('couemployee') IS NULL"), QStringLiteral("t"));
}
