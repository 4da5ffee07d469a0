/*
 * Drives the import dialog as a user would, opened through its payroll command, on an exchange
 * file the test itself has just exported. Setup writes March 2023 to the file and then deletes
 * that month's rows, so the counts in the database show whether an import took place. The modal
 * driver holds a callback that works on the open dialog, and answers to message boxes are queued
 * before the click that raises them. Control returns to the test body when the dialog closes, and
 * the database is checked again there.
 */
#include "payroll/exchange/gui/formzpimport.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/util/periods.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/exchange/gui/formzpexchange.h"
#include "payroll/exchange/periodexport.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/exchange/exchangefixture.h"
#include "tests/support/shots.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

class ImportDialog : public ExchangePeriod {
protected:
    void SetUp() override
    {
        ExchangePeriod::SetUp();
        // The user settings are reached through a global pointer, so the old one is kept for
        // TearDown, and what the dialog remembers goes to a file in the temporary directory.
        previousSettings_ = UserSettings();
        SetUserSettings(&settings_);
        TExportParams p;
        p.FileName = File();
        p.Prefix = QStringLiteral("Север");
        p.Comm = QStringLiteral("Филиал 'Север' \\; --");
        p.Date = Day(2023, 4, 1);
        p.MinMY = Day(2023, 3, 1);
        p.MaxMY = Day(2023, 3, 1);
        TPeriodExport().Run(p);
        // With March gone from both tables, its rows can come back by way of the file alone, so a
        // count of 0 later means that nothing was imported.
        Exec(
            QStringLiteral("DELETE FROM ZpRez WHERE CalcMY='2023-03-01'; DELETE FROM ZpZdn WHERE CalcMY='2023-03-01'"));
    }
    void TearDown() override
    {
        // The global pointer must let go of settings_ before the fixture's members are destroyed.
        SetUserSettings(previousSettings_);
        ExchangePeriod::TearDown();
    }

    QString File() const { return dir_.filePath(QStringLiteral("Север_01_04_2023.dat")); }
    QString MarchResults() { return Scalar(QStringLiteral("SELECT count(*) FROM ZpRez WHERE CalcMY='2023-03-01'")); }

    static TFormZpImport& Form(QDialog& d)
    {
        auto* form = qobject_cast<TFormZpImport*>(&d);
        EXPECT_NE(form, nullptr);
        return *form;
    }

    // A failed ASSERT ends just this helper, not the test that called it, which then goes on to
    // its later checks with no dialog having run.
    void OpenFromMenu()
    {
        const TPayrollCommand* command = FindPayrollCommand(QStringLiteral("NImport"));
        ASSERT_NE(command, nullptr);
        (*command)(nullptr);
    }

    // Declared before settings_, whose initializer asks it for a path, and therefore also
    // destroyed after it.
    QTemporaryDir dir_;
    TLwIniFile settings_{dir_.filePath(QStringLiteral("wagebook.usr"))};
    TLwIniFile* previousSettings_ = nullptr;
    ModalDriver driver_;
};

