/*
 * Drives the head office's import window for branch data, from choosing a branch to merging its
 * file into the main tables. The first test checks how the chosen branch fills the period and
 * switches the step buttons. The second writes a branch file, takes it in through a nested import
 * dialog, sees the merge refused over an unmatched calendar, and then completes it once the match
 * is made. Answers to message boxes are queued in dialogs_ before the click that raises them,
 * because the click returns only when the work is over.
 */
#include "payroll/exchange/gui/formzpcouimport.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/refs/refreglist.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/exchange/gui/formzpexchange.h"
#include "payroll/exchange/gui/formzpimport.h"
#include "payroll/refs/couref.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/exchange/exchangefixture.h"
#include "tests/payroll/work/wagebookworkstation.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The head office's window over the real server: the branch typed by its
// code, the branch's file taken in through the import dialog, the merge.
class CouImportWindow : public ExchangePeriod {
protected:
    void SetUp() override
    {
        ExchangePeriod::SetUp();
        // Remembered so that TearDown can restore it before settings_ is destroyed.
        previousSettings_ = UserSettings();
        SetUserSettings(&settings_);
    }
    void TearDown() override
    {
        SetUserSettings(previousSettings_);
        ExchangePeriod::TearDown();
    }

    // The file of branch 2 for March 2023: its place, subdivision, an
    // employee and a task, with a calendar of its own when asked.
    QString BranchFile(bool calendar)
    {
        // Each section is a line with # and the table name, a line of column names, then the rows.
        // Dates are written month first, so '03/01/2023' is 1 March.
        QStringList strings = {"#ZpPlace",
                               "KeyPlc,Shifr,Name,Reg,CalcMY",
                               "1,'02','Запад',2,'03/01/2023'",
                               "#subdivision",
                               "ikey,KeySbd,Shifr,Name",
                               "5,5,'11','Склад'",
                               "#ZpNu",
                               "Code,Name",
                               "100,'Оклад'",
                               "#ZpEmp",
                               "KeyEmp,TabNum,Fio,Place,Podr",
                               "1,'2001','Филиалова',1,5",
                               "#ZpZdn",
                               "KeyZdn,EmpCode,NuCode,CalcMY,Place,Podr,PSum",
                               "10,1,100,'03/01/2023',1,5,1234567.89"};
        // Calendar K9 has no counterpart at the head office until the test adds one, and that is
        // what holds the merge back.
        if (calendar)
            strings += {"#ZpHClnd", "ID,Shifr,Name", "3,'K9','Календарь филиала'"};
        const QString path = dir_.filePath(calendar ? QStringLiteral("k.dat") : QStringLiteral("b.dat"));
        // The 2 is the branch number that the import dialog is later expected to read from the
        // file.
        WriteExchangeFile(path, strings, 2);
        return path;
    }

    static TFormZpCouImport& Window(QDialog& d)
    {
        auto* w = qobject_cast<TFormZpCouImport*>(&d);
        EXPECT_NE(w, nullptr);
        return *w;
    }

    // Tab leaves the field after typing, as a clerk would to confirm the code; an empty shifr
    // clears the branch.
    void ChooseBranch(TFormZpCouImport& w, const QString& shifr)
    {
        ModalDriver::Retype(w.EReg(), shifr);
        QTest::keyClick(w.EReg(), Qt::Key_Tab);
    }

    void Open()
    {
        const TPayrollCommand* command = FindPayrollCommand(QStringLiteral("NImportRuz"));
        ASSERT_NE(command, nullptr);
        (*command)(nullptr);
    }

    // A false result means that all the steps are off, while a true one promises no more than a
    // single enabled button.
    static bool AnyStepEnabled(TFormZpCouImport& w)
    {
        for (QPushButton* b : w.StepButtons())
            if (b->isEnabled())
                return true;
        return false;
    }

    WagebookWorkstation workstation_;
    QTemporaryDir dir_;
    // Takes its path from dir_, so it has to be declared after it.
    TLwIniFile settings_{dir_.filePath(QStringLiteral("wagebook.usr"))};
    TLwIniFile* previousSettings_ = nullptr;
    ModalDriver driver_;
};

TEST_F(CouImportWindow, the_branch_sets_the_period_and_the_steps_wait_for_one)
{
    driver_.SetDrive([&](QDialog& d) {
        TFormZpCouImport& w = Window(d);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Импорт RUZ"));
        EXPECT_TRUE(w.BtnStartImport()->isEnabled());
        EXPECT_FALSE(AnyStepEnabled(w));
        EXPECT_EQ(w.BtnFinal()->text(), QStringLiteral("Завершение импорта"));

        // Branch 100 comes with the month its staff was loaded for while
        // nothing is stored for it.
        Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value) VALUES"
                            " ('ЗагрузкаУВО', 'МесяцЗагрузки', '01.01.2013')"));
        ChooseBranch(w, QStringLiteral("100"));
        // Only the first day is stored; the window works out the end of the month itself, here
        // 31.01.2013.
        EXPECT_EQ(w.EDateBeg()->text(), QStringLiteral("01.01.2013"));
        EXPECT_EQ(w.EDateEnd()->text(), QStringLiteral("31.01.2013"));
        EXPECT_TRUE(AnyStepEnabled(w));
        // A branch whose period was never stored: empty dates, no steps.
        ChooseBranch(w, QStringLiteral("002"));
        // Coming straight from branch 100, this also shows that January 2013 does not linger in
        // the fields.
        EXPECT_TRUE(w.EDateBeg()->Date().IsZero());
        EXPECT_FALSE(AnyStepEnabled(w));
        // No branch: no dates, no steps.
        ChooseBranch(w, QString());
        EXPECT_TRUE(w.EDateBeg()->Date().IsZero());
        EXPECT_TRUE(w.EDateEnd()->Date().IsZero());
        EXPECT_FALSE(AnyStepEnabled(w));
        QTest::mouseClick(w.BtnCancel(), Qt::LeftButton);
    });
    Open();
    EXPECT_EQ(driver_.Runs(), 1);
}

