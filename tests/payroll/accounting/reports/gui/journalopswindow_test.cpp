/*
 * Opens the journal of operations through its modal filter, as a clerk would, and checks the grid,
 * the printed form and the Excel workbook made from it. A test gives a ModalDriver the steps for
 * the dialog before it calls Execute(), which runs the dialog, and afterwards reads the window's
 * rows. The print test goes on from the grid to the recorder, a PDF and its text; the workbook
 * test saves a file and reads it back with Python. The remembered filter, the platform printer and
 * the print recorder outlive a window, so the fixture sets and clears them around a test.
 */
#include "payroll/accounting/reports/gui/journalopswindow.h"

#include "libmain/books/firmref.h"
#include "libmain/print/engine/pdfprinter.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/gui/officefiles.h"
#include "payroll/sheets/lssection.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/forms/programwindows.h"
#include "tests/libmain/print/engine/printfixture.h"
#include "tests/payroll/accounting/reports/gui/reportwindowsfixture.h"
#include "tests/support/listclicks.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/shots.h"
#include "tests/support/testpaths.h"

#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// The report fixture's postings, two journals (the first keeps the
// accounts 101 and 302.11, the second none), the firm "Школа № 5" current,
// and the recorder of the test with a printer to go to.
class JournalOpsWindow : public ReportWindows {
protected:
    void SetUp() override
    {
        ReportWindows::SetUp();
        // Journal 21 gets an empty Acc on purpose: marking it alone is what brings the "no
        // accounts" refusal further down. Postings 1 and 2 move to journal 11, the others keep the
        // code the base fixture gave them.
        Exec(QStringLiteral(
            "INSERT INTO BUHZHO (Id, Plan_Id, Shifr, Name, Acc) VALUES (11,'ПЛАН','1','Касса','101,302.11'),"
            " (21,'ПЛАН','2','Банк','');"
            "UPDATE BUHPROV SET ZhoCode=11 WHERE NumDoc IN ('1','2');"
            "INSERT INTO Firm (code, name, OKPO) VALUES (77, 'Школа № 5', '12345678')"));
        ResetBuhSchema();
        SetCurFirmCode(77);
        // The last filter and journal name are static, so without this reset a choice made in one
        // test could show up in the dialog of the next.
        TGridJO0511802::Remembered() = TJournalOpsOptions();
        TGridJO0511802::RememberedJournalName().clear();
        FreePrinterPreview();
        // The order matters. The old preview is freed first, the installed printer is taken out
        // and kept for TearDown, and the fake has its name before it is installed, so the recorder
        // fetched afterwards meets a printer that is ready.
        previousPrinter_ = SetPlatformPrinter(nullptr);
        printer_.names = {QStringLiteral("Бухгалтерия")};
        SetPlatformPrinter(&printer_);
        recorder_ = GetPrinterPreview();
        recorder_->SetPrinterObject(&printer_);
        recorder_->Box = &box_;
    }
    void TearDown() override
    {
        // box_ is a member of the fixture and dies with it, while the recorder is reached through
        // a global call, so the pointer is cut first.
        recorder_->Box = nullptr;
        // The installed program keeps its recorder in a preview window of
        // its own: the window goes with it, as when the clerk closes it.
        FreeTakenPrinterPreview();
        // printer_ is also a member; the platform must stop pointing to it before the fixture is
        // destroyed.
        SetPlatformPrinter(previousPrinter_);
        SetCurFirmCode(0);
        TGridJO0511802::Remembered() = TJournalOpsOptions();
        ReportWindows::TearDown();
    }

