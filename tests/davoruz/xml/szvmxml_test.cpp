/*
 * Checks the SZV-M XML from the inside out. A hand-filled document is first turned into bytes in
 * memory and compared with a golden file and the schema; then the file name, GUID text and time
 * stamp helpers are checked on their own. Last, the whole save runs over database records, with
 * scripted dialogs answering for the user. Those save tests share one set of enterprise parameters
 * and one target path, so each save starts by clearing what the previous one left.
 */
#include "davoruz/xml/govxmlwriter.h"
#include "davoruz/xml/szvmxml.h"
#include "davoruz/xml/taxparams.h"
#include "libmain/util/sqltext.h"
#include "tests/davoruz/certs/xmllint.h"
#include "tests/davoruz/records/svedmrecords.h"
#include "tests/support/fixedtoday.h"
#include "tests/support/testpaths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

namespace {

const QString kSzvmSchema = QStringLiteral("szvm-2016-01-01.xsd");

// QTimeZone takes its offset in seconds east of UTC, so 6 hours become 21600.
QDateTime At(int y, int mo, int d, int h, int mi, int s, int offsetHours)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone(offsetHours * 3600));
}

// The values are chosen for their edge cases: outer blanks, quotes and an ampersand in the short
// name, lower-case names, an apostrophe, and a second person with neither patronymic nor taxpayer
// number. The golden file depends on them, so a change here needs a new golden file.
TSzvmDocument Sample(int packType = 0)
{
    TSzvmDocument data;
    data.PackType = packType;
    data.RegNumber = QStringLiteral("075-012-000123");
    data.ShortName = QStringLiteral(" ООО \"Рога & копыта\" ");
    data.Inn = QStringLiteral("1650000001");
    data.Year = 2016;
    data.Month = 5;
    data.People = {
        {1, QStringLiteral("Андреев"), QStringLiteral("Пётр"), QStringLiteral("ильич"),
         QStringLiteral("111-222-333 44"), QStringLiteral("165000000001")},
        {2, QStringLiteral("о'брайен"), QStringLiteral("Шон"), QString(), QStringLiteral("222-333-444 55"), QString()}};
    data.FillDate = QDate(2016, 5, 10);
    // The GUID and the moment are fixed because both would otherwise differ from run to run and no
    // byte comparison could hold.
    data.Guid = QUuid(QStringLiteral("{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}"));
    data.Moment = At(2016, 5, 10, 14, 25, 31, 6);
    return data;
}

QByteArray Bytes(const TSzvmDocument& data)
{
    TGovXmlDocument doc(QStringLiteral("ЭДПФР"), QStringLiteral("UTF-8"));
    BuildSzvmXml(data, doc);
    return doc.Bytes();
}

class SzvmXmlFileTest : public ::testing::Test {
protected:
    // Reuses one path, and opening for writing truncates the earlier content. The file is closed
    // when the method returns, so the linter reads complete data.
    QString Write(const QByteArray& bytes)
    {
        const QString path = dir_.filePath(QStringLiteral("szvm.xml"));
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes);
        return path;
    }
    QTemporaryDir dir_;
};

// The stored file byte for byte: UTF-8 without a byte-order mark, CR LF,
// names upper-cased, an empty patronymic and taxpayer number as empty
// elements; the schema accepts it.
TEST_F(SzvmXmlFileTest, a_pack_gives_the_stored_file_and_the_schema_accepts_it)
{
    const QByteArray bytes = Bytes(Sample());
    const QByteArray golden = ReadFileBytes(TestSourceDir() + QStringLiteral("/tests/davoruz/xml/golden/szvm.xml"));
    // Stops the test here, so that the output is not compared with an empty golden file.
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(bytes, golden) << bytes.toStdString();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_EQ(LintAgainstSchema(Write(bytes), kSzvmSchema), QString());
}

TEST_F(SzvmXmlFileTest, the_pack_kind_gives_the_form_type_and_an_empty_pack_an_empty_list)
{
    for (int type : {0, 1, 2}) {
        TSzvmDocument data = Sample(type);
        data.People.clear();
        const QString text = QString::fromUtf8(Bytes(data));
        // The form type in the file is the pack type plus one: type 2 must give
        // <ТипФормы>3</ТипФормы>.
        EXPECT_TRUE(text.contains(QStringLiteral("<ТипФормы>%1</ТипФормы>").arg(type + 1))) << type;
        EXPECT_TRUE(text.contains(QStringLiteral("<СписокЗЛ/>"))) << type;
        EXPECT_EQ(LintAgainstSchema(Write(Bytes(data)), kSzvmSchema), QString()) << type;
    }
}

