/*
 * Checks how incomes are split by year of birth and staff kind and then listed by subdivision. A
 * test adjusts params_, lets FillIncByAge build the temporary tables through work_, and reads them
 * back through List, which turns the report's rows into short texts. The parameters must be set
 * before the fill, because they decide both what is collected and which shape of list is asked
 * for. The tables live in the database session, so TearDown drops them before the query is
 * released.
 */
#include "payroll/reports/incbyage.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "tests/payroll/reports/incbyagedata.h"

#include <gtest/gtest.h>

namespace {

class IncByAge : public IncByAgeData {
protected:
    void SetUp() override
    {
        IncByAgeData::SetUp();
        work_ = std::make_unique<TLwQuery>(QStringLiteral("PayDb"));
        // 8 and 9 are the command categories to be kept out. The month is a half-open range: 1
        // March belongs to it, 1 April does not.
        params_.Where =
            IncByAgeFixedWhere(8, 9) + QStringLiteral(" AND Res.CalcMY>='2024-03-01' AND Res.CalcMY<'2024-04-01'");
        params_.ExcessWhere = QStringLiteral("Res.NuCode IN (1216)");
        params_.DeductWhere = QStringLiteral("Res.NuCode IN (300)");
        // Results in category 5 go to the Stager columns.
        params_.StagerKat = 5;
    }
    void TearDown() override
    {
        // Dropping the tables needs the query, so it comes before the reset; the base is torn down
        // last.
        DropIncByAge(*work_);
        work_.reset();
        IncByAgeData::TearDown();
    }
    // The list's rows: "NN name|Volno66|Volno67|Stager66|Stager67|Rez1216"
    // with the employee's name on his rows, or the mode 2 columns given.
    QStringList List(int mode, const QStringList& columns)
    {
        // A second query on the same connection name: temporary tables can be seen only in the
        // session that made them.
        TLwQuery q(QStringLiteral("PayDb"));
        // ByNames has to be the value used in the fill, hence it is taken from params_. The 6 is
        // the percentage that splits the younger group's contributions in mode 2.
        q.SetSqlText(IncByAgeListSql(mode, 6, params_.ByNames));
        RunQuery(&q, true);
        QStringList rows;
        for (q.First(); !q.Eof(); q.Next()) {
            const int emp = q.FindField(QStringLiteral("EmpName"));
            QString name = q.FieldByName(QStringLiteral("SbdName")).AsString();
            // Without names the list has no EmpName column and emp is negative. With names only
            // the rows numbered 1 are employees; the others show the subdivision's name.
            if (emp >= 0 && q.FieldByName(QStringLiteral("NN")).AsInteger() == 1)
                name = q.Field(emp).AsString();
            QStringList cells{q.FieldByName(QStringLiteral("NN")).AsString() + u' ' + name};
            for (const QString& column : columns) {
                const QString text = q.FieldByName(column).AsString();
                // An empty sum stays an empty cell, so the expected rows tell "no value" from
                // 0.00.
                cells << (text.isEmpty() ? QString() : QString::number(text.toDouble(), 'f', 2));
            }
            rows << cells.join(u'|');
        }
        return rows;
    }
    QStringList List1()
    {
        return List(1, {QStringLiteral("Volno66"), QStringLiteral("Volno67"), QStringLiteral("Stager66"),
                        QStringLiteral("Stager67"), QStringLiteral("Rez1216")});
    }
    std::unique_ptr<TLwQuery> work_;
    TIncByAgeParams params_;
};

} // namespace

