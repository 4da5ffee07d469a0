/*
 * Runs the income tax reports, the salary certificate and the payment-settlement sheet from their
 * windows and reads the printed pages back as text. The fixture fills a tax year, starts the
 * payroll sections and replaces the preview's window with a counter, so a print is recorded
 * without a window appearing. A test presses a button, answers the year or filter dialog through a
 * driver installed beforehand, and then checks the pages, the messages and the leftover work
 * tables. The printer, the template directory and the current place and month are global; SetUp()
 * saves them and TearDown() puts them back. The certificate has a derived fixture that moves the
 * month to January and adds results around the turn of the year.
 */
#include "payroll/reports/gui/taxreports/taxreportwindows.h"

#include "libmain/filter/fltdate.h"
#include "libmain/print/gui/officefiles.h"
#include "libmain/settings/sqltstrings.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/reports/gui/rasplat/prrasplat.h"
#include "payroll/reports/gui/taxreports/formdensod.h"

#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltselect.h"
#include "libmain/filter/gui/fltform.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/engine/printunits.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zpsections.h"
#include "payroll/work/wgbkarm.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/forms/programwindows.h"
#include "tests/libmain/print/engine/printfixture.h"
#include "tests/payroll/core/zpsectionsstart.h"
#include "tests/payroll/paydatabase.h"
#include "tests/payroll/reports/taxreportfixture.h"
#include "tests/payroll/work/gui/fltlines.h"
#include "tests/support/shots.h"

#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Printed sums separate thousands with a no-break space, which an ordinary space in a literal does
// not equal. Sums below a thousand, such as 500,00, have no separator and are compared without
// this.
QString Money(const char* text)
{
    return QString::fromUtf8(text).replace(u' ', QChar(0x00A0));
}

class TaxReportWindows : public PayrollDatabaseTest {
protected:
    // The workstation is made current before the data is filled and the sections are started with
    // it. The current state is copied after that, and only then changed to place 1 and March 2024.
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        arm_.SetCurrent();
        FillTaxYear([this](const QString& sql) { Exec(sql); });
        StartZpSections(arm_, database_);
        saved_ = ZpCurrent();
        ZpCurrent().CurPlaceCode = 1;
        ZpCurrent().CurCalcMY = TDateTime::FromDate(2024, 3, 1);
        FreeTakenPrinterPreview();
        // With no platform printer set, the output goes to the recorder; the previous printer is
        // kept for TearDown().
        previousPrinter_ = SetPlatformPrinter(nullptr);
        GetPrinterPreview()->Box = &box_;
        savedTemplates_ = ReportTemplatesDir();
        ReportTemplatesDir() = QStringLiteral("Reports");
    }
    // The preview must let go of the counter first, since it holds a plain pointer to a member of
    // this fixture.
    void TearDown() override
    {
        ReportTemplatesDir() = savedTemplates_;
        GetPrinterPreview()->Box = nullptr;
        FreeTakenPrinterPreview();
        SetPlatformPrinter(previousPrinter_);
        ZpCurrent() = saved_;
        PayrollDatabaseTest::TearDown();
    }
    // Reads the pages that the recorder holds at this moment with a new reader, so after a second
    // run a test sees the second report only. Pages are fetched from 0 and numbered from 1.
    QStringList Printed()
    {
        PageReader reader;
        TPrinterPreview* recorder = GetPrinterPreview();
        for (int n = 1; n <= recorder->PageCount(); ++n)
            reader.Read(recorder->GetPage(n - 1), n);
        return reader.All();
    }
    // Message texts gather over the whole test, so an empty list at the end means that no step
    // raised one.
    QStringList Messages()
    {
        QStringList out;
        for (const DialogCall& c : dialogs_.Calls())
            out << c.text;
        return out;
    }
    // Counts the reports' work tables in the database; a finished run must leave 0.
    int TempTables() { return Scalar(TaxWorkTablesSql()).toInt(); }

    // The program's workstation, with the books it serves (the codes book
    // behind the salary certificate's excluded codes among them).
    TWgbkArm arm_{QStringList{QStringLiteral("/opt/wagebook")}};
    TZpCurrentState saved_;
    // Counts how often a preview was opened. It is not reset between runs, so two reports in one
    // test give 2.
    CountingBox box_;
    TPlatformPrinter* previousPrinter_ = nullptr;
    QString savedTemplates_;
};

