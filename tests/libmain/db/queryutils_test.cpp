/*
 * Checks helper functions over two database sessions: finding and dropping tables, sharing a
 * temporary table, taking the next free code, searching field text and reading fields by name.
 * Tests usually prepare tables through admin, act through qa on session A or qb on session B, and
 * read the outcome through a result or a count made by admin. The tests of taking codes depend on
 * transactions: a taken code is guarded while the transaction that took it is open, and the race
 * tests run two such transactions on two threads to see that neither deadlocks.
 */
#include "libmain/db/queryutils.h"

#include "platform/variant.h"

#include "tests/libmain/db/twoconnections.h"

#include <QThread>

#include <atomic>
#include <thread>

namespace {

class QueryUtils : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        UseB();
    }
    int Count(PgConnection& c, const QString& sql) { return c.Exec(sql).ValueAt(0, 0).toInt(); }
};

TEST_F(QueryUtils, tells_permanent_and_session_temporary_tables_apart)
{
    admin.Exec(QStringLiteral("CREATE TABLE Perm (Code int, ShrName varchar(10) COLLATE ci)"));
    RunQueryLines(qa.get(), false, {QStringLiteral("CREATE TEMP TABLE tmp1 (X int)")});
    EXPECT_TRUE(TableExists(QStringLiteral("PERM")));
    EXPECT_TRUE(TableExists(QStringLiteral("perm"), QStringLiteral("B")));
    // The # picks the session's own temporary tables, whose server name has no #. It neither shows
    // A's table to B nor falls back to the permanent perm.
    EXPECT_TRUE(TableExists(QStringLiteral("#Tmp1")));
    EXPECT_FALSE(TableExists(QStringLiteral("#tmp1"), QStringLiteral("B")));
    EXPECT_FALSE(TableExists(QStringLiteral("#perm")));
    EXPECT_FALSE(TableExists(QStringLiteral("Nowhere")));
    EXPECT_FALSE(TableExists(QString()));
    EXPECT_FALSE(TableExists(QStringLiteral("perm"), QStringLiteral("NoSuchDatabase")));
    // The whole text is looked up as one name, quote included, so perm is still there on the next
    // line.
    EXPECT_FALSE(TableExists(QStringLiteral("x'); DROP TABLE perm; --")));
    EXPECT_TRUE(TableExists(QStringLiteral("perm")));

    QList<bool> exist(2);
    TablesExist({QStringLiteral("perm"), QStringLiteral("none")}, exist);
    EXPECT_EQ(exist, (QList<bool>{true, false}));
    QList<bool> shorter(1);
    try {
        TablesExist({QStringLiteral("perm"), QStringLiteral("none")}, shorter);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ошибка индексов в TablesExists"));
    }

    EXPECT_TRUE(ColumnExists(QStringLiteral("B"), QStringLiteral("Perm"), QStringLiteral("SHRNAME")));
    EXPECT_FALSE(ColumnExists(QStringLiteral("B"), QStringLiteral("Perm"), QStringLiteral("Comm")));
    EXPECT_FALSE(ColumnExists(QStringLiteral("B"), QStringLiteral("Nowhere"), QStringLiteral("Code")));
    EXPECT_TRUE(ColumnExists(QStringLiteral("A"), QStringLiteral("#tmp1"), QStringLiteral("x")));
}

