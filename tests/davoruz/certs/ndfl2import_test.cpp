/*
 * Follows an incoming 2-НДФЛ file from its name to the stored certificates. The first tests check
 * the file name, the root element and the mapping of a single certificate without a database. The
 * next ones call ImportNdfl2File with scripted answers to the duplicate question and compare
 * IncDocs and IncDocLst afterwards. The last ones go through ImportNdfl2Xml, where the file choice
 * and the replies come from dialogs_ and have to be queued before the call. Throughout, a file is
 * either taken as a whole or leaves the tables as they were.
 */
#include "davoruz/xml/govxmlreader.h"
#include "davoruz/xml/ndfl2import.h"
#include "davoruz/xml/packetlock.h"
#include "libmain/settings/lwinifile.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "tests/davoruz/certs/certfixture.h"
#include "tests/davoruz/certs/ndfl2importfile.h"
#include "tests/support/docholder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Has the 36 characters that the last part of a file name must have: 8 + 4 + 4 + 4 + 12 and four
// dashes.
const QString kGuid = QStringLiteral("0A1B2C3D-0000-4000-8000-00000000CAFE");

TEST(Ndfl2ImportName, each_part_of_the_file_name_is_checked_in_turn)
{
    const QString taxpayerMessage =
        QStringLiteral("Для Юр.лица поля \"ИНН\" и \"КПП\" в названии файла должны в сумме давать 19 символов\r\n"
                       "Для Физ.лица поле \"ИНН\" в названии файла должны в быть 12 символьным");
    // A good name has six parts between underscores. The number of parts is checked before the
    // date: with the date left out, the case of five parts gets the message about the pattern and
    // not the one about the date. The taxpayer part may have 19 characters (10 + 9) or 12, so ten
    // alone are refused. 20151301 fails on month 13, and 2016021 is one digit short.
    const struct {
        QString name;
        QString message;
    } cases[] = {
        {kImportBaseName, QString()},
        {QStringLiteral("доход_2ндфл_7701_770512345678_20160215_") + kGuid, QString()},
        {QStringLiteral("NO_NDFL2_7701_7701234567770101001_20160215_") + kGuid,
         QStringLiteral("В названии файла отсутствует обязательная часть \"ДОХОД_2НДФЛ\"")},
        {QStringLiteral("ДОХОД_2НДФЛ_7701"), QStringLiteral("Наименование файла не соответствует шаблону")},
        {QStringLiteral("ДОХОД_2НДФЛ_7701_7701234567770101001"),
         QStringLiteral("Наименование файла не соответствует шаблону")},
        {QStringLiteral("ДОХОД_2НДФЛ_7701_7701234567_20160215_") + kGuid, taxpayerMessage},
        {QStringLiteral("ДОХОД_2НДФЛ_7701_7701234567770101001_") + kGuid,
         QStringLiteral("Наименование файла не соответствует шаблону")},
        {QStringLiteral("ДОХОД_2НДФЛ_7701_7701234567770101001_20151301_") + kGuid,
         QStringLiteral("В названии файла отсутствует или неправильная дата документа")},
        {QStringLiteral("ДОХОД_2НДФЛ_7701_7701234567770101001_2016021_") + kGuid,
         QStringLiteral("В названии файла отсутствует или неправильная дата документа")},
        {QStringLiteral("ДОХОД_2НДФЛ_7701_7701234567770101001_20160215_0A1B2C3D"),
         QStringLiteral("В названии файла отсутствует или неправильный 36 символьный глобальный уникальный "
                        "идентификатор")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckNdfl2ImportName(c.name), c.message) << c.name.toStdString();
}

TEST(Ndfl2ImportRoot, the_root_must_be_a_certificate_file_of_version_4_00001_named_as_the_file)
{
    // Every refused case differs from the good one in a single value, so its message can come from
    // one check only. The second case shows that letter case matters neither in the element name
    // nor in the file id.
    const struct {
        QString root;
        QString version;
        QString id;
        QString message;
    } cases[] = {
        {QStringLiteral("НДФЛ2"), QStringLiteral("4.00001"), kImportBaseName, QString()},
        {QStringLiteral("ндфл2"), QStringLiteral("4.00001"), kImportBaseName.toLower(), QString()},
        {QStringLiteral("Файл"), QStringLiteral("4.00001"), kImportBaseName,
         QStringLiteral("Данный файл не является файлом справки")},
        {QStringLiteral("НДФЛ2"), QStringLiteral("5.01"), kImportBaseName,
         QStringLiteral("Обрабатываются файлы только с типом версии \"4.00001\"")},
        {QStringLiteral("НДФЛ2"), QStringLiteral("4.00001"), kImportBaseName + u'1',
         QStringLiteral("Имя файла не совпадает с заданным в разделе ИдФайл")},
    };
    for (const auto& c : cases) {
        TXmlNode root;
        root.Name = c.root;
        root.Attributes.insert(QStringLiteral("ВерсФорм"), c.version);
        root.Attributes.insert(QStringLiteral("ИдФайл"), c.id);
        EXPECT_EQ(CheckNdfl2ImportRoot(root, kImportBaseName), c.message) << c.root.toStdString();
    }
}

// The certificate of the builder read from a file the writer made.
class Ndfl2ImportMapping : public ::testing::Test {
protected:
    // Goes through a real file and not a tree built by hand, so the writer, the XML reader and the
    // mapping are tested together. The tree is kept in root_, which holds the nodes for as long as
    // the test runs.
    TNdfl2ImportCert Read(const ImportCertSpec& spec)
    {
        ImportFileBuilder builder;
        builder.Add(spec);
        root_ = ReadGovXml(builder.Write(QDir(dir_.path())));
        // The 0 is the number shown in the certificate's header in the protocol. The first table
        // turns document code 21 into key 5, the second gives the widths of columns; texts longer
        // than these are reported.
        return ReadNdfl2Certificate(*root_->Children.at(0), 0, {{QStringLiteral("21"), 5}},
                                    {{QStringLiteral("ifamily"), 60}, {QStringLiteral("empdoc"), 30}});
    }
    QTemporaryDir dir_;
    std::shared_ptr<TXmlNode> root_;
};

TEST_F(Ndfl2ImportMapping, a_complete_certificate_maps_every_value_without_a_problem)
{
    // An empty spec stands for the builder's default certificate. Other tests rely on its values
    // too, among them the birth date 15.04.1980.
    const TNdfl2ImportCert cert = Read({});
    EXPECT_TRUE(cert.Protocol.isEmpty()) << cert.Protocol.join(u'\n').toStdString();
    EXPECT_FALSE(cert.Fatal);
    EXPECT_EQ(cert.Year, 2015);
    EXPECT_EQ(cert.BirthDay, QDate(1980, 4, 15));
    EXPECT_EQ(cert.Dates.value(QStringLiteral("DateReg")), QDate(2016, 2, 10));
    EXPECT_EQ(cert.Texts.value(QStringLiteral("SenderName")), QStringLiteral("ООО \"Прежний работодатель\""));
    EXPECT_EQ(cert.Texts.value(QStringLiteral("OKATO")), QStringLiteral("45382000"));
    EXPECT_EQ(cert.Ints.value(QStringLiteral("EmpDocCode")), 5);
    // The default certificate adds up: incomes of 35000 less deductions of 4000 and 2800 leave
    // 28200.
    EXPECT_EQ(cert.Money.value(QStringLiteral("BasicTaxBase")), Currency::Parse(QStringLiteral("28200")));
    ASSERT_EQ(cert.Lines.size(), 3);
    EXPECT_EQ(cert.Lines.at(1).DedShifr, QStringLiteral("503"));
    EXPECT_EQ(cert.Lines.at(2).Kind, 2);
}

TEST_F(Ndfl2ImportMapping, each_check_of_the_mapping_reports_under_the_certificates_header)
{
    // Omit names elements to leave out; the keys of attrs join element and attribute with a dot.
    // The flag fatal separates a certificate that cannot be stored from one that is stored and
    // reported. Missing general data, income year, birth date or name are fatal, while a wrong
    // status, document code or income line is not.
    const struct {
        QSet<QString> omit;
        QHash<QString, QString> attrs;
        QString message;
        bool fatal;
    } cases[] = {
        {{QStringLiteral("ОбщСвИЧ")}, {}, QStringLiteral("Отсутствует раздел \"ОбщСвИЧ\""), true},
        {{},
         {{QStringLiteral("ОбщСвИЧ.ДатаСпр"), QStringLiteral("31.02.2016")}},
         QStringLiteral("Не задан \"ДатаСпр\""),
         true},
        {{}, {{QStringLiteral("ОбщСвИЧ.ГодДох"), QStringLiteral("два")}}, QStringLiteral("Не задан \"ГодДох\""), true},
        {{},
         {{QStringLiteral("ПолучДох.ДатаРожд"), QString()}},
         QStringLiteral("Отсутствует или неверная \"ДатаРожд\""),
         true},
        {{},
         {{QStringLiteral("ФИО.Фамилия"), QString()}, {QStringLiteral("ФИО.Имя"), QString()}},
         QStringLiteral("Не заданы \"Имя\", \"Фамилия\""),
         true},
        {{QStringLiteral("ИстДох")}, {}, QStringLiteral("Отсутствует раздел \"ИстДох\""), true},
        {{QStringLiteral("СвНАЮЛ")},
         {},
         QStringLiteral("Отсутствует раздел \"СвНАЮЛ\" или \"СвНАФЛ\" отправителя"),
         false},
        {{},
         {{QStringLiteral("ПолучДох.Статус"), QStringLiteral("3")}},
         QStringLiteral("Отсутствует или неверный \"Статус\""),
         false},
        {{},
         {{QStringLiteral("УдЛичн.КодУдЛичн"), QStringLiteral("99")}},
         QStringLiteral("Отсутствует или неверный \"КодУдЛичн\""),
         false},
        {{QStringLiteral("АдрМЖРФ")}, {}, QStringLiteral("Отсутствует \"АдрМЖРФ\""), false},
        {{QStringLiteral("СвДохСтав")}, {}, QStringLiteral("Отсутствует раздел \"СвДохСтав\""), false},
        {{},
         {{QStringLiteral("СвДохСтав.Ставка"), QStringLiteral("30")}},
         QStringLiteral("Отсутствуют доходы по ставке 13%"),
         false},
        {{},
         {{QStringLiteral("ДохВыч.СумДоход"), QStringLiteral("0")}},
         QStringLiteral("Раздел \"СвДохСтав\". Отсутствует или неверный \"СумДоход\""),
         false},
        {{},
         {{QStringLiteral("ДохВыч.НомМес"), QStringLiteral("13")}},
         QStringLiteral("Раздел \"СвДохСтав\". Отсутствует или неверный \"НомМес\""),
         false},
        {{},
         {{QStringLiteral("ПравоВыч.КодВычет"), QString()}},
         QStringLiteral("Раздел \"СтандВычет\". Отсутствует или неверный \"КодВычет\""),
         false},
        {{QStringLiteral("СГДНалПер")}, {}, QStringLiteral("Отсутствует \"СГДНалПер\""), false},
        // A malformed amount or a value longer than its column is never
        // stored as 0 or cut unseen.
        {{},
         {{QStringLiteral("СГДНалПер.ОблСумм"), QStringLiteral("28 200,00")}},
         QStringLiteral("Неверное число \"ОблСумм\": \"28 200,00\""),
         true},
        {{},
         {{QStringLiteral("УдЛичн.СерНомДок"), QString(31, u'7')}},
         QStringLiteral("Значение \"СерНомДок\" длиннее 30 знаков: \"") + QString(31, u'7') + u'"',
         true},
    };
    for (const auto& c : cases) {
        ImportCertSpec spec;
        spec.Omit = c.omit;
        spec.Attrs = c.attrs;
        const TNdfl2ImportCert cert = Read(spec);
        // The size is asserted first, because the fixed positions read below would otherwise lie
        // outside the list. An empty line and the header come before the first problem.
        ASSERT_GE(cert.Protocol.size(), 3) << c.message.toStdString();
        EXPECT_EQ(cert.Protocol.at(0), QString());
        EXPECT_EQ(cert.Protocol.at(1), QStringLiteral("Раздел \"Справка\" №0"));
        // The message is searched for and not compared with the whole protocol, so a defect may
        // bring further messages with it.
        EXPECT_TRUE(cert.Protocol.contains(c.message)) << c.message.toStdString() << "\n"
                                                       << cert.Protocol.join(u'\n').toStdString();
        EXPECT_EQ(cert.Fatal, c.fatal) << c.message.toStdString();
    }
}

// Files imported into packet 5 of place 7 over the certificate catalogue.
class Ndfl2ImportTest : public CertDatabaseTest {
protected:
    QString Write(const QList<ImportCertSpec>& specs)
    {
        ImportFileBuilder builder;
        for (const ImportCertSpec& spec : specs)
            builder.Add(spec);
        return builder.Write(QDir(dir_.path()));
    }
    // Answers are used up in the order of the questions. When they run out the reply is Cancel, so
    // a question the test did not expect shows as a cancelled import instead of a silent change.
    TNdfl2ImportResult Import(const QString& path, QList<TDuplicateAnswer> answers = {})
    {
        // The lambda is mutable because takeFirst() shortens its own copy of the answers.
        // Questions are added to questions_ and stay there over several imports until a test
        // clears them.
        return ImportNdfl2File(path, 5, 7, [this, answers](const QString& text) mutable {
            questions_ << text;
            return answers.isEmpty() ? TDuplicateAnswer::Cancel : answers.takeFirst();
        });
    }
    // A stored certificate of packet 5 with one line of 100 roubles.
    int Stored(const QString& family, const QString& inn, const QString& birth)
    {
        const int key =
            Int(QStringLiteral("INSERT INTO IncDocs (FlgDir, iYear, Place, Packet, NumReg, DateReg, iFamily,"
                               " iName, iPatronymic, EmpInn, EmpBirthDay, BasicInc) VALUES (0, 2015, 7, 5,"
                               " 40, DATE '2016-01-20', %1, 'Анна', 'Сергеевна', %2, %3, 100)"
                               " RETURNING DocKey")
                    .arg(SqlQuoteStr(family), inn.isEmpty() ? QStringLiteral("NULL") : SqlQuoteStr(inn),
                         SqlQuoteStr(birth)));
        Exec(QStringLiteral("INSERT INTO IncDocLst (DocCode, Kind, iMonth, IncCode, LstSum) VALUES (%1, 0, 1, %2, 100)")
                 .arg(key)
                 .arg(salary_));
        return key;
    }
    // Writes each line as kind, month, income code, sum, deduction code and deduction sum, with a
    // dash for a missing code or month. Id settles the order within a month. A document without
    // lines gives NULL from string_agg, which reads as an empty string.
    QString Lines(int doc)
    {
        return Scalar(QStringLiteral("SELECT string_agg(Kind||':'||COALESCE(iMonth::text,'-')||':'||"
                                     "COALESCE(IncCode::text,'-')||':'||COALESCE(LstSum,0)::numeric(12,2)||':'||"
                                     "COALESCE(DedCode::text,'-')||':'||COALESCE(DedSum,0)::numeric(12,2), ' '"
                                     " ORDER BY Kind, iMonth, Id) FROM IncDocLst WHERE DocCode=%1")
                          .arg(doc));
    }

    QTemporaryDir dir_;
    QStringList questions_;
};

TEST_F(Ndfl2ImportTest, the_fixture_stores_good_and_reported_certificates_and_skips_the_fatal_one)
{
    ImportCertSpec good;
    // A quote, a backslash, a semicolon and a double dash would each break or cut a statement if
    // the name were put into it unquoted.
    good.Family = QStringLiteral("О'Нил \\ Ж;ук --");
    ImportCertSpec noGeneral;
    noGeneral.Family = QStringLiteral("Безсведений");
    noGeneral.Omit = {QStringLiteral("ОбщСвИЧ")};
    ImportCertSpec zeroIncome;
    zeroIncome.Family = QStringLiteral("Нулев");
    zeroIncome.Attrs = {{QStringLiteral("ДохВыч.СумДоход"), QStringLiteral("0")}};
    ImportCertSpec noIncome;
    noIncome.Family = QStringLiteral("Бездоходов");
    noIncome.Omit = {QStringLiteral("СвДохСтав")};
    const TNdfl2ImportResult result = Import(Write({good, noGeneral, zeroIncome, noIncome}));

    EXPECT_FALSE(result.Cancelled);
    // Imported counts the certificates without a problem and Failed the reported ones, stored or
    // not. That is why one imported and three failed leave three rows below: only the certificate
    // without ОбщСвИЧ is missing.
    EXPECT_EQ(result.Imported, 1);
    EXPECT_EQ(result.Failed, 3);
    // The good certificate has number 0 and leaves no trace, so the blocks start at 1. Each block
    // is an empty line, the header, the problem, an empty line and a rule.
    const QStringList expected{QString(),
                               QStringLiteral("Раздел \"Справка\" №1"),
                               QStringLiteral("Отсутствует раздел \"ОбщСвИЧ\""),
                               QString(),
                               QStringLiteral("-----------------------------"),
                               QString(),
                               QStringLiteral("Раздел \"Справка\" №2"),
                               QStringLiteral("Раздел \"СвДохСтав\". Отсутствует или неверный \"СумДоход\""),
                               QString(),
                               QStringLiteral("-----------------------------"),
                               QString(),
                               QStringLiteral("Раздел \"Справка\" №3"),
                               QStringLiteral("Отсутствует раздел \"СвДохСтав\""),
                               QString(),
                               QStringLiteral("-----------------------------")};
    EXPECT_EQ(result.Protocol, expected);

    EXPECT_EQ(Count(QStringLiteral("IncDocs")), 3);
    const int first = Int(QStringLiteral("SELECT DocKey FROM IncDocs WHERE iFamily=") + SqlQuoteStr(good.Family));
    ASSERT_GT(first, 0) << "quotes, backslash, semicolon and dashes are stored as the file has them";
    // The dash stands for NumReg, which stays empty in an imported certificate. The tax of 3666 is
    // 13% of the base, 35000 - 4000 - 2800 = 28200.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', FlgDir, iYear, Place, Packet, COALESCE(NumReg::text,'-'),"
                                    " DateReg, EmpInn, EmpBirthDay, SenderInn, SenderKPPU, OKATO, EmpDocCode, Ind,"
                                    " BasicInc::numeric(12,2), Tax::numeric(12,2), AllSumDedStd::numeric(12,2))"
                                    " FROM IncDocs WHERE DocKey=%1")
                         .arg(first)),
              QStringLiteral("0|2015|7|5|-|2016-02-10|770512345678|1980-04-15|7709876543|770901001|45382000|%1|125009|"
                             "35000.00|3666.00|2800.00")
                  .arg(passport_));
    EXPECT_EQ(Lines(first), QStringLiteral("0:1:%1:30000.00:-:0.00 0:2:%2:5000.00:%3:4000.00 2:-:-:0.00:%4:2800.00")
                                .arg(salary_)
                                .arg(aid_)
                                .arg(aidDed_)
                                .arg(child_));
    const int zero = Int(QStringLiteral("SELECT DocKey FROM IncDocs WHERE iFamily='Нулев'"));
    EXPECT_TRUE(Lines(zero).contains(QStringLiteral("0:2:%1:0.00").arg(aid_))) << "the zero line is stored";
    const int bare = Int(QStringLiteral("SELECT DocKey FROM IncDocs WHERE iFamily='Бездоходов'"));
    EXPECT_GT(bare, 0);
    // Without СвДохСтав the standard deduction is not stored either, so no line of any kind is
    // left.
    EXPECT_EQ(Lines(bare), QString()) << "stored with its header only";
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncDocs WHERE iFamily='Безсведений'")), 0);
}