TEST(SzvmXmlNames, the_file_name_carries_the_pack_the_fill_date_and_the_guid)
{
    const QUuid guid(QStringLiteral("{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}"));
    // The text form drops the braces of QUuid and is upper-case, 36 characters in all.
    EXPECT_EQ(SzvmGuidText(guid), QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));
    // The pack number is padded with zeros to six digits, 15 giving 000015, while a longer one
    // such as 1234567 is written whole.
    EXPECT_EQ(SzvmFileName(15, QDate(2016, 5, 10), guid),
              QStringLiteral("ПФР-000015_СЗВ-М_20160510_0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D.XML"));
    EXPECT_EQ(SzvmFileName(1234567, QDate(2016, 12, 1), guid),
              QStringLiteral("ПФР-1234567_СЗВ-М_20161201_0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D.XML"));
}

// The moment is written as it was on the clock with the offset it was
// taken in, never shifted by hand: late evening keeps its date.
TEST(SzvmXmlNames, the_moment_of_writing_keeps_its_own_date_time_and_offset)
{
    struct Case {
        QDateTime moment;
        const char* text;
    };
    // 05:10 at +06:00 is 23:10 UTC of the day before, so a conversion to UTC would show up as a
    // wrong date. The last case has an offset of -12600 seconds, which checks the minutes and the
    // sign: -03:30.
    const Case cases[] = {
        {At(2016, 5, 10, 14, 25, 31, 6), "2016-05-10T14:25:31+06:00"},
        {At(2016, 5, 10, 5, 10, 0, 6), "2016-05-10T05:10:00+06:00"},
        {At(2016, 12, 31, 23, 59, 59, 3), "2016-12-31T23:59:59+03:00"},
        {QDateTime(QDate(2016, 1, 1), QTime(0, 0, 1), QTimeZone(-(3 * 3600 + 1800))), "2016-01-01T00:00:01-03:30"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SzvmTimeStamp(c.moment), QString::fromLatin1(c.text));
    // The tests run in Moscow's zone.
    const FixedToday clock(TDateTime::FromQDateTime(QDateTime(QDate(2016, 5, 10), QTime(23, 40, 5))));
    // The clock was set from a date-time without a zone, which Qt takes as local time, hence the
    // +03:00.
    EXPECT_EQ(SzvmTimeStamp(SzvmNow()), QStringLiteral("2016-05-10T23:40:05+03:00"));
}

// Writing a pack over the real server: its own records only, the file named
// as proposed with the GUID of its service part, a new GUID each time, the
// enterprise parameters checked first.
class SzvmXmlSaveTest : public SvedMRecordsTest {
protected:
    void SetUp() override
    {
        SvedMRecordsTest::SetUp();
        SetSzvmPars(pars_);
        // Only the first two records belong to the pack that is saved by default. Each of the
        // other four differs in one key: branch 30, type 1, month 4 or pack 16, so a dropped
        // condition in the selection lets in a recognisable name.
        Record(5, 15, 1, 0, 0, QStringLiteral("Андреев"));
        // Quote, semicolon, dashes and backslash all mean something in SQL and must come through
        // as plain text.
        Record(5, 15, 2, 0, 0, QStringLiteral("О'Брайен; --\\"));
        Record(5, 15, 3, 0, 30, QStringLiteral("ЧужойФилиал"));
        Record(5, 15, 4, 1, 0, QStringLiteral("ДругойТип"));
        Record(4, 15, 5, 0, 0, QStringLiteral("ДругойМесяц"));
        Record(5, 16, 1, 0, 0, QStringLiteral("ДругаяПачка"));
    }
    void Record(int month, int pack, int num, int type, int reg, const QString& family)
    {
        SvedMRecord({family, month, pack, num, type, reg, 2016});
    }
    // Saves pack 15 of May 2016 into a file of the temporary folder; the
    // file's text, and the name proposed in the save dialog.
    bool Save(QString& text, QString& proposed, int reg = 0, bool toChoose = true)
    {
        const QString path = dir_.filePath(QStringLiteral("выгрузка.XML"));
        // Without this, a refused save would read back the file of an earlier one.
        QFile::remove(path);
        dialogs_.Clear();
        // With no answer prepared, the save is expected to be refused before it asks for a file.
        if (toChoose)
            dialogs_.AnswerFile(path);
        const bool saved = SaveSzvmXml(2016, 5, 0, 15, 0, reg, QDate(2016, 5, 10), pars_);
        // The proposed name is taken from the recorded dialog calls; it keeps its old value when
        // no save dialog came up.
        for (const DialogCall& call : dialogs_.Calls())
            if (call.kind == DialogCall::Kind::SaveFile)
                proposed = QFileInfo(call.value).fileName();
        bytes_ = ReadFileBytes(path);
        text = QString::fromUtf8(bytes_);
        // After a refused save lint_ still holds the result of the last successful one.
        if (saved)
            lint_ = LintAgainstSchema(path, kSzvmSchema);
        return saved;
    }
    static QString Guid(const QString& text)
    {
        // Gives an empty string when no GUID is found, which is why the caller checks for 36
        // characters.
        return QRegularExpression(QStringLiteral("<АФ:GUID>([0-9A-F-]{36})</АФ:GUID>")).match(text).captured(1);
    }

    TIncSqlTStrings pars_;
    QTemporaryDir dir_;
    QByteArray bytes_;
    QString lint_;
};

TEST_F(SzvmXmlSaveTest, the_file_holds_the_packs_own_records_under_the_proposed_name)
{
    // The clock stands one day after the fill date, so the test tells them apart: the file name
    // must carry 20160510 and the time stamp 2016-05-11.
    const FixedToday clock(TDateTime::FromQDateTime(QDateTime(QDate(2016, 5, 11), QTime(9, 15, 0))));
    QString text, proposed;
    ASSERT_TRUE(Save(text, proposed)) << dialogs_.MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(lint_, QString());
    // Looked for in the raw bytes, because QString::fromUtf8 drops a leading byte-order mark.
    EXPECT_FALSE(bytes_.startsWith("\xEF\xBB\xBF"));
    // The trailing blank limits the count to opening tags with attributes, leaving out closing
    // tags and the enclosing list.
    EXPECT_EQ(text.count(QStringLiteral("<ЗЛ ")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("<УТ:Фамилия>О&apos;БРАЙЕН; --\\</УТ:Фамилия>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<РегНомер>075-012-000123</РегНомер>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<НаименованиеКраткое>ООО РОМАШКА</НаименованиеКраткое>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<АФ:ДатаВремя>2016-05-11T09:15:00+03:00</АФ:ДатаВремя>")));
    const QString guid = Guid(text);
    ASSERT_EQ(guid.size(), 36);
    EXPECT_EQ(proposed, QStringLiteral("ПФР-000015_СЗВ-М_20160510_") + guid + QStringLiteral(".XML"));

    QString again, proposedAgain;
    // The clock has not moved, so only the GUID can make the two names differ.
    ASSERT_TRUE(Save(again, proposedAgain));
    EXPECT_NE(Guid(again), guid);
    EXPECT_NE(proposedAgain, proposed);

    // The branch chosen in the list takes its own records of the pack.
    ASSERT_TRUE(Save(text, proposed, 30));
    EXPECT_EQ(text.count(QStringLiteral("<ЗЛ ")), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("ЧУЖОЙФИЛИАЛ")));
}

