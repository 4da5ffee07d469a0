/*
 * Checks the delimited text files that are built from a list of packs: one file for each pack,
 * followed by a payment statement numbered 1. A test fills the fixture's database, describes the
 * packs with TextJob, builds through Files and reads the rows back through CsvRows. The pack list
 * and the SQL condition in the job are separate inputs and have to describe the same records. The
 * statement is worked out from the stored contributions and payments, so it appears even when the
 * list is empty. Refusals come back as an error text with no files.
 */
#include "davoruz/xml/pfrtextfile.h"
#include "tests/davoruz/xml/pfrpackfixture.h"

#include <gtest/gtest.h>

namespace {

// The 04.00 files of the quarterly packs of 2026, second quarter.
class PfrTextFileTest : public PfrPackTest {
protected:
    TPfrTextJob TextJob(const QList<TPfrTextPack>& packs) const
    {
        TPfrTextJob job;
        job.Form = TPfrPackForm::Quarterly;
        job.Year = 2026;
        // The condition uses the alias s for the record table. Quarters count from zero, so 1 is
        // the second quarter, and COALESCE lets old rows with NULL count as 0.
        job.Where = QStringLiteral("s.iYear=2026 AND COALESCE(s.Kvart,0)=1 AND COALESCE(s.Reg,0)=0");
        job.Packs = packs;
        job.FillDate = QDate(2026, 7, 10);
        job.ProgramName = QStringLiteral("Davoruz");
        return job;
    }
    QList<TPfrTextFile> Files(const TPfrTextJob& job)
    {
        QList<TPfrTextFile> files;
        QString error;
        // ASSERT cannot be used in a function that returns a value, so a failure is noted and the
        // test runs on. The list may then be shorter than the caller expects.
        EXPECT_TRUE(BuildPfrTextFiles(job, pars_, files, error)) << error.toStdString();
        return files;
    }
    // Parsed rows come back with their fields joined by a bar and the doubled quotes made single
    // again, so the positions in the tests count from zero after splitting at the bar.
    QStringList CsvRows(const QByteArray& bytes) { return PfrTextRows(bytes, dir_); }
};

TEST_F(PfrTextFileTest, the_file_name_is_the_padded_enterprise_code_and_the_pack_with_a_point_after_eight_characters)
{
    // The code is trimmed and padded to six digits, the pack to five, and the point goes in after
    // the eighth character of the two together. Code 123 and pack 2 give 000123 and 00002, hence
    // 00012300.002. Longer values are not cut: 7 and 123456 give 000007 and 123456, hence
    // 00000712.3456.
    const struct {
        const char* code;
        int pack;
        const char* name;
    } cases[] = {{"123", 2, "00012300.002"},
                 {"123", 1, "00012300.001"},
                 {"12345678", 15, "12345678.00015"},
                 {" 7 ", 123456, "00000712.3456"}};
    for (const auto& c : cases)
        EXPECT_EQ(PfrTextFileName(QString::fromLatin1(c.code), c.pack), QString::fromLatin1(c.name));
}

TEST_F(PfrTextFileTest, records_and_their_periods_are_written_in_capitals_in_code_page_866_with_quotes_doubled)
{
    Record(QStringLiteral("IncIndSved"), 2, 1, QStringLiteral("Без \"стажа\""), kPfrTestAddress);
    const int with = Record(QStringLiteral("IncIndSved"), 2, 2, QStringLiteral("Петрова"), kPfrTestAddress);
    // The later period is stored first, so the order of the rows checked below has to come from
    // sorting by date.
    Period(QStringLiteral("IncISStag"), with, QStringLiteral("2026-05-16"), QStringLiteral("2026-06-30"),
           QStringLiteral("Декрет"));
    Period(QStringLiteral("IncISStag"), with, QStringLiteral("2026-04-01"), QStringLiteral("2026-05-15"), QString());
    const QList<TPfrTextFile> files = Files(TextJob({{2, 2, 2, Currency::FromInt(2469), Currency(), Currency()}}));
    // The pack's file comes first and the statement last, although the statement has the lower
    // number.
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files.at(0).Name, QStringLiteral("00012300.002"));
    EXPECT_EQ(files.at(1).Name, QStringLiteral("00012300.001"));
    const QByteArray bytes = files.at(0).Bytes;
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // Four heading rows, two records and two periods make eight, each closed by a line end, the
    // last one included.
    EXPECT_EQ(bytes.count("\r\n"), 8);
    const QString text = FromOem866(bytes);
    EXPECT_FALSE(text.contains(QStringLiteral("Петрова")));
    const QStringList rows = CsvRows(bytes);
    ASSERT_EQ(rows.size(), 8) << text.toStdString();
    EXPECT_EQ(rows.at(0), QStringLiteral("ЗГЛВ|04.00|DAVORUZ|4.00.0"));
    EXPECT_EQ(rows.at(1), QStringLiteral("РБТД|РБТД|075-012-000123|7701234567|770101001|ГБОУ \"ШКОЛА № 5\" & <САД>"));
    EXPECT_EQ(rows.at(2).split(u'|').size(), 21);
    // The sum is the one given in the job. Adding up the two records would give 2469.14, not
    // 2469.00.
    EXPECT_TRUE(
        rows.at(2).startsWith(QStringLiteral("ПАЧК|2|ОПИСЬ|ОП61|10/07/2026|1|2026|НР|||ИСХД||0|0|0.00|0.00|2469.00")));
    EXPECT_EQ(rows.at(3), QStringLiteral("ТИПД|ИН41|2"));
    const QStringList first = rows.at(4).split(u'|');
    ASSERT_EQ(first.size(), 19) << rows.at(4).toStdString();
    EXPECT_EQ(first.at(3), QStringLiteral("БЕЗ \"СТАЖА\""));
    // The address has commas of its own and must still come back as one field. The leading comma
    // is kept, as it marks the empty country.
    EXPECT_EQ(first.at(7), QStringLiteral(",123456,МОСКВА Г,,,,ТВЕРСКАЯ УЛ,Д.5,КОРП.2,КВ.15"));
    EXPECT_EQ(first.at(8), QStringLiteral("1234.57"));
    EXPECT_EQ(first.at(11) + u' ' + first.at(12), QStringLiteral("01/04/2026 30/06/2026"));
    // A record with periods has one field more than one without, and that last field holds the
    // number of its periods.
    const QStringList second = rows.at(5).split(u'|');
    ASSERT_EQ(second.size(), 20);
    EXPECT_EQ(second.at(19), QStringLiteral("2"));
    EXPECT_EQ(second.at(17), QStringLiteral("10/07/2026"));
    // Periods by their start, numbered within the record.
    EXPECT_TRUE(rows.at(6).startsWith(QStringLiteral("СТАЖ|1|01/04/2026|15/05/2026|")));
    EXPECT_EQ(rows.at(7).split(u'|').size(), 18);
    EXPECT_EQ(rows.at(7).split(u'|').at(10), QStringLiteral("ДЕКРЕТ"));
}

