/*
 * Checks the XML files that ExportRsvXml writes for a quarter: one calculation file and a file for
 * each pack of personal records. A test inserts records, months or report lines, then calls Run,
 * which answers the save dialogs with names in a temporary folder. The results are judged by the
 * files left there, through the schema, text searches or a byte comparison, and by the messages
 * collected as the protocol. Records, requisites and CancelAt have to be set before Run. The last
 * test calls the name and number helpers directly, without a database.
 */
#include "davoruz/core/inccatalogue.h"
#include "davoruz/reports/rsvxml.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/sqltext.h"
#include "platform/codepage.h"
#include "tests/davoruz/certs/xmllint.h"
#include "tests/davoruz/incdatabase.h"
#include "tests/support/testpaths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One schema serves both kinds of file, the calculation file and the packs.
const QString kRsvSchema = QStringLiteral("rsv1-07.00.xsd");

// The enterprise's requisites, records of the quarter and a folder the save
// dialog answers with; each dialog gets the name it proposes.
class RsvXmlTest : public IncDatabaseTest {
protected:
    // The requisites are set in pars_ and not saved to the database. Run hands pars_ to the
    // export, so a test can change one value between two runs.
    void SetUp() override
    {
        IncDatabaseTest::SetUp();
        ASSERT_TRUE(LoadIncCatalogue());
        pars_.SetValue(QStringLiteral("Код региона для экспорта в ПФ"), QStringLiteral("016"));
        pars_.SetValue(QStringLiteral("Код района для экспорта в ПФ"), QStringLiteral("001"));
        pars_.SetValue(QStringLiteral("Код предприятия для экспорта в ПФ"), QStringLiteral("123456"));
        pars_.SetValue(QStringLiteral("Номер плательщика страховых взносов в ПР РФ(Рег номер ПФР)"),
                       QStringLiteral("016-001-123456"));
        // The tax number has 10 characters and the registration reason code 9, together the 19
        // that the export demands.
        pars_.SetValue(QStringLiteral("Инн"), QStringLiteral("1655000001"));
        pars_.SetValue(QStringLiteral("Код причины постановки на учет"), QStringLiteral("165501001"));
        pars_.SetValue(QStringLiteral("Название полное"), QStringLiteral("Гимназия № 5 \"Луч\""));
        pars_.SetValue(QStringLiteral("Название краткое"), QStringLiteral("Гимназия № 5"));
        pars_.SetValue(QStringLiteral("Организационно-правовая форма"), QStringLiteral("Бюджетное учреждение"));
        pars_.SetValue(QStringLiteral("ОКВЭД"), QStringLiteral("85.14"));
        pars_.SetValue(QStringLiteral("Телефон"), QStringLiteral("2-22-33"));
        // The two spaces after the surname must not produce an empty name part in the calculation
        // file.
        pars_.SetValue(QStringLiteral("Руководитель"), QStringLiteral("Сидорова  Анна Львовна"));
        ASSERT_TRUE(dir_.isValid());
    }
    void TearDown() override
    {
        FreeIncCatalogue();
        IncDatabaseTest::TearDown();
    }
    // A record of 2015; its key.
    int Record(int packNum, int num, const QString& family, const QString& stNom, int kvart = 0, int packType = 0)
    {
        // Year and sums are fixed, so the export has to be run for 2015. Kvart counts from zero: 0
        // goes with Run(1) and 3 with Run(4). The 638 is 22 percent of the 2900 base.
        return Int(
            QStringLiteral("INSERT INTO IncIndSved4 (iYear, Kvart, PackType, PackNum, Num, iFamily, iName,"
                           " iPatronymic, StNom, AllSumGod, BaseSumGod, StrSum, BegDate, EndDate)"
                           " VALUES (2015, %1, %2, %3, %4, %5, 'Анна', 'Ивановна', %6, 3000, 2900, 638,"
                           " '2015-01-01', '2015-03-31') RETURNING ID")
                .arg(SqlInt(kvart), SqlInt(packType), SqlInt(packNum), SqlInt(num), SqlStr(family), SqlStr(stNom)));
    }
    // The amounts are sent as quoted text and not through Currency, so the database receives
    // 100.005 with its third decimal.
    void Month(int record, int month, const char* all, const char* base, const char* prev)
    {
        Exec(QStringLiteral("INSERT INTO IncIndSvedLst4 (HdrCode, iMonth, AllSum, BaseSum, PrevSum)"
                            " VALUES (%1, %2, %3, %4, %5)")
                 .arg(SqlInt(record), SqlInt(month), SqlStr(QString::fromLatin1(all)),
                      SqlStr(QString::fromLatin1(base)), SqlStr(QString::fromLatin1(prev))));
    }
    // Sorted by name. The calculation file has a lower number than its packs, so it is at(0) and
    // the first pack is at(1); several tests rely on this.
    QStringList Files() const { return QDir(dir_.path()).entryList(QDir::Files, QDir::Name); }
    // The export writes Windows-1251, so the bytes are decoded before Cyrillic tags can be
    // searched for.
    QString FileText(const QString& name) const { return FromCp1251(ReadFileBytes(dir_.filePath(name))); }
    QStringList Protocol() const { return dialogs_.MessageTexts(); }

