/*
 * Tests the payroll sheet commands as a clerk meets them: settings, closing and reopening,
 * printing, and generation, both on its own and from the employee windows. A test seeds rows,
 * starts the clerk's session, then calls a command that blocks inside a modal window, so the
 * driver that plays the window must be set up before the call. Its callback fills the form and
 * notes what was offered, and the checks read that note, the messages shown and the rows left in
 * the database. The clock, the rights, the print preview and the remembered boxes outlive a test,
 * so whoever changes them puts them back.
 */
#include "payroll/sheets/gui/sheetcommands.h"

#include "libmain/books/commonbooks.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/data/dataset.h"
#include "libmain/forms/formdate.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/refs/gui/formref.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/refs/refclass.h"
#include "libmain/util/dates.h"
#include "payroll/calc/gui/formcalc.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zprights.h"
#include "payroll/refs/payrollrefs.h"
#include "payroll/sheets/gui/formlsmake.h"
#include "payroll/sheets/gui/gridlshved.h"
#include "payroll/sheets/gui/lssetform.h"
#include "payroll/sheets/gui/platvedprint.h"
#include "payroll/sheets/lssection.h"
#include "payroll/work/gui/gridemp.h"
#include "payroll/work/gui/gridempres.h"
#include "payroll/work/wgbkarm.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/forms/programwindows.h"
#include "tests/libmain/print/engine/pagereader.h"
#include "tests/libmain/print/engine/printfixture.h"
#include "tests/payroll/lockwait.h"
#include "tests/payroll/sheets/sheetdata.h"
#include "tests/payroll/work/wgbkstart.h"
#include "tests/support/killsession.h"
#include "tests/support/modalsteps.h"
#include "tests/support/shots.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>

#include <thread>

namespace {

// The clerk "kassir" started over place 1; a sheet 1 of March for
// calculation 1 with two employees; staff 5 "Кассирова" and code 7900.
class SheetCommands : public WgbkStartTest {
protected:
    // The base comes first because db_ is needed for the inserts. The session is not started here:
    // tests add rights and results of their own before they call Start.
    void SetUp() override
    {
        WgbkStartTest::SetUp();
        // The lines of 100 and 200 add up to the sheet's 300. Sheet 1 is inserted with an explicit
        // key, which does not advance the sequence, so setval marks 1 as used and the next sheet
        // gets key 2. Without it the first generated sheet would collide with this one, and the
        // checks with VedKey>1 rely on the same rule.
        db_.Connection().Exec(QStringLiteral(
            "INSERT INTO Employee (keyemp, tabnum, family, Name, Patronymic) VALUES (5, '05', 'Кассирова', 'Анна', "
            "'Петровна');"
            "INSERT INTO ZpNu (Code, NuType, Name) VALUES (1, 1, 'Оклад'), (7900, 4, 'Получено по ведомости');"
            "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place) VALUES (1, '1', 'Иванов Иван Иванович', 1),"
            " (2, '2', 'Петров Петр Петрович', 1);"
            "INSERT INTO LSHPVed (VedKey, VedNum, VedPer, ClcID, Place, SalSum) VALUES (1, '1', '2024-03-01', 1, 1, "
            "300);"
            "INSERT INTO LSLPVed (VedCode, EmpCode, SalSum) VALUES (1, 1, 100), (1, 2, 200);"
            "SELECT setval(pg_get_serial_sequence('lshpved', 'vedkey'), 1)"));
        Remember(1, 1);
    }
    void TearDown() override
    {
        // Tests fix the date in April 2024 through this global clock; left in place it would reach
        // the next test.
        SetTodayClock(nullptr);
        // A generation calculates first: the run window goes with the test.
        FreeCalcForm();
        WgbkStartTest::TearDown();
    }
    // Takes the action names separated by semicolons, as in "Просмотр;Изменение". The right is
    // looked up by path and name, so if no such row exists the INSERT ... SELECT adds nothing and
    // reports no error. Call it before Start, as the tests here do. The text goes straight into an
    // SQL literal and must hold no quote.
    void GrantSheets(const char* actions)
    {
        db_.Connection().Exec(QStringLiteral("INSERT INTO UsrRights (DefCode, Usr, Kind, Value) SELECT RKey, 1, 3, '%1'"
                                             " FROM DefRights WHERE Path='Вагебук' AND Name='Платежные ведомости'")
                                  .arg(QString::fromUtf8(actions)));
    }
    // The code paid by the sheets (50), the expense item 8, and both
    // employees in subdivision 100; the results follow.
    static QString PaidCodeAndItemSql()
    {
        // The closing semicolon lets a caller append its own INSERT and send both in one Exec. The
        // UPDATE has no WHERE, so it covers the employees present at that moment; one inserted
        // later would stay outside subdivision 100.
        return QStringLiteral("INSERT INTO ZpNu (Code, NuType, Name) VALUES (50, 4, 'К выдаче');"
                              "INSERT INTO ZpShz (ID, Shifr, Name) VALUES (8, '8', 'Зарплата');"
                              "UPDATE ZpEmp SET Podr=100;");
    }
    // Plays the generation dialog with fill; any other dialog (the print's
    // options) is cancelled.
    static ModalDriver::Drive OnGeneration(std::function<void(TFormLSMake&)> fill)
    {
        // The callback keeps its own copy of fill, but whatever fill captured by reference must
        // still outlive the driver. The object name is checked before the cast because static_cast
        // does not verify the type; without the check a print dialog would be read as a generation
        // form.
        return [fill](QDialog& d) {
            if (d.objectName() != QStringLiteral("FormLSMake")) {
                ModalDriver::Key(Qt::Key_F10);
                return;
            }
            fill(static_cast<TFormLSMake&>(d));
        };
    }
};

TEST_F(SheetCommands, the_section_reads_the_users_actions_on_sheets)
{
    GrantSheets("Просмотр;Изменение");
    ASSERT_TRUE(Start());
    const TLSSection* section = GetLsSection();
    // The two actions granted show up as bits 4 and 2. Bits 1 and 3 are checked as well, so a
    // section that simply set everything would fail.
    EXPECT_TRUE(section->Rights.test(4));
    EXPECT_TRUE(section->Rights.test(2));
    EXPECT_FALSE(section->Rights.test(1));
    EXPECT_FALSE(section->Rights.test(3));
    EXPECT_FALSE(section->DeleteInClosedPeriod);
    EXPECT_TRUE(GetLsSection()->HasSvodColumn());
}

TEST_F(SheetCommands, the_settings_window_stores_the_defaults_for_the_next_start)
{
    ASSERT_TRUE(Start());
    const TPayrollCommand* command = FindPayrollCommand(QStringLiteral("nPlatSet"));
    ASSERT_NE(command, nullptr);
    ModalDriver driver([](QDialog& d) {
        auto& form = static_cast<TLSSetForm&>(d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Настройка платежных ведомостей"));
        // Typed with a leading zero on purpose: "05" has to arrive as the number 5, both in the
        // section and in the stored row.
        ModalDriver::Retype(form.EMakeCode(), QStringLiteral("05"));
        ModalDriver::Key(Qt::Key_Tab);
        ModalDriver::Retype(form.ENuCode(), QStringLiteral("7900"));
        ModalDriver::Key(Qt::Key_Tab);
        // One step down from the first entry selects index 1, the value expected in SortedBy
        // below.
        form.ESortedBy()->setFocus();
        ModalDriver::Key(Qt::Key_Down);
        // The click lands near the left edge because a check box reacts only over its indicator
        // and text. The default click goes to the centre of the widget, which in a wide box can
        // fall on empty space and change nothing.
        QTest::mouseClick(form.CbCurPodr(), Qt::LeftButton, {}, QPoint(5, form.CbCurPodr()->height() / 2));
        Shot(form, "lssetform.png");
        ModalDriver::Key(Qt::Key_F2);
    });
    (*command)(nullptr);
    ASSERT_EQ(driver.Runs(), 1);
    const TLSSection* section = GetLsSection();
    EXPECT_EQ(section->MakeCode, 5);
    EXPECT_EQ(section->NuCode, 7900);
    EXPECT_EQ(section->SortedBy, 1);
    EXPECT_FALSE(CurPodrFromFltEmp());
    // The aggregate is ordered by name, so the expected text does not depend on the order in which
    // the rows were written.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Name || '=' || Value, ' ' ORDER BY Name) FROM ZpIniFile"
                                    " WHERE Section='LS' AND Name IN ('MakeCode','NuCode','SortedBy')")),
              QStringLiteral("MakeCode=5 NuCode=7900 SortedBy=1"));
    // The values seen so far could have come from memory alone. Ending the session and starting
    // another makes the section read them back from storage.
    EndStart();
    ASSERT_TRUE(Start());
    EXPECT_EQ(GetLsSection()->NuCode, 7900) << "the next start reads what was stored";
    EXPECT_EQ(GetLsSection()->SortedBy, 1);
}

