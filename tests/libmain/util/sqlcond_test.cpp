/*
 * Checks the exact text of SQL fragments: conditions, date ranges, search masks, code lists,
 * joins, quoted names and comma lists. The builders are called with plain values and their strings
 * compared down to blanks and parentheses, without a connection. Where there is nothing to filter
 * by, the condition builders return empty text, which AppendAnd leaves out. Masks become an
 * equality, or an ILIKE with "!" as its escape character once a wildcard is involved.
 */
#include "libmain/util/sqltext.h"

#include "platform/datetime.h"
#include "platform/exception.h"

#include <gtest/gtest.h>

namespace {

// Stands between the field and its pattern in each expected ILIKE. The explicit COLLATE overrides
// the collation of the column itself.
const QString kLike = "::text COLLATE \"C.utf8\" ILIKE ";

} // namespace

TEST(SqlCond, appends_conditions_with_and)
{
    // The first condition goes in without AND, and an empty one changes nothing, whether the text
    // so far is empty or not. Conditions are joined as given, without added parentheses, so one
    // that holds an OR has to bring its own where grouping matters.
    QString where;
    AppendAnd(where, "");
    EXPECT_EQ(where, "");
    AppendAnd(where, "A=1");
    EXPECT_EQ(where, "A=1");
    AppendAnd(where, "B=2 OR C=3");
    EXPECT_EQ(where, "A=1 AND B=2 OR C=3");
    AppendAnd(where, "");
    EXPECT_EQ(where, "A=1 AND B=2 OR C=3");
}

