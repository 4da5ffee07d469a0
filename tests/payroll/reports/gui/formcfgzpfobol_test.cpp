/*
 * Drives the sick-leave earnings dialog as a clerk would, then reads back the workbook, the
 * messages and the database rows. SetUp builds what the dialog leans on: settings objects, payroll
 * sections, current state, rights and rows, followed by a reload of the main settings. Opening a
 * document is replaced by a callback that collects paths in shown, so each workbook handed over is
 * one entry there. Open makes the dialog that Type and Report then act on, so it has to come
 * first. Settings, rights and current state are global, and TearDown puts them back.
 */
#include "payroll/reports/gui/formcfgzpfobol.h"

#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldupdown.h"
#include "libmain/print/gui/officefiles.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zprights.h"
#include "payroll/defs/zpmainlists.h"
#include "payroll/refs/cousqltstrings.h"
#include "payroll/work/wgbkarm.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/forms/programwindows.h"
#include "tests/payroll/absence/sumfoboldata.h"
#include "tests/payroll/core/zpsectionsstart.h"
#include "tests/support/fixedtoday.h"
#include "tests/support/shots.h"
#include "tests/support/testpaths.h"
#include "tests/support/typetext.h"
#include "tests/support/xlsxread.h"

#include <QApplication>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Both kinds of quotes, a backslash, a semicolon and a double dash would each alter an SQL
// statement if the text were pasted into it, so only a value passed as data comes back unchanged.
const QString kNastyCompany = QStringLiteral("ООО \"Ромашка\" ' \\ ; -- конец");