TEST_F(SheetCommands, cancelling_the_settings_changes_nothing)
{
    ASSERT_TRUE(Start());
    ModalDriver driver([](QDialog& d) {
        auto& form = static_cast<TLSSetForm&>(d);
        ModalDriver::Retype(form.ENuCode(), QStringLiteral("7900"));
        // Tab leaves the field as in the saving test, so the typed code is entered the same way
        // and F10 instead of F2 is what must discard it.
        ModalDriver::Key(Qt::Key_Tab);
        ModalDriver::Key(Qt::Key_F10);
    });
    (*FindPayrollCommand(QStringLiteral("nPlatSet")))(nullptr);
    EXPECT_EQ(GetLsSection()->NuCode, 0);
    // The search goes by value across the whole LS section rather than by one name, so the code
    // would be found under whatever setting it had been stored.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpIniFile WHERE Section='LS' AND Value='7900'")),
              QStringLiteral("0"));
}

TEST_F(SheetCommands, the_clerk_closes_at_the_date_asked_and_reopens_the_sheet)
{
    GrantSheets("Просмотр;Изменение");
    ASSERT_TRUE(Start());
    // Today is fixed at 10 April and the clerk then types 2 April. The two dates differ so that
    // the test can tell the date offered from the date actually used for closing.
    SetTodayClock([] { return TDateTime::FromDate(2024, 4, 10); });
    QString offered;
    ModalDriver driver([&](QDialog& d) {
        auto& form = static_cast<TFormDate&>(d);
        // Read before the retyping below, which replaces the offered date.
        offered = form.EDate()->text();
        ModalDriver::Retype(form.EDate(), QStringLiteral("02042024"));
        ModalDriver::Key(Qt::Key_F2);
    });
    ASSERT_TRUE(CloseSheetAsked(1));
    EXPECT_EQ(offered, QStringLiteral("10.04.2024"));
    // The paid sum is that of the two lines, 100 + 200 = 300.00, and the closing date is the one
    // typed, not today's.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ClsDate || ' ' || PaySum::numeric(19,2) FROM LSHPVed")),
              QStringLiteral("2024-04-02 300.00"));
    // Closing writes one result per line of the sheet under code 7900: 100.00 for employee 1 and
    // 200.00 for employee 2. Reopening has to take both away again, which is checked a few lines
    // down.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(EmpCode || ':' || Rez::numeric(19,2), ' ' ORDER BY EmpCode)"
                                    " FROM ZpRez WHERE NuCode=7900")),
              QStringLiteral("1:100.00 2:200.00"));
    ASSERT_TRUE(OpenSheetAsked(1));
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Платежная ведомость открыта")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE NuCode=7900")), QStringLiteral("0"));
    // Reopening keeps the paid sums: nothing is left to put on deponent.
    ASSERT_TRUE(ToggleDeponentAsked(1));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DepSum::numeric(19,2) FROM LSHPVed")), QStringLiteral("0.00"));
    // With the paid sums cleared, the whole of both lines is unpaid, so the next call puts 100 +
    // 200 = 300.00 on deponent where the call before put 300 - 300 = 0.00.
    db_.Connection().Exec(QStringLiteral("UPDATE LSLPVed SET PaySum=NULL"));
    ASSERT_TRUE(ToggleDeponentAsked(1));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DepSum::numeric(19,2) FROM LSHPVed")), QStringLiteral("300.00"));
}

