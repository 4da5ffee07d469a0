/*
 * Checks how typed text becomes a text filter. By default the text is cut at commas, each piece
 * becomes a pattern whose open ends depend on the options and on asterisks, and the pieces are
 * joined with OR. One part compares the ids of selected rows, the rest the condition text, the
 * options kept and the switch.
 */
#include "libmain/filter/fltstring.h"

#include "libmain/filter/fltreglist.h"
#include "tests/libmain/filter/filtertable.h"

namespace {

// The inverted flag comes last with a default, so that entries which do not invert can leave it
// out.
struct StringCase {
    const char* name;
    const char* value;
    TFltStrOptions options;
    QList<int> ids;
    bool inverted = false;
};

void PrintTo(const StringCase& c, std::ostream* os)
{
    *os << c.name;
}

class FltStringRows : public FilterTable, public ::testing::WithParamInterface<StringCase> {};

TEST_P(FltStringRows, selects_the_rows_the_typed_text_means)
{
    const StringCase& c = GetParam();
    TDBFlt filter;
    auto* field = AddFltString(&filter, nullptr, 0, c.options, QStringLiteral("FIO"), QStringLiteral("emp"),
                               QStringLiteral("ФИО"), QString());
    field->SetRowText(0, QString::fromUtf8(c.value));
    field->SetInverted(c.inverted);
    EXPECT_TRUE(field->IsOn());
    EXPECT_EQ(Ids(filter), c.ids) << filter.GetSql().toStdString();
}

// With these options a piece without an asterisk matches the beginning of the text, in either
// case.
const TFltStrOptions kDefault = TFltStrOptions(fsoUpCase) | fsoSubLStr;

// In SQL patterns % and _ are wildcards, so typed ones must be escaped: left as a wildcard, _
// would stand for one character of any kind. The doubled comma adds an empty text that no row here
// has, so the ids equal those of the first case.
const StringCase kStringCases[] = {
    {"beginnings_of_names_in_any_case", "ив, пет", kDefault, {1, 2, 3, 5}},
    {"one_beginning", "ив", kDefault, {1, 2}},
    {"asterisk_in_front_widens_to_the_left", "*ров", kDefault, {3, 4, 6}},
    {"typed_percent_is_matched_as_itself", "си%", kDefault, {6}},
    {"typed_underscore_is_matched_as_itself", "сидоров_", kDefault, {4}},
    {"whole_text_without_substring_options", "петров", TFltStrOptions(fsoUpCase), {3}},
    {"end_of_the_text", "ов", TFltStrOptions(fsoUpCase) | fsoSubRStr, {1, 3, 6}},
    {"anywhere_in_the_text", "дор", TFltStrOptions(fsoUpCase) | fsoSubMStr, {4, 6}},
    {"lower_case_comparison", "ПЕТ", TFltStrOptions(fsoLoCase) | fsoSubLStr, {3, 5}},
    {"asterisks_alone_restrict_nothing", "**", kDefault, {1, 2, 3, 4, 5, 6}},
    {"two_separators_in_a_row_add_the_empty_text", "ив,,пет", kDefault, {1, 2, 3, 5}},
    {"inverted", "ив", kDefault, {3, 4, 5, 6}, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, FltStringRows, ::testing::ValuesIn(kStringCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FltString, renders_the_pattern_conditions_of_each_piece)
{
    TFltString field;
    field.SetFieldName(QStringLiteral("FIO"));
    field.SetPrefix(QStringLiteral("emp"));
    // The two trailing commas give a single comparison with the empty text.
    field.SetRowText(0, QStringLiteral("ив,,"));
    EXPECT_EQ(field.GetCondition(),
              QStringLiteral(
                  "((((UPPER(emp.FIO)::text COLLATE \"C.utf8\" ILIKE 'ИВ%' ESCAPE '!'))) OR (UPPER(emp.FIO)=''))"));
    // The comma now belongs to the text, so one pattern is left; the quote is doubled for the SQL
    // literal.
    field.WithSeparator = false;
    field.SetRowText(0, QStringLiteral("o'k, ив"));
    EXPECT_EQ(field.GetCondition(),
              QStringLiteral("((UPPER(emp.FIO)::text COLLATE \"C.utf8\" ILIKE 'O''K, ИВ%' ESCAPE '!'))"));
}

TEST(FltString, normalises_its_options)
{
    struct Case {
        TFltStrOptions given;
        TFltStrOptions stored;
    };
    // Left and right win over middle, and upper case over lower; fsoAstAsLike is independent and
    // is kept. The last entry has no conflict and stays as given.
    const Case cases[] = {
        {TFltStrOptions(fsoSubLStr) | fsoSubMStr, TFltStrOptions(fsoSubLStr)},
        {TFltStrOptions(fsoUpCase) | fsoLoCase, TFltStrOptions(fsoUpCase)},
        {TFltStrOptions(fsoSubRStr) | fsoSubMStr | fsoAstAsLike, TFltStrOptions(fsoSubRStr) | fsoAstAsLike},
        {TFltStrOptions(fsoLoCase) | fsoSubMStr, TFltStrOptions(fsoLoCase) | fsoSubMStr},
    };
    for (const Case& c : cases) {
        TFltString field;
        field.SetOptions(c.given);
        EXPECT_EQ(field.Options(), c.stored) << c.given.toInt();
    }
}

TEST(FltString, empty_text_switches_the_field_off)
{
    TFltString field;
    field.SetRowText(0, QStringLiteral("ив"));
    EXPECT_TRUE(field.IsOn());
    field.SetRowText(0, QString());
    EXPECT_FALSE(field.IsOn());
    EXPECT_EQ(field.GetRowText(0), QString());
}

} // namespace
