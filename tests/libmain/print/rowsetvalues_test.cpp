/*
 * Writes small rowset files by hand, gives them to ReadRowsetFile and checks what comes out. A
 * value that does not fit its field type must be refused with a message naming file, line, record
 * and field, and the table must stay closed; a proper value must come back with its content and
 * its type. The cases of a test share one path and one table, so each reading also has to cope
 * with what the previous one left.
 */
#include "libmain/memtable/mtable.h"
#include "libmain/print/recordsetfile.h"
#include "platform/codepage.h"
#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/variant.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A rowset file of one field and one row holding text as the field's value.
QByteArray OneValueFile(const char* type, int size, const QString& text)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<rowset>\n"
                          "  <fields>\n"
                          "    <field name=\"Значение\" type=\"%1\" size=\"%2\"/>\n"
                          "  </fields>\n"
                          "  <rows>\n"
                          "    <r>\n"
                          "      <v>%3</v>\n"
                          "    </r>\n"
                          "  </rows>\n"
                          "</rowset>\n")
        .arg(QLatin1String(type))
        .arg(size)
        .arg(text)
        .toUtf8();
}

class RowsetValues : public ::testing::Test {
protected:
    QString Write(const QByteArray& bytes)
    {
        // The same name for every case; Truncate drops the previous content.
        const QString path = QDir(dir.path()).filePath(QStringLiteral("XLReportPar.xml"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // The file is closed as it goes out of scope here, so the bytes are on disk before the
        // caller reads them.
        return path;
    }
    // The message the reading refused the file with; empty when read.
    QString Refusal(const QString& path)
    {
        try {
            ReadRowsetFile(path, table);
        } catch (const Exception& e) {
            // A refused file must not leave a half-filled table open.
            EXPECT_FALSE(table.Active());
            return e.Message();
        }
        return QString();
    }

    QTemporaryDir dir;
    TMTable table;
};

struct BadValue {
    const char* type;
    int size;
    QString text;
    // Only the tail of the message; the test puts the file, line, record and field in front.
    QString why;
};

// Each of these was once read as something else without a word: 0, the
// empty date (NULL), false, or a text cut to its field.
TEST_F(RowsetValues, a_value_that_is_not_one_is_refused_naming_the_file_the_row_and_the_field)
{
    // The two too-large integers differ: 99999999999 still parses as a 64-bit number and is
    // reported as out of range, while twenty nines exceed 64 bits and are reported as no integer
    // at all. Numbers take a decimal point, so "1,5" is refused. A date may be written as a
    // number, but 1e12 is beyond what is accepted. The length of a string counts characters, not
    // bytes: 200 letters я take 400 bytes in UTF-8 and are still reported as 200.
    const BadValue cases[] = {
        {"integer", 0, QStringLiteral("12abc"), QStringLiteral("\"12abc\" не является целым числом")},
        {"integer", 0, QStringLiteral("99999999999"),
         QStringLiteral("99999999999 выходит за пределы поля (от -2147483648 до 2147483647)")},
        {"smallint", 0, QStringLiteral("40000"), QStringLiteral("40000 выходит за пределы поля (от -32768 до 32767)")},
        {"largeint", 0, QStringLiteral("99999999999999999999"),
         QStringLiteral("\"99999999999999999999\" не является целым числом")},
        {"float", 0, QStringLiteral("1,5"), QStringLiteral("\"1,5\" не является числом")},
        {"float", 0, QStringLiteral("1.5x"), QStringLiteral("\"1.5x\" не является числом")},
        {"float", 0, QStringLiteral("nan"), QStringLiteral("\"nan\" не является числом")},
        {"datetime", 0, QStringLiteral("31.02.2026"), QStringLiteral("\"31.02.2026\" не является датой")},
        {"date", 0, QStringLiteral("abc"), QStringLiteral("\"abc\" не является датой")},
        {"date", 0, QStringLiteral("1e12"), QStringLiteral("\"1e12\" не является датой")},
        {"datetime", 0, QStringLiteral("1e300"), QStringLiteral("\"1e300\" не является датой")},
        {"boolean", 0, QStringLiteral("yes"), QStringLiteral("\"yes\" не является значением да/нет (1 или 0)")},
        {"currency", 0, QStringLiteral("12abc"), QStringLiteral("\"12abc\" не является денежной величиной")},
        {"string", 128, QString(200, u'я'), QStringLiteral("текст длиной 200 знаков не умещается в поле длиной 128")},
        {"blob", 0, QStringLiteral("!!!"), QStringLiteral("двоичное значение записано с ошибкой")},
    };
    for (const BadValue& c : cases) {
        const QString path = Write(OneValueFile(c.type, c.size, c.text));
        // The whole message is compared, so a changed wording or line count fails here. Both
        // markers are filled in one call, which keeps a percent sign in the path from being
        // replaced.
        EXPECT_EQ(Refusal(path), QStringLiteral("Файл %1, строка 8 (запись 1), поле \"Значение\": %2")
                                     .arg(QDir::toNativeSeparators(path), c.why))
            << c.type << " " << c.text.toStdString();
    }
}

struct GoodValue {
    const char* type;
    int size;
    QString text;
    QVariant value;
};

TEST_F(RowsetValues, values_as_the_writer_writes_them_are_read_exactly)
{
    // Mostly values at the edge of their type. The lowest int is written as a subtraction because
    // 2147483648 alone does not fit in int. A word is read as int, since 65535 exceeds a signed
    // 16-bit number. The seventeen-digit float is the same double as -1e-05, and "Год" fills its
    // field of 3 exactly.
    const GoodValue cases[] = {
        {"integer", 0, QStringLiteral("-2147483648"), int(-2147483647 - 1)},
        {"smallint", 0, QStringLiteral("-32768"), int(-32768)},
        {"word", 0, QStringLiteral("65535"), int(65535)},
        {"largeint", 0, QStringLiteral("9223372036854775807"), qlonglong(9223372036854775807LL)},
        {"float", 0, QStringLiteral("-1.0000000000000001e-05"), -1e-05},
        {"datetime", 0, QStringLiteral("46096.75"), QVariant::fromValue(TDateTime(46096.75))},
        {"boolean", 0, QStringLiteral("0"), false},
        {"currency", 0, QStringLiteral("-1234.5678"),
         QVariant::fromValue(Currency::Parse(QStringLiteral("-1234.5678")))},
        {"string", 3, QStringLiteral("Год"), QStringLiteral("Год")},
    };
    for (const GoodValue& c : cases) {
        EXPECT_EQ(Refusal(Write(OneValueFile(c.type, c.size, c.text))), QString()) << c.type;
        // Exactly one row although the table is reused, so each reading replaces the rows of the
        // one before.
        ASSERT_EQ(table.RowCount(), 1) << c.type;
        EXPECT_EQ(table.RowValue(0, 0).toString(), c.value.toString()) << c.type;
        // Text alone cannot tell an int 65535 from a 64-bit one, so the type is compared too.
        EXPECT_EQ(table.RowValue(0, 0).metaType(), c.value.metaType()) << c.type;
    }
}

// An editor that saved the file in the Windows code page: said so, with the
// line, instead of calling it no file of this program or a damaged one.
TEST_F(RowsetValues, a_file_resaved_in_code_page_1251_is_told_apart_from_a_foreign_or_damaged_one)
{
    const QByteArray utf8 = OneValueFile("string", 10, QStringLiteral("Год"));
    const QString path = Write(ToCp1251(QString::fromUtf8(utf8)));
    const QString message = Refusal(path);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Файл %1 не читается: его строка 4 записана не в кодировке UTF-8")
                                       .arg(QDir::toNativeSeparators(path))))
        << message.toStdString();
}

} // namespace