    // ASSERT_NE works just in functions returning void, so a wrong dialog is reported here with
    // EXPECT_NE and null is still returned. Callers test the result again before they touch a
    // field.
    static TFormFltJO0511802* Filter(QDialog& dialog)
    {
        auto* filter = qobject_cast<TFormFltJO0511802*>(&dialog);
        EXPECT_NE(filter, nullptr);
        return filter;
    }
    static void TypePeriod(TFormFltJO0511802* filter)
    {
        // 2024 is a leap year, so the 29th closes the month. A whole calendar month is what lets
        // the title read "за февраль 2024 г." instead of naming two dates.
        ModalDriver::Retype(filter->EDateBeg(), QStringLiteral("01.02.2024"));
        ModalDriver::Retype(filter->EDateEnd(), QStringLiteral("29.02.2024"));
    }
    // The clerk marks the journal of the list with the space bar.
    static void MarkJournal(TFormFltJO0511802* filter, int row)
    {
        QListWidget* list = filter->EZho();
        list->setFocus();
        list->setCurrentRow(row);
        // The key goes to the viewport and to the list itself. If both presses toggled the box
        // they would cancel out, so the state is checked afterwards and set directly when needed:
        // the row ends checked either way.
        QTest::keyClick(list->viewport(), Qt::Key_Space);
        QTest::keyClick(list, Qt::Key_Space);
        if (list->item(row)->checkState() != Qt::Checked)
            list->item(row)->setCheckState(Qt::Checked);
    }
    // The journal over account 101 with the pair sums, as the clerk asks.
    void OpenOn101(TGridJO0511802& window)
    {
        // The steps run inside Execute(), while the dialog is open, so the driver has to exist
        // before that call and live until it returns. A failed ASSERT_NE leaves just this lambda,
        // not the test.
        ModalDriver driver([](QDialog& dialog) {
            TFormFltJO0511802* filter = Filter(dialog);
            ASSERT_NE(filter, nullptr);
            TypePeriod(filter);
            ModalDriver::Retype(filter->ELstAcc(), QStringLiteral("101"));
            Tick(filter->EByAcc());
            Apply();
        });
        window.IsChild = true;
        window.Execute();
    }
    // The text of the PDF of the recorded pages.
    QString PdfText()
    {
        // The directory and the PDF are deleted when the method returns, so the text is passed
        // back as a string and not as a path.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("журнал.pdf"));
        // The form is recorded on landscape pages.
        EXPECT_GT(recorder_->GetPage(0).width(), recorder_->GetPage(0).height());
        EXPECT_TRUE(SavePagesToPdf(*recorder_, 1, file));
        // Orientation 1 is landscape, as the printer's is: the file's
        // sheet is wider than high.
        QProcess info;
        // waitForFinished() gives false on a timeout and also when the program cannot be started,
        // so a machine without pdfinfo fails here.
        info.start(QStringLiteral("pdfinfo"), {file});
        EXPECT_TRUE(info.waitForFinished(60000));
        // A line such as "Page size: 842 x 595 pts" gives 842 and 595, and 842 > 595 passes as
        // landscape. Without a match both captures are empty and read as 0, so the comparison
        // fails too.
        const QRegularExpression size(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"));
        const QRegularExpressionMatch sheet = size.match(QString::fromUtf8(info.readAllStandardOutput()));
        EXPECT_TRUE(sheet.hasMatch());
        EXPECT_GT(sheet.captured(1).toDouble(), sheet.captured(2).toDouble());
        QProcess process;
        // The -layout option keeps words of one printed line together, and the final "-" sends the
        // text to standard output.
        process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        EXPECT_TRUE(process.waitForFinished(60000));
        // Amounts are grouped with non-breaking spaces. They become plain ones here and in Cell(),
        // so that the two texts can be compared.
        return QString::fromUtf8(process.readAllStandardOutput()).replace(QChar(0x00a0), u' ');
    }

    // The recorder and the platform printer hold the addresses of these two members during a test,
    // which is why TearDown detaches both.
    CountingBox box_;
    FakePrinter printer_;
    TPlatformPrinter* previousPrinter_ = nullptr;
    // Borrowed from GetPrinterPreview(); the fixture does not delete it directly but lets
    // FreeTakenPrinterPreview() dispose of it.
    TPrinterPreview* recorder_ = nullptr;
};

QString Cell(TAccReportWindow& window, int row, const QString& field)
{
    TLwDataSet* data = window.GetDataSet();
    return data->RowText(row, data->FieldIndex(field)).trimmed().replace(QChar(0x00a0), u' ');
}

// Returns the first row that fits, or -1. A negative nn1 means that field is not compared, and a
// null acc matches a blank account, so (3, -1, QString()) finds the grand total while (1, 0,
// "101.1") finds the subtotal of that account.
int RowOf(TAccReportWindow& window, int nn, int nn1, const QString& acc)
{
    TLwDataSet* data = window.GetDataSet();
    for (int row = 0; row < data->RowCount(); ++row)
        if (data->RowValue(row, data->FieldIndex(QStringLiteral("NN"))).toInt() == nn
            && (nn1 < 0 || data->RowValue(row, data->FieldIndex(QStringLiteral("nn1"))).toInt() == nn1)
            && data->RowValue(row, data->FieldIndex(QStringLiteral("Acc"))).toString().trimmed() == acc)
            return row;
    return -1;
}

} // namespace