TEST_F(QueryUtils, drops_tables_with_and_without_the_test)
{
    admin.Exec(QStringLiteral("CREATE TABLE Perm1 (X int); CREATE TABLE Perm2 (X int)"));
    RunQueryLines(qa.get(), false, {QStringLiteral("CREATE TEMP TABLE tmp1 (X int)")});
    // With the test, Missing is passed over in silence, and temporary and permanent tables may
    // share one list.
    EXPECT_TRUE(DropTables(QStringLiteral("#tmp1, Perm1, Missing"), true));
    EXPECT_FALSE(TableExists(QStringLiteral("#tmp1")));
    EXPECT_FALSE(TableExists(QStringLiteral("Perm1")));
    EXPECT_TRUE(dialogs.Calls().isEmpty());
    EXPECT_TRUE(errorWindow.isEmpty());

    EXPECT_FALSE(DropTables(QStringLiteral("Missing,Perm2"), false));
    EXPECT_EQ(errorWindow.size(), 1);
    EXPECT_TRUE(TableExists(QStringLiteral("Perm2"))); // the script stops at the first failure
    // A blank list answers false but adds no error: the count is still 1 at the end.
    EXPECT_FALSE(DropTables(QStringLiteral(" "), true));

    DropTable(qa.get(), QStringLiteral("Missing"));
    DropTable(qa.get(), QStringLiteral("Perm2"));
    EXPECT_FALSE(TableExists(QStringLiteral("Perm2")));
    EXPECT_EQ(errorWindow.size(), 1);
}

TEST_F(QueryUtils, keeps_rows_of_a_global_temporary_table_per_live_session)
{
    const QString cols = QStringLiteral("Val int");
    CreateGlobalTempTable(qa.get(), QStringLiteral("##Shared"), cols);
    CreateGlobalTempTable(qb.get(), QStringLiteral("##Shared"), cols);
    // The insert names Val alone, and the rows still carry the SpId of the inserting session,
    // which the count below relies on.
    RunQueryLines(qa.get(), false, {QStringLiteral("INSERT INTO Shared (Val) VALUES (1), (2)")});
    RunQueryLines(qb.get(), false, {QStringLiteral("INSERT INTO Shared (Val) VALUES (3)")});
    EXPECT_TRUE(TableExists(QStringLiteral("##Shared"), QStringLiteral("B")));
    EXPECT_EQ(Count(admin, QStringLiteral("SELECT count(*)::int FROM Shared WHERE SpId = %1").arg(a->Spid)), 2);

    EXPECT_TRUE(DropTables(QStringLiteral("##Shared"), true)); // A's rows only
    EXPECT_EQ(Count(admin, QStringLiteral("SELECT count(*)::int FROM Shared")), 1);

    RunQueryLines(qa.get(), false, {QStringLiteral("INSERT INTO Shared (Val) VALUES (4)")});
    qb.reset();
    const int pidB = b->Spid;
    b->Close();
    // The next call clears rows of ended sessions. Were B still listed as live, its row 3 would
    // stay beside A's 4 and the count would be 2.
    AwaitSessionEnd(pidB);
    CreateGlobalTempTable(qa.get(), QStringLiteral("##Shared"), cols);
    EXPECT_EQ(Count(admin, QStringLiteral("SELECT count(*)::int FROM Shared")), 1);
}

TEST_F(QueryUtils, gathers_the_session_list_of_the_running_programs)
{
    CreateProcInfoTable(qa.get(), QStringLiteral("#Procs"));
    RegisterProcInfo(qa.get(), QStringLiteral("#Procs"));
    RunQueryLines(qa.get(), true, {QStringLiteral("SELECT SpId, ID, loginame FROM Procs ORDER BY ID")});
    QList<int> pids;
    for (qa->First(); !qa->Eof(); qa->Next())
        pids << qa->FieldByName(QStringLiteral("SpId")).AsInteger();
    EXPECT_TRUE(pids.contains(a->Spid));
    EXPECT_TRUE(pids.contains(b->Spid));
    // Rows come ordered by ID, so ascending pids show that ID follows the order of SpId.
    EXPECT_TRUE(std::is_sorted(pids.begin(), pids.end()));
    EXPECT_FALSE(TableExists(QStringLiteral("#Procs"), QStringLiteral("B")));
}

struct MaxCodeCase {
    const char* name;
    const char* column;
    const char* order;
    const char* cond;
    bool numericOnly;
    // Leaves out 2147483647 itself as well as larger codes, so the next code still fits an int.
    bool belowMaxInt;
    qint64 next;
};

