/*
 * Fills the average headcount for June 2024 from a handful of employees and checks the resulting
 * rows. The tables are created first, then FillAvgHeadcount computes into them from the
 * parameters, and Rows() reads the result back as short texts. Ord tells the level of a row: 0 a
 * day, 1 a month, 2 a quarter, 3 a year; Kat 0 stands for all categories together. The tests vary
 * the parameters between fillings.
 */
#include "payroll/reports/avgheadcount.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/dates.h"
#include "tests/payroll/reports/avgheadcountdata.h"

#include <gtest/gtest.h>

namespace {

class AvgHeadcount : public AvgHeadcountData {
protected:
    void SetUp() override
    {
        AvgHeadcountData::SetUp();
        work_ = std::make_unique<TLwQuery>(QStringLiteral("PayDb"));
        CreateAvgHeadcountTables(*work_);
        params_.From = TDateTime::FromDate(2024, 6, 1);
        params_.To = TDateTime::FromDate(2024, 6, 30);
        // Of these codes only 12 occurs among the employees' tasks, so Сидорова's leave is the one
        // absence taken out.
        params_.ExcludeWhere = QStringLiteral("Zdn.NuCode IN (12,23,40,41,140)");
    }
    void TearDown() override
    {
        // The tables are dropped through work_, so this comes before the query is released and
        // before the base class takes its turn.
        DropAvgHeadcountTables(*work_);
        work_.reset();
        AvgHeadcountData::TearDown();
    }
    // "Ord/Kat/Mes-or-Kv/God: Cnt over Kol" for the rows above the days.
    QStringList Rows()
    {
        TLwQuery q(QStringLiteral("PayDb"));
        // A month row has Mes and a quarter row Kv; a year row has neither and shows 0. The cast
        // is needed because PostgreSQL rounds to a given number of digits only for numeric.
        // Sorting by Kol too fixes the order of two rows that share a level and category.
        RunQueryLines(
            &q, true,
            {QStringLiteral("SELECT Ord, Kat, COALESCE(Mes, Kv, 0) AS Part, God, round(Cnt::numeric, 4) AS Cnt,"
                            " Kol FROM ")
                 + kAvgHeadcountRows,
             QStringLiteral("WHERE Ord>0 ORDER BY Ord, Kat, Kol")});
        QStringList rows;
        for (q.First(); !q.Eof(); q.Next())
            rows << QStringLiteral("%1/%2/%3/%4: %5 over %6")
                        .arg(q.FieldByName(QStringLiteral("Ord")).AsString(),
                             q.FieldByName(QStringLiteral("Kat")).AsString(),
                             q.FieldByName(QStringLiteral("Part")).AsString(),
                             q.FieldByName(QStringLiteral("God")).AsString(),
                             q.FieldByName(QStringLiteral("Cnt")).AsString(),
                             q.FieldByName(QStringLiteral("Kol")).AsString());
        return rows;
    }
    std::unique_ptr<TLwQuery> work_;
    TAvgHeadcountParams params_;
};

} // namespace

// The quarter takes the month's average over 3 and the year over 12, though only June has data:
// 1/3 = 0.3333 and 1.5/12 = 0.1250. For all categories the averages are added first, (1 + 1.5)/3 =
// 0.8333, and so are the days, 21 + 30 = 51. The month alone keeps separate rows for 21 and 30
// days.
TEST_F(AvgHeadcount, a_month_is_averaged_over_the_counted_days_and_quarter_and_year_over_3_and_12)
{
    FillAvgHeadcount(*work_, params_);
    // Врачи: one employee from the 10th, 21 days, average 1 (not 0.7).
    // Сестры: Козлов all 30 days, Сидорова from the 16th: 45 over 30 days.
    // All categories: one row per count of days.
    EXPECT_EQ(Rows(), (QStringList{
                          QStringLiteral("1/0/6/2024: 1.0000 over 21"),
                          QStringLiteral("1/0/6/2024: 1.5000 over 30"),
                          QStringLiteral("1/1/6/2024: 1.0000 over 21"),
                          QStringLiteral("1/2/6/2024: 1.5000 over 30"),
                          QStringLiteral("2/0/2/2024: 0.8333 over 51"),
                          QStringLiteral("2/1/2/2024: 0.3333 over 21"),
                          QStringLiteral("2/2/2/2024: 0.5000 over 30"),
                          QStringLiteral("3/0/0/2024: 0.2083 over 51"),
                          QStringLiteral("3/1/0/2024: 0.0833 over 21"),
                          QStringLiteral("3/2/0/2024: 0.1250 over 30"),
                      }));
}