TEST_F(Ndfl2ImportTest, of_two_stored_namesakes_the_same_inn_wins_then_the_same_birth_date)
{
    // In the first case the birth date points to A and the number to B, and B must win. The other
    // two have no numbers and swap the birth dates, so a choice by order of storing would fail one
    // of them.
    const struct {
        QString innA, birthA, innB, birthB;
        QString fileInn;
        bool bUpdated;
    } cases[] = {
        {QStringLiteral("770500000001"), QStringLiteral("1980-04-15"), QStringLiteral("770512345678"),
         QStringLiteral("1975-01-01"), QStringLiteral("770512345678"), true},
        {QString(), QStringLiteral("1975-01-01"), QString(), QStringLiteral("1980-04-15"), QString(), true},
        {QString(), QStringLiteral("1980-04-15"), QString(), QStringLiteral("1975-01-01"), QString(), false},
    };
    for (const auto& c : cases) {
        // Each case needs just its own two namesakes, as leftovers would be candidates too and
        // would upset the count of 2 below.
        Exec(QStringLiteral("DELETE FROM IncDocs"));
        const int a = Stored(QStringLiteral("Петрова"), c.innA, c.birthA);
        const int b = Stored(QStringLiteral("Петрова"), c.innB, c.birthB);
        ImportCertSpec spec;
        spec.Inn = c.fileInn;
        questions_.clear();
        const TNdfl2ImportResult result = Import(Write({spec}), {TDuplicateAnswer::Update});
        ASSERT_FALSE(result.Cancelled);
        // Two stored candidates still lead to one question, because the choice between them is
        // made before the clerk is asked.
        ASSERT_EQ(questions_.size(), 1);
        EXPECT_EQ(questions_.at(0),
                  QStringLiteral("Петрова Анна Сергеевна\r\nСправка за 2015 год уже есть\r\nОбновить справку?"));
        const int updated = c.bUpdated ? b : a;
        EXPECT_EQ(Scalar(QStringLiteral("SELECT BasicInc::numeric(12,2) FROM IncDocs WHERE DocKey=%1").arg(updated)),
                  QStringLiteral("35000.00"));
        EXPECT_EQ(
            Scalar(QStringLiteral("SELECT concat_ws('|', NumReg, DateReg) FROM IncDocs WHERE DocKey=%1").arg(updated)),
            QStringLiteral("40|2016-01-20"))
            << "an updated certificate keeps its number and date";
        EXPECT_EQ(Count(QStringLiteral("IncDocs")), 2) << "nothing new";
        // The namesake that was not chosen must keep its own line of 100.
        EXPECT_EQ(Lines(c.bUpdated ? a : b), QStringLiteral("0:1:%1:100.00:-:0.00").arg(salary_));
    }
}

