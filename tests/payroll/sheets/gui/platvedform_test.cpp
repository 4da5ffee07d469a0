/*
 * Prints payroll sheets through the sheet forms into a preview that records the pages, then checks
 * the texts read back from them. The fixture seeds the database, puts a fake printer in place of
 * the platform one and hands the forms the institution's details. A test writes a sheet or fills a
 * form's rows, executes the form, and looks at whole texts, at the line a text stands on, or at
 * the work tables left in the database. The recorder pointer is shared by the printing helpers, so
 * a test that frees the preview has to take it again and set it up before the next print.
 */
#include "payroll/sheets/platvedform.h"

#include "libmain/print/engine/pdfprinter.h"
#include "libmain/print/engine/printerpreview.h"
#include "tests/libmain/forms/programwindows.h"
#include "tests/libmain/print/engine/printfixture.h"
#include "tests/payroll/sheets/sheetdata.h"
#include "tests/support/shots.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Sheets printed on the recorder of the test, read back by text and place.
class SheetPrintTest : public SheetDataTest {
protected:
    void SetUp() override
    {
        SheetDataTest::SetUp();
        // Drops a preview taken earlier, so that GetPrinterPreview below is asked afresh with the
        // fake printer already in place.
        FreeTakenPrinterPreview();
        // A printer is there, as on a clerk's machine: the sheet is
        // recorded for the preview and printing has somewhere to go.
        previousPrinter_ = SetPlatformPrinter(nullptr);
        // The first SetPlatformPrinter call returned the printer to restore later; the second
        // call's result is dropped, so previousPrinter_ keeps the one from before the test.
        printer_.names = {QStringLiteral("Касса")};
        SetPlatformPrinter(&printer_);
        recorder_ = GetPrinterPreview();
        recorder_->SetPrinterObject(&printer_);
        recorder_->Box = &box_;
        recorder_->ShowPreviewMode = true;
        // Key 100 is used on purpose in both subdivision and ZpRpt: the same SbdCode then yields
        // either "Бухгалтерия" or "Группа касс", depending on the sheet's SbdSrc. Employee 2 has a
        // NULL patronymic, so that signature carries one initial, "Бухова В.".
        Exec(QStringLiteral(
            "INSERT INTO subdivision (keysbd, shifr, name, path) VALUES (100, '01', 'Бухгалтерия', '\\');"
            "INSERT INTO ZpRpt (ID, Type, Kind, Name, Codes) VALUES (100, 10, 1, 'Группа касс', '100');"
            "INSERT INTO Employee (keyemp, family, Name, Patronymic) VALUES (1, 'Кассирова', 'Анна', 'Петровна'),"
            " (2, 'Бухова', 'Вера', NULL)"));
        // The spaces around the name are deliberate: the title test looks for exactly "Школа № 5",
        // so the form has to trim them.
        org_.Institution = QStringLiteral("  Школа № 5  ");
        org_.Head = QStringLiteral("Директоров Д. Д.");
        org_.ChiefAccountant = QStringLiteral("Счетова С. С.");
        org_.AccountantPost = QStringLiteral("Главный бухгалтер ЦБ");
    }
    void TearDown() override
    {
        // The box and the printer are members of this fixture and are lent by pointer, so both are
        // detached before the fixture goes. The box is cleared first, while recorder_ still points
        // to a preview.
        recorder_->Box = nullptr;
        FreeTakenPrinterPreview();
        SetPlatformPrinter(previousPrinter_);
        SheetDataTest::TearDown();
    }
    // A sheet of month 2024-03 with the lines, compiled by 1, checked by 2.
    void MakeSheet(QList<std::pair<int, QString>> lines)
    {
        // The number is stored with a trailing space, yet "17" alone is expected in print.
        Sheet(1, QStringLiteral("17 "), QStringLiteral("2024-03-01"), std::move(lines));
        Exec(QStringLiteral("UPDATE LSHPVed SET KasCode=1, BuhCode=2, SbdCode=100, BegDate='2024-04-03',"
                            " EndDate='2024-04-05' WHERE VedKey=1"));
    }
    // Executes the form and reads each recorded page through recorder_, which must therefore be
    // the current preview. GetPage counts from 0 while the reader's pages count from 1. A false
    // result from Execute marks the test as failed but the pages are still read.
    PageReader Print(TPlatVedForm& form)
    {
        form.Org = org_;
        EXPECT_TRUE(form.Execute());
        PageReader reader;
        for (int i = 0; i < recorder_->PageCount(); ++i)
            reader.Read(recorder_->GetPage(i), i + 1);
        return reader;
    }
    PageReader PrintSheet(const TPlatVedOptions& options = {})
    {
        TPlatVedFormByVed form;
        form.SheetKey = 1;
        form.Options = options;
        PageReader pages = Print(form);
        // Purpose and subdivision are copied after the print because the form is local and ends
        // with this method.
        purpose_ = form.Purpose();
        subdivision_ = form.Subdivision();
        return pages;
    }
    // The detail rows of a page: the texts right of the number column, by
    // line, in the order printed.
    static QStringList Rows(const PageReader& pages, const QString& firstName)
    {
        QStringList rows;
        const PageReader::Text* start = pages.Find(firstName);
        if (!start)
            return rows;
        // Lines are matched by height alone, within less than one unit of the first text equal to
        // the name and on the same page. An unknown name gives an empty list, which fails a
        // comparison with an expected row.
        for (const PageReader::Text& t : pages.texts)
            if (t.page == start->page && qAbs(t.at.y() - start->at.y()) < 1)
                rows << t.text;
        return rows;
    }
    bool WorkTableExists()
    {
        // PostgreSQL folds unquoted names to lower case, hence the spelling here. No schema is
        // given, so temporary tables are found as well.
        return database_.Connection()
                   .Exec(QStringLiteral("SELECT 1 FROM pg_tables WHERE tablename IN ('tmplslpved','tmplslpvedres')"))
                   .RowCount()
               > 0;
    }

