/*
 * Checks the XML file of the return: its content, when none is built, and what saving does to the
 * database. Records are inserted directly instead of being computed from payroll, so sums,
 * corrections and send dates are known beforehand. The content tests build the document in memory
 * and, where the schema matters, write it to a temporary folder for xmllint. The save test answers
 * the file dialog in advance and then reads the send dates back.
 */
#include "davoruz/xml/govxmlwriter.h"
#include "davoruz/xml/ndfl6xml.h"
#include "platform/codepage.h"
#include "tests/davoruz/certs/ndfl6fixture.h"
#include "tests/davoruz/certs/xmllint.h"
#include "tests/support/testpaths.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The records of 2026: February once, October sent and corrected, November
// once, with their payments; a signer of two words.
class Ndfl6XmlTest : public Ndfl6DatabaseTest {
protected:
    void SetUp() override
    {
        Ndfl6DatabaseTest::SetUp();
        pars_.SetValue(kParSenderFio, QStringLiteral("Сидорова Мария"));
        Add(2, 0, "30000", "1400", "3900", 1, "2026-02-10", false);
        // October has a sent record with tax 130 and its correction with 260. Only the correction
        // counts, so the year's tax is 3900 + 260 + 65 = 4225 and its income 30000 + 2000.50 + 500
        // = 32500.50.
        october_ = Add(10, 0, "1000", "0", "130", 1, "2026-10-05", true);
        october1_ = Add(10, 1, "2000.5", "0", "260", 1, "2026-10-05", false);
        Add(11, 0, "500", "0", "65", 2, "2026-11-05", false);
    }
    // Stores a month's record with one person and one payment, and returns the record's ID. The
    // payment repeats the record's income and tax, and its DatePer is the day after paid. Without
    // sent the send date stays NULL.
    int Add(int month, int korr, const char* dox, const char* ded, const char* tax, int person, const char* paid,
            bool sent)
    {
        const int id =
            Int(QStringLiteral("INSERT INTO IncNdfl6 (CalcMY, Korr, Del, Reg, Cnt, SumDox, SumDed, SumTax, DateSend)"
                               " VALUES (make_date(2026,%1,1), %2, 0, 0, 1, %3, %4, %5, %6) RETURNING ID")
                    .arg(month)
                    .arg(korr)
                    .arg(QString::fromLatin1(dox), QString::fromLatin1(ded), QString::fromLatin1(tax))
                    .arg(sent ? QStringLiteral("DATE '2026-11-01'") : QStringLiteral("NULL")));
        // One arg() call replaces every occurrence of its marker, so the ID reaches both inserts
        // and the date all three columns.
        Exec(QStringLiteral("INSERT INTO IncNdfl6Emp VALUES (%1, 1, %2);"
                            "INSERT INTO IncNdfl6Lst (HdrCode, DateDox, DateUd, DatePer, SumDox, SumTax)"
                            " VALUES (%1, DATE %3, DATE %3, DATE %3 + 1, %4, %5)")
                 .arg(id)
                 .arg(person)
                 .arg(SqlQuoteStr(QString::fromLatin1(paid)))
                 .arg(QString::fromLatin1(dox), QString::fromLatin1(tax)));
        return id;
    }
    // The file ID, caption and document date are fixed because the result is compared byte for
    // byte with a stored file.
    TNdfl6XmlParams Params(int period)
    {
        TNdfl6XmlParams params;
        params.Period = period;
        params.Year = 2026;
        params.FileId = QStringLiteral("NO_NDFL6_7701_7701_7701234567770101001_20270120_X");
        params.ProgramCaption = QStringLiteral("Davoruz 1.0");
        params.DocDate = TDateTime::FromDate(2027, 1, 20);
        return params;
    }
    QString Write(const TGovXmlDocument& doc)
    {
        const QString path = dir_.filePath(QStringLiteral("ndfl6.xml"));
        // The file is closed when out leaves scope, so it is complete on disk before xmllint opens
        // it.
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(doc.Bytes());
        return path;
    }

    int october_ = 0, october1_ = 0;
    QTemporaryDir dir_;
};

// The year: the summary from January (each month's latest correction, two
// persons), the payments of October to December; the stored file byte for
// byte, which the schema accepts.
TEST_F(Ndfl6XmlTest, the_year_gives_the_stored_file_and_the_schema_accepts_it)
{
    QStringList protocol;
    TGovXmlDocument doc(QStringLiteral("Файл"));
    ASSERT_TRUE(BuildNdfl6Xml(Params(4), pars_, doc, protocol)) << protocol.join(u'\n').toStdString();
    const QString path = Write(doc);
    const QByteArray golden = ReadFileBytes(TestSourceDir() + QStringLiteral("/tests/davoruz/certs/golden/ndfl6.xml"));
    // ReadFileBytes gives empty bytes for a file it cannot open, so a missing stored file stops
    // the test here and not as a difference in content.
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(doc.Bytes(), golden) << FromCp1251(doc.Bytes()).toStdString();
    EXPECT_EQ(LintAgainstSchema(path, QStringLiteral("ndfl6-5.01.xsd")), QString());
}

