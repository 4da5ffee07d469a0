/*
 * Checks the SQL texts that are kept in ZpFrms: how they are loaded, seeded with a default, saved,
 * filled with parameters and run. Loading and running go through the connection of database_,
 * while db_ plays a second administrator who edits the same text. Parameters travel as a map of
 * names to ready SQL literals, which are put into the text before it runs.
 */
#include "payroll/work/storedsql.h"

#include "platform/exception.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"
#include "tests/payroll/paydatabase.h"

namespace {

class StoredSqlTest : public PayrollDatabaseTest {
protected:
    // Joins the first two columns with '/' and the rows with ';', so one comparison covers the
    // values, their order and the row count.
    QString Rows(const PgResult& r)
    {
        QStringList rows;
        for (int i = 0; i < r.RowCount(); ++i)
            rows << r.TextAt(i, 0) + u'/' + r.TextAt(i, 1);
        return rows.join(u';');
    }
};

} // namespace

TEST_F(StoredSqlTest, the_first_opening_of_the_check_stores_its_default_text_and_later_ones_keep_the_edited_one)
{
    bool exists = false;
    // Without a default nothing is stored, and the load reports an empty text that does not exist.
    // With a default, the next load stores it and reports it as existing.
    EXPECT_EQ(LoadStoredSql(database_.Connection(), kRecalcOsnDoxSqlCode, &exists), QString());
    EXPECT_FALSE(exists);
    EXPECT_EQ(LoadStoredSql(database_.Connection(), kCheckCalcsSqlCode, &exists, CheckCalcsDefaultSql()),
              CheckCalcsDefaultSql());
    EXPECT_TRUE(exists);
    // The author is the server's stamp: the login's user, none for this
    // administrator that the users' list does not name.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) || '/' || COALESCE(min(UsrCode), 0) || '/'"
                                    " || bool_and(ChgDate IS NOT NULL) FROM ZpFrms WHERE NuCode=-3")),
              QStringLiteral("1/0/true"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Body FROM ZpFrms WHERE NuCode=-3")), CheckCalcsDefaultSql());
    // The other administrator edits it; the next opening reads his text.
    SaveStoredSql(db_.Connection(), kCheckCalcsSqlCode, QStringLiteral("SELECT 1"));
    // The default is passed again but does not overwrite the edited text. The count below shows
    // that saving changed the one row instead of adding another.
    EXPECT_EQ(LoadStoredSql(database_.Connection(), kCheckCalcsSqlCode, &exists, CheckCalcsDefaultSql()),
              QStringLiteral("SELECT 1"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpFrms WHERE NuCode=-3")), QStringLiteral("1"));
}

TEST_F(StoredSqlTest, the_default_check_tells_each_calculation_of_the_place_closed_or_not)
{
    // Place 1 has employees 1 and 2. In calculation 1 both have a nonzero VedCode, so it is
    // closed. In calculation 2 employee 2 has only a task and VedCode 0, which keeps it open.
    // Calculation 3 is not listed: its rows belong to employee 3 of place 2, to code 9 of NuType 5
    // or to February.
    Exec(QStringLiteral(
        "INSERT INTO ZpNu (Code, NuType, Prz, Name) VALUES (1, 1, 0, 'Оклад'), (9, 5, 0, 'Справочный');"
        "INSERT INTO ZpCalcs (ID, Name) VALUES (1, 'Аванс'), (2, 'Основной'), (3, 'Премия');"
        "INSERT INTO ZpEmp (KeyEmp, Place) VALUES (1, 1), (2, 1), (3, 2);"
        "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, Rez, ClcID) VALUES"
        " (1, 1, '2024-03-01', 1, 1), (2, 1, '2024-03-01', 1, 1), (1, 1, '2024-03-01', 1, 2),"
        " (3, 1, '2024-03-01', 1, 3), (1, 9, '2024-03-01', 1, 3), (1, 1, '2024-02-01', 1, 3);"
        "INSERT INTO ZpZdn (EmpCode, NuCode, CalcMY, ClcID) VALUES (2, 1, '2024-03-01', 2);"
        "INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES"
        " (1, '2024-03-01', 1, 5), (2, '2024-03-01', 1, 6), (1, '2024-03-01', 2, 7), (2, '2024-03-01', 2, 0)"));
    const PgResult r = RunStoredSql(database_.Connection(), CheckCalcsDefaultSql(),
                                    CheckCalcsParams(TDateTime::FromDate(2024, 3, 1), 1));
    EXPECT_EQ(r.ColumnName(0), QStringLiteral("Расчет"));
    EXPECT_EQ(r.ColumnName(1), QStringLiteral("Состояние"));
    EXPECT_EQ(Rows(r), QStringLiteral("Аванс/закрыт;Основной/не закрыт"));
}

TEST_F(StoredSqlTest, a_stored_text_runs_whole_or_not_at_all)
{
    // A text of blanks alone is refused just as an empty one is.
    EXPECT_THROW(RunStoredSql(database_.Connection(), QStringLiteral("  \n"), {}), Exception);
    QString refusal;
    // The exception is caught by hand to compare its message. If nothing is thrown, refusal stays
    // empty and the comparison fails.
    try {
        RunStoredSql(database_.Connection(), QString(), {});
    } catch (const Exception& e) {
        refusal = e.Message();
    }
    EXPECT_EQ(refusal, QStringLiteral("Нет запроса"));
    Exec(QStringLiteral("INSERT INTO ZpCalcs (ID, Name) VALUES (1, 'Аванс')"));
    // The line "go" parts the text into two batches. The first would rename the calculation and
    // the second fails on the division by zero, so the old name found afterwards shows that the
    // first was undone too.
    const QString body = QStringLiteral("UPDATE ZpCalcs SET Name='Зарплата' WHERE ID=<#Id>\ngo\nSELECT 1/0");
    EXPECT_ANY_THROW(RunStoredSql(database_.Connection(), body, {{QStringLiteral("id"), QStringLiteral("1")}}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Name FROM ZpCalcs")), QStringLiteral("Аванс"));
}

TEST_F(StoredSqlTest, parameters_go_in_as_literals_and_unknown_ones_as_nothing)
{
    const TStoredSqlParams params =
        RecalcOsnDoxParams(TDateTime::FromDate(2024, 1, 1), TDateTime::FromDate(2024, 3, 1));
    // Names match without regard to case, as the keys are in lower case and the text has MaxMY.
    // Other has no value and vanishes, leaving only the semicolon after it.
    const QString expanded = ExpandStoredSql(QStringLiteral("BETWEEN <#minmy> AND <#MaxMY><#Other>;"), params);
    EXPECT_EQ(expanded, QStringLiteral("BETWEEN ") + params.value(QStringLiteral("minmy")) + QStringLiteral(" AND ")
                            + params.value(QStringLiteral("maxmy")) + u';');
    // The server itself reads the literal as a date, so the test does not depend on how the
    // literal is written.
    EXPECT_EQ(database_.Connection()
                  .Exec(QStringLiteral("SELECT to_char(") + params.value(QStringLiteral("maxmy"))
                        + QStringLiteral("::date, 'YYYY-MM-DD')"))
                  .TextAt(0, 0),
              QStringLiteral("2024-03-01"));
    // The number 7 goes in as a quoted literal. The empty date has no effect, because the text
    // names only Place.
    EXPECT_EQ(ExpandStoredSql(QStringLiteral("Place=<#Place>"), CheckCalcsParams(TDateTime(), 7)),
              QStringLiteral("Place='7'"));
}
