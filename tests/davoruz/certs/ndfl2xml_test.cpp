/*
 * Checks how certificates stored in the database become a 2-NDFL XML file: its content, the order
 * of its lines, its name, its ИдФайл and the way it is saved. The fixture puts two certificates
 * into IncDocs and the lines of the first into IncDocLst; tests alter these rows or pars_ and then
 * either build the document in memory with BuildNdfl2Xml or go the whole way through SaveNdfl2Xml.
 * For the latter, the file answer has to be given to dialogs_ before the call. Problems are
 * expected as lines of the protocol or as messages recorded by dialogs_. One test compares the
 * whole output with a golden file, so a change to the fixture's rows can call for a change to that
 * file.
 */
#include "davoruz/xml/govxmlwriter.h"
#include "davoruz/xml/ndfl2xml.h"
#include "platform/codepage.h"
#include "tests/davoruz/certs/certfixture.h"
#include "tests/davoruz/certs/xmllint.h"
#include "tests/support/testpaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Two certificates of 2026: number 1 with incomes, an aid deducted in
// part, a standard and a property deduction and the notice, every address
// part and a phone; number 2 without lines, INN, phone and address text.
class Ndfl2XmlTest : public CertDatabaseTest {
protected:
    void SetUp() override
    {
        // The base goes first, because the rows below need keys such as passport_ and salary_ that
        // this class does not set itself.
        CertDatabaseTest::SetUp();
        other_ = AddType(2, QStringLiteral("320"));
        // The figures agree with the lines added below: 30000 + 30000 + 5000 = 65000 of income,
        // less 4000 and 2800 gives the base 58200, 13% of it is 7566, and 7436 withheld leaves 130
        // not withheld. The property deduction of 1000000 is not taken off the base.
        first_ = AddDoc(1, QStringLiteral("'770512345678', 'Петрова', 'Анна', 'Сергеевна', 'Ленинский', 'Москва',"
                                          " 'Тверская', '7', '2', '15', '643,125009,77,,Москва,,Тверская,7,2,15',"
                                          " '+7 495 123-45-67', '12/345', DATE '2026-02-10', '7701', 65000, 58200,"
                                          " 7566, 7436, 7436, 0, 130"));
        // The halves in 1234.5 and 65.5 are there for the rounding checks, and the zero in TaxSend
        // for an attribute that must be missing from the output.
        second_ = AddDoc(2, QStringLiteral("NULL, 'Орлов', 'Иван', 'Ильич', NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
                                           " NULL, NULL, NULL, NULL, 1234.5, 1234.5, 1234.5, 1300, 0, 65.5, 0"));
        AddDocLine(first_, 0, 1, salary_, "30000", 0, "0");
        AddDocLine(first_, 0, 2, salary_, "30000", 0, "0");
        AddDocLine(first_, 0, 2, aid_, "5000", aidDed_, "4000");
        // Kind 2 is a deduction over the whole period, so it has neither month nor income; kind 0
        // above is an income of a month, with or without its own deduction.
        AddDocLine(first_, 2, 0, 0, "0", child_, "2800");
        AddDocLine(first_, 2, 0, 0, "0", flat_, "1000000");
    }
    // values is raw SQL for the columns from EmpInn to DutyMen, 22 expressions in the order of the
    // column list; the columns before them are the same for every certificate. The sender's name
    // holds quotes, an ampersand and angle brackets so that XML escaping gets exercised. Returns
    // the new row's DocKey.
    int AddDoc(int numReg, const QString& values)
    {
        return Int(QStringLiteral("INSERT INTO IncDocs (FlgDir, iYear, NumReg, DateReg, Packet, SenderName, SenderInn,"
                                  " SenderKPPU, EmpStatus, EmpDocCode, EmpDoc, EmpBirthDay, CountryCode, Ind, RegCode,"
                                  " EmpInn, iFamily, iName, iPatronymic, Rajon, City, Street, BldNum, KorpNum, AprNum,"
                                  " Address, SenderPhone, InfNum, InfDate, CNO, BasicInc, BasicTaxBase, TaxCalc, Tax,"
                                  " TaxSend, DutyOrg, DutyMen) VALUES (0, 2026, %1, DATE '2027-02-01', 3,"
                                  " 'ГБОУ \"Школа № 5\" & <Сад>', '7701234567', '770101001', 1, %2, '45 07 123456',"
                                  " DATE '1980-04-15', '643', '125009', '77', %3) RETURNING DocKey")
                       .arg(numReg)
                       .arg(passport_)
                       .arg(values));
    }
    // Month 0 is stored as NULL, while a 0 for income or deduction is stored as it is. The sums
    // are passed as text, so the decimals reach SQL exactly as the test writes them.
    void AddDocLine(int doc, int kind, int month, int income, const char* sum, int deduction, const char* dedSum)
    {
        Exec(QStringLiteral("INSERT INTO IncDocLst (DocCode, Kind, iMonth, IncCode, LstSum, DedCode, DedSum) VALUES"
                            " (%1, %2, NULLIF(%3, 0), %4, %5, %6, %7)")
                 .arg(doc)
                 .arg(kind)
                 .arg(month)
                 .arg(income)
                 .arg(QString::fromLatin1(sum))
                 .arg(deduction)
                 .arg(QString::fromLatin1(dedSum)));
    }
    // Returns the text even when the build fails; a test that cares about the outcome passes ok.
    // The file id is fixed, UUID included, so the output depends only on the rows and parameters.
    QString Build(const QList<int>& keys, QStringList& protocol, bool* ok = nullptr)
    {
        TGovXmlDocument doc(QStringLiteral("Файл"));
        const bool built = BuildNdfl2Xml(keys, 2026,
                                         QStringLiteral("NO_NDFL2_7701_7701_7701234567770101001_20270201_"
                                                        "0A1B2C3D-0000-4000-8000-00000000CAFE"),
                                         QStringLiteral("Davoruz 1.0"), pars_, doc, protocol);
        if (ok)
            *ok = built;
        return doc.Text();
    }