    // Belongs to the fixture, so every test starts from the requisites of SetUp.
    TSqlTStrings pars_{QStringLiteral("ZpIniFile"), QStringLiteral("Параметры предприятия")};
    // The folder and the files in it are removed when the fixture is destroyed.
    QTemporaryDir dir_;
};

// Runs the export answering every save dialog with the proposed name in the
// test's folder.
class ProposedNameDialogs final : public IDialogs {
public:
    // Keeps a reference to the inner dialogs, which must outlive this object.
    ProposedNameDialogs(IDialogs& inner, QString folder) : inner_(inner), folder_(std::move(folder)) {}
    // Messages are passed on to the inner dialogs, which is how they reach Protocol().
    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption) override
    {
        return inner_.MessageDlg(text, type, buttons, caption);
    }
    int MessageDlgDetailed(const QString& text, const QString& detail, TMsgDlgType type, TMsgDlgButtons buttons,
                           const QString& caption) override
    {
        return inner_.MessageDlgDetailed(text, detail, type, buttons, caption);
    }
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        return inner_.InputQuery(caption, prompt, value);
    }
    QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) override
    {
        return inner_.OpenFileName(caption, dir, filter);
    }
    QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) override
    {
        // The name is recorded before the cancel check, so Proposed.size() is the number of the
        // current dialog counted from 1. With CancelAt at 0 the two can never be equal. An empty
        // result stands for a cancelled dialog.
        Proposed << QFileInfo(dir).fileName();
        EXPECT_EQ(caption, QStringLiteral("Сохранить файл"));
        EXPECT_EQ(filter, QStringLiteral("Файлы экспорта (*.xml)"));
        if (CancelAt == Proposed.size())
            return QString();
        return QDir(folder_).filePath(QFileInfo(dir).fileName());
    }
    QString ChooseFolder(const QString& caption, const QString& dir) override
    {
        return inner_.ChooseFolder(caption, dir);
    }
    void Beep() override {}

    // File names in the order the dialogs came. The list is not cleared between runs, so CancelAt
    // counts over all runs of a test.
    QStringList Proposed;
    int CancelAt = 0; // the save dialog (from 1) that is cancelled; 0 none

private:
    IDialogs& inner_;
    QString folder_;
};

class RsvExportTest : public RsvXmlTest {
protected:
    bool Run(int quarter)
    {
        // The export is not given the dialogs as an argument; this scope puts names_ in place for
        // the length of the call.
        ScopedDialogs scoped(names_);
        return ExportRsvXml(2015, quarter, 0, QDate(2015, 4, 14), pars_, QStringLiteral("Даворуз"));
    }
    // dialogs_ and dir_ are members of base classes, so they are already constructed when names_
    // is initialised from them.
    ProposedNameDialogs names_{dialogs_, dir_.path()};
};