TEST_F(PfrTextFileTest, two_records_of_one_number_keep_their_own_periods_and_other_branches_stay_out)
{
    // Both records have number 1 in pack 3, so only the id can tell whose period is whose.
    // Matching by number would give each record both periods, and ten rows instead of eight.
    const int a = Record(QStringLiteral("IncIndSved"), 3, 1, QStringLiteral("Первая"), kPfrTestAddress);
    const int b = Record(QStringLiteral("IncIndSved"), 3, 1, QStringLiteral("Вторая"), kPfrTestAddress);
    Period(QStringLiteral("IncISStag"), a, QStringLiteral("2026-04-01"), QStringLiteral("2026-04-30"), QString());
    Period(QStringLiteral("IncISStag"), b, QStringLiteral("2026-05-01"), QStringLiteral("2026-05-31"), QString());
    const int other = Record(QStringLiteral("IncIndSved"), 3, 2, QStringLiteral("Филиал"), kPfrTestAddress);
    Exec(QStringLiteral("UPDATE IncIndSved SET Reg=20 WHERE ID=%1").arg(other));
    const QStringList rows = CsvRows(Files(TextJob({{3, 2, 2, {}, {}, {}}})).at(0).Bytes);
    ASSERT_EQ(rows.size(), 8);
    EXPECT_TRUE(rows.at(4).contains(QStringLiteral("|ПЕРВАЯ|")));
    // Numbering starts again at 1 for each record.
    EXPECT_TRUE(rows.at(5).startsWith(QStringLiteral("СТАЖ|1|01/04/2026")));
    EXPECT_TRUE(rows.at(6).contains(QStringLiteral("|ВТОРАЯ|")));
    EXPECT_TRUE(rows.at(7).startsWith(QStringLiteral("СТАЖ|1|01/05/2026")));
}

