/*
 * Exercises the export of payroll data for a period, from the menu command to the written file,
 * the mail call and the remembered settings. The fixture fixes today's date and the calculation
 * month and replaces the mail launcher with one that records its arguments, so file names,
 * contents and letters can be compared exactly. Each test works the dialog inside a driver_
 * callback and, once the command returns, examines what is left on disk, in settings_ and in
 * mails_. The later tests cover saved choices, a mail program that does not start, an export that
 * fails and a folder that can't be made.
 */
#include "payroll/exchange/gui/formzpexchange.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/util/periods.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/exchange/exchangefixture.h"
#include "tests/support/fixedtoday.h"
#include "tests/support/shots.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// The period editor's month chosen at the keyboard, from the list's start
// (an empty entry, then January).
void PickMonth(TMonthYearEdit* edit, int month)
{
    // Home lands on the empty entry, and each Down moves one month on: month 3 takes three presses
    // and ends at March. The year is left as it was.
    edit->MonthEdit()->setFocus();
    QTest::keyClick(edit->MonthEdit(), Qt::Key_Home);
    for (int i = 0; i < month; ++i)
        QTest::keyClick(edit->MonthEdit(), Qt::Key_Down);
}

// A file that can't be opened gives an empty array, so the tests compare with contents that are
// not empty.
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class ExchangeDialog : public ExchangePeriod {
protected:
    void SetUp() override
    {
        ExchangePeriod::SetUp();
        previousSettings_ = UserSettings();
        SetUserSettings(&settings_);
        // The calculation month is global state like the settings, so it is saved here and put
        // back in TearDown.
        previousMonth_ = ZpCurrent().CurCalcMY;
        ZpCurrent().CurCalcMY = Day(2023, 3, 1);
        // Each call is recorded as one list, the program first and its arguments after it.
        // mailStarts_ is read at the time of the call, so a test may change it after SetUp.
        previousLauncher_ = SetMailLauncher([this](const QString& program, const QStringList& arguments) {
            mails_ << (QStringList{program} + arguments);
            return mailStarts_;
        });
    }
    void TearDown() override
    {
        // The launcher set in SetUp captures this, so it must be replaced before the fixture goes
        // away.
        SetMailLauncher(previousLauncher_);
        ZpCurrent().CurCalcMY = previousMonth_;
        SetUserSettings(previousSettings_);
        ExchangePeriod::TearDown();
    }

    // "Экспорт данных за период" from the main window's menu.
    void OpenFromMenu()
    {
        const TPayrollCommand* command = FindPayrollCommand(QStringLiteral("NExportDate"));
        ASSERT_NE(command, nullptr);
        (*command)(nullptr);
    }

    static TFormZpExchange& Form(QDialog& d)
    {
        auto* form = qobject_cast<TFormZpExchange*>(&d);
        EXPECT_NE(form, nullptr);
        return *form;
    }

    // The default "-" marks a key that was never written, which an empty string could not tell
    // from a stored empty value.
    QString Setting(const QString& key) { return settings_.ReadString(QStringLiteral("ZpExchange"), key, "-"); }

    // Gives the _01_02_2023 part of the file names. It lies in another month than the calculation
    // month, so the export date and the period can't be confused.
    FixedToday today_{TDateTime::FromDate(2023, 2, 1)};
    QTemporaryDir dir_;
    // Declared after dir_, because its path comes from there.
    TLwIniFile settings_{dir_.filePath(QStringLiteral("wagebook.usr"))};
    TLwIniFile* previousSettings_ = nullptr;
    TDateTime previousMonth_;
    TMailLauncher previousLauncher_;
    QList<QStringList> mails_;
    bool mailStarts_ = true;
    ModalDriver driver_;
};

