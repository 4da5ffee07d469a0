/*
 * Checks the figures of employee 1's card certificate for 2024. CardCertMonthCells puts the
 * monthly sums into a map of named cells, and CardCertGather returns the parameters together with
 * the rows of the title, orders, vacations and transfers. Both take a set of codes, which is
 * either the default one or read from the settings. Cells hold formatted text, so expected sums go
 * through CardCertSum as well.
 */
#include "payroll/reports/cardcert.h"

#include "libmain/util/numbers.h"
#include "tests/payroll/reports/cardcertdata.h"

#include <gtest/gtest.h>

namespace {

class CardCert : public CardCertDataTest {
protected:
    QMap<QString, QVariant> Cells(const TCardCertCodes& codes = TCardCertCodes())
    {
        QMap<QString, QVariant> params;
        CardCertMonthCells(QString(), 1, 2024, codes, params);
        return params;
    }
};

// The column of a field, case ignored; -1 when none.
int Col(const TCardCertRows& rows, const char* name)
{
    // Case is ignored because PostgreSQL turns unquoted column names into lower case. A result of
    // -1 must not be used as an index.
    for (int i = 0; i < rows.Fields.size(); ++i)
        if (rows.Fields[i].compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString Sum(double value)
{
    return FormatDisplayNumber(QStringLiteral("###0.##"), value);
}

} // namespace

// A sum that rounds to zero at two decimals also prints the dash, as 0.001 does, while a negative
// one is printed. The expected text for 1234.5 comes from the formatter, so the test does not fix
// the decimal sign. Months are numbered from 1.
TEST(CardCertSum, zero_prints_a_dash)
{
    EXPECT_EQ(CardCertSum(0), QStringLiteral("-"));
    EXPECT_EQ(CardCertSum(0.001), QStringLiteral("-"));
    EXPECT_EQ(CardCertSum(1234.5), Sum(1234.5));
    EXPECT_EQ(CardCertSum(-70), QStringLiteral("-70"));
    EXPECT_EQ(CardCertMonthGen(1), QStringLiteral("января"));
    EXPECT_EQ(CardCertMonthGen(12), QStringLiteral("декабря"));
}

// The eleven named accrual codes fill their columns; the twelfth counts
// only in the month's total; deductions, pay-slip roles and the difference
// of the two codes in calculation '01' land in their rows.
TEST_F(CardCert, month_cells_by_column_and_row)
{
    const QMap<QString, QVariant> cells = Cells();
    struct Case {
        const char* cell;
        double value;
    };
    // A name is z, column, underscore, row. Each month takes three rows (accruals, deductions,
    // difference with roles), so February starts at row 6. July starts again at row 3, 24 columns
    // to the right: z26_3 matches z2_3. Columns 4 to 14 hold the accruals 1 to 11, together 66;
    // the total of 78 in z2_3 includes 12 more from the twelfth code.
    const Case cases[] = {
        {"z2_3", 78}, {"z4_3", 1},   {"z5_3", 2},  {"z14_3", 11}, // January accruals
        {"z15_4", 5}, {"z17_4", 5},  {"z18_4", 0},                // deductions
        {"z1_5", 70}, {"z2_5", 3},   {"z15_5", 5}, {"z24_5", 3},  // difference, roles 0, 1, 4
        {"z2_6", 0},  {"z4_6", 0},   {"z1_8", 0},  {"z24_8", 0},  // February: nothing
        {"z26_3", 7}, {"z28_3", 7},  {"z25_5", 0}, {"z26_5", 7},  // July
        {"z2_18", 0}, {"z48_20", 0},
    };
    // A zero is expected as a dash, so its cell must be present: a missing key would give an empty
    // text and fail.
    for (const Case& c : cases)
        EXPECT_EQ(cells.value(QLatin1String(c.cell)).toString(), CardCertSum(c.value)) << c.cell;
    EXPECT_FALSE(cells.contains(QStringLiteral("z15_3")));
    // The headings belong to the columns of the sums: n4 to z4_3, u17 to z17_4. An absent key and
    // a blank heading both read as empty here.
    EXPECT_EQ(cells.value(QStringLiteral("n4")).toString(), QStringLiteral("Начисление 1"));
    EXPECT_EQ(cells.value(QStringLiteral("n14")).toString(), QStringLiteral("Начисление 11"));
    EXPECT_EQ(cells.value(QStringLiteral("u17")).toString(), QStringLiteral("Налог"));
    EXPECT_EQ(cells.value(QStringLiteral("u18")).toString(), QString());
    EXPECT_EQ(cells.value(QStringLiteral("n24")).toString(), QStringLiteral("Начисление 1"));
    EXPECT_EQ(cells.value(QStringLiteral("n25")).toString(), QString());
    EXPECT_EQ(cells.value(QStringLiteral("u217")).toString(), QString());
}

// The codes of the difference come from the settings; the defaults are not
// stored, another value is.
TEST_F(CardCert, the_codes_are_settings)
{
    TCardCertCodes codes = CardCertCodesFromSettings(QString());
    EXPECT_EQ(codes.DiffPlus, 1008);
    EXPECT_EQ(codes.DiffMinus, 7020);
    EXPECT_EQ(codes.MaxCode, 1014);
    EXPECT_EQ(codes.CalcShifr, QStringLiteral("01"));
    EXPECT_EQ(codes.GradeTable, QStringLiteral("ТЗВАНИЕ"));
    codes.CalcShifr = QStringLiteral("02");
    // Only CalcShifr differs from its default, so a single row is stored. Reading back fills the
    // other codes from the defaults again.
    SaveCardCertCodes(codes, QString());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpIniFile WHERE Section='Карточка-справка'")),
              QStringLiteral("1"));
    const TCardCertCodes stored = CardCertCodesFromSettings(QString());
    EXPECT_EQ(stored.CalcShifr, QStringLiteral("02"));
    EXPECT_EQ(stored.DiffPlus, 1008);
    // The stored code changes the result: the difference is now taken in calculation '02' and
    // gives 1000, where '01' gave 70.
    EXPECT_EQ(Cells(stored).value(QStringLiteral("z1_5")).toString(), CardCertSum(1000));
}

// The title, the characteristics in force at the year's start, the order
// that changed the salary with its value, the vacation and the transfer.
TEST_F(CardCert, the_certificate_gathers_the_year)
{
    // The date is the first day of the last month wanted, while the printed day is that month's
    // last, 31. The apostrophe in the firm's name would end an SQL literal if put in unescaped;
    // the name must come back unchanged.
    const TCardCertData data =
        CardCertGather(QString(), 1, TDateTime::FromDate(2024, 12, 1), TCardCertCodes(), QStringLiteral("Школа ' № 5"));
    EXPECT_EQ(data.Params.value(QStringLiteral("Day")).toString(), QStringLiteral("31"));
    EXPECT_EQ(data.Params.value(QStringLiteral("Mes")).toString(), QStringLiteral("декабря"));
    EXPECT_EQ(data.Params.value(QStringLiteral("God")).toString(), QStringLiteral("2024"));
    // The salary is the one from the start of the year, 15000; the value set by the order, 20000,
    // appears only in the order's row.
    EXPECT_EQ(data.Params.value(QStringLiteral("Oklad")).toString(),
              FormatDisplayNumber(QStringLiteral("#,##0.00"), 15000));
    EXPECT_EQ(data.Params.value(QStringLiteral("Wgbk")).toString(),
              data.Params.value(QStringLiteral("Oklad")).toString());
    EXPECT_EQ(data.Params.value(QStringLiteral("Deti")).toString(), QStringLiteral("2"));
    EXPECT_EQ(data.Params.value(QStringLiteral("v0")).toString(), QStringLiteral("Оклад (тариф)"));
    EXPECT_EQ(data.Params.value(QStringLiteral("v1")).toString(), QString());
    // Asked with contains because value() would give the same empty text for a missing key. The
    // slot v8 exists although v0 alone is known to be filled.
    EXPECT_TRUE(data.Params.contains(QStringLiteral("v8")));
    // Stops the test before the first row is read from an empty list.
    ASSERT_EQ(data.Title.Rows.size(), 1);
    ASSERT_GE(Col(data.Title, "FirmName"), 0);
    EXPECT_EQ(data.Title.Rows[0][Col(data.Title, "FirmName")].toString(), QStringLiteral("Школа ' № 5"));
    EXPECT_EQ(data.Title.Rows[0][Col(data.Title, "Fio")].toString(), QStringLiteral("Иванов Иван Иванович"));
    ASSERT_EQ(data.Orders.Rows.size(), 1);
    const int val0 = Col(data.Orders, "Val0");
    ASSERT_GE(val0, 0) << data.Orders.Fields.join(u',').toStdString();
    EXPECT_DOUBLE_EQ(data.Orders.Rows[0][val0].toDouble(), 20000);
    ASSERT_EQ(data.Vacations.Rows.size(), 1);
    ASSERT_EQ(data.Transfers.Rows.size(), 1);
    EXPECT_EQ(data.Transfers.Rows[0][Col(data.Transfers, "Name")].toString(), QStringLiteral("Петрова"));

    // Before the order's month no order and no changed characteristic.
    const TCardCertData february =
        CardCertGather(QString(), 1, TDateTime::FromDate(2024, 2, 1), TCardCertCodes(), QString());
    // Employee and codes are as above, so the earlier date alone keeps the order out.
    EXPECT_TRUE(february.Orders.Rows.isEmpty());
    EXPECT_EQ(february.Params.value(QStringLiteral("v0")).toString(), QString());
}
