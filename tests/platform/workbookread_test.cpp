/*
 * Has python3 write real workbooks into a temporary folder, reads them back with ReadWorkbook and
 * compares the sheets and cells as text. The two reading tests cover an xlsx made by openpyxl and
 * an xls made by xlwt. The last test spoils a good workbook's bytes in several ways and expects an
 * Exception whose message names the file. The folder belongs to the fixture, so each test starts
 * with an empty one.
 */
#include "platform/workbookread.h"

#include "platform/exception.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Workbooks made by spreadsheet libraries we did not write, read back cell
// by cell: what a clerk's file holds is what the program sees.
class WorkbookRead : public ::testing::Test {
protected:
    // Runs a script of python3 with the file's path as its argument.
    QString Make(const QString& name, const QString& script)
    {
        const QString path = dir_.filePath(name);
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
        // False also when python3 could not be started at all. These checks do not stop the test:
        // the path is returned either way, and a script that failed, say for a library not
        // installed, shows its traceback in the next line's message.
        EXPECT_TRUE(python.waitForFinished(60000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        return path;
    }

    // An empty answer means the file was read without an Exception, so a caller must look for text
    // in the message to prove a refusal.
    QString Refusal(const QString& path)
    {
        try {
            ReadWorkbook(path);
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    }

    QTemporaryDir dir_;
};

TEST_F(WorkbookRead, an_xlsx_gives_texts_numbers_and_dates_day_first_and_knows_hidden_sheets)
{
    const QString path = Make(QStringLiteral("staff.xlsx"), QStringLiteral(R"(
import sys, datetime, openpyxl
wb = openpyxl.Workbook()
hidden = wb.active
hidden.title = 'Скрытый'
hidden['A1'] = 'cardnum'
hidden.sheet_state = 'hidden'
ws = wb.create_sheet('Люди')
ws['A1'] = 'CardNum'
ws['B2'] = "O'Брайен; --"
ws['C2'] = 771234567890
ws['D2'] = 12.5
ws['E2'] = datetime.date(2010, 3, 5)
ws['E2'].number_format = 'dd.mm.yyyy'
ws['F2'] = True
ws['B5'] = 'последняя'
wb.save(sys.argv[1])
)"));
    const QList<TWorkbookSheet> sheets = ReadWorkbook(path);
    // Stops the test here, because the lines below index both sheets. The hidden sheet is listed
    // too, in the workbook's order.
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_FALSE(sheets[0].Visible);
    EXPECT_EQ(sheets[0].Cell(1, 1), QStringLiteral("cardnum"));
    const TWorkbookSheet& s = sheets[1];
    EXPECT_TRUE(s.Visible);
    EXPECT_EQ(s.Name, QStringLiteral("Люди"));
    // Cell takes the row, then the column, both counted from 1: B2 is Cell(2, 2) and E2 is Cell(2,
    // 5).
    EXPECT_EQ(s.Cell(2, 2), QStringLiteral("O'Брайен; --"));
    // Twelve digits must come back whole, with no exponent and no decimal part.
    EXPECT_EQ(s.Cell(2, 3), QStringLiteral("771234567890"));
    EXPECT_TRUE(s.IsNumber(2, 3));
    EXPECT_EQ(s.Cell(2, 4), QStringLiteral("12.5"));
    EXPECT_EQ(s.Cell(2, 5), QStringLiteral("05.03.2010"));
    // An xlsx keeps a date as a number with a date format, yet the reader must report it as text,
    // not as a number.
    EXPECT_FALSE(s.IsNumber(2, 5));
    EXPECT_EQ(s.Cell(2, 6), QStringLiteral("1"));
    // Row 3 has no cells in the file; a gap reads as empty text, while B5 still makes the last row
    // 5.
    EXPECT_EQ(s.Cell(3, 2), QString());
    EXPECT_EQ(s.LastRow, 5);
}

TEST_F(WorkbookRead, an_xls_of_the_old_format_gives_the_same_texts)
{
    const QString path = Make(QStringLiteral("staff.xls"), QStringLiteral(R"(
import sys, datetime, xlwt
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('Люди')
ws.write(0, 0, 'CardNum')
ws.write(1, 1, 'Иванова')
ws.write(1, 2, 771234567890)
ws.write(1, 3, 12.5)
ws.write(1, 4, datetime.date(2010, 3, 5), xlwt.easyxf(num_format_str='DD.MM.YYYY'))
wb.save(sys.argv[1])
)"));
    const QList<TWorkbookSheet> sheets = ReadWorkbook(path);
    ASSERT_EQ(sheets.size(), 1);
    const TWorkbookSheet& s = sheets[0];
    // xlwt counts rows and columns from 0, so its write(1, 4) is Cell(2, 5) here.
    EXPECT_EQ(s.Cell(1, 1), QStringLiteral("CardNum"));
    EXPECT_EQ(s.Cell(2, 2), QStringLiteral("Иванова"));
    EXPECT_EQ(s.Cell(2, 3), QStringLiteral("771234567890"));
    EXPECT_EQ(s.Cell(2, 4), QStringLiteral("12.5"));
    EXPECT_EQ(s.Cell(2, 5), QStringLiteral("05.03.2010"));
    EXPECT_EQ(s.LastRow, 2);
}

TEST_F(WorkbookRead, a_broken_file_is_refused_with_its_name)
{
    const QString good = Make(QStringLiteral("good.xlsx"), QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.Workbook()
wb.active['A1'] = 'CardNum'
wb.save(sys.argv[1])
)"));
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    struct Case {
        const char* Name;
        QByteArray Bytes;
    };
    // An xlsx is a zip archive with its directory at the end, so the first half has lost it. The
    // cut xls keeps only the signature of its format and 40 zero bytes, so a look at the first
    // bytes alone would not refuse it.
    const Case cases[] = {
        {"cut.xlsx", bytes.left(bytes.size() / 2)},
        {"text.xlsx", QByteArray("CardNum;Иванов\r\n")},
        {"cut.xls", QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(40, '\0')},
        {"empty.xlsx", QByteArray()},
    };
    for (const Case& c : cases) {
        const QString path = dir_.filePath(QString::fromLatin1(c.Name));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.Bytes);
        // Puts the buffered bytes on the disk before Refusal reads the file.
        out.close();
        const QString message = Refusal(path);
        EXPECT_TRUE(message.startsWith(QStringLiteral("Файл ")) && message.contains(QString::fromLatin1(c.Name)))
            << c.Name << ": " << message.toStdString();
    }
    // This file was not created: a missing file must be named in the refusal too.
    EXPECT_TRUE(Refusal(dir_.filePath(QStringLiteral("нет.xlsx"))).contains(QStringLiteral("нет.xlsx")));
}