    // Key of deduction 320, a deduction over the period that does not by itself call for the
    // property notice.
    int other_ = 0;
    int first_ = 0;
    int second_ = 0;
    QTemporaryDir dir_;
};

TEST_F(Ndfl2XmlTest, two_certificates_give_the_stored_file_byte_for_byte_and_the_schema_accepts_it)
{
    QStringList protocol;
    TGovXmlDocument doc(QStringLiteral("Файл"));
    // The keys are passed with certificate 2 first although the file goes by number, so the
    // comparison below also covers the sorting.
    ASSERT_TRUE(BuildNdfl2Xml({second_, first_}, 2026,
                              QStringLiteral("NO_NDFL2_7701_7701_7701234567770101001_20270201_"
                                             "0A1B2C3D-0000-4000-8000-00000000CAFE"),
                              QStringLiteral("Davoruz 1.0"), pars_, doc, protocol))
        << protocol.join(u'\n').toStdString();
    const QByteArray bytes = doc.Bytes();
    const QString path = dir_.filePath(QStringLiteral("ndfl2.xml"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    // Closing flushes the file; the schema check below reads it from disk by its path.
    out.close();
    const QByteArray golden = ReadFileBytes(TestSourceDir() + QStringLiteral("/tests/davoruz/certs/golden/ndfl2.xml"));
    // Stops here if the golden file is empty, since the comparison would then say nothing useful
    // about the output.
    ASSERT_FALSE(golden.isEmpty());
    // The bytes are decoded for the failure message only; the comparison itself is made in
    // windows-1251.
    EXPECT_EQ(bytes, golden) << FromCp1251(bytes).toStdString();
    EXPECT_EQ(LintAgainstSchema(path, QStringLiteral("ndfl2-5.01.xsd")), QString());
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<"));
    // The pattern finds a line feed that follows anything but a carriage return, so no match means
    // CRLF line ends throughout.
    EXPECT_FALSE(FromCp1251(bytes).contains(QRegularExpression(QStringLiteral("[^\\r]\\n"))));
}

TEST_F(Ndfl2XmlTest, the_figures_and_the_elements_of_a_certificate_follow_its_lines)
{
    QStringList protocol;
    const QString text = Build({first_, second_}, protocol);
    // Money with two decimals, taxes in whole roubles, halves up.
    EXPECT_TRUE(text.contains(QStringLiteral("<СГДНалПер СумДохОбщ=\"1234.50\" НалБаза=\"1234.50\" НалИсчисл=\"1235\""
                                             " НалУдерж=\"1300\" НалУдержЛиш=\"66\" НалНеУдерж=\"0\"/>")))
        << text.toStdString();
    // Zeros are not treated alike: TaxSend 0 leaves its attribute out, whereas DutyMen 0 is
    // written as НалНеУдерж="0" in the check above.
    EXPECT_TRUE(text.contains(QStringLiteral("    <СведДох Ставка=\"13\">\r\n      <ДохВыч/>\r\n      <СГДНалПер")))
        << "a certificate without lines keeps its empty ДохВыч, with no НалПеречисл for a zero";
    // An income's own deduction is nested inside the income's element, and month 2 is padded to
    // "02".
    EXPECT_TRUE(text.contains(QStringLiteral("<СвСумДох Месяц=\"02\" КодДоход=\"2760\" СумДоход=\"5000.00\">\r\n"
                                             "          <СвСумВыч КодВычет=\"503\" СумВычет=\"4000.00\"/>")));
    EXPECT_TRUE(text.contains(QStringLiteral("НаимОрг=\"ГБОУ &quot;Школа № 5&quot; &amp; &lt;Сад&gt;\"")));
    EXPECT_EQ(text.count(QStringLiteral("<Документ ")), 2);
    EXPECT_LT(text.indexOf(QStringLiteral("НомСпр=\"1\"")), text.indexOf(QStringLiteral("НомСпр=\"2\"")));
}

// The file goes by number, the lines are found by certificate: each
// certificate keeps its own lines whatever the order of numbers and keys.
TEST_F(Ndfl2XmlTest, each_certificate_takes_its_own_lines_when_numbers_and_keys_run_apart)
{
    // The first certificate now has the lower key but the higher number, so it comes second in the
    // file. Code that walked certificates by number and lines by key side by side would hand lines
    // to the wrong certificate.
    Exec(QStringLiteral("UPDATE IncDocs SET NumReg=3 WHERE DocKey=%1").arg(first_));
    AddDocLine(second_, 0, 7, salary_, "1234.5", 0, "0");
    QStringList protocol;
    const QString text = Build({first_, second_}, protocol);
    // The search text begins with the tag itself, so the position found is the start of
    // certificate 2's element and not a place inside it.
    const qsizetype second = text.indexOf(QStringLiteral("<Документ КНД=\"1151078\" ДатаДок=\"01.02.2027\""
                                                         " ОтчетГод=\"2026\" НомСпр=\"2\""));
    const qsizetype first = text.indexOf(QStringLiteral("НомСпр=\"3\""));
    ASSERT_GE(second, 0) << text.toStdString();
    ASSERT_GT(first, second);
    // The slice ends inside the opening tag of certificate 3, where its number stands, and so
    // holds none of that certificate's lines.
    const QString secondText = text.mid(second, first - second);
    const QString firstText = text.mid(first);
    EXPECT_EQ(secondText.count(QStringLiteral("<СвСумДох ")), 1);
    EXPECT_TRUE(secondText.contains(QStringLiteral("<СвСумДох Месяц=\"07\" КодДоход=\"2000\" СумДоход=\"1234.50\"/>")));
    // These are the fixture's own lines of first_: three incomes and two deductions over the
    // period, untouched by the line added to the other certificate.
    EXPECT_EQ(firstText.count(QStringLiteral("<СвСумДох ")), 3);
    EXPECT_EQ(firstText.count(QStringLiteral("<ПредВычССИ ")), 2);
}

// A certificate's lines stand in the file by month (as a number), then by
// the income's code and the deduction's code (as texts, whatever order
// their keys run in), then in the order they were written; deductions
// over the period by their code.
TEST_F(Ndfl2XmlTest, the_lines_go_by_month_then_code_then_as_written_whatever_their_keys)
{
    const int dividends = AddType(0, QStringLiteral("1010")); // a later key than 2000's, an earlier code
    const int early = AddType(2, QStringLiteral("105"));      // a later key than 126's
    // Both checks guard the premise of the test: if the keys ran in the same order as the codes,
    // sorting by key would pass unnoticed.
    ASSERT_GT(dividends, salary_);
    ASSERT_GT(early, child_);
    // The lines are written out of order on purpose. Month 10 would come before 3 if months were
    // compared as text; 1010 is written after 2000 in month 3 but must precede it; and in month 5
    // the sum 8 is written before 7 and must stay first.
    AddDocLine(second_, 0, 10, salary_, "1", 0, "0");
    AddDocLine(second_, 2, 0, 0, "0", other_, "10");
    AddDocLine(second_, 0, 9, salary_, "2", 0, "0");
    AddDocLine(second_, 0, 3, salary_, "3", 0, "0");
    AddDocLine(second_, 0, 3, dividends, "4", 0, "0");
    AddDocLine(second_, 2, 0, 0, "0", child_, "20");
    AddDocLine(second_, 0, 5, salary_, "8", 0, "0");
    AddDocLine(second_, 0, 5, salary_, "7", 0, "0");
    AddDocLine(second_, 0, 1, aid_, "6", aidDed_, "5");
    AddDocLine(second_, 2, 0, 0, "0", early, "30");
    QStringList protocol;
    const QString text = Build({second_}, protocol);
    QStringList incomes, deductions;
    // Each income is reduced to month:code:sum, so the order of all the lines can be compared as a
    // single string, for example "03:1010:4.00".
    static const QRegularExpression income(
        QStringLiteral("Месяц=\"(\\d+)\" КодДоход=\"(\\d+)\" СумДоход=\"([\\d.]+)\""));
    for (const QRegularExpressionMatch& m : income.globalMatch(text))
        incomes << m.captured(1) + u':' + m.captured(2) + u':' + m.captured(3);
    static const QRegularExpression deduction(QStringLiteral("<ПредВычССИ КодВычет=\"(\\d+)\""));
    for (const QRegularExpressionMatch& m : deduction.globalMatch(text))
        deductions << m.captured(1);
    EXPECT_EQ(incomes.join(u' '), QStringLiteral("01:2760:6.00 03:1010:4.00 03:2000:3.00 05:2000:8.00 05:2000:7.00"
                                                 " 09:2000:2.00 10:2000:1.00"));
    // Written as 320, 126, 105 and expected in the opposite order. The key of 105 is later than
    // that of 126, so sorting by key would give another result.
    EXPECT_EQ(deductions.join(u' '), QStringLiteral("105 126 320"));
}

TEST_F(Ndfl2XmlTest, the_property_notice_is_written_for_any_property_deduction_of_the_certificate)
{
    // In "311 320" the deduction that calls for the notice comes first and one that does not comes
    // last, so looking at the last line alone would fail. The other rows try a single deduction
    // each.
    const struct {
        const char* codes; // the deduction lines' codes, in their order
        bool notice;
    } cases[] = {{"312", true}, {"311 320", true}, {"320", false}, {"126", false}};
    for (const auto& c : cases) {
        // The cases share one certificate, so each begins by removing the lines of the case before
        // it.
        Exec(QStringLiteral("DELETE FROM IncDocLst WHERE DocCode=%1").arg(second_));
        for (const QString& code : QString::fromLatin1(c.codes).split(u' ')) {
            // Any code not named here falls through to child_, the key of 126; a new code in the
            // table needs its own branch.
            const int key = code == u"312" ? flat2_ : code == u"311" ? flat_ : code == u"320" ? other_ : child_;
            AddDocLine(second_, 2, 0, 0, "0", key, "100");
        }
        QStringList protocol;
        const QString text = Build({second_}, protocol);
        // Certificate 2 has neither InfNum nor InfDate, so the notice is expected on the strength
        // of the deduction codes alone.
        EXPECT_EQ(text.contains(QStringLiteral("<УведИмущВыч НомерУвед")), c.notice) << c.codes;
        EXPECT_EQ(text.count(QStringLiteral("<ПредВычССИ ")), QString::fromLatin1(c.codes).split(u' ').size());
    }
}

TEST_F(Ndfl2XmlTest, the_address_in_russia_stands_on_index_and_region_not_on_the_address_text)
{
    QStringList protocol;
    const QString text = Build({second_}, protocol);
    // Index and region come from the columns AddDoc fills for every certificate. The address text
    // and the other parts are NULL here, and the element has no attributes for them.
    EXPECT_TRUE(text.contains(QStringLiteral("<АдрМЖРФ Индекс=\"125009\" КодРегион=\"77\"/>"))) << text.toStdString();
}

TEST_F(Ndfl2XmlTest, a_certificate_with_a_gap_is_listed_with_its_header_and_stops_the_file)
{
    // One gap is an empty string and the other a NULL; both must be reported as not filled in.
    Exec(QStringLiteral("UPDATE IncDocs SET iPatronymic='', EmpDocCode=NULL WHERE DocKey=%1").arg(second_));
    QStringList protocol;
    bool ok = true;
    Build({first_, second_}, protocol, &ok);
    EXPECT_FALSE(ok);
    // One heading names the certificate and is followed by one line for each gap. The complete
    // first certificate leaves no trace in the protocol.
    EXPECT_EQ(protocol,
              (QStringList{QString(), QStringLiteral("Справка о доходах: №2 от 01.02.2027 за 2026 год пакет №3"),
                           QStringLiteral("Не заполнен \"Отчество\""),
                           QStringLiteral("Не заполнен \"Код документа, удостоверяющего личность\""), QString(),
                           QStringLiteral("-----------------------------")}));
    // Through the whole road nothing is written and the protocol is shown.
    const QString path = dir_.filePath(QStringLiteral("out.xml"));
    // The answer is ready in advance, so if saving went on in spite of the gaps, the file would
    // appear and the check below would fail.
    dialogs_.AnswerFile(path);
    EXPECT_FALSE(SaveNdfl2Xml({first_, second_}, 2026, pars_, QStringLiteral("Davoruz")));
    EXPECT_FALSE(QFile::exists(path));
    // Has to be an ASSERT, because last() on an empty list is not allowed.
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().last().contains(QStringLiteral("Не заполнен \"Отчество\"")));
}

// The last case shows that the total alone is not enough: 11 + 8 characters also make 19, yet the
// name is refused, just as 10 + 0 and 12 + 9 are. Only 10 + 9 passes. On refusal the name is empty
// and the protocol holds exactly one line.
TEST_F(Ndfl2XmlTest, the_file_name_needs_an_inn_and_kpp_of_nineteen_characters)
{
    const struct {
        const char* inn;
        const char* kpp;
        bool ok;
    } cases[] = {{"7701234567", "770101001", true},
                 {"7701234567", "", false},
                 {"770123456789", "770101001", false},
                 {"77012345678", "77010100", false}};
    for (const auto& c : cases) {
        // Both parameters are set in every round, since pars_ keeps the values of the previous
        // case.
        pars_.SetValue(kParInn, QString::fromLatin1(c.inn));
        pars_.SetValue(kParKpp, QString::fromLatin1(c.kpp));
        QStringList protocol;
        // The UUID is given in lower case with braces and is expected in upper case without them;
        // the date 1 February 2027 becomes 20270201.
        const QString name = Ndfl2FileName(pars_, QDate(2027, 2, 1),
                                           QUuid(QStringLiteral("{0a1b2c3d-0000-4000-8000-00000000cafe}")), protocol);
        if (c.ok) {
            EXPECT_EQ(name, QStringLiteral("NO_NDFL2_7701_7701_7701234567770101001_20270201_"
                                           "0A1B2C3D-0000-4000-8000-00000000CAFE.xml"));
            EXPECT_TRUE(protocol.isEmpty());
        } else {
            EXPECT_EQ(name, QString()) << c.inn << "/" << c.kpp;
            EXPECT_EQ(protocol, QStringList{QStringLiteral("Поля \"ИНН\" и \"КПП\" в параметрах предприятия должны в"
                                                           " сумме давать 19 символов")});
        }
    }
}

// ИдФайл is the file's name less its folder and extension, dots inside the
// name kept.
TEST(Ndfl2FileId, only_the_extension_is_removed)
{
    // The rows cover a dot inside the name, which stays, a dot in a folder's name, which must not
    // count as the start of an extension, a name with no extension, which stays whole, and a path
    // without a folder.
    const struct {
        const char* path;
        const char* id;
    } cases[] = {{"/srv/отчёт/NO_NDFL2_A.B.xml", "NO_NDFL2_A.B"},
                 {"/home/buh/справки.2026.xml", "справки.2026"},
                 {"/srv/v1.2/NO_NDFL2_7701.xml", "NO_NDFL2_7701"},
                 {"/srv/без точки", "без точки"},
                 {"справки.xml", "справки"}};
    for (const auto& c : cases)
        EXPECT_EQ(Ndfl2FileId(QString::fromUtf8(c.path)), QString::fromUtf8(c.id)) << c.path;
}

TEST_F(Ndfl2XmlTest, the_file_is_saved_where_the_clerk_chose_and_a_missing_parameter_asks_nothing)
{
    // The name is typed without an extension, and the file is then looked for with ".xml" added;
    // ИдФайл holds the name without it.
    const QString path = dir_.filePath(QStringLiteral("справки"));
    dialogs_.AnswerFile(path);
    ASSERT_TRUE(SaveNdfl2Xml({first_, second_}, 2026, pars_, QStringLiteral("Davoruz")));
    const QByteArray bytes = ReadFileBytes(path + QStringLiteral(".xml"));
    EXPECT_TRUE(FromCp1251(bytes).contains(QStringLiteral("ИдФайл=\"справки\"")));
    EXPECT_EQ(LintAgainstSchema(path + QStringLiteral(".xml"), QStringLiteral("ndfl2-5.01.xsd")), QString());
    // A single call means that the save dialog was the only thing shown, with no message after a
    // successful save.
    ASSERT_EQ(dialogs_.Calls().size(), 1);
    // A name with dots of its own keeps them in ИдФайл, typed with or
    // without the extension.
    for (const char* typed : {"справки.2026.xml", "справки.2026"}) {
        // Both spellings must lead to the same file. In the second one ".2026" must not be taken
        // for an extension: ".xml" is still added and "2026" stays in ИдФайл.
        dialogs_.AnswerFile(dir_.filePath(QString::fromUtf8(typed)));
        ASSERT_TRUE(SaveNdfl2Xml({first_}, 2026, pars_, QStringLiteral("Davoruz"))) << typed;
        EXPECT_TRUE(FromCp1251(ReadFileBytes(dir_.filePath(QStringLiteral("справки.2026.xml"))))
                        .contains(QStringLiteral("ИдФайл=\"справки.2026\"")))
            << typed;
    }
    // Forgets the calls recorded so far, so that the counts below concern the next save alone.
    dialogs_.Clear();
    dialogs_.AnswerFile(path);
    ASSERT_TRUE(SaveNdfl2Xml({first_, second_}, 2026, pars_, QStringLiteral("Davoruz")));
    ASSERT_EQ(dialogs_.Calls().size(), 1);
    // The name proposed in the dialog is compared only up to the INN and KPP. The date and UUID
    // that follow are not passed in by the test, so it cannot know them.
    EXPECT_TRUE(dialogs_.Calls().first().value.contains(QStringLiteral("NO_NDFL2_7701_7701_7701234567770101001_")));

    dialogs_.Clear();
    // An empty parameter is found before the file is asked for, so the one recorded call is the
    // message about it.
    pars_.SetValue(kParOktmo, QString());
    EXPECT_FALSE(SaveNdfl2Xml({first_}, 2026, pars_, QStringLiteral("Davoruz")));
    ASSERT_EQ(dialogs_.Calls().size(), 1) << "no save dialog";
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{MissingParameterLine(kParOktmo)});
}

// The file is written as it is made: a character code page 1251 cannot hold,
// met in the second certificate, still leaves no file behind, and the file
// the clerk chose keeps what it held.
TEST_F(Ndfl2XmlTest, a_character_the_page_cannot_hold_leaves_the_chosen_file_as_it_was)
{
    // Ә belongs to extended Cyrillic, which windows-1251 lacks. It sits in the certificate with
    // the higher number, so the failure comes after the first one has been handled.
    Exec(QStringLiteral("UPDATE IncDocs SET iName = 'Әлия' WHERE DocKey = %1").arg(second_));
    const QString path = dir_.filePath(QStringLiteral("справки.xml"));
    {
        // The inner block closes this file before the save starts, so "old file" is really on disk
        // by then.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old file");
    }
    dialogs_.AnswerFile(path);
    EXPECT_FALSE(SaveNdfl2Xml({first_, second_}, 2026, pars_, QStringLiteral("Davoruz")));
    EXPECT_EQ(ReadFileBytes(path), QByteArray("old file"));
    // Hidden files are listed too, so a temporary file left in the folder after the failure would
    // also be noticed.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("справки.xml")});
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QStringLiteral("В данных есть знаки, которых нет в кодировке windows-1251: Ә")});
}

} // namespace
