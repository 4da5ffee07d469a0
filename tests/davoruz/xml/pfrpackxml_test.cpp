/*
 * Pins down the XML file written for one pack, from its name and the parameter check to its bytes.
 * The database cases insert records, tie periods to them by the id that Record returns, and then
 * run Build for the bytes or SavePackXml for the whole path with dialogs. Refused input shows as
 * an empty result or false, with the reasons in a list of protocol lines. File naming, parameter
 * checks and address splitting are also called directly. Within a test pars_ holds the enterprise
 * settings and dialogs_ plays the clerk, so an answer has to be queued before the call that asks
 * for it.
 */
#include "libmain/util/protocol.h"
#include "tests/davoruz/xml/pfrpackfixture.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

namespace {

// Adds nothing to the shared fixture; the separate type gives these cases a suite name of their
// own.
class PfrPackXmlTest : public PfrPackTest {};

TEST_F(PfrPackXmlTest, a_pack_of_two_records_gives_the_stored_file_byte_for_byte_and_the_schema_accepts_it)
{
    // The arguments after the table are pack, number within the pack, surname and address; the
    // last two are extra columns and their values. The returned id is the key that Period needs.
    const int first =
        Record(QStringLiteral("IncIndSved"), 7, 1, QStringLiteral("Петрова"), kPfrTestAddress, "NakSum", "0");
    Period(QStringLiteral("IncISStag"), first, QStringLiteral("2026-04-01"), QStringLiteral("2026-05-15"), QString());
    Period(QStringLiteral("IncISStag"), first, QStringLiteral("2026-05-16"), QStringLiteral("2026-06-30"),
           QStringLiteral("ДЕКРЕТ"));
    // This record has no periods, and its address ends in an empty building and flat, so the
    // stored file covers the sparse shape of a record next to the full one.
    Record(QStringLiteral("IncIndSved"), 7, 2, QStringLiteral("Орлов"),
           QStringLiteral("643,101000,Москва г,,,,Арбат ул,7,,"));
    QStringList protocol;
    QString path;
    const QByteArray bytes = Build(Job(TPfrPackForm::Quarterly, 7, 2), protocol, &path);
    // Build gives empty bytes when it refuses a pack, so the protocol is printed here; going on
    // would only show a useless difference from the stored file.
    ASSERT_FALSE(bytes.isEmpty()) << protocol.join(u'\n').toStdString();
    const QByteArray golden =
        ReadFileBytes(TestSourceDir() + QStringLiteral("/tests/davoruz/xml/golden/pfrpack-szv61.xml"));
    ASSERT_FALSE(golden.isEmpty());
    // The comparison is made on raw bytes, so encoding, indentation and line ends all count.
    // Decoding is for the failure message alone.
    EXPECT_EQ(bytes, golden) << FromCp1251(bytes).toStdString();
    // An empty string means that the schema check had no complaints; otherwise the text it returns
    // appears in the failure.
    EXPECT_EQ(LintAgainstSchema(path, QStringLiteral("pfrpack-07.00.xsd")), QString());
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<"));
}

TEST_F(PfrPackXmlTest, the_file_name_carries_the_year_the_registration_number_and_the_pack_in_five_digits_at_least)
{
    // Five digits are a minimum and not a limit: 7 is padded to 00007, 99999 fits exactly, and
    // 123456 keeps its sixth digit instead of being cut.
    const struct {
        int pack;
        const char* name;
    } cases[] = {
        {7, "PFR-700-Y-2011-ORG-075-012-000123-DCK-00007-DPT-000000-DCK-00000.XML"},
        {123456, "PFR-700-Y-2011-ORG-075-012-000123-DCK-123456-DPT-000000-DCK-00000.XML"},
        {99999, "PFR-700-Y-2011-ORG-075-012-000123-DCK-99999-DPT-000000-DCK-00000.XML"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PfrPackFileName(2011, QStringLiteral("075-012-000123"), c.pack), QString::fromLatin1(c.name));
}

TEST_F(PfrPackXmlTest, the_taxpayer_number_and_reason_code_must_make_nineteen_characters_and_no_parameter_be_empty)
{
    const QString shortLine =
        QStringLiteral("Поля \"ИНН\" и \"КПП\" в параметрах предприятия должны в сумме давать 19 символов");
    // The lengths add up to 10+9=19 and 12+9=21 in the passing rows and to 10+8=18 in the short
    // one, so 19 acts as a lower bound. The last row is also too short, but an empty number is
    // reported as a missing parameter and not as a wrong length.
    const struct {
        const char* inn;
        const char* kpp;
        bool passes;
    } cases[] = {{"7701234567", "770101001", true},
                 {"770123456789", "770101001", true},
                 {"7701234567", "77010100", false},
                 {"", "770101001", false}};
    for (const auto& c : cases) {
        pars_.SetValue(kParInn, QString::fromLatin1(c.inn));
        pars_.SetValue(kParKpp, QString::fromLatin1(c.kpp));
        QStringList protocol;
        EXPECT_EQ(CheckPfrPackParameters(pars_, protocol), c.passes) << c.inn << " " << c.kpp;
        // The first character tells the two failures apart: it is zero for the empty number. Each
        // failure must give exactly one line, so the length complaint may not be added to the
        // missing one.
        if (!c.passes && *c.inn) {
            EXPECT_EQ(protocol, QStringList{shortLine});
        }
        if (!*c.inn) {
            EXPECT_EQ(protocol, QStringList{MissingParameterLine(kParInn)});
        }
    }
    // The loop's last row left the number empty. It has to be valid again, or the district would
    // not be the sole fault and the size check below would not isolate it.
    pars_.SetValue(kParInn, QStringLiteral("7701234567"));
    // Blanks count as an empty value.
    pars_.SetValue(kParPfrDistrict, QStringLiteral("  "));
    QStringList protocol;
    EXPECT_FALSE(CheckPfrPackParameters(pars_, protocol));
    ASSERT_EQ(protocol.size(), 1);
    EXPECT_TRUE(protocol.first().startsWith(
        QStringLiteral("Для предоставления информации на магнитных носителях\r\nнеобходимо заполнить поле ")));
    EXPECT_TRUE(protocol.first().contains(QStringLiteral("\"Код района для экспорта в ПФ\"")));

    // The clerk is told and no save dialog is offered.
    const int calls = static_cast<int>(dialogs_.Calls().size());
    EXPECT_FALSE(SavePackXml(2026, 1, 0, Job(TPfrPackForm::Quarterly, 7).Row, QDate(2026, 7, 10), pars_,
                             QStringLiteral("Davoruz")));
    // The count is exact: a file dialog before or after the message would make it two more calls.
    ASSERT_EQ(dialogs_.Calls().size(), calls + 1);
    EXPECT_EQ(dialogs_.Calls().last().kind, DialogCall::Kind::Message);
}

TEST_F(PfrPackXmlTest, the_address_text_is_split_into_its_places_and_numbers)
{
    // Names and Abbrs run in parallel, with the region at index 0 and the street at index 4. Both
    // parts come out in capitals.
    const TPfrAddress a = ParsePfrAddress(kPfrTestAddress);
    EXPECT_FALSE(a.Foreign);
    EXPECT_EQ(a.Index, QStringLiteral("123456"));
    EXPECT_EQ(a.Names[0] + u'/' + a.Abbrs[0], QStringLiteral("МОСКВА/Г"));
    EXPECT_EQ(a.Names[4] + u'/' + a.Abbrs[4], QStringLiteral("ТВЕРСКАЯ/УЛ"));
    // Fields 7, 8 and 9 of the address, counted from zero, are house, building and flat. A known
    // prefix, with a point or a blank, is replaced by the standard kind, and a bare number gets
    // the kind of its position. In "д5" nothing separates the prefix, so all of it stays as the
    // number Д5. An empty field has neither kind nor number, which reads as "/".
    const struct {
        const char* address;
        const char* house;
        const char* building;
        const char* flat;
    } numbers[] = {
        {",1,Москва г,,,,Тверская ул,Д.5,КОРП.2,КВ.15", "ДОМ/5", "КОРП/2", "КВ/15"},
        {",1,Москва г,,,,Тверская ул,5,2,15", "ДОМ/5", "КОРП/2", "КВ/15"},
        // As the import rebuilds an address.
        {",1,МОСКВА Г,,,,ТВЕРСКАЯ УЛ,ДОМ 5,КОРП 2,КВ 15", "ДОМ/5", "КОРП/2", "КВ/15"},
        // Everything after the ninth comma is the flat.
        {",1,Москва г,,,,Тверская ул,д5,,15,16", "ДОМ/Д5", "/", "КВ/15,16"},
    };
    for (const auto& c : numbers) {
        const TPfrAddress n = ParsePfrAddress(QString::fromUtf8(c.address));
        EXPECT_EQ(n.NumberAbbrs[0] + u'/' + n.Numbers[0], QString::fromUtf8(c.house)) << c.address;
        EXPECT_EQ(n.NumberAbbrs[1] + u'/' + n.Numbers[1], QString::fromUtf8(c.building)) << c.address;
        EXPECT_EQ(n.NumberAbbrs[2] + u'/' + n.Numbers[2], QString::fromUtf8(c.flat)) << c.address;
    }
    // The abbreviation is what follows the last blank. "Москва" has no blank and so no
    // abbreviation; "Тверская ул " ends in one, so the whole text becomes the name and the
    // abbreviation is empty.
    const TPfrAddress bare = ParsePfrAddress(QStringLiteral(",1,Москва,,,,Тверская ул ,,,"));
    EXPECT_EQ(bare.Names[0] + u'/' + bare.Abbrs[0], QStringLiteral("МОСКВА/"));
    EXPECT_EQ(bare.Names[4] + u'/' + bare.Abbrs[4], QStringLiteral("ТВЕРСКАЯ УЛ/"));
}

TEST_F(PfrPackXmlTest, an_address_abroad_is_empty_and_one_without_postcode_or_region_stops_the_file)
{
    // The flag is the expected return value, the lines are the expected protocol, and the element
    // is a fragment that must be in the XML. An address abroad counts as complete although its
    // element is empty. A missing postcode returns false, yet its empty element is still written.
    // A city does not make up for a missing region.
    const struct {
        const char* address;
        bool complete;
        QStringList lines;
        const char* element;
    } cases[] = {
        {"398,,Алматы,,,,Абая,1,,", true, {}, "<АдресЗЛ/>"},
        {",,Москва г,,,,Тверская ул,Д.5,,", false, {QStringLiteral("Не заполнен индекс")}, "<Индекс/>"},
        {",123456,,,Москва г,,,,,", false, {QStringLiteral("Не заполнен регион")}, "<Город>"},
        // Without a street there is no house, building or flat.
        {",123456,Москва г,,,,,Д.5,КОРП.2,КВ.15", true, {}, "</РоссийскийАдрес>"},
    };
    for (const auto& c : cases) {
        // A new document and protocol for each row keep one row's output from satisfying or
        // spoiling the checks of the next.
        TGovXmlDocument doc(QStringLiteral("Р"));
        QStringList protocol;
        EXPECT_EQ(AddPfrAddress(doc.Root().Add(QStringLiteral("АдресЗЛ")), QString::fromUtf8(c.address), protocol),
                  c.complete)
            << c.address;
        EXPECT_EQ(protocol, c.lines) << c.address;
        EXPECT_TRUE(doc.Text().contains(QString::fromUtf8(c.element))) << doc.Text().toStdString();
    }
    TGovXmlDocument noStreet(QStringLiteral("Р"));
    QStringList protocol;
    // The table can only ask for text that is present, so the absence of a house is checked apart.
    // The index is tied to the table: the row without a street has to stay fourth.
    AddPfrAddress(noStreet.Root().Add(QStringLiteral("АдресЗЛ")), QString::fromUtf8(cases[3].address), protocol);
    EXPECT_FALSE(noStreet.Text().contains(QStringLiteral("<Дом>")));

    Record(QStringLiteral("IncIndSved"), 3, 1, QStringLiteral("Без индекса"), QStringLiteral(",,Москва г,,,,,,,"));
    protocol.clear();
    EXPECT_TRUE(Build(Job(TPfrPackForm::Quarterly, 3), protocol).isEmpty());
    // The address's own complaint comes first. The block that names the record follows: a blank
    // line, the record's number, date, year and pack, the field at fault, a blank line and a rule.
    EXPECT_EQ(protocol, (QStringList{QStringLiteral("Не заполнен индекс"), QString(),
                                     QStringLiteral("ИС : №1 от 10.07.2026 за 2026 год пачка №3"),
                                     QStringLiteral("Не заполнен \"Адрес\""), QString(),
                                     QStringLiteral("-----------------------------")}));
}

TEST_F(PfrPackXmlTest, a_record_without_a_part_of_its_name_is_listed_and_no_file_is_written)
{
    Record(QStringLiteral("IncIndSved"), 4, 1, QStringLiteral("Полная"), kPfrTestAddress);
    const int gap = Record(QStringLiteral("IncIndSved"), 4, 2, QStringLiteral("Пустая"), kPfrTestAddress);
    // A single blank stands for a missing patronymic, so a test for an empty string alone would
    // let this record through.
    Exec(QStringLiteral("UPDATE IncIndSved SET iPatronymic=' ' WHERE ID=%1").arg(gap));
    QStringList lines;
    // The window is replaced by a function that keeps the lines. It holds a reference to a local
    // variable, so it must be taken out again before the test ends.
    SetProtocolWindow([&lines](const QStringList& shown) { lines = shown; });
    // With an answer waiting, a save dialog offered by mistake would lead to a real file, which
    // the last check would find.
    dialogs_.AnswerFile(dir_.filePath(QStringLiteral("pack.xml")));
    EXPECT_FALSE(SavePackXml(2026, 1, 0, Job(TPfrPackForm::Quarterly, 4).Row, QDate(2026, 7, 10), pars_,
                             QStringLiteral("Davoruz")));
    SetProtocolWindow({});
    // Record 1 is complete and does not appear; one faulty record is enough to stop the whole
    // pack.
    EXPECT_EQ(lines, (QStringList{QString(), QStringLiteral("ИС : №2 от 10.07.2026 за 2026 год пачка №4"),
                                  QStringLiteral("Не заполнен \"Отчество\""), QString(),
                                  QStringLiteral("-----------------------------")}));
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("pack.xml"))));
}