// The connection dies while the closing waits for another clerk's lock on
// the sheet: the clerk is asked to reconnect, then told in his words what
// happened, never the server's or the client library's text.
TEST_F(SheetCommands, a_connection_lost_while_closing_is_told_in_the_clerks_words)
{
    GrantSheets("Просмотр;Изменение");
    ASSERT_TRUE(Start());
    ModalDriver driver([](QDialog& d) {
        ModalDriver::Retype(static_cast<TFormDate&>(d).EDate(), QStringLiteral("02042024"));
        ModalDriver::Key(Qt::Key_F2);
    });
    // The test's own connection plays the other clerk. It is separate from the clerk's session, so
    // the row lock taken here, held until Commit, really makes the closing wait.
    PgConnection& other = db_.Connection();
    other.Begin();
    other.Exec(QStringLiteral("SELECT 1 FROM LSHPVed WHERE VedKey=1 FOR UPDATE"));
    // Taken before the closing starts: afterwards the clerk's connection is busy waiting for the
    // lock and the main thread is inside the call.
    const int pid = CurDatabase()->Connection().BackendPid();
    // The order inside the thread matters. Killing before the session is blocked would break some
    // earlier step of the closing, and committing before the kill would release the lock and let
    // the closing succeed. While the thread runs it alone uses the other connection, which must
    // not serve two threads at once.
    std::thread cut([&] {
        WaitUntilBlocked(other, pid);
        KillSession(other, pid);
        other.Commit();
    });
    // The answer is queued in advance because the question appears inside the call below, which
    // does not return until it has been answered.
    dialogs_.AnswerMessage(mrYes); // "Соединимся снова?"
    const bool closed = CloseSheetAsked(1);
    // The result is kept in a variable and checked only after the join. A fatal check that
    // returned earlier would destroy a thread still joinable, and that ends the whole program.
    cut.join();
    EXPECT_FALSE(closed);
    EXPECT_EQ(dialogs_.MessageTexts(),
              (QStringList{QStringLiteral("Соединимся снова?"),
                           QStringLiteral("Связь с сервером базы данных прервалась, закрытие ведомости могло не"
                                          " сохраниться. Обновите список ведомостей и проверьте ведомость.")}));
    // A sheet without a closing date reads as 'open'. The server rolls back the unfinished work of
    // a killed session, so no date may remain.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COALESCE(ClsDate::text,'open') FROM LSHPVed")), QStringLiteral("open"));
}

TEST_F(SheetCommands, cancelling_the_date_leaves_the_sheet_open)
{
    GrantSheets("Просмотр;Изменение");
    ASSERT_TRUE(Start());
    // F10 goes to whatever dialog appears, so no date is ever confirmed and the command has to
    // return false.
    ModalDriver driver([](QDialog&) { ModalDriver::Key(Qt::Key_F10); });
    EXPECT_FALSE(CloseSheetAsked(1));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COALESCE(ClsDate::text,'open') FROM LSHPVed")), QStringLiteral("open"));
}

TEST_F(SheetCommands, a_clerk_without_the_change_right_cannot_reopen)
{
    GrantSheets("Просмотр");
    ASSERT_TRUE(Start());
    // The sheet is closed directly in the table, as this clerk holds only the viewing right. The
    // same date must still be there after the refusal.
    db_.Connection().Exec(QStringLiteral("UPDATE LSHPVed SET ClsDate='2024-04-02'"));
    EXPECT_FALSE(OpenSheetAsked(1));
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Нет доступа на изменение плат.ведомостей")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ClsDate FROM LSHPVed")), QStringLiteral("2024-04-02"));
}

TEST_F(SheetCommands, the_print_asks_its_options_once_and_keeps_them)
{
    ASSERT_TRUE(Start());
    FreeTakenPrinterPreview();
    // The previous printer is handed back here and restored at the end of the test. The checks in
    // between are EXPECTs, which do not return; an ASSERT that failed would skip the restoring and
    // leave later tests with the changed printer and a preview pointing at a dead box.
    TPlatformPrinter* previous = SetPlatformPrinter(nullptr);
    CountingBox box;
    GetPrinterPreview()->Box = &box;
    int shown = 0;
    ModalDriver driver([&](QDialog& d) {
        auto& form = static_cast<TPlatVedSetForm&>(d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Печать платежной ведомости"));
        // The box is ticked during the first run only. A second click would untick it, whereas the
        // second run must find it ticked as the first one left it.
        if (shown++ == 0) {
            QTest::mouseClick(form.CbFullNames(), Qt::LeftButton, {}, QPoint(5, form.CbFullNames()->height() / 2));
            Shot(form, "platvedsetform.png");
        }
        EXPECT_TRUE(form.CbFullNames()->isChecked()) << "the boxes keep their state";
        QTest::mouseClick(form.BtnPrint(), Qt::LeftButton);
    });
    for (int run = 0; run < 2; ++run) {
        PrintSheet(1);
        PageReader pages;
        // Pages are fetched counting from 0, while the reader is given numbers counting from 1.
        for (int i = 0; i < GetPrinterPreview()->PageCount(); ++i)
            pages.Read(GetPrinterPreview()->GetPage(i), i + 1);
        // The full name is what the ticked box asks for, and "100-00" is the first employee's sum
        // of 100.
        EXPECT_TRUE(pages.All().contains(QStringLiteral("Иванов Иван Иванович")));
        EXPECT_TRUE(pages.All().contains(QStringLiteral("100-00")));
    }
    EXPECT_EQ(driver.Runs(), 2);
    // The same driver now cancels the dialog. The number of openings is noted first, so the check
    // compares before and after and does not depend on how many openings the two earlier runs
    // caused.
    driver.SetDrive([](QDialog&) { ModalDriver::Key(Qt::Key_F10); });
    const int pagesBefore = box.opened;
    PrintSheet(1);
    EXPECT_EQ(box.opened, pagesBefore) << "a cancelled dialog prints nothing";
    // The box is a local variable, so the preview must let go of it before the test returns.
    GetPrinterPreview()->Box = nullptr;
    FreeTakenPrinterPreview();
    SetPlatformPrinter(previous);
}

TEST_F(SheetCommands, the_clerk_generates_a_sheet_of_the_month_and_is_offered_its_print)
{
    GrantSheets("Просмотр;Добавление;Изменение");
    // The two results under code 50 are what the sheet is to pay: 1500.50 + 200.00 = 1700.50.
    db_.Connection().Exec(
        PaidCodeAndItemSql()
        + QStringLiteral("INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID, Place, Bud, Podr) VALUES"
                         " (1, 50, '2024-03-01', '2024-03-01', 1500.5, 1, 1, 1, 100), (2, 50, '2024-03-01', "
                         "'2024-03-01', 200, 1, 1, 1, 100)"));
    // Calculation 1 and its child 2 done for the month.
    db_.Connection().Exec(MonthCalculatedSql(1, QStringLiteral("2024-03-01"), 1));
    db_.Connection().Exec(MonthCalculatedSql(1, QStringLiteral("2024-03-01"), 2));
    ASSERT_TRUE(Start());
    // Set after Start, because a start reads the section from the stored settings and would
    // replace a value set earlier.
    GetLsSection()->NuCode = 50;
    SetTodayClock([] { return TDateTime::FromDate(2024, 4, 5); });
    QStringList seen;
    QString offeredNumber;
    // One callback serves both dialogs, which open one after the other within a single command. It
    // notes their names in order and tells them apart by name, so the print options are met and
    // cancelled.
    ModalDriver driver([&](QDialog& d) {
        seen << d.objectName();
        if (d.objectName() == QStringLiteral("FormLSMake")) {
            auto& form = static_cast<TFormLSMake&>(d);
            offeredNumber = form.EVedNum()->text();
            Shot(form, "formlsmake.png");
            ModalDriver::Retype(form.EShzCode(), QStringLiteral("8"));
            ModalDriver::Key(Qt::Key_Tab);
            // The quotes are deliberate: the comment has to reach the table unchanged, although a
            // quote ends a literal in SQL.
            ModalDriver::Retype(form.EComm(), QStringLiteral("Аванс 'март'"));
            QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
        } else {
            ModalDriver::Key(Qt::Key_F10);
        }
    });
    int key = 0;
    ASSERT_TRUE(RunSheetGeneration(key, 0))
        << seen.join(u',').toStdString() << " | " << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("FormLSMake"), QStringLiteral("PlatVedSetForm")}));
    EXPECT_EQ(offeredNumber, QStringLiteral("2"));
    // Reads in order: next free number 2, today's date, the first day of the month paid,
    // subdivision 100, the comment as typed, and 1500.50 + 200.00. The sheet is dated in April but
    // belongs to March.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT VedNum || ' ' || VedDate || ' ' || VedPer || ' ' || SbdCode || ' ' || Comm"
                                    " || ' ' || SalSum::numeric(19,2) FROM LSHPVed WHERE VedKey=%1")
                         .arg(key)),
              QStringLiteral("2 2024-04-05 2024-03-01 100 Аванс 'март' 1700.50"));
    // Both employees' rows of calculation 1 now carry the key of the sheet that pays them. This is
    // why the second generation below finds nobody left. The single arg(key) fills both places
    // marked %1.
    EXPECT_EQ(Scalar(QStringLiteral(
                  "SELECT string_agg(EmpCode || ':' || VedCode, ' ' ORDER BY EmpCode) FROM ZpClcEmp WHERE ClcID=1")),
              QStringLiteral("1:%1 2:%1").arg(key));

    driver.SetDrive([&](QDialog& d) {
        if (d.objectName() == QStringLiteral("FormLSMake"))
            QTest::mouseClick(static_cast<TFormLSMake&>(d).BtnOk(), Qt::LeftButton);
        else
            ModalDriver::Key(Qt::Key_F10);
    });
    EXPECT_FALSE(RunSheetGeneration(key, 0)) << "nobody is left to pay";
    EXPECT_TRUE(dialogs_.MessageTexts().contains(QStringLiteral("Ведомости не сформированы")));
}