TEST_F(QueryUtils, get_max_code_reads_the_next_code_of_a_column)
{
    // Grp=1 holds '7' and '10': as text '7' is the larger and would give 8, as numbers 10 gives
    // 11. In Grp=2 the limit removes 2147483647 and the digits test the rest, so the answer is 1;
    // without the limit it is 2147483648, which needs qint64.
    admin.Exec(
        QStringLiteral("CREATE TABLE Codes (Id int, Shifr varchar(20) COLLATE ci, Grp int, Amount numeric(19,4));"
                       "INSERT INTO Codes VALUES (1, '7', 1, 2.5), (2, '10', 1, 7.9), (3, 'A1', 2, NULL),"
                       " (4, '-3', 2, NULL), (5, '1,5', 2, NULL), (6, '1.5', 2, NULL), (7, '2147483647', 2, NULL),"
                       " (8, ' 12 ', 3, NULL), (9, '99', 3, NULL), (NULL, '5', 4, NULL);"
                       "CREATE TABLE Empty (Id int)"));
    // With an order column the last row decides, not the maximum: by Grp the last row is that of
    // Grp 4, whose Id is NULL, so the next code is 1 although Id goes up to 9. Amount has the
    // maximum 7.9, cut to 7, so 8 follows; rounding would give 9.
    const MaxCodeCase cases[] = {
        {"numeric text order, not text order", "Shifr", "", "Grp=1", true, true, 11},
        {"letters, signs, commas, points and big codes skipped", "Shifr", "", "Grp=2", true, true, 1},
        {"big codes count without the limit", "Shifr", "", "Grp=2", true, false, 2147483648},
        {"blanks around digits", "Shifr", "", "Grp=3", true, true, 100},
        {"integer column", "Id", "", "", false, false, 10},
        {"by order column: the last row's value", "Id", "Shifr", "Grp=3", false, false, 10},
        {"null order values come last", "Id", "Grp", "", false, false, 1},
        {"fractions cut toward zero", "Amount", "", "", false, false, 8},
        {"no rows", "Id", "", "Grp=99", false, false, 1},
    };
    for (const MaxCodeCase& c : cases)
        EXPECT_EQ(GetMaxCode(qa.get(), QStringLiteral("Codes"), QString::fromUtf8(c.column), QString::fromUtf8(c.order),
                             QString::fromUtf8(c.cond), c.numericOnly, c.belowMaxInt),
                  c.next)
            << c.name;
    EXPECT_EQ(GetMaxCode(qa.get(), QStringLiteral("Empty"), QStringLiteral("Id"), {}, {}, false, false), 1);
}

TEST_F(QueryUtils, get_max_code_passes_an_error_on_instead_of_answering_one)
{
    admin.Exec(QStringLiteral("CREATE TABLE Codes (Shifr varchar(20) COLLATE ci); INSERT INTO Codes VALUES ('A1')"));
    EXPECT_THROW(GetMaxCode(qa.get(), QStringLiteral("Missing"), QStringLiteral("Id"), {}, {}, false, false),
                 EQueryException);
    // Without the digits test 'A1' cannot be read as a number. Answering 1 here would pass for an
    // empty table and could repeat a code in use.
    EXPECT_THROW(GetMaxCode(qa.get(), QStringLiteral("Codes"), QStringLiteral("Shifr"), {}, {}, false, false),
                 EQueryException);
}

