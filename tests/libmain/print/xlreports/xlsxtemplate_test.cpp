#include "libmain/print/xlreports/xlsxtemplate.h"
#include "platform/exception.h"
#include "tests/support/zipparts.h"

#include <QtEndian>

namespace {

const QString kSheet = QStringLiteral("xl/worksheets/sheet1.xml");

// The message of the template's refusal; empty when it was taken.
QString Refusal(const QByteArray& bytes)
{
    try {
        TXlsxTemplate workbook(bytes);
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

// Sets the size a part declares unpacked, in its local header and in the
// central directory, as a forged or damaged archive would.
void DeclareSize(QByteArray& zip, const QString& part, quint32 size)
{
    const QByteArray name = part.toUtf8();
    for (qsizetype at = 0; (at = zip.indexOf("PK", at)) >= 0; at += 2) {
        const auto* p = reinterpret_cast<const uchar*>(zip.constData() + at);
        const quint32 signature = qFromLittleEndian<quint32>(p);
        if (signature == 0x04034b50 && zip.mid(at + 30, qFromLittleEndian<quint16>(p + 26)) == name)
            qToLittleEndian<quint32>(size, zip.data() + at + 22);
        else if (signature == 0x02014b50 && zip.mid(at + 46, qFromLittleEndian<quint16>(p + 28)) == name)
            qToLittleEndian<quint32>(size, zip.data() + at + 24);
    }
}

TEST(XlsxTemplateReading, the_smallest_workbook_is_taken_with_its_names)
{
    const QByteArray bytes =
        ZipParts(MinimalWorkbookParts("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>{Emp.Name}</t></is></c></row>",
                                      "<definedName name=\"Emp_Range\">'Лист1'!$1:$1</definedName>"));
    TXlsxTemplate workbook(bytes);
    EXPECT_EQ(workbook.DefinedNames(), QStringList{QStringLiteral("Emp_Range")});
    EXPECT_FALSE(workbook.HasMacros());
}

// One changed byte of a part makes its check sum fail: the part is named
// (the name was once taken from the archive after it was freed).
TEST(XlsxTemplateReading, a_part_that_does_not_read_is_named)
{
    QByteArray bytes = ZipParts(MinimalWorkbookParts("<row r=\"1\"/>"));
    const qsizetype at = bytes.indexOf("<sheetData>");
    ASSERT_GT(at, 0);
    bytes[at + 1] = 'S';
    EXPECT_EQ(Refusal(bytes), QStringLiteral("Шаблон отчета поврежден: не читается часть ") + kSheet);
}

// A directory that declares gigabytes for a part of a few bytes is refused
// before anything is allocated for it; one that declares less than the
// part holds is damaged too.
TEST(XlsxTemplateReading, a_part_declared_larger_or_smaller_than_it_is_is_refused_by_name)
{
    for (bool compress : {false, true}) {
        const QByteArray whole = ZipParts(MinimalWorkbookParts("<row r=\"1\"/>"), compress);
        QByteArray huge = whole;
        DeclareSize(huge, kSheet, 3400u * 1024 * 1024);
        const QString tooLarge = Refusal(huge);
        EXPECT_TRUE(tooLarge.startsWith(QStringLiteral("Шаблон отчета поврежден или слишком велик: часть ") + kSheet
                                        + QStringLiteral(" занимает 3400 МБ")))
            << tooLarge.toStdString();
        QByteArray small = whole;
        DeclareSize(small, kSheet, 10);
        EXPECT_EQ(Refusal(small), QStringLiteral("Шаблон отчета поврежден: не читается часть ") + kSheet) << compress;
    }
}

TEST(XlsxTemplateReading, a_workbook_without_its_list_of_parts_says_what_is_missing)
{
    TZipParts parts = MinimalWorkbookParts();
    parts.removeFirst();
    EXPECT_EQ(Refusal(ZipParts(parts)),
              QStringLiteral("Шаблон отчета не является книгой .xlsx: в нем нет перечня частей [Content_Types].xml"));
}

} // namespace