// The number the dialog proposed when it opened is taken by another clerk
// before this one generates: refused with the window left open and nothing
// written; "..." proposes the next free number, and the sheet is made under it.
TEST_F(SheetCommands, a_number_another_clerk_took_meanwhile_is_refused_and_the_next_one_taken)
{
    GrantSheets("Просмотр;Добавление;Изменение");
    db_.Connection().Exec(
        PaidCodeAndItemSql()
        + QStringLiteral("INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID, Place, Bud, Podr) VALUES"
                         " (1, 50, '2024-03-01', '2024-03-01', 1500.5, 1, 1, 1, 100)"));
    db_.Connection().Exec(MonthCalculatedSql(1, QStringLiteral("2024-03-01"), 1));
    ASSERT_TRUE(Start());
    GetLsSection()->NuCode = 50;
    SetTodayClock([] { return TDateTime::FromDate(2024, 4, 5); });
    QStringList offered;
    QString sheetsAfterRefusal;
    ModalDriver driver([&](QDialog& d) {
        if (d.objectName() != QStringLiteral("FormLSMake")) {
            ModalDriver::Key(Qt::Key_F10);
            return;
        }
        auto& form = static_cast<TFormLSMake&>(d);
        // Noted before the other clerk's insert, so it is the number proposed at opening: sheet 1
        // exists, hence 2.
        offered << form.EVedNum()->text();
        ModalDriver::Retype(form.EShzCode(), QStringLiteral("8"));
        ModalDriver::Key(Qt::Key_Tab);
        // The other clerk's sheet takes the number meanwhile.
        db_.Connection().Exec(QStringLiteral("INSERT INTO LSHPVed (VedNum, VedPer, ClcID, Place, SalSum)"
                                             " VALUES ('2', '2024-03-01', 1, 1, 0)"));
        QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
        // If the form closed at the first click, the number was not refused. Leaving here avoids
        // clicking on a hidden window; the second number is then never noted and the checks after
        // the call fail.
        if (!form.isVisible())
            return;
        // Taken between the refusal and the second attempt, the only moment when a sheet written
        // in spite of the refusal could be told from the good one. Just the starting sheet and the
        // other clerk's may be there.
        sheetsAfterRefusal = Scalar(QStringLiteral("SELECT string_agg(VedNum, ',' ORDER BY VedKey) FROM LSHPVed"));
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("BtnNextNum")), Qt::LeftButton);
        offered << form.EVedNum()->text();
        QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    });
    int key = 0;
    ASSERT_TRUE(RunSheetGeneration(key, 0)) << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_TRUE(dialogs_.MessageTexts().contains(QStringLiteral("Есть ведомость с таким же номером!")))
        << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(sheetsAfterRefusal, QStringLiteral("1,2")) << "the refused generation wrote a sheet";
    // Employee 2 has no result under code 50 in this test, so the sheet holds 1500.50 alone.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT VedNum || ' ' || SalSum::numeric(19,2) FROM LSHPVed WHERE VedKey=%1").arg(key)),
        QStringLiteral("3 1500.50"));
}

