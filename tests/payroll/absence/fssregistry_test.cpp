/*
 * Exports benefit registry records to the fund's XML file and checks both results of an export:
 * the file on disk and the marks (Status and ReeXml_No) in ZpReeFss. Tests write into a temporary
 * folder; the files are read back by outside tools or compared with agreed bytes, so the writer is
 * not checked by its own code. The export works through database_, while db_ gives a second
 * session that can hold locks or kill the first. Refused, failed and interrupted exports must
 * leave neither file nor mark. The last tests cover street codes and file names.
 */
#include "payroll/absence/fssregistry.h"

#include "tests/payroll/lockwait.h"
#include "tests/payroll/paydatabase.h"
#include "tests/payroll/sheets/registryfiles/registryfixture.h"
#include "tests/support/killsession.h"
#include "tests/support/russianlocale.h"
#include "tests/support/testpaths.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <thread>

namespace {

// The file as python's own XML parser reads it: the root's attributes in
// their order, then each ROW as its elements "TAG=text" in their order.
struct TReadFile {
    // Holds "name=value" texts. A line that fits nowhere before the first row is added here too,
    // so comparing the attributes also catches a wrong root element.
    QStringList Attributes;
    // One list per ROW; repeated elements are kept, which lets a test find duplicates.
    QList<QStringList> Rows;

    // Gives the first element with the tag. "<absent>" differs from an empty text, which means the
    // element is there without content. A row number out of range also gives "<absent>", because
    // QList::value then returns an empty list.
    QString Value(int row, const QString& tag) const
    {
        for (const QString& e : Rows.value(row))
            if (e.section(u'=', 0, 0) == tag)
                return e.section(u'=', 1);
        // Reached when no element matched. Above, the text is taken from the first "=" to the end,
        // so "A=b=c" gives "b=c".
        return QStringLiteral("<absent>");
    }
    QStringList Tags(int row) const
    {
        QStringList tags;
        for (const QString& e : Rows.value(row))
            tags << e.section(u'=', 0, 0);
        return tags;
    }
};

// Runs the parser in a separate process that prints one line per item, then sorts the lines by
// their first character: "@" for a root attribute, "#" for a child of the root, anything else for
// an element of the current row.
TReadFile ReadBack(const QString& path)
{
    // An XML name can't start with "@" or "#", so the two marks can't be mistaken for an element's
    // line. An empty element has no text in python (None); "or ''" turns it into "TAG=".
    static const QString script = QStringLiteral("import sys, xml.etree.ElementTree as ET\n"
                                                 "r = ET.parse(sys.argv[1]).getroot()\n"
                                                 "out = [r.tag] + ['@%s=%s' % (k, v) for k, v in r.attrib.items()]\n"
                                                 "for row in r:\n"
                                                 "    out.append('#' + row.tag)\n"
                                                 "    out += ['%s=%s' % (e.tag, e.text or '') for e in row]\n"
                                                 "sys.stdout.buffer.write('\\n'.join(out).encode('utf-8'))\n");
    // With "-c" the argument after the script arrives as sys.argv[1], here the path of the file.
    const QStringList lines =
        RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path}).split(u'\n');
    TReadFile file;
    // The order of the branches matters: "#ROW" opens a new list, and the lines after it go to
    // that last list. Before the first row just the root's name ROWSET is accepted.
    for (const QString& line : lines) {
        if (line.startsWith(u'@'))
            file.Attributes << line.mid(1);
        else if (line == QStringLiteral("#ROW"))
            file.Rows.append(QStringList());
        else if (!file.Rows.isEmpty())
            file.Rows.last() << line;
        else if (line != QStringLiteral("ROWSET"))
            file.Attributes << QStringLiteral("<unexpected> ") + line;
    }
    return file;
}

// A file that can't be opened gives empty bytes, so a golden file that is not found shows up as a
// difference at byte 0 of the written one.
QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The two constants are the Id values inserted by SetUp; the SQL there repeats them as plain
// numbers, so both must change together.
constexpr int kSick = 1;      // Иванова: sick leave, primary, both certificate blocks, first export
constexpr int kMaternity = 2; // Петров: maternity, continuation, no patronymic, exported before

