/*
 * Covers the current budget, the kinds of financing source and the filter fields built on them.
 * The kinds are plain numbers with names, SQL conditions and bits, checked first without a
 * database. CurrentBudget then sets the budget through SetCurBudCode and looks at the three global
 * getters, the settings file and the record source. SrcFinFields builds a small table, lets a
 * filter make its condition and compares the ids that PostgreSQL returns, so the SQL is judged by
 * the rows it selects and not by its wording.
 */
#include "libmain/books/budgetref.h"

#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltbits.h"
#include "libmain/filter/fltselect.h"
#include "libmain/records/recsource.h"
#include "libmain/refs/refreglist.h"
#include "libmain/settings/lwsqlinifile.h"
#include "tests/libmain/books/bookstest.h"

#include <QTemporaryDir>

#include <algorithm>
#include <ostream>

#include <memory>

namespace {

struct SrcFinSqlCase {
    QSet<int> kinds;
    const char* sql;
};

// GoogleTest finds this function by the argument's type and uses it to show a failing case.
void PrintTo(const SrcFinSqlCase& c, std::ostream* os)
{
    // A QSet has no fixed order, so the kinds are sorted to print alike in every run: 3, 1, 2
    // comes out as {1 2 3 }.
    QList<int> kinds(c.kinds.begin(), c.kinds.end());
    std::sort(kinds.begin(), kinds.end());
    *os << "{";
    for (int k : kinds)
        *os << k << ' ';
    *os << "}";
}

class SrcFinSqlCases : public ::testing::TestWithParam<SrcFinSqlCase> {};

// Budgets 1 and 2 in book 31, the program's settings in a file of the test.
class CurrentBudget : public BooksWithSettings {
protected:
    void SetUp() override
    {
        BooksWithSettings::SetUp();
        admin.Exec(QStringLiteral("INSERT INTO BuhSrcFin (Id, shifr, name) VALUES (1, '01', 'Федеральный'),"
                                  " (2, '02', 'Областной')"));
    }
    void TearDown() override
    {
        // Must come before the base TearDown, which takes the settings away while this call still
        // has a key to remove from them. The budget is global, so without the reset the next test
        // would begin with this one's code.
        SetCurBudCode(0);
        BooksWithSettings::TearDown();
    }
    QString Stored() const
    {
        // The default "none" tells a missing key from a stored code.
        return settings->ReadString(QStringLiteral("Type budget"), QStringLiteral("Code"), QStringLiteral("none"));
    }
};

} // namespace

TEST_P(SrcFinSqlCases, renders_the_kinds_as_one_comparison_or_a_list)
{
    EXPECT_EQ(SrcFinSql(GetParam().kinds, QStringLiteral("C")), QString::fromUtf8(GetParam().sql));
}

// The list comes out in ascending order whatever the set's order, and numbers outside 1 to 3 are
// dropped first: 0 and 2 leave one kind, which gives "C=2" and not a list.
INSTANTIATE_TEST_SUITE_P(TBudgetRef, SrcFinSqlCases,
                         ::testing::Values(SrcFinSqlCase{{2}, "C=2"}, SrcFinSqlCase{{1, 3}, "C IN (1,3)"},
                                           SrcFinSqlCase{{3, 1, 2}, "C IN (1,2,3)"}, SrcFinSqlCase{{}, ""},
                                           // Kinds without a name select nothing.
                                           SrcFinSqlCase{{0, 7}, ""}, SrcFinSqlCase{{0, 2}, "C=2"}));

TEST(TBudgetRef, financing_source_kinds_have_names_items_and_bits)
{
    // The old entry shows that filling replaces the list and does not add to it.
    QStringList list{QStringLiteral("old")};
    FillSrcFinList(list);
    EXPECT_EQ(list, QStringList({QStringLiteral(";0"), QStringLiteral("Бюджет;1"), QStringLiteral("ПД;2"),
                                 QStringLiteral("ЦС и БП;3")}));
    EXPECT_EQ(SrcFinName(4), QString());
    // Kind k has the bit 1 << (k - 1), so kind 3 gives 4, and kind 0 has no bit.
    EXPECT_EQ(SrcFinBit(3), 4);
    EXPECT_EQ(SrcFinBit(0), 0);
    // 5 is 1 + 4, which are kinds 1 and 3; 8 is the bit after the last kind and gives an empty
    // set. Below, 6 is 2 + 4, kinds 2 and 3.
    EXPECT_EQ(SrcFinBitsToSet(5), QSet<int>({1, 3}));
    EXPECT_EQ(SrcFinBitsToSet(8), QSet<int>());
    EXPECT_EQ(SrcFinSql(SrcFinBitsToSet(6), QStringLiteral("T.Src")), QStringLiteral("T.Src IN (2,3)"));
}