// Employees the month has not calculated yet are calculated before the
// sheets are made; those calculated already are left alone.
TEST_F(SheetCommands, employees_not_yet_calculated_are_calculated_before_the_sheets_are_made)
{
    GrantSheets("Просмотр;Добавление;Изменение");
    // Both employees have results, but only employee 1 has a row saying that calculation 1 is done
    // for him. Employee 2 is therefore the one still to be calculated.
    db_.Connection().Exec(
        PaidCodeAndItemSql()
        + QStringLiteral("INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID, Place, Bud, Podr) VALUES"
                         " (1, 50, '2024-03-01', '2024-03-01', 1500.5, 1, 1, 1, 100), (2, 50, '2024-03-01', "
                         "'2024-03-01', 200, 1, 1, 1, 100);"
                         "INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID) VALUES (1, '2024-03-01', 1)"));
    // The child calculation 2 is done for everybody.
    db_.Connection().Exec(MonthCalculatedSql(1, QStringLiteral("2024-03-01"), 2));
    ASSERT_TRUE(Start());
    GetLsSection()->NuCode = 50;
    // The rights go back whatever the test meets.
    struct RightsBack {
        // The copy is made when the object is created, before the right is changed below. The
        // destructor also runs when a failed ASSERT returns early, so the changed right cannot
        // pass to another test.
        TZpRights saved = ZpRights();
        ~RightsBack() { ZpRights() = saved; }
    } rightsBack;
    ZpRights().SetValue(TZpRights::CalcRun, true);
    SetTodayClock([] { return TDateTime::FromDate(2024, 4, 5); });
    // The clerk reads the run window once its run has ended, and closes it.
    QStringList runs;
    // The run window is watched by a timer, not by the dialog driver. The timer fires from the
    // event loop that turns while the generation waits, so the window can be read and closed
    // although the test itself is blocked in the call.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&runs] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* run = dynamic_cast<TFormCalc*>(top);
            // A window whose run has not started or is still going is left for a later tick. Its
            // labels would not show the final count yet, and pressing the button then would
            // interfere with the run.
            if (!run || !run->isVisible() || run->RunsFinished() == 0 || run->Running())
                continue;
            QStringList texts;
            for (QLabel* label : run->findChildren<QLabel*>())
                if (label->isVisible())
                    texts << label->text();
            runs << texts.join(u'|');
            // Pressed after the texts are collected. The window has to go away here, since a
            // further tick that still found it visible would add a second entry and break the
            // check for a single run.
            QTest::mouseClick(run->findChild<QPushButton*>(QStringLiteral("BtnCancel")), Qt::LeftButton);
        }
    });
    watch.start(10);
    ModalDriver driver([&](QDialog& d) {
        if (d.objectName() == QStringLiteral("FormLSMake")) {
            auto& form = static_cast<TFormLSMake&>(d);
            ModalDriver::Retype(form.EShzCode(), QStringLiteral("8"));
            ModalDriver::Key(Qt::Key_Tab);
            QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
        } else {
            ModalDriver::Key(Qt::Key_F10);
        }
    });
    int key = 0;
    ASSERT_TRUE(RunSheetGeneration(key, 0)) << dialogs_.MessageTexts().join(u'|').toStdString();
    ASSERT_EQ(runs.size(), 1) << "one run, for the employee not yet calculated";
    // The total is 1, not 2: employee 1 was already calculated and is not run again.
    EXPECT_TRUE(runs[0].contains(QStringLiteral("Всего: 1"))) << runs[0].toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SalSum::numeric(19,2) FROM LSHPVed WHERE VedKey=%1").arg(key)),
              QStringLiteral("1700.50"));

    // A clerk who may not run the calculation generates from the results as
    // they stand: no run window.
    db_.Connection().Exec(QStringLiteral("DELETE FROM LSLPVed; DELETE FROM LSHPVed; UPDATE ZpClcEmp SET VedCode=0;"
                                         "DELETE FROM ZpClcEmp WHERE EmpCode=2 AND ClcID=1"));
    // The sheets are deleted, employee 1 is free to be paid again and employee 2 has lost his
    // calculated mark, so the starting situation is restored. With the right still on, the run
    // window would open once more; now only the right differs.
    ZpRights().SetValue(TZpRights::CalcRun, false);
    runs.clear();
    const bool made = RunSheetGeneration(key, 0);
    watch.stop();
    EXPECT_TRUE(made) << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_TRUE(runs.isEmpty());
}

TEST_F(SheetCommands, the_generation_takes_the_calculations_expense_item_and_keeps_the_recent_comments)
{
    GrantSheets("Просмотр;Добавление;Изменение");
    // The TblToTbl row ties calculation 1 to expense item 8. This link is what fills the item in
    // the dialog and locks it, so the callback types no item here.
    db_.Connection().Exec(
        QStringLiteral("INSERT INTO ZpNu (Code, NuType, Name) VALUES (50, 4, 'К выдаче');"
                       "INSERT INTO ZpShz (ID, Shifr, Name) VALUES (8, '8', 'Зарплата');"
                       "INSERT INTO TblToTbl (SrcTbl, SrcId, DstTbl, DstId) VALUES ('ZpCalcs', 1, 'ZpShz', 8);"
                       "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID, Place, Bud, Podr) VALUES"
                       " (1, 50, '2024-03-01', '2024-03-01', 700, 1, 1, 1, 100)"));
    // The recent comments are one text separated by semicolons, the newest first. It is written
    // before the dialog opens because the list is filled from it.
    ini_->WriteString(QStringLiteral("FormLSMake"), QStringLiteral("CommItem"), QStringLiteral("Зарплата март;Аванс"));
    // Calculation 1 and its child 2 done for the month.
    db_.Connection().Exec(MonthCalculatedSql(1, QStringLiteral("2024-03-01"), 1));
    db_.Connection().Exec(MonthCalculatedSql(1, QStringLiteral("2024-03-01"), 2));
    ASSERT_TRUE(Start());
    GetLsSection()->NuCode = 50;
    SetTodayClock([] { return TDateTime::FromDate(2024, 4, 5); });
    QString item;
    bool itemEditable = true;
    QStringList offered;
    TDateTime period;
    // A quote, a backslash and a double dash all mean something in SQL. The comment must come back
    // from the sheet and from the settings exactly as typed.
    const QString typed = QStringLiteral("Премия 'май' \\ --");
    ModalDriver driver([&](QDialog& d) {
        if (d.objectName() != QStringLiteral("FormLSMake")) {
            ModalDriver::Key(Qt::Key_F10);
            return;
        }
        auto& form = static_cast<TFormLSMake&>(d);
        item = form.EShzCode()->text();
        itemEditable = form.EShzCode()->isEnabled();
        for (int i = 0; i < form.CbComm()->count(); ++i)
            offered << form.CbComm()->itemText(i);
        period = form.EVedPer()->GetDate();
        ModalDriver::Retype(form.EComm(), typed);
        ModalDriver::Key(Qt::Key_F2);
    });
    int key = 0;
    ASSERT_TRUE(RunSheetGeneration(key, 0)) << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(item, QStringLiteral("8"));
    EXPECT_FALSE(itemEditable) << "the calculation's item is not changed here";
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Зарплата март"), QStringLiteral("Аванс")}));
    // The period offered is the month paid, March, although the clock stands in April.
    EXPECT_EQ(period, TDateTime::FromDate(2024, 3, 1));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Comm FROM LSHPVed WHERE VedKey=%1").arg(key)), typed);
    // The generation also writes the expense item on the result it pays, not only on the sheet.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ShzCode FROM ZpRez WHERE EmpCode=1 AND NuCode=50")), QStringLiteral("8"));
    // The new comment goes in front and the two older ones keep their order.
    EXPECT_EQ(ini_->ReadString(QStringLiteral("FormLSMake"), QStringLiteral("CommItem"), QString()),
              typed + QStringLiteral(";Зарплата март;Аванс"));
}