// Two registry records over the tax cards of 2024, the document kind, a
// medical institution and a small address classifier (region 77, city
// Москва, streets "Абрикосовая" and "Ленина").
class FssRegistryTest : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        // "Абрикосовая" is inserted after "Ленина" but comes first by name, which tells a choice
        // by name from a choice by insertion. Quotes, "&" and angle brackets in the names make the
        // writer escape them. Records 3 and 4 are there for refusals: person 300 has a card of
        // 2023 but none of 2024, and person 999 has no card at all. Record 2 starts with Status 1
        // and the number E_old_01, the others unmarked.
        Exec(QStringLiteral(
            "DELETE FROM IncTypes; INSERT INTO IncTypes (IncKey, Shifr, Name) VALUES (21, '21', 'Паспорт гражданина "
            "РФ');"
            "INSERT INTO LwKlAdr (Id, Type, GNINMB, Name, Code) VALUES"
            " ('00000000-0000-0000-0000-000000000001', 1, '77', 'Москва', '7700000000000');"
            "INSERT INTO LwKlAdr (Id, Type, Name, Code, Region) VALUES"
            " ('00000000-0000-0000-0000-000000000002', 3, 'Москва', '7700000000000',"
            "  '00000000-0000-0000-0000-000000000001');"
            "INSERT INTO LwKlAdr (Type, Name, Code, Region, City) VALUES"
            " (5, 'Ленина', '77000000000123400', '00000000-0000-0000-0000-000000000001',"
            "  '00000000-0000-0000-0000-000000000002'),"
            " (5, 'Абрикосовая', '77000000000000100', '00000000-0000-0000-0000-000000000001',"
            "  '00000000-0000-0000-0000-000000000002');"
            "INSERT INTO ZpLpu (Id, Lpu_Name, Lpu_Address_Kladr, Lpu_Addr_A1, Lpu_Addr_A3, Lpu_Addr_House,"
            " Lpu_OGRN) VALUES (1, 'ГП № 5 \"Здоровье\" & <Ко>', '7700000000000', '77', 'Москва', '3',"
            " '1027700000001');"
            "INSERT INTO IncCards (iYear, MainSpr, MainCode, iFamily, iName, iPatronymic, Inn, StNom, Status, Sex,"
            " BirthDay, RefCode, DocNum, DocDate, DocDistr, Ind, RegCode, City, Street, BldNum, AprNum) VALUES"
            " (2024, 1, 100, ' Иванова ', 'Анна', 'Сергеевна', '771234567890', '123-456-789 01', 1, 2,"
            "  DATE '1990-05-15', 21, '45 01 123456', DATE '2010-06-01', 'ОВД \"Арбат\" & ''Ко''', '101000',"
            "  '77', 'Москва', 'Ленина', '5', '12'),"
            " (2024, 1, 200, 'Петров', 'Иван', NULL, '772000000001', '987-654-321 00', 2, 1,"
            "  DATE '1985-01-31', 21, '45 02 654321', DATE '2005-02-01', 'УФМС', NULL, '77', 'Москва', NULL,"
            "  NULL, NULL),"
            " (2023, 1, 300, 'Сидоров', 'Пётр', NULL, '11122233344', NULL, 1, 1, NULL, 21, NULL, NULL, NULL,"
            "  NULL, NULL, NULL, NULL, NULL, NULL);"
            "INSERT INTO ZpReeFss (Id, MainSpr, MainCode, CalcMY, Status, Doc_Type, Doc_Dt1, Type_Info, Ln_Code,"
            " Ln_Date, DT1, DT2, Calc_Days, Primary_Flag, Duplicate_Flag, Calc_Method, Year_Change_Flag, Year1,"
            " Year2, Base_Avg_Sal, Base_Avg_Daily_Sal, Base_Sum1, Base_Sum2, KF_Reg, KF_Short_Day, Insur_YY,"
            " Insur_MM, Reason1, Reason2, Lpu_Id, Owner_Flag, Payment_Type, Account_Bic, Account, MultPatr,"
            " FSS_Payment_Flag, EMPL_PAYMENT, FSS_PAYMENT, PAYMENT, Treat1_Dt1, Treat1_Dt2, Treat1_Doctor_Role,"
            " Treat1_Doctor, CERT_NO, CERT_DT, CERT_BR, CERT_DT_DATE, CERT_SURNAME, CERT_NAME, REF_TYPE, REF_24_NO,"
            " REF_24_DT) VALUES"
            " (1, 1, 100, DATE '2024-03-01', 0, 1, DATE '2024-03-20', 0, '900000000001', DATE '2024-03-01',"
            "  DATE '2024-03-10', DATE '2024-03-19', 10, 1, 0, 1, 0, 2022, 2023, 1234.5, 1690.4109, 600000,"
            "  634000.25, '1', 1, 5, 3, '01', '0', 1, 1, 1, '044525225', '40817810000000000001', 0, 1,"
            "  5071.23, 11832.87, 16904.1, DATE '2024-03-10', DATE '2024-03-19', 'Терапевт', 'Сидоров С.С.',"
            "  'С-1', DATE '2024-03-01', DATE '2024-02-01', DATE '2024-02-10', 'Иванова', 'Анна', 24, 'Р-24',"
            "  DATE '2024-02-05'),"
            " (2, 1, 200, DATE '2024-03-01', 1, 2, DATE '2024-03-20', 0, '900000000002', NULL, DATE '2024-03-01',"
            "  DATE '2024-07-18', 140, 0, 0, 1, 0, 2022, 2023, 0, 0, 0, 0, '1', 1, 0, 0, NULL, NULL, NULL, 0, 0,"
            "  NULL, NULL, 0, 1, 0, 0, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
            "  NULL);"
            "UPDATE ZpReeFss SET ReeXml_No='E_old_01', Role_Wage=52000 WHERE Id=2;"
            "INSERT INTO ZpReeFss (Id, MainSpr, MainCode, CalcMY, Status, Doc_Type, Doc_Dt1, Ln_Code) VALUES"
            " (3, 1, 300, DATE '2024-03-01', 0, 1, DATE '2024-03-20', '900000000003'),"
            " (4, 1, 999, DATE '2024-03-01', 0, 1, DATE '2024-03-20', '900000000004')"));
    }

    // A complete set of parameters, with which an export is not refused; the refusal cases blank
    // one or two of them.
    static TFssRegistryParams Params()
    {
        TFssRegistryParams p;
        // Lower case on purpose: EMPLOYER in the file is expected in capitals.
        p.OrgName = QStringLiteral("гбу «школа № 5» & k");
        p.Ogrn = QStringLiteral("1027700000002");
        // The spaces around this number and before the KPP are deliberate. The UTF-8 variant keeps
        // them in the root's attributes, the 1251 variant drops them, and EMPL_REG_NO inside a row
        // is trimmed.
        p.RegNo = QStringLiteral(" 7701234567 ");
        p.ParentNo = QStringLiteral("77011");
        p.Kpp = QStringLiteral(" 770101001");
        p.Inn = QStringLiteral("7701000001");
        p.Director = QStringLiteral("Петрова О.И.");
        p.DirectorRole = QStringLiteral("Директор");
        p.ChiefAccountant = QStringLiteral("Смирнова Е.В.");
        p.Email = QStringLiteral("buh@school5.ru");
        p.Author = QStringLiteral("Кузнецова Т.А.");
        p.Phone = QStringLiteral("+7 (495) 123-45-67");
        p.Software = QStringLiteral("Вагебук");
        return p;
    }

    QString Path(const QString& name) const { return dir_.filePath(name); }
    // Gives "status|number", for example "1|E_old_01". COALESCE is needed because in PostgreSQL
    // joining a NULL with || makes the whole text NULL; an unmarked record reads "0|".
    QString StatusOf(int id)
    {
        return Scalar(QStringLiteral("SELECT Status || '|' || COALESCE(ReeXml_No, '') FROM ZpReeFss WHERE Id=")
                      + QString::number(id));
    }

    // The folder is removed with the fixture object, and gtest makes a new fixture for each test,
    // so files of one test can't be met by another.
    QTemporaryDir dir_;
};