TEST_F(QueryUtils, two_sessions_taking_next_codes_never_get_the_same)
{
    admin.Exec(QStringLiteral("CREATE TABLE Docs (Code int PRIMARY KEY)"));
    // No transaction is open yet, and without one nothing would hold the code until the insert.
    EXPECT_THROW(TakeNextCode(qa.get(), QStringLiteral("Docs"), QStringLiteral("Code"), {}, {}, false, false),
                 Exception);

    PgTransaction ta(a->Connection());
    const qint64 first = TakeNextCode(qa.get(), QStringLiteral("Docs"), QStringLiteral("Code"), {}, {}, false, false);
    EXPECT_EQ(first, 1);
    // The row is not committed, so B cannot see it and would compute 1 as well if it did not wait.
    RunQueryLines(qa.get(), false, {QStringLiteral("INSERT INTO Docs VALUES (%1)").arg(first)});
    {
        // while A's transaction runs, B waits for the code instead of reading the same MAX
        PgTransaction tb(b->Connection());
        // Ends B's wait with an error after 200 ms, where it would otherwise block on A for good.
        // SET LOCAL lasts for this transaction alone, so the later one waits normally.
        RunQueryLines(qb.get(), false, {QStringLiteral("SET LOCAL lock_timeout = '200ms'")});
        EXPECT_THROW(TakeNextCode(qb.get(), QStringLiteral("DOCS"), QStringLiteral("Code"), {}, {}, false, false),
                     EQueryException);
    }
    ta.Commit();
    PgTransaction tb(b->Connection());
    EXPECT_EQ(TakeNextCode(qb.get(), QStringLiteral("Docs"), QStringLiteral("Code"), {}, {}, false, false), 2);
    tb.Commit();
}

// Two users' transactions that each take next codes after doing something
// else first. A step "code T" takes the next code of T and inserts a row
// with it; any other step is a statement. A's first step runs, then B runs
// all of its steps until it finishes or waits for a lock, then A goes on.
struct CodeRace {
    const char* name;
    std::vector<const char*> a;
    std::vector<const char*> b;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name with a failure
// instead of the bytes of the struct.
void PrintTo(const CodeRace& c, std::ostream* os)
{
    *os << c.name;
}

class NextCodeRace : public QueryUtils, public ::testing::WithParamInterface<CodeRace> {
protected:
    void SetUp() override
    {
        QueryUtils::SetUp();
        // Codes 1 and 2 exist to be updated or deleted, and 3 stays as the maximum. Other is
        // empty, so its first code is 1. The primary keys turn a repeated code into an error of
        // the insert.
        admin.Exec(QStringLiteral("CREATE SCHEMA acc;"
                                  "CREATE TABLE Docs (Code int PRIMARY KEY, Note text);"
                                  "CREATE TABLE Other (Code int PRIMARY KEY, Note text);"
                                  "CREATE TABLE acc.Ledger (Code int PRIMARY KEY, Note text);"
                                  "INSERT INTO Docs VALUES (1), (2), (3);"
                                  "INSERT INTO acc.Ledger VALUES (1), (2), (3)"));
    }