// Person 100's certificate (the earnings of sumfoboldata.h) asked for in
// March 2024, on a workstation whose settings live in the database, with the
// template of reports/ stored as the report's.
class SickCertDialog : public SumFoBolDataTest {
protected:
    void SetUp() override
    {
        SumFoBolDataTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        user = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        SetUserSettings(user.get());
        // Station, common section and database name are set before the settings are activated.
        // "Общая", listed here as common, is the section that holds the certificate number
        // inserted below.
        program = std::make_unique<TLwSqlIniFile>(dir.filePath(QStringLiteral("prog.ini")));
        program->SetStationKey(QStringLiteral("st1"));
        program->CommonSections = QStringList{QStringLiteral("Общая")};
        program->SetDatabaseName(QStringLiteral("PayDb"));
        program->SetActive(true);
        SetProgramSettings(program.get());
        arm.SetCurrent();
        StartZpSections(arm, database_);
        // The section fields point the computation at the lists and codes it works with. SListBol
        // cannot be left at 0: the computation then stops with a message, which a later test
        // relies on.
        GetPrzSection()->FieldByName(QStringLiteral("SListBol"))->SetAsInteger(1);
        GetPrzSection()->FieldByName(QStringLiteral("ListNerabDeti"))->SetAsInteger(2);
        GetPrzSection()->FieldByName(QStringLiteral("KatV_S"))->SetAsInteger(77);
        GetPrzSection()->FieldByName(QStringLiteral("KatMlN_S"))->SetAsInteger(78);
        GetNUSection()->FieldByName(QStringLiteral("Deduct"))->SetAsText(QStringLiteral("601"));
        GetNUSection()->FieldByName(QStringLiteral("VremNetr"))->SetAsText(QStringLiteral("400"));
        // The state and the right are copied before they are changed, so that TearDown can restore
        // whatever was there.
        saved = ZpCurrent();
        ZpCurrent().CurCalcMY = TDateTime::FromDate(2024, 3, 1);
        ZpCurrent().CurPlaceReg = 0;
        general = ZpRights().Value(TZpRights::GeneralSettings);
        ZpRights().SetValue(TZpRights::GeneralSettings, true);
        // IntVal tells the branches apart: 0 goes with CurPlaceReg above, and the second company
        // name under 5 shows whether reads and writes keep to one branch. With 41 as the stored
        // number the dialog proposes 42. The 2025 card lies beyond the current year 2024, so the
        // 2023 card has to be the one chosen.
        Exec(QStringLiteral(
            "INSERT INTO ZpIniFile (Section, Name, Value, IntVal) VALUES"
            " ('ZpMainPars', 'Название организации', 'Школа № 5', 0),"
            " ('ZpMainPars', 'ИНН', '7701234567', 0), ('ZpMainPars', 'КПП', '770101001', 0),"
            " ('ZpMainPars', 'Руководитель', 'Сидоров С. С.', 0),"
            " ('ZpMainPars', 'Название организации', 'Филиал', 5);"
            "INSERT INTO LwSqlIniFile (Kind, FileId, Section, Ident, Value) VALUES (2, 0, 'Общая', 'ZpNomSprav', '41');"
            "INSERT INTO IncCards (iYear, MainSpr, MainCode, iFamily, iName, iPatronymic, DocNum, StNom, BegDate)"
            " VALUES (2023, 3, 100, 'Петрова', 'Анна', 'Ивановна', '45 06 123456', '123-456-789 00', DATE "
            "'2019-04-01'),"
            " (2025, 3, 100, 'Будущая', 'Анна', 'Ивановна', '', '', NULL)"));
        // The rows went straight into the table, so the main settings must be reloaded to see
        // them.
        ReloadZpMainSettings();
        QFile file(TestSourceDir() + QStringLiteral("/reports/sick-leave-earnings.xlsx"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The template is only read here; a test that wants it in the database calls
        // StoreTemplate, and one that does not can check the refusal.
        templateBytes = file.readAll();
        previousOpener = SetDocumentOpener([this](const QString& path) {
            shown << path;
            return true;
        });
    }
    void TearDown() override
    {
        // The dialog goes first, while the settings and rights it works with still stand. Each
        // settings pointer is cleared before its object is freed, so the global never points at a
        // dead one.
        form.reset();
        SetDocumentOpener(previousOpener);
        ZpRights().SetValue(TZpRights::GeneralSettings, general);
        ZpCurrent() = saved;
        FreeZpMainSettings();
        SetProgramSettings(nullptr);
        program.reset();
        SetUserSettings(nullptr);
        user.reset();
        SumFoBolDataTest::TearDown();
    }

    void StoreTemplate()
    {
        // The file goes in as a bound parameter, which carries its binary content without any
        // quoting.
        db_.Connection().ExecParams(QStringLiteral("INSERT INTO XLReportHdr (Name, Arm, Template) VALUES ($1, $2, $3)"),
                                    {QStringLiteral("Справка о среднем заработке для больничных листов"),
                                     QStringLiteral("Wgbk"), templateBytes});
    }
    TFormCfgZpFoBol& Open()
    {
        // A second call destroys the earlier dialog, so a reference from a previous Open must not
        // be used afterwards. The arguments 3 and 100 are the person's MainSpr and MainCode.
        form = std::make_unique<TFormCfgZpFoBol>();
        form->Prepare(3, 100);
        form->show();
        form->activateWindow();
        (void)QTest::qWaitForWindowActive(form.get());
        return *form;
    }
    // Types into an editor and leaves it, as the clerk's Tab does.
    void Type(const char* name, const QString& text)
    {
        // The editor is looked up by object name in the current dialog. A failed ASSERT leaves
        // only this helper, and the calling test goes on.
        auto* edit = form->findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_TRUE(edit) << name;
        edit->setFocus();
        edit->selectAll();
        // The old text is removed by a key press because QLineEdit does not report text set from
        // code as a user's edit.
        QTest::keyClick(edit, Qt::Key_Delete);
        TypeText(edit, text);
        // Moving the focus away lets whatever the dialog does on leaving an editor happen before
        // the test looks at it.
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
    }
    // The report item's sub-item of a kind, clicked.
    void Report(int kind)
    {
        ASSERT_TRUE(form->ReportItem());
        // Kind 2 is the "Просмотр" that hands the workbook to the opener. A kind that is not found
        // fails the test, so it cannot pass for a print that produced nothing.
        for (TRepMenuItem* item : form->ReportItem()->KindItems())
            if (item->Kind == kind) {
                item->trigger();
                return;
            }
        FAIL() << "no kind " << kind;
    }
    QString Stored(const QString& name)
    {
        // The inner SELECT sits inside COALESCE, so one row comes back even when the entry is
        // missing; missing and empty both read as an empty string. Only branch 0 is looked at.
        return db_.Connection()
            .ExecParams(QStringLiteral("SELECT COALESCE((SELECT Value FROM ZpIniFile WHERE Section='ZpMainPars'"
                                       " AND IntVal=0 AND Name=$1), '')"),
                        {name})
            .TextAt(0, 0);
    }
    QStringList Messages() const { return dialogs_.MessageTexts(); }

    TWgbkArm arm{QStringList{QStringLiteral("/opt/wagebook")}};
    // Declared ahead of the settings objects, the directory is destroyed after them, so their
    // files do not lose it early.
    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> user;
    std::unique_ptr<TLwSqlIniFile> program;
    std::unique_ptr<TFormCfgZpFoBol> form;
    TZpCurrentState saved;
    bool general = false;
    QByteArray templateBytes;
    TDocumentOpener previousOpener;
    QStringList shown;
};

QString CellText(const QJsonObject& book, const char* cell)
{
    // A missing cell gives an empty string, because each step of the path yields an empty value
    // instead of an error. Going through QVariant lets number and text cells be compared alike: a
    // numeric 104000 reads as "104000".
    return book[QStringLiteral("cells")]
        .toObject()[QLatin1String(cell)]
        .toObject()[QStringLiteral("v")]
        .toVariant()
        .toString();
}

} // namespace

// The dialog shows the organisation's requisites of the current branch, the
// next number, the three years and the person; "Просмотр" computes and
// fills the template, read back by an independent reader.
TEST_F(SickCertDialog, the_clerk_shows_the_certificate_filled_from_the_dialog_and_the_years)
{
    // The certificate carries today's date, 2 April, and not the calculation month of March, so
    // the day has to be pinned for A1 to be predictable.
    const FixedToday today(TDateTime::FromDate(2024, 4, 2));
    StoreTemplate();
    TFormCfgZpFoBol& dialog = Open();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Реквизиты предприятия"));
    EXPECT_EQ(dialog.Editor(QStringLiteral("EName"))->text(), QStringLiteral("Школа № 5"));
    EXPECT_EQ(dialog.Editor(QStringLiteral("EINN"))->text(), QStringLiteral("7701234567"));
    EXPECT_EQ(dialog.Editor(QStringLiteral("EBoss"))->text(), QStringLiteral("Сидоров С. С."));
    // One more than the stored 41.
    EXPECT_EQ(dialog.Editor(QStringLiteral("ENomSprav"))->text(), QStringLiteral("42"));
    EXPECT_EQ(dialog.EYear(0)->text(), QStringLiteral("2022"));
    EXPECT_EQ(dialog.EYear(1)->text(), QStringLiteral("2023"));
    EXPECT_EQ(dialog.EYear(2)->text(), QStringLiteral("2024"));
    // The dialog shows the employee's name while the certificate takes the name from the
    // income-tax card, so A13 below reveals which source was printed.
    EXPECT_EQ(dialog.Employee()->text(), QStringLiteral("11 Иванов Иван Иванович"));
    ASSERT_TRUE(dialog.ReportItem());
    EXPECT_EQ(dialog.ToolBar()->actions().value(0), dialog.ReportItem());
    Type("EGlBuh", QStringLiteral("Кузнецова"));
    Shot(dialog, "formcfgzpfobol");
    Shot(dialog, "formcfgzpfobol");

    Report(2);
    // An ASSERT, since shown[0] is read further down and must exist.
    ASSERT_EQ(shown.size(), 1) << Messages().join(u'|').toStdString();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'|').toStdString();
    // The computed sums land in the dialog's record; the first year's 104000 is the figure that
    // B20 then prints and C20 spells out.
    EXPECT_EQ(dialog.Rec()->FieldByName(QStringLiteral("Sum1"))->GetAsCurrency(), Currency::FromInt(104000));
    const QJsonObject book = ReadXlsx(shown[0]);
    ASSERT_FALSE(book.contains(QStringLiteral("error"))) << book[QStringLiteral("error")].toString().toStdString();
    EXPECT_EQ(CellText(book, "A1"), QStringLiteral("СПРАВКА № 42 от 02.04.2024"));
    EXPECT_EQ(CellText(book, "A6"), QStringLiteral("Страхователь: Школа № 5"));
    EXPECT_EQ(CellText(book, "A8"), QStringLiteral("ИНН 7701234567   КПП 770101001"));
    // The income-tax card of the latest year up to the current one.
    EXPECT_EQ(CellText(book, "A13"), QStringLiteral("Застрахованное лицо: Петрова Анна Ивановна"));
    EXPECT_TRUE(CellText(book, "A14").startsWith(QStringLiteral("Паспорт: серия 45 06 № 123456, выдан")))
        << CellText(book, "A14").toStdString();
    // The three years in order, each with its row; 2024 has no earnings.
    EXPECT_EQ(CellText(book, "A20"), QStringLiteral("2022"));
    EXPECT_EQ(CellText(book, "B20"), QStringLiteral("104000"));
    EXPECT_EQ(CellText(book, "C20"), QStringLiteral("Сто четыре тысячи рублей 00 копеек"));
    EXPECT_EQ(CellText(book, "B21"), QStringLiteral("149800.25"));
    EXPECT_EQ(CellText(book, "A22"), QStringLiteral("2024"));
    EXPECT_EQ(CellText(book, "B22"), QStringLiteral("0"));
    // The days: 5 + 12 in 2022, 10 in 2023, none in 2024.
    EXPECT_EQ(CellText(book, "B26"), QStringLiteral("17"));
    EXPECT_EQ(CellText(book, "B27"), QStringLiteral("10"));
    EXPECT_EQ(CellText(book, "B28"), QStringLiteral("0"));
    // Periods are cut at the new year: twelve days from 20.12.2022 run to 31 December, and the
    // next ten start on 01.01.2023. Each part thus counts in the days of its own year.
    EXPECT_EQ(CellText(book, "B33"), QStringLiteral("20.12.2022"));
    EXPECT_EQ(CellText(book, "D33"), QStringLiteral("12"));
    EXPECT_EQ(CellText(book, "E33"), QStringLiteral("Временная нетрудоспособность"));
    EXPECT_EQ(CellText(book, "B34"), QStringLiteral("01.01.2023"));
    EXPECT_EQ(CellText(book, "D34"), QStringLiteral("10"));
    // The chief accountant typed in the dialog prints, unsaved.
    EXPECT_EQ(CellText(book, "D37"), QStringLiteral("Кузнецова"));
}

