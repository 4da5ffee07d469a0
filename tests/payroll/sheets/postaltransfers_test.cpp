/*
 * Checks how postal transfer forms are split, filled, ordered and placed on paper, and the
 * database work behind a print run. The plain tests call functions that need no server. The
 * PostalTransferTest cases go to PostgreSQL: SetUp stores subdivisions and employees, FillPerLst
 * turns source rows into the temporary table PerLst, ReadPerLst reads it back in one of two
 * orders, and TearDown drops it. These calls share one connection, because a temporary table is
 * visible to its own session alone. The printing settings go another way, as a section of
 * ZpIniFile that is loaded and saved as a list.
 */
#include "payroll/sheets/postaltransfers.h"

#include "libmain/settings/sqltstrings.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"
#include "tests/payroll/lockwait.h"
#include "tests/payroll/paydatabase.h"

#include <thread>

namespace {

struct SplitCase {
    const char* address;
    const char* index;
    const char* rest;
};

class PostAddressSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(PostAddressSplit, takes_six_leading_digits_as_the_index)
{
    const SplitCase& c = GetParam();
    const TSplitAddress split = SplitPostAddress(QString::fromUtf8(c.address));
    EXPECT_EQ(split.Index, QString::fromUtf8(c.index)) << c.address;
    EXPECT_EQ(split.Rest, QString::fromUtf8(c.rest)) << c.address;
}

// Leading spaces are skipped, and one comma or space after the six digits goes with the index:
// "170001,г. Тверь" leaves "г. Тверь", while "123456, ул." keeps the space behind its comma. Six
// characters are not enough, they must be digits, so "12345 " and "+12345" give no index. Without
// an index the address comes back whole as the rest, even when a postcode stands at its end.
INSTANTIATE_TEST_SUITE_P(Addresses, PostAddressSplit,
                         ::testing::Values(SplitCase{"123456, ул. Речная, 5", "123456", " ул. Речная, 5"},
                                           SplitCase{"  170001 г. Тверь", "170001", "г. Тверь"},
                                           SplitCase{"170001,г. Тверь", "170001", "г. Тверь"},
                                           SplitCase{"12345 ул", "", "12345 ул"}, SplitCase{"12345", "", "12345"},
                                           SplitCase{"1234", "", "1234"}, SplitCase{"123456", "123456", ""},
                                           SplitCase{"+12345 ул", "", "+12345 ул"},
                                           SplitCase{"г. Тверь, 170001", "", "г. Тверь, 170001"},
                                           SplitCase{"", "", ""}));

TEST(PostFormCells, cut_the_text_to_the_cells_and_empty_the_rest)
{
    const QString account = QStringLiteral("4070281000000000000123");
    // The count is asserted first: joining the cells would hide a list that is too long but padded
    // with empty strings.
    const QStringList cells = TextCells(account, 20);
    ASSERT_EQ(cells.size(), 20);
    EXPECT_EQ(cells.join(QString()), account.left(20)) << "a 22-digit account keeps its first 20";
    // Eight characters for nine cells: the list still has nine entries, so a form can be drawn
    // cell by cell without checking the text's length.
    const QStringList bik = TextCells(QStringLiteral("04452522"), 9);
    EXPECT_EQ(bik.mid(0, 8).join(QString()), QStringLiteral("04452522"));
    EXPECT_EQ(bik.at(8), QString()) << "a БИК of 8 leaves the ninth cell empty";
}

// The steps of a plan written short: B begin, E end, P new page, L line,
// F0L front of record 0 on the left, K1R back of record 1 on the right,
// M:<text> a message.
QString Plan(bool twoUp, const TTransferPrintSettings& s, int records)
{
    QStringList out;
    for (const TPostPrintStep& step : PostPrintPlan(twoUp, s, records)) {
        // There is no default branch, so a step kind missing here would leave no trace in the
        // text; a new kind needs its own letter.
        switch (step.What) {
        case TPostPrintStep::BeginJob:
            out << QStringLiteral("B");
            break;
        case TPostPrintStep::EndJob:
            out << QStringLiteral("E");
            break;
        case TPostPrintStep::NewPage:
            out << QStringLiteral("P");
            break;
        case TPostPrintStep::Line:
            out << QStringLiteral("L");
            break;
        case TPostPrintStep::Message:
            out << QStringLiteral("M:") + step.Text;
            break;
        // Fronts and backs are the steps written with a record and a side, so they share one
        // branch: record 1, back, right gives "K1R".
        case TPostPrintStep::Front:
        case TPostPrintStep::Back:
            out << (step.What == TPostPrintStep::Front ? QStringLiteral("F") : QStringLiteral("K"))
                       + QString::number(step.Record) + (step.Right ? u'R' : u'L');
            break;
        }
    }
    // A plan without steps becomes an empty string, which is what the case with no records
    // expects.
    return out.join(u' ');
}

struct PlanCase {
    const char* name;
    bool twoUp;
    // 0 prints the fronts of the whole run and then the backs; 1 finishes both sides of one record
    // before starting the next.
    int order;
    bool noMessage;
    bool line;
    int records;
    const char* plan;
};

class PostPrintOrder : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PostPrintOrder, places_fronts_and_backs_as_the_sheets_are_turned)
{
    const PlanCase& c = GetParam();
    TTransferPrintSettings s;
    s.PrintOrder = c.order;
    s.NoMessage = c.noMessage;
    s.PrintDelimiter = c.line;
    EXPECT_EQ(Plan(c.twoUp, s, c.records), QString::fromUtf8(c.plan)) << c.name;
}