TEST_F(RsvExportTest, packs_are_numbered_from_the_lowest_pack_and_listed_in_the_calculation_file)
{
    // The lowest pack, 3, gives the calculation file 25103. The packs follow as 25104 and 25105
    // without a gap, although the second is stored as pack 7.
    const int first = Record(3, 1, QStringLiteral("Иванова"), QStringLiteral("112-233-445 95"));
    Month(first, 1, "1000", "1000", "0");
    Month(first, 2, "1000", "900", "100");
    // The same insurance number as in pack 3 is accepted here; repeating it within one pack is an
    // error, as a later test shows.
    Record(7, 1, QStringLiteral("Петрова"), QStringLiteral("112-233-445 95"));
    Record(7, 2, QStringLiteral("Сидорова"), QStringLiteral("123-456-789 64"));

    ASSERT_TRUE(Run(1)) << Protocol().join(u'\n').toStdString();
    const QString pack1 = QStringLiteral("PFR-700-Y-2015-ORG-016-001-123456-DCK-25104-DPT-000000-DCK-00000.XML");
    const QString pack2 = QStringLiteral("PFR-700-Y-2015-ORG-016-001-123456-DCK-25105-DPT-000000-DCK-00000.XML");
    const QString main = QStringLiteral("PFR-700-Y-2015-ORG-016-001-123456-DCK-25103-DPT-000000-DCK-00000.XML");
    // The dialogs ask for the packs first and the calculation file last, while the sorted folder
    // listing has the calculation file first.
    EXPECT_EQ(names_.Proposed, (QStringList{pack1, pack2, main}));
    ASSERT_EQ(Files(), (QStringList{main, pack1, pack2}));
    for (const QString& name : Files())
        EXPECT_EQ(LintAgainstSchema(dir_.filePath(name), kRsvSchema), QString()) << name.toStdString();

    const QString text = FileText(main);
    EXPECT_TRUE(text.contains(QStringLiteral("<КоличествоПачек>2</КоличествоПачек>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<ИмяФайла>") + pack2 + QStringLiteral("</ИмяФайла>")))
        << "the whole name, even past 70 characters";
    // One person in the first pack and two in the second.
    EXPECT_TRUE(text.contains(QStringLiteral("<КоличествоЗЛвПачке>3</КоличествоЗЛвПачке>")));
    // This is the manager from the requisites, in capitals. The patronymic tells her from the
    // record of the same surname and name, whose patronymic is Ивановна.
    EXPECT_TRUE(text.contains(QStringLiteral("<Фамилия>СИДОРОВА</Фамилия>\r\n"
                                             "        <Имя>АННА</Имя>\r\n"
                                             "        <Отчество>ЛЬВОВНА</Отчество>")));
    const QString packText = FileText(pack1);
    EXPECT_TRUE(packText.contains(QStringLiteral("<Основной>25104</Основной>")));
    // Code 402 is February, the second month of the quarter, whose 100 over the limit prints with
    // two decimals.
    EXPECT_TRUE(packText.contains(QStringLiteral("<КодСтроки>402</КодСтроки>")));
    EXPECT_TRUE(packText.contains(QStringLiteral("<ПревышающиеПредельную>100.00</ПревышающиеПредельную>")));
}

TEST_F(RsvExportTest, a_quarter_without_records_still_writes_the_calculation_file_numbered_25100)
{
    // No record has been inserted, so there is no pack number to start from and the number falls
    // back to 25100.
    ASSERT_TRUE(Run(2));
    const QString main = QStringLiteral("PFR-700-Y-2015-ORG-016-001-123456-DCK-25100-DPT-000000-DCK-00000.XML");
    ASSERT_EQ(Files(), QStringList{main});
    EXPECT_EQ(LintAgainstSchema(dir_.filePath(main), kRsvSchema), QString());
    const QString text = FileText(main);
    EXPECT_TRUE(text.contains(QStringLiteral("<КоличествоПачек>0</КоличествоПачек>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<КодОтчетногоПериода>06</КодОтчетногоПериода>")));
}

