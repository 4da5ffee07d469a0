/*
 * Checks the filter field that selects rows by a set of checked codes, partly by running its
 * condition on the emp table and partly by comparing texts. The choice list gives each item a
 * caption and a code, checking an item switches the field on, and AsList and Mask decide whether
 * codes are compared as whole values or as bits.
 */
#include "libmain/filter/fltbits.h"

#include "tests/libmain/filter/filtertable.h"

namespace {

// Not sorted by code, so the position of an item and its code differ: четыре stands second.
const QStringList kItems = {QStringLiteral("один;1"), QStringLiteral("четыре;4"), QStringLiteral("ноль;0"),
                            QStringLiteral("два;2")};

struct BitsCase {
    const char* name;
    bool asList;
    int mask;
    QList<int> checked;
    QList<int> ids;
};

void PrintTo(const BitsCase& c, std::ostream* os)
{
    *os << c.name;
}

class FltBitsRows : public FilterTable, public ::testing::WithParamInterface<BitsCase> {};

TEST_P(FltBitsRows, selects_the_rows_of_the_checked_codes)
{
    const BitsCase& c = GetParam();
    TDBFlt filter;
    auto* field = new TFltBits(&filter);
    field->SetFilter(&filter);
    field->SetFieldName(QStringLiteral("Prz"));
    field->SetChoiceList(kItems);
    field->AsList = c.asList;
    field->Mask = c.mask;
    for (int code : c.checked)
        field->SetItemChecked(code, true);
    EXPECT_TRUE(field->IsOn());
    EXPECT_EQ(Ids(filter), c.ids) << filter.GetSql().toStdString();
}

// Prz is 1, 4, 5, 0, 2 and NULL for ids 1 to 6. As a list, codes 1 and 4 match exactly; as bits
// they make 5, and Prz & 5 also takes id 3. Under the mask 4, id 3 counts as 4, since 5 & 4 = 4.
// Code 0 takes NULL along, which adds id 6.
const BitsCase kBitsCases[] = {
    {"list_of_codes", true, 0, {1, 4}, {1, 2}},
    {"bit_mask", false, 0, {1, 4}, {1, 2, 3}},
    {"code_zero_counts_null_in", true, 0, {0}, {4, 6}},
    {"list_of_codes_under_a_mask", true, 4, {4}, {2, 3}},
    {"bit_mask_of_two_bits", false, 0, {2, 4}, {2, 3, 5}},
};

INSTANTIATE_TEST_SUITE_P(Cases, FltBitsRows, ::testing::ValuesIn(kBitsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FltBits, renders_codes_as_a_list_or_as_a_decimal_mask)
{
    TFltBits field;
    field.SetFieldName(QStringLiteral("prz"));
    field.SetPrefix(QStringLiteral("nu"));
    field.SetChoiceList(kItems);
    field.SetItemChecked(1, true);
    field.SetItemChecked(4, true);
    EXPECT_EQ(field.GetCondition(), QStringLiteral("(nu.prz=1 OR nu.prz=4)"));
    field.AsList = false;
    EXPECT_EQ(field.GetCondition(), QStringLiteral("((nu.prz & 5)<>0)"));
    EXPECT_EQ(field.GetRowText(0), QStringLiteral("[один;четыре]"));
}

TEST(FltBits, shows_one_detail_row_per_item)
{
    TFltBits field;
    field.SetChoiceList(kItems);
    ASSERT_EQ(field.RowCount(), 4);
    EXPECT_EQ(field.GetRowTitle(2), QStringLiteral("четыре"));
    // Titles go by row, where row 2 is the second item, but code texts go by item index from 0, so
    // 3 is the last item, два.
    EXPECT_EQ(field.GetItemCodeText(3), QStringLiteral("2"));
    field.SetChecked(2, true);
    EXPECT_TRUE(field.GetChecked(2));
    EXPECT_TRUE(field.GetChecked(0));
    EXPECT_TRUE(field.IsOn());
    field.SetChecked(2, false);
    EXPECT_FALSE(field.IsOn());
    field.SetChecked(0, true);
    // Rows, not codes: the first and the last item. Row 0 stands for the field as a whole, so
    // setting it checked them.
    EXPECT_TRUE(field.GetChecked(1) && field.GetChecked(4));
    field.SetIsOn(false);
    EXPECT_FALSE(field.GetChecked(1) || field.GetChecked(4));
}

TEST(FltBits, reports_its_errors)
{
    TFltBits field;
    field.SetChoiceList(kItems);
    try {
        field.FindItem(7);
        FAIL() << "no item has the code 7";
    } catch (const EFltError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("FltBits: элемент с кодом 7 не найден."));
    }
    // The faulty line comes last in both lists and the message counts from 0, so the expected
    // number is the size minus one: 0, then 1.
    for (const QStringList& bad :
         {QStringList{QStringLiteral("без кода")}, QStringList{QStringLiteral("a;1"), QStringLiteral("b;x")}}) {
        try {
            field.SetChoiceList(bad);
            FAIL() << "a line without a code";
        } catch (const EFltError& e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("В строке %1 ошибка. Формат ввода: \"name;code\"").arg(bad.size() - 1));
        }
    }
    EXPECT_EQ(field.ItemCount(), 4) << "a failed parse keeps the items";
    field.AsList = false;
    // Code 0 sets no bit, and Prz & 0 could never differ from zero, so rendering throws instead of
    // selecting nothing.
    field.SetItemChecked(0, true);
    try {
        field.GetCondition();
        FAIL() << "code 0 alone is no bit";
    } catch (const EFltError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TFltBits: Внутренняя ошибка"));
    }
}

TEST(FltBits, restores_only_the_items_named_in_the_state)
{
    TFltBits field;
    field.SetChoiceList(kItems);
    field.SetItemChecked(1, true);
    QStringList lines;
    field.SaveState(lines);
    EXPECT_EQ(lines.last(), QStringLiteral("Values=1,1;4,0;0,0;2,0"));
    bool partial = false;
    // Code 9 belongs to no item and is passed over without making the load partial.
    field.LoadState({QStringLiteral("Values=4,1;9,1"), QStringLiteral("Inverted=1"), QStringLiteral("Zoomed=0"),
                     QStringLiteral("UsrVisible=1")},
                    partial);
    EXPECT_FALSE(partial);
    EXPECT_TRUE(field.FindItem(1).checked) << "an item the lines do not name keeps its flag";
    EXPECT_TRUE(field.FindItem(4).checked);
    EXPECT_FALSE(field.GetInverted()) << "a bit set cannot be inverted";
}

} // namespace