// A pack spread over two branches is two rows of the list: one with
// periods (ИН41), one without (ИН42). No one row can speak for the records
// of both, so no file is written and the pack is named.
TEST_F(PfrTextFileTest, a_pack_in_two_rows_of_the_list_is_refused_by_its_number_and_no_file_is_written)
{
    const int here = Record(QStringLiteral("IncIndSved"), 3, 1, QStringLiteral("Здешняя"), kPfrTestAddress);
    Period(QStringLiteral("IncISStag"), here, QStringLiteral("2026-04-01"), QStringLiteral("2026-04-30"), QString());
    const int there = Record(QStringLiteral("IncIndSved"), 3, 2, QStringLiteral("Филиал"), kPfrTestAddress);
    Exec(QStringLiteral("UPDATE IncIndSved SET Reg=20 WHERE ID=%1").arg(there));
    Record(QStringLiteral("IncIndSved"), 4, 1, QStringLiteral("Другая"), kPfrTestAddress);
    TPfrTextJob job = TextJob({{3, 1, 1, Currency::FromInt(10), {}, {}},
                               {3, 1, 0, Currency::FromInt(20), {}, {}},
                               {4, 1, 0, Currency::FromInt(30), {}, {}}});
    // The branch is dropped from the condition, so the records of both branches are selected, as
    // the two rows for pack 3 imply.
    job.Where = QStringLiteral("s.iYear=2026 AND COALESCE(s.Kvart,0)=1");
    QList<TPfrTextFile> files;
    QString error;
    EXPECT_FALSE(BuildPfrTextFiles(job, pars_, files, error));
    EXPECT_EQ(error, QStringLiteral("Пачка №3 занимает в списке несколько строк: файл пачки не может описать их"
                                    " одной.\r\nПеренумеруйте пачки, чтобы у каждой строки был свой номер."));
    // Pack 4 has a row of its own and nothing against it, yet it gets no file either: one refused
    // pack stops them all.
    EXPECT_TRUE(files.isEmpty());

    // Once each row has its own number, every record line says what its
    // pack's type line says.
    Exec(QStringLiteral("UPDATE IncIndSved SET PackNum=5 WHERE ID=%1").arg(there));
    // TextJob brings back the condition on the branch, so the renumbered record of branch 20 is
    // neither listed nor read.
    const QList<TPfrTextFile> written = Files(TextJob({{3, 1, 1, {}, {}, {}}, {4, 1, 0, {}, {}, {}}}));
    // Two packs and the statement.
    ASSERT_EQ(written.size(), 3);
    for (int i = 0; i < 2; ++i) {
        const QStringList rows = CsvRows(written.at(i).Bytes);
        ASSERT_GE(rows.size(), 5);
        // The kind follows the third number of the list row: 1 period gives ИН41 for pack 3, and 0
        // gives ИН42 for pack 4.
        const QString kind = rows.at(3).split(u'|').value(1);
        EXPECT_EQ(kind, i == 0 ? QStringLiteral("ИН41") : QStringLiteral("ИН42"));
        EXPECT_EQ(rows.at(4).split(u'|').value(0), kind);
    }
}