// Reads the agreed bytes from the source tree, not from the folder of the run.
QByteArray Golden(const QString& name)
{
    return ReadBytes(TestSourceDir() + QStringLiteral("/tests/payroll/absence/golden/") + name);
}

// The parameter is the encoding flag: true writes UTF-8, false code page 1251.
class FssRegistryFile : public FssRegistryTest, public ::testing::WithParamInterface<bool> {};

// The two records written in either variant: the bytes as agreed (prolog,
// attributes in order, indentation, CR LF, no mark, entities), read back by
// xmllint and python with the values meant; the records not yet exported are
// marked with the file's name, the one exported before keeps its number.
TEST_P(FssRegistryFile, writes_the_records_as_the_fund_reads_them_and_marks_them)
{
    const bool utf8 = GetParam();
    // Amounts must not follow the workstation's comma.
    ScopedRussianLocale russian;
    // A default-built QLocale copies the current default, kept here to be put back after the
    // export.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QString path = Path(QStringLiteral("E_7701234567_2024_03_20_01.xml"));
    QStringList protocol;
    // The keys are passed in reverse order, yet the rows are expected in the order of the keys.
    const bool written = ExportFssRegistry({kMaternity, kSick}, path, utf8, Params(), protocol);
    // Restored before the ASSERT, which leaves the test at once when it fails and would let the
    // Russian default reach later tests.
    QLocale::setDefault(previous);
    ASSERT_TRUE(written) << protocol.join(u'\n').toStdString();
    EXPECT_TRUE(protocol.isEmpty());

    const QString golden = utf8 ? QStringLiteral("fss_utf8.xml") : QStringLiteral("fss_1251.xml");
    const QByteArray bytes = ReadBytes(path);
    // Bytes are compared, not parsed content, because the prolog, line ends and indentation are
    // part of the agreement and a parser would hide differences there.
    if (const QByteArray agreed = Golden(golden); bytes != agreed) {
        // Said where the files part, with the text around it; nothing is
        // written outside the run's own folder.
        qsizetype at = 0;
        // Stops at the first differing byte, or at the end of the shorter text when one is the
        // beginning of the other.
        while (at < bytes.size() && at < agreed.size() && bytes[at] == agreed[at])
            ++at;
        // Starts 40 bytes earlier but not before the file: a difference at byte 100 shows bytes 60
        // to 179, one at byte 10 shows the text from byte 0.
        const qsizetype from = std::max<qsizetype>(0, at - 40);
        ADD_FAILURE() << "differs from golden " << golden.toStdString() << " at byte " << at
                      << "\n written: " << bytes.mid(from, 120).toStdString()
                      << "\n golden:  " << agreed.mid(from, 120).toStdString();
    }
    // With --noout xmllint prints no document, so a well-formed file gives an empty output.
    EXPECT_EQ(RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path}), QString());

    const TReadFile file = ReadBack(path);
    // The variants differ in more than encoding: UTF-8 has an author and no schema location, 1251
    // has the schema location and no author. Python replaces the prefix of a namespaced attribute
    // with the namespace in braces.
    const QStringList attributes =
        utf8 ? QStringList{QStringLiteral("version=1.7.2"),
                           QStringLiteral("version_software=5.01"),
                           QStringLiteral("author=Кузнецова Т.А."),
                           QStringLiteral("email=buh@school5.ru"),
                           QStringLiteral("phone=+7 (495) 123-45-67"),
                           QStringLiteral("software=Вагебук"),
                           QStringLiteral("EMPL_KPP= 770101001"),
                           QStringLiteral("EMPL_INN=7701000001"),
                           QStringLiteral("EMPL_OGRN=1027700000002"),
                           QStringLiteral("EMPL_REG_NO= 7701234567 ")}
             : QStringList{
                 QStringLiteral("version=1.7.2"),
                 QStringLiteral("version_software=5.01"),
                 QStringLiteral("email=buh@school5.ru"),
                 QStringLiteral("phone=+7 (495) 123-45-67"),
                 QStringLiteral("software=Вагебук"),
                 QStringLiteral("{http://www.w3.org/2001/XMLSchema-instance}noNamespaceSchemaLocation=XSD.xsd"),
                 QStringLiteral("EMPL_KPP=770101001"),
                 QStringLiteral("EMPL_INN=7701000001"),
                 QStringLiteral("EMPL_OGRN=1027700000002"),
                 QStringLiteral("EMPL_REG_NO=7701234567")};
    EXPECT_EQ(file.Attributes, attributes);
    // Stops here on a wrong count, since the cases below address rows 0 and 1.
    ASSERT_EQ(file.Rows.size(), 2);
    // Read in the order of their keys: the sick leave first.
    struct Case {
        // Counted from 0, while the number after the colon in BATCH_NO counts from 1.
        int row;
        const char* tag;
        const char16_t* value;
    };
    // Pairs that show a rule: SNILS loses its dashes and space; Sex 2 gives GENDER 1 and Sex 1
    // gives 0; amounts get a point and two decimals, so 1690.4109 becomes 1690.41. Absent and
    // empty are different results: the primary leave has no PREV_LN_CODE at all, the continuation
    // has an empty one. REASON2 stored as '0' is left out, while INSUR_MM 0 is written. An address
    // code gets a leading "#", which stays alone when there is no institution.
    const Case cases[] = {
        {0, "BATCH_NO", u"E_7701234567_2024_03_20_01:1"},
        {1, "BATCH_NO", u"E_7701234567_2024_03_20_01:2"},
        {0, "SNILS", u"12345678901"},
        {0, "SURNAME", u"Иванова"},
        {1, "PATRONIMIC", u""},
        {0, "ID_TYPE", u"21"},
        {0, "ID_DEPT", u"ОВД \"Арбат\" & 'Ко'"},
        {0, "ADDR_KLADR", u"#77000000000123400"},
        {0, "ADDR2_KLADR", u"#77000000000123400"},
        // Without a street the first street of the city by name.
        {1, "ADDR_KLADR", u"#77000000000000100"},
        {1, "ADDR_A5", u"<absent>"},
        {0, "EMPLOYER", u"ГБУ «ШКОЛА № 5» & K"},
        {0, "EMPL_REG_NO", u"7701234567"},
        {0, "BASE_AVG_SAL", u"1234.50"},
        {0, "BASE_AVG_DAILY_SAL", u"1690.41"},
        {0, "BASE_SUM2", u"634000.25"},
        {0, "KF_SHORT_DAY", u"1.00"},
        {0, "PAYMENT", u"16904.10"},
        {1, "ROLE_WAGE", u"52000.00"},
        {0, "ROLE_WAGE", u"<absent>"},
        {0, "GENDER", u"1"},
        {1, "GENDER", u"0"},
        {0, "BIRTHDAY", u"1990-05-15"},
        {0, "REASON1", u"01"},
        {0, "REASON2", u"<absent>"},
        {0, "LPU_NAME", u"ГП № 5 \"Здоровье\" & <Ко>"},
        {0, "LPU_ADDRESS_KLADR", u"#7700000000000"},
        {1, "LPU_ADDRESS_KLADR", u"#"},
        {0, "PREV_LN_CODE", u"<absent>"},
        {1, "PREV_LN_CODE", u""},
        {0, "INSUR_YY", u"5"},
        {1, "INSUR_MM", u"0"},
        {0, "CALC_DAYS", u"10"},
        {0, "TREAT1_DOCTOR", u"Сидоров С.С."},
        {1, "TREAT1_DT1", u"<absent>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(file.Value(c.row, QString::fromLatin1(c.tag)), QString::fromUtf16(c.value)) << c.row << ' ' << c.tag;

    // The mark is the file's name without its folder and extension.
    EXPECT_EQ(StatusOf(kSick), QStringLiteral("1|E_7701234567_2024_03_20_01"));
    EXPECT_EQ(StatusOf(kMaternity), QStringLiteral("1|E_old_01"));
}

// The generator turns the flag into a readable ending of the test's name; gtest allows just
// letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Variants, FssRegistryFile, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "utf8" : "cp1251"; });

// Both certificate blocks share the person's data: each of CERT_BR and the
// names once, where the first block put it; the second adds only its own.
TEST_F(FssRegistryTest, the_certificate_blocks_share_the_person_at_the_first_place)
{
    // A letter code page 1251 lacks goes as a character reference, not "?".
    Exec(QStringLiteral("UPDATE ZpReeFss SET CERT_NAME='Анна 李' WHERE Id=1"));
    const QString path = Path(QStringLiteral("r.xml"));
    QStringList protocol;
    // The false asks for code page 1251, the variant that can't hold the Chinese letter directly.
    ASSERT_TRUE(ExportFssRegistry({kSick}, path, false, Params(), protocol));
    EXPECT_EQ(RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path}), QString());
    const TReadFile file = ReadBack(path);
    EXPECT_EQ(file.Value(0, QStringLiteral("CERT_NAME")), QStringLiteral("Анна 李"));
    const QStringList tags = file.Tags(0);
    const int from = tags.indexOf(QStringLiteral("CERT_NO"));
    // indexOf gives -1 for a missing tag, and mid(-1) would then compare the whole row; stopping
    // here gives a clearer failure.
    ASSERT_GE(from, 0);
    // Compares everything from CERT_NO to the end of the row, so a person's field repeated after
    // REF_TYPE would be noticed.
    EXPECT_EQ(tags.mid(from),
              (QStringList{QStringLiteral("CERT_NO"), QStringLiteral("CERT_DT"), QStringLiteral("CERT_BR"),
                           QStringLiteral("CERT_DT_DATE"), QStringLiteral("CERT_SURNAME"), QStringLiteral("CERT_NAME"),
                           QStringLiteral("REF_TYPE"), QStringLiteral("REF_24_NO"), QStringLiteral("REF_24_DT")}));
    // The fund's order from the start of the row to the person.
    EXPECT_EQ(tags.mid(0, 6),
              (QStringList{QStringLiteral("BATCH_NO"), QStringLiteral("TYPE_INFO"), QStringLiteral("DOC_TYPE"),
                           QStringLiteral("DOC_DT1"), QStringLiteral("SNILS"), QStringLiteral("INN_PERSON")}));
    // A set drops repeats, so equal sizes mean that no tag occurs twice in the row.
    EXPECT_EQ(tags.count(), QSet<QString>(tags.begin(), tags.end()).size());
}

