/*
 * Tests lists of "name=value" lines that are kept in the table LwIniFile under the name of a
 * section. Save replaces the rows of its section as a whole, and Load fills a list from them; both
 * return whether they succeeded. TSqlStrAndInt also carries an integer with each entry. Lists find
 * their database by the name ListDb, which the fixture from listdatabase.h provides, while the
 * last test works on lists in memory only.
 */
#include "libmain/settings/sqltstrings.h"

#include "tests/libmain/settings/listdatabase.h"

#include <gtest/gtest.h>

namespace {

using SqlTStringsTest = ListDbTest;

TEST_F(SqlTStringsTest, a_section_is_saved_whole_and_loaded_back)
{
    TSqlTStrings list(QString(), QStringLiteral("ListDb"), QStringLiteral("Отчёт"));
    list.SetValue(QStringLiteral("Организация"), QStringLiteral("ГБУ «Ёлка»"));
    list.SetValue(QStringLiteral("Длинное"), QString(1000, u'Щ'));
    // A name with an empty value is not kept: three names are set here, and the loaded list has
    // two.
    list.SetValue(QStringLiteral("Пустое"), QString());
    ASSERT_TRUE(list.Save());
    TSqlTStrings other(QString(), QStringLiteral("ListDb"), QStringLiteral("Другой"));
    other.SetValue(QStringLiteral("Организация"), QStringLiteral("чужое"));
    ASSERT_TRUE(other.Save());

    // Section and key are asked for in another case than they were saved in and must still be
    // found.
    TSqlTStrings read(QString(), QStringLiteral("ListDb"), QStringLiteral("отчёт"));
    ASSERT_TRUE(read.Load());
    EXPECT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetValue(QStringLiteral("организация")), QStringLiteral("ГБУ «Ёлка»"));
    EXPECT_EQ(read.GetValue(QStringLiteral("Длинное")), QString(1000, u'Щ'));
    // Load has set the width to 4000, the length at which the next test sees a longer value cut.
    EXPECT_EQ(read.ValueWidth, 4000);

    read.Clear();
    ASSERT_TRUE(read.Save()); // an empty list is a bare delete of its section
    // The one row left belongs to the section "Другой", so the bare delete kept to its own
    // section.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM LwIniFile")), QStringLiteral("1"));
}

TEST_F(SqlTStringsTest, text_wider_than_its_column_is_cut_and_the_rest_of_the_list_saved)
{
    const QString longSection = QString(300, u'Р');
    TSqlTStrings list(QString(), QStringLiteral("ListDb"), longSection);
    list.SetValue(QStringLiteral("A"), QStringLiteral("первое"));
    list.SetValue(QString(260, u'К'), QStringLiteral("ключ длинный"));
    // One letter more than the column holds, the smallest value that has to be cut.
    list.SetValue(QStringLiteral("C"), QString(4001, u'x'));
    ASSERT_TRUE(list.Save());
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty());
    // Each row reads as the lengths of section, name and value. The section of 300 letters became
    // 255 in all three rows, the name of 260 became 255, and the value of 4001 became 4000. The
    // other texts keep their 6 and 12 letters.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(length(Section) || ':' || length(Name) || ':' || length(Value),"
                                    " ',' ORDER BY Id) FROM LwIniFile")),
              QStringLiteral("255:1:6,255:255:12,255:1:4000"));

    // The list of the long section is found again under its own name.
    TSqlTStrings read(QString(), QStringLiteral("ListDb"), longSection);
    // Load has to cut the section name just as Save did. With all 300 letters it would match no
    // row.
    ASSERT_TRUE(read.Load());
    EXPECT_EQ(read.GetCount(), 3);
    EXPECT_EQ(read.GetValue(QStringLiteral("A")), QStringLiteral("первое"));
    // Saving the long section again replaces its rows rather than adding to them.
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM LwIniFile")), QStringLiteral("3"));
}