// The texts of every element of the name in the file, in order, as
// Python's own XML reader sees them.
QStringList ReadElements(const QString& path, const QString& name)
{
    // Path and element name are passed as arguments and not pasted into the script, so they need
    // no quoting.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, xml.etree.ElementTree as t\n"
                                 "for e in t.parse(sys.argv[1]).iter(sys.argv[2]):\n"
                                 "    sys.stdout.buffer.write(((e.text or '') + '\\n').encode('utf-8'))\n"),
                  path, name});
    // On failure the error text becomes the only list item, so the comparison in the test fails
    // and prints the reason.
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {QString::fromUtf8(python.readAllStandardError())};
    // Elements without text are dropped here, so the positions in the list count non-empty
    // elements only.
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Each month's count holds every person paid since January: three months of
// the same persons are those persons, never three times them.
TEST_F(RsvExportTest, the_head_counts_of_the_quarter_are_not_summed_over_its_months)
{
    // Three months with three keys make nine rows. Added up, the heads would be 9 and 6 instead of
    // 3 and 2.
    for (const char* month : {"2015-01-01", "2015-02-01", "2015-03-01"})
        for (const auto& [key, sum] : {std::pair{"AllCnt____", "3"}, {"AllCntPrev", "2"}, {"AllSum____", "1000"}})
            Exec(QStringLiteral("INSERT INTO IncRsvRptLst (IncCode, LstMY, LstSum) SELECT IncKey, %1, %2"
                                " FROM IncTypes WHERE Kind=%3 AND Shifr=%4")
                     .arg(SqlStr(QString::fromLatin1(month)), SqlStr(QString::fromLatin1(sum)), SqlInt(kIncKindRsvLine),
                          SqlStr(QString::fromLatin1(key))));
    ASSERT_TRUE(Run(1)) << Protocol().join(u'\n').toStdString();
    // Only report lines are stored and no personal records, so the calculation file is the only
    // one and stands at index 0.
    ASSERT_EQ(Files().size(), 1);
    const QString main = dir_.filePath(Files().at(0));
    EXPECT_EQ(LintAgainstSchema(main, kRsvSchema), QString());
    // Lines 207 and 208: the quarter, then months one to three.
    EXPECT_EQ(ReadElements(main, QStringLiteral("КоличествоЗЛ_Всего")),
              (QStringList{QStringLiteral("3"), QStringLiteral("2")}));
    EXPECT_EQ(ReadElements(main, QStringLiteral("КоличествоЗЛ_3месяц")),
              (QStringList{QStringLiteral("3"), QStringLiteral("2")}));
    EXPECT_EQ(ReadElements(main, QStringLiteral("КоличествоЗЛ")), QStringList{QStringLiteral("3")});
    // The first such element is the sum since the start of the year, 3 x 1000, printed with two
    // decimals.
    EXPECT_EQ(ReadElements(main, QStringLiteral("СуммаВсегоСначалаРасчетногоПериода")).value(0),
              QStringLiteral("3000.00"))
        << "money still adds up";
}

TEST_F(RsvExportTest, the_fourth_quarter_is_quarter_0_and_its_months_are_lines_401_to_403)
{
    // The stored quarter is 3, counted from zero, while the file must say 0 and the reporting
    // period 00.
    const int record = Record(5, 1, QStringLiteral("Иванова"), QStringLiteral("112-233-445 95"), 3);
    // September is stored as well, so that a month before the quarter is there to be left out;
    // October to December take codes 401 to 403.
    for (int month : {9, 10, 11, 12})
        Month(record, month, "500", "500", "0");
    ASSERT_TRUE(Run(4));
    ASSERT_EQ(Files().size(), 2);
    const QString pack = FileText(Files().at(1));
    EXPECT_TRUE(pack.contains(QStringLiteral("<Квартал>0</Квартал>")));
    for (int code : {401, 402, 403})
        EXPECT_TRUE(pack.contains(QStringLiteral("<КодСтроки>%1</КодСтроки>").arg(code))) << code;
    EXPECT_FALSE(pack.contains(QStringLiteral("<Месяц>4</Месяц>"))) << "September is not in the quarter";
    EXPECT_TRUE(FileText(Files().at(0)).contains(QStringLiteral("<КодОтчетногоПериода>00</КодОтчетногоПериода>")));
}

