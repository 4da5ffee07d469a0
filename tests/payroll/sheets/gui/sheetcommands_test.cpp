#include "payroll/sheets/gui/sheetcommands.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/forms/formdate.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/refs/books/commonbooks.h"
#include "libmain/refs/gui/formref.h"
#include "libmain/util/dates.h"
#include "payroll/calc/gui/formcalc.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/refs/payrollrefs.h"
#include "payroll/sheets/gui/formlsmake.h"
#include "payroll/sheets/gui/lssetform.h"
#include "payroll/sheets/gui/platvedprint.h"
#include "payroll/sheets/lssection.h"
#include "payroll/work/wgbkarm.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/print/engine/pagereader.h"
#include "tests/libmain/print/engine/printfixture.h"
#include "tests/payroll/refs/registryguard.h"
#include "tests/payroll/sheets/sheetdata.h"
#include "tests/payroll/work/wgbkstart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QApplication>
#include <QTimer>
#include <QLabel>

namespace {

// The clerk "kassir" started over place 1; a sheet 1 of March for
// calculation 1 with two employees; staff 5 "Кассирова" and code 7900.
class SheetCommands : public WgbkStartTest {
protected:
    void SetUp() override
    {
        WgbkStartTest::SetUp();
        RegisterCommonBooks();
        RegisterPayrollRefs();
        RegisterSheetCommands();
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
        SetTodayClock(nullptr);
        // A generation calculates first: the run window goes with the test.
        FreeCalcForm();
        WgbkStartTest::TearDown();
    }
    void GrantSheets(const char* actions)
    {
        db_.Connection().Exec(QStringLiteral("INSERT INTO UsrRights (DefCode, Usr, Kind, Value) SELECT RKey, 1, 3, '%1'"
                                             " FROM DefRights WHERE Path='Вагебук' AND Name='Платежные ведомости'")
                                  .arg(QString::fromUtf8(actions)));
    }
    static void Shot(QWidget& w, const char* name)
    {
        const QString out = qEnvironmentVariable("LW_SHOT_DIR");
        if (!out.isEmpty())
            w.grab().save(out + u'/' + QString::fromLatin1(name));
    }

    RegistryGuard registry_;
};

TEST_F(SheetCommands, the_section_reads_the_users_actions_on_sheets)
{
    GrantSheets("Просмотр;Изменение");
    ASSERT_TRUE(Start());
    const TLSSection* section = GetLsSection();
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
        ModalDriver::Retype(form.EMakeCode(), QStringLiteral("05"));
        ModalDriver::Key(Qt::Key_Tab);
        ModalDriver::Retype(form.ENuCode(), QStringLiteral("7900"));
        ModalDriver::Key(Qt::Key_Tab);
        form.ESortedBy()->setFocus();
        ModalDriver::Key(Qt::Key_Down);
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
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Name || '=' || Value, ' ' ORDER BY Name) FROM ZpIniFile"
                                    " WHERE Section='LS' AND Name IN ('MakeCode','NuCode','SortedBy')")),
              QStringLiteral("MakeCode=5 NuCode=7900 SortedBy=1"));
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
        ModalDriver::Key(Qt::Key_Tab);
        ModalDriver::Key(Qt::Key_F10);
    });
    (*FindPayrollCommand(QStringLiteral("nPlatSet")))(nullptr);
    EXPECT_EQ(GetLsSection()->NuCode, 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpIniFile WHERE Section='LS' AND Value='7900'")),
              QStringLiteral("0"));
}

TEST_F(SheetCommands, the_clerk_closes_at_the_date_asked_and_reopens_the_sheet)
{
    GrantSheets("Просмотр;Изменение");
    ASSERT_TRUE(Start());
    SetTodayClock([] { return TDateTime::FromDate(2024, 4, 10); });
    QString offered;
    ModalDriver driver([&](QDialog& d) {
        auto& form = static_cast<TFormDate&>(d);
        offered = form.EDate()->text();
        ModalDriver::Retype(form.EDate(), QStringLiteral("02042024"));
        ModalDriver::Key(Qt::Key_F2);
    });
    ASSERT_TRUE(CloseSheetAsked(1));
    EXPECT_EQ(offered, QStringLiteral("10.04.2024"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ClsDate || ' ' || PaySum::numeric(19,2) FROM LSHPVed")),
              QStringLiteral("2024-04-02 300.00"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(EmpCode || ':' || Rez::numeric(19,2), ' ' ORDER BY EmpCode)"
                                    " FROM ZpRez WHERE NuCode=7900")),
              QStringLiteral("1:100.00 2:200.00"));
    ASSERT_TRUE(OpenSheetAsked(1));
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Платежная ведомость открыта")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE NuCode=7900")), QStringLiteral("0"));
    // Reopening keeps the paid sums: nothing is left to put on deponent.
    ASSERT_TRUE(ToggleDeponentAsked(1));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DepSum::numeric(19,2) FROM LSHPVed")), QStringLiteral("0.00"));
    db_.Connection().Exec(QStringLiteral("UPDATE LSLPVed SET PaySum=NULL"));
    ASSERT_TRUE(ToggleDeponentAsked(1));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DepSum::numeric(19,2) FROM LSHPVed")), QStringLiteral("300.00"));
}