// A failed computation says why and prints nothing, not even after an
// earlier successful one; the next good years compute again.
TEST_F(SickCertDialog, a_failed_computation_prints_nothing)
{
    StoreTemplate();
    TFormCfgZpFoBol& dialog = Open();
    // This good run leaves computed sums in the dialog, which the failing runs after it must not
    // print.
    Report(2);
    ASSERT_EQ(shown.size(), 1);
    dialogs_.Clear();
    // Year 2 now equals year 1, which is 2022, and the computation refuses such a pair.
    Type("EY2", QStringLiteral("2022"));
    EXPECT_TRUE(dialog.YearsChanged());
    Report(2);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Задайте разные год 1 и год 2")});
    EXPECT_EQ(shown.size(), 1);
    dialogs_.Clear();
    // The years typed next differ again, so this refusal can come only from the missing list.
    GetPrzSection()->FieldByName(QStringLiteral("SListBol"))->SetAsInteger(0);
    Type("EY2", QStringLiteral("2021"));
    Report(2);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Не задан список суммирования")});
    EXPECT_EQ(shown.size(), 1);
    dialogs_.Clear();
    // The years are left alone this time: the refused run did not count as done, so mending the
    // setting is enough for the next print to compute.
    GetPrzSection()->FieldByName(QStringLiteral("SListBol"))->SetAsInteger(1);
    Report(2);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'|').toStdString();
    ASSERT_EQ(shown.size(), 2);
    // Rows go by year and not by editor: 2021 was typed as year 2 but stands ahead of 2022.
    EXPECT_EQ(CellText(ReadXlsx(shown[1]), "A20"), QStringLiteral("2021"));
}