TEST_F(TaxReportWindows, the_employee_report_asks_the_year_and_shows_the_months_with_base_and_tax)
{
    TFormRepNalEmp form;
    form.EmpCode = 1;
    form.show();
    // The same driver serves both runs, and this counter decides which year it types: 2023 the
    // first time, 2024 the second.
    int asked = 0;
    ModalDriver driver([&](QDialog& dialog) {
        auto* year = qobject_cast<TFormGetYear*>(&dialog);
        ASSERT_NE(year, nullptr);
        ++asked;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Отчет по налогу на доходы по работнику"));
        EXPECT_EQ(year->EYear()->value(), 2024); // the year of the calculation month
        // The old year has to be selected, or the typed digits would be added to it instead of
        // replacing it.
        year->EYear()->setFocus();
        year->EYear()->selectAll();
        ModalDriver::Type(asked == 1 ? QStringLiteral("2023") : QStringLiteral("2024"));
        QTest::keyClick(&dialog, Qt::Key_F2);
    });
    QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    // The preview opens once for 2023; the count goes to 2 only after the second run.
    EXPECT_EQ(box_.opened, 1);
    QStringList texts = Printed();
    EXPECT_TRUE(texts.contains(QStringLiteral("Отчет по налогу на доходы за 2023 год")))
        << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(Money("99 999,00"))); // December 2023 only
    EXPECT_FALSE(texts.contains(Money("10 600,00")));

    // F2 in the window does the same as its run button, and the window stays open for another
    // report.
    QTest::keyClick(&form, Qt::Key_F2);
    EXPECT_EQ(box_.opened, 2);
    EXPECT_TRUE(form.isVisible());
    texts = Printed();
    EXPECT_TRUE(texts.contains(QStringLiteral("Работник: Иванов, табельный номер 1")))
        << texts.join(" | ").toStdString();
    // The last three sums are totals or end in them: 10 600,00 + 10 203,85 = 20 803,85 and 1
    // 378,00 + 1 327,00 = 2 705,00. Tax is 13 % in whole roubles: 13 % of 10 203,85 is about 1
    // 326,50, printed as 1 327,00.
    for (const char* amount : {"10 600,00", "1 378,00", "1 118,00", "10 203,85", "1 327,00", "-1 000,00", "20 803,85",
                               "2 705,00", "2 418,00"})
        EXPECT_TRUE(texts.contains(Money(amount))) << amount;
    EXPECT_TRUE(texts.contains(QStringLiteral("01.2024")));
    EXPECT_EQ(TempTables(), 0);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(" | ").toStdString();
    // The page is drawn only when pictures are wanted; otherwise the path is empty.
    if (!ShotPath(QStringLiteral("page")).isEmpty()) {
        // Height and width are swapped because this report is printed in landscape. The image is a
        // quarter of the page size, which the painter's scale of 0.25 matches.
        QImage page(kPageHeightPortrait / 4, kPageWidthPortrait / 4, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.scale(0.25, 0.25);
        GetPrinterPreview()->DrawPage(painter, 1);
        painter.end();
        Shot(page, "frRepNalEmp");
    }
}