// An old-form sheet carries two records side by side, and turning it swaps the halves, so a front
// on the left has its back on the right. Three records go 0 left, 1 right, new page, 2 left, then
// 0 right, 1 left, new page, 2 right. The dividing line comes once a page, after its first form.
// The new form takes one record a page and stays on the left; its case with noMessage and line
// both set still has the message and gets no line. No records give no steps, not even an empty
// job.
INSTANTIATE_TEST_SUITE_P(
    Plans, PostPrintOrder,
    ::testing::Values(PlanCase{"old form, all fronts then all backs, odd count", true, 0, false, false, 3,
                               "B F0L F1R P F2L E M:Переверните листы B K0R K1L P K2R E"},
                      PlanCase{"the dividing line after each first form of a sheet", true, 0, false, true, 2,
                               "B F0L L F1R E M:Переверните листы B K0R L K1L E"},
                      PlanCase{"no message asked", true, 0, true, false, 1, "B F0L E B K0R E"},
                      PlanCase{"old form, document by document", true, 1, false, true, 2,
                               "B F0L L E M:Переверните лист B K0R L E B F1L L E M:Переверните лист B K1R L E"},
                      PlanCase{"document by document without the message", true, 1, true, false, 1, "B F0L E B K0R E"},
                      PlanCase{"new form, one side a sheet", false, 0, true, true, 3,
                               "B F0L P F1L P F2L E M:Переверните листы B K0L P K1L P K2L E"},
                      PlanCase{"new form, document by document", false, 1, false, false, 2,
                               "B F0L E M:Переверните листы B K0L E B F1L E M:Переверните листы B K1L E"},
                      PlanCase{"nothing to print", true, 0, false, true, 0, ""}));

TEST(PostFormPlaces, zero_offsets_put_the_right_form_and_the_line_at_mid_page)
{
    const int landscapeWidth = 6744;
    TTransferPrintSettings s;
    TPostFormPlaces p = PostFormPlaces(s, landscapeWidth);
    EXPECT_EQ(p.LeftX, 0);
    EXPECT_EQ(p.Y, 0);
    EXPECT_EQ(p.RightX, landscapeWidth / 2);
    EXPECT_EQ(p.LineX, landscapeWidth / 2);
    s.LMargin = 500;            // 5 mm
    s.TMargin = 1000;           // 10 mm
    s.CMargin = 250;            // 2.5 mm beyond the line
    s.CenterLineMargin = -2500; // an inch to the left
    // Offsets are in hundredths of a millimetre and are scaled by 0.24 here: 500 becomes 120 and
    // -2500 becomes -600. The line is counted from mid-page, 3372 - 600 = 2772, and the right form
    // from the line, 2772 + 60 = 2832, so moving the line carries the right form along.
    p = PostFormPlaces(s, landscapeWidth);
    EXPECT_EQ(p.LeftX, 120);
    EXPECT_EQ(p.Y, 240);
    EXPECT_EQ(p.LineX, landscapeWidth / 2 - 600);
    EXPECT_EQ(p.RightX, landscapeWidth / 2 - 600 + 60);
}