TEST_F(SheetCommands, a_group_chosen_in_the_dialog_gets_one_sheet_for_its_subdivisions)
{
    GrantSheets("Просмотр;Добавление;Изменение");
    // Employee 1 works in subdivision 3, which group 40 lists. Employee 2 works in 7, which only
    // group 41 names, and that group has another Kind and must not be offered. The sheet for group
    // 40 should therefore pay 700 and leave the 900 alone.
    db_.Connection().Exec(QStringLiteral(
        "INSERT INTO ZpNu (Code, NuType, Name) VALUES (50, 4, 'К выдаче');"
        "INSERT INTO ZpShz (ID, Shifr, Name) VALUES (8, '8', 'Зарплата');"
        "INSERT INTO subdivision (keysbd, shifr, name, path) VALUES (3, '03', 'Цех 3', '\\'), (7, '07', 'Склад', '\\');"
        "INSERT INTO ZpRpt (ID, Type, Kind, Name, Codes) VALUES (40, 10, 1, 'Цеха', '3,5'), (41, 10, 3, 'Чужая', '7');"
        "UPDATE ZpEmp SET Podr=3 WHERE KeyEmp=1; UPDATE ZpEmp SET Podr=7 WHERE KeyEmp=2;"
        "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID, Place, Bud, Podr) VALUES"
        " (1, 50, '2024-03-01', '2024-03-01', 700, 1, 1, 1, 3), (2, 50, '2024-03-01', '2024-03-01', 900, 1, 1, 1, 7)"));
    // Calculation 1 and its child 2 done for the month.
    db_.Connection().Exec(MonthCalculatedSql(1, QStringLiteral("2024-03-01"), 1));
    db_.Connection().Exec(MonthCalculatedSql(1, QStringLiteral("2024-03-01"), 2));
    ASSERT_TRUE(Start());
    GetLsSection()->NuCode = 50;
    SetTodayClock([] { return TDateTime::FromDate(2024, 4, 5); });
    QStringList groups;
    bool podrEnabled = true;
    ModalDriver driver([&](QDialog& d) {
        if (d.objectName() != QStringLiteral("FormLSMake")) {
            ModalDriver::Key(Qt::Key_F10);
            return;
        }
        auto& form = static_cast<TFormLSMake&>(d);
        for (int i = 0; i < form.EVed()->count(); ++i)
            groups << form.EVed()->itemText(i);
        EXPECT_TRUE(form.EVed()->isVisible());
        ModalDriver::Retype(form.EShzCode(), QStringLiteral("8"));
        ModalDriver::Key(Qt::Key_Tab);
        form.EVed()->setFocus();
        // The list opens on its empty entry, so one step down chooses the group "Цеха".
        ModalDriver::Key(Qt::Key_Down);
        // Looked at after the group is chosen, since the choice is what disables the subdivision
        // field.
        podrEnabled = form.EPodr()->isEnabled();
        ModalDriver::Key(Qt::Key_F2);
    });
    int key = 0;
    ASSERT_TRUE(RunSheetGeneration(key, 0)) << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(groups, (QStringList{QString(), QStringLiteral("Цеха")})) << "the place's groups only";
    EXPECT_FALSE(podrEnabled) << "a group excludes a subdivision";
    // For a group the sheet stores the group's own number, 40, and not a subdivision's. The
    // starting sheet has key 1 and is left out.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(SbdSrc || ':' || SbdCode || ':' || SalSum::numeric(19,2), ' ')"
                                    " FROM LSHPVed WHERE VedKey>1")),
              QStringLiteral("1:40:700.00"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(EmpCode::text, ' ') FROM LSLPVed WHERE VedCode=%1").arg(key)),
              QStringLiteral("1"));
}

// The month of employees 1 (account, budget 1), 2 (no account, budget 1)
// and 3 (account, budget 2), all of subdivision 100, to be paid.
class EmployeeSheetCommands : public SheetCommands {
protected:
    void SetUp() override
    {
        SheetCommands::SetUp();
        GrantSheets("Просмотр;Добавление;Изменение");
        // The order of the statements matters. Employee 3 is added before the UPDATE without
        // WHERE, so that he too gets subdivision 100 and budget 1, and only then is his budget
        // changed to 2. Accounts differ in their last digit, which is the employee's key.
        db_.Connection().Exec(QStringLiteral(
            "INSERT INTO ZpNu (Code, NuType, Name) VALUES (50, 4, 'К выдаче');"
            "INSERT INTO ZpShz (ID, Shifr, Name) VALUES (8, '8', 'Зарплата');"
            "INSERT INTO BuhSrcFin (Id, Name) VALUES (1, 'Бюджет'), (2, 'Внебюджет') ON CONFLICT DO NOTHING;"
            "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place) VALUES (3, '3', 'Сидоров Сидор Сидорович', 1);"
            "UPDATE ZpEmp SET Podr=100, BegDate='2020-01-01', IsEmpty=0, Bud=1;"
            "UPDATE ZpEmp SET Bud=2 WHERE KeyEmp=3;"
            "UPDATE ZpEmp SET Account='4081781000000000000' || KeyEmp WHERE KeyEmp IN (1,3);"
            "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID, Place, Bud, Podr) VALUES"
            " (1, 50, '2024-03-01', '2024-03-01', 1000, 1, 1, 1, 100),"
            " (2, 50, '2024-03-01', '2024-03-01', 200, 1, 1, 1, 100),"
            " (3, 50, '2024-03-01', '2024-03-01', 300, 1, 1, 2, 100)"));
        // Calculation 1 and its child 2 done for the month.
        db_.Connection().Exec(MonthCalculatedSql(1, QStringLiteral("2024-03-01"), 1));
        db_.Connection().Exec(MonthCalculatedSql(1, QStringLiteral("2024-03-01"), 2));
    }
    void TearDown() override
    {
        // The account boxes are static and survive the form. Both variants are cleared, or ticks
        // made in one test would narrow the employees paid in the next.
        TFormLSMake::RememberedAccountBox(true) = false;
        TFormLSMake::RememberedAccountBox(false) = false;
        SheetCommands::TearDown();
    }
    // Returns false when the start fails, so that the caller's ASSERT stops the test. The paid
    // code is set after the start, which would otherwise overwrite it from the settings.
    bool StartClerk()
    {
        if (!Start())
            return false;
        GetLsSection()->NuCode = 50;
        SetTodayClock([] { return TDateTime::FromDate(2024, 4, 5); });
        return true;
    }
    // Lines as "budget:employee sum", sheet by sheet.
    QString Lines()
    {
        // A sheet for employee 1 under budget 1 and one for employee 3 under budget 2 read as "1:1
        // 1000.00,2:3 300.00". Ordering by sheet and employee keeps the text stable, and the
        // starting sheet is left out.
        return Scalar(QStringLiteral(
            "SELECT string_agg(h.Bud || ':' || l.EmpCode || ' ' || l.SalSum::numeric(19,2), ',' ORDER BY h.VedKey,"
            " l.EmpCode) FROM LSHPVed h JOIN LSLPVed l ON l.VedCode=h.VedKey WHERE h.VedKey>1"));
    }
};