TEST_F(Ndfl2ImportTest, no_keeps_the_stored_certificate_and_cancel_leaves_every_certificate_as_it_was)
{
    const int first = Stored(QStringLiteral("Петрова"), QString(), QStringLiteral("1980-04-15"));
    const int second = Stored(QStringLiteral("Орлова"), QString(), QStringLiteral("1980-04-15"));
    ImportCertSpec newcomer;
    newcomer.Family = QStringLiteral("Новикова");
    ImportCertSpec again;
    ImportCertSpec other;
    other.Family = QStringLiteral("Орлова");
    // The newcomer stands first in the file, so it has already been handled when the import is
    // cancelled and has to be undone as well.
    const QString path = Write({newcomer, again, other});
    const QString before = Scalar(QStringLiteral("SELECT string_agg(concat_ws('|', DocKey, iFamily, BasicInc), ';'"
                                                 " ORDER BY DocKey) FROM IncDocs"));

    // The first duplicate is updated, the second question cancelled: the
    // whole file is undone, lines of the updated one included.
    const TNdfl2ImportResult cancelled = Import(path, {TDuplicateAnswer::Update, TDuplicateAnswer::Cancel});
    EXPECT_TRUE(cancelled.Cancelled);
    // The newcomer raises no question; only the two stored families do.
    EXPECT_EQ(questions_.size(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(concat_ws('|', DocKey, iFamily, BasicInc), ';'"
                                    " ORDER BY DocKey) FROM IncDocs")),
              before);
    EXPECT_EQ(Lines(first), QStringLiteral("0:1:%1:100.00:-:0.00").arg(salary_));
    EXPECT_EQ(Lines(second), QStringLiteral("0:1:%1:100.00:-:0.00").arg(salary_));

    const TNdfl2ImportResult skipped = Import(path, {TDuplicateAnswer::Skip, TDuplicateAnswer::Skip});
    EXPECT_FALSE(skipped.Cancelled);
    // Skipped certificates count as imported too: one added and two left alone give 3.
    EXPECT_EQ(skipped.Imported, 3);
    EXPECT_EQ(Count(QStringLiteral("IncDocs")), 3) << "only the newcomer is added";
    EXPECT_EQ(Lines(first), QStringLiteral("0:1:%1:100.00:-:0.00").arg(salary_));
}

