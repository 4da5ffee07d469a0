/*
 * Checks the typed fields of a record: what they store on assignment, how they turn the value into
 * display text, an SQL literal or a settings entry, and what they refuse. Most tests make a field
 * through CreateFldRec inside a TFldsRec, so that changes also reach the record's modified flag; a
 * few build a field without an owner. Values enter as text, variant, number or settings entry, and
 * the integer range tests hold several of these ways to the same limits. A refused value leaves
 * the earlier one in place.
 */
#include "libmain/records/fldrec.h"
#include "libmain/records/fldsrec.h"
#include "platform/exception.h"
#include "platform/inifile.h"
#include "platform/variant.h"
#include "tests/support/casenames.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

// Empty text is a value here, zero, and not null, and this holds for the date-time field too.
// SetEmpty is the call that makes a date null.
TEST(FldRec, empty_text_on_number_fields_stores_zero_not_null)
{
    TFldsRec rec;
    for (TFieldType t : {ftInteger, ftSmallint, ftLargeint, ftFloat, ftDateTime}) {
        TFldRec* f = CreateFldRec(&rec, t, QStringLiteral("F%1").arg(int(t)));
        f->SetAsString(QString());
        EXPECT_FALSE(f->IsNull()) << int(t);
        EXPECT_EQ(f->GetAsInteger(), 0) << int(t);
    }
}

TEST(FldRec, string_field_cuts_text_to_its_size)
{
    TFldsRec rec;
    auto* f = static_cast<TFldString*>(CreateFldRec(&rec, ftString, QStringLiteral("Name")));
    f->SetSize(5);
    f->SetAsString(QStringLiteral("Абвгдеж"));
    EXPECT_EQ(f->GetAsString(), QStringLiteral("Абвгд"));
}

TEST(FldRec, change_event_fires_only_when_value_or_variant_type_differs)
{
    TFldsRec rec;
    TFldRec* f = CreateFldRec(&rec, ftSmallint, QStringLiteral("N"));
    // Assigned before the handler is attached, so this first change is not counted.
    f->SetAsVariant(QVariant::fromValue<short>(5));
    int changes = 0;
    f->OnChange = [&](TFldRec*) { ++changes; };
    rec.SetModified(false);
    f->SetAsVariant(QVariant::fromValue<short>(5));
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(rec.Modified());
    TFldRec plain(nullptr, ftSmallint);
    plain.SetAsVariant(QVariant::fromValue<short>(5));
    int plainChanges = 0;
    plain.OnChange = [&](TFldRec*) { ++plainChanges; };
    // The same number 5, but as an int where a short is stored: the plain field treats the other
    // variant type as a change.
    plain.SetAsVariant(5);
    EXPECT_EQ(plainChanges, 1);
    f->SetAsInteger(6);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(rec.Modified());
}

TEST(FldRec, calculated_field_change_leaves_record_unmodified)
{
    TFldsRec rec;
    TFldRec* f = CreateFldRec(&rec, ftInteger, QStringLiteral("Calc"));
    f->SetCalculated(true);
    // Clears the flag after the setup, so that what is checked below can come only from the next
    // assignment.
    rec.SetModified(false);
    f->SetAsInteger(3);
    EXPECT_FALSE(rec.Modified());
    EXPECT_TRUE(rec.HasCalculated());
}