TEST_F(RsvExportTest, a_pack_file_is_written_byte_for_byte_as_the_fund_reads_it)
{
    // The surname holds an apostrophe, a backslash, a semicolon, dashes and angle brackets. It has
    // to survive the SQL literal on the way in and be escaped in the XML on the way out.
    const int record = Record(1, 1, QStringLiteral("О'Нил \\ ; -- <Ко>"), QStringLiteral("112-233-445 95"));
    Month(record, 2, "1234.5", "1234.5", "0");
    // The third decimal of 100.005 makes the rounding part of what the expected file fixes.
    // January has no month row at all.
    Month(record, 3, "1000", "900", "100.005");
    // Both rows use the same %1, which one arg() call fills in both places. The first period has
    // no condition code, the second has one.
    Exec(QStringLiteral("INSERT INTO IncISStag4 (HdrCode, BegDate, EndDate, CodUsl) VALUES"
                        " (%1, '2015-01-01', '2015-02-10', NULL), (%1, '2015-02-11', '2015-03-31', 'ДЕТИ')")
             .arg(SqlInt(record)));
    ASSERT_TRUE(Run(1));
    // Pack 1 gives the calculation file 25101, so the first pack file is 25102.
    const QString pack = QStringLiteral("PFR-700-Y-2015-ORG-016-001-123456-DCK-25102-DPT-000000-DCK-00000.XML");
    const QByteArray bytes = ReadFileBytes(dir_.filePath(pack));
    EXPECT_EQ(LintAgainstSchema(dir_.filePath(pack), kRsvSchema), QString());
    const QByteArray golden =
        ReadFileBytes(TestSourceDir() + QStringLiteral("/tests/davoruz/reports/golden/rsvpack.xml"));
    // Stops here if the expected file gave no bytes; comparing against nothing would only give a
    // long, unhelpful difference.
    ASSERT_FALSE(golden.isEmpty());
    // Hex text makes differences in encoding or line ends visible, while the added message shows
    // the decoded file for reading.
    EXPECT_EQ(QString::fromLatin1(bytes.toHex()), QString::fromLatin1(golden.toHex()))
        << FromCp1251(bytes).toStdString();
}

TEST_F(RsvExportTest, a_wrong_insurance_number_keeps_every_file_off_the_disk)
{
    Record(1, 1, QStringLiteral("Иванова"), QStringLiteral("112-233-445 95"));
    // The last two digits are a check number. Weighting the digits 112233445 by 9 down to 1 gives
    // 9+8+14+12+15+12+12+8+5 = 95, so 96 is wrong.
    Record(2, 1, QStringLiteral("Петрова"), QStringLiteral("112-233-445 96"));
    Record(2, 2, QStringLiteral("Сидорова"), QStringLiteral(""));
    EXPECT_FALSE(Run(1));
    // Pack 1 is correct by itself, yet an error in pack 2 must keep its file off the disk too.
    EXPECT_TRUE(Files().isEmpty()) << "the first pack's file is not left behind";
    const QString protocol = Protocol().join(u'\n');
    EXPECT_TRUE(protocol.contains(QStringLiteral("У \"Петрова Анна\" не верный страховой номер \"112-233-445 96\"")));
    // The empty number is reported as well, so checking goes on after the first wrong record.
    EXPECT_TRUE(protocol.contains(QStringLiteral("У \"Сидорова Анна\" не верный страховой номер \"\"")));
}

TEST_F(RsvExportTest, a_duplicate_insurance_number_in_a_pack_is_reported)
{
    Record(1, 1, QStringLiteral("Иванова"), QStringLiteral("112-233-445 95"));
    // The number is valid in itself; the export fails because it occurs twice in pack 1.
    Record(1, 2, QStringLiteral("Иванова"), QStringLiteral("112-233-445 95"));
    EXPECT_FALSE(Run(1));
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_TRUE(Protocol().join(u'\n').contains(QStringLiteral("Страховой номер 112-233-445 95 дублируется ")));
}