TEST(SqlCond, writes_date_ranges_by_the_dates_given)
{
    const TDateTime jan = TDateTime::FromDate(2024, 1, 1);
    const TDateTime dec = TDateTime::FromDate(2024, 12, 31);
    struct Case {
        // An empty TDateTime leaves that end of the range open.
        TDateTime from, to;
        QString text;
    };
    // Two equal dates shrink to a single "=". A reversed range is not swapped: December to January
    // gives a condition that no date meets.
    const Case cases[] = {
        {TDateTime(), TDateTime(), ""},
        {TDateTime(), dec, "(DateBeg<='12/31/2024')"},
        {jan, TDateTime(), "('01/01/2024'<=DateBeg)"},
        {jan, dec, "('01/01/2024'<=DateBeg AND DateBeg<='12/31/2024')"},
        {dec, jan, "('12/31/2024'<=DateBeg AND DateBeg<='01/01/2024')"},
        {jan, jan, "('01/01/2024'=DateBeg)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SqlDateBetween("DateBeg", c.from, c.to), c.text);
}

TEST(SqlCond, turns_search_masks_into_conditions)
{
    struct Case {
        QString mask;
        // Puts UPPER around the field in the pattern form. The mask itself is put in upper case
        // either way: "a*b" with false still gives 'A*B'.
        bool upper;
        QString text;
    };
    // Only a star at the start or end is a wildcard. " ab* " is trimmed, loses its star and
    // becomes 'AB%'; in "*a*b*" the inner star stays a character, giving '%A*B%'. A mask of stars
    // or blanks alone filters nothing.
    const Case cases[] = {
        {" ab* ", true, "(UPPER(Name)" + kLike + "'AB%' ESCAPE '!')"},
        {"a*b", false, "(Name = 'A*B')"},
        {"**", false, ""},
        {"*", false, ""},
        {"  ", false, ""},
        {"*ов", false, "(Name" + kLike + "'%ОВ' ESCAPE '!')"},
        {"*a*b*", false, "(Name" + kLike + "'%A*B%' ESCAPE '!')"},
        {"o'k", false, "(Name = 'O''K')"},
        {"ё", false, "(Name = 'Ё')"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SqlMaskCond("Name", c.mask, c.upper), c.text) << qPrintable(c.mask);
}

TEST(SqlCond, matches_typed_wildcards_and_backslashes_literally)
{
    // The typed %, _ and ! each get a "!" in front, so in '50!%!_!!%' only the last % is a
    // wildcard.
    EXPECT_EQ(SqlMaskCond("Name", "50%_!*", false), "(Name" + kLike + "'50!%!_!!%' ESCAPE '!')");
    // With "!" as the escape character a backslash is plain text and need not be doubled.
    EXPECT_EQ(SqlMaskCond("Path", "\\A\\B\\*", false), "(Path" + kLike + "'\\A\\B\\%' ESCAPE '!')");
    // Without a star the result is an equality, where % has no special meaning and must not be
    // escaped.
    EXPECT_EQ(SqlMaskCond("Name", "50%", false), "(Name = '50%')");
}

TEST(SqlCond, builds_list_conditions_with_prefix_and_suffix)
{
    struct Case {
        QString values, sep, prefix, suffix;
        bool usePrefix, useSuffix;
        // The longest part of a value that is kept: 12345 with 3 gives '123'. With 0 nothing is
        // cut.
        int cutLen;
        QString text;
    };
    // With A and B both in use, 12 is looked for in four forms: 12, A12, 12B and A12B. A "%" as
    // prefix or suffix widens the pattern itself instead of adding forms. A star in a value works
    // even with both flags off, and values that are empty or only stars are dropped. Letters keep
    // the case they were typed in, unlike in SqlMaskCond.
    const Case cases[] = {
        {"12,*5", ",", "%", "%", false, false, 0, "(((Code='12')) OR ((Code" + kLike + "'%5' ESCAPE '!')))"},
        {"12", "", "%", "%", false, false, 0, "((Code='12'))"},
        {"12", "", "%", "%", true, true, 0, "((Code" + kLike + "'%12%' ESCAPE '!'))"},
        {"12*", ",", "%", "%", false, false, 0, "((Code" + kLike + "'12%' ESCAPE '!'))"},
        {"12", ",", "\\", "", true, true, 0, "((Code='12') OR (Code" + kLike + "'\\12' ESCAPE '!'))"},
        {"12", ",", "A", "B", true, true, 0,
         "((Code='12') OR (Code" + kLike + "'A12' ESCAPE '!') OR (Code" + kLike + "'12B' ESCAPE '!') OR (Code" + kLike
             + "'A12B' ESCAPE '!'))"},
        {"12345", ",", "%", "%", false, false, 3, "((Code='123'))"},
        {"*,**,", ",", "%", "%", false, false, 0, ""},
        {"1_%", ",", "%", "%", false, true, 0, "((Code" + kLike + "'1!_!%%' ESCAPE '!'))"},
        {"o'k", ",", "%", "%", false, false, 0, "((Code='o''k'))"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SqlMaskListCond("", "Code", c.values, c.sep, c.prefix, c.suffix, c.usePrefix, c.useSuffix, c.cutLen),
                  c.text)
            << qPrintable(c.values);
}

TEST(SqlCond, qualifies_the_list_field_by_its_alias)
{
    EXPECT_EQ(SqlMaskListCond("T", "Code", "1", "", "", "", false, false, 0), "((T.Code='1'))");
    // Without a field name there is no condition, even though a value is given.
    EXPECT_EQ(SqlMaskListCond("T", "", "1", "", "", "", false, false, 0), "");
}

TEST(SqlCond, writes_in_lists_to_follow_a_field)
{
    // The text goes straight after a field name, so IN brings its own leading blank. An empty list
    // gives nothing, and the caller then has to leave out the field too.
    EXPECT_EQ(SqlInList({}), "");
    EXPECT_EQ(SqlInList({"x'y"}), "='x''y'");
    EXPECT_EQ(SqlInList({"a", "b"}), " IN ('a','b')");
}

TEST(SqlCond, wraps_nullable_expressions_by_field_type)
{
    struct Case {
        TFieldType type;
        QString text;
    };
    // The replacement has to suit the field's type: 0, an empty text or a date. The last two types
    // come back unwrapped.
    const Case cases[] = {
        {ftInteger, "COALESCE(X,0)"},
        {ftCurrency, "COALESCE(X,0)"},
        {ftBoolean, "COALESCE(X,0)"},
        {ftString, "COALESCE(X,'')"},
        {ftGuid, "COALESCE(X,'')"},
        {ftDateTime, "COALESCE(X,'01/01/1900')"},
        {ftBlob, "X"},
        {ftTimeStamp, "X"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SqlIsNullExpr(c.type, "X"), c.text) << c.type;
}

TEST(SqlCond, writes_joins_and_name_expressions)
{
    EXPECT_EQ(SqlLeftJoin("Dep D", "D.Id=E.Dep"), "LEFT OUTER JOIN Dep D ON D.Id=E.Dep");
    EXPECT_EQ(SqlJoinAllRef("Ref", "Src.KorrType", "Src.KorrCode"),
              "LEFT OUTER JOIN AllRef Ref ON Ref.CodeSpr=Src.KorrType AND Ref.Code=Src.KorrCode");
    EXPECT_EQ(SqlJoinAllRef("", "5", "Code"), "LEFT OUTER JOIN AllRef ON CodeSpr=5 AND Code=Code");
    // Three blanks go in front and the last three characters are kept, so '7' becomes '  7'. RTRIM
    // comes first so that trailing blanks do not count as part of the code.
    EXPECT_EQ(SqlRightAlign("Code", 3), "RIGHT('   '||RTRIM(Code),3)");
    // NULLIF turns an empty part into NULL, and CONCAT_WS skips a NULL together with its
    // separator, so a missing part leaves no double blank.
    EXPECT_EQ(SqlFullName("P."), "CONCAT_WS(' ',NULLIF(RTRIM(P.Family),''),NULLIF(RTRIM(P.Name),''),"
                                 "NULLIF(RTRIM(P.Patronymic),''))");
    EXPECT_EQ(SqlFullName(""), "CONCAT_WS(' ',NULLIF(RTRIM(Family),''),NULLIF(RTRIM(Name),''),"
                               "NULLIF(RTRIM(Patronymic),''))");
}

TEST(SqlCond, quotes_identifiers_with_double_quotes_in_every_style)
{
    EXPECT_EQ(SqlQuoteIdent("", 1), "");
    EXPECT_EQ(SqlQuoteIdent("base", 1), "\"base\"");
    EXPECT_EQ(SqlQuoteIdent("base", 0), "\"base\"");
    // Only the double quote is doubled; the bracket is an ordinary character.
    EXPECT_EQ(SqlQuoteIdent("a\"b]", 0), "\"a\"\"b]\"");
    // Names that differ only in case count as the same, and no qualifier is needed. Otherwise the
    // text ends with its dot, ready for a table name.
    EXPECT_EQ(SqlQualifier("Pay", "PAY", 0), "");
    EXPECT_EQ(SqlQualifier("", "x", 0), "");
    EXPECT_EQ(SqlQualifier("Other", "Pay", 1), "\"Other\".");
}

TEST(SqlCond, runs_on_the_own_server_and_refuses_a_linked_one)
{
    EXPECT_EQ(SqlExecOnServer("", "SELECT 1"), "SELECT 1");
    // The server is given in the form SqlQualifier writes, quotes and dot included. A named server
    // raises an exception, so the statement is not quietly run on the own one.
    EXPECT_THROW(SqlExecOnServer("\"Far\".", "SELECT 1"), Exception);
}

TEST(SqlCond, removes_repeated_items_of_comma_lists)
{
    struct Case {
        QString list, text;
    };
    // The first spelling wins: A and the last b are dropped as repeats of a and B. A comma inside
    // parentheses does not separate, so f(x,y) is one item. Empty items go too, which leaves "a"
    // of "a,,a,".
    const Case cases[] = {
        {"a,B,A,f(x,y),b", "a,B,f(x,y)"},
        {"f(x,y),f(x,y)", "f(x,y),f(x,y)"}, // an item holding a comma is never found again
        {"a,,a,", "a"},
        {"", ""},
        {"x)),y,y", "x)),y"}, // the depth never falls below 0
        {" a,a", " a,a"},     // items are not trimmed
    };
    for (const Case& c : cases)
        EXPECT_EQ(DistinctCommaList(c.list), c.text) << qPrintable(c.list);
}
