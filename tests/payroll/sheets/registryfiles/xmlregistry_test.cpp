/*
 * Exports the fixture's registry to XML and has xmllint, an outside parser, read the values back,
 * so the file is checked for being well formed and not just for its text. The smaller tests cover
 * the parts that need no database: splitting a full name, preparing the target folder and building
 * the file name from the branch and the registry number.
 */
#include "payroll/sheets/registryfiles/xmlregistry.h"
#include "tests/payroll/sheets/registryfiles/registryfixture.h"

#include "libmain/util/dates.h"
#include "platform/codepage.h"

#include <QDir>
#include <QRegularExpression>

namespace {

class XmlFile : public RegistryFixture {
protected:
    TXmlExportParams Params() const
    {
        // In order: the agreement number, the two branch numbers and the target folder, which is
        // the fixture's temporary one.
        return {QStringLiteral("Д-15/2012"), QStringLiteral("12"), QStringLiteral("345"), dir_.path()};
    }
};

TEST_F(XmlFile, holds_every_line_and_the_control_sums_as_xmllint_reads_them)
{
    // The sums add up to 1000.10 + 99.90 = 1100.00, so a lost trailing zero would show both in a
    // line and in the total. Dropping employee 2 leaves two lines, and the doubled blanks in the
    // last name test the splitting.
    Exec(QStringLiteral("UPDATE ZpBankExportLst SET BankSum=1000.10 WHERE EmpCode=1;"
                        "UPDATE ZpBankExportLst SET BankSum=99.90 WHERE EmpCode=3;"
                        "DELETE FROM ZpBankExportLst WHERE EmpCode=2;"
                        "UPDATE ZpEmp SET Fio='Сидоров  Сидор  Мамед-оглы' WHERE KeyEmp=3"));
    TOrgRequisites org;
    // Quotes and an ampersand have to be escaped in an XML attribute; xmllint gives them back
    // unescaped, so the value is compared with this very text.
    org.Name = QStringLiteral("ООО \"Ромашка\" & Ко");
    org.Inn = QStringLiteral("7701234567");
    org.Kpp = QStringLiteral("770101001");
    org.Account = QStringLiteral("40702810000000000001");
    ASSERT_TRUE(ExportXmlRegistry(database_.Connection(), kRegistry, Params(), org));
    // Branch 12 padded to four digits, number 7 padded to three, then z.
    const QString path = dir_.filePath(QStringLiteral("0012007z.xml"));
    const QByteArray bytes = ReadBytes(path);
    ASSERT_FALSE(bytes.isEmpty());
    // The declared encoding is checked on the raw bytes, together with the CR LF line end. The
    // checks after it ask for an indent of two blanks and no empty lines.
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<"));
    EXPECT_TRUE(bytes.contains("\r\n  <"));
    EXPECT_FALSE(bytes.contains("\n\n"));

    // xmllint takes no Cyrillic names in a path: each name becomes a
    // local-name() test.
    auto xpath = [&path](QString expr) {
        static const QRegularExpression name(QStringLiteral("(@?)([\\x{0400}-\\x{04FF}]+)(?=[/\\[)=]|$)"));
        expr.replace(name, QStringLiteral("\\1*[local-name()='\\2']"));
        // RunTool also returns the error output, so a failed query shows its reason in the
        // comparison. Trimming removes the line end after the value.
        return RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--xpath"), expr, path})
            .trimmed();
    };
    EXPECT_EQ(xpath(QStringLiteral("string(/СчетаПК/КонтрольныеСуммы/КоличествоЗаписей)")), QStringLiteral("2"));
    EXPECT_EQ(xpath(QStringLiteral("string(/СчетаПК/КонтрольныеСуммы/СуммаИтого)")), QStringLiteral("1100.00"));
    EXPECT_EQ(xpath(QStringLiteral("string(/СчетаПК/@НаименованиеОрганизации)")), org.Name);
    // The tax number and the Kpp share one attribute, joined by a single backslash.
    EXPECT_EQ(xpath(QStringLiteral("string(/СчетаПК/@ИНН)")), QStringLiteral("7701234567\\770101001"));
    // The date of the export, not the registry's own date in 2012.
    EXPECT_EQ(xpath(QStringLiteral("string(/СчетаПК/@ДатаФормирования)")), Today().ToQDate().toString(Qt::ISODate));
    // Number 2 is employee 3: the lines are numbered in the file from 1, without a gap for the
    // deleted one.
    EXPECT_EQ(xpath(QStringLiteral("string(/СчетаПК/ЗачислениеЗарплаты/Сотрудник[@Нпп='2']/Отчество)")),
              QStringLiteral("Мамед-оглы"));
    EXPECT_EQ(xpath(QStringLiteral("string(/СчетаПК/ЗачислениеЗарплаты/Сотрудник[@Нпп='2']/Имя)")),
              QStringLiteral("Сидор"));
    EXPECT_EQ(xpath(QStringLiteral("string(/СчетаПК/ЗачислениеЗарплаты/Сотрудник[@Нпп='1']/Сумма)")),
              QStringLiteral("1000.10"));
    EXPECT_EQ(xpath(QStringLiteral("string(/СчетаПК/ЗачислениеЗарплаты/Сотрудник[@Нпп='1']/ОтделениеБанка)")),
              QStringLiteral("12"));
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Экспорт завершен")});
}

TEST(XmlFioSplit, takes_two_words_and_the_rest)
{
    struct Case {
        const char* fio;
        const char* family;
        const char* name;
        const char* patronymic;
    };
    // The cases cover doubled and leading blanks, a hyphen that does not split, a fourth word that
    // stays with the third part, and missing parts that come out empty.
    for (const Case& c : {Case{"Иванов  Иван   Иванович", "Иванов", "Иван", "Иванович"},
                          Case{"Алиев Рустам Мамед-оглы", "Алиев", "Рустам", "Мамед-оглы"},
                          Case{"Ким Ир Сен Младший", "Ким", "Ир", "Сен Младший"}, Case{"Мононим", "Мононим", "", ""},
                          Case{" Два  Слова ", "Два", "Слова", ""}}) {
        const TFioParts parts = SplitRegistryFio(QString::fromUtf8(c.fio));
        EXPECT_EQ(parts.Family, QString::fromUtf8(c.family)) << c.fio;
        EXPECT_EQ(parts.Name, QString::fromUtf8(c.name)) << c.fio;
        EXPECT_EQ(parts.Patronymic, QString::fromUtf8(c.patronymic)) << c.fio;
    }
}

TEST(XmlFolder, is_required_and_made_when_missing)
{
    QTemporaryDir dir;
    // A path of blanks counts as none. The function returns the message to show, and an empty text
    // means the folder is ready.
    EXPECT_EQ(PrepareXmlFolder(QStringLiteral("  ")), QStringLiteral("Укажите целевой каталог"));
    const QString deep = dir.filePath(QStringLiteral("а/б/в"));
    EXPECT_EQ(PrepareXmlFolder(deep), QString());
    EXPECT_TRUE(QDir(deep).exists());
    // Below a file no folder can be made.
    QFile file(dir.filePath(QStringLiteral("файл")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(PrepareXmlFolder(dir.filePath(QStringLiteral("файл/папка"))),
              QStringLiteral("Невозможно создать целевой каталог"));
}

TEST(XmlFileName, pads_the_branch_and_the_number)
{
    TRegistryFileHeader h;
    h.RegNum = QStringLiteral("7");
    // The blanks around 12 are dropped before it is padded to 0012, and a slash is put between
    // folder and name.
    EXPECT_EQ(XmlRegistryFileName({QString(), QStringLiteral(" 12 "), QString(), QStringLiteral("/x")}, h),
              QStringLiteral("/x/0012007z.xml"));
    h.RegNum = QStringLiteral("1234");
    // Values longer than the padding are not cut, so 12345 and 1234 stand in full, and a folder
    // that already ends in a slash does not get a second one.
    EXPECT_EQ(XmlRegistryFileName({QString(), QStringLiteral("12345"), QString(), QStringLiteral("/x/")}, h),
              QStringLiteral("/x/123451234z.xml"));
}

} // namespace
