/*
 * Exports a registry to two dBase tables, with ExportImportDbf and ExportSberDbf, and reads them
 * back through the Python package dbfread, so that the writing code is not its own judge. The
 * tests compare the field layout and the records, the messages shown to the clerk, and what is on
 * disk after an export that was refused or failed. The mapping of document kinds by PassCode is
 * checked separately, without a database.
 */
#include "payroll/sheets/registryfiles/dbfregistry.h"
#include "tests/payroll/sheets/registryfiles/registryfixture.h"

#include <QFileInfo>

namespace {

// Every record of the file as the independent reader sees it: one line per
// record, "|" between the values, missing dates as "None".
QString ReadWithDbfread(const QString& path)
{
    // The tests rely on the order of this output: the encoding, one line with all field
    // descriptions, then the records. Strict decoding makes the script fail on bytes that the
    // table's code page cannot decode, where a lenient one would hide them.
    const QString script = QStringLiteral(
        "import sys, dbfread\n"
        "t = dbfread.DBF(sys.argv[1], char_decode_errors='strict')\n"
        "print(t.encoding)\n"
        "print(';'.join('%s %s %d %d' % (f.name, f.type, f.length, f.decimal_count) for f in t.fields))\n"
        "for r in t:\n"
        "    print('|'.join('None' if v is None else str(v) for v in r.values()))\n");
    // The path is passed as an argument and not built into the script, so its characters need no
    // Python quoting.
    return RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
}

class DbfFiles : public RegistryFixture {
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        // One employee gets a full card, one a card with only a number, and the third none.
        // Followed through: RefCode 1 leads to Shifr '21', which PassCode turns into 8. Address
        // parts are joined with commas and empty ones are skipped, so street, '1', '' and '5'
        // become "Тверская, 1, 5".
        Exec(QStringLiteral(
            "INSERT INTO subdivision (keysbd, name) VALUES (10, 'Бухгалтерия'), (11, 'Отдел кадров');"
            "DELETE FROM IncTypes; INSERT INTO IncTypes (IncKey, Shifr, Kind) VALUES (1, '21', 20), (2, '3', 20);"
            "INSERT INTO IncCards (iYear, MainSpr, MainCode, RefCode, DocNum, DocDate, DocDistr, BirthDay, Ind,"
            " CountryCode, RegCode, Rajon, City, NasPunkt, Street, BldNum, KorpNum, AprNum, Phone) VALUES"
            " (2011, 2, 501, 1, '45 01 123456', '2001-02-03', 'ОВД ''Центр''', '1970-04-05', '101000', '643',"
            "  '77', '', 'Москва', NULL, 'Тверская', '1', '', '5', '123-45-67'),"
            // A later card beyond the registry's year is not taken.
            " (2013, 2, 501, 2, 'новый', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
            "  NULL, NULL),"
            " (2012, 2, 503, 2, '12', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
            "  NULL, NULL)"));
    }
};

TEST_F(DbfFiles, import_dbf_has_the_dbase_header_and_fields_in_order)
{
    const QString path = FilePath(QStringLiteral("IMPORT.DBF"));
    ASSERT_TRUE(ExportImportDbf(database_.Connection(), kRegistry, path));
    const QByteArray bytes = ReadBytes(path);
    // Guards the two reads by index below; both lie within the first 32 bytes.
    ASSERT_GT(bytes.size(), 32);
    EXPECT_EQ(quint8(bytes[0]), 0x03);
    // The language driver names code page 866, the page of the text.
    EXPECT_EQ(quint8(bytes[29]), 0x26);
    const QStringList out = ReadWithDbfread(path).split(u'\n', Qt::SkipEmptyParts);
    // Two heading lines and three records; an assert, because the checks below index up to out[4].
    ASSERT_GE(out.size(), 5) << out.join(u'\n').toStdString();
    EXPECT_EQ(out[0], QStringLiteral("cp866"));
    EXPECT_EQ(out[1], QStringLiteral("TAB_N C 10 0;NAME C 70 0;SERNUM C 50 0;PASSCODE C 5 0;PDAT D 8 0;PWHR C 80 0;"
                                     "PGOROD C 80 0;OTDEL C 80 0;SUM_PAY N 12 2;BIRTHDAY D 8 0;POSTINDEX C 6 0;"
                                     "COUNTRY C 80 0;CITY C 80 0;STREET C 80 0;TEL C 30 0"));
    // In order of personnel number: 12, 3, 31. Missing dates stay empty.
    EXPECT_EQ(out[2],
              QStringLiteral("12|Иванов Иван Иванович|45 01 123456|8|2001-02-03|ОВД 'Центр'||Бухгалтерия|1500.0|"
                             "1970-04-05|101000|643|77, Москва|Тверская, 1, 5|123-45-67"));
    // No card leaves everything taken from it empty. Personnel numbers are ordered as text, which
    // puts "3" after "12".
    EXPECT_EQ(out[3], QStringLiteral("3|Петров Петр Петрович|||None|||Отдел кадров|300.0|None|||||"));
    // The document number is there but its code is empty: kind '3' has no counterpart in PassCode.
    EXPECT_EQ(out[4], QStringLiteral("31|Сидоров Сидор Сидорович|12||None|||Бухгалтерия|250.5|None|||||"));
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Экспорт завершен")});
}