TEST_F(RsvExportTest, a_record_without_a_patronymic_is_named_with_its_pack)
{
    const int record = Record(4, 6, QStringLiteral("Иванова"), QStringLiteral("112-233-445 95"));
    // A patronymic of spaces counts as not filled in.
    Exec(QStringLiteral("UPDATE IncIndSved4 SET iPatronymic='  ' WHERE ID=") + SqlInt(record));
    EXPECT_FALSE(Run(1));
    const QString protocol = Protocol().join(u'\n');
    // The message is made of the record's number 6, the date given by Run, the year and pack 4.
    EXPECT_TRUE(protocol.contains(QStringLiteral("ИС : №6 от 14.04.2015 за 2015 год пачка №4")));
    EXPECT_TRUE(protocol.contains(QStringLiteral("Не заполнен \"Отчество\"")));
    EXPECT_FALSE(protocol.contains(QStringLiteral("Не заполнен \"Имя\"")));
}

TEST_F(RsvExportTest, a_pack_of_additional_records_holds_the_records_it_counts)
{
    // The last argument makes this a record of pack type 1. The count in the file and the number
    // of record elements must still agree.
    Record(1, 1, QStringLiteral("Иванова"), QStringLiteral("112-233-445 95"), 0, 1);
    ASSERT_TRUE(Run(1));
    const QString pack = FileText(Files().at(1));
    EXPECT_TRUE(pack.contains(QStringLiteral("<Количество>1</Количество>")));
    EXPECT_EQ(pack.count(QStringLiteral("<СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ>")), 1);
}

TEST_F(RsvExportTest, missing_requisites_or_a_cancelled_dialog_write_nothing)
{
    Record(1, 1, QStringLiteral("Иванова"), QStringLiteral("112-233-445 95"));
    // The pack's dialog has been answered with a path by then, but cancelling the second one must
    // still leave the folder empty.
    names_.CancelAt = 2; // the calculation file's dialog
    EXPECT_FALSE(Run(1));
    EXPECT_TRUE(Files().isEmpty());

    // Four characters with the ten of the tax number make 14, not 19.
    pars_.SetValue(QStringLiteral("Код причины постановки на учет"), QStringLiteral("1655"));
    names_.CancelAt = 0;
    EXPECT_FALSE(Run(1));
    EXPECT_TRUE(Protocol().join(u'\n').contains(
        QStringLiteral("Поля \"ИНН\" и \"КПП\" в параметрах предприятия должны в сумме давать 19 символов")));
    pars_.SetValue(QStringLiteral("Организационно-правовая форма"), QString());
    EXPECT_FALSE(Run(1));
    // The short code from the step above is still set, so the newest message is the one checked
    // for the legal form.
    EXPECT_TRUE(
        Protocol().last().contains(QStringLiteral("необходимо заполнить поле \"Организационно-правовая форма\"")));
    EXPECT_TRUE(Files().isEmpty());
}

TEST(RsvNames, the_manager_splits_into_surname_name_and_patronymic)
{
    // The result has three parts in every case, empty where nothing is known. Repeated spaces
    // count as one. A surname with initials is not split and stays whole in the first part.
    const struct {
        const char* manager;
        QStringList parts;
    } cases[] = {
        {"Сидорова  Анна   Львовна", {QStringLiteral("Сидорова"), QStringLiteral("Анна"), QStringLiteral("Львовна")}},
        {"Сидорова А.Л.", {QStringLiteral("Сидорова А.Л."), QString(), QString()}},
        {"Сидорова", {QStringLiteral("Сидорова"), QString(), QString()}},
        {"Сидорова Анна", {QStringLiteral("Сидорова"), QStringLiteral("Анна"), QString()}},
        {"", {QString(), QString(), QString()}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitRsvManager(QString::fromUtf8(c.manager)), c.parts) << c.manager;
    // Zero gives the base 25100, while a number already in that range comes back unchanged and
    // does not get the base added again.
    EXPECT_EQ(RsvNumberBase(0), 25100);
    EXPECT_EQ(RsvNumberBase(25107), 25107);
}

} // namespace