TEST(PostSender, bank_details_follow_the_name_unless_left_out)
{
    TPostSender s;
    s.Name = QStringLiteral("Школа № 5");
    s.Account = QStringLiteral("40702810000000000001");
    s.Bank = QStringLiteral("Отделение Тверь");
    s.Inn = QStringLiteral("6901000001");
    s.CorrAccount = QStringLiteral("30101810000000000679");
    s.Bik = QStringLiteral("042809679");
    EXPECT_EQ(PostSenderLine(s, false), QStringLiteral("Школа № 5 р/с 40702810000000000001 в Отделение Тверь"));
    EXPECT_EQ(PostSenderLine(s, true), QStringLiteral("Школа № 5"));
    // A copy is changed, because the full sender is needed again below. With no bank the joining
    // "в" has to go as well.
    TPostSender noBank = s;
    noBank.Bank.clear();
    EXPECT_EQ(PostSenderLine(noBank, false), QStringLiteral("Школа № 5 р/с 40702810000000000001"));
    // The new form keeps the sender's details in separate fields. Leaving out the bank details
    // empties the account and the bank name, while the INN, the correspondent account and the БИК
    // stay.
    const TPostSender newer = NewFormSender(s, true);
    EXPECT_TRUE(newer.Account.isEmpty());
    EXPECT_TRUE(newer.Bank.isEmpty());
    EXPECT_EQ(newer.Inn, s.Inn);
    EXPECT_EQ(newer.CorrAccount, s.CorrAccount);
    EXPECT_EQ(newer.Bik, s.Bik);
}

TEST(PostRegisterTexts, title_request_sender_and_words)
{
    EXPECT_EQ(RegisterTitle(0), QStringLiteral("Список №"));
    EXPECT_EQ(RegisterTitle(17), QStringLiteral("Список № 17"));
    // An empty number and a default TDateTime each mean "not given". Either part can stand alone,
    // and with neither the line is empty, without its heading. The day has two digits and the
    // month is in the genitive: "05 марта".
    EXPECT_EQ(RegisterRequestLine(QString(), TDateTime()), QString());
    EXPECT_EQ(RegisterRequestLine(QString(), TDateTime::FromDate(2024, 3, 5)),
              QStringLiteral("Заявка на кассовый расход от 05 марта 2024г."));
    EXPECT_EQ(RegisterRequestLine(QStringLiteral("12"), TDateTime()), QStringLiteral("Заявка на кассовый расход № 12"));
    EXPECT_EQ(RegisterRequestLine(QStringLiteral("12"), TDateTime::FromDate(2024, 12, 31)),
              QStringLiteral("Заявка на кассовый расход № 12 от 31 декабря 2024г."));
    EXPECT_EQ(RegisterSenderText(QString(), QString(), QStringLiteral("Школа № 5")), QStringLiteral("Школа № 5"));
    EXPECT_EQ(RegisterSenderText(QStringLiteral("6901000001"), QString(), QStringLiteral("Школа")),
              QStringLiteral("ИНН 6901000001 Школа"));
    EXPECT_EQ(RegisterSenderText(QStringLiteral("6901000001"), QStringLiteral("690101001"), QStringLiteral("Школа")),
              QStringLiteral("ИНН 6901000001 КПП 690101001 Школа"));
    // The words are masculine and begin with a capital: "Один" and "Два", not "Одна" and "Две".
    EXPECT_EQ(RegisterCountInWords(1), QStringLiteral("Один"));
    EXPECT_EQ(RegisterCountInWords(21), QStringLiteral("Двадцать один"));
    EXPECT_EQ(RegisterCountInWords(2), QStringLiteral("Два"));
    // A post of nothing but spaces counts as missing, and the second argument takes its place.
    EXPECT_EQ(RegisterSignPost(QStringLiteral("  "), QStringLiteral("Руководитель")), QStringLiteral("Руководитель"));
    // The name is trimmed before the slashes go round it; a blank name gives an empty string
    // rather than "//".
    EXPECT_EQ(RegisterSignName(QStringLiteral(" Иванов И. И. ")), QStringLiteral("/Иванов И. И./"));
    EXPECT_EQ(RegisterSignName(QStringLiteral(" ")), QString());
}