TEST_F(CurrentBudget, a_chosen_budget_brings_its_shifr_and_name_and_is_remembered)
{
    SetCurBudCode(2);
    EXPECT_EQ(CurBudCode(), 2);
    EXPECT_EQ(CurBudShifr(), QStringLiteral("02"));
    EXPECT_EQ(CurBudName(), QStringLiteral("Областной"));
    EXPECT_EQ(Stored(), QStringLiteral("2"));
}

TEST_F(CurrentBudget, budget_zero_or_an_unknown_one_clears_the_shifr_and_name_and_zero_removes_the_key)
{
    // A known budget comes first, so that there is a shifr and a name for the unknown code 9 to
    // clear. The code itself is stored all the same.
    SetCurBudCode(1);
    SetCurBudCode(9);
    EXPECT_EQ(CurBudShifr(), QString());
    EXPECT_EQ(CurBudName(), QString());
    EXPECT_EQ(Stored(), QStringLiteral("9"));
    SetCurBudCode(1);
    SetCurBudCode(0);
    EXPECT_EQ(CurBudCode(), 0);
    EXPECT_EQ(CurBudShifr(), QString());
    EXPECT_EQ(CurBudName(), QString());
    EXPECT_EQ(Stored(), QStringLiteral("none"));
}

TEST_F(CurrentBudget, the_record_source_hears_a_change_only_when_the_code_differs)
{
    int heard = 0;
    // The handler already in place is kept and called from the new one, so whatever it does on a
    // change still happens while the test counts.
    auto previous = BudRecSource().OnRecordChanged;
    BudRecSource().OnRecordChanged = [&](TRecSource* s, TFldRec* f) {
        ++heard;
        previous(s, f);
    };
    SetCurBudCode(1);
    SetCurBudCode(1);
    SetCurBudCode(2);
    // Must be put back before the test ends: the counting handler refers to local variables, and
    // TearDown changes the budget once more, from 2 to 0.
    BudRecSource().OnRecordChanged = previous;
    // The changes to 1 and to 2 are heard; setting 1 again is not.
    EXPECT_EQ(heard, 2);
}

TEST_F(CurrentBudget, the_budget_book_knows_whether_its_table_keeps_a_closing_date)
{
    std::unique_ptr<TBudgetRef> book(
        CreateRef<TBudgetRef>(a->RefList, QStringLiteral("Budzh"), QStringLiteral("Бюджеты")));
    EXPECT_TRUE(book->HasDateClose());
    EXPECT_TRUE(book->LocateCode(2));
    EXPECT_EQ(book->GetRecName(), QStringLiteral("Областной"));
    // A database of an older version: no closing date, nor the guard of it.
    admin.Exec(QStringLiteral("ALTER TABLE BuhSrcFin DROP COLUMN DateClose CASCADE"));
    // Created only after the column is gone, while the first book still exists, so each book
    // answers for the table as it met it.
    std::unique_ptr<TBudgetRef> older(
        CreateRef<TBudgetRef>(b->RefList, QStringLiteral("Budzh"), QStringLiteral("Бюджеты")));
    EXPECT_FALSE(older->HasDateClose());
}

namespace {

// Rows of a table with a kind column (one kind) and a mask column (several
// kinds as bits): 1 budget, 2 income activity, 3 targeted, 4 none, 5 NULL.
class SrcFinFields : public BooksWithSettings {
protected:
    void SetUp() override
    {
        BooksWithSettings::SetUp();
        // The masks are sums of bits: 3 holds kinds 1 and 2, 4 is kind 3 alone, and 6 holds kinds
        // 2 and 3.
        admin.Exec(
            QStringLiteral("CREATE TABLE SrcRows (Id int, Kind int, Kinds int);"
                           "INSERT INTO SrcRows VALUES (1, 1, 1), (2, 2, 3), (3, 3, 4), (4, 0, 0), (5, NULL, 6)"));
    }
    // Runs the filter's condition against the table and returns the matching ids in ascending
    // order, so a test can compare whole lists. A filter with nothing checked may give an empty
    // condition; the WHERE is then left out and every row is returned.
    QList<int> Ids(TDBFlt& filter)
    {
        const QString where = filter.GetSql();
        const PgResult r = admin.Exec(QStringLiteral("SELECT Id FROM SrcRows")
                                      + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where)
                                      + QStringLiteral(" ORDER BY Id"));
        QList<int> ids;
        for (int i = 0; i < r.RowCount(); ++i)
            ids << r.TextAt(i, 0).toInt();
        return ids;
    }
};

} // namespace

