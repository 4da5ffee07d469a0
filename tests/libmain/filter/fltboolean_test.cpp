/*
 * Checks the two yes/no filter fields, TFltBoolean, which compares a column with a number, and
 * TFltExist, which asks whether a column is filled in. The parameterized part types an answer,
 * runs the condition on the emp table and compares the ids, with nulls in Flag and Note to expose
 * the null handling. The other tests show that the on state and the value are kept apart, on
 * screen and in the saved lines.
 */
#include "libmain/filter/fltboolean.h"

#include "tests/libmain/filter/filtertable.h"

#include <functional>

namespace {

// make sets only the column and the options of the field; the test adds the prefix, the filter and
// the typed answer.
struct YesNoCase {
    const char* name;
    std::function<TFltField*(TDBFlt&)> make; // a field on the column Flag or Note
    const char* typed;
    QList<int> ids;
};

void PrintTo(const YesNoCase& c, std::ostream* os)
{
    *os << c.name;
}

class FltYesNoRows : public FilterTable, public ::testing::WithParamInterface<YesNoCase> {};

TEST_P(FltYesNoRows, selects_the_rows_the_answer_means)
{
    TDBFlt filter;
    TFltField* field = GetParam().make(filter);
    field->SetPrefix(QStringLiteral("emp"));
    field->SetFilter(&filter);
    field->SetRowText(0, QString::fromUtf8(GetParam().typed));
    // The answer a fresh field already holds does not switch it on by itself.
    field->SetIsOn(true);
    EXPECT_EQ(Ids(filter), GetParam().ids) << filter.GetSql().toStdString();
}

// emptyValue is the number that means no. With 1, yes takes the Flag values 0 and 2 and also NULL,
// which is read as 0 and not as emptyValue: ids 2, 3, 4 and 6. Without isNull a NULL row drops
// out, as SQL comparisons with NULL are not true.
TFltField* Boolean(TDBFlt& f, bool isNull, int emptyValue)
{
    auto* field = new TFltBoolean(&f);
    field->SetFieldName(QStringLiteral("Flag"));
    field->IsNull = isNull;
    field->EmptyValue = emptyValue;
    return field;
}

// With byNull only NULL counts as missing, so the empty Note of id 3 is filled in. Otherwise the
// column is compared with zero, and isNull decides whether NULL joins the zeros.
TFltField* Exist(TDBFlt& f, const char* column, bool isNull, bool byNull)
{
    auto* field = new TFltExist(&f);
    field->SetFieldName(QString::fromLatin1(column));
    field->IsNull = isNull;
    field->ByNull = byNull;
    return field;
}

// The answer is compared without regard to case but not trimmed, so нет with a leading blank is
// not recognised as no and selects the yes rows.
const YesNoCase kYesNoCases[] = {
    {"boolean_yes_counts_null_as_no", [](TDBFlt& f) { return Boolean(f, true, 0); }, "Да", {1, 4, 5}},
    {"boolean_no_counts_null_as_no", [](TDBFlt& f) { return Boolean(f, true, 0); }, "нет", {2, 3, 6}},
    {"boolean_false_and_zero_mean_no", [](TDBFlt& f) { return Boolean(f, true, 0); }, "0", {2, 3, 6}},
    {"boolean_no_without_null_handling", [](TDBFlt& f) { return Boolean(f, false, 0); }, "False", {2, 6}},
    {"boolean_yes_against_another_empty_value", [](TDBFlt& f) { return Boolean(f, true, 1); }, "да", {2, 3, 4, 6}},
    {"boolean_no_with_a_leading_blank_means_yes", [](TDBFlt& f) { return Boolean(f, true, 0); }, " нет", {1, 4, 5}},
    {"exist_filled_in_by_null", [](TDBFlt& f) { return Exist(f, "Note", false, true); }, "да", {1, 3, 4, 6}},
    {"exist_not_filled_in_by_null", [](TDBFlt& f) { return Exist(f, "Note", false, true); }, "Нет", {2, 5}},
    {"exist_filled_in_as_not_zero", [](TDBFlt& f) { return Exist(f, "Flag", true, false); }, "Да", {1, 4, 5}},
    {"exist_zero_without_null_handling", [](TDBFlt& f) { return Exist(f, "Flag", false, false); }, "нет", {2, 6}},
    {"exist_own_yes_caption",
     [](TDBFlt& f) {
         // The cast holds because Exist creates a TFltExist and merely returns it as the base
         // type.
         auto* field = static_cast<TFltExist*>(Exist(f, "Note", false, true));
         field->YesCaption = QStringLiteral("Есть");
         return field;
     },
     "ЕСТЬ",
     {1, 3, 4, 6}},
};

INSTANTIATE_TEST_SUITE_P(Cases, FltYesNoRows, ::testing::ValuesIn(kYesNoCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FltBoolean, renders_its_condition_and_row_text)
{
    TFltBoolean field;
    field.SetFieldName(QStringLiteral("X"));
    field.SetRowText(0, QStringLiteral("Да"));
    EXPECT_EQ(field.GetCondition(), QStringLiteral("(COALESCE(X,0)<>0)"));
    EXPECT_EQ(field.GetRowText(0), QStringLiteral("Да"));
    EXPECT_EQ(field.ChoiceList(), (QStringList{QStringLiteral("Нет"), QStringLiteral("Да")}));
    field.SetRowText(0, QStringLiteral("  "));
    EXPECT_FALSE(field.IsOn());
    EXPECT_EQ(field.GetRowText(0), QStringLiteral("Да")) << "switching off keeps the value";
    // A change of the value switches the field on, not the call itself: Да equals the value kept
    // from before, while Нет below differs from it.
    field.SetRowText(0, QStringLiteral("Да"));
    EXPECT_FALSE(field.IsOn()) << "the text posted again after switching off keeps the field off";
    field.SetRowText(0, QStringLiteral("Нет"));
    EXPECT_TRUE(field.IsOn());
}

TEST(FltExist, shows_its_own_captions)
{
    TFltExist field;
    field.NoCaption = QStringLiteral("Пусто");
    // A fresh field already holds no, so its own caption shows before anything is typed.
    EXPECT_EQ(field.GetRowText(0), QStringLiteral("Пусто"));
    field.SetRowText(0, QStringLiteral("Да"));
    EXPECT_EQ(field.GetRowText(0), QStringLiteral("Да"));
}

TEST(FltYesNoState, saves_and_restores_on_and_value)
{
    TFltBoolean saved;
    saved.SetRowText(0, QStringLiteral("да"));
    // Typing нет into a fresh field would change nothing and leave it off. The detour through да
    // gives IsOn=1 together with Value=0.
    saved.SetRowText(0, QStringLiteral("нет"));
    QStringList lines;
    ASSERT_TRUE(saved.SaveState(lines));
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("Inverted=0"), QStringLiteral("Zoomed=0"), QStringLiteral("UsrVisible=1"),
                           QStringLiteral("IsOn=1"), QStringLiteral("Value=0")}));
    TFltExist restored;
    bool partial = false;
    // Keys are matched without regard to case, and a partial load still returns true.
    ASSERT_TRUE(restored.LoadState({QStringLiteral("isOn=1"), QStringLiteral("Value=1")}, partial));
    EXPECT_TRUE(partial) << "the base keys are missing";
    EXPECT_TRUE(restored.IsOn());
    EXPECT_TRUE(restored.Value());
    // A single field reports a non-number by throwing, whereas LoadState of the filter returns
    // false.
    EXPECT_THROW(restored.LoadState({QStringLiteral("Value=да")}, partial), EFltError);
}

} // namespace