TEST_F(IncByAge, incomes_by_names_fall_into_the_group_of_the_birth_year_and_staff_kind)
{
    // Rows 0 and 2 open and close a subdivision, 3 is the count row and 4 the total. Зайцев has
    // 2000 - 100 = 1900, with his excess of 300 only in its own column. Аистов's result in
    // subdivision 11 is listed under its top-level parent 10.
    const TIncByAgeCounts counts = FillIncByAge(*work_, params_);
    // Born 31.12.1966: older; 01.01.1967: younger; Зайцев's deduction
    // reduces his income; Иванов counts in both kinds he had incomes in.
    EXPECT_EQ(List1(), (QStringList{
                           QStringLiteral("0 Бухгалтерия|||||"),
                           QStringLiteral("1 Волков||0.00||500.00|0.00"),
                           QStringLiteral("1 Иванов||100.00||200.00|0.00"),
                           QStringLiteral("2 Бухгалтерия||100.00||700.00|0.00"),
                           QStringLiteral("0 Цех О'Нил \\ ; --|||||"),
                           QStringLiteral("1 Аистов|1000.00||0.00||0.00"),
                           QStringLiteral("1 Бобров||1000.00||0.00|0.00"),
                           QStringLiteral("1 Зайцев|1900.00||0.00||300.00"),
                           QStringLiteral("2 Цех О'Нил \\ ; --|2900.00|1000.00|0.00|0.00|300.00"),
                           QStringLiteral("3 |||||"),
                           QStringLiteral("4 |2900.00|1100.00|0.00|700.00|300.00"),
                       }));
    // These count people, not sums: Аистов and Зайцев here, Бобров and Иванов below, then Волков
    // and Иванов again as trainees.
    EXPECT_EQ(counts.Volno66, 2);
    EXPECT_EQ(counts.Volno67, 2);
    EXPECT_EQ(counts.Stager66, 0);
    EXPECT_EQ(counts.Stager67, 2);
    EXPECT_EQ(counts.Excess, 1);
}

TEST_F(IncByAge, without_names_a_row_per_top_level_subdivision_the_count_row_and_the_total)
{
    params_.ByNames = false;
    // With no deduction codes Зайцев keeps his full 2000, so the older group shows 1000 + 2000 =
    // 3000.
    params_.DeductWhere.clear();
    FillIncByAge(*work_, params_);
    EXPECT_EQ(List1(), (QStringList{
                           QStringLiteral("0 Бухгалтерия||100.00||700.00|0.00"),
                           QStringLiteral("0 Цех О'Нил \\ ; --|3000.00|1000.00|0.00|0.00|300.00"),
                           QStringLiteral("3 |||||"),
                           QStringLiteral("4 |3000.00|1100.00|0.00|700.00|300.00"),
                       }));
}

TEST_F(IncByAge, the_contributions_are_20_percent_for_the_older_and_p_and_20_less_p_for_the_younger)
{
    FillIncByAge(*work_, params_);
    // For 1000 the older group pays 200. The younger pays 6 percent, 60, and 20 - 6 = 14 percent,
    // 140. The numbers in the column names are not these rates.
    const QStringList rows =
        List(2, {QStringLiteral("Volno66"), QStringLiteral("Volno66Prc14"), QStringLiteral("Volno67"),
                 QStringLiteral("Volno67Prc4"), QStringLiteral("Volno67Prc10")});
    EXPECT_TRUE(rows.contains(QStringLiteral("1 Аистов|1000.00|200.00|||"))) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("1 Бобров|||1000.00|60.00|140.00"))) << rows.join(u'\n').toStdString();
}

TEST_F(IncByAge, codes_of_other_types_count_only_when_a_field_names_them)
{
    // Without the excess field the code 1216 (not an accrual) is no income.
    params_.ExcessWhere.clear();
    params_.ByNames = false;
    const TIncByAgeCounts counts = FillIncByAge(*work_, params_);
    EXPECT_EQ(counts.Excess, 0);
    EXPECT_TRUE(List1().contains(QStringLiteral("4 |2900.00|1100.00|0.00|700.00|0.00")))
        << List1().join(u'\n').toStdString();
    // An additional code of another type adds to the incomes.
    params_.ExtraWhere = QStringLiteral("Res.NuCode IN (300)");
    // Code 300 would otherwise be added and subtracted at once. Now the older group has 1000 +
    // 2000 + 100 = 3100. This fill also runs over the tables of the previous one.
    params_.DeductWhere.clear();
    FillIncByAge(*work_, params_);
    EXPECT_TRUE(List1().contains(QStringLiteral("4 |3100.00|1100.00|0.00|700.00|0.00")))
        << List1().join(u'\n').toStdString();
}

TEST_F(IncByAge, a_failing_fill_leaves_no_table_behind)
{
    // The unknown column makes the database reject the statement in the middle of the fill.
    params_.Where = QStringLiteral("Emp.NoSuchColumn=1");
    EXPECT_ANY_THROW(FillIncByAge(*work_, params_));
    // Only temporary relations are counted, by the lower-case names under which PostgreSQL keeps
    // unquoted identifiers.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM pg_class WHERE relname IN ('incbyage', 'incbyageend')"
                                    " AND relpersistence='t'")),
              QStringLiteral("0"));
}