TEST_F(ExchangeDialog, a_clerk_exports_the_month_and_sends_the_file)
{
    // For the prefix A.B the dot becomes an underscore in the file name, and the date follows it.
    const QString path = dir_.filePath(QStringLiteral("A_B_01_02_2023.dat"));
    // A quote, a backslash, a semicolon and a double dash must come through unchanged in the file
    // header, the letter and the settings.
    const QString comment = QStringLiteral("Филиал 'Север' \\; --");
    driver_.SetDrive([&](QDialog& d) {
        TFormZpExchange& f = Form(d);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Экспорт данных за период"));
        EXPECT_EQ(f.BtnOk()->text(), QStringLiteral("Экспорт"));
        EXPECT_EQ(f.BtnCancel()->text(), QStringLiteral("Закрыть"));
        EXPECT_EQ(f.EDate()->text(), QStringLiteral("01.02.2023"));
        EXPECT_FALSE(f.EDate()->isEnabled());
        // Both ends of the period start from the calculation month, not from today's February.
        EXPECT_EQ(f.EMinMY()->GetDate(), Day(2023, 3, 1));
        EXPECT_EQ(f.EMaxMY()->GetDate(), Day(2023, 3, 1));
        EXPECT_FALSE(f.BtSend()->isEnabled());
        // F3 before an export sends nothing.
        f.EMail()->setFocus();
        ModalDriver::Key(Qt::Key_F3);
        EXPECT_TRUE(mails_.isEmpty());

        // The folder through the browse button, then the prefix names the file.
        dialogs_.AnswerFile(dir_.filePath(QStringLiteral("chosen.dat")));
        QTest::mouseClick(f.EFileButton(), Qt::LeftButton);
        EXPECT_EQ(f.EFile()->text(), dir_.filePath(QStringLiteral("chosen.dat")));
        ModalDriver::Retype(f.EPrefix(), QStringLiteral("A.B"));
        // Typing the prefix keeps the chosen folder but replaces chosen.dat with the name built
        // from prefix and date.
        EXPECT_EQ(f.EFile()->text(), path);
        ModalDriver::Retype(f.EComm(), comment);

        // A backward period is refused before any file is made.
        PickMonth(f.EMinMY(), 5);
        // The period now starts in May and still ends in March.
        QTest::mouseClick(f.BtnOk(), Qt::LeftButton);
        EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Неверно установлен период.")});
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_TRUE(f.isVisible());

        PickMonth(f.EMinMY(), 3);
        QTest::mouseClick(f.BtnOk(), Qt::LeftButton);
        // The refusal from the first attempt is still in the list, hence the last message.
        EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Экспорт прошел успешно!"));
        EXPECT_EQ(f.LMess()->text(), QStringLiteral("Полный успех"));
        EXPECT_EQ(f.EProgress()->value(), 0);
        EXPECT_TRUE(f.BtSend()->isEnabled());
        EXPECT_TRUE(f.isVisible()) << "the dialog stays open to send the file";
        Shot(f, "formzpexchange");

        // Again: the existing file is asked about; No keeps it as it is.
        const QByteArray first = FileBytes(path);
        // The good export is kept in first and the file swapped for "stale", so the two answers
        // leave different contents: No keeps "stale", Yes brings back first.
        QFile::remove(path);
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
        stale.close();
        // Exactly one more call after No means that the question was asked and no success message
        // followed it.
        const qsizetype before = dialogs_.Calls().size();
        dialogs_.AnswerMessage(mrNo);
        QTest::mouseClick(f.BtnOk(), Qt::LeftButton);
        ASSERT_EQ(dialogs_.Calls().size(), before + 1);
        EXPECT_EQ(dialogs_.Calls().last().text,
                  QStringLiteral("Файл \"") + path + QStringLiteral("\" существует! Переписать?"));
        EXPECT_EQ(FileBytes(path), QByteArrayLiteral("stale"));
        dialogs_.AnswerMessage(mrYes);
        QTest::mouseClick(f.BtnOk(), Qt::LeftButton);
        // The same data and the same fixed date must give the same file, byte for byte.
        EXPECT_EQ(FileBytes(path), first);

        ModalDriver::Retype(f.EMail(), QStringLiteral("centre@example.org"));
        ModalDriver::Key(Qt::Key_F3);
        QTest::mouseClick(f.BtnCancel(), Qt::LeftButton);
    });
    OpenFromMenu();
    EXPECT_EQ(driver_.Runs(), 1);

    // What the clerk sent: the period of the header and the rows it names.
    const ExchangeFileRead read = ReadExchangeFile(path);
    // The header and rows are worth checking only if the file was read without an error.
    ASSERT_EQ(read.Error, QString());
    // The header keeps the prefix as typed; the underscore is for the file name alone.
    EXPECT_EQ(read.Header.Prefix, QStringLiteral("A.B"));
    EXPECT_EQ(read.Header.Comm, comment);
    EXPECT_EQ(read.Header.MinMY, Day(2023, 3, 1));
    // The dialog works in months, but the header reaches to the last day of the last one.
    EXPECT_EQ(read.Header.MaxMY, Day(2023, 3, 31));
    EXPECT_EQ(read.Order.first(), QStringLiteral("#ZpRez"));
    // Employee 8 is absent here and appears in the next test, where the period is longer and
    // ESprFull is ticked.
    EXPECT_EQ(Keys(read, "#Employee", "KeyEmp"), QStringList{"7"});

    ASSERT_EQ(mails_.size(), 1);
    const QStringList mail = mails_.first();
    EXPECT_EQ(mail.first(), QStringLiteral("xdg-email"));
    // Takes the argument that follows the flag. If the flag were missing, indexOf would give -1
    // and the value at 0, the program name, would fail the comparison.
    EXPECT_EQ(mail.value(mail.indexOf(QStringLiteral("--subject")) + 1),
              QStringLiteral("Экспорт данных по зарплате ") + PeriodToStr(false, Day(2023, 3, 1), Day(2023, 3, 31)));
    EXPECT_EQ(mail.value(mail.indexOf(QStringLiteral("--body")) + 1),
              QStringLiteral("Дата: 01.02.2023\r\nПрефикс: A.B\r\nКомментарий: ") + comment);
    EXPECT_EQ(mail.value(mail.indexOf(QStringLiteral("--attach")) + 1), path);
    EXPECT_EQ(mail.last(), QStringLiteral("centre@example.org"));

    EXPECT_EQ(Setting("Prefix"), QStringLiteral("A.B"));
    EXPECT_EQ(Setting("Comm"), comment);
    EXPECT_EQ(Setting("MinMY"), QStringLiteral("01.03.2023"));
    // Unlike the header, the settings keep the first day of the last month, so 01.03.2023 and not
    // 31.03.2023.
    EXPECT_EQ(Setting("MaxMY"), QStringLiteral("01.03.2023"));
    // Compared as directories, so that a different spelling of the same path does not matter.
    EXPECT_EQ(QDir(Setting("LastDirExport")), QDir(dir_.path()));
    EXPECT_EQ(Setting("eMail"), QStringLiteral("centre@example.org"));
}