// The work table of a print run and the settings list on the real server.
class PostalTransferTest : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        Exec(QStringLiteral("INSERT INTO subdivision (keysbd, shifr, name, path) VALUES (1, '01', 'Цех 1', '\\'), (2, "
                            "'02', 'Аптека', '\\');"
                            "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Podr) VALUES (1, '7', 'Иванов Иван Иванович', 1),"
                            " (2, '3', 'Петров Петр Петрович', 2), (3, '1', 'Сидоров Сидор', 1);"));
    }
    void TearDown() override
    {
        // Dropped before the base class tears down, while the connection is still there to use.
        // The settings tests and the failing fill leave no work table, so the drop has to accept
        // its absence.
        DropPerLst(Mine());
        PayrollDatabaseTest::TearDown();
    }
    PgConnection& Mine() { return database_.Connection(); }
    // A source row with the fee, accrual and tax fixed at 5.5, 1000 and 130. NN of 1 marks a
    // position in these tests and 2 the totals row.
    static TPerLstSource Row(int nn, int emp, int podr, const QString& name, const QString& address, const char* perev)
    {
        TPerLstSource r;
        r.NN = nn;
        r.EmpCode = emp;
        r.Podr = podr;
        r.NameRec = name;
        r.Address = address;
        r.PostPerev = Currency::Parse(QString::fromLatin1(perev));
        r.PostSbor = Currency::Parse(QStringLiteral("5.5"));
        r.AllNach = Currency::Parse(QStringLiteral("1000"));
        r.NalogNaDoh = Currency::Parse(QStringLiteral("130"));
        return r;
    }
};

TEST_F(PostalTransferTest, the_work_table_takes_positions_only_and_keeps_their_texts)
{
    // A quote, a backslash, a semicolon and a comment mark would each break or alter a statement
    // that took the text unquoted.
    const QString odd = QStringLiteral("О'Брайен \\ ; -- Ёлкина");
    const QList<TPerLstSource> rows{Row(1, 1, 1, odd, QStringLiteral("123456, ул. ' ; --"), "100.25"),
                                    Row(2, 0, 0, QStringLiteral("ВСЕГО"), QString(), "999"),
                                    Row(1, 2, 2, QStringLiteral("Кузнецова"), QStringLiteral("г. Тверь"), "50"),
                                    Row(1, 3, 1, QStringLiteral("Смирнова"), QString(), "0.004")};
    EXPECT_EQ(FillPerLst(Mine(), rows), 3) << "the totals row is never printed";
    // With true the rows come in the order they were given, so index 1 is Кузнецова, the third
    // source row, once the totals row is left out.
    const QList<TPerLstRow> byId = ReadPerLst(Mine(), true);
    ASSERT_EQ(byId.size(), 3);
    EXPECT_EQ(byId[0].NameRec, odd);
    EXPECT_EQ(byId[0].Address, QStringLiteral("123456, ул. ' ; --"));
    EXPECT_EQ(byId[0].SumTrns.ToString(), Currency::Parse(QStringLiteral("100.25")).ToString());
    EXPECT_EQ(byId[0].SumPost.ToString(), Currency::Parse(QStringLiteral("5.5")).ToString());
    EXPECT_EQ(byId[0].SumNach.ToString(), Currency::Parse(QStringLiteral("1000")).ToString());
    EXPECT_EQ(byId[0].SumNal.ToString(), Currency::Parse(QStringLiteral("130")).ToString());
    EXPECT_EQ(byId[1].NameRec, QStringLiteral("Кузнецова"));
    // The forms go by subdivision name, then personnel number.
    QStringList names;
    // "Аптека" sorts before "Цех 1", so employee 2 is first; within "Цех 1" personnel number 1
    // goes before 7, which puts employee 3 before employee 1.
    for (const TPerLstRow& r : ReadPerLst(Mine(), false))
        names << r.NameRec;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Кузнецова"), QStringLiteral("Смирнова"), odd}));
    EXPECT_EQ(Mine()
                  .Exec(QStringLiteral("SELECT TabNum || '|' || FIO || '|' || Podr FROM PerLst WHERE EmpCode=1"))
                  .TextAt(0, 0),
              QStringLiteral("7|Иванов Иван Иванович|Цех 1"));
}