TEST_F(PfrPackXmlTest, old_records_without_quarter_or_branch_are_in_the_file_and_other_branches_or_kinds_are_not)
{
    const int old = Record(QStringLiteral("IncIndSved"), 5, 1, QStringLiteral("Старая"), kPfrTestAddress);
    // NULL in these three columns must be read as zero to match a job for quarter 0. A plain
    // comparison in SQL would drop the row, because NULL equals nothing.
    Exec(QStringLiteral("UPDATE IncIndSved SET Kvart=NULL, Reg=NULL, PackType=NULL WHERE ID=%1").arg(old));
    const int other = Record(QStringLiteral("IncIndSved"), 5, 2, QStringLiteral("Филиал"), kPfrTestAddress);
    // The quarter is set to the one asked for, so the branch is what keeps this record out;
    // likewise the pack kind for the next one.
    Exec(QStringLiteral("UPDATE IncIndSved SET Kvart=0, Reg=20 WHERE ID=%1").arg(other));
    const int corrective = Record(QStringLiteral("IncIndSved"), 5, 3, QStringLiteral("Поправка"), kPfrTestAddress);
    Exec(QStringLiteral("UPDATE IncIndSved SET Kvart=0, PackType=1 WHERE ID=%1").arg(corrective));
    TPfrPackJob job = Job(TPfrPackForm::Quarterly, 5);
    job.Quarter = 0;
    QStringList protocol;
    const QString text = FromCp1251(Build(job, protocol));
    // Surnames are written in capitals. Searching for them as they were entered would make the
    // negative checks pass whatever the file held.
    EXPECT_TRUE(text.contains(QStringLiteral("СТАРАЯ")));
    EXPECT_FALSE(text.contains(QStringLiteral("ФИЛИАЛ")));
    EXPECT_FALSE(text.contains(QStringLiteral("ПОПРАВКА")));
    // The inventory must count one document, so the records left out of the body are left out of
    // the count as well.
    EXPECT_TRUE(text.contains(QStringLiteral("<ТипДокумента>СВЕДЕНИЯ_О_СТРАХОВЫХ_ВЗНОСАХ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ"
                                             "</ТипДокумента>\r\n          <Количество>1</Количество>")));
    // A record without a branch belongs to branch 0 and must vanish once branch 20 is asked for.
    job.Reg = 20;
    protocol.clear();
    const QString branch = FromCp1251(Build(job, protocol));
    EXPECT_TRUE(branch.contains(QStringLiteral("ФИЛИАЛ")));
    EXPECT_FALSE(branch.contains(QStringLiteral("СТАРАЯ")));
}