TEST_F(ExchangeDialog, comes_back_with_the_last_choices_and_says_where_the_file_is_without_a_mail_program)
{
    // Written before the command runs, because the window is expected to open with these values
    // already in place.
    settings_.WriteString(QStringLiteral("ZpExchange"), QStringLiteral("Prefix"), QStringLiteral("Филиал1"));
    settings_.WriteString(QStringLiteral("ZpExchange"), QStringLiteral("LastDirExport"), dir_.path());
    settings_.WriteString(QStringLiteral("ZpExchange"), QStringLiteral("MinMY"), QStringLiteral("01.01.2023"));
    settings_.WriteString(QStringLiteral("ZpExchange"), QStringLiteral("Comm"), QStringLiteral("Север"));
    // Makes the recorded launcher report that the mail program did not start.
    mailStarts_ = false;
    const QString path = dir_.filePath(QStringLiteral("Филиал1_01_02_2023.dat"));
    driver_.SetDrive([&](QDialog& d) {
        TFormZpExchange& f = Form(d);
        EXPECT_EQ(f.EFile()->text(), path);
        EXPECT_EQ(f.EMinMY()->GetDate(), Day(2023, 1, 1));
        EXPECT_EQ(f.EComm()->text(), QStringLiteral("Север"));
        f.ESprFull()->setFocus();
        QTest::keyClick(f.ESprFull(), Qt::Key_Space);
        ASSERT_TRUE(f.ESprFull()->isChecked());
        QTest::mouseClick(f.BtnOk(), Qt::LeftButton);
        EXPECT_EQ(dialogs_.MessageTexts().value(0), QStringLiteral("Экспорт прошел успешно!"));
        QTest::mouseClick(f.BtSend(), Qt::LeftButton);
        QTest::mouseClick(f.BtnCancel(), Qt::LeftButton);
    });
    OpenFromMenu();
    ASSERT_EQ(mails_.size(), 1);
    // A null QString equals an empty one, so this finds any empty argument in the call.
    EXPECT_FALSE(mails_.first().contains(QString())) << "no empty recipient";
    // With no mail program the clerk is told the path, written with the platform's separators.
    EXPECT_TRUE(dialogs_.MessageTexts().last().endsWith(QDir::toNativeSeparators(path)));
    const ExchangeFileRead read = ReadExchangeFile(path);
    ASSERT_EQ(read.Error, QString());
    EXPECT_EQ(read.Header.MinMY, Day(2023, 1, 1));
    // Employee 8 now joins employee 7 in the file.
    EXPECT_EQ(Keys(read, "#Employee", "KeyEmp"), QStringList({"7", "8"}));
}