TEST_F(DbfFiles, for_the_bank_refuses_an_open_registry)
{
    Exec(QStringLiteral("UPDATE ZpBankExportHdr SET IsClosed=0"));
    const QString path = FilePath(QStringLiteral("IMPORT.DBF"));
    EXPECT_FALSE(ExportImportDbf(database_.Connection(), kRegistry, path));
    // The refusal comes before the file is created, so not even an empty table is left behind.
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(DbfFiles, a_failing_query_leaves_the_older_file_whole)
{
    const QString path = FilePath(QStringLiteral("IMPORT.DBF"));
    ASSERT_TRUE(ExportImportDbf(database_.Connection(), kRegistry, path));
    const QByteArray before = ReadBytes(path);
    // The export reads the cards from this table, so renaming it makes the query fail while a good
    // file already stands at the path.
    Exec(QStringLiteral("ALTER TABLE IncCards RENAME TO IncCardsGone"));
    EXPECT_FALSE(ExportImportDbf(database_.Connection(), kRegistry, path));
    // Compared byte for byte: an export that opened its target before the data was at hand would
    // already have emptied it.
    EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(DbfFiles, the_sheet_shaped_table_reproduces_the_banks_form)
{
    // The doubled blank and the fourth word try how a full name is split into three fields; the
    // missing PPDate tries the payment order line.
    Exec(QStringLiteral("UPDATE ZpEmp SET Fio='Сидоров  Сидор Сидорович Младший' WHERE KeyEmp=3;"
                        "UPDATE ZpBankExportHdr SET PPDate=NULL"));
    TOrgRequisites org;
    org.Name = QStringLiteral("ООО Ромашка");
    org.Ogrn = QStringLiteral("1027700000000");
    org.Account = QStringLiteral("40702810000000000001");
    const QString path = FilePath(QStringLiteral("sb.dbf"));
    ASSERT_TRUE(ExportSberDbf(database_.Connection(), kRegistry, path, org));
    const QStringList out = ReadWithDbfread(path).split(u'\n', Qt::SkipEmptyParts);
    // The encoding and field lines, six lines of form heading, three employees and the total.
    ASSERT_EQ(out.size(), 2 + 6 + 3 + 1) << out.join(u'\n').toStdString();
    // Each field is text, sums included, which is why they read 1500 and not 1500.0 as in the
    // other table.
    EXPECT_EQ(out[1], QStringLiteral("A C 30 0;B C 30 0;C C 30 0;D C 30 0;E C 30 0;F C 30 0;G C 30 0"));
    const QStringList expected{
        QStringLiteral("Банк 044525225||||||"),
        // A missing payment order date is left empty.
        QStringLiteral("К платежному поручению №|118|от||||"),
        QStringLiteral("Зачисление|01|810||||"),
        QStringLiteral("Наименование, ОГРН, № банк.сче|ООО Ромашка,1027700000000|40702810000000000001||||"),
        QStringLiteral("По договору|Д-15|от|20.01.2011|||"),
        QStringLiteral("№ п/п|Номер счета|Фамилия|Имя|Отчество|Сумма|Примечание"),
        QStringLiteral("1|4081781000000001|Иванов|Иван|Иванович|1500|"),
        QStringLiteral("2||Петров|Петр|Петрович|300|"),
        // Two blanks give an empty word; the fourth word is dropped.
        QStringLiteral("3|4081781000000002|Сидоров||Сидор|250.5|"),
        QStringLiteral("|ИТОГО||||2050.5|"),
    };
    EXPECT_EQ(out.mid(2), expected);
}

TEST_F(DbfFiles, values_cut_to_their_fields_are_named_to_the_clerk)
{
    TOrgRequisites org;
    // 36 characters against a field of 30. The number that would follow is not set, so the full
    // value in the message ends with a comma.
    org.Name = QStringLiteral("Государственное бюджетное учреждение");
    ASSERT_TRUE(ExportSberDbf(database_.Connection(), kRegistry, FilePath(QStringLiteral("sb.dbf")), org));
    const QStringList messages = dialogs_.MessageTexts();
    // The warning comes first and the notice of completion second: a cut value is reported but
    // does not stop the export.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("запись 4, поле B: Государственное бюджетное учреждение,")))
        << messages[0].toStdString();
    // The form's own caption is cut by design and not reported.
    EXPECT_FALSE(messages[0].contains(QStringLiteral("поле A")));
    EXPECT_EQ(messages[1], QStringLiteral("Экспорт завершен"));
}

TEST_F(DbfFiles, characters_the_files_code_page_lacks_are_named_to_the_clerk_as_cuts_are)
{
    TOrgRequisites org;
    // Code page 866 has no angle quotes, so each of them is written as "?".
    org.Name = QStringLiteral("ООО «Ромашка»");
    const QString path = FilePath(QStringLiteral("sb.dbf"));
    ASSERT_TRUE(ExportSberDbf(database_.Connection(), kRegistry, path, org));
    const QStringList messages = dialogs_.MessageTexts();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("записаны как \"?\""))
                && messages[0].contains(QStringLiteral("«»")))
        << messages[0].toStdString();
    // The message shows the value as it was before the replacement, so the clerk can see what was
    // lost.
    EXPECT_TRUE(messages[0].contains(QStringLiteral("поле B: ООО «Ромашка»"))) << messages[0].toStdString();
    EXPECT_EQ(messages[1], QStringLiteral("Экспорт завершен"));
    EXPECT_TRUE(ReadWithDbfread(path).contains(QStringLiteral("ООО ?Ромашка?")));
}

TEST(PassCodes, map_the_document_kinds_the_bank_knows)
{
    // The kind is looked up, not carried over: "10" gives "3", while "3" itself gives an empty
    // code, as an empty kind does.
    const QList<std::pair<QString, QString>> cases{{"1", "1"},  {"2", "2"},  {"10", "3"}, {"4", "4"}, {"7", "5"},
                                                   {"26", "6"}, {"12", "7"}, {"21", "8"}, {"3", ""},  {"", ""}};
    for (const auto& [kind, pass] : cases)
        EXPECT_EQ(PassCode(kind), pass) << kind.toStdString();
}

} // namespace
