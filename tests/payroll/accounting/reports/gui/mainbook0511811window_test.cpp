/*
 * Runs the general ledger of form 0504072 from its filter dialog to the grid, the printed page and
 * the list of postings behind an amount. A ModalDriver is prepared before Execute() because its
 * steps act while the dialog is open; escaping from the dialog leaves the window hidden, while
 * applying it gives rows to check. The print test continues through the recorder to a PDF and its
 * text. The remembered options, the current firm, the platform printer and the recorder are shared
 * beyond one window, so SetUp prepares them and TearDown puts them back.
 */
#include "payroll/accounting/reports/gui/mainbook0511811window.h"

#include "libmain/books/firmref.h"
#include "libmain/comp/dateedit.h"
#include "libmain/print/engine/pdfprinter.h"
#include "libmain/print/engine/printerpreview.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/forms/programwindows.h"
#include "tests/libmain/print/engine/printfixture.h"
#include "tests/payroll/accounting/reports/gui/reportwindowsfixture.h"
#include "tests/support/listclicks.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/shots.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The report fixture with 302 kept by КОСГУ, the firm "Школа № 5" current
// and the recorder of the test with a printer to go to.
class MainBook0511811Window : public ReportWindows {
protected:
    void SetUp() override
    {
        ReportWindows::SetUp();
        // The breakdown has to be switched on for account 302 in the chart before the window is
        // opened; the book test below then finds 302.11 as 302.11.1.
        Exec(QStringLiteral("UPDATE buhplan SET ByCosgu=1 WHERE Path='302';"
                            "INSERT INTO Firm (code, name, OKPO) VALUES (77, 'Школа № 5', '12345678')"));
        SetCurFirmCode(77);
        // The options are static and would otherwise carry one test's boxes into the next. The
        // checks of the КБК and КОСГУ boxes depend on the starting state.
        TGridMB0511811::Remembered() = TMainBook0511811Options();
        FreePrinterPreview();
        // Taking the printer out returns the one that was installed, which TearDown needs. The
        // fake follows with its name already filled in, and the recorder is fetched last.
        previousPrinter_ = SetPlatformPrinter(nullptr);
        printer_.names = {QStringLiteral("Бухгалтерия")};
        SetPlatformPrinter(&printer_);
        recorder_ = GetPrinterPreview();
        recorder_->SetPrinterObject(&printer_);
        recorder_->Box = &box_;
    }
    void TearDown() override
    {
        // The recorder must let go of box_, and the platform of printer_, before the fixture and
        // its members are destroyed.
        recorder_->Box = nullptr;
        // The installed program keeps its recorder in a preview window of
        // its own: the window goes with it, as when the clerk closes it.
        FreeTakenPrinterPreview();
        SetPlatformPrinter(previousPrinter_);
        SetCurFirmCode(0);
        TGridMB0511811::Remembered() = TMainBook0511811Options();
        ReportWindows::TearDown();
    }
    // Reports a dialog of another class but still returns null, so a caller has to check before
    // using it.
    static TFormFltMB0511811* Filter(QDialog& dialog)
    {
        auto* filter = qobject_cast<TFormFltMB0511811*>(&dialog);
        EXPECT_NE(filter, nullptr);
        return filter;
    }

    CountingBox box_;
    FakePrinter printer_;
    TPlatformPrinter* previousPrinter_ = nullptr;
    TPrinterPreview* recorder_ = nullptr;
};

} // namespace

TEST_F(MainBook0511811Window, TheSourcesAndTheKosguBoxSwitchTheKbkBreakdown)
{
    QStringList seen;
    ModalDriver driver([&seen](QDialog& dialog) {
        TFormFltMB0511811* filter = Filter(dialog);
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Фильтр \"Главная книга\""));
        // Writes the two boxes as digits, КБК first and КОСГУ second: "10" is КБК on and КОСГУ
        // off.
        const auto state = [filter] {
            return QStringLiteral("%1%2")
                .arg(int(filter->EByCBC()->isChecked()))
                .arg(int(filter->EByCOSGU()->isChecked()));
        };
        // Tick() toggles, so the second call on the same source takes it off again. The trace is
        // 00 with one source, 10 with none, 11 once КОСГУ has pulled КБК back on, and 00 when КБК
        // goes off and takes КОСГУ with it.
        Tick(filter->SrcFinCheck(2)); // only "ПД"
        seen << state();
        Tick(filter->SrcFinCheck(2)); // none
        seen << state();
        Tick(filter->EByCBC());   // КБК off
        Tick(filter->EByCOSGU()); // КОСГУ on: КБК on
        seen << state();
        Tick(filter->EByCBC()); // КБК off: КОСГУ off
        seen << state();
        // Leaves by cancelling, so no book is built and the window must stay hidden.
        ModalDriver::Key(Qt::Key_Escape);
    });
    TGridMB0511811 window;
    window.IsChild = true;
    window.Execute();
    EXPECT_FALSE(window.isVisible());
    // Compared after Execute(), so a dialog that never opened fails as well: the list would be
    // empty.
    EXPECT_EQ(seen, (QStringList{"00", "10", "11", "00"}));
}