TEST_F(Ndfl2ImportTest, the_clerks_road_names_the_refusal_and_stores_nothing_of_a_broken_file)
{
    const QString good = Write({ImportCertSpec()});
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = goodFile.readAll();
    goodFile.close();
    QDir(dir_.path()).mkdir(QStringLiteral("bad"));
    // The broken copies keep a valid base name in a folder of their own, so the name check passes
    // and the refusal comes from the content.
    const QString badPath = QDir(dir_.path()).filePath(QStringLiteral("bad/") + kImportBaseName + ".xml");
    const struct {
        QByteArray content;
        const char* shows;
    } cases[] = {
        {bytes.left(bytes.size() / 2), "не прочитан"},
        {FromCp1251(bytes).toUtf8(), "записан в кодировке UTF-8"},
        {QByteArray(bytes).replace("4.00001", "5.01"), "Обрабатываются файлы только с типом версии"},
    };
    for (const auto& c : cases) {
        QFile bad(badPath);
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write(c.content);
        // Closing writes out the buffer; the import opens the file by its path and would otherwise
        // find less than was written.
        bad.close();
        // Clearing drops the messages of the case before, so exactly one is expected each time.
        dialogs_.Clear();
        dialogs_.AnswerFile(badPath);
        EXPECT_FALSE(ImportNdfl2Xml(5));
        const QStringList shown = dialogs_.MessageTexts();
        ASSERT_EQ(shown.size(), 1) << c.shows;
        EXPECT_TRUE(shown.at(0).contains(QString::fromUtf8(c.shows))) << shown.at(0).toStdString();
        EXPECT_EQ(Count(QStringLiteral("IncDocs")), 0);
    }
}