TEST_F(PfrPackXmlTest, the_yearly_and_the_current_forms_write_their_own_elements_and_the_schema_accepts_them)
{
    const int yearly =
        Record(QStringLiteral("IncIndSved3"), 2, 1, QStringLiteral("Годовая"), QString(), "AllSum", "5000");
    // Month 2 is inserted before month 1, so the order in the file has to come from sorting. The
    // month sums 3000+2000 agree with the 5000 of the header. One arg call fills both places of
    // %1.
    Exec(QStringLiteral("INSERT INTO IncIndSvedLst3 (HdrCode, iMonth, AllSum, StrSum) VALUES (%1, 2, 3000, 2900),"
                        " (%1, 1, 2000, 1900)")
             .arg(yearly));
    QStringList protocol;
    QString path;
    const QString text3 = FromCp1251(Build(Job(TPfrPackForm::Yearly, 2, 1), protocol, &path));
    ASSERT_FALSE(text3.isEmpty()) << protocol.join(u'\n').toStdString();
    EXPECT_EQ(LintAgainstSchema(path, QStringLiteral("pfrpack-07.00.xsd")), QString());
    EXPECT_TRUE(text3.contains(QStringLiteral("<Месяц>1</Месяц>\r\n        <СуммаВыплатВсего>2000.00")));
    // indexOf gives -1 for absent text, which would satisfy this comparison; the check above has
    // already shown that month 1 is there.
    EXPECT_LT(text3.indexOf(QStringLiteral("<Месяц>1<")), text3.indexOf(QStringLiteral("<Месяц>2<")));
    EXPECT_TRUE(text3.contains(QStringLiteral("<ТипСтроки>МЕСЯЦ</ТипСтроки>")));
    EXPECT_TRUE(text3.contains(QStringLiteral("<ТипСтроки>ИТОГО ПО ПАЧКЕ</ТипСтроки>")));
    // This record was stored without an address, and the yearly form raises no complaint because
    // it has no such element.
    EXPECT_FALSE(text3.contains(QStringLiteral("АдресЗЛ")));

    const int withMonths = Record(QStringLiteral("IncIndSved4"), 2, 1, QStringLiteral("Помесячная"), QString(),
                                  "AllSum, BaseSum, NakSum", "9000, 8500, 15");
    // The month lines add up to the header: 3000+6000=9000 and 2800+5700=8500.
    Exec(QStringLiteral("INSERT INTO IncIndSvedLst4 (HdrCode, iMonth, AllSum, BaseSum) VALUES (%1, 4, 3000, 2800),"
                        " (%1, 5, 6000, 5700)")
             .arg(withMonths));
    Period(QStringLiteral("IncISStag4"), withMonths, QStringLiteral("2026-04-01"), QStringLiteral("2026-06-30"),
           QStringLiteral("ДЕТИ"));
    Record(QStringLiteral("IncIndSved4"), 2, 2, QStringLiteral("Безмесячная"), QString(), "AllSum, BaseSum", "1, 1");
    protocol.clear();
    const QString text4 = FromCp1251(Build(Job(TPfrPackForm::Current, 2, 2), protocol, &path));
    ASSERT_FALSE(text4.isEmpty()) << protocol.join(u'\n').toStdString();
    EXPECT_EQ(LintAgainstSchema(path, QStringLiteral("pfrpack-07.00.xsd")), QString());
    // The current form spells its line kinds МЕСЦ and ИТОГ where the yearly one has МЕСЯЦ and
    // ИТОГО ПО ПАЧКЕ. The two sets must not be merged.
    EXPECT_EQ(text4.count(QStringLiteral("<ТипСтроки>МЕСЦ</ТипСтроки>")), 2);
    // The inventory's total and the first record's.
    EXPECT_EQ(text4.count(QStringLiteral("<ТипСтроки>ИТОГ</ТипСтроки>")), 2);
    EXPECT_TRUE(text4.contains(QStringLiteral("<СуммаВыплатВсего>9000.00</СуммаВыплатВсего>")));
    EXPECT_TRUE(text4.contains(QStringLiteral("<ДекретДети>ДЕТИ</ДекретДети>")));
    // The record without month lines still holds its contributions.
    const QString second = text4.mid(text4.indexOf(QStringLiteral("БЕЗМЕСЯЧНАЯ")));
    EXPECT_FALSE(second.contains(QStringLiteral("СуммаВыплатИвознагражденийВпользуЗЛ")));
    EXPECT_TRUE(second.contains(QStringLiteral("<Начислено>1234.57</Начислено>")));
    EXPECT_TRUE(second.contains(QStringLiteral("<ДатаНачалаПериода>01.04.2026</ДатаНачалаПериода>")));
}