TEST_F(JournalOpsWindow, TheClerkAsksForAnAccountAndSeesItsGroupsLinesPairsAndTotal)
{
    TGridJO0511802 window;
    OpenOn101(window);
    ASSERT_NE(qobject_cast<TGridJO0511802*>(&window), nullptr);
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Журнал операций за февраль 2024 г."));
    // The cells of a row come joined by "|". Matching "101.1|" with the bar therefore tests the
    // whole first cell and would not accept 101.10.
    const QStringList rows = ListRowTexts(window);
    ASSERT_FALSE(rows.isEmpty());
    // The group 101.1 opens with its balances; its lines show their
    // registration date in the first column.
    EXPECT_TRUE(rows.first().startsWith(QStringLiteral("101.1|"))) << rows.first().toStdString();
    EXPECT_TRUE(rows.first().contains(QStringLiteral("1\u00a0000,00"))) << rows.first().toStdString();
    EXPECT_TRUE(rows.at(1).startsWith(QStringLiteral("05.02.2024|"))) << rows.at(1).toStdString();
    EXPECT_EQ(rows.filter(QStringLiteral("Итого по счетам")).size(), 5);
    // The last row is the sum of the posting lines; the workbook test below adds the same five
    // lines up to 1235246.17.
    EXPECT_TRUE(rows.last().contains(QStringLiteral("|Итого|1\u00a0235\u00a0246,17|"))) << rows.last().toStdString();
    // The accepted filter is left in the static options, where the typed "101" has become a list
    // of one account.
    EXPECT_EQ(TGridJO0511802::Remembered().Accounts, (QStringList{"101"}));
    EXPECT_TRUE(TGridJO0511802::Remembered().PairTotals);
    window.resize(1400, 500);
    Shot(window, "accrep_journalops");
}

TEST_F(JournalOpsWindow, ALineOfAPaymentSheetNamesItsDocumentByTheSheetsCaption)
{
    // The sheets' section, which the program registers, brings the sheet's
    // kind of document.
    Exec(QStringLiteral("UPDATE BUHPROV SET HTable_Id='LSHPVed', HDoc_Id=1, Table_Id='LSHPVed', Doc_Id=1"
                        " WHERE NumDoc='1';"
                        "UPDATE BUHPROV SET HTable_Id='ZpBuhHdr', HDoc_Id=2, Table_Id='ZpBuhLst', Doc_Id=3"
                        " WHERE NumDoc='2'"));
    // The window is opened after the updates, since its rows are built from the postings during
    // Execute(). Posting 1 names the same table for header and line; posting 2 names two different
    // ones, which shows whose kind is displayed.
    TGridJO0511802 window;
    OpenOn101(window);
    ASSERT_TRUE(window.isVisible());
    TLwDataSet* data = window.GetDataSet();
    // RowOf() searches by account, but here the document number is the key. The test on nn1 == 1
    // picks posting lines and passes over the subtotals, which carry 0. The index found is then
    // used on the list's texts, so both must have the same row order.
    const auto lineOf = [data](const char* number) {
        for (int row = 0; row < data->RowCount(); ++row)
            if (data->RowValue(row, data->FieldIndex(QStringLiteral("nn1"))).toInt() == 1
                && data->RowValue(row, data->FieldIndex(QStringLiteral("NumDoc"))).toString().trimmed()
                       == QLatin1String(number))
                return row;
        return -1;
    };
    const QStringList rows = ListRowTexts(window);
    const int sheet = lineOf("1");
    const int document = lineOf("2");
    // at() must not be given -1, so a missing line stops the test here.
    ASSERT_GE(sheet, 0);
    ASSERT_GE(document, 0);
    EXPECT_TRUE(rows.at(sheet).contains(QStringLiteral("|Платежная ведомость|"))) << rows.at(sheet).toStdString();
    // The raw table name must not appear beside the caption or in its place.
    EXPECT_FALSE(rows.at(sheet).contains(QStringLiteral("LSHPVed"))) << rows.at(sheet).toStdString();
    // A line of a payroll accounting document shows its header's kind.
    EXPECT_TRUE(rows.at(document).contains(QStringLiteral("|Вагебук(Документы)|"))) << rows.at(document).toStdString();
}

