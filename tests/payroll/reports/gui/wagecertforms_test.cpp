/*
 * Runs the wage certificate forms from their filter dialog to the printed page and checks the
 * month count and average behind them. A fixture test builds a form, lets Clerk preset the filter
 * and the stored code lists, and holds the returned driver while PrintWageCertificate opens the
 * modal dialog. The output goes to the printer preview, which Pages reads back as text, while the
 * computed sums are read from the form's captions. The printer, the preview, the current payroll
 * state and the main settings are shared by the process, so SetUp replaces them and TearDown puts
 * them back.
 */
#include "payroll/reports/gui/wagecertforms.h"

#include "libmain/filter/fltdate.h"
#include "libmain/filter/gui/fltform.h"
#include "libmain/print/engine/platformprinter.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/util/dates.h"
#include "libmain/util/numbers.h"
#include "libmain/util/periods.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/defs/zpmainlists.h"
#include "payroll/refs/zpfilters.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/forms/programwindows.h"
#include "tests/libmain/print/engine/pagereader.h"
#include "tests/libmain/print/engine/printfixture.h"
#include "tests/payroll/absence/sumfoboldata.h"
#include "tests/support/shots.h"

#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <tuple>

#include <gtest/gtest.h>

namespace {

// Employee 1 of sumfoboldata.h: in 2022 accruals 60000 (May), 40000 (June),
// 7777 of code 103 (July), 999 (August), the deduction 601 of 1000
// (September); in 2023 120000.50 (January) and the deduction 200.25
// (September).
class WageCertificates : public SumFoBolDataTest {
protected:
    // The base comes first because the settings rows need its database. The preview is taken only
    // after the platform printer has been replaced by null.
    void SetUp() override
    {
        SumFoBolDataTest::SetUp();
        FreeTakenPrinterPreview();
        // The call hands back the printer it replaces, which TearDown installs again.
        previousPrinter = SetPlatformPrinter(nullptr);
        recorder = GetPrinterPreview();
        recorder->Box = &box;
        saved = ZpCurrent();
        // March 2024 lies after the periods the tests choose, so those periods come from the
        // filter and not from the current month.
        ZpCurrent().CurCalcMY = TDateTime::FromDate(2024, 3, 1);
        ZpCurrent().CurPlaceReg = 0;
        Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value, IntVal) VALUES"
                            " ('ZpMainPars', 'Название организации', 'Школа № 5', 0),"
                            " ('ZpMainPars', 'Руководитель', 'Сидоров С. С.', 0),"
                            " ('ZpMainPars', 'Должность (главного бухгалтера)', 'Бухгалтер', 0)"));
        // The reload has to follow the insert, otherwise the organisation and the signatures
        // expected on the page would not be in the loaded settings.
        ReloadZpMainSettings();
    }
    void TearDown() override
    {
        // Undoes SetUp while the fixture still exists: the preview lets go of box, a member of
        // this object, before it is freed, and the database goes last.
        ZpCurrent() = saved;
        FreeZpMainSettings();
        recorder->Box = nullptr;
        FreeTakenPrinterPreview();
        SetPlatformPrinter(previousPrinter);
        SumFoBolDataTest::TearDown();
    }
    // The clerk's filter: the period and, when given, the codes left out
    // and taken in (kept from the last run), then "Применить" clicked (or
    // "Отказ").
    ModalDriver Clerk(TPrWageCertificate& form, TDateTime from, TDateTime to, const QString& noNach, const QString& ud,
                      bool apply = true)
    {
        // The two certificates keep their code lists in different sections, so the form's class
        // decides where the rows are written.
        const QString list =
            dynamic_cast<TPrFormMidWgbk*>(&form) ? QStringLiteral("Отч_СредЗар") : QStringLiteral("Отч_МесЗар");
        // A second call in one test would otherwise find the lists of the first, even when it asks
        // for no codes.
        db_.Connection().ExecParams(QStringLiteral("DELETE FROM ZpIniFile WHERE Section=$1"), {list});
        // Index 0 is the lower bound of the period and 1 the upper. They are set as given, so a
        // test can pass them reversed.
        form.FltCalcMY()->SetDateValue(0, from);
        form.FltCalcMY()->SetDateValue(1, to);
        for (auto [field, codes, key] :
             {std::tuple{form.FltNoNach(), noNach, "Отч_НачНет"}, std::tuple{form.FltUd(), ud, "Отч_УдДа"}}) {
            // An empty code leaves the field as the form made it and stores no row.
            if (codes.isEmpty())
                continue;
            field->SetValue(codes.toInt());
            field->SetIsOn(true);
            // The stored value is the field's own row text, so it has the format in which the
            // tests later compare it. The value must therefore be set before this line.
            db_.Connection().ExecParams(
                QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value) VALUES ($1, $2, $3)"),
                {list, QString::fromUtf8(key), field->GetRowText(0)});
        }
        // The handler runs after this method has returned, hence apply is captured by value. The
        // caller must keep the driver in a local variable across the print call.
        return ModalDriver([apply, this](QDialog& dialog) {
            ++filterShown;
            EXPECT_TRUE(qobject_cast<TFltForm*>(&dialog));
            // The counter covers the whole test, so only its first dialog is pictured.
            if (filterShown == 1)
                Shot(dialog, "wagecert-filter");
            QTest::mouseClick(
                dialog.findChild<QPushButton*>(apply ? QStringLiteral("ButOk") : QStringLiteral("ButCancel")),
                Qt::LeftButton);
        });
    }
    PageReader Pages() const
    {
        PageReader reader;
        // GetPage counts from 0, while the reader is given page numbers from 1.
        for (int i = 0; i < recorder->PageCount(); ++i)
            reader.Read(recorder->GetPage(i), i + 1);
        return reader;
    }
    // Does nothing when no page was printed or when there is no path for the picture, so a test
    // may call it unconditionally.
    void SavePicture(const QString& name)
    {
        if (recorder->PageCount() == 0 || ShotPath(name).isEmpty())
            return;
        // The picture is 1400 pixels wide and keeps the page's proportions: a page of 2800 by 4000
        // units gives the scale 0.5 and a height of 2000.
        const qreal scale = 1400.0 / recorder->GetPageWidth();
        QImage page(1400, int(recorder->GetPageHeight() * scale), QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.scale(scale, scale);
        recorder->DrawPage(painter, 1);
        // The painter has to finish before the image it paints on is used.
        painter.end();
        Shot(page, name);
    }
    // COALESCE around the subquery yields one row even when the name is not stored, so a missing
    // value reads as an empty string.
    QString Stored(const QString& section, const QString& name)
    {
        return db_.Connection()
            .ExecParams(
                QStringLiteral("SELECT COALESCE((SELECT Value FROM ZpIniFile WHERE Section=$1 AND Name=$2), '')"),
                {section, name})
            .TextAt(0, 0);
    }

    CountingBox box;
    TPlatformPrinter* previousPrinter = nullptr;
    // Has to point at the current preview, because TearDown writes through it. A test that frees
    // the preview must take it again.
    TPrinterPreview* recorder = nullptr;
    TZpCurrentState saved;
    int filterShown = 0;
};