// What refuses the file: nothing written, no record marked, the protocol
// says why.
TEST_F(FssRegistryTest, refusals_write_no_file_and_mark_nothing)
{
    // The whole message with its line break is compared; %1 takes the name of the field as the
    // clerk sees it.
    const QString kParam = QStringLiteral("Для формирования реестров для ФСС \r\nнеобходимо заполнить поле \"%1\""
                                          " в параметрах предприятия");
    struct Case {
        const char* what;
        QList<int> ids;
        // May be empty: nullptr means the parameters stay complete.
        std::function<void(TFssRegistryParams&)> change;
        // Run before the export; an empty string means no change to the data.
        const char* sql;
        QStringList protocol;
    };
    // Changes made by a case's SQL stay for the following cases, so the one that clears CERT_DT of
    // the sick leave comes last. In the third case record 1 is complete, but record 4 beside it
    // refuses the whole file. In the fourth CalcMY moves to 2023, the year of that person's card:
    // the surname is found and SNILS alone is missing. Each refused record gives an empty line, a
    // heading, its missing fields, an empty line and a dashed line.
    const Case cases[] = {
        {"an empty parameter",
         {kSick},
         [](TFssRegistryParams& p) { p.Ogrn = QStringLiteral("  "); },
         "",
         {kParam.arg(QStringLiteral("ОГРН"))}},
        {"two empty parameters, in the fund's order",
         {kSick},
         [](TFssRegistryParams& p) {
             p.Phone.clear();
             p.OrgName.clear();
         },
         "",
         {kParam.arg(QStringLiteral("Название организации")), kParam.arg(QStringLiteral("Контактный телефон"))}},
        {"a person without a tax card of the year",
         {kSick, 4},
         nullptr,
         "",
         {QString(), QStringLiteral("Реестр больничных для  ЛН №900000000004"),
          QStringLiteral("Не заполнен \"Фамилия (нет карточки)\""), QStringLiteral("Не заполнен \"СНИЛС\""), QString(),
          QStringLiteral("-----------------------------")}},
        {"a card of another year",
         {3},
         nullptr,
         "UPDATE ZpReeFss SET CalcMY=DATE '2023-03-01' WHERE Id=3",
         {QString(), QStringLiteral("Реестр больничных для Сидоров ЛН №900000000003"),
          QStringLiteral("Не заполнен \"СНИЛС\""), QString(), QStringLiteral("-----------------------------")}},
        {"a required date missing",
         {kSick},
         nullptr,
         "UPDATE ZpReeFss SET CERT_DT=NULL WHERE Id=1",
         {QString(), QStringLiteral("Реестр больничных для Иванова ЛН №900000000001"),
          QStringLiteral("Не заполнен \"CERT_DT\""), QString(), QStringLiteral("-----------------------------")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.sql)
            Exec(QString::fromUtf8(c.sql));
        TFssRegistryParams params = Params();
        // Calling an empty std::function would throw, hence the check.
        if (c.change)
            c.change(params);
        const QString path = Path(QStringLiteral("refused.xml"));
        QStringList protocol;
        // A refusal is a false result with the reasons in the protocol, not an exception.
        EXPECT_FALSE(ExportFssRegistry(c.ids, path, false, params, protocol));
        EXPECT_EQ(protocol, c.protocol);
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(StatusOf(kSick), QStringLiteral("0|"));
        EXPECT_EQ(StatusOf(3), QStringLiteral("0|"));
    }
}

// The transaction fails at its end: the file is taken back and no record is
// marked.
TEST_F(FssRegistryTest, a_failing_mark_leaves_no_file_and_no_mark)
{
    // Checked at the commit, after the file was written.
    Exec(QStringLiteral("CREATE FUNCTION fss_refuse() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$BEGIN RAISE EXCEPTION 'отказ'; END$$;"
                        "CREATE CONSTRAINT TRIGGER fss_refuse AFTER UPDATE ON ZpReeFss DEFERRABLE INITIALLY DEFERRED"
                        " FOR EACH ROW EXECUTE FUNCTION fss_refuse()"));
    const QString path = Path(QStringLiteral("E_x.xml"));
    QStringList protocol;
    // Unlike a refusal, a database error reaches the caller as an exception.
    EXPECT_ANY_THROW(ExportFssRegistry({kSick}, path, false, Params(), protocol));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(StatusOf(kSick), QStringLiteral("0|"));
    Exec(QStringLiteral("DROP TRIGGER fss_refuse ON ZpReeFss"));
    // The same record and path work once the trigger is gone, so the failed attempt left nothing
    // that blocks a repeat.
    EXPECT_TRUE(ExportFssRegistry({kSick}, path, false, Params(), protocol));
    EXPECT_EQ(StatusOf(kSick), QStringLiteral("1|E_x"));
}

// The export stopped at its commit (the program killed, the connection
// lost): until the marks are committed no file bears the registry's name,
// and after the loss neither the file nor a mark is left.
TEST_F(FssRegistryTest, no_registry_file_exists_before_its_marks_are_committed)
{
    // The commit waits for a row the other user holds locked.
    Exec(QStringLiteral("CREATE TABLE fss_gate (id int); INSERT INTO fss_gate VALUES (1);"
                        "CREATE FUNCTION fss_wait() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$BEGIN PERFORM 1 FROM fss_gate FOR UPDATE; RETURN NULL; END$$;"
                        "CREATE CONSTRAINT TRIGGER fss_wait AFTER UPDATE ON ZpReeFss DEFERRABLE INITIALLY DEFERRED"
                        " FOR EACH ROW EXECUTE FUNCTION fss_wait()"));
    // The lost round must come first: it expects the record unmarked, and the kept round marks it.
    for (bool lost : {true, false}) {
        SCOPED_TRACE(lost);
        PgConnection& other = db_.Connection();
        other.Begin();
        // This row lock is what the deferred trigger waits for, which holds the export inside its
        // commit.
        other.Exec(QStringLiteral("SELECT 1 FROM fss_gate FOR UPDATE"));
        const QString path = Path(lost ? QStringLiteral("E_lost.xml") : QStringLiteral("E_kept.xml"));
        // Read before the thread starts, because from then on the export uses this connection.
        const int pid = database_.Connection().BackendPid();
        // Written by the thread and read after join(), which makes the plain variables visible
        // here without a lock.
        bool exported = false, failed = false;
        std::thread clerk([&] {
            QStringList protocol;
            // An exception leaving a thread's function would end the whole test program, so it is
            // caught and kept as a flag.
            try {
                exported = ExportFssRegistry({kSick}, path, false, Params(), protocol);
            } catch (const std::exception&) {
                failed = true;
            }
        });
        // Returns to the checks once the export's session waits for the lock, that is, with its
        // marks made but not committed.
        WaitUntilBlocked(other, pid);
        // EXPECT, not ASSERT: leaving the test before join() would destroy a running std::thread
        // and end the program.
        EXPECT_FALSE(QFile::exists(path)) << "the file waits for the commit";
        // The session is killed while the lock is still held, so its commit can't get through
        // first.
        if (lost)
            KillSession(other, pid);
        // Releases the gate row. It must come before join(), or in the kept round the export would
        // wait for the lock and this thread for the export.
        other.Commit();
        clerk.join();
        EXPECT_EQ(failed, lost);
        EXPECT_EQ(exported, !lost);
        EXPECT_EQ(QFile::exists(path), !lost);
        EXPECT_EQ(StatusOf(kSick), lost ? QStringLiteral("0|") : QStringLiteral("1|E_kept"));
        // Looks for names containing ".E_", hidden files included; the finished E_kept.xml has no
        // dot before its "E_" and is not counted.
        EXPECT_EQ(
            QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".E_")),
            QStringList())
            << "no temporary file is left";
        // The killed session can't serve the next round, so the connection is opened again first.
        if (lost) {
            ASSERT_TRUE(database_.Connection().Reset());
        }
    }
}