TEST_F(Ndfl2ImportTest, cancel_on_the_clerks_road_says_so_and_the_folder_is_remembered)
{
    Stored(QStringLiteral("Петрова"), QString(), QStringLiteral("1980-04-15"));
    const QString path = Write({ImportCertSpec()});
    dialogs_.AnswerFile(path);
    // The clerk's Cancel button has to reach the import as the answer that undoes the file, not as
    // a skip.
    dialogs_.AnswerMessage(mrCancel);
    EXPECT_FALSE(ImportNdfl2Xml(5));
    const QStringList shown = dialogs_.MessageTexts();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown.at(0).contains(QStringLiteral("Обновить справку?")));
    EXPECT_EQ(shown.at(1), QStringLiteral("Завершение импорта"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT BasicInc::numeric(12,2) FROM IncDocs")), QStringLiteral("100.00"));

    dialogs_.Clear();
    // An empty path is a file dialog closed without a choice: nothing is imported, but the call
    // still records the folder the dialog started in. It must be the folder of the file before,
    // even though that import was cancelled. Without program settings there is nowhere to remember
    // it, so the check is left out.
    dialogs_.AnswerFile(QString());
    EXPECT_FALSE(ImportNdfl2Xml(5));
    if (ProgramSettings()) {
        EXPECT_EQ(dialogs_.Calls().at(0).value, QDir(dir_.path()).absolutePath());
    }
}

TEST_F(Ndfl2ImportTest, a_second_clerk_importing_into_the_same_packet_is_refused_with_the_holders_name)
{
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("petrov"));
    // The lock is found by table column and packet number, so both must match what the import asks
    // for. It stays with the holder until the end of the test.
    holder.Lock(QStringLiteral("IncDocs.Packet"), QStringLiteral("5"), QStringLiteral("КАДР-2"));
    dialogs_.AnswerFile(Write({ImportCertSpec()}));
    EXPECT_FALSE(ImportNdfl2Xml(5));
    const QStringList shown = dialogs_.MessageTexts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.at(0).contains(QStringLiteral("petrov"))) << shown.at(0).toStdString();
    EXPECT_EQ(Count(QStringLiteral("IncDocs")), 0);

    // Another packet is free.
    dialogs_.Clear();
    dialogs_.AnswerFile(Write({ImportCertSpec()}));
    // The holder still has packet 5 here, which shows that the lock covers one packet and not the
    // whole import.
    EXPECT_TRUE(ImportNdfl2Xml(6));
    EXPECT_EQ(Count(QStringLiteral("IncDocs WHERE Packet=6")), 1);
    const TPacketLock again(6);
    EXPECT_TRUE(again.Held()) << "the import let its packet go";
}

} // namespace