TEST_F(ImportDialog, a_clerk_reads_the_header_sees_the_plan_and_imports_on_the_second_yes)
{
    const QString question = QStringLiteral("На вашу базу данных будут зачитаны данные с файла.\r\n"
                                            "Вы действительно этого хотите?");
    // Stays -1, which differs from Accepted, if the callback does not get as far as its last line.
    int result = -1;
    driver_.SetDrive([&](QDialog& d) {
        TFormZpImport& f = Form(d);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Импорт данных"));
        EXPECT_EQ(f.BtnOk()->text(), QStringLiteral("Импорт"));
        EXPECT_EQ(f.BtnCancel()->text(), QStringLiteral("Закрыть"));
        EXPECT_TRUE(f.EClear()->isVisible());
        EXPECT_FALSE(f.EReg()->isVisible());

        // A file of another kind: its fields stay empty and the status says so.
        const QString other = dir_.filePath(QStringLiteral("other.dat"));
        QFile o(other);
        ASSERT_TRUE(o.open(QIODevice::WriteOnly));
        o.write("PK\x03\x04 not an exchange file");
        o.close();
        ModalDriver::Retype(f.EFile(), other);
        EXPECT_EQ(f.LMess()->text(), QStringLiteral("Файл \"other.dat\": Чужой файл"));
        EXPECT_EQ(f.EPrefix()->text(), QString());

        ModalDriver::Retype(f.EFile(), File());
        EXPECT_EQ(f.EPrefix()->text(), QStringLiteral("Север"));
        EXPECT_EQ(f.EComm()->text(), QStringLiteral("Филиал 'Север' \\; --"));
        EXPECT_EQ(f.EDate()->text(), QStringLiteral("01.04.2023"));
        EXPECT_FALSE(f.EPrefix()->isEnabled());
        // The export was given 1 March as both its bounds, and the title shows that month through
        // its last day.
        EXPECT_EQ(f.windowTitle(),
                  QStringLiteral("Импорт данных ") + PeriodToStr(false, Day(2023, 3, 1), Day(2023, 3, 31)));

        // No to the question: nothing happens and the dialog stays.
        dialogs_.AnswerMessage(mrNo);
        // The click goes through the whole exchange with the message box before it returns, so the
        // answer has to be queued first and the recorded call can be read right after.
        QTest::mouseClick(f.BtnOk(), Qt::LeftButton);
        EXPECT_EQ(dialogs_.Calls().last().text, question);
        EXPECT_EQ(dialogs_.Calls().last().caption, QStringLiteral("Импорт данных"));
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(MarchResults(), "0");

        // With "clear" the question warns of it.
        QTest::mouseClick(f.EClear(), Qt::LeftButton, {}, QPoint(5, f.EClear()->height() / 2));
        dialogs_.AnswerMessage(mrNo);
        QTest::mouseClick(f.BtnOk(), Qt::LeftButton);
        EXPECT_EQ(dialogs_.Calls().last().text,
                  QStringLiteral("На вашу базу данных будут зачитаны данные с файла.\r\n"
                                 "Предварительно база данных будет очищена.\r\nВы действительно этого хотите?"));
        // Unticks the box again, so that the plan below is for an import without clearing. The
        // click lands 5 pixels from the left edge, on the box itself, as the empty part of a
        // stretched check box does not react.
        QTest::mouseClick(f.EClear(), Qt::LeftButton, {}, QPoint(5, f.EClear()->height() / 2));

        // Yes, then the plan; No to the plan changes nothing.
        dialogs_.AnswerMessage(mrYes);
        // Answers are used in order: Yes goes to the question, No to the plan that follows it.
        dialogs_.AnswerMessage(mrNo);
        QTest::mouseClick(f.BtnOk(), Qt::LeftButton);
        const QString plan = dialogs_.Calls().last().text;
        // Setup deleted March, so both ZpRez rows of the file count as added and there is nothing
        // to delete or replace.
        EXPECT_TRUE(plan.contains(QStringLiteral("ZpRez: удаляется 0, заменяется 0, добавляется 2")))
            << plan.toStdString();
        EXPECT_TRUE(plan.endsWith(QStringLiteral("Продолжить импорт?")));
        EXPECT_EQ(MarchResults(), "0");
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.LMess()->text(), QStringLiteral("Импорт отменен"));
        Shot(f, "formzpimport");

        dialogs_.AnswerMessage(mrYes);
        dialogs_.AnswerMessage(mrYes);
        QTest::mouseClick(f.BtnOk(), Qt::LeftButton);
        EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Импорт успешно произведен"));
        result = d.result();
    });
    OpenFromMenu();
    EXPECT_EQ(driver_.Runs(), 1);
    EXPECT_EQ(result, int(QDialog::Accepted));
    EXPECT_EQ(MarchResults(), "2");
    EXPECT_EQ(Scalar("SELECT count(*) FROM ZpZdn WHERE CalcMY='2023-03-01'"), "1");
    // Comparing as QDir ignores differences in how the path is spelled, and the default "-" makes
    // a folder that was not saved fail the check.
    EXPECT_EQ(QDir(settings_.ReadString(QStringLiteral("ZpExchange"), QStringLiteral("LastDirImport"), "-")),
              QDir(dir_.path()));
}

TEST_F(ImportDialog, a_failed_import_is_shown_and_leaves_the_dialog_open_with_nothing_changed)
{
    // The receiver lacks a table the file carries.
    Exec(QStringLiteral("ALTER TABLE ZpClcEmp RENAME TO ZpClcEmpGone"));
    driver_.SetDrive([&](QDialog& d) {
        TFormZpImport& f = Form(d);
        ModalDriver::Retype(f.EFile(), File());
        // One answer is queued, for the question; the attempt then ends in an error that must name
        // both the table and the file.
        dialogs_.AnswerMessage(mrYes);
        QTest::mouseClick(f.BtnOk(), Qt::LeftButton);
        const QString shown = dialogs_.MessageTexts().last();
        EXPECT_TRUE(shown.contains(QStringLiteral("таблица ZpClcEmp: таблицы нет в базе данных")))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("Север_01_04_2023.dat"))) << shown.toStdString();
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(MarchResults(), "0");
        // The failure leaves the dialog running, so it has to be closed here for OpenFromMenu to
        // return.
        QTest::mouseClick(f.BtnCancel(), Qt::LeftButton);
    });
    OpenFromMenu();
    EXPECT_EQ(MarchResults(), "0");
}