TEST_F(SrcFinFields, the_kind_field_compares_the_checked_kinds_and_takes_null_for_none)
{
    TDBFlt filter;
    TFltBits* field = AddFltSrcFin(filter, nullptr, 0, QStringLiteral("Kind"));
    EXPECT_EQ(field->Title(), QStringLiteral("Источник финансирования"));
    EXPECT_EQ(field->objectName(), QStringLiteral("FltSrcFin"));
    ASSERT_EQ(field->ItemCount(), 4);
    EXPECT_EQ(field->GetItemName(0), QStringLiteral("Не определен"));
    EXPECT_EQ(field->GetItemName(3), QStringLiteral("ЦС и БП"));
    field->SetItemChecked(2, true);
    EXPECT_EQ(Ids(filter), (QList<int>{2}));
    // Checking "none" adds row 4, whose kind is 0, and row 5, whose kind is NULL; a plain
    // comparison with 0 would miss the second.
    field->SetItemChecked(0, true);
    EXPECT_EQ(Ids(filter), (QList<int>{2, 4, 5}));
}

TEST_F(SrcFinFields, the_mask_field_selects_rows_holding_any_checked_kinds_bit)
{
    TDBFlt filter;
    TFltBits* field = AddFltSrcFinBits(filter, nullptr, 0, QStringLiteral("Kinds"));
    ASSERT_EQ(field->ItemCount(), 3);
    // The item at index 2 has the code 4: items are listed by index, but SetItemChecked below
    // takes the code, which here is the kind's bit. There is no item for "none", so the count is
    // 3.
    EXPECT_EQ(field->GetItemCodeText(2), QStringLiteral("4"));
    field->SetItemChecked(2, true); // "ПД"
    // Bit 2 is set in the masks 3 and 6, which are rows 2 and 5.
    EXPECT_EQ(Ids(filter), (QList<int>{2, 5}));
    field->SetItemChecked(4, true); // "ЦС и БП"
    // Bit 4 adds row 3 with the mask 4. Row 5 has both bits and still appears once.
    EXPECT_EQ(Ids(filter), (QList<int>{2, 3, 5}));
}

TEST_F(SrcFinFields, a_kind_column_shows_the_kinds_names_and_nothing_for_other_numbers)
{
    qa->SetSqlText(QStringLiteral("SELECT Id, Kind FROM SrcRows ORDER BY Id"));
    TSrcFinGetText names;
    // The name lookup is attached before the data set is opened, and the texts are then read from
    // the data set itself.
    names.SetDataSet(qa.get());
    names.SetFieldNames(QStringLiteral("Kind"));
    qa->Open();
    QStringList texts;
    for (int row = 0; row < qa->RowCount(); ++row)
        texts << qa->RowText(row, 1);
    // The 0 of row 4 and the NULL of row 5 both show as an empty text, unlike in the filter, where
    // "none" is an item with a name.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Бюджет"), QStringLiteral("ПД"), QStringLiteral("ЦС и БП"), QString(),
                                  QString()}));
}

TEST_F(SrcFinFields, budget_fields_choose_from_their_books_appended_at_the_end)
{
    TDBFlt filter;
    AddFltSrcFin(filter, nullptr, 0, QStringLiteral("Kind"));
    TFltSelect* budget = AddFltBudget(filter, nullptr, QStringLiteral("Bud"));
    ASSERT_NE(budget, nullptr);
    EXPECT_EQ(budget->objectName(), QStringLiteral("FltBudget"));
    EXPECT_TRUE(budget->Title().startsWith(QStringLiteral("Бюджет")));
    TFltSelect* kbk =
        AddFltBudgetLook(filter, nullptr, QStringLiteral("Kbk"), QStringLiteral("КБК"), QStringLiteral("FltKbk"));
    ASSERT_NE(kbk, nullptr);
    EXPECT_TRUE(kbk->ByShifr);
    EXPECT_EQ(kbk->objectName(), QStringLiteral("FltKbk"));
    // The kind field added first also counts, so the two budget fields stand at indexes 1 and 2.
    ASSERT_EQ(filter.Count(), 3);
    EXPECT_EQ(filter.Fields(2), kbk);
}