TEST_F(JournalOpsWindow, TheJournalsAccountListRefusesTwoJournalsAndAnEmptyList)
{
    // Rows count from 0 in the dialog's list: {0, 1} marks both journals, and {1} marks the second
    // alone, the one with the empty account list.
    const struct {
        QList<int> rows;
        const char* message;
    } cases[] = {{{0, 1}, "Можно только по одному журналу"}, {{1}, "Нет счетов для журнала"}};
    for (const auto& c : cases) {
        // A new recorder for each pass keeps the first refusal out of the second comparison. The
        // seam ends with the pass.
        RecordingDialogs messages;
        ScopedDialogs seam(messages);
        ModalDriver driver([&c](QDialog& dialog) {
            TFormFltJO0511802* filter = Filter(dialog);
            ASSERT_NE(filter, nullptr);
            // isVisibleTo() asks whether the box would show once its dialog does, so the answer
            // does not depend on the dialog being on screen already.
            ASSERT_TRUE(filter->EZhoByAcc()->isVisibleTo(filter));
            TypePeriod(filter);
            Tick(filter->EZhoByAcc());
            for (int row : c.rows)
                MarkJournal(filter, row);
            Apply();
        });
        TGridJO0511802 window;
        window.IsChild = true;
        window.Execute();
        EXPECT_FALSE(window.isVisible()) << c.message;
        // The whole list is compared, so a second message after the refusal would fail the test as
        // well.
        EXPECT_EQ(messages.MessageTexts(), (QStringList{QString::fromUtf8(c.message)}));
    }
}

TEST_F(JournalOpsWindow, TheFormPrintsTheGridsFiguresUnderTheTitleAndCodesOnALandscapePage)
{
    TGridJO0511802 window;
    OpenOn101(window);
    ASSERT_TRUE(window.isVisible());
    // Both rows are looked up before printing, because their grid texts are what the page is
    // searched for below.
    const int subtotal = RowOf(window, 1, 0, QStringLiteral("101.1"));
    const int total = RowOf(window, 3, -1, QString());
    ASSERT_GE(subtotal, 0);
    ASSERT_GE(total, 0);
    recorder_->ShowPreviewMode = true;
    ASSERT_TRUE(window.PrintForm(true));
    const QString text = PdfText();
    // The captions are fixed, but the figures are taken from the grid, so the form is held to what
    // the clerk sees on screen.
    for (const QString& expected :
         {QStringLiteral("Журнал операций"), QStringLiteral("по 101"), QStringLiteral("за февраль 2024 г."),
          QStringLiteral("КОДЫ"), QStringLiteral("Форма по ОКУД"), QStringLiteral("0504071"), QStringLiteral("по ОКЕИ"),
          QStringLiteral("383"), QStringLiteral("12345678"), QStringLiteral("Школа № 5"), QStringLiteral("Исполнитель"),
          QStringLiteral("Главный бухгалтер"), QStringLiteral("(расшифровка подписи)"),
          Cell(window, subtotal, QStringLiteral("SumDebBeg")), Cell(window, subtotal, QStringLiteral("SumDebEnd")),
          Cell(window, total, QStringLiteral("SumPrv")), Cell(window, total, QStringLiteral("SumDebEnd"))})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // An empty string is found in any text, so empty cells would pass the loop above. Fixing the
    // total to a number rules that out for this cell.
    EXPECT_EQ(Cell(window, total, QStringLiteral("SumPrv")), QStringLiteral("1 235 246,17"));
}