TEST_F(PfrPackXmlTest, the_file_goes_where_the_clerk_chose_and_a_cancel_writes_nothing)
{
    // The surname carries characters that are special to SQL or XML. In the file the apostrophe
    // becomes an entity, while the semicolon, dashes and backslash stay as they are.
    Record(QStringLiteral("IncIndSved"), 9, 1, QStringLiteral("О'Нил; --\\"), kPfrTestAddress);
    const QString path = dir_.filePath(QStringLiteral("PFR-пачка.XML"));
    dialogs_.AnswerFile(path);
    ASSERT_TRUE(SavePackXml(2026, 1, 0, Job(TPfrPackForm::Quarterly, 9, 1).Row, QDate(2026, 7, 10), pars_,
                            QStringLiteral("Davoruz")));
    ASSERT_EQ(dialogs_.Calls().size(), 1);
    // Only the end is compared, since the proposed value may begin with a folder. The year is the
    // one passed in, and pack 9 is padded to 00009.
    EXPECT_TRUE(dialogs_.Calls().first().value.endsWith(
        QStringLiteral("PFR-700-Y-2026-ORG-075-012-000123-DCK-00009-DPT-000000-DCK-00000.XML")));
    const QString text = FromCp1251(ReadFileBytes(path));
    // The file names itself by what the clerk chose and not by the name that was proposed.
    EXPECT_TRUE(text.contains(QStringLiteral("<ИмяФайла>PFR-пачка.XML</ИмяФайла>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<Фамилия>О&apos;НИЛ; --\\</Фамилия>")));
    EXPECT_EQ(LintAgainstSchema(path, QStringLiteral("pfrpack-07.00.xsd")), QString());
    // Cancelled: nothing.
    dialogs_.Clear();
    EXPECT_FALSE(SavePackXml(2026, 1, 0, Job(TPfrPackForm::Quarterly, 9, 1).Row, QDate(2026, 7, 10), pars_,
                             QStringLiteral("Davoruz")));
}

} // namespace
