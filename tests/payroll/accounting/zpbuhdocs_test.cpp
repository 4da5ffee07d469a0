/*
 * Runs the payroll document's accounting steps against a real database: choosing the configuration
 * row for a position, proposing a number, saving the header, filling the positions and making the
 * operations with their postings. Each test starts from the one document, category tree and
 * template that SetUp writes, adds its own configuration and positions by SQL, calls one step and
 * reads the tables back as text. Operations depend on positions, and postings on the template
 * named by the matched row, so tests of later steps insert the earlier results themselves.
 */
#include "payroll/accounting/zpbuhdocs.h"

#include "libmain/util/sqltext.h"
#include "platform/pg/pgconnection.h"
#include "tests/payroll/accounting/buhfixture.h"

#include <QThread>

#include <thread>

namespace {

// Document 1 (number 5 of 10 March 2023, month March 2023, place 2).
// Categories: group G (50) holds 45 and 51 and the sub-group S (55), which
// holds 56. Template 7 posts the whole sum from "ДБ" to "КР" and a tenth of
// it from 20 to 70.
class BuhDocsTest : public BuhDatabaseTest {
protected:
    void SetUp() override
    {
        BuhDatabaseTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO RefWithC (Code, Type, Shifr, Name, FlgGrp, Path) VALUES"
            " (50, 'kateg', 'G', 'Группа', '*', '\\'), (45, 'kateg', 'A', 'Рядовые', NULL, '\\G\\'),"
            " (51, 'kateg', 'B', 'Сержанты', NULL, '\\G\\'), (55, 'kateg', 'S', 'Подгруппа', '*', '\\G\\'),"
            " (56, 'kateg', 'C', 'Курсанты', NULL, '\\G\\S\\');"
            "INSERT INTO ZpBuhHdr (Id, NumDoc, DateReg, CalcMY, Place) VALUES (1, 5, '2023-03-10', '2023-03-01', 2);"
            "INSERT INTO buhhoper (Code, Plan_Id, Name) VALUES (7, 'ПЛАН', 'Начисление');"
            "INSERT INTO buhdoper (HCode, Deb, Cre, Sign, Value, Comm) VALUES (7, 'ДБ', 'КР', ' ', 0, 'Основная'),"
            " (7, '20', '70', '%', 10, 'Доля')"));
    }
    PgConnection& Mine() { return database_.Connection(); }
    // The default place is that of document 1. The workplace "01" is a separate value: it is the
    // one that ends up in the Place column of the operations.
    TBuhDocPosting Posting(int place = 2)
    {
        TBuhDocPosting p;
        p.Id = 1;
        p.PlanId = QStringLiteral("ПЛАН");
        p.WrkPlace = QStringLiteral("01");
        p.Login = QStringLiteral("kassir");
        p.CalcPlace = place;
        return p;
    }
    // In SQL a NULL joined by || makes the whole text NULL, and string_agg skips it. COALESCE
    // therefore writes "-" for a missing account or template, so that an operation without a
    // configuration row still shows up.
    QString Operations()
    {
        return Scalar(QStringLiteral(
            "SELECT string_agg(Doc.Table_Id || ':' || COALESCE(Deb,'-') || '/' || COALESCE(Cre,'-') || '/'"
            " || COALESCE(OperCode::text,'-') || '=' || SumDoc::numeric(19,2), ' ' ORDER BY Doc.Doc_Id)"
            " FROM BuhOperDoc Doc WHERE HTable_Id='ZpBuhHdr' AND HDoc_Id=1"));
    }
};

// --- the configuration's matching rule ---

struct MatchCase {
    // Becomes the last part of the test's name, so it must be unique and hold only ASCII letters,
    // digits and underscores.
    const char* name;
    // One or more bracketed rows for VALUES. A 0 stands for any value, and so does a NULL ClcID.
    // PostgreSQL takes a column's type from all the rows together, so a NULL ClcID needs a number
    // in another row: alone it would be typed as text.
    const char* rows;     // ZpCfgProv (Id, NuCode, Podr, Kat, Bud, GrpCode, ClcID, Place, Deb)
    // Bare values without brackets; the test puts the document before them and the sum 100 after.
    const char* position; // ZpBuhLst (NuCode, Podr, Kat, Bud, GrpCode, ClcID)
    int place;
    // The debit account of the row that must win, or "-" when none may match.
    const char* debit;
};