TEST(FldRec, sql_literals_by_kind)
{
    TFldsRec rec;
    struct Case {
        TFieldType type;
        QVariant value;
        QString literal;
    };
    // Rounding depends on the type: 1.23456 becomes 1.235 in a BCD field and 1.2346 in a currency
    // field. Quotes inside text are doubled, dates are written month first, and bytes become a
    // hexadecimal bytea literal. An empty GUID text is written as NULL, not as an empty string.
    const Case cases[] = {
        {ftString, QStringLiteral("O'Brien"), QStringLiteral("'O''Brien'")},
        {ftInteger, 42, QStringLiteral("42")},
        {ftLargeint, QVariant(qlonglong(9000000000LL)), QStringLiteral("9000000000")},
        {ftFloat, 0.123456789012345, QStringLiteral("0.123456789012345")},
        {ftFloat, 1e300, QStringLiteral("1e+300")},
        {ftBCD, 1.23456, QStringLiteral("1.235")},
        {ftCurrency, 1.23456, QStringLiteral("1.2346")},
        {ftCurrency, QVariant::fromValue(Currency::Parse(QStringLiteral("12345.6789"))), QStringLiteral("12345.6789")},
        {ftBoolean, true, QStringLiteral("TRUE")},
        {ftBoolean, 0, QStringLiteral("FALSE")},
        {ftDateTime, QVariant::fromValue(TDateTime::FromDate(2024, 3, 5)), QStringLiteral("'03/05/2024'")},
        {ftDateTime, VarNull(), QStringLiteral("NULL")},
        {ftGuid, QString(), QStringLiteral("NULL")},
        {ftBytes, QByteArray("\x01\xab", 2), QStringLiteral("'\\x01ab'::bytea")},
    };
    for (const Case& c : cases) {
        TFldRec* f = CreateFldRec(&rec, c.type, QStringLiteral("F"));
        f->SetAsVariant(c.value);
        EXPECT_EQ(f->GetSqlValue(), c.literal) << int(c.type);
        delete f;
    }
}

TEST(FldRec, emptied_date_and_guid_fields_are_null)
{
    TFldsRec rec;
    for (TFieldType t : {ftDateTime, ftGuid}) {
        TFldRec* f = CreateFldRec(&rec, t, QStringLiteral("F%1").arg(int(t)));
        // The fields first get a non-empty value, so the null below is the work of SetEmpty and
        // not their initial state.
        f->SetAsString(t == ftGuid ? QStringLiteral("x") : QStringLiteral("01.02.2024"));
        f->SetEmpty();
        EXPECT_TRUE(f->IsNull());
        EXPECT_EQ(f->GetSqlValue(), QStringLiteral("NULL"));
    }
}

TEST(FldRec, kind_without_a_literal_raises_instead_of_writing_nothing)
{
    // The exception carries the type number and the field name, so a failed statement can be
    // traced to its field.
    TFldRec f(nullptr, ftVariant);
    f.SetFieldName(QStringLiteral("Odd"));
    f.SetAsVariant(1);
    try {
        f.GetSqlValue();
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Недопустимый тип=%1 Name=Odd").arg(int(ftVariant)));
    }
}

TEST(FldRec, currency_is_kept_to_four_decimals)
{
    TFldCurrency f(nullptr);
    // Rounding happens in the stored value and not just on output: reading it back as a double
    // also gives 1.2346.
    f.SetAsFloat(1.23456);
    EXPECT_EQ(f.GetAsCurrency(), Currency::Parse(QStringLiteral("1.2346")));
    EXPECT_DOUBLE_EQ(f.GetAsFloat(), 1.2346);
}

TEST(FldRec, display_texts_of_floats_dates_and_booleans)
{
    TFldFloat x(nullptr);
    x.SetAsFloat(1234567.125);
    EXPECT_EQ(x.GetAsText(), QStringLiteral("1 234 567.125"));
    // Text with grouped thousands is accepted back, so the field can parse the form it displays.
    x.SetAsText(QStringLiteral("1 234.5"));
    EXPECT_DOUBLE_EQ(x.GetAsFloat(), 1234.5);
    EXPECT_EQ(x.GetDisplayFormat(), QStringLiteral("0.###"));
    EXPECT_EQ(TFldCurrency(nullptr).GetDisplayFormat(), QStringLiteral("0.##"));
    TFldDateTime d(nullptr);
    d.SetAsText(QStringLiteral("05.03.2024"));
    EXPECT_EQ(d.GetAsText(), QStringLiteral("05.03.2024"));
    TFldBoolean b(nullptr);
    // A non-zero number counts as true and is not kept: 7 comes back as "1" for display, "Да" as a
    // string and -1 as an integer.
    b.SetAsText(QStringLiteral("7"));
    EXPECT_EQ(b.GetAsText(), QStringLiteral("1"));
    EXPECT_EQ(b.GetAsString(), QStringLiteral("Да"));
    EXPECT_EQ(b.GetAsInteger(), -1);
}