TEST_F(SzvmXmlSaveTest, the_registration_number_is_made_of_the_codes_when_it_is_empty)
{
    pars_.SetValue(QStringLiteral("Номер плательщика страховых взносов в ПР РФ(Рег номер ПФР)"), QString());
    EXPECT_EQ(SzvmRegNumber(pars_), QStringLiteral("075-012-000123"));
    // A number that is filled in wins over the codes and loses its outer blanks.
    pars_.SetValue(QStringLiteral("Номер плательщика страховых взносов в ПР РФ(Рег номер ПФР)"),
                   QStringLiteral(" 087-001-000777 "));
    EXPECT_EQ(SzvmRegNumber(pars_), QStringLiteral("087-001-000777"));
}

TEST_F(SzvmXmlSaveTest, missing_parameters_or_a_short_inn_and_kpp_write_no_file)
{
    struct Case {
        const char* name;
        const char* value;
        QString line;
    };
    // The second case has a КПП of eight characters: with a ten-digit ИНН that makes 18, one short
    // of the 19 required.
    const Case cases[] = {
        {"Код района для экспорта в ПФ", "",
         QStringLiteral("Для предоставления информации на магнитных носителях\r\nнеобходимо заполнить поле \"Код "
                        "района для экспорта в ПФ\" в параметрах предприятия")},
        {"Код причины постановки на учет", "16500100",
         QStringLiteral("Поля \"ИНН\" и \"КПП\" в параметрах предприятия должны в сумме давать 19 символов")},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const QString kept = EnterpriseValue(pars_, name);
        pars_.SetValue(name, QString::fromUtf8(c.value));
        QString text, proposed;
        EXPECT_FALSE(Save(text, proposed, 0, false)) << c.name;
        EXPECT_TRUE(text.isEmpty()) << c.name;
        EXPECT_TRUE(dialogs_.MessageTexts().join(u'\n').contains(c.line))
            << dialogs_.MessageTexts().join(u'|').toStdString();
        // Put back so that the next case fails for its own parameter and not for this one.
        pars_.SetValue(name, kept);
    }
}

} // namespace