class ConfigurationMatch : public BuhDocsTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(ConfigurationMatch, each_position_takes_the_row_of_the_highest_priority)
{
    const MatchCase& c = GetParam();
    // The outer SELECT gives every configuration row the same credit account and template, so that
    // the debit account alone tells which row was taken.
    Exec(QStringLiteral("INSERT INTO ZpCfgProv (Id, NuCode, Podr, Kat, Bud, GrpCode, ClcID, Place, Deb, Cre, Oper)"
                        " SELECT Id, NuCode, Podr, Kat, Bud, GrpCode, ClcID, Place, Deb, '70', 7 FROM (VALUES ")
         + QString::fromUtf8(c.rows)
         + QStringLiteral(") v(Id, NuCode, Podr, Kat, Bud, GrpCode, ClcID, Place, Deb);"
                          "INSERT INTO ZpBuhLst (HdrCode, NuCode, Podr, Kat, Bud, GrpCode, ClcID, ResSum)"
                          " VALUES (1, ")
         + QString::fromUtf8(c.position) + QStringLiteral(", 100)"));
    // The result counts operations made, not rows matched: it is 1 even in the cases that expect
    // "-".
    EXPECT_EQ(MakeBuhDocOperations(Mine(), Posting(c.place)), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COALESCE(Deb,'-') FROM BuhOperDoc WHERE HDoc_Id=1")),
              QString::fromUtf8(c.debit));
}