TEST_F(PfrTextFileTest, the_statement_counts_the_debts_and_the_payments_of_the_year_and_is_never_overwritten)
{
    // The three sums are separate columns of the statement. Payments of type 1 count against the
    // first and those of type 2 against the second.
    Exec(QStringLiteral("INSERT INTO IncIndSved (iYear, Kvart, PackNum, Num, StrSum, NakSum, DopSum) VALUES"
                        " (2025, 0, 2, 1, 1000, 300, 0), (2026, 1, 2, 1, 500, 100, 0), (2026, 1, 3, 1, 500, 100, 0)"));
    Exec(QStringLiteral("INSERT INTO IncPay (RepMY, RegDate, PaySum, PayType) VALUES"
                        " (DATE '2025-12-01', DATE '2025-12-20', 400, 1),"   // paid in 2025 for 2025
                        " (DATE '2025-12-01', DATE '2026-01-15', 600, 1),"   // paid in 2026 for 2025
                        " (DATE '2026-04-01', DATE '2026-05-10', 250, 2),"   // paid in 2026 for 2026
                        " (DATE '2027-01-01', DATE '2026-12-25', 999, 1)")); // paid in 2026 for 2027
    // An empty list: the statement only.
    const QList<TPfrTextFile> files = Files(TextJob({}));
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files.at(0).Name, QStringLiteral("00012300.001"));
    const QStringList rows = CsvRows(files.at(0).Bytes);
    ASSERT_EQ(rows.size(), 10) << rows.join(u'\n').toStdString();
    EXPECT_EQ(rows.at(3), QStringLiteral("ТИПД|ВУПЛ|1"));
    const QStringList statement = rows.at(4).split(u'|');
    ASSERT_EQ(statement.size(), 25);
    // Contributions of 2026 are 500+500=1000 and 100+100=200.
    EXPECT_EQ(statement.mid(0, 12).join(u'|'), QStringLiteral("ВУПЛ|1|2026|31/12/2026|2|2|НР||М|1000.00|200.00|0.00"));
    // Three groups of three sums: debt at the start, paid in the year, debt at the end. The start
    // is 1000-400=600 and 300. The end is 600+1000-600=1000 and 300+200-250=250. The 999 paid in
    // advance for 2027 is in none of them.
    EXPECT_EQ(statement.mid(12, 9).join(u'|'),
              QStringLiteral("600.00|300.00|0.00|600.00|250.00|0.00|1000.00|250.00|0.00"));
    // The numbers of detail rows that follow: one of opening debt, two of payments and two of
    // closing debt.
    EXPECT_EQ(statement.mid(22).join(u'|'), QStringLiteral("1|2|2"));
    EXPECT_EQ(rows.at(5), QStringLiteral("ЗНЧЛ|2025|600.00|300.00|0.00"));
    EXPECT_EQ(rows.at(6), QStringLiteral("УПЛЧ|2025|600.00|0.00|0.00"));
    EXPECT_EQ(rows.at(7), QStringLiteral("УПЛЧ|2026|0.00|250.00|0.00"));
    EXPECT_EQ(rows.at(8), QStringLiteral("ЗКНЦ|2025|0.00|300.00|0.00"));
    // An overpayment stays as a negative debt, 200-250=-50, and lowers the total: 300-50=250.
    EXPECT_EQ(rows.at(9), QStringLiteral("ЗКНЦ|2026|1000.00|-50.00|0.00"));

    // A pack numbered 1 would take the statement's name.
    QList<TPfrTextFile> none;
    QString error;
    EXPECT_FALSE(BuildPfrTextFiles(TextJob({{1, 1, 0, {}, {}, {}}}), pars_, none, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Пачка №1 получила бы имя файла ведомости уплаты 00012300.001")));
}

TEST_F(PfrTextFileTest, a_missing_parameter_names_all_six_and_the_files_go_whole_into_the_chosen_folder)
{
    // One empty value is enough for the refusal, and the text lists all six settings without
    // saying which one is missing.
    pars_.SetValue(kParPfrEnterprise, QString());
    EXPECT_EQ(CheckPfrTextParameters(pars_),
              QStringLiteral("Невозможно создать файл.\r\nЗаполните в настройке предприятия следующие значения:\r\n"
                             "Код региона для экспорта в ПФ\r\nКод района для экспорта в ПФ\r\nКод предприятия для"
                             " экспорта в ПФ\r\nИнн\r\nКод причины постановки на учет\r\nНазвание полное\r\n"));
    pars_.SetValue(kParPfrEnterprise, QStringLiteral("123"));
    // An empty text means that the parameters are complete.
    EXPECT_EQ(CheckPfrTextParameters(pars_), QString());
    Record(QStringLiteral("IncIndSved"), 2, 1, QStringLiteral("Петрова"), kPfrTestAddress);
    const QString folder = dir_.filePath(QStringLiteral("ПФР"));
    dialogs_.AnswerFile(folder);
    EXPECT_TRUE(SavePfrTextFiles(TextJob({{2, 1, 0, {}, {}, {}}}), pars_));
    // The clerk picks a folder once and both files go into it under their own names, the statement
    // too, though it is not in the list.
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("00012300.002"))));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("00012300.001"))));
    EXPECT_EQ(dialogs_.Calls().first().kind, DialogCall::Kind::Folder);
}

} // namespace