TEST(FldRec, settings_round_trip_and_defaults_remove_the_key)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("t.ini")));
    TFldsRec rec;
    rec.SetTableName(QStringLiteral("Opts"));
    TFldRec* n = CreateFldRec(&rec, ftInteger, QStringLiteral("Count"));
    TFldRec* s = CreateFldRec(&rec, ftString, QStringLiteral("Title"));
    TFldRec* m = CreateFldRec(&rec, ftCurrency, QStringLiteral("Sum"));
    TFldRec* x = CreateFldRec(&rec, ftFloat, QStringLiteral("Rate"));
    TFldRec* b = CreateFldRec(&rec, ftBoolean, QStringLiteral("On"));
    TFldRec* d = CreateFldRec(&rec, ftDate, QStringLiteral("Day"));
    n->SetAsInteger(7);
    s->SetAsString(QStringLiteral("Отчёт"));
    m->SetAsCurrency(Currency::Parse(QStringLiteral("10.1234")));
    x->SetAsFloat(2.5);
    b->SetAsBoolean(true);
    d->SetAsDateTime(TDateTime::FromDate(2024, 12, 31));
    rec.SaveToIni(ini, QStringLiteral("Opts"));
    TFldsRec back(rec);
    // The copy is emptied first, so equal values afterwards must have come from the file.
    back.Clear();
    ASSERT_TRUE(back.LoadFromIni(ini, QStringLiteral("Opts")));
    for (TFldRec* f : rec.Fields())
        EXPECT_EQ(f->CompareWith(*back.FieldByName(f->FieldName())), 0) << f->FieldName().toStdString();

    // Zero is the default of an integer field: saving it deletes the "Count" key written above
    // instead of storing 0.
    n->SetAsInteger(0);
    rec.SaveToIni(ini, QStringLiteral("Opts"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Opts"), QStringLiteral("Count")));

    ini.WriteString(QStringLiteral("Opts"), QStringLiteral("Rate"), QStringLiteral("abc"));
    // The field is set to 4 because the file held 2.5 before: an unreadable entry makes the load
    // return false and keeps the 4, neither zeroing the field nor bringing back the old setting.
    x->SetAsFloat(4);
    EXPECT_FALSE(x->LoadFromIni(ini, QStringLiteral("Opts")));
    EXPECT_DOUBLE_EQ(x->GetAsFloat(), 4);
}

TEST(FldsRec, field_by_name_ignores_case_and_names_the_table_when_missing)
{
    TFldsRec rec;
    rec.SetTableName(QStringLiteral("T"));
    CreateFldRec(&rec, ftInteger, QStringLiteral("Code"));
    EXPECT_NE(rec.FindField(QStringLiteral("CODE")), nullptr);
    try {
        rec.FieldByName(QStringLiteral("Name"));
        FAIL();
    } catch (const Exception& e) {
        // The message names both the field and the table, which is why the table name is set
        // above.
        EXPECT_EQ(e.Message(), QStringLiteral("Нет поля \"Name\" в таблице \"T\"!"));
    }
}

namespace {

struct FieldRangeCase {
    const char* name;
    TFieldType type;
    QString text;
    // Whether the number lies within the range of the type; it selects which half of the test
    // runs.
    bool fits;
};

// The case as CTest lists it.
void PrintTo(const FieldRangeCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

class IntegerRange : public ::testing::TestWithParam<FieldRangeCase> {};

} // namespace

// Each number is tried as text, as a variant and from a settings file. The setters report a value
// out of range by an exception, the settings load by returning false.
TEST_P(IntegerRange, a_value_outside_the_type_is_refused_in_every_way_in)
{
    const FieldRangeCase& c = GetParam();
    TFldsRec rec;
    TFldRec* f = CreateFldRec(&rec, c.type, QStringLiteral("N"));
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("t.ini")));
    ini.WriteString(QStringLiteral("S"), QStringLiteral("N"), c.text);
    // Every text in the list fits 64 bits, so n is exact even where the field's own type is too
    // narrow for it.
    const qint64 n = c.text.toLongLong();
    if (c.fits) {
        f->SetAsString(c.text);
        EXPECT_EQ(f->GetAsLargeInt(), n);
        // Back to 1 between the ways in, so that a value left by the previous one cannot pass for
        // success of the next.
        f->SetAsInteger(1);
        f->SetAsVariant(QVariant(qlonglong(n)));
        EXPECT_EQ(f->GetAsLargeInt(), n);
        f->SetAsInteger(1);
        EXPECT_TRUE(f->LoadFromIni(ini, QStringLiteral("S")));
        EXPECT_EQ(f->GetAsLargeInt(), n);
        return;
    }
    // The 1 must survive all four refused attempts below.
    f->SetAsInteger(1);
    EXPECT_THROW(f->SetAsString(c.text), Exception);
    EXPECT_THROW(f->SetAsVariant(QVariant(qlonglong(n))), Exception);
    // The refused numbers are small enough for a double to hold exactly, so this tests the range
    // and not a loss of precision.
    EXPECT_THROW(f->SetAsVariant(QVariant(double(n))), Exception);
    EXPECT_FALSE(f->LoadFromIni(ini, QStringLiteral("S")));
    EXPECT_EQ(f->GetAsLargeInt(), 1);
}