TEST_F(CouImportWindow, a_clerk_takes_in_the_file_and_the_merge_waits_for_the_calendar)
{
    const QString path = BranchFile(true);
    // Kept as text, the way Scalar returns it, to compare with the count after the refused merge.
    const QString tasks = Scalar("SELECT count(*) FROM ZpZdn");
    // Counts the calls of the callback: one for the main window and one for the import dialog it
    // opens.
    int windows = 0;
    driver_.SetDrive([&](QDialog& d) {
        ++windows;
        if (auto* import = qobject_cast<TFormZpImport*>(&d)) {
            // The import dialog in branch mode: the file names the branch.
            EXPECT_FALSE(import->EClear()->isVisible());
            import->EFile()->setFocus();
            QTest::keyClick(import->EFile(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(import->EFile(), Qt::Key_Backspace);
            TypeText(import->EFile(), path);
            // The branch number is known as soon as the path is typed, before the import starts.
            // On failure the dialog's message and the typed path are printed.
            EXPECT_EQ(import->GetCou(), 2)
                << import->LMess()->text().toStdString() << "|" << import->EFile()->text().toStdString();
            // The file has already settled the branch, so it can't be changed by hand.
            EXPECT_FALSE(import->EReg()->isEnabled());
            // Two answers are queued because they must be waiting before BtnOk is clicked.
            dialogs_.AnswerMessage(mrYes);
            dialogs_.AnswerMessage(mrYes);
            QTest::mouseClick(import->BtnOk(), Qt::LeftButton);
            return;
        }
        TFormZpCouImport& w = Window(d);
        // The import dialog runs and closes inside this click, so the lines below see branch 2 and
        // its month, March 2023, already taken over.
        QTest::mouseClick(w.BtnStartImport(), Qt::LeftButton);
        EXPECT_EQ(w.SelectedCou(), 2);
        EXPECT_EQ(w.EDateBeg()->text(), QStringLiteral("01.03.2023"));
        EXPECT_EQ(w.EDateEnd()->text(), QStringLiteral("31.03.2023"));
        EXPECT_TRUE(AnyStepEnabled(w));
        Shot(w, "formzpcouimport");

        dialogs_.AnswerMessage(mrYes);
        QTest::mouseClick(w.BtnFinal(), Qt::LeftButton);
        // The list still holds the messages of the import, so only the last one belongs to the
        // merge.
        EXPECT_EQ(dialogs_.MessageTexts().last(),
                  QStringLiteral("Не проставлено соответствие K9, Календарь филиала\r\nВ справочнике Календари"));
        // A refused merge must leave the main task table with as many rows as before.
        EXPECT_EQ(Scalar("SELECT count(*) FROM ZpZdn"), tasks);

        // The calendar is matched (as its correspondence window would).
        Exec(QStringLiteral("INSERT INTO ZpHClnd (ID, Shifr, Name) VALUES (40, 'K1', 'Общий');"
                            "UPDATE CouZpHClnd SET NewCouId=40 WHERE Cou=2"));
        // With K9 now pointing to calendar 40 the same button can finish; this run gets two
        // answers where the refused one got one.
        dialogs_.AnswerMessage(mrYes);
        dialogs_.AnswerMessage(mrYes);
        QTest::mouseClick(w.BtnFinal(), Qt::LeftButton);
        EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Импорт завершен"));
        EXPECT_TRUE(w.BtnFinal()->isEnabled());
        QTest::mouseClick(w.BtnCancel(), Qt::LeftButton);
    });
    Open();
    EXPECT_EQ(windows, 2);
    // The file's row had Place 1 and Podr 5, the branch's own keys; after the merge it has 2 and
    // 11. The sum must arrive to the last kopeck.
    EXPECT_EQ(Scalar("SELECT PSum || ' ' || Place || ' ' || Podr FROM ZpZdn WHERE Place=2 AND CalcMY='2023-03-01'"),
              "1234567.89 2 11");
    // The period is kept for the branch.
    if (TLwSqlIniFile* ini = ProgramSettings()) {
        // The branch number ends the key, so each branch keeps its own period. The empty default
        // can't be mistaken for a stored March.
        EXPECT_EQ(ini->ReadDate(QStringLiteral("Общая"), QStringLiteral("ZpCouImportDateBeg2"), TDateTime()),
                  Day(2023, 3, 1));
    }
}
