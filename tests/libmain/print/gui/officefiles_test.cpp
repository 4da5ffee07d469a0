/*
 * Checks that workbooks written through TXlsxBook can be read back, and how choosing, editing and
 * naming Excel templates turns out for the user. The OfficeFiles fixture gives each test its own
 * temporary folder and puts a recorder in place of the dialogs. A test queues the file to be
 * chosen with AnswerFile before the call, then looks at the recorded calls and message texts.
 * Written books must be closed before they go to ReadXlsx, since a book left open leaves no file
 * on disk.
 */
#include "libmain/print/gui/officefiles.h"

#include "platform/exception.h"
#include "platform/xlsxbook.h"
#include "tests/support/casenames.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/xlsxread.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class OfficeFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Rows and columns count from 0 here, so (0, 0) is read back as A1 and (1, 0) as A2. Close
    // comes before the return so that callers get the path of a finished file.
    QString Workbook()
    {
        const QString path = dir.filePath(QStringLiteral("Шаблон.xlsx"));
        TXlsxBook book(path);
        TXlsxSheet& sheet = book.AddSheet(QStringLiteral("Лист1"));
        sheet.WriteText(0, 0, QStringLiteral("{Emp.Name}"));
        // The third section of the format, after the last semicolon, is empty, which makes Excel
        // show a zero as blank.
        sheet.WriteNumber(1, 0, 1500.5, {QStringLiteral("#,##0.00;-#,##0.00;")});
        book.Close();
        return path;
    }

    QTemporaryDir dir;
    RecordingDialogs dialogs;
    // Stands after dialogs because it is built from it; being destroyed first, it never outlives
    // the recorder.
    ScopedDialogs scoped{dialogs};
};

TEST_F(OfficeFiles, a_workbook_written_here_reads_back_in_an_independent_reader)
{
    const QJsonObject book = ReadXlsx(Workbook());
    ASSERT_FALSE(book.contains(QStringLiteral("error")))
        << book.value(QStringLiteral("error")).toString().toStdString();
    EXPECT_EQ(XlsxCell(book, QStringLiteral("A1")).value(QStringLiteral("v")).toString(), QStringLiteral("{Emp.Name}"));
    EXPECT_DOUBLE_EQ(XlsxCell(book, QStringLiteral("A2")).value(QStringLiteral("v")).toDouble(), 1500.5);
    EXPECT_EQ(XlsxCell(book, QStringLiteral("A2")).value(QStringLiteral("f")).toString(),
              QStringLiteral("#,##0.00;-#,##0.00;"));
}

TEST_F(OfficeFiles, a_book_written_row_by_row_keeps_every_cell_and_refuses_a_row_above)
{
    const QString path = dir.filePath(QStringLiteral("rows.xlsx"));
    // In this mode rows go downwards only: once row 3 is written, row 1 can't be touched, though
    // column widths may still be set before Close.
    TXlsxBook book(path, TXlsxBook::kRowsInOrder);
    TXlsxSheet& sheet = book.AddSheet();
    sheet.Merge(0, 0, 0, 1, QStringLiteral("Список сотрудников"));
    sheet.SetRowHeight(0, 30);
    for (int row = 1; row <= 3; ++row) {
        sheet.WriteNumber(row, 0, row);
        sheet.WriteText(row, 1, QStringLiteral("Сотрудник ") + QString::number(row));
    }
    EXPECT_THROW(sheet.WriteText(1, 1, QStringLiteral("поздно")), Exception) << "a row already written";
    sheet.SetColumnWidth(1, 1, 24);
    book.Close();
    const QJsonObject read = ReadXlsx(path);
    ASSERT_FALSE(read.contains(QStringLiteral("error")))
        << read.value(QStringLiteral("error")).toString().toStdString();
    EXPECT_EQ(XlsxCell(read, QStringLiteral("A1")).value(QStringLiteral("v")).toString(),
              QStringLiteral("Список сотрудников"));
    EXPECT_EQ(read.value(QStringLiteral("merged")).toArray().first().toString(), QStringLiteral("A1:B1"));
    EXPECT_DOUBLE_EQ(XlsxCell(read, QStringLiteral("A3")).value(QStringLiteral("v")).toDouble(), 2);
    EXPECT_EQ(XlsxCell(read, QStringLiteral("B4")).value(QStringLiteral("v")).toString(),
              QStringLiteral("Сотрудник 3"));
    // B2 is row 1, column 1, the target of the refused write, so it must still hold the text from
    // the loop.
    EXPECT_EQ(XlsxCell(read, QStringLiteral("B2")).value(QStringLiteral("v")).toString(),
              QStringLiteral("Сотрудник 1"));
}