// A name with ' \ ; -- and Cyrillic becomes the registry number as it is.
TEST_F(FssRegistryTest, the_registry_number_of_any_file_name_reaches_the_records_as_it_is)
{
    // Two dots in the name show where it is cut: the registry number ends before the first one, so
    // ".2024.xml" is dropped whole.
    const QString name = QStringLiteral("Реестр'; DELETE FROM ZpReeFss; --\\x.2024.xml");
    QStringList protocol;
    ASSERT_TRUE(ExportFssRegistry({kSick}, Path(name), true, Params(), protocol));
    EXPECT_EQ(StatusOf(kSick), QStringLiteral("1|Реестр'; DELETE FROM ZpReeFss; --\\x"));
    // All four records are still there, so the text was stored as a value and not run as SQL.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpReeFss")), QStringLiteral("4"));
    // A street with the same beginning but extra characters is no match and gives an empty code;
    // the exact name after it gives the stored one.
    EXPECT_EQ(FindStreetKladrCode(QStringLiteral("77"), QString(), QStringLiteral("Москва"), QString(),
                                  QStringLiteral("Ленина'; --\\")),
              QString());
    EXPECT_EQ(FindStreetKladrCode(QStringLiteral("77"), QString(), QStringLiteral("Москва"), QString(),
                                  QStringLiteral("Ленина")),
              QStringLiteral("77000000000123400"));
}