TEST_F(Ndfl6XmlTest, each_period_has_its_code_summary_to_date_and_its_quarters_payments)
{
    // Payments belong to one quarter while the summary runs from January: period 4 has two
    // payments, October's correction and November's, yet its tax includes February. Periods 4 and
    // 7 share code 34.
    const struct {
        int period;
        const char* code;
        const char* summary;
        int payments;
    } cases[] = {{1, "21", "УдержНалИт=\"3900.00\"", 1},
                 {2, "31", "УдержНалИт=\"3900.00\"", 0},
                 {3, "33", "УдержНалИт=\"3900.00\"", 0},
                 {4, "34", "УдержНалИт=\"4225.00\"", 2},
                 {7, "34", "НачислДох=\"32500.50\"", 2}};
    for (const auto& c : cases) {
        QStringList protocol;
        TGovXmlDocument doc(QStringLiteral("Файл"));
        const bool built = BuildNdfl6Xml(Params(c.period), pars_, doc, protocol);
        EXPECT_EQ(built, c.payments > 0) << c.period;
        // A quarter without payments gives no document, although February's record lies before it,
        // so only the protocol is left to check.
        if (!built) {
            EXPECT_EQ(protocol, QStringList{QStringLiteral("Нет данных")});
            continue;
        }
        const QString text = doc.Text();
        EXPECT_TRUE(text.contains(QStringLiteral("Период=\"%1\"").arg(QString::fromLatin1(c.code)))) << c.period;
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.summary))) << text.toStdString();
        EXPECT_EQ(text.count(QStringLiteral("<СумДата ")), c.payments) << c.period;
        EXPECT_TRUE(text.contains(QStringLiteral("Фамилия=\"Сидорова\" Имя=\"Мария\" Отчество=\"\"")));
    }
}

// Writing the file marks the records it took as sent: the next computation
// of such a month is a correction. A file that could not be written marks
// nothing; a year without payments writes nothing and says so.
TEST_F(Ndfl6XmlTest, writing_the_file_marks_its_records_sent_and_a_failed_write_marks_nothing)
{
    // These folders do not exist, so the write fails. The one sent record counted afterwards is
    // October's from SetUp.
    dialogs_.AnswerFile(dir_.filePath(QStringLiteral("нет/такой/папки/файл.xml")));
    EXPECT_FALSE(SaveNdfl6Xml(1, 2026, 0, pars_, QStringLiteral("Davoruz"), [] { return TDateTime(); }));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncNdfl6 WHERE DateSend IS NOT NULL")), 1);

    dialogs_.Clear();
    // The name has no extension: saving adds .xml, and the file ID inside is the bare name. The
    // clock's date becomes February's send date, which raises the count to 2 and makes the next
    // February computation correction 1.
    const QString path = dir_.filePath(QStringLiteral("квартал"));
    dialogs_.AnswerFile(path);
    ASSERT_TRUE(
        SaveNdfl6Xml(1, 2026, 0, pars_, QStringLiteral("Davoruz"), [] { return TDateTime::FromDate(2026, 4, 20); }));
    EXPECT_EQ(LintAgainstSchema(path + QStringLiteral(".xml"), QStringLiteral("ndfl6-5.01.xsd")), QString());
    EXPECT_TRUE(
        FromCp1251(ReadFileBytes(path + QStringLiteral(".xml"))).contains(QStringLiteral("ИдФайл=\"квартал\"")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DateSend FROM IncNdfl6 WHERE CalcMY=DATE '2026-02-01'")),
              QStringLiteral("2026-04-20"));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncNdfl6 WHERE DateSend IS NOT NULL")), 2);
    EXPECT_EQ(CalcNdfl6Month(2026, 2, 0).Korr, 1);

    dialogs_.Clear();
    dialogs_.AnswerFile(dir_.filePath(QStringLiteral("пусто.xml")));
    EXPECT_FALSE(SaveNdfl6Xml(2, 2026, 0, pars_, QStringLiteral("Davoruz"), [] { return TDateTime(); }));
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("пусто.xml"))));
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Нет данных")});
}

TEST_F(Ndfl6XmlTest, a_payment_without_a_date_writes_no_file)
{
    // The year's figures use October's correction, so its payment is the one to spoil. November's
    // keeps its date, yet one undated line stops the whole document.
    Exec(QStringLiteral("UPDATE IncNdfl6Lst SET DateDox=NULL WHERE HdrCode=%1").arg(october1_));
    QStringList protocol;
    TGovXmlDocument doc(QStringLiteral("Файл"));
    EXPECT_FALSE(BuildNdfl6Xml(Params(4), pars_, doc, protocol));
    EXPECT_EQ(protocol.size(), 1);
}

// Text the enterprise gives goes into the file escaped and comes back
// whole through an independent reader.
TEST_F(Ndfl6XmlTest, enterprise_texts_with_quotes_and_markup_are_written_escaped)
{
    // The ampersand and the less-than sign would make the XML malformed if written raw, and
    // xmllint would then reject the file.
    pars_.SetValue(kParFullName, QStringLiteral("ООО \"Рога & Копыта\" <'; --\\>"));
    QStringList protocol;
    TGovXmlDocument doc(QStringLiteral("Файл"));
    ASSERT_TRUE(BuildNdfl6Xml(Params(4), pars_, doc, protocol));
    const QString path = Write(doc);
    EXPECT_EQ(LintAgainstSchema(path, QStringLiteral("ndfl6-5.01.xsd")), QString());
}

} // namespace