// Сидорова's leave ends on the 15th, so that day counts Козлов alone and the 16th counts both. His
// own task has code 99, which is not in the exclusion, and Орлова left in May.
TEST_F(AvgHeadcount, the_exclusion_starts_the_count_the_day_after_the_task)
{
    FillAvgHeadcount(*work_, params_);
    TLwQuery q(QStringLiteral("PayDb"));
    RunQueryLines(&q, true,
                  {QStringLiteral("SELECT to_char(Date, 'DD') AS Day, Cnt FROM ") + kAvgHeadcountRows,
                   QStringLiteral("WHERE Ord=0 AND Kat=2 AND Date IN ('2024-06-15', '2024-06-16') ORDER BY Date")});
    QStringList days;
    for (q.First(); !q.Eof(); q.Next())
        days << q.FieldByName(QStringLiteral("Day")).AsString() + u'='
                    + q.FieldByName(QStringLiteral("Cnt")).AsString();
    EXPECT_EQ(days, (QStringList{QStringLiteral("15=1"), QStringLiteral("16=2")}));
}

TEST_F(AvgHeadcount, the_month_rows_follow_the_conditions)
{
    struct Case {
        const char* what;
        bool byResults;
        QString exclude;
        QString empWhere;
        QStringList categoryMonths; // "Kat: Cnt over Kol" of the month rows by category
    };
    // By results only Петров remains, the one employee with code 1220. Without exclusions Сидорова
    // counts all 30 days, so category 2 has 60 over 30 = 2. The condition uses the alias Res in
    // the first case and e in the last.
    const QList<Case> cases{
        {"only employees with results of the codes",
         true,
         QStringLiteral("Zdn.NuCode IN (12)"),
         QStringLiteral("Res.NuCode IN (1220)"),
         {QStringLiteral("1: 1.0000 over 21")}},
        {"no codes to exclude: nobody is excluded",
         false,
         QString(),
         QString(),
         {QStringLiteral("1: 1.0000 over 21"), QStringLiteral("2: 2.0000 over 30")}},
        {"the category condition",
         false,
         QStringLiteral("Zdn.NuCode IN (12)"),
         QStringLiteral("e.Kat=2"),
         {QStringLiteral("2: 1.5000 over 30")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The parameters outlive a round, so all three are set each time and nothing stays from
        // the case before.
        params_.ByResults = c.byResults;
        params_.ExcludeWhere = c.exclude;
        params_.EmpWhere = c.empWhere;
        // Each filling replaces the rows of the one before; rows left over would show up as extra
        // months.
        FillAvgHeadcount(*work_, params_);
        QStringList months;
        // The category is the third character and the rest starts at the colon: "1/2/6/2024:
        // 1.5000 over 30" becomes "2: 1.5000 over 30". This holds while categories have one digit.
        for (const QString& row : Rows())
            if (row.startsWith(QStringLiteral("1/")) && !row.startsWith(QStringLiteral("1/0/")))
                months << row.mid(2, 1) + row.mid(row.indexOf(u':'));
        EXPECT_EQ(months, c.categoryMonths);
    }
}

TEST_F(AvgHeadcount, a_failing_computation_leaves_the_rows_of_the_last_one)
{
    FillAvgHeadcount(*work_, params_);
    const QStringList before = Rows();
    // The unknown column makes the SQL fail. The old rows must survive that, so a computation may
    // not leave them cleared when it throws.
    params_.EmpWhere = QStringLiteral("e.NoSuchColumn=1");
    EXPECT_ANY_THROW(FillAvgHeadcount(*work_, params_));
    EXPECT_EQ(Rows(), before);
}