TEST_F(MainBook0511811Window, TheClerksBookShowsKosguRowsAndPrintsOnTheForm)
{
    ModalDriver driver([](QDialog& dialog) {
        TFormFltMB0511811* filter = Filter(dialog);
        ASSERT_NE(filter, nullptr);
        TypePeriodAndAccount(dialog, QStringLiteral("302.11"));
        ModalDriver::Retype(filter->EDateYearMin(), QStringLiteral("01.01.2024"));
        ModalDriver::Retype(filter->EDatePrint(), QStringLiteral("15.03.2024"));
        // A plain Tick() would switch the box off if the dialog had opened with it on.
        if (!filter->EByCOSGU()->isChecked())
            Tick(filter->EByCOSGU());
        Apply();
    });
    TGridMB0511811 window;
    window.IsChild = true;
    window.Execute();
    ASSERT_NE(qobject_cast<TGridMB0511811*>(&window), nullptr);
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Главная книга за февраль 2024 г. по счету 302.11"));
    // The row is matched whole. After the account come pairs of debit and credit: nothing at the
    // start of the year, a credit of 1 000,00 at the start of the period, 77,77 of turnover, and 1
    // 000,00 + 77,77 = 1 077,77 at the end.
    const QStringList rows = ListRowTexts(window);
    // The clerk's RUZ is 5: January's opening posting and the other RUZ's
    // posting credit 302.11.1 there; the receipt is of RUZ 7.
    EXPECT_TRUE(rows.contains(QStringLiteral("302.11.1||||1\u00a0000,00||77,77||1\u00a0077,77|")))
        << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows.last().startsWith(QStringLiteral("ИТОГО|"))) << rows.last().toStdString();
    window.resize(1400, 400);
    Shot(window, "accrep_mainbook0511811");

    recorder_->ShowPreviewMode = true;
    ASSERT_TRUE(window.PrintForm(true));
    // Holds the PDF until pdftotext has read it; the directory is deleted at the end of the test.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("книга.pdf"));
    EXPECT_GT(recorder_->GetPage(0).width(), recorder_->GetPage(0).height());
    ASSERT_TRUE(SavePagesToPdf(*recorder_, 1, file));
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    ASSERT_TRUE(process.waitForFinished(60000));
    // Non-breaking spaces become plain ones, so the closing balance can be looked for as "1
    // 077,77".
    const QString text = QString::fromUtf8(process.readAllStandardOutput()).replace(QChar(0x00a0), u' ');
    for (const char* expected :
         {"ГЛАВНАЯ КНИГА", "по 302.11", "за февраль 2024 г.", "КОДЫ", "Форма по ОКУД", "0504072", "Дата", "15.03.2024",
          "по ОКПО", "12345678", "по РПБС", "по ОКЕИ", "383", "Школа № 5", "Остаток на начало года",
          "Остаток на начало периода", "Оборот", "Остаток на конец периода", "1 077,77"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

TEST_F(MainBook0511811Window, ADoubleClickOnABalanceListsThePostingsBeforeItsDay)
{
    ModalDriver driver([](QDialog& dialog) {
        TFormFltMB0511811* filter = Filter(dialog);
        ASSERT_NE(filter, nullptr);
        TypePeriodAndAccount(dialog, QStringLiteral("101"));
        ModalDriver::Retype(filter->EDateYearMin(), QStringLiteral("01.01.2024"));
        Apply();
    });
    TGridMB0511811 window;
    window.IsChild = true;
    window.Execute();
    ASSERT_TRUE(window.isVisible());
    const QStringList titles = Titles(window);
    const QStringList rows = ListRowTexts(window);
    // value(0) gives an empty string when no row has the account. That is then not found among the
    // rows, and the assertion below prints them.
    const int row = rows.indexOf(rows.filter(QStringLiteral("101.1|")).value(0));
    ASSERT_GE(row, 0) << rows.join(u'\n').toStdString();
    const struct {
        const char* column;
        int postings;
    } cases[] = {
        // The period's opening balance: January's posting only, not the
        // period's own.
        {"Нач.периода Дт", 1},
        // The turnover: the receipt and the kopeck in the clerk's RUZ.
        {"Оборот Дт", 2},
    };
    for (const auto& c : cases) {
        const int column = titles.indexOf(QString::fromUtf8(c.column));
        ASSERT_GE(column, 0) << c.column;
        // Starts at -1 so that a double click that opens no list is told apart from a list with no
        // postings.
        int listed = -1;
        // Stands in for the modal run of the list, which would otherwise wait for a user. The form
        // is shown and its events are handled before the records are counted, and Rejected closes
        // it without a choice. It is set anew in each pass because it writes to that pass's
        // variable.
        SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& list) {
            list.show();
            QApplication::processEvents();
            listed = list.GetRecordCount();
            return int(QDialog::Rejected);
        });
        DoubleClickCell(window, row, column);
        EXPECT_EQ(listed, c.postings) << c.column;
    }
}
