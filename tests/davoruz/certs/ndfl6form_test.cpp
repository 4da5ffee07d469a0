/*
 * Checks how the printed tax return is filled, from single values up to the whole form. The first
 * tests feed literal texts to the formatting functions and need no database; the last one computes
 * February from the fixture's payroll and builds the form from the stored result. Boxes are named
 * by a prefix and an index from 0, so a field is compared by joining its boxes in order.
 */
#include "davoruz/certs/ndfl6form.h"
#include "tests/davoruz/certs/ndfl6fixture.h"

#include <gtest/gtest.h>

namespace {

TEST(Ndfl6Amount, the_boxes_take_roubles_padded_with_dashes_and_the_kopecks)
{
    // Roubles stand at the left of 15 places, so 1234 is followed by 11 dashes and a full 15
    // digits get none. Without kopecks the amount is rounded to the nearest rouble: 1234.75 gives
    // 1235, 1234.4999 gives 1234.
    const struct {
        const char* amount;
        bool kopecks;
        const char* text;
    } cases[] = {{"1234.75", true, "1234-----------.75"}, {"1234.75", false, "1235-----------"},
                 {"0", true, "---------------.00"},       {"0", false, "---------------"},
                 {"5.05", true, "5--------------.05"},    {"1234.4999", false, "1234-----------"},
                 {"-12.34", true, "-12------------.00"},  {"123456789012345", false, "123456789012345"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatNdfl6Amount(Currency::Parse(QString::fromLatin1(c.amount)), c.kopecks),
                  QString::fromLatin1(c.text))
            << c.amount << " " << c.kopecks;
}

QString Boxes(const TNdfl6Params& params)
{
    // An empty box becomes an underscore, so a blank stays visible and differs from a zero.
    QStringList values;
    for (const auto& [name, value] : params)
        values << (value.isEmpty() ? QStringLiteral("_") : value);
    return values.join(u',');
}

TEST(Ndfl6Boxes, a_field_fills_its_boxes_from_the_left_or_ends_in_the_last_with_zeros_before)
{
    // Text longer than its boxes keeps its end when aligned right: 1234 in 3 boxes gives 2,3,4.
    // Empty text leaves the boxes blank instead of filling them with zeros.
    const struct {
        const char* text;
        int cells;
        bool right;
        const char* boxes;
    } cases[] = {{"1234567890", 12, true, "0,0,1,2,3,4,5,6,7,8,9,0"},
                 {"15", 7, true, "0,0,0,0,0,1,5"},
                 {"", 11, true, "_,_,_,_,_,_,_,_,_,_,_"},
                 {"Иван", 6, false, "И,в,а,н,_,_"},
                 {"1234", 3, true, "2,3,4"}};
    for (const auto& c : cases) {
        TNdfl6Params params;
        AddCharParams(params, QStringLiteral("X"), QString::fromUtf8(c.text), c.cells, c.right);
        EXPECT_EQ(Boxes(params), QString::fromUtf8(c.boxes)) << c.text;
        EXPECT_EQ(params.first().first, QStringLiteral("X0"));
        EXPECT_EQ(params.last().first, QStringLiteral("X%1").arg(c.cells - 1));
    }
    TNdfl6Params phone;
    AddPhoneParams(phone, QStringLiteral("1234567"));
    // The phone takes 21 boxes: 15 aligned right, here 8 zeros before 7 digits, then 6 blank ones.
    EXPECT_EQ(Boxes(phone), QStringLiteral("0,0,0,0,0,0,0,0,1,2,3,4,5,6,7,_,_,_,_,_,_"));
    EXPECT_EQ(phone.last().first, QStringLiteral("Phone20"));
}

using Ndfl6FormTest = Ndfl6DatabaseTest;

TEST_F(Ndfl6FormTest, the_form_holds_the_years_summary_and_the_quarters_payments)
{
    CalcNdfl6Month(2026, 2, 0);
    pars_.SetValue(QStringLiteral("Руководитель"), QStringLiteral("Орлов О.О."));
    const TNdfl6Form form = BuildNdfl6Form(1, 2026, 0, pars_);
    QHash<QString, QString> values;
    for (const auto& [name, value] : form.Params)
        values.insert(name, value);
    // A name the form lacks reads as a question mark, while a blank box adds nothing. So the 20
    // boxes of Fam compare equal to eight letters, and FixAv passes only if all its 15 boxes exist
    // and are blank.
    const auto boxes = [&values](const QString& name, int cells) {
        QString text;
        for (int i = 0; i < cells; ++i)
            text += values.value(name + QString::number(i), QStringLiteral("?"));
        return text;
    };
    EXPECT_EQ(boxes(QStringLiteral("OtPer"), 2), QStringLiteral("21"));
    EXPECT_EQ(boxes(QStringLiteral("YearChar"), 4), QStringLiteral("2026"));
    EXPECT_EQ(boxes(QStringLiteral("InnChar"), 12), QStringLiteral("007701234567"));
    EXPECT_EQ(boxes(QStringLiteral("212"), 3), QStringLiteral("077"));
    EXPECT_EQ(boxes(QStringLiteral("Fam"), 20), QStringLiteral("Сидорова"));
    EXPECT_EQ(boxes(QStringLiteral("Nam"), 20), QStringLiteral("Мария"));
    EXPECT_EQ(boxes(QStringLiteral("Otc"), 20), QStringLiteral("Ивановна"));
    EXPECT_EQ(boxes(QStringLiteral("Cnt"), 7), QStringLiteral("0000001"));
    EXPECT_EQ(boxes(QStringLiteral("Dox"), 18), QStringLiteral("30000----------.00"));
    EXPECT_EQ(boxes(QStringLiteral("Ded"), 18), QStringLiteral("1400-----------.00"));
    EXPECT_EQ(boxes(QStringLiteral("TaxU"), 15), QStringLiteral("3900-----------"));
    EXPECT_EQ(boxes(QStringLiteral("Tax"), 15), QStringLiteral("3900-----------"));
    EXPECT_EQ(boxes(QStringLiteral("FixAv"), 15), QString());
    EXPECT_EQ(values.value(QStringLiteral("BossFIO")), QStringLiteral("Орлов О.О."));
    ASSERT_EQ(form.Rows.size(), 1);
    EXPECT_EQ(form.Rows[0],
              (QVariantList{QStringLiteral("10.02.2026"), QStringLiteral("10.02.2026"), QStringLiteral("11.02.2026"),
                            QStringLiteral("30000----------.00"), QStringLiteral("3900-----------")}));
    // February's payment belongs to the first quarter, so the second has no rows.
    EXPECT_TRUE(BuildNdfl6Form(2, 2026, 0, pars_).Rows.isEmpty());
}

} // namespace