TEST_F(ExchangeDialog, a_failed_export_keeps_the_old_file_and_writes_no_settings)
{
    // PostgreSQL accepts NaN in a numeric column, so the bad value gets into the table and trips
    // the export instead.
    Exec(QStringLiteral("UPDATE ZpRez SET Rez='NaN' WHERE EmpCode=1"));
    const QString path = dir_.filePath(QStringLiteral("X_01_02_2023.dat"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    driver_.SetDrive([&](QDialog& d) {
        TFormZpExchange& f = Form(d);
        dialogs_.AnswerFile(path);
        QTest::mouseClick(f.EFileButton(), Qt::LeftButton);
        ModalDriver::Retype(f.EComm(), QStringLiteral("c"));
        // With its signals blocked the prefix field does not tell the dialog about the typing, so
        // the path chosen with the browse button stays.
        f.EPrefix()->blockSignals(true);
        ModalDriver::Retype(f.EPrefix(), QStringLiteral("X"));
        f.EPrefix()->blockSignals(false);
        // Agrees to overwrite, so the old contents survive because the export failed and not
        // because the clerk refused.
        dialogs_.AnswerMessage(mrYes);
        QTest::mouseClick(f.BtnOk(), Qt::LeftButton);
        EXPECT_FALSE(f.BtSend()->isEnabled());
        EXPECT_TRUE(f.isVisible());
        QTest::mouseClick(f.BtnCancel(), Qt::LeftButton);
    });
    OpenFromMenu();
    EXPECT_EQ(FileBytes(path), QByteArrayLiteral("old"));
    // The trailing * would also match a partial file whose name goes on after .dat, and none may
    // remain.
    EXPECT_EQ(QDir(dir_.path()).entryList({QStringLiteral("*.dat*")}, QDir::Files), QStringList{"X_01_02_2023.dat"});
    EXPECT_FALSE(dialogs_.MessageTexts().contains(QStringLiteral("Экспорт прошел успешно!")));
    // Still the default, so the typed X was not saved.
    EXPECT_EQ(Setting("Prefix"), QStringLiteral("-"));
}

TEST_F(ExchangeDialog, a_folder_that_cannot_be_made_stops_the_export_with_its_name)
{
    // A file stands where the folder should be.
    QFile blocker(dir_.filePath(QStringLiteral("busy")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path runs through busy, which is a plain file, so no folder can be created below it.
    const QString folder = dir_.filePath(QStringLiteral("busy/sub"));
    driver_.SetDrive([&](QDialog& d) {
        TFormZpExchange& f = Form(d);
        ModalDriver::Retype(f.EPrefix(), QStringLiteral("P"));
        ModalDriver::Retype(f.EComm(), QStringLiteral("c"));
        // Typed last, because a change of the prefix rewrites the file name.
        ModalDriver::Retype(f.EFile(), folder + QStringLiteral("/P.dat"));
        QTest::mouseClick(f.BtnOk(), Qt::LeftButton);
        // The message names the folder that failed, not the file P.dat.
        EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Невозможно создать папку \"")
                                                       + QDir::toNativeSeparators(folder) + QStringLiteral("\".")});
        EXPECT_FALSE(f.BtSend()->isEnabled());
        QTest::mouseClick(f.BtnCancel(), Qt::LeftButton);
    });
    OpenFromMenu();
    EXPECT_EQ(driver_.Runs(), 1);
}