// A second export of a day gets the next number: neither a file of the
// folder nor an earlier export's number is proposed again.
TEST_F(FssRegistryTest, the_proposed_name_never_repeats_an_earlier_export)
{
    const TDateTime day = TDateTime::FromDate(2024, 3, 20);
    const QString regNo = QStringLiteral(" 7701234567 ");
    // The spaces around the registration number do not reach the proposed name.
    EXPECT_EQ(ProposedFssFileName(dir_.path(), QString(), regNo, day),
              Path(QStringLiteral("E_7701234567_2024_03_20_01.xml")));
    // An empty file is enough: its name takes number 01, and 02 comes next.
    QFile(Path(QStringLiteral("E_7701234567_2024_03_20_01.xml"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(ProposedFssFileName(dir_.path(), QString(), regNo, day),
              Path(QStringLiteral("E_7701234567_2024_03_20_02.xml")));
    // No file has this number, just a record, and in a lower-case "e_"; it still counts as taken,
    // so 03 is proposed.
    Exec(QStringLiteral("UPDATE ZpReeFss SET ReeXml_No='e_7701234567_2024_03_20_02' WHERE Id=3"));
    EXPECT_EQ(ProposedFssFileName(dir_.path(), QString(), regNo, day),
              Path(QStringLiteral("E_7701234567_2024_03_20_03.xml")));
    // A registry number given by the caller is used as the file's name, without counting on.
    EXPECT_EQ(ProposedFssFileName(dir_.path(), QStringLiteral("E_old_01"), regNo, day),
              Path(QStringLiteral("E_old_01.xml")));

    // The folder is removed before the cut at the first dot, so the dot in "a.b" does no harm.
    EXPECT_EQ(FssRegistryNo(QStringLiteral("/tmp/a.b/E_1_01.xml.bak")), QStringLiteral("E_1_01"));
    EXPECT_EQ(FssFileNameRefusal(QStringLiteral("77/01")),
              QStringLiteral("В регистрационном номере страхователя не может быть знак \"/\""));
    // A number without a slash gets the general message about a wrong file name.
    EXPECT_EQ(FssFileNameRefusal(QStringLiteral("7701")), QStringLiteral("Неверное имя файла выгрузки"));
}

} // namespace