TEST_F(EmployeeSheetCommands, the_employee_list_makes_the_sheets_of_its_marked_employees_with_accounts)
{
    // Without a child calculation: two sheets are then told, not printed.
    db_.Connection().Exec(QStringLiteral("DELETE FROM TblToTbl WHERE SrcTbl='ZpCalcs' AND DstTbl='ZpCalcs'"));
    ASSERT_TRUE(StartClerk());
    TGridEmp list;
    list.IsChild = true;
    list.Execute();
    list.show();
    // Lets the window finish showing itself before the visibility of its command is checked.
    QApplication::processEvents();
    ASSERT_TRUE(list.NCreateVed()->isVisible());
    ASSERT_TRUE(list.NCreateVed()->isEnabled());
    // The clerk marks every row with Space, walking down.
    TLwDataSet* rows = list.GetDataSet();
    ASSERT_EQ(rows->RowCount(), 3);
    list.Grid()->setFocus();
    for (int row = 0; row < 3; ++row) {
        // The row is set explicitly each time, so the marking does not depend on whether Space
        // itself moves the cursor.
        rows->SetCurrentRow(row);
        QTest::keyClick(list.Grid(), Qt::Key_Space);
    }
    ASSERT_EQ(list.Grid()->Marks().size(), 3);
    QStringList seen;
    bool kindShown = false, accountsShown = false;
    ModalDriver driver([&](QDialog& d) {
        seen << d.objectName();
        // OnGeneration returns a callback, which is built and called at once for this dialog. The
        // wrapper is there to note the dialog's name first, including that of a print dialog that
        // should not appear.
        OnGeneration([&](TFormLSMake& form) {
            kindShown = form.RgKind()->isVisible();
            accountsShown = form.CbAccount()->isVisible() && form.CbNoAccount()->isVisible();
            ModalDriver::Retype(form.EShzCode(), QStringLiteral("8"));
            ModalDriver::Key(Qt::Key_Tab);
            // Switches from the current employee to the marked ones; the next click narrows them
            // to those with an account. Of the three marked rows, 1 and 3 remain.
            QTest::mouseClick(form.RbMarked(), Qt::LeftButton, {}, QPoint(5, form.RbMarked()->height() / 2));
            QTest::mouseClick(form.CbAccount(), Qt::LeftButton, {}, QPoint(5, form.CbAccount()->height() / 2));
            Shot(form, "formlsmake_list.png");
            QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
        })(d);
    });
    // The sheets' book opens on the first sheet made; the clerk closes it.
    ModalSteps user;
    QString standsOn;
    user.Then(QStringLiteral("GridLsHVed"), [&](QWidget* w) {
        auto* sheets = static_cast<TGridLsHVed*>(w);
        standsOn = QString::number(sheets->CurrentSheet());
        QTest::keyClick(sheets->Grid(), Qt::Key_Escape);
    });
    // Must run before the command is triggered: the trigger returns only after the sheets' book
    // has been opened and closed again, and this step is what closes it.
    user.Start();
    list.NCreateVed()->trigger();
    EXPECT_TRUE(kindShown);
    EXPECT_TRUE(accountsShown);
    // One sheet is made for each budget, so employees 1 and 3 come out on separate sheets although
    // they share a subdivision.
    EXPECT_EQ(Lines(), QStringLiteral("1:1 1000.00,2:3 300.00")) << "employee 2 has no account";
    EXPECT_TRUE(dialogs_.MessageTexts().contains(QStringLiteral("Сформировано ведомостей: 2")))
        << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(seen, QStringList{QStringLiteral("FormLSMake")}) << "two sheets: no print offered";
    EXPECT_EQ(user.Done(), 1);
    EXPECT_EQ(standsOn, Scalar(QStringLiteral("SELECT MIN(VedKey) FROM LSHPVed WHERE VedKey>1")));
    // The boxes are remembered for the program's run.
    ModalDriver again([&](QDialog& d) {
        if (d.objectName() == QStringLiteral("FormLSMake")) {
            auto& form = static_cast<TFormLSMake&>(d);
            EXPECT_TRUE(form.CbAccount()->isChecked());
            EXPECT_FALSE(form.CbNoAccount()->isChecked());
            QTest::mouseClick(form.CbAccount(), Qt::LeftButton, {}, QPoint(5, form.CbAccount()->height() / 2));
        }
        ModalDriver::Key(Qt::Key_F10);
    });
    list.NCreateVed()->trigger();
    // The second dialog is cancelled, and the clerk is told that no sheets were made.
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Ведомости не сформированы"));
}

TEST_F(EmployeeSheetCommands, the_current_employee_of_the_list_gets_his_sheet_and_its_print)
{
    ASSERT_TRUE(StartClerk());
    TGridEmp list;
    list.IsChild = true;
    list.Execute();
    list.show();
    QApplication::processEvents();
    // Employee 2 is the one without an account. With neither account box ticked this must not keep
    // him from getting a sheet.
    ASSERT_TRUE(list.GetDataSet()->Locate(QStringLiteral("KeyEmp"), 2, {}));
    QStringList seen;
    ModalDriver driver([&](QDialog& d) {
        seen << d.objectName();
        OnGeneration([&](TFormLSMake& form) {
            EXPECT_TRUE(form.RbCurrent()->isChecked());
            ModalDriver::Retype(form.EShzCode(), QStringLiteral("8"));
            ModalDriver::Key(Qt::Key_Tab);
            ModalDriver::Key(Qt::Key_F2);
        })(d);
    });
    list.NCreateVed()->trigger();
    EXPECT_EQ(Lines(), QStringLiteral("1:2 200.00"));
    // A single sheet leads on to the print options, which the helper cancels.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("FormLSMake"), QStringLiteral("PlatVedSetForm")}));
}