TEST_F(SheetCommands, cancelling_the_date_leaves_the_sheet_open)
{
    GrantSheets("Просмотр;Изменение");
    ASSERT_TRUE(Start());
    ModalDriver driver([](QDialog&) { ModalDriver::Key(Qt::Key_F10); });
    EXPECT_FALSE(CloseSheetAsked(1));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COALESCE(ClsDate::text,'open') FROM LSHPVed")), QStringLiteral("open"));
}

TEST_F(SheetCommands, a_clerk_without_the_change_right_cannot_reopen)
{
    GrantSheets("Просмотр");
    ASSERT_TRUE(Start());
    db_.Connection().Exec(QStringLiteral("UPDATE LSHPVed SET ClsDate='2024-04-02'"));
    EXPECT_FALSE(OpenSheetAsked(1));
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Нет доступа на изменение плат.ведомостей")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ClsDate FROM LSHPVed")), QStringLiteral("2024-04-02"));
}

TEST_F(SheetCommands, the_print_asks_its_options_once_and_keeps_them)
{
    ASSERT_TRUE(Start());
    FreePrinterPreview();
    TPlatformPrinter* previous = SetPlatformPrinter(nullptr);
    CountingBox box;
    GetPrinterPreview()->Box = &box;
    int shown = 0;
    ModalDriver driver([&](QDialog& d) {
        auto& form = static_cast<TPlatVedSetForm&>(d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Печать платежной ведомости"));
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
        for (int i = 0; i < GetPrinterPreview()->PageCount(); ++i)
            pages.Read(GetPrinterPreview()->GetPage(i), i + 1);
        EXPECT_TRUE(pages.All().contains(QStringLiteral("Иванов Иван Иванович")));
        EXPECT_TRUE(pages.All().contains(QStringLiteral("100-00")));
    }
    EXPECT_EQ(driver.Runs(), 2);
    driver.SetDrive([](QDialog&) { ModalDriver::Key(Qt::Key_F10); });
    const int pagesBefore = box.opened;
    PrintSheet(1);
    EXPECT_EQ(box.opened, pagesBefore) << "a cancelled dialog prints nothing";
    GetPrinterPreview()->Box = nullptr;
    FreePrinterPreview();
    SetPlatformPrinter(previous);
}

TEST_F(SheetCommands, the_clerk_generates_a_sheet_of_the_month_and_is_offered_its_print)
{
    GrantSheets("Просмотр;Добавление;Изменение");
    db_.Connection().Exec(
        QStringLiteral("INSERT INTO ZpNu (Code, NuType, Name) VALUES (50, 4, 'К выдаче');"
                       "INSERT INTO ZpShz (ID, Shifr, Name) VALUES (8, '8', 'Зарплата');"
                       "UPDATE ZpEmp SET Podr=100;"
                       "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID, Place, Bud, Podr) VALUES"
                       " (1, 50, '2024-03-01', '2024-03-01', 1500.5, 1, 1, 1, 100), (2, 50, '2024-03-01', "
                       "'2024-03-01', 200, 1, 1, 1, 100)"));
    // Calculation 1 and its child 2 done for the month.
    db_.Connection().Exec(MonthCalculatedSql(1, QStringLiteral("2024-03-01"), 1));
    db_.Connection().Exec(MonthCalculatedSql(1, QStringLiteral("2024-03-01"), 2));
    ASSERT_TRUE(Start());
    GetLsSection()->NuCode = 50;
    SetTodayClock([] { return TDateTime::FromDate(2024, 4, 5); });
    QStringList seen;
    QString offeredNumber;
    ModalDriver driver([&](QDialog& d) {
        seen << d.objectName();
        if (d.objectName() == QStringLiteral("FormLSMake")) {
            auto& form = static_cast<TFormLSMake&>(d);
            offeredNumber = form.EVedNum()->text();
            Shot(form, "formlsmake.png");
            ModalDriver::Retype(form.EShzCode(), QStringLiteral("8"));
            ModalDriver::Key(Qt::Key_Tab);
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
    EXPECT_EQ(Scalar(QStringLiteral("SELECT VedNum || ' ' || VedDate || ' ' || VedPer || ' ' || SbdCode || ' ' || Comm"
                                    " || ' ' || SalSum::numeric(19,2) FROM LSHPVed WHERE VedKey=%1")
                         .arg(key)),
              QStringLiteral("2 2024-04-05 2024-03-01 100 Аванс 'март' 1700.50"));
    EXPECT_EQ(
        Scalar(QStringLiteral(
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

// Employees the month has not calculated yet are calculated before the
// sheets are made; those calculated already are left alone.
TEST_F(SheetCommands, employees_not_yet_calculated_are_calculated_before_the_sheets_are_made)
{
    GrantSheets("Просмотр;Добавление;Изменение");
    db_.Connection().Exec(
        QStringLiteral("INSERT INTO ZpNu (Code, NuType, Name) VALUES (50, 4, 'К выдаче');"
                       "INSERT INTO ZpShz (ID, Shifr, Name) VALUES (8, '8', 'Зарплата');"
                       "UPDATE ZpEmp SET Podr=100;"
                       "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID, Place, Bud, Podr) VALUES"
                       " (1, 50, '2024-03-01', '2024-03-01', 1500.5, 1, 1, 1, 100), (2, 50, '2024-03-01', "
                       "'2024-03-01', 200, 1, 1, 1, 100);"
                       "INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID) VALUES (1, '2024-03-01', 1)"));
    // The child calculation 2 is done for everybody.
    db_.Connection().Exec(MonthCalculatedSql(1, QStringLiteral("2024-03-01"), 2));
    ASSERT_TRUE(Start());
    GetLsSection()->NuCode = 50;
    SetTodayClock([] { return TDateTime::FromDate(2024, 4, 5); });
    // The clerk reads the run window once its run has ended, and closes it.
    QStringList runs;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&runs] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* run = dynamic_cast<TFormCalc*>(top);
            if (!run || !run->isVisible() || run->RunsFinished() == 0 || run->Running())
                continue;
            QStringList texts;
            for (QLabel* label : run->findChildren<QLabel*>())
                if (label->isVisible())
                    texts << label->text();
            runs << texts.join(u'|');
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
    watch.stop();
    ASSERT_EQ(runs.size(), 1) << "one run, for the employee not yet calculated";
    EXPECT_TRUE(runs[0].contains(QStringLiteral("Всего: 1"))) << runs[0].toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SalSum::numeric(19,2) FROM LSHPVed WHERE VedKey=%1").arg(key)),
              QStringLiteral("1700.50"));
}

TEST_F(SheetCommands, the_generation_takes_the_calculations_expense_item_and_keeps_the_recent_comments)
{
    GrantSheets("Просмотр;Добавление;Изменение");
    db_.Connection().Exec(
        QStringLiteral("INSERT INTO ZpNu (Code, NuType, Name) VALUES (50, 4, 'К выдаче');"
                       "INSERT INTO ZpShz (ID, Shifr, Name) VALUES (8, '8', 'Зарплата');"
                       "INSERT INTO TblToTbl (SrcTbl, SrcId, DstTbl, DstId) VALUES ('ZpCalcs', 1, 'ZpShz', 8);"
                       "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID, Place, Bud, Podr) VALUES"
                       " (1, 50, '2024-03-01', '2024-03-01', 700, 1, 1, 1, 100)"));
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
    EXPECT_EQ(period, TDateTime::FromDate(2024, 3, 1));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Comm FROM LSHPVed WHERE VedKey=%1").arg(key)), typed);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ShzCode FROM ZpRez WHERE EmpCode=1 AND NuCode=50")), QStringLiteral("8"));
    EXPECT_EQ(ini_->ReadString(QStringLiteral("FormLSMake"), QStringLiteral("CommItem"), QString()),
              typed + QStringLiteral(";Зарплата март;Аванс"));
}

TEST_F(SheetCommands, a_group_chosen_in_the_dialog_gets_one_sheet_for_its_subdivisions)
{
    GrantSheets("Просмотр;Добавление;Изменение");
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
        ModalDriver::Key(Qt::Key_Down);
        podrEnabled = form.EPodr()->isEnabled();
        ModalDriver::Key(Qt::Key_F2);
    });
    int key = 0;
    ASSERT_TRUE(RunSheetGeneration(key, 0)) << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(groups, (QStringList{QString(), QStringLiteral("Цеха")})) << "the place's groups only";
    EXPECT_FALSE(podrEnabled) << "a group excludes a subdivision";
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(SbdSrc || ':' || SbdCode || ':' || SalSum::numeric(19,2), ' ')"
                                    " FROM LSHPVed WHERE VedKey>1")),
              QStringLiteral("1:40:700.00"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(EmpCode::text, ' ') FROM LSLPVed WHERE VedCode=%1").arg(key)),
              QStringLiteral("1"));
}

} // namespace