// F10 closes the year dialog without accepting it. The dialog must have appeared once, no preview
// may open, and the report window stays for another try.
TEST_F(TaxReportWindows, a_cancelled_year_runs_nothing)
{
    TFormRepNalEmp form;
    form.EmpCode = 1;
    form.show();
    ModalDriver driver([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_F10); });
    QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    EXPECT_EQ(driver.Runs(), 1);
    EXPECT_EQ(box_.opened, 0);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(TaxReportWindows, the_check_report_lists_the_place_and_keeps_only_differences_when_asked)
{
    TFormRepNalog form;
    form.show();
    // Captured by reference, so changing it between the two clicks changes what the one driver
    // enters in the filter.
    bool onlyDifferences = false;
    ModalDriver driver([&](QDialog& dialog) {
        auto* filter = qobject_cast<TFltForm*>(&dialog);
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(form.FltYear()->BoundValue(0).toInt(), 2024);
        // An empty row text sets no condition and lists everybody with results; "Да" keeps only
        // employees whose tax differs.
        form.FltErr()->SetRowText(0, onlyDifferences ? QStringLiteral("Да") : QString());
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
    });
    QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    QStringList texts = Printed();
    EXPECT_TRUE(texts.contains(QStringLiteral("1 Иванов"))) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("2 Петров")));
    EXPECT_FALSE(texts.contains(QStringLiteral("3 Сидорова"))); // no results
    EXPECT_FALSE(texts.contains(QStringLiteral("4 Орлов")));    // another place
    EXPECT_TRUE(texts.contains(Money("27 103,85")));

    onlyDifferences = true;
    QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    texts = Printed();
    // The first employee stays because his computed and withheld tax differ: the report by
    // employee gives 2 705,00 against 2 418,00 for the same year.
    EXPECT_TRUE(texts.contains(QStringLiteral("1 Иванов")));
    EXPECT_FALSE(texts.contains(QStringLiteral("2 Петров"))); // withheld as computed
    EXPECT_EQ(box_.opened, 2);
    EXPECT_EQ(TempTables(), 0);
}

// The refusal comes from the filter dialog itself, before any report is started, so the dialog has
// to remain open after its OK button.
TEST_F(TaxReportWindows, the_check_report_refuses_to_run_without_a_year)
{
    TFormRepNalog form;
    form.show();
    ModalDriver driver([&](QDialog& dialog) {
        form.FltYear()->SetIsOn(false);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
        // An accepted dialog would have the result 1. While it is still 0 the dialog is open, and
        // Escape must close it, or the click that opened it would never return.
        EXPECT_EQ(dialog.result(), 0);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    Shot(form, "FormRepNalog");
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Год нужно обязательно задать!")});
    EXPECT_EQ(box_.opened, 0);
    form.FltYear()->SetIsOn(true);
}

TEST_F(TaxReportWindows, the_settings_keep_the_seven_lists_and_refuse_a_text_that_is_no_list)
{
    TFormSetNalog form;
    form.show();
    form.activateWindow();
    // Key presses go to the widget with the focus, so the window has to be active before anything
    // is typed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(form.Edit(QStringLiteral("eNeObl"))->text(), QStringLiteral("150"));
    Shot(form, "FormSetNalog");
    // A semicolon does not separate codes and the rest is no number, so the whole text is refused.
    // The apostrophe also shows that the message quotes the input unchanged.
    ModalDriver::Retype(form.Edit(QStringLiteral("eNeObl")), QStringLiteral("150; --'"));
    QTest::keyClick(&form, Qt::Key_F2);
    // After a refusal the window stays open with the text in it, and the stored list remains 150.
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(Messages().size(), 1) << Messages().join(" | ").toStdString();
    EXPECT_EQ(Messages()[0],
              QStringLiteral("Неверно задан список: '150; --''. \r\nНужно перечислить коды через запятую."));
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT Value FROM ZpIniFile WHERE Section = 'Отч_Налог' AND Name = 'Отч_Необлагаемые'")),
        QStringLiteral("150"));

    // A list with a space after the comma is accepted, and the space is dropped on saving: "150,
    // 101" is stored as "150,101".
    ModalDriver::Retype(form.Edit(QStringLiteral("eNeObl")), QStringLiteral("150, 101"));
    QTest::keyClick(&form, Qt::Key_F2);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT Value FROM ZpIniFile WHERE Section = 'Отч_Налог' AND Name = 'Отч_Необлагаемые'")),
        QStringLiteral("150,101"));
    // Saving leaves one row for each of the seven lists, not just for the one that was edited.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpIniFile WHERE Section = 'Отч_Налог'")),
              QStringLiteral("7"));
}