TEST_F(PostalTransferTest, a_failing_fill_leaves_no_work_table)
{
    // The fill needs the employee's personnel number, so renaming the column makes it fail inside
    // the server.
    Mine().Exec(QStringLiteral("ALTER TABLE ZpEmp RENAME COLUMN TabNum TO TabNumX"));
    EXPECT_ANY_THROW(FillPerLst(Mine(), {Row(1, 1, 1, QStringLiteral("Кузнецова"), QString(), "10")}));
    // Asked on the same connection, since pg_temp names the current session's own schema. The
    // query would itself fail if the fill had left its transaction open in the failed state.
    EXPECT_EQ(Mine().Exec(QStringLiteral("SELECT to_regclass('pg_temp.perlst') IS NULL")).TextAt(0, 0),
              QStringLiteral("t"));
}

TEST_F(PostalTransferTest, settings_read_numbers_and_count_anything_else_as_zero)
{
    Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value) VALUES"
                        " ('Печать перечислений', 'ОтступСлева', '150'),"
                        " ('Печать перечислений', 'ОтступСверху', 'abc'),"
                        " ('Печать перечислений', 'ОтступПоЦентру', '-20'),"
                        " ('Печать перечислений', 'БезСообщения', '1'),"
                        " ('Печать перечислений', 'БезБанковскихРеквизитов', '2'),"
                        " ('Печать перечислений', 'ПорядокПечати', '1'),"
                        " ('Печать перечислений', 'ПечатьРазделительнойЛинии', ' 1 ')"));
    // The loaded list is a temporary that dies at the end of this statement, so the settings must
    // hold their own values.
    const TTransferPrintSettings s = ReadTransferPrintSettings(*LoadTransferPrintList());
    EXPECT_EQ(s.LMargin, 150);
    EXPECT_EQ(s.TMargin, 0);
    EXPECT_EQ(s.CMargin, -20);
    EXPECT_EQ(s.CenterLineMargin, 0) << "a missing entry";
    EXPECT_TRUE(s.NoMessage);
    EXPECT_FALSE(s.NoBankAccount) << "only 1 sets a flag";
    EXPECT_EQ(s.PrintOrder, 1);
    EXPECT_TRUE(s.PrintDelimiter);
}

TEST_F(PostalTransferTest, two_clerks_saving_at_once_leave_one_whole_list)
{
    std::unique_ptr<TSqlTStrings> mine = LoadTransferPrintList();
    for (const QString& name : TransferPrintEntryNames())
        mine->SetValue(name, QStringLiteral("7"));
    PgConnection& other = db_.Connection();
    // The open transaction keeps the first clerk's lock and new rows uncommitted until the COMMIT
    // below, so the second save runs into unfinished work.
    other.Exec(QStringLiteral("BEGIN"));
    other.Exec(
        QStringLiteral("SELECT LwWorkLock('ZpIniFile.Печать перечислений');"
                       "DELETE FROM ZpIniFile WHERE Section='Печать перечислений';"
                       "INSERT INTO ZpIniFile (Section, Name, Value) VALUES"
                       " ('Печать перечислений', 'ОтступСлева', '1'), ('Печать перечислений', 'ОтступСверху', '1')"));
    // Read before the thread starts: from then on this connection is busy with the save and must
    // not be used from here.
    const int pid = Mine().Exec(QStringLiteral("SELECT pg_backend_pid()")).TextAt(0, 0).toInt();
    bool saved = false;
    std::thread clerk([&] { saved = SaveTransferPrintList(*mine); });
    WaitUntilBlocked(other, pid);
    other.Exec(QStringLiteral("COMMIT"));
    // The thread writes the result into saved, so it may be read only after the join.
    clerk.join();
    EXPECT_TRUE(saved);
    // Eight rows with 7 as both smallest and largest value prove the replacement. Had the first
    // clerk's two rows stayed beside them, the answer would be 10|1|7.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) || '|' || MIN(Value) || '|' || MAX(Value) FROM ZpIniFile"
                                    " WHERE Section='Печать перечислений'")),
              QStringLiteral("8|7|7"))
        << "the second clerk's whole list, nothing of the first left beside it";
}

} // namespace