TEST_F(SqlTStringsTest, a_failing_insert_rolls_the_delete_back)
{
    TSqlTStrings list(QString(), QStringLiteral("ListDb"), QStringLiteral("S"));
    list.SetValue(QStringLiteral("A"), QStringLiteral("1"));
    list.SetValue(QStringLiteral("B"), QStringLiteral("2"));
    ASSERT_TRUE(list.Save());
    db_.Connection().Exec(QStringLiteral("ALTER TABLE LwIniFile ADD CONSTRAINT refuse_bad CHECK (Value <> 'плохое')"));
    list.SetValue(QStringLiteral("B"), QStringLiteral("плохое"));
    // Save deletes the old rows before it inserts the new ones. When B is refused, the whole
    // exchange is undone, so B=2 is back and the list in the table is complete.
    EXPECT_FALSE(list.Save());
    EXPECT_EQ(dialogs_.MessageTexts().size(), 1); // the server's error was shown
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Name || '=' || Value, ',' ORDER BY Name) FROM LwIniFile")),
              QStringLiteral("A=1,B=2"));
}

TEST_F(SqlTStringsTest, integer_lists_keep_entries_of_one_name_apart_and_sort_by_the_integer)
{
    TSqlStrAndInt list(QString(), QStringLiteral("ListDb"), QStringLiteral("Ветви"));
    // Two entries share one name and differ only in their integer, so a list keyed by name alone
    // would lose one of them.
    list.AddObject(QStringLiteral("Филиал=второй"), 20);
    list.AddObject(QStringLiteral("Филиал=первый"), 10);
    list.AddObject(QStringLiteral("Касса=одна"), 15);
    ASSERT_TRUE(list.Save());

    TSqlStrAndInt read(QString(), QStringLiteral("ListDb"), QStringLiteral("Ветви"));
    // Set before Load, which then puts the entries in the order 10, 15, 20, whatever order they
    // were added in.
    read.SortByInt = true;
    ASSERT_TRUE(read.Load());
    ASSERT_EQ(read.GetCount(), 3);
    EXPECT_EQ(read.Items(), (QStringList{QStringLiteral("Филиал=первый"), QStringLiteral("Касса=одна"),
                                         QStringLiteral("Филиал=второй")}));
    EXPECT_EQ(read.GetObject(2), 20);
    // Name and integer must both match. The name ignores case and 20 picks the second of the two
    // branches; 99 belongs to no entry and gives an empty text.
    EXPECT_EQ(read.FindValue(QStringLiteral("филиал"), 20), QStringLiteral("второй"));
    EXPECT_EQ(read.FindValue(QStringLiteral("Филиал"), 99), QString());
}

TEST(SqlTStringsList, add_names_with_moving_puts_the_names_last_in_order)
{
    TSqlTStrings list(QString(), QStringLiteral("S"));
    list.Assign({QStringLiteral("B=2"), QStringLiteral("X=9"), QStringLiteral("A=1")});
    // With true, the given names end up last, in the order given. X is not named and moves to the
    // front, "a" finds A=1 and keeps its spelling and value, C is new and gets an empty value, and
    // B=2 follows.
    list.AddNames({QStringLiteral("a"), QStringLiteral("C"), QStringLiteral("B")}, true);
    EXPECT_EQ(list.Items(),
              (QStringList{QStringLiteral("X=9"), QStringLiteral("A=1"), QStringLiteral("C="), QStringLiteral("B=2")}));
    // With false, a name already present stays where it is, so X is still first.
    list.AddNames({QStringLiteral("X")}, false);
    EXPECT_EQ(list.GetName(0), QStringLiteral("X"));
    // A default fills a gap and never replaces a value: x matches the existing X=9, while D is new
    // and gets 4.
    SqlStringsAddDefault(list, QStringLiteral("x"), QStringLiteral("new"));
    SqlStringsAddDefault(list, QStringLiteral("D"), QStringLiteral("4"));
    EXPECT_EQ(list.GetValue(QStringLiteral("X")), QStringLiteral("9"));
    EXPECT_EQ(list.GetValue(QStringLiteral("D")), QStringLiteral("4"));
}

} // namespace