// Each pair of rows isolates one rule. With category 45 the row for group 50 also matches, and the
// larger code must not win: the category's own row does. Category 51 lies directly in group 50 and
// takes its row, while 56 lies in the sub-group and takes none. For calculation 7 a row for 3 is
// out, a NULL row fits, and a row for 7 beats the NULL one. A ClcID of 0 and one of NULL rank
// alike, so key 4 wins over key 9 although it is written second.
const MatchCase kMatchCases[] = {
    {"code_beats_subdivision", "(1, 1, 0, 0, 0, 0, 0, 0, 'X'), (2, 0, 10, 0, 0, 0, 0, 0, 'Y')", "1, 10, 0, 0, 0, 0", 2,
     "X"},
    {"subdivision_beats_budget", "(1, 0, 0, 0, 3, 0, 0, 0, 'B'), (2, 0, 10, 0, 0, 0, 0, 0, 'S')", "1, 10, 0, 3, 0, 0",
     2, "S"},
    {"null_calculation_is_any", "(1, 0, 0, 0, 0, 0, NULL, 0, 'N'), (2, 0, 0, 0, 0, 0, 3, 0, 'T')", "1, 10, 0, 0, 0, 7",
     2, "N"},
    {"named_calculation_beats_null", "(1, 0, 0, 0, 0, 0, NULL, 0, 'N'), (2, 0, 0, 0, 0, 0, 7, 0, 'T')",
     "1, 10, 0, 0, 0, 7", 2, "T"},
    {"group_row_posts_its_category", "(1, 0, 0, 50, 0, 0, 0, 0, 'G')", "1, 0, 51, 0, 0, 0", 2, "G"},
    {"group_row_skips_deeper_groups", "(1, 0, 0, 50, 0, 0, 0, 0, 'G')", "1, 0, 56, 0, 0, 0", 2, "-"},
    {"category_beats_its_group_of_larger_code", "(1, 0, 0, 50, 0, 0, 0, 0, 'G'), (2, 0, 0, 45, 0, 0, 0, 0, 'C')",
     "1, 0, 45, 0, 0, 0", 2, "C"},
    {"group_beats_any_category", "(1, 0, 0, 0, 0, 0, 0, 0, 'Z'), (2, 0, 0, 50, 0, 0, 0, 0, 'G')", "1, 0, 45, 0, 0, 0",
     2, "G"},
    {"own_place_beats_any_place", "(1, 0, 0, 0, 0, 0, 0, 0, 'Z'), (2, 0, 0, 0, 0, 0, 0, 2, 'P')", "1, 0, 0, 0, 0, 0", 2,
     "P"},
    {"other_place_never_posts", "(1, 0, 0, 0, 0, 0, 0, 3, 'P')", "1, 0, 0, 0, 0, 0", 2, "-"},
    {"rows_alike_go_by_key", "(9, 1, 0, 0, 0, 0, 0, 0, 'L'), (4, 1, 0, 0, 0, 0, NULL, 0, 'F')", "1, 0, 0, 0, 0, 0", 2,
     "F"},
    {"nothing_matches", "(1, 2, 0, 0, 0, 0, 0, 0, 'X')", "1, 0, 0, 0, 0, 0", 2, "-"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ConfigurationMatch, ::testing::ValuesIn(kMatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BuhDocsTest, without_the_place_column_the_configuration_matches_without_a_place)
{
    // PostgreSQL refuses to drop a column that a policy refers to, so the policy has to go before
    // the column.
    Exec(QStringLiteral("DROP POLICY IF EXISTS lw_place ON ZpCfgProv;"
                        "ALTER TABLE ZpCfgProv DROP COLUMN Place;"
                        "INSERT INTO ZpCfgProv (NuCode, Deb, Cre, Oper) VALUES (1, '20', '70', 7);"
                        "INSERT INTO ZpBuhLst (HdrCode, NuCode, ResSum) VALUES (1, 1, 100)"));
    EXPECT_EQ(MakeBuhDocOperations(Mine(), Posting(0)), 1);
    EXPECT_EQ(Operations(), QStringLiteral("ZpBuhLst:20/70/7=100.00"));
}

// --- numbering ---

TEST_F(BuhDocsTest, the_number_proposed_follows_the_largest_of_the_year_without_the_document_itself)
{
    // The numbers 7 of 31 December and 0 of 1 January put both ends of the year to the test. In
    // the last case document 4 is stored under 2023 but asked about with a date in 2024: the date
    // passed in decides the year, and numbering starts again at 1.
    Exec(QStringLiteral("INSERT INTO ZpBuhHdr (Id, NumDoc, DateReg) VALUES (2, 7, '2023-12-31'), (3, 9, '2022-06-01'),"
                        " (4, 0, '2023-01-01')"));
    const struct {
        int id;
        TDateTime date;
        int expected;
    } cases[] = {
        {4, TDateTime::FromDate(2023, 1, 1), 8},   // 5 and 7 in 2023, 9 in 2022
        {2, TDateTime::FromDate(2023, 12, 31), 6}, // its own 7 is not counted
        {4, TDateTime::FromDate(2024, 2, 1), 1},   // none in 2024
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProposeBuhDocNumber(Mine(), c.id, c.date), c.expected) << c.id;
}

// --- saving the header ---

TEST_F(BuhDocsTest, a_saved_number_and_date_reach_the_postings_of_the_document_only)
{
    // The second posting differs from the first in the document's key and the third in its table,
    // so an update that looked at only one of the two would change a neighbour.
    Exec(QStringLiteral("INSERT INTO BUHPROV (HTable_Id, HDoc_Id, NumDoc, DateDoc) VALUES ('ZpBuhHdr', 1, '5',"
                        " '2023-03-10'), ('ZpBuhHdr', 2, '5', '2023-03-10'), ('LSHPVed', 1, '5', '2023-03-10')"));
    const auto postings = [this] {
        return Scalar(QStringLiteral("SELECT string_agg(btrim(NumDoc) || '/' || to_char(DateDoc, 'DD.MM.YYYY'), ' '"
                                     " ORDER BY KeyProv) FROM BUHPROV"));
    };
    TBuhDocHeader header{1, 0, TDateTime::FromDate(2023, 3, 10), TDateTime::FromDate(2023, 3, 1), 2};
    // The number and date after the header are those the document held before the save: 5 here,
    // then 0 in the next call, because this one stored 0. The last argument is the user, read back
    // below as UsrCode 3.
    ASSERT_TRUE(SaveBuhDocHeader(Mine(), header, 5, header.DateReg, 3));
    EXPECT_EQ(postings(), QStringLiteral("5/10.03.2023 5/10.03.2023 5/10.03.2023")) << "a number 0 is not carried";
    header.NumDoc = 12;
    header.DateReg = TDateTime::FromDate(2023, 4, 2);
    ASSERT_TRUE(SaveBuhDocHeader(Mine(), header, 0, TDateTime::FromDate(2023, 3, 10), 3));
    EXPECT_EQ(postings(), QStringLiteral("12/02.04.2023 5/10.03.2023 5/10.03.2023"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NumDoc || '/' || UsrCode || '/' || (ChgDate IS NOT NULL) FROM ZpBuhHdr"
                                    " WHERE Id=1")),
              QStringLiteral("12/3/true"));
    header.Id = 99;
    EXPECT_FALSE(SaveBuhDocHeader(Mine(), header, 0, TDateTime(), 3)) << "a document deleted meanwhile";
}

// --- filling the positions ---

TEST_F(BuhDocsTest, filling_folds_the_results_selected_by_the_viewers_condition)
{
    // The quote, backslash, semicolon and dashes must survive twice: as a stored name and inside
    // the condition that is placed into the filling statement.
    const QString name = QStringLiteral("О'Брайен \\ ; -- Ёж");
    Exec(QStringLiteral("INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place) VALUES (1, '1', ") + SqlStr(name)
         + QStringLiteral(
             ", 2), (2, '2', 'Петров', 2), (3, '3', 'Сидоров', 2);"
             "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID, Podr, Kat, Bud, GrpCode, Place)"
             " VALUES (1, 1, '2023-03-01', '2023-03-01', 100, 1, 10, 45, 3, 0, 2),"
             " (2, 1, '2023-03-01', '2023-02-01', 50.5, 1, 10, 45, 3, 0, 2),"
             " (1, 2, '2023-03-01', '2023-03-01', 30, 1, 10, 45, 3, 0, 2),"
             " (3, 1, '2023-03-01', '2023-03-01', 1000, 1, 10, 45, 3, 0, 2),"
             " (1, 1, '2023-02-01', '2023-02-01', 7, 1, 10, 45, 3, 0, 2),"
             " (1, 1, '2023-03-01', '2023-03-01', 9, 1, 10, 45, 3, 0, 5);"
             "INSERT INTO ZpBuhLst (HdrCode, NuCode, ResSum) VALUES (1, 99, 1), (2, 99, 1)"));
    // The viewer's own condition: the month, the place, and a filter on
    // the employees' names (emp.), as its filter writes it.
    const QString where = QStringLiteral("res.CalcMY=") + SqlDate(TDateTime::FromDate(2023, 3, 1))
                          + QStringLiteral(" AND res.Place=2 AND emp.Fio IN (") + SqlStr(name)
                          + QStringLiteral(", 'Петров')");
    // Code 1 folds two employees and two reported months: 100 + 50,5 = 150,50; code 2 keeps 30.
    // The other results fall out one by one: 1 000 by name, 7 by month, 9 by place. The old
    // position of code 99 is replaced, not added to.
    EXPECT_EQ(FillBuhDocPositions(Mine(), 1, where, 3, TDateTime::FromDate(2023, 4, 1)), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(NuCode || ':' || ResSum::numeric(19,2) || '/' || UsrCode || '/'"
                                    " || ChgDate::date, ' ' ORDER BY NuCode) FROM ZpBuhLst WHERE HdrCode=1")),
              QStringLiteral("1:150.50/3/2023-04-01 2:30.00/3/2023-04-01"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpBuhLst WHERE HdrCode=2")), QStringLiteral("1"))
        << "another document's positions stay";
    EXPECT_EQ(BuhDocPositionsStatus(Mine(), 1), QStringLiteral(" Кол-во записей: 2 Сумма: 180,50"));
}

// --- making the operations ---

TEST_F(BuhDocsTest, operations_are_one_per_position_also_when_made_twice)
{
    // Position 11 finds the row for code 1; position 12 has code 2 and finds none, but must still
    // get its operation. The operation of document 2 is there to show that clearing stops at the
    // document's own.
    Exec(QStringLiteral("INSERT INTO ZpCfgProv (NuCode, Deb, Cre, Oper) VALUES (1, '401.20', '302.11', 7);"
                        "INSERT INTO ZpBuhLst (Id, HdrCode, NuCode, ResSum) VALUES (11, 1, 1, 1000), (12, 1, 2, 30);"
                        "INSERT INTO BuhOperDoc (HTable_Id, HDoc_Id, SumDoc) VALUES ('ZpBuhHdr', 1, 5),"
                        " ('ZpBuhHdr', 2, 6)"));
    // The second run must give the same count and leave the same rows: operations and postings of
    // the first run are replaced.
    for (int run = 0; run < 2; ++run)
        EXPECT_EQ(MakeBuhDocOperations(Mine(), Posting()), 2);
    EXPECT_EQ(Operations(), QStringLiteral("ZpBuhLst:401.20/302.11/7=1000.00 ZpBuhLst:-/-/-=30.00"))
        << "a position without a configuration row keeps no accounts";
    // DISTINCT folds the operations to one text only if all agree. The document's date, 10 March,
    // goes to DateDoc, while DateReg takes the first day of its month of calculation.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(DISTINCT Plan_Id || Place || Shuser || NumDoc || DateDoc ||"
                                    " DateReg, ',') FROM BuhOperDoc WHERE HDoc_Id=1")),
              QStringLiteral("ПЛАН01kassir52023-03-102023-03-01"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM BuhOperDoc WHERE HDoc_Id=2")), QStringLiteral("1"));
    // The template's two lines for the position with a template.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Deb || '/' || Cre || '=' || SumPrv::numeric(19,2) || '/'"
                                    " || btrim(NumDoc) || '/' || Doc_Id || '/' || Table_Id, ' ' ORDER BY KeyProv)"
                                    " FROM BUHPROV WHERE HTable_Id='ZpBuhHdr' AND HDoc_Id=1")),
              QStringLiteral("401.20/302.11=1000.00/5/11/ZpBuhLst 20/70=100.00/5/11/ZpBuhLst"));
}

