/*
 * Checks a field that offers a fixed list of captions, each paired with a value. Typing a caption
 * picks its value, and the value becomes a literal in the form its SQL type needs. Only a value of
 * the list lets the field switch on, so the list must be set before a text is typed or a state is
 * loaded.
 */
#include "libmain/filter/fltselectvalue.h"

#include "tests/libmain/filter/filtertable.h"

namespace {

// A separate suite name is needed because GoogleTest refuses to mix TEST and TEST_F under one
// name.
class FltSelectValueRows : public FilterTable {};

TEST_F(FltSelectValueRows, selects_the_rows_of_the_chosen_value)
{
    TDBFlt filter;
    auto* field = new TFltSelectValue(&filter);
    field->SetFilter(&filter);
    field->SetFieldName(QStringLiteral("Flag"));
    // An entry is a caption and a value split by an equals sign. Outer spaces are trimmed and the
    // empty entry is skipped, so four strings give three choices.
    field->SetStrings(
        {QStringLiteral(" Снят=0 "), QString(), QStringLiteral("Установлен=1"), QStringLiteral("Особый=2")});
    EXPECT_EQ(field->ChoiceList(),
              (QStringList{QStringLiteral("Снят"), QStringLiteral("Установлен"), QStringLiteral("Особый")}));
    field->SetRowText(0, QStringLiteral("установлен"));
    EXPECT_TRUE(field->IsOn());
    EXPECT_EQ(field->GetRowText(0), QStringLiteral("Установлен"));
    EXPECT_EQ(Ids(filter), (QList<int>{1, 5}));
    field->SetRowText(0, QStringLiteral("Нет такого"));
    EXPECT_EQ(Ids(filter), (QList<int>{1, 5})) << "a text that is no caption changes nothing";

    // A new type empties the value, so a caption has to be typed again after it.
    field->SetSQLType(vtpString);
    field->SetFieldName(QStringLiteral("Note"));
    field->SetStrings({QStringLiteral("Икс=X"), QStringLiteral("Кавычка=o'k")});
    field->SetRowText(0, QStringLiteral("Икс"));
    EXPECT_EQ(Ids(filter), (QList<int>{1})) << "text compared without regard to case";
}

TEST(FltSelectValue, renders_the_value_as_a_literal_of_its_type)
{
    TFltSelectValue field;
    field.SetFieldName(QStringLiteral("IsClosed"));
    field.SetPrefix(QStringLiteral("be"));
    field.SetStrings({QStringLiteral("Открыт=0"), QStringLiteral("Закрыт=1")});
    field.SetRowText(0, QStringLiteral("Закрыт"));
    EXPECT_EQ(field.GetCondition(), QStringLiteral("(be.IsClosed=1)"));
    field.SetSQLType(vtpFloat);
    field.SetStrings({QStringLiteral("Половина=0,5")});
    field.SetRowText(0, QStringLiteral("Половина"));
    EXPECT_EQ(field.GetCondition(), QStringLiteral("(be.IsClosed=0.5)"));
    field.SetSQLType(vtpDate);
    // The value is read day first and written month first: 1 February becomes 02/01.
    field.SetStrings({QStringLiteral("Начало=01.02.2026")});
    field.SetRowText(0, QStringLiteral("Начало"));
    EXPECT_EQ(field.GetCondition(), QStringLiteral("(be.IsClosed='02/01/2026')"));
    field.SetSQLType(vtpString);
    field.SetStrings({QStringLiteral("Кавычка=o'k")});
    field.SetRowText(0, QStringLiteral("кавычка"));
    EXPECT_EQ(field.GetCondition(), QStringLiteral("(be.IsClosed='o''k')"));
}

TEST(FltSelectValue, switches_on_only_with_a_value_of_the_list)
{
    TFltSelectValue field;
    field.SetStrings({QStringLiteral("Открыт=1"), QStringLiteral("Закрыт=2")});
    field.SetIsOn(true);
    EXPECT_FALSE(field.IsOn()) << "the empty value 0 is not in the list";
    field.SetRowText(0, QStringLiteral("Закрыт"));
    field.SetSQLType(vtpInteger);
    EXPECT_EQ(field.Value(), QVariant(0)) << "a change of type empties the value";
    field.SetRowText(0, QStringLiteral("Открыт"));
    // Blank text leaves no value of the list, so the later attempt to switch on has no effect.
    field.SetRowText(0, QStringLiteral(" "));
    EXPECT_FALSE(field.IsOn());
    field.SetIsOn(true);
    EXPECT_FALSE(field.IsOn());
}

TEST(FltSelectValue, saves_and_restores_its_value)
{
    TFltSelectValue saved;
    saved.SetStrings({QStringLiteral("Открыт=0"), QStringLiteral("Закрыт=1")});
    saved.SetRowText(0, QStringLiteral("Закрыт"));
    QStringList lines;
    saved.SaveState(lines);
    EXPECT_EQ(lines.mid(3), (QStringList{QStringLiteral("IsOn=1"), QStringLiteral("Values=1")}));

    TFltSelectValue restored;
    // The saved line holds the value 1, not its caption, so the restored field needs the same list
    // to show the caption again.
    restored.SetStrings(saved.Strings());
    bool partial = false;
    restored.LoadState(lines, partial);
    EXPECT_FALSE(partial);
    EXPECT_TRUE(restored.IsOn());
    EXPECT_EQ(restored.GetRowText(0), QStringLiteral("Закрыт"));
    EXPECT_EQ(restored.GetCondition(), saved.GetCondition());
    EXPECT_THROW(restored.LoadState({QStringLiteral("Values=один")}, partial), EFltError);
}

} // namespace