// The salary certificate in January: the whole previous year, with the
// codes of the saved list left out while that field is on.
class DenSodWindow : public TaxReportWindows {
protected:
    // January replaces the March set by the base fixture, so the base must run first. The added
    // results test the limits: 500 on the code to be left out, a deduction of 13000 in the last
    // month of the period, and 7777 one month before it starts.
    void SetUp() override
    {
        TaxReportWindows::SetUp();
        ZpCurrent().CurCalcMY = TDateTime::FromDate(2024, 1, 1);
        Exec(QStringLiteral("INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez) VALUES"
                            " (1, 150, '2023-11-01', '2023-11-01', 500), (1, 201, '2023-12-01', '2023-12-01', 13000),"
                            " (1, 101, '2022-12-01', '2022-12-01', 7777)"));
        // The list is changed through the program's own settings object and must be saved before a
        // window is created, since the window starts with the saved codes.
        TSqlTStrings& list = GetZpRepSection()->GetDenSodSettings();
        list.SetValue(QStringLiteral("Отч_НетНУ"), QStringLiteral("150"));
        ASSERT_TRUE(list.Save());
    }
    // Compares whole lines but ignores padding around them, which the printed total captions may
    // carry.
    bool HasLine(const QStringList& texts, const QString& line)
    {
        for (const QString& t : texts)
            if (t.trimmed() == line)
                return true;
        return false;
    }
};

TEST_F(DenSodWindow, in_january_the_certificate_covers_last_year_with_totals_and_leaves_out_the_saved_codes)
{
    TFormDenSod form;
    form.EmpCode = 1;
    form.show();
    // The period is kept as first days of months, so the upper bound is 1 December and still takes
    // in all of December.
    EXPECT_EQ(form.FltCalcMY()->DateValue(0), TDateTime::FromDate(2023, 1, 1));
    EXPECT_EQ(form.FltCalcMY()->DateValue(1), TDateTime::FromDate(2023, 12, 1));
    EXPECT_TRUE(form.FltDelNU()->IsOn());
    // The driver reads this flag at each dialog, so the second run can switch the excluded codes
    // off without a new driver.
    bool excludeOn = true;
    ModalDriver driver([&](QDialog& dialog) {
        ASSERT_NE(qobject_cast<TFltForm*>(&dialog), nullptr);
        form.FltDelNU()->SetIsOn(excludeOn);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
    });
    QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    QStringList texts = Printed();
    EXPECT_TRUE(HasLine(texts, QStringLiteral("Итого начислено"))) << texts.join(" | ").toStdString();
    EXPECT_TRUE(HasLine(texts, QStringLiteral("Итого удержано")));
    EXPECT_TRUE(HasLine(texts, QStringLiteral("К выдаче")));
    EXPECT_TRUE(texts.contains(Money("99 999,00")));
    EXPECT_TRUE(texts.contains(Money("13 000,00")));
    // 99 999,00 accrued less 13 000,00 deducted.
    EXPECT_TRUE(texts.contains(Money("86 999,00")));        // accrued less deducted
    EXPECT_FALSE(texts.contains(QStringLiteral("500,00"))); // code 150 left out
    EXPECT_FALSE(texts.contains(Money("7 777,00")));        // before the period

    excludeOn = false;
    QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    texts = Printed();
    // With the field off, code 150 counts again: 99 999,00 + 500,00 = 100 499,00 accrued, and less
    // 13 000,00 that leaves 87 499,00.
    EXPECT_TRUE(texts.contains(QStringLiteral("500,00")));
    EXPECT_TRUE(texts.contains(Money("100 499,00")));
    EXPECT_TRUE(texts.contains(Money("87 499,00")));
    EXPECT_EQ(box_.opened, 2);
    // The field's own text is kept, and not changed by switching it off.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Value FROM ZpIniFile WHERE Section = 'Отч_ДенСод' AND Name = 'Отч_НетНУ'")),
              QStringLiteral("(150)Матпомощь"));
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(" | ").toStdString();
    if (!ShotPath(QStringLiteral("page")).isEmpty()) {
        // This page is portrait, so width and height are not swapped here.
        QImage page(kPageWidthPortrait / 4, kPageHeightPortrait / 4, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.scale(0.25, 0.25);
        GetPrinterPreview()->DrawPage(painter, 1);
        painter.end();
        Shot(page, "frDenSod");
    }
}