    FakePrinter printer_;
    CountingBox box_;
    TPrinterPreview* recorder_ = nullptr;
    TPlatformPrinter* previousPrinter_ = nullptr;
    TPlatVedOrg org_;
    QString purpose_;
    QString subdivision_;
};

TEST_F(SheetPrintTest, a_sheet_prints_its_title_rows_and_sums_as_the_form_wants)
{
    MakeSheet({{1, QStringLiteral("1500.5")}, {2, QStringLiteral("1500")}});
    const PageReader pages = PrintSheet();
    ASSERT_EQ(recorder_->PageCount(), 1);
    const QStringList all = pages.All();
    // The list is searched for whole texts, not for parts of them, so stray spaces or a different
    // split would fail. The total is 1500.50 + 1500.00 = 3000.50, printed with a dash as
    // "3000-50".
    for (const char* text : {"ПЛАТЕЖНАЯ ВЕДОМОСТЬ №", "17", "0504403", "0383", "Форма 389 по ОКУД", "Школа № 5", "Март",
                             "2024 г.", "3 апреля", "5 апреля 2024 г.", "/ Директоров Д. Д. /", "Главный бухгалтер ЦБ",
                             "/ Счетова С. С. /", "/ Кассирова А. П. /", "/ Бухова В. /", "Бухгалтерия",
                             "на выдачу аванса, заработной платы", "3000-50", "Итого:"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(all.contains(QStringLiteral("Форма 389 с.")));
    EXPECT_EQ(Rows(pages, QStringLiteral("Иванов И. И.")),
              (QStringList{QStringLiteral("2"), QStringLiteral("12"), QStringLiteral("Иванов И. И."),
                           QStringLiteral("1500-50")}));
    // Aligned right, " 3" comes before "12", so Петров is row 1 and Иванов row 2; compared as
    // plain text from the left, "12" would come first.
    EXPECT_EQ(Rows(pages, QStringLiteral("Петров П. П.")),
              (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("Петров П. П."),
                           QStringLiteral("1500-00")}))
        << "rows go by the right-aligned personnel number";
    const PageReader::Text* words = nullptr;
    for (const PageReader::Text& t : pages.texts)
        if (t.text.startsWith(QStringLiteral("Три тысячи")))
            words = &t;
    ASSERT_NE(words, nullptr) << "the sum in words";
    EXPECT_FALSE(WorkTableExists());
}

TEST_F(SheetPrintTest, the_purpose_is_the_calculations_unless_it_names_the_code_list)
{
    MakeSheet({{1, QStringLiteral("10")}});
    PrintSheet();
    EXPECT_EQ(purpose_, QStringLiteral("на выдачу аванса, заработной платы"));
    // SbdCode stays 100, but with SbdSrc=1 it is looked up among the groups, so the subdivision
    // changes from "Бухгалтерия" to "Группа касс".
    Exec(QStringLiteral("UPDATE LSHPVed SET ClcID=2, SbdSrc=1 WHERE VedKey=1"));
    FreeTakenPrinterPreview();
    recorder_ = GetPrinterPreview();
    recorder_->SetPrinterObject(&printer_);
    recorder_->Box = &box_;
    PrintSheet();
    EXPECT_EQ(purpose_, QStringLiteral("на выдачу аванса"));
    EXPECT_EQ(subdivision_, QStringLiteral("Группа касс")) << "a group sheet names its group";
}

TEST_F(SheetPrintTest, names_are_shortened_unless_full_names_are_asked_for)
{
    MakeSheet({{1, QStringLiteral("10")}, {3, QStringLiteral("20")}});
    Exec(QStringLiteral("UPDATE ZpEmp SET Fio='Сидоров С.С.' WHERE KeyEmp=3"));
    QStringList all = PrintSheet().All();
    EXPECT_TRUE(all.contains(QStringLiteral("Иванов И. И.")));
    EXPECT_TRUE(all.contains(QStringLiteral("Сидоров С.С."))) << "a name with a point stays";
    FreeTakenPrinterPreview();
    recorder_ = GetPrinterPreview();
    recorder_->SetPrinterObject(&printer_);
    recorder_->Box = &box_;
    TPlatVedOptions options;
    options.FullNames = true;
    options.SortedBy = 1;
    all = PrintSheet(options).All();
    EXPECT_TRUE(all.contains(QStringLiteral("Иванов Иван Иванович")));
}

TEST_F(SheetPrintTest, the_page_number_and_form_caption_appear_from_the_second_page_on)
{
    QList<std::pair<int, QString>> lines;
    // One arg call replaces every %1, so key, personnel number and name share one number from 100
    // to 179. With a sum of 1 each, the total is 80-00.
    for (int i = 0; i < 80; ++i) {
        Exec(QStringLiteral("INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place) VALUES (%1, '%1', 'Работник %1', 1)")
                 .arg(100 + i));
        lines.append({100 + i, QStringLiteral("1")});
    }
    MakeSheet(lines);
    const PageReader pages = PrintSheet();
    // Stops here if everything fitted on one page, since the loop below would then check nothing.
    ASSERT_GE(recorder_->PageCount(), 2);
    EXPECT_FALSE(pages.PageTexts(1).contains(QStringLiteral("Форма 389 с.")));
    for (int page = 2; page <= recorder_->PageCount(); ++page) {
        EXPECT_TRUE(pages.PageTexts(page).contains(QStringLiteral("Форма 389 с."))) << page;
        EXPECT_TRUE(pages.PageTexts(page).contains(QString::number(page))) << page;
    }
    EXPECT_TRUE(pages.All().contains(QStringLiteral("80-00")));
}

TEST_F(SheetPrintTest, marked_results_of_one_employee_print_as_one_row)
{
    TPlatVedFormByRes form;
    // No sheet is written: the form gets its keys and sums directly. Key 1 appears twice and not
    // side by side, so its sums must be merged: 100.25 + 200 = 300.25, and with the 7 of key 2 the
    // total is 307.25.
    form.Rows = {{1, Currency::Parse(QStringLiteral("100.25"))},
                 {2, Currency::Parse(QStringLiteral("7"))},
                 {1, Currency::Parse(QStringLiteral("200"))}};
    const PageReader pages = Print(form);
    EXPECT_EQ(Rows(pages, QStringLiteral("Иванов И. И.")),
              (QStringList{QStringLiteral("2"), QStringLiteral("12"), QStringLiteral("Иванов И. И."),
                           QStringLiteral("300-25")}));
    // Rows looks only at the line of the first match, so a second row for the same name would show
    // up only in this count.
    EXPECT_EQ(pages.All().count(QStringLiteral("Иванов И. И.")), 1);
    EXPECT_TRUE(pages.All().contains(QStringLiteral("307-25")));
    EXPECT_FALSE(WorkTableExists());
}

TEST_F(SheetPrintTest, the_document_is_the_persons_own_latest_card)
{
    // Card 9 belongs to the person 1, not to the employee whose key is 1.
    Exec(QStringLiteral("INSERT INTO IncCards (CardKey, iYear, MainSpr, MainCode, DocNum) VALUES"
                        " (1, 2023, 2, 501, '45 01 000001'), (2, 2024, 2, 501, '45 02 000002'),"
                        " (9, 2024, 2, 1, 'чужой'), (3, 2024, 2, 900, 'получателя');"
                        "INSERT INTO ZpCorr (KeyCorr, Shifr, Name, MainSpr, MainCode, cType) VALUES"
                        " (5, '5', 'Получатель Алиментов', 2, 900, 2)"));
    MakeSheet({{1, QStringLiteral("10")}, {2, QStringLiteral("20")}});
    TPlatVedOptions options;
    EXPECT_FALSE(PrintSheet(options).All().contains(QStringLiteral("45 02 000002"))) << "only when asked";
    // The same options serve the recipients' form further down, so documents are asked for there
    // too.
    options.PrintDocument = true;
    FreeTakenPrinterPreview();
    recorder_ = GetPrinterPreview();
    recorder_->SetPrinterObject(&printer_);
    recorder_->Box = &box_;
    const QStringList all = PrintSheet(options).All();
    EXPECT_TRUE(all.contains(QStringLiteral("45 02 000002")));
    EXPECT_FALSE(all.contains(QStringLiteral("чужой")));

    FreeTakenPrinterPreview();
    recorder_ = GetPrinterPreview();
    recorder_->SetPrinterObject(&printer_);
    recorder_->Box = &box_;
    TPlatVedFormByKas recipients;
    recipients.Options = options;
    // Key 5 is a ZpCorr key here, not an employee's. Its MainCode 900 leads to card 3, and the
    // two-word name is shortened to a single initial.
    recipients.Rows = {{5, Currency::Parse(QStringLiteral("500"))}};
    const QStringList kas = Print(recipients).All();
    EXPECT_TRUE(kas.contains(QStringLiteral("получателя")));
    EXPECT_TRUE(kas.contains(QStringLiteral("Получатель А.")));
    EXPECT_TRUE(kas.contains(QStringLiteral("500-00")));
}

TEST_F(SheetPrintTest, a_failing_print_leaves_no_work_table)
{
    MakeSheet({{1, QStringLiteral("10")}});
    // Renaming the column makes a statement that reads SalSum fail in the middle of the print. The
    // form is still alive at the last check, so the work tables must be gone by the time Execute
    // has thrown, not when the form is destroyed.
    Exec(QStringLiteral("ALTER TABLE LSLPVed RENAME COLUMN SalSum TO SalSumX"));
    TPlatVedFormByVed form;
    form.SheetKey = 1;
    EXPECT_ANY_THROW(form.Execute());
    EXPECT_FALSE(WorkTableExists());
}

TEST_F(SheetPrintTest, the_pdf_of_the_sheet_reads_back_its_texts)
{
    MakeSheet({{1, QStringLiteral("1500.5")}, {2, QStringLiteral("1500")}});
    // The doubled quote is SQL for a single apostrophe. Together with Ё it tests that less common
    // characters survive the way into the PDF and back.
    Exec(QStringLiteral("UPDATE ZpEmp SET Fio='О''Брайен Ёлкин Жанович' WHERE KeyEmp=2"));
    PrintSheet();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ведомость.pdf"));
    ASSERT_TRUE(SavePagesToPdf(*recorder_, 0, file));
    // The temporary directory is removed with its object, so a copy is kept when ShotPath gives a
    // path; its last four characters are replaced by ".pdf".
    if (const QString out = ShotPath(QStringLiteral("platved")); !out.isEmpty())
        QFile::copy(file, out.chopped(4) + QStringLiteral(".pdf"));
    QProcess process;
    // The final "-" sends the text to standard output. The wait is limited to a minute and also
    // fails when pdftotext cannot be started, so the program has to be installed.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    // Here the output is one string searched for parts, unlike the whole texts compared in the
    // other tests.
    for (const char* expected :
         {"ПЛАТЕЖНАЯ ВЕДОМОСТЬ №", "0504403", "Иванов И. И.", "1500-50", "1500-00", "О'Брайен Ё. Ж.", "3000-50"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

} // namespace