// "Создать ведомость" of an employee's results: his subdivision and budget
// are preset, the sheet pays him alone, and the page shows the calculation
// closed.
TEST_F(EmployeeSheetCommands, an_employees_results_make_his_sheet_for_the_chosen_calculation)
{
    ASSERT_TRUE(StartClerk());
    // Gives employee 3 a second result, 50 under budget 1, beside his 300 under budget 2. The
    // sheet must hold only the 300; without this row a sheet that ignored the budget would look
    // the same.
    db_.Connection().Exec(QStringLiteral("INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID, Place, Bud,"
                                         " Podr) VALUES (3, 50, '2024-03-01', '2024-03-01', 50, 1, 1, 1, 100)"));
    TGridEmpRes page;
    page.IsChild = true;
    page.SetMasterValue(3);
    page.Execute();
    page.show();
    QApplication::processEvents();
    page.CheckBox()->setChecked(false);
    QApplication::processEvents();
    ASSERT_TRUE(page.NCreateVed()->isVisible());
    // The calculation is found by its key and not by its position in the list. The command is
    // expected to be enabled once a calculation is chosen.
    page.EClc()->setCurrentIndex(page.EClc()->findData(1));
    QApplication::processEvents();
    ASSERT_TRUE(page.NCreateVed()->isEnabled());
    QString podr, bud;
    // Starts as true so that the check below also fails if the dialog never opened.
    bool kindShown = true;
    ModalDriver driver(OnGeneration([&](TFormLSMake& form) {
        podr = form.Rec().FieldByName(QStringLiteral("Podr"))->GetAsString();
        bud = form.Rec().FieldByName(QStringLiteral("Bud"))->GetAsString();
        kindShown = form.RgKind()->isVisible();
        Shot(form, "formlsmake_employee.png");
        ModalDriver::Retype(form.EShzCode(), QStringLiteral("8"));
        ModalDriver::Key(Qt::Key_Tab);
        ModalDriver::Key(Qt::Key_F2);
    }));
    page.NCreateVed()->trigger();
    EXPECT_EQ(podr, QStringLiteral("100"));
    EXPECT_EQ(bud, QStringLiteral("2"));
    EXPECT_FALSE(kindShown);
    EXPECT_EQ(Lines(), QStringLiteral("2:3 300.00")) << "the budget preset from his card";
    EXPECT_TRUE(page.SheetMade());
    // The asterisk in front of the name marks the calculation as closed for this employee after
    // his sheet is made.
    EXPECT_EQ(page.EClc()->itemText(page.EClc()->findData(1)), QStringLiteral("*  Основной"));
}

// Without the right to add sheets the employee windows offer no sheet.
TEST_F(EmployeeSheetCommands, without_the_add_right_the_command_is_hidden)
{
    // Replaces the rights granted by SetUp. It has to come before the start, which reads them.
    db_.Connection().Exec(QStringLiteral("UPDATE UsrRights SET Value='Просмотр' WHERE Kind=3 AND DefCode=(SELECT RKey"
                                         " FROM DefRights WHERE Path='Вагебук' AND Name='Платежные ведомости')"));
    ASSERT_TRUE(StartClerk());
    TGridEmp list;
    list.IsChild = true;
    list.Execute();
    list.show();
    QApplication::processEvents();
    EXPECT_FALSE(list.NCreateVed()->isVisible());
    // Triggered although hidden, to show that the command does nothing and is not merely out of
    // sight. No driver is waiting here, as no dialog may open, and the count of 1 is the starting
    // sheet.
    list.NCreateVed()->trigger();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSHPVed")), QStringLiteral("1"));
}

// "Создать проводки", offered with the right "Генерация проводок": the
// sheet's accounting documents are written with it.
TEST_F(EmployeeSheetCommands, the_sheet_of_one_employee_is_posted_when_asked)
{
    // The posting rule maps code 1 to debit 401.20 and credit 302.11. Employee 2 gets 230 under
    // that code and 200 under the paid code 50, so the sum of the document shows which of the two
    // was posted.
    db_.Connection().Exec(
        QStringLiteral("INSERT INTO ZpNu (Code, NuType, Name) VALUES (1, 1, 'Оклад') ON CONFLICT DO NOTHING;"
                       "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID, Place, Bud, Podr) VALUES"
                       " (2, 1, '2024-03-01', '2024-03-01', 230, 1, 1, 1, 100);"
                       "INSERT INTO ZpCfgProv (NuCode, Deb, Cre, Oper) VALUES (1, '401.20', '302.11', 1)"));
    ASSERT_TRUE(StartClerk());
    struct RightsBack {
        TZpRights saved = ZpRights();
        ~RightsBack() { ZpRights() = saved; }
    } rightsBack;
    ZpRights().SetValue(TZpRights::PostingsGeneration, true);
    bool offered = false;
    ModalDriver driver(OnGeneration([&](TFormLSMake& form) {
        offered = form.CbProv()->isVisible();
        ModalDriver::Retype(form.EShzCode(), QStringLiteral("8"));
        ModalDriver::Key(Qt::Key_Tab);
        QTest::mouseClick(form.CbProv(), Qt::LeftButton, {}, QPoint(5, form.CbProv()->height() / 2));
        ModalDriver::Key(Qt::Key_F2);
    }));
    // Goes in as employee 2 and is used afterwards as the key of the sheet. The two numbers
    // coincide here, since the first sheet made also gets key 2.
    int key = 2;
    ASSERT_TRUE(RunSheetGeneration(nullptr, key, 1)) << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_TRUE(offered);
    // The document takes the sheet's number 2 and its date, 5 April, and is registered on the
    // first day of the month paid. Its sum is the 230.00 accrued under code 1, not the 200.00 paid
    // by the sheet.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(NumDoc || ' ' || DateDoc || ' ' || DateReg || ' ' || Deb || '/'"
                                    " || Cre || ' ' || SumDoc::numeric(19,2), ',') FROM BuhOperDoc"
                                    " WHERE HTable_Id='LSHPVed' AND HDoc_Id=%1")
                         .arg(key)),
              QStringLiteral("2 2024-04-05 2024-03-01 401.20/302.11 230.00"));
}

} // namespace
