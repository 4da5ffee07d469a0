/*
 * Checks which stored value of an employee's characteristic is in force on a date. The question is
 * put twice over the same rows, through the query of ReadPrzValue and through the SQL expression
 * of MakeGetValPrzSql, and both must name the same row. ZpValPrzStr then turns that row into the
 * text shown.
 */
#include "libmain/db/lwquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/przqueries.h"
#include "tests/payroll/paydatabase.h"

namespace {

TDateTime D(int y, int m, int d)
{
    return TDateTime::FromDate(y, m, d);
}

// Values of employee 3: a salary (1), a monthly bonus (2), an allowance
// that ends with its year (3) and a length of service (4).
class PrzInForceTest : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO ZpDefPrz (ID, Shifr, Name, Spr, Fmt, Prz) VALUES"
            " (1, 'ОКЛ', 'Оклад', 3, 0, 0), (2, 'ПРЕМ', 'Премия', 3, 0, 1), (3, 'НАДБ', 'Надбавка', 3, 0, 2),"
            " (4, 'СТАЖ', 'Стаж', 3, 4, 0);"
            "INSERT INTO ZpValPrz (ID, DefCode, RecCode, Spr, BegDate, NumVal, DateVal, YMDDate) VALUES"
            " (5, 1, 3, 3, DATE '2024-01-01', 100, NULL, NULL), (6, 1, 3, 3, DATE '2024-03-01', 200, NULL, NULL),"
            " (9, 1, 3, 3, DATE '2024-03-01', 300, NULL, NULL),"
            " (10, 2, 3, 3, DATE '2024-02-10', 50, NULL, NULL), (11, 2, 3, 3, DATE '2024-04-05', 60, NULL, NULL),"
            " (12, 3, 3, 3, DATE '2023-06-01', 70, NULL, NULL),"
            " (13, 1, 3, 3, DATE '2024-05-01', NULL, NULL, NULL),"
            " (14, 4, 3, 3, DATE '2024-01-01', NULL, DATE '2010-01-01', DATE '2024-01-01'),"
            " (15, 4, 3, 3, DATE '2024-04-01', NULL, NULL, NULL)"));
    }
    int ReadId(int def, TDateTime date)
    {
        TLwQuery query(QStringLiteral("PayDb"));
        ReadPrzValue(query, def, 3, QString(), QString(), QString(), date);
        return query.IsEmpty() ? 0 : query.FieldByName(QStringLiteral("ID")).AsInteger();
    }
    // The expression is embedded in a SELECT as a scalar. COALESCE turns its NULL into 0, the same
    // "nothing in force" answer that ReadId gives for an empty query.
    int ServerId(int def, TDateTime date)
    {
        return Scalar(QStringLiteral("SELECT COALESCE(") +
                      MakeGetValPrzSql(QString::number(def), QStringLiteral("3"), SqlDate(date) + QStringLiteral("::timestamp")) +
                      QStringLiteral(",0)"))
            .toInt();
    }
};

} // namespace

TEST_F(PrzInForceTest, the_value_in_force_follows_the_dates_the_keys_and_the_definition_flags)
{
    // An id of 0 means no value, and a null text skips the text check, while "" demands an empty
    // one. Row 11 is dated 5 April yet already holds on 1 April, because a monthly value counts
    // for its whole month. Row 14 counts from 2010-01-01 to its own YMDDate 2024-01-01, so it
    // shows 14 years even when asked for 1 March.
    struct Case {
        int def;
        TDateTime date;
        int id;
        const char* shown;
    } cases[] = {
        {1, D(2024, 3, 15), 9, "300.00"},  // the greater key of the latest date
        {1, D(2024, 2, 29), 5, "100.00"},
        {1, D(2024, 5, 15), 13, ""},       // a row without a value ends it
        {2, D(2024, 3, 15), 0, nullptr},   // a monthly one: nothing of other months
        {2, D(2024, 4, 1), 11, "60.00"},
        {3, D(2023, 12, 31), 12, "70.00"},
        {3, D(2024, 1, 15), 0, nullptr},   // one that ends with its year
        {4, D(2024, 3, 1), 14, "14л 00м 00д на 01.01.2024"},
        {4, D(2024, 4, 1), 15, "снята"},   // a length of service without its date
    };
    for (const Case& c : cases) {
        // Names the definition and date in a failure, since the checks below are shared by all
        // cases.
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.def).arg(SqlDate(c.date)).toStdString());
        EXPECT_EQ(ReadId(c.def, c.date), c.id);
        EXPECT_EQ(ServerId(c.def, c.date), c.id);
        if (c.shown)
            EXPECT_EQ(Scalar(QStringLiteral("SELECT ZpValPrzStr(%1)").arg(c.id)), QString::fromUtf8(c.shown));
    }
}