TEST_F(OfficeFiles, a_workbook_never_closed_leaves_no_file)
{
    const QString path = dir.filePath(QStringLiteral("half.xlsx"));
    {
        TXlsxBook book(path);
        book.AddSheet().WriteText(0, 0, QStringLiteral("начало"));
    }
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(OfficeFiles, a_chosen_workbook_is_read_and_its_folder_kept)
{
    const QString path = Workbook();
    dialogs.AnswerFile(path);
    // Goes in as the folder the dialog starts from and comes out as the folder of the chosen file.
    QString folder = QStringLiteral("/nonexistent");
    QByteArray workbook;
    ASSERT_TRUE(ChooseExcelTemplate(folder, workbook));
    EXPECT_EQ(folder, QFileInfo(path).absolutePath());
    EXPECT_TRUE(workbook.startsWith("PK"));
    EXPECT_EQ(dialogs.Calls().value(0).caption, QStringLiteral("Выбор файла шаблона"));
    EXPECT_EQ(dialogs.Calls().value(0).value, QStringLiteral("/nonexistent"));
}

struct RefusedCase {
    const char* name;
    QByteArray bytes;
    const char* message;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

class RefusedTemplates : public OfficeFiles, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedTemplates, leave_the_previous_template_and_say_why)
{
    dialogs.AnswerFile(Write(QString::fromUtf8(GetParam().name), GetParam().bytes));
    QString folder = dir.path();
    // Filled beforehand to show that a refusal leaves the caller's bytes as they were.
    QByteArray workbook("previous");
    EXPECT_FALSE(ChooseExcelTemplate(folder, workbook));
    EXPECT_EQ(workbook, QByteArray("previous"));
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs.MessageTexts()[0].contains(QString::fromUtf8(GetParam().message)))
        << dialogs.MessageTexts()[0].toStdString();
}

// The .docx case starts with PK just as a real workbook does, so those two letters are not enough
// to be accepted.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RefusedTemplates,
    ::testing::Values(RefusedCase{"письмо.docx",
                                  QByteArray("PK\x03\x04"
                                             "word/document.xml"),
                                  "Необходимо выбрать Excel файл"},
                      RefusedCase{"текст.txt", QByteArray("просто текст"), "Необходимо выбрать Excel файл"},
                      RefusedCase{"старый.xls", QByteArray::fromHex("D0CF11E0A1B11AE1000000"), "старом формате"}),
    PrintedCaseName());

TEST_F(OfficeFiles, a_template_the_desktop_cannot_open_is_reported_as_a_failure)
{
    const TDocumentOpener previous = SetDocumentOpener([](const QString&) { return false; });
    EXPECT_EQ(EditExcelTemplate(QByteArray("PK"), QStringLiteral("Шаблон")), QString());
    // Put back before the assertions, since a failed ASSERT leaves the test at once and the
    // replaced opener would stay for later tests.
    SetDocumentOpener(previous);
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs.MessageTexts()[0].startsWith(QStringLiteral("Не удалось открыть файл ")));
}

TEST_F(OfficeFiles, temporary_names_come_from_the_captions_first_line_and_never_repeat)
{
    // Only the text before the carriage return counts, and the colon and slash are dropped: «Свод:
    // март/апрель» gives «Свод мартапрель».
    const QString first = OfficeTempFile(QStringLiteral("Свод: март/апрель\rвторая строка"), QStringLiteral("xlsx"));
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("Свод мартапрель.xlsx"));
    // Creating the file takes the name, which is what makes the next call with this caption add
    // (2).
    QFile(first).open(QIODevice::WriteOnly);
    EXPECT_EQ(QFileInfo(OfficeTempFile(QStringLiteral("Свод: март/апрель"), QStringLiteral("xlsx"))).fileName(),
              QStringLiteral("Свод мартапрель (2).xlsx"));
    EXPECT_EQ(QFileInfo(OfficeTempFile(QString(), QStringLiteral("xlsx"))).fileName(), QStringLiteral("Отчет.xlsx"));
    QFile::remove(first);
}

} // namespace