TEST_F(JournalOpsWindow, WithoutATemplateTheWorkbookSaysSo)
{
    TGridJO0511802 window;
    OpenOn101(window);
    // The recorder is put in place after the window has opened, so it collects the messages of
    // RunWorkbook() and not those of the filter.
    RecordingDialogs messages;
    ScopedDialogs seam(messages);
    // No template row is added for the report in this test, unlike the next one, and the call must
    // report failure as well as tell the clerk.
    EXPECT_FALSE(window.RunWorkbook(2));
    EXPECT_EQ(messages.MessageTexts(), (QStringList{"Нет шаблона"}));
}

TEST_F(JournalOpsWindow, TheWorkbookListsTheNonZeroSubtotalsWithTheirLinesAsTheGridShowsThem)
{
    QFile templ(TestSourceDir() + QStringLiteral("/reports/journal-operations.xlsx"));
    ASSERT_TRUE(templ.open(QIODevice::ReadOnly));
    // The template is binary, so its bytes are bound as a parameter and not written into the SQL
    // text.
    db_.Connection().ExecParams(QStringLiteral("INSERT INTO XLReportHdr (Name, Arm, Template) VALUES ($1, $2, $3)"),
                                {QStringLiteral("Журнал операций"), QStringLiteral("Wgbk"), templ.readAll()});
    TGridJO0511802 window;
    OpenOn101(window);
    ASSERT_TRUE(window.isVisible());
    // Must outlive the Python process below, since its destructor deletes the workbook.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("журнал.xlsx"));
    ASSERT_TRUE(window.RunWorkbook(2, file));
    // Column A and I (the sum) of every filled row, read by openpyxl.
    QProcess python;
    // Reading starts at row 6, and r[0], r[5] and r[8] are columns A, F and I. An empty cell
    // prints as "None", which is why the total is looked for as "None|Итого|…". The system
    // interpreter needs openpyxl installed.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, openpyxl\n"
                                 "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                 "for r in ws.iter_rows(min_row=6, values_only=True):\n"
                                 "    if any(v is not None for v in r):\n"
                                 "        print('%s|%s|%s' % (r[0], r[5], r[8]))\n"),
                  file});
    ASSERT_TRUE(python.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // An error in the script leaves standard output empty; its traceback is then shown from
    // standard error.
    ASSERT_FALSE(lines.isEmpty()) << python.readAllStandardError().toStdString();
    // 101.1 with its lines under an empty КБК, then 101.2; the pair sums
    // and the total follow.
    EXPECT_EQ(lines.first(), QStringLiteral("101.1|Итого по счету|1234645.67")) << lines.join(u'\n').toStdString();
    // Of the total 1235246.17 the account 101.1 takes 1234645.67, which leaves 600.50 for the rows
    // after it.
    double linesSum = 0;
    int lineCount = 0;
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("05.02.2024")) || line.contains(QStringLiteral(".02.2024|"))) {
            linesSum += line.section(u'|', 2, 2).toDouble();
            ++lineCount;
        }
    EXPECT_EQ(lineCount, 5) << lines.join(u'\n').toStdString();
    // The sum is built from binary fractions, so it is compared within a tenth of a kopeck.
    EXPECT_NEAR(linesSum, 1235246.17, 0.001);
    EXPECT_TRUE(lines.contains(QStringLiteral("None|Итого|1235246.17"))) << lines.join(u'\n').toStdString();
}