// Made when asked: the date arithmetic is not ready while globals are made.
TDateTime Jan2022()
{
    return TDateTime::FromDate(2022, 1, 1);
}
TDateTime Dec2022()
{
    return TDateTime::FromDate(2022, 12, 1);
}

} // namespace

TEST(WageCertArithmetic, months_and_averages)
{
    // Both end months count: November 2022 to February 2023 is 12 + 2 - 11 + 1 = 4. A reversed
    // period gives 0, not a negative number.
    EXPECT_EQ(WageCertMonths(Jan2022(), Dec2022()), 12);
    EXPECT_EQ(WageCertMonths(TDateTime::FromDate(2022, 11, 1), TDateTime::FromDate(2023, 2, 1)), 4);
    EXPECT_EQ(WageCertMonths(Dec2022(), Dec2022()), 1);
    EXPECT_EQ(WageCertMonths(Dec2022(), Jan2022()), 0);
    struct Case {
        const char* total;
        int months;
        const char* average;
    };
    // Averages are rounded to two decimals with halves going away from zero: 0.05 / 2 = 0.025
    // gives 0.03, and -0.025 gives -0.03. The sums are parsed from text, which keeps binary
    // fractions out of the comparison.
    const Case cases[] = {{"100999", 12, "8416.58"}, {"99999", 12, "8333.25"}, {"0.05", 2, "0.03"},
                          {"-0.05", 2, "-0.03"},     {"100", 3, "33.33"},      {"200", 3, "66.67"}};
    for (const Case& c : cases)
        EXPECT_EQ(WageCertAverage(Currency::Parse(QLatin1String(c.total)), c.months),
                  Currency::Parse(QLatin1String(c.average)))
            << c.total << '/' << c.months;
}