// The first run leaves one operation of 1 000 and two postings. The sum is then raised to 2 000
// and a trigger refuses every new posting, so the second run fails after the old rows had to make
// way. Only a rollback of the whole run brings back 1 000 and both postings; a partial one would
// show 2 000 or lose postings.
TEST_F(BuhDocsTest, a_failure_at_the_last_statement_leaves_the_earlier_operations)
{
    Exec(QStringLiteral("INSERT INTO ZpCfgProv (NuCode, Deb, Cre, Oper) VALUES (1, '401.20', '302.11', 7);"
                        "INSERT INTO ZpBuhLst (Id, HdrCode, NuCode, ResSum) VALUES (11, 1, 1, 1000)"));
    MakeBuhDocOperations(Mine(), Posting());
    const QString before = Operations();
    Exec(QStringLiteral(
        "UPDATE ZpBuhLst SET ResSum=2000;"
        "CREATE FUNCTION lwt_refuse() RETURNS trigger LANGUAGE plpgsql AS"
        " $$BEGIN RAISE EXCEPTION 'refused'; END$$;"
        "CREATE TRIGGER lwt_refuse BEFORE INSERT ON BUHPROV FOR EACH ROW EXECUTE FUNCTION lwt_refuse()"));
    EXPECT_ANY_THROW(MakeBuhDocOperations(Mine(), Posting()));
    EXPECT_EQ(Operations(), before);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM BUHPROV WHERE HDoc_Id=1")), QStringLiteral("2"));
}

