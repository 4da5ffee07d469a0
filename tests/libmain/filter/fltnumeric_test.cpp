/*
 * Checks number fields with a range or a single value, and a date field for the last days, in two
 * ways: by the ids of the table rows they select, and by the SQL, captions and saved lines they
 * produce. Range builds a field and switches on only the bounds it is given. Bounds have index 0
 * for the lower and 1 for the upper, while rows 1 and 2 show those bounds and row 0 takes the
 * whole range typed as one text.
 */
#include "libmain/filter/fltnumeric.h"

#include "libmain/util/dates.h"
#include "tests/libmain/filter/filtertable.h"

#include <functional>

namespace {

// Holds a function instead of a finished field because the field needs a filter that exists only
// while the test runs. The ids are compared as a list, so they must stand in the order the query
// returns them.
struct NumericRangeCase {
    const char* name;
    std::function<TFltNumeric*(TDBFlt&)> make;
    QList<int> ids;
};

void PrintTo(const NumericRangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class FltNumericRows : public FilterTable, public ::testing::WithParamInterface<NumericRangeCase> {};

TEST_P(FltNumericRows, selects_the_rows_within_the_bounds)
{
    TDBFlt filter;
    TFltNumeric* field = GetParam().make(filter);
    field->SetFilter(&filter);
    EXPECT_TRUE(field->IsOn());
    EXPECT_EQ(Ids(filter), GetParam().ids) << filter.GetSql().toStdString();
}

// An invalid QVariant leaves its side switched off, while a bound of 0 is valid and does count.
// The single-value types take their one value as the lower bound, with the upper left out.
template <class T>
T* Range(TDBFlt& f, const char* column, const QVariant& lower, const QVariant& upper, bool inc = true)
{
    auto* field = new T(&f);
    field->SetFieldName(QString::fromLatin1(column));
    field->IncBounds = inc;
    if (lower.isValid()) {
        field->SetBoundValue(0, lower);
        field->SetByIndex(0, true);
    }
    if (upper.isValid()) {
        field->SetBoundValue(1, upper);
        field->SetByIndex(1, true);
    }
    return field;
}

// With 2 and 4 the exclusive range keeps only 3, but equal exclusive bounds 4 and 4 still select
// 4, where a plain Id>4 AND Id<4 would select nothing.
const NumericRangeCase kRangeCases[] = {
    {"integer_range_with_bounds", [](TDBFlt& f) { return Range<TFltInteger>(f, "Id", 2, 4); }, {2, 3, 4}},
    {"integer_range_without_bounds", [](TDBFlt& f) { return Range<TFltInteger>(f, "Id", 2, 4, false); }, {3}},
    {"upper_bound_only", [](TDBFlt& f) { return Range<TFltInteger>(f, "Id", QVariant(), 3); }, {1, 2, 3}},
    {"upper_bound_only_without_bounds",
     [](TDBFlt& f) { return Range<TFltInteger>(f, "Id", QVariant(), 3, false); },
     {1, 2}},
    {"lower_bound_only", [](TDBFlt& f) { return Range<TFltInteger>(f, "Id", 5, QVariant()); }, {5, 6}},
    {"equal_bounds", [](TDBFlt& f) { return Range<TFltInteger>(f, "Id", 4, 4, false); }, {4}},
    {"single_integer", [](TDBFlt& f) { return Range<TFltIntSimple>(f, "Prz", 4, QVariant()); }, {2}},
    {"single_real_compared_rounded",
     [](TDBFlt& f) { return Range<TFltRealSimple>(f, "Summa", 100.5, QVariant()); },
     {1, 3}},
    {"real_range", [](TDBFlt& f) { return Range<TFltReal>(f, "Summa", 9.0, 100.5); }, {1, 3, 5, 6}},
    {"real_range_rounded_to_no_decimals",
     [](TDBFlt& f) {
         auto* field = Range<TFltReal>(f, "Summa", 5.0, 9.4);
         field->Round = 0;
         return field;
     },
     {4, 5}},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FltNumericRows, ::testing::ValuesIn(kRangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FltNumeric, renders_ranges_and_single_values)
{
    TDBFlt filter;
    TFltInteger* range = Range<TFltInteger>(filter, "E", 1, 10);
    EXPECT_EQ(range->GetCondition(), QStringLiteral("(E>=1 AND E<=10)"));
    range->SetByIndex(0, false);
    range->IncBounds = false;
    EXPECT_EQ(range->GetCondition(), QStringLiteral("(E<10)"));
    TFltRealSimple* real = Range<TFltRealSimple>(filter, "Sum", 100.5, QVariant());
    // The column is cast because PostgreSQL rounds to a given number of decimals only for numeric.
    EXPECT_EQ(real->GetCondition(), QStringLiteral("(ROUND(CAST(Sum AS numeric),2)=100.5)"));
    EXPECT_EQ(real->GetRowText(0), QStringLiteral("100,5")) << "shown with the system decimal separator";
    // The format reaches both texts: 100.5 becomes 100,50 on screen and 100.50 in the SQL, which
    // keeps its point.
    real->SQLFormat = QStringLiteral("0.00");
    EXPECT_EQ(real->GetRowText(0), QStringLiteral("100,50"));
    EXPECT_EQ(real->GetCondition(), QStringLiteral("(ROUND(CAST(Sum AS numeric),2)=100.50)"));
}

TEST(FltNumeric, reads_from_and_to_typed_into_the_first_row)
{
    TFltInteger field;
    field.SetRowText(0, QStringLiteral("от 5 до 9"));
    EXPECT_TRUE(field.GetChecked(1));
    EXPECT_TRUE(field.GetChecked(2));
    EXPECT_EQ(field.BoundValue(0), QVariant(5));
    EXPECT_EQ(field.BoundValue(1), QVariant(9));
    EXPECT_EQ(field.GetRowText(0), QStringLiteral("от 5 до 9"));
    // Inversion turns the text into the two outer parts, so 5 to 9 reads as up to 5 and from 9.
    field.SetInverted(true);
    EXPECT_EQ(field.GetRowText(0), QStringLiteral("до 5 и от 9"));

    TFltInteger bare;
    bare.SetRowText(0, QStringLiteral("5"));
    EXPECT_TRUE(bare.GetChecked(1));
    EXPECT_FALSE(bare.GetChecked(2)) << "the upper value follows without switching on";
    EXPECT_EQ(bare.BoundValue(1), QVariant(5));

    TFltInteger upper;
    // The capital letter and the space between the thousands are both accepted, giving 1000.
    upper.SetRowText(0, QStringLiteral("До 1 000"));
    EXPECT_FALSE(upper.GetChecked(1));
    EXPECT_EQ(upper.BoundValue(1), QVariant(1000));
    EXPECT_TRUE(upper.GetChecked(2));

    field.SetRowText(2, QStringLiteral(" "));
    EXPECT_FALSE(field.GetChecked(2));
    EXPECT_TRUE(field.GetChecked(1)) << "clearing the upper row keeps the lower bound";
}

TEST(FltNumeric, a_typed_value_switches_its_row_on_also_when_it_equals_the_starting_value)
{
    TDBFlt filter;
    auto* range = Range<TFltInteger>(filter, "n", 0, 0);
    // Unchecking row 0 switches off both bounds, so what is on afterwards comes from the typed
    // text alone, even though the typed 0 equals the value already given.
    range->SetChecked(0, false);
    range->SetRowText(0, QStringLiteral("от 0 до 5"));
    EXPECT_EQ(range->GetCondition(), QStringLiteral("(n>=0 AND n<=5)"));

    auto* upper = Range<TFltInteger>(filter, "n", 0, 0);
    upper->SetChecked(0, false);
    upper->SetRowText(0, QStringLiteral("до 0"));
    EXPECT_EQ(upper->GetCondition(), QStringLiteral("(n<=0)"));

    auto* row = Range<TFltReal>(filter, "s", 1.5, 2.0);
    row->SetChecked(0, false);
    row->SetRowText(2, QStringLiteral("2"));
    EXPECT_TRUE(row->GetByIndex(1));
    EXPECT_FALSE(row->GetByIndex(0));
}

TEST(FltNumeric, refuses_a_bad_number_and_keeps_the_value)
{
    RecordingDialogs dialogs;
    // The recorder is a local object, so the previous dialogs are put back before it goes out of
    // scope. Only the two malformed texts, 7x and 1,5 with a trailing comma, leave a message.
    IDialogs* previous = SetDialogs(&dialogs);
    TFltInteger integer;
    integer.SetRowText(1, QStringLiteral("7"));
    integer.SetRowText(1, QStringLiteral("7x"));
    TFltReal real;
    real.SetRowText(2, QStringLiteral("1,5"));
    real.SetRowText(2, QStringLiteral("1,5,"));
    real.SetRowText(1, QStringLiteral("2.25"));
    SetDialogs(previous);
    EXPECT_EQ(dialogs.MessageTexts(),
              (QStringList{QStringLiteral("Неверное число"), QStringLiteral("Неверное число")}));
    EXPECT_EQ(integer.BoundValue(0), QVariant(7));
    EXPECT_EQ(real.BoundValue(1), QVariant(1.5));
    EXPECT_EQ(real.BoundValue(0), QVariant(2.25)) << "a point is read as the decimal separator too";
}

TEST(FltNumeric, shows_its_rows)
{
    TFltInteger range;
    range.SetTitle(QStringLiteral("Код"));
    EXPECT_EQ(range.RowCount(), 2);
    EXPECT_TRUE(range.CanZoom());
    EXPECT_EQ(range.GetRowTitle(1), QStringLiteral("Минимум "));
    EXPECT_EQ(range.GetRowTitle(2), QStringLiteral("Максимум"));
    range.SetVisible(false);
    EXPECT_EQ(range.GetRowTitle(1), QStringLiteral("Код"));
    TFltIntSimple single;
    EXPECT_EQ(single.RowCount(), 1);
    EXPECT_FALSE(single.CanZoom());
    single.SetChecked(1, true);
    EXPECT_TRUE(single.GetByIndex(0) && single.GetByIndex(1));
    EXPECT_FALSE(single.HasPickList(0));
}

TEST(FltNumeric, saves_and_restores_bounds_and_values)
{
    TFltReal saved;
    saved.SetRowText(0, QStringLiteral("от 1,25 до 3"));
    saved.IncBounds = false;
    QStringList lines;
    saved.SaveState(lines);
    // The first three lines are left out of the comparison. The typed 1,25 is stored with a point.
    EXPECT_EQ(lines.mid(3), (QStringList{QStringLiteral("LeftBound=1"), QStringLiteral("RightBound=1"),
                                         QStringLiteral("IncludeBound=0"), QStringLiteral("LeftValue=1.25"),
                                         QStringLiteral("RightValue=3")}));
    TFltReal restored;
    bool partial = false;
    restored.LoadState(lines, partial);
    EXPECT_FALSE(partial);
    EXPECT_TRUE(restored.IsOn());
    EXPECT_EQ(restored.GetCondition(), saved.GetCondition());
    TFltInteger integer;
    EXPECT_THROW(integer.LoadState({QStringLiteral("LeftValue=1.5")}, partial), EFltError);
}

TEST(FltNumeric, saves_real_values_at_full_precision)
{
    TDBFlt filter;
    // 0.1 + 0.2 is 0.30000000000000004 as a double, so the saved text needs 17 significant digits
    // for the exact comparison below to hold. Round is 4, yet 3.14159 keeps its fifth decimal: the
    // saved value is not rounded.
    auto* saved = Range<TFltReal>(filter, "s", 3.14159, 0.1 + 0.2);
    saved->Round = 4;
    QStringList lines;
    saved->SaveState(lines);
    EXPECT_TRUE(lines.contains(QStringLiteral("LeftValue=3.14159"))) << lines.join(u' ').toStdString();
    TFltReal restored;
    bool partial = false;
    restored.LoadState(lines, partial);
    EXPECT_EQ(restored.BoundValue(0).toDouble(), 3.14159);
    EXPECT_EQ(restored.BoundValue(1).toDouble(), 0.1 + 0.2);
    restored.SetFieldName(QStringLiteral("s"));
    restored.Round = 4;
    EXPECT_EQ(restored.GetCondition(), saved->GetCondition());
}

class FltLastRows : public FilterTable {};

TEST_F(FltLastRows, selects_the_last_days_up_to_today)
{
    // A fixed today makes the date literals predictable. They are written month first: 7 days back
    // from 10 December gives 12/03, and both ends are included.
    SetTodayClock([] { return TDateTime::FromDate(2026, 12, 10); });
    TDBFlt filter;
    auto* field = new TFltLast(&filter);
    field->SetFilter(&filter);
    field->SetFieldName(QStringLiteral("Dt"));
    field->SetBoundValue(0, 7);
    field->SetIsOn(true);
    EXPECT_EQ(field->GetCondition(), QStringLiteral("(Dt >= '12/03/2026' AND Dt <= '12/10/2026')"));
    EXPECT_EQ(Ids(filter), (QList<int>{1, 2}));
    field->SetBoundValue(0, 0);
    EXPECT_EQ(field->GetCondition(), QStringLiteral("Dt = '12/10/2026'"));
    EXPECT_EQ(Ids(filter), (QList<int>{1}));
    field->SetBoundValue(0, -1);
    EXPECT_EQ(Ids(filter), (QList<int>{1, 4})) << "a negative count means the next days";
    // The clock was set outside the fixture, so it is cleared here to keep the fixed day from
    // later tests in the same process.
    SetTodayClock({});
}

} // namespace