// Employee 3 has no results at all. The certificate is still printed with its closing lines, and
// the sums stay blank instead of showing 0,00.
TEST_F(DenSodWindow, an_employee_without_results_gets_the_total_lines_with_empty_sums)
{
    TFormDenSod form;
    form.EmpCode = 3;
    ModalDriver driver([](QDialog& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
    });
    QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    const QStringList texts = Printed();
    EXPECT_TRUE(HasLine(texts, QStringLiteral("К выдаче"))) << texts.join(" | ").toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("0,00")));
    EXPECT_EQ(box_.opened, 1);
}

// The payment-settlement sheet: the template's own query over the current
// place and month.
TEST_F(TaxReportWindows, the_payment_settlement_sheet_lists_the_place_for_the_month_and_opens_its_template)
{
    // February replaces the fixture's March; both the heading and the choice of results follow
    // from it.
    ZpCurrent().CurCalcMY = TDateTime::FromDate(2024, 2, 1);
    ZpCurrent().CurPlaceName = QStringLiteral("Больница №1");
    // After C++ and SQL quoting the name holds one apostrophe and one backslash, besides a
    // semicolon and dashes, and must come out in print unchanged. The 700 gives employee 2 a sum
    // in February for the total below.
    Exec(QStringLiteral(
        "UPDATE ZpEmp SET Fio = 'О''Брайен; -- \\ Ёж' WHERE KeyEmp = 2;"
        "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez) VALUES (2, 101, '2024-02-01', '2024-02-01', 700)"));
    QStringList opened;
    // The replacement only notes the path and reports success, so no outside program is started.
    const TDocumentOpener previous = SetDocumentOpener([&](const QString& path) {
        opened << path;
        return true;
    });
    TprRasPlat form;
    form.show();
    QTest::mouseClick(form.Button2(), Qt::LeftButton);
    EXPECT_EQ(box_.opened, 1);
    EXPECT_TRUE(form.isVisible());
    const QStringList texts = Printed();
    EXPECT_TRUE(texts.contains(QStringLiteral("Больница №1 за 01.02.2024"))) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("О'Брайен; -- \\ Ёж")));
    // Иванов in February: accrued 12003.85 + 4000, deducted 1300.
    EXPECT_TRUE(texts.contains(Money("16 003,85")));
    EXPECT_TRUE(texts.contains(Money("14 703,85")));
    EXPECT_TRUE(texts.contains(Money("15 403,85")));  // the total to pay
    EXPECT_FALSE(texts.contains(Money("10 000,00"))); // January
    Shot(form, "prRasPlat");
    // This button opens the template for editing instead of printing. Only the end of the path is
    // compared, since the directory before it depends on where the program runs.
    QTest::mouseClick(form.Button1(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral("/Reports/RasP2.xml"))) << opened[0].toStdString();
    // The replacement refers to the local list of paths, so it must be taken out before the test
    // returns.
    SetDocumentOpener(previous);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(" | ").toStdString();
}

} // namespace