// Without a template the printing kinds say so and compute nothing.
TEST_F(SickCertDialog, without_a_template_the_print_says_so)
{
    Open();
    Report(1);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Нет шаблона")});
    // Still true, which shows that the refused print did not get as far as a computation.
    EXPECT_TRUE(form->YearsChanged());
    EXPECT_TRUE(shown.isEmpty());
}

// Edited requisites reach nothing when the clerk cancels; saved, they reach
// the branch's settings and the program's, with the number; text with
// quotes and Cyrillic arrives as typed.
TEST_F(SickCertDialog, requisites_are_saved_only_with_the_dialog)
{
    {
        TFormCfgZpFoBol& dialog = Open();
        Type("EName", kNastyCompany);
        // Confirms there was an unsaved edit for the cancel to throw away.
        EXPECT_TRUE(dialog.RequisitesChanged());
        QTest::mouseClick(dialog.BtnCancel(), Qt::LeftButton);
        QApplication::processEvents();
    }
    // The cancel is checked in the loaded settings, in the branch's row and in the number. The
    // number stays 41 although the dialog showed 42: proposing one does not use it up.
    EXPECT_EQ(ZpMainSettings().Value(QStringLiteral("Название организации")), QStringLiteral("Школа № 5"));
    EXPECT_EQ(Stored(QStringLiteral("Название организации")), QStringLiteral("Школа № 5"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Value FROM LwSqlIniFile WHERE Ident='ZpNomSprav'")), QStringLiteral("41"));

    TFormCfgZpFoBol& dialog = Open();
    EXPECT_EQ(dialog.Editor(QStringLiteral("EName"))->text(), QStringLiteral("Школа № 5"));
    Type("EName", kNastyCompany);
    // The clerk may replace the proposed 42, and the number typed is the one stored.
    Type("ENomSprav", QStringLiteral("45"));
    QTest::mouseClick(dialog.BtnOk(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'|').toStdString();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(Stored(QStringLiteral("Название организации")), kNastyCompany);
    EXPECT_EQ(ZpMainSettings().Value(QStringLiteral("Название организации")), kNastyCompany);
    // Other entries and the other branch's name stay.
    EXPECT_EQ(Stored(QStringLiteral("Руководитель")), QStringLiteral("Сидоров С. С."));
    // This row has the same section and name as the one saved, so a write that left out IntVal
    // would have changed it as well.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Value FROM ZpIniFile WHERE IntVal=5")), QStringLiteral("Филиал"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Value FROM LwSqlIniFile WHERE Ident='ZpNomSprav'")), QStringLiteral("45"));
}

// Two clerks: the requisite the other saved meanwhile stays where this
// clerk did not touch it; where both changed it the save is refused with the
// other's value shown; a number the other gave meanwhile is not given twice.
TEST_F(SickCertDialog, two_clerks_do_not_overwrite_each_other)
{
    TFormCfgZpFoBol& dialog = Open();
    // This requisite has no stored value and the other clerk leaves it alone, so the refusal that
    // follows is due to the number only.
    Type("EGlBuh", QStringLiteral("Кузнецова"));
    // The other clerk saves the director and number 42.
    Exec(QStringLiteral("UPDATE ZpIniFile SET Value='Орлов О. О.' WHERE Name='Руководитель' AND IntVal=0;"
                        "UPDATE LwSqlIniFile SET Value='42' WHERE Ident='ZpNomSprav'"));
    // The dialog still holds the 42 it proposed on opening, which the other clerk has stored in
    // the meantime.
    QTest::mouseClick(dialog.BtnOk(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(Messages(),
              QStringList{QStringLiteral("Справку № 42 тем временем записал другой пользователь. Предложен № 43. "
                                         "Изменения не сохранены.")});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Editor(QStringLiteral("ENomSprav"))->text(), QStringLiteral("43"));
    // The refusal covers the whole save: even the requisite without a conflict was not written.
    EXPECT_EQ(Stored(QStringLiteral("Главный бухгалтер")), QString());
    dialogs_.Clear();
    // The dialog now holds 43 and keeps the typed requisite, so a second click saves both without
    // typing anything again.
    QTest::mouseClick(dialog.BtnOk(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'|').toStdString();
    EXPECT_EQ(Stored(QStringLiteral("Главный бухгалтер")), QStringLiteral("Кузнецова"));
    // The dialog was opened with Сидоров in this field; as the clerk did not edit it, the older
    // value is not written back over the new one.
    EXPECT_EQ(Stored(QStringLiteral("Руководитель")), QStringLiteral("Орлов О. О."));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Value FROM LwSqlIniFile WHERE Ident='ZpNomSprav'")), QStringLiteral("43"));

    TFormCfgZpFoBol& again = Open();
    Type("EBoss", QStringLiteral("Зайцев З. З."));
    // Three values now stand against each other: Орлов loaded, Зайцев typed and Волков stored.
    // Both clerks moved away from the loaded one, which makes it a conflict.
    Exec(QStringLiteral("UPDATE ZpIniFile SET Value='Волков В. В.' WHERE Name='Руководитель' AND IntVal=0"));
    dialogs_.Clear();
    QTest::mouseClick(again.BtnOk(), Qt::LeftButton);
    QApplication::processEvents();
    // The doubled full stop is expected: the first ends the initials, the second the sentence.
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("\"Руководитель\" изменено другим пользователем: Волков В. В.. "
                                                     "Изменения не сохранены.")});
    // The editor takes over the stored value in place of the typed one, so the clerk sees what the
    // other wrote.
    EXPECT_EQ(again.Editor(QStringLiteral("EBoss"))->text(), QStringLiteral("Волков В. В."));
    EXPECT_EQ(Stored(QStringLiteral("Руководитель")), QStringLiteral("Волков В. В."));
    // The refused save does not take a number either, so 43 stays the last one.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Value FROM LwSqlIniFile WHERE Ident='ZpNomSprav'")), QStringLiteral("43"));
}

// The save is one transaction: when its last statement (the number) fails,
// the requisites written before it are gone too.
TEST_F(SickCertDialog, a_failing_last_statement_leaves_nothing)
{
    // The trigger raises an error for the ZpNomSprav row alone and lets other settings through
    // with RETURN NEW, so it is the write of the number that fails. CREATE OR REPLACE also accepts
    // a function that already exists.
    Exec(QStringLiteral("CREATE OR REPLACE FUNCTION refuse_nom() RETURNS trigger LANGUAGE plpgsql AS $$"
                        " BEGIN IF NEW.Ident = 'ZpNomSprav' THEN RAISE EXCEPTION 'отказ'; END IF; RETURN NEW; END $$;"
                        "CREATE TRIGGER refuse_nom BEFORE INSERT OR UPDATE ON LwSqlIniFile FOR EACH ROW EXECUTE "
                        "FUNCTION refuse_nom()"));
    TFormCfgZpFoBol& dialog = Open();
    // Only the name is edited; the proposed number goes out with the save all the same, and that
    // is what meets the trigger.
    Type("EName", QStringLiteral("Новое имя"));
    {
        // The program shows the failed statement in its error window.
        const ProgramWindowsReader clerk;
        // The reader has to exist before the click, because the error window appears while the
        // click is being handled.
        QTest::mouseClick(dialog.BtnOk(), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(clerk.Texts().join(u'|').contains(QStringLiteral("отказ")))
            << clerk.Texts().join(u'|').toStdString();
    }
    // The dialog stays open after the failure, so the typed text is not lost with it.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Stored(QStringLiteral("Название организации")), QStringLiteral("Школа № 5"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Value FROM LwSqlIniFile WHERE Ident='ZpNomSprav'")), QStringLiteral("41"));
    // The trigger is removed so that later writes of the number to this table are not refused.
    Exec(QStringLiteral("DROP TRIGGER refuse_nom ON LwSqlIniFile"));
}

// Without the right to the general settings the requisites are shown only.
TEST_F(SickCertDialog, requisites_need_the_general_settings_right)
{
    // The right is taken away before Open, so the dialog is built without it.
    ZpRights().SetValue(TZpRights::GeneralSettings, false);
    TFormCfgZpFoBol& dialog = Open();
    EXPECT_FALSE(dialog.Editor(QStringLiteral("EName"))->isEnabled());
    EXPECT_FALSE(dialog.Editor(QStringLiteral("EINN"))->isEnabled());
    // The number belongs to the program's settings and not to the organisation's requisites, so it
    // stays editable without the right.
    EXPECT_TRUE(dialog.Editor(QStringLiteral("ENomSprav"))->isEnabled());
}

// The employee list's command opens the dialog for the employee's person.
TEST_F(SickCertDialog, the_dialog_opens_for_an_employee)
{
    int opened = 0;
    // The counter guards the checks inside the lambda: were no dialog to open, they would not run
    // and the test would pass on nothing.
    ModalDriver driver([&](QDialog& shownDialog) {
        ++opened;
        auto* dialog = qobject_cast<TFormCfgZpFoBol*>(&shownDialog);
        ASSERT_TRUE(dialog);
        // Employee 1 leads to person 100 of MainSpr 3, the same pair that Open passes to Prepare
        // directly.
        EXPECT_EQ(dialog->Rec()->FieldByName(QStringLiteral("MainCode"))->GetAsInteger(), 100);
        EXPECT_EQ(dialog->Rec()->FieldByName(QStringLiteral("MainSpr"))->GetAsInteger(), 3);
        // Cancelling closes the dialog without saving and lets the call below return.
        QTest::mouseClick(dialog->BtnCancel(), Qt::LeftButton);
    });
    ShowCfgZpFoBolForEmployee(1);
    EXPECT_EQ(opened, 1);
}
