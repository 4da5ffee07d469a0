/*
 * Runs the SQL behind the list of registries on a test database and checks which rows it gives,
 * with what branch name, sum and line count. Each test fills a TRegistryListSql, executes its fill
 * statements and then its select, in that order. The Rows helper also drops what the fill left, so
 * one test can query more than once.
 */
#include "payroll/sheets/registries/registrylistsql.h"

#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"
#include "tests/payroll/sheets/registries/registrydata.h"

namespace {

class RegistryListSqlTest : public RegistryDataTest {
protected:
    void SetUp() override
    {
        RegistryDataTest::SetUp();
        // Registry 4 was made before places were recorded; its employees
        // are of places 1 and 3. Registry 5 belongs to place 1.
        Registry(4);
        Exec(QStringLiteral("UPDATE ZpBankExportHdr SET Place=0 WHERE Id=4"));
        HandLine(4, 1, QStringLiteral("600"));
        HandLine(4, 2, QStringLiteral("500"));
        HandLine(4, 4, QStringLiteral("700"));
        Registry(5, QStringLiteral("2"));
        HandLine(5, 4, QStringLiteral("50"));
    }
    // "id/place/branch name/sum/count" of the list's rows.
    QString Rows(TRegistryListSql sql)
    {
        // Replaces whatever order the caller set, so that the joined text can be compared as a
        // whole; sql is taken by value and the caller's copy keeps its own order.
        sql.OrderBy = QStringLiteral("be.ID, Tmp.Place");
        PgConnection& c = database_.Connection();
        for (const QString& statement : sql.FillStatements())
            c.Exec(statement);
        const PgResult r = c.Exec(sql.Select());
        // The rows are already held in r; without the drop, a second call in the same test would
        // meet what this one left.
        c.Exec(TRegistryListSql::DropStatement());
        QStringList rows;
        for (int i = 0; i < r.RowCount(); ++i)
            rows << r.Value(i, QStringLiteral("ID")).toString() + u'/'
                        + r.Value(i, QStringLiteral("RegName")).toString() + u'/'
                        + Currency::Parse(r.TextAt(i, r.ColumnIndex(QStringLiteral("RSum")))).ToShortString() + u'/'
                        + r.Value(i, QStringLiteral("RecCount")).toString();
        return rows.join(u' ');
    }
};

TEST_F(RegistryListSqlTest, a_registry_without_a_place_shows_one_row_per_place_of_its_employees)
{
    // Registry 4 splits into 600+500=1100 and 700. Registry 5 keeps its own place's branch,
    // although its employee 4 counts under the other branch in registry 4.
    EXPECT_EQ(Rows({}), QStringLiteral("4/Центральный/1100/2 4/Северный/700/1 5/Центральный/50/1"));
}

TEST_F(RegistryListSqlTest, the_sum_filter_keeps_the_rows_whose_lines_reach_it)
{
    TRegistryListSql sql;
    sql.Having = RegistrySumHaving(true, 1000, false, 0);
    EXPECT_EQ(sql.Having, QStringLiteral("(sum(bel.BankSum)>=1000)"));
    EXPECT_EQ(Rows(sql), QStringLiteral("4/Центральный/1100/2"));
    // The bounds apply to each row's sum, not to the registry's 1800: of 1100, 700 and 50, only
    // 700 lies between 60 and 800.
    sql.Having = RegistrySumHaving(true, 60, true, 800);
    EXPECT_EQ(Rows(sql), QStringLiteral("4/Северный/700/1"));
}

TEST_F(RegistryListSqlTest, a_clerk_of_one_branch_sees_only_its_rows)
{
    TRegistryListSql sql;
    sql.Where = QStringLiteral("Plc.Reg=2");
    EXPECT_EQ(Rows(sql), QStringLiteral("4/Северный/700/1"));
}

TEST_F(RegistryListSqlTest, the_list_works_without_the_period_column_and_names_the_one_bank)
{
    Exec(QStringLiteral("ALTER TABLE ZpBankExportHdr DROP COLUMN VedPer;"
                        "INSERT INTO ZpBank (ID, Name, Del) VALUES (1, 'Старый', 1), (2, 'Зарплатный', 0)"));
    TRegistryListSql sql;
    sql.HasVedPer = false;
    sql.OrderBy = QStringLiteral("be.ID");
    PgConnection& c = database_.Connection();
    for (const QString& statement : sql.FillStatements())
        c.Exec(statement);
    const PgResult r = c.Exec(sql.Select());
    ASSERT_EQ(r.RowCount(), 3);
    // The bank with Del=1 is passed over, which leaves a single bank to name.
    EXPECT_EQ(r.Value(0, QStringLiteral("BnkName")).toString(), QStringLiteral("Зарплатный"));
    EXPECT_EQ(r.ColumnIndex(QStringLiteral("VedPer")), -1);
}

} // namespace