    // Runs the steps in a transaction of the query's connection; the first
    // error ends it and is returned.
    static QString Run(TLwQuery& q, const std::vector<const char*>& steps, size_t from, size_t to)
    {
        try {
            for (size_t i = from; i < to; ++i) {
                const QString step = QString::fromLatin1(steps[i]);
                if (step.startsWith(QLatin1String("code "))) {
                    const QString table = step.mid(5);
                    const qint64 code = TakeNextCode(&q, table, QStringLiteral("Code"), {}, {}, false, false);
                    RunQueryLines(&q, false,
                                  {QStringLiteral("INSERT INTO %1 (Code) VALUES (%2)").arg(table).arg(code)});
                } else {
                    RunQueryLines(&q, false, {step});
                }
            }
        } catch (const Exception& e) {
            // Returned as text because steps also run on a std::thread, where an exception leaving
            // the thread function would end the program.
            return e.Message();
        }
        return QString();
    }
};

TEST_P(NextCodeRace, no_taker_deadlocks_whatever_its_transaction_did_before)
{
    const CodeRace& race = GetParam();
    a->StartTransaction();
    // A must hold the locks of its first step before B starts, or the two might simply run one
    // after the other.
    ASSERT_EQ(Run(*qa, race.a, 0, 1), QString());

    QString errorB;
    // The polling loop reads this while B's thread writes it, hence atomic. errorB is plain and is
    // read after the join.
    std::atomic<bool> doneB{false};
    std::thread threadB([&] {
        b->StartTransaction();
        errorB = Run(*qb, race.b, 0, race.b.size());
        try {
            errorB.isEmpty() ? b->Commit() : b->Rollback();
        } catch (const Exception& e) {
            errorB = e.Message();
        }
        doneB = true;
    });
    // B is either through or waits for a lock that A holds.
    const int pidB = b->Spid;
    // Waits 1500 times 20 ms, about 30 seconds, at most. admin asks the server, since a and b are
    // busy with their own transactions.
    for (int i = 0; i < 1500 && !doneB; ++i) {
        if (admin.ExecParams(QStringLiteral("SELECT wait_event_type FROM pg_stat_activity WHERE pid = $1"), {pidB})
                .TextAt(0, 0)
            == QLatin1String("Lock"))
            break;
        QThread::msleep(20);
    }
    QString errorA;
    std::thread threadA([&] {
        errorA = Run(*qa, race.a, 1, race.a.size());
        try {
            // Either ending releases A's locks, and B may be waiting for them, so its join can
            // return after this.
            errorA.isEmpty() ? a->Commit() : a->Rollback();
        } catch (const Exception& e) {
            errorA = e.Message();
        }
    });
    threadA.join();
    threadB.join();
    // In a deadlock the server aborts one of the two transactions, and its message would show up
    // here.
    EXPECT_EQ(errorA, QString());
    EXPECT_EQ(errorB, QString());
    // Rows minus distinct codes is the number of repeats, so 0 means no code was given twice.
    for (const char* table : {"Docs", "Other", "acc.Ledger"})
        EXPECT_EQ(
            Count(admin, QStringLiteral("SELECT count(*) - count(DISTINCT Code) FROM %1").arg(QLatin1String(table))),
            0);
}

// Where the sides change rows first, they take different ones, 1 and 2, and do not collide there;
// but both then hold a table lock for writing, and a stronger table lock asked for by each would
// deadlock. The third case crosses the order of the tables: A has taken a code of Other and wants
// Docs, while B starts with Docs and goes on to Other.
INSTANTIATE_TEST_SUITE_P(Transactions, NextCodeRace,
                         ::testing::Values(CodeRace{"updated_a_row_of_the_table_first",
                                                    {"UPDATE Docs SET Note = 'a' WHERE Code = 1", "code Docs"},
                                                    {"UPDATE Docs SET Note = 'b' WHERE Code = 2", "code Docs"}},
                                           CodeRace{"deleted_a_row_of_the_table_first",
                                                    {"DELETE FROM Docs WHERE Code = 1", "code Docs"},
                                                    {"DELETE FROM Docs WHERE Code = 2", "code Docs"}},
                                           CodeRace{"took_codes_of_two_tables_in_opposite_orders",
                                                    {"code Other", "code Docs"},
                                                    {"code Docs", "code Other"}},
                                           CodeRace{
                                               "schema_qualified_table",
                                               {"UPDATE acc.Ledger SET Note = 'a' WHERE Code = 1", "code acc.Ledger"},
                                               {"UPDATE acc.Ledger SET Note = 'b' WHERE Code = 2", "code acc.Ledger"}}),
                         [](const ::testing::TestParamInfo<CodeRace>& info) { return std::string(info.param.name); });

TEST_F(QueryUtils, locates_field_text_forward_backward_and_from_the_first_row)
{
    RunQueryLines(qa.get(), true,
                  {QStringLiteral("SELECT * FROM (VALUES (1, 'Иванов', 'A'), (2, 'Петров', 'B'), (3, 'Иваненко', 'C'))"
                                  " v(Id, Family, Note) ORDER BY Id")});
    struct Case {
        const char* text;
        int startRow;
        // 0 searches on after the current row, 1 from the first row, 2 backward from the row
        // before the current one.
        int direction;
        int mode;
        bool found;
        int row;
        const char* field;
    };
    const Case cases[] = {
        {"иван", 1, 1, 0, true, 1, "family"}, // direction 1 tests the first row itself
        {"иван", 1, 0, 0, true, 3, "family"}, // forward starts after the current row
        {"иван", 3, 2, 0, true, 1, "family"}, // backward
        {"ров", 1, 0, 3, true, 2, "family"},  // ends with
        {"c", 1, 0, 2, true, 3, "note"},      // equals, on the second field
        {"Сидоров", 2, 0, 1, false, 2, ""},   // not found: back where it stood
        {"", 2, 1, 0, false, 2, ""},
    };
    for (const Case& c : cases) {
        qa->First();
        qa->MoveBy(c.startRow - 1);
        QString field;
        // Missing is no column of the result and is passed over. The false ignores letter case,
        // while the call after the loop passes true and finds no иван among the capitalised names.
        EXPECT_EQ(LocateFieldText(QString::fromUtf8(c.text), QStringLiteral("Missing;Family;Note"), *qa, c.direction,
                                  c.mode, false, field),
                  c.found)
            << c.text;
        EXPECT_EQ(qa->RecNo(), c.row) << c.text;
        EXPECT_EQ(field, QString::fromUtf8(c.field)) << c.text;
    }
    // The last text is kept in upper case, and the empty search that ran after it did not replace
    // it.
    EXPECT_EQ(LastFindText(), QStringLiteral("СИДОРОВ"));

    QString field;
    EXPECT_FALSE(LocateFieldText(QStringLiteral("иван"), QStringLiteral("Family"), *qa, 1, 0, true, field));
}

TEST_F(QueryUtils, reads_field_values_by_a_list_of_names)
{
    RunQueryLines(qa.get(), true, {QStringLiteral("SELECT 1 AS A, 'x'::text AS B, NULL::int AS C")});
    EXPECT_TRUE(VarIsNull(DataSetFieldValues(*qa, QStringLiteral(" ; "), QStringLiteral(";"))));
    // One name gives the bare value, several give a list in the order of the names.
    EXPECT_EQ(DataSetFieldValues(*qa, QStringLiteral(" b "), QStringLiteral(";")), QVariant(QStringLiteral("x")));
    EXPECT_EQ(DataSetFieldValues(*qa, QStringLiteral("B; A"), QStringLiteral(";")).toList().size(), 2);
    EXPECT_EQ(DataSetFieldValues(*qa, QStringLiteral("B; A"), QStringLiteral(";")).toList().at(1).toInt(), 1);
    EXPECT_THROW(DataSetFieldValues(*qa, QStringLiteral("A;Z"), QStringLiteral(";")), Exception);
    EXPECT_EQ(FieldListByNames(*qa, QStringLiteral("C, a")).at(1).Index(), 0);
    EXPECT_TRUE(HasRecords(qa.get()));
    qa->Close();
    EXPECT_FALSE(HasRecords(qa.get()));
    EXPECT_FALSE(HasRecords(nullptr));
}

TEST(NextCodeTexts, write_the_numeric_condition_and_the_name_expression)
{
    // btrim lets blanks around the digits pass, the + refuses an empty text and the anchors refuse
    // '-3' or '1,5'. The COLLATE replaces the column's own collation for the match.
    EXPECT_EQ(NumericCodeCond(QStringLiteral("Shifr")),
              QStringLiteral("(btrim(Shifr) COLLATE \"C.utf8\" ~ '^[0-9]+$')"));
    // A Comm that is NULL or equal to ShrName adds nothing; otherwise it follows after a space, so
    // 'A' and 'B' give 'A B'.
    EXPECT_EQ(
        ShrNameCommExpr(QStringLiteral("U.")),
        QStringLiteral("U.ShrName || CASE WHEN COALESCE(U.Comm,U.ShrName)=U.ShrName THEN '' ELSE ' '||U.Comm END"));
    EXPECT_EQ(TempTableName(QStringLiteral("##G")), QStringLiteral("G"));
    EXPECT_EQ(TempTableName(QStringLiteral("#L")), QStringLiteral("L"));
}

} // namespace