// A year with pay in three months (code 103 left out) averages over twelve;
// the chosen deduction lowers the average after deductions; the code lists
// are kept for the next run.
TEST_F(WageCertificates, the_average_counts_every_month_of_the_period)
{
    TPrFormMidWgbk form;
    // Without code 103 the accruals are 60000 + 40000 + 999 = 100999. Over twelve months that is
    // 8416.58; over the three paid months it would be 33666.33. Less the deduction of 1000, 99999
    // / 12 = 8333.25.
    const ModalDriver driver = Clerk(form, Jan2022(), Dec2022(), QStringLiteral("103"), QStringLiteral("601"));
    ASSERT_TRUE(PrintWageCertificate(form, 1, 2)) << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(filterShown, 1);
    EXPECT_EQ(box.opened, 1);
    EXPECT_EQ(form.Caption("LNach"), FormatDisplayNumber(QStringLiteral("0.00"), 100999));
    EXPECT_EQ(form.Caption("LUd"), FormatDisplayNumber(QStringLiteral("0.00"), 1000));
    EXPECT_EQ(form.Caption("lMidNach"), FormatDisplayNumber(QStringLiteral("0.00"), 8416.58));
    EXPECT_EQ(form.Caption("lMidNachProp"), QStringLiteral("(Восемь тысяч четыреста шестнадцать рублей 58 копеек)"));
    EXPECT_EQ(form.Caption("lMidPlat"), FormatDisplayNumber(QStringLiteral("0.00"), 8333.25));
    EXPECT_EQ(form.Caption("lPeriod"), QStringLiteral("Заработная плата за 2022 г. составила:"));
    const PageReader pages = Pages();
    const QStringList texts = pages.All();
    // Every month has its line, the empty ones with no sums.
    for (int m = 1; m <= 12; ++m)
        EXPECT_TRUE(texts.contains(MonthName(m) + QStringLiteral(" 2022 г."))) << m;
    // May's sum must be printed and July's 7777 must not, since it belongs to the code left out.
    EXPECT_TRUE(texts.contains(FormatDisplayNumber(QStringLiteral("0.00"), 60000)));
    EXPECT_FALSE(texts.contains(FormatDisplayNumber(QStringLiteral("0.00"), 7777)));
    EXPECT_TRUE(texts.contains(QStringLiteral("Справка")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Иванов Иван Иванович"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Школа № 5")));
    EXPECT_TRUE(texts.contains(QStringLiteral("/ Сидоров С. С. /")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Бухгалтер")));
    SavePicture(QStringLiteral("midwgbk-page"));
    EXPECT_EQ(Stored(QStringLiteral("Отч_СредЗар"), QStringLiteral("Отч_НачНет")), form.FltNoNach()->GetRowText(0));
    EXPECT_EQ(Stored(QStringLiteral("Отч_СредЗар"), QStringLiteral("Отч_УдДа")), form.FltUd()->GetRowText(0));
    // The temporary table is gone with the run.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM pg_class WHERE relname='tmpres'")), QStringLiteral("0"));

    // The next run takes the stored lists.
    TPrFormMidWgbk next;
    QString shownNoNach;
    const ModalDriver again([&](QDialog& dialog) {
        // Read while the dialog is open, which shows that the lists were loaded before the clerk
        // sees the filter.
        shownNoNach = next.FltNoNach()->GetRowText(0);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ButCancel")), Qt::LeftButton);
    });
    EXPECT_FALSE(PrintWageCertificate(next, 1, 2));
    EXPECT_EQ(shownNoNach, form.FltNoNach()->GetRowText(0));
}

// The upper bound before the lower one is refused; a cancelled filter
// prints nothing.
TEST_F(WageCertificates, a_wrong_period_or_a_cancel_prints_nothing)
{
    {
        TPrFormMidWgbk form;
        // The clerk does click the apply button here, so the refusal comes from the check of the
        // period and not from a cancel.
        const ModalDriver driver = Clerk(form, Dec2022(), Jan2022(), QString(), QString());
        EXPECT_FALSE(PrintWageCertificate(form, 1, 2));
        EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Недопустимый период")});
    }
    {
        TPrMonWgbk form;
        const ModalDriver driver = Clerk(form, Jan2022(), Dec2022(), QString(), QString(), false);
        EXPECT_FALSE(PrintWageCertificate(form, 1, 1));
    }
    // The list still holds the one message of the first block: cancelling adds none.
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Недопустимый период")});
    EXPECT_EQ(recorder->PageCount(), 0);
    EXPECT_EQ(box.opened, 0);
}

// Across a year end the salary certificate names the years; inside one year
// months alone; chosen deductions lower a month, even below zero.
TEST_F(WageCertificates, the_salary_certificate_names_years_only_across_a_year_end)
{
    {
        TPrMonWgbk form;
        const ModalDriver driver =
            Clerk(form, TDateTime::FromDate(2022, 11, 1), TDateTime::FromDate(2023, 2, 1), QString(), QString());
        ASSERT_TRUE(PrintWageCertificate(form, 1, 2)) << dialogs_.MessageTexts().join(u'|').toStdString();
        const QStringList texts = Pages().All();
        for (const char16_t* month : {u"Ноябрь 2022 г.", u"Декабрь 2022 г.", u"Январь 2023 г.", u"Февраль 2023 г."})
            EXPECT_TRUE(texts.contains(QString::fromUtf16(month))) << QString::fromUtf16(month).toStdString();
        // Of the employee's sums only January's 120000.50 falls between November 2022 and February
        // 2023.
        EXPECT_EQ(form.Caption("lbMidWgbk"), FormatDisplayNumber(QStringLiteral("#0.00"), 120000.50));
        EXPECT_EQ(form.Caption("lPeriod"),
                  QStringLiteral("о заработной плате и других доходах с ноября 2022 г. по февраль 2023 г."));
        // The sum in words is spread over two captions. Joining them checks the text without
        // fixing where it is broken.
        EXPECT_EQ(form.Caption("lMidWgbk1") + form.Caption("lMidWgbk2"),
                  QStringLiteral("Сто двадцать тысяч рублей 50 копеек"));
        SavePicture(QStringLiteral("monwgbk-page"));
    }
    // A fresh preview keeps the first certificate's pages out of the second check. The pointer and
    // its box have to be set again as well.
    FreeTakenPrinterPreview();
    recorder = GetPrinterPreview();
    recorder->Box = &box;
    TPrMonWgbk form;
    const ModalDriver driver =
        Clerk(form, TDateTime::FromDate(2023, 8, 1), TDateTime::FromDate(2023, 9, 1), QString(), QStringLiteral("601"));
    ASSERT_TRUE(PrintWageCertificate(form, 1, 2)) << dialogs_.MessageTexts().join(u'|').toStdString();
    const QStringList texts = Pages().All();
    // The list is searched for whole texts, so a line reading "Август 2023 г." would not match.
    EXPECT_TRUE(texts.contains(QStringLiteral("Август")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Сентябрь")));
    EXPECT_TRUE(texts.contains(FormatDisplayNumber(QStringLiteral("#0.00"), -200.25)))
        << texts.join(u'|').toStdString();
    // August has no sums and September only the deduction, so the total is 0 - 200.25.
    EXPECT_EQ(form.Caption("lbMidWgbk"), FormatDisplayNumber(QStringLiteral("#0.00"), -200.25));
}