// The cases sit on the limits and just past them, such as 32767 and 32768 for a smallint. The last
// argument turns the case name into the test name, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Types, IntegerRange,
    ::testing::Values(FieldRangeCase{"integer_max", ftInteger, QStringLiteral("2147483647"), true},
                      FieldRangeCase{"integer_min", ftInteger, QStringLiteral("-2147483648"), true},
                      FieldRangeCase{"integer_three_billion", ftInteger, QStringLiteral("3000000000"), false},
                      FieldRangeCase{"integer_below_min", ftInteger, QStringLiteral("-2147483649"), false},
                      FieldRangeCase{"smallint_max", ftSmallint, QStringLiteral("32767"), true},
                      FieldRangeCase{"smallint_over", ftSmallint, QStringLiteral("32768"), false},
                      FieldRangeCase{"word_negative", ftWord, QStringLiteral("-1"), false},
                      FieldRangeCase{"word_max", ftWord, QStringLiteral("65535"), true},
                      FieldRangeCase{"bigint_three_billion", ftLargeint, QStringLiteral("3000000000"), true},
                      FieldRangeCase{"bigint_max", ftLargeint, QStringLiteral("9223372036854775807"), true}),
    [](const auto& info) { return std::string(info.param.name); });

// 1e30 exceeds even 64 bits and NaN has no integer value, so both must be refused before
// conversion. A fraction within range is rounded, not cut: 2.6 gives 3.
TEST(FldRec, a_double_beyond_every_integer_is_refused_by_an_integer_field)
{
    TFldsRec rec;
    TFldRec* f = CreateFldRec(&rec, ftLargeint, QStringLiteral("N"));
    EXPECT_THROW(f->SetAsVariant(1e30), Exception);
    EXPECT_THROW(f->SetAsVariant(std::numeric_limits<double>::quiet_NaN()), Exception);
    f->SetAsVariant(2.6);
    EXPECT_EQ(f->GetAsLargeInt(), 3);
}

TEST(FldRec, text_is_written_cut_to_the_width_of_its_column)
{
    TFldsRec rec;
    auto* f = static_cast<TFldString*>(CreateFldRec(&rec, ftString, QStringLiteral("S")));
    f->SetSize(4);
    f->SetAsVariant(QStringLiteral("Ёлка-палка"));
    EXPECT_EQ(f->GetSqlValue(), QStringLiteral("'Ёлка'"));
    // A character beyond the Basic Multilingual Plane is one character and is never split.
    f->SetAsVariant(QStringLiteral("abc😀d"));
    // Size 4 counts characters: the emoji takes two UTF-16 units, so the kept text is five units
    // long and only "d" is dropped.
    EXPECT_EQ(f->GetSqlValue(), QStringLiteral("'abc😀'"));
    // Size 0 means no limit. The "d" returns without a new assignment, so the cut is made when the
    // literal is written and the field keeps the whole text.
    f->SetSize(0);
    EXPECT_EQ(f->GetSqlValue(), QStringLiteral("'abc😀d'"));
}