namespace {

TEST_F(Ndfl2ImportTest, a_failure_at_the_last_certificate_leaves_nothing_of_the_file)
{
    const int stored = Stored(QStringLiteral("Петрова"), QString(), QStringLiteral("1980-04-15"));
    // The trigger refuses the insert of one family name only. It fires on INSERT, so the update of
    // the stored certificate goes through and the failure comes from the database in the middle of
    // the import.
    Exec(QStringLiteral("CREATE FUNCTION refuse_failing() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                        " IF NEW.iFamily = 'Сбой' THEN RAISE EXCEPTION 'сбой записи'; END IF; RETURN NEW; END $$;"
                        " CREATE TRIGGER refuse_failing BEFORE INSERT ON IncDocs FOR EACH ROW"
                        " EXECUTE FUNCTION refuse_failing()"));
    ImportCertSpec newcomer;
    newcomer.Family = QStringLiteral("Новикова");
    ImportCertSpec failing;
    failing.Family = QStringLiteral("Сбой");
    // The order matters: by the time the last certificate fails, one has been inserted and one
    // updated, and both changes have to be taken back.
    dialogs_.AnswerFile(Write({newcomer, ImportCertSpec(), failing}));
    // Yes agrees to the update of the stored Петрова; without it the import would not get as far
    // as the failing certificate with a change to undo.
    dialogs_.AnswerMessage(mrYes);
    EXPECT_FALSE(ImportNdfl2Xml(5));
    // The one row left is the certificate stored at the start, still with its sum of 100 and its
    // own line.
    EXPECT_EQ(Count(QStringLiteral("IncDocs")), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT BasicInc::numeric(12,2) FROM IncDocs")), QStringLiteral("100.00"));
    EXPECT_EQ(Lines(stored), QStringLiteral("0:1:%1:100.00:-:0.00").arg(salary_));
    EXPECT_FALSE(dialogs_.MessageTexts().isEmpty());
}

} // namespace