TEST_F(BuhDocsTest, two_clerks_making_the_operations_at_once_leave_one_set)
{
    Exec(QStringLiteral("INSERT INTO ZpBuhLst (Id, HdrCode, NuCode, ResSum) VALUES (11, 1, 1, 1000)"));
    // A session of its own is needed: a row lock does not hold up the session that took it. Until
    // the join, this thread works through it alone and leaves the clerk's connection to the clerk.
    PgConnection& other = db_.Connection();
    other.Begin();
    other.Exec(QStringLiteral("SELECT Id FROM ZpBuhHdr WHERE Id=1 FOR UPDATE"));
    std::thread clerk([&] { MakeBuhDocOperations(Mine(), Posting()); });
    // Waits until the clerk's session shows a lock not yet granted, for at most 1 000 rounds of 10
    // ms, so that the insert below falls while the clerk is held up.
    for (int i = 0;
         i < 1000
         && other.Exec(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE NOT granted AND pid=%1").arg(database_.Spid))
                    .TextAt(0, 0)
                == QStringLiteral("0");
         ++i)
        QThread::msleep(10);
    // The other clerk's operations are committed while this one waits.
    other.Exec(QStringLiteral("INSERT INTO BuhOperDoc (HTable_Id, HDoc_Id, Table_Id, Doc_Id, SumDoc)"
                              " VALUES ('ZpBuhHdr', 1, 'ZpBuhLst', 11, 1000)"));
    other.Commit();
    clerk.join();
    // A run that cleared the old operations before waiting for the header would miss the row
    // committed meanwhile and leave two. The accounts are "-" because the test writes no
    // configuration.
    EXPECT_EQ(Operations(), QStringLiteral("ZpBuhLst:-/-/-=1000.00"));
}

} // namespace
