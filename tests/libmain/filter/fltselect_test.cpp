/*
 * Checks the fields that filter by records of a reference book. A field keeps the chosen records
 * and turns them into a condition on the codes, on shifr patterns or, for groups, on the path of
 * the members. The tests on the fixture run that condition against the emp table; the others look
 * only at texts, titles, switches and saved state. The last part covers a group field whose
 * sub-fields take their names from it.
 */
#include "libmain/filter/fltselect.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/fltspr.h"
#include "libmain/filter/fltstring.h"
#include "libmain/memtable/lwmultiselect.h"
#include "libmain/refs/refreglist.h"
#include "tests/libmain/filter/selectbooktest.h"

#include <QRegularExpression>

#include <memory>

namespace {

// A grouped book registered under a number, and employees pointing into it:
//
//  book (grpbook)                      emp
//  code | shifr | path   | group       Id | Podr | Sh
//   1   | A     | \      | *            1 | 2    | 12
//   2   | A1    | \A\    |              2 | 4    | 125
//   3   | B     | \A\    | *            3 | 5    | 15
//   4   | B1    | \A\B\  |              4 | NULL | 16
//   5   | C     | \      |              5 | 0    | NULL
//                                       6 | 3    | 1
class SelectFields : public SelectBookTest {
protected:
    // The base setup comes first, as the statements below run through the inherited admin and need
    // the ci collation to exist. Row 4 has a NULL code and row 5 a zero, so that tests can tell
    // the two apart.
    void SetUp() override
    {
        SelectBookTest::SetUp();
        admin.Exec(QStringLiteral("CREATE TABLE emp (Id int PRIMARY KEY, Podr int, Sh varchar(10) COLLATE ci)"));
        admin.Exec(QStringLiteral("INSERT INTO emp VALUES (1, 2, '12'), (2, 4, '125'), (3, 5, '15'), (4, NULL, '16'),"
                                  " (5, 0, NULL), (6, 3, '1')"));
    }
    // Hides the base method of the same name to bind the fixture's filter. A test may make several
    // fields on it, so Ids takes one field instead of the whole filter.
    TFltSelect* Field(const char* column, bool multi) { return SelectBookTest::Field(filter, column, multi); }
    QList<int> Ids(TFltField* field) { return IdsOf(QStringLiteral("emp"), field); }

    TDBFlt filter;
};

TEST_F(SelectFields, an_empty_multiple_choice_on_an_integer_code_selects_the_rows_without_a_code)
{
    TFltSelect* field = Field("Podr", true);
    ASSERT_NE(field->Ref(), nullptr);
    EXPECT_EQ(field->Title(), QStringLiteral("Товар..."));
    // The field is on with nothing chosen: COALESCE turns the NULL of row 4 into 0, so it is found
    // together with the stored 0 of row 5. Without IsNull only the stored 0 counts.
    field->SetIsOn(true);
    EXPECT_EQ(field->GetCondition(), QStringLiteral("(COALESCE(Podr,0)=0)"));
    EXPECT_EQ(Ids(field), (QList<int>{4, 5}));
    field->IsNull = false;
    EXPECT_EQ(Ids(field), (QList<int>{5}));
}

TEST_F(SelectFields, one_record_shows_with_its_shifr_and_selects_its_code)
{
    TFltSelect* field = Field("Podr", false);
    field->SetValue(5);
    EXPECT_TRUE(field->IsOn());
    EXPECT_EQ(field->SelectedName(), QStringLiteral("(C)Третий"));
    EXPECT_EQ(field->GetCondition(), QStringLiteral("(Podr=5)"));
    EXPECT_EQ(Ids(field), (QList<int>{3}));
    EXPECT_EQ(field->GetDisplayText(), QStringLiteral("C"));

    // A1 is code 2 in the book, which only row 1 holds.
    field->SetRowText(0, QStringLiteral("A1"));
    EXPECT_EQ(field->SelectedName(), QStringLiteral("(A1)Первый")) << "a typed shifr is resolved by the book";
    EXPECT_EQ(Ids(field), (QList<int>{1}));

    field->SetRowText(0, QString());
    EXPECT_FALSE(field->IsOn());
}

TEST_F(SelectFields, typed_shifr_patterns_select_by_shifr)
{
    TFltSelect* field = Field("Sh", false);
    field->ByShifr = true;
    // The comma separates two patterns, and 15 without an asterisk is a beginning too. 12 finds
    // the shifrs 12 and 125, 15 finds row 3; 16 and 1 fit neither, so they are what inversion
    // returns.
    field->SetRowText(0, QStringLiteral("12*,15"));
    EXPECT_TRUE(field->IsOn());
    EXPECT_EQ(field->GetCondition(), QStringLiteral("(((Sh::text COLLATE \"C.utf8\" ILIKE '12%' ESCAPE '!')) OR "
                                                    "((Sh::text COLLATE \"C.utf8\" ILIKE '15%' ESCAPE '!')))"));
    EXPECT_EQ(Ids(field), (QList<int>{1, 2, 3}));
    field->SetInverted(true);
    EXPECT_EQ(Ids(field), (QList<int>{4, 6})) << "NULL shifrs stay out either way";
}

TEST_F(SelectFields, chosen_groups_take_in_the_members_of_their_subtree_by_path)
{
    TFltSelect* field = Field("Podr", true);
    field->ByPath = true;
    // Record 3 is group B. Its member B1 has the path \A\B\, so code 4 brings row 2, and the
    // group's own code 3 brings row 6.
    field->SetValue(3);
    ASSERT_EQ(field->Selection()->RecordCount(), 1);
    const QString condition = field->GetCondition();
    EXPECT_TRUE(condition.contains(QStringLiteral("ESCAPE"))) << condition.toStdString();
    EXPECT_EQ(Ids(field), (QList<int>{2, 6})) << condition.toStdString();

    // The new value replaces the old one. Group A covers A1, B and, one level down, B1: codes 2, 3
    // and 4, found in rows 1, 6 and 2. Its own code 1 stands in no row, so the result is empty
    // once ByPath is off.
    field->SetValue(1);
    EXPECT_EQ(Ids(field), (QList<int>{1, 2, 6}));
    field->ByPath = false;
    EXPECT_EQ(field->GetCondition(), QStringLiteral("Podr=1"));
    EXPECT_EQ(Ids(field), QList<int>{});
}

TEST_F(SelectFields, a_multiple_choice_is_saved_with_its_records_and_restored)
{
    TFltSelect* field = Field("Podr", true);
    // A1 is code 2 and C is code 5. Records are numbered from 0 in the saved lines, so Record1 is
    // C.
    field->SetRowText(0, QStringLiteral("A1,C"));
    ASSERT_EQ(field->Selection()->RecordCount(), 2);
    EXPECT_EQ(field->GetCondition(), QStringLiteral("Podr IN (2,5)"));
    QStringList lines;
    ASSERT_TRUE(field->SaveState(lines));
    EXPECT_TRUE(lines.contains(QStringLiteral("RecordCount=2")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Record1_code=5")));
    EXPECT_TRUE(lines.contains(QStringLiteral("SprNum=9201")));

    TFltSelect* restored = Field("Podr", true);
    bool partial = false;
    ASSERT_TRUE(restored->LoadState(lines, partial));
    EXPECT_FALSE(partial);
    EXPECT_TRUE(restored->IsOn());
    EXPECT_EQ(restored->SelectedName(), field->SelectedName());
    EXPECT_EQ(Ids(restored), (QList<int>{1, 3}));

    // Same column and same saved lines, but book 4242 in place of 9201: the load reports this by
    // returning false, not by an exception.
    TFltSelect* other = AddFltSelect(&filter, nullptr, 0, QString(), true, 4242, QStringLiteral("Podr"), QString(),
                                     QStringLiteral("Другой"), QString());
    EXPECT_FALSE(other->LoadState(lines, partial)) << "the state of another book fails the field";
}

TEST_F(SelectFields, a_typed_mask_that_matches_no_record_selects_no_row)
{
    TFltSelect* field = Field("Podr", true);
    // The selection ends up empty, as in a field where nothing was typed, but that one selects the
    // rows without a code. Here the condition must select nothing, or rows 4 and 5 would appear.
    field->SetRowText(0, QStringLiteral("Z*"));
    field->SetIsOn(true);
    ASSERT_EQ(field->Selection()->RecordCount(), 0);
    EXPECT_EQ(Ids(field), QList<int>{}) << field->GetCondition().toStdString();
    field->SetRowText(0, QStringLiteral("B*"));
    EXPECT_EQ(Ids(field), (QList<int>{2, 6})) << field->GetCondition().toStdString();
}

TEST_F(SelectFields, a_state_that_asks_for_more_records_than_it_holds_is_refused)
{
    TFltSelect* field = Field("Podr", true);
    field->SetRowText(0, QStringLiteral("A1,C"));
    QStringList lines;
    ASSERT_TRUE(field->SaveState(lines));

    struct Case {
        const char* count;
        bool refused;
    };
    // The lines hold two records throughout and only the count changes. 2 is the control that must
    // load; 3 is one more than is stored, and a negative count is refused as well.
    for (const Case& c : {Case{"2", false}, Case{"3", true}, Case{"2000000", true}, Case{"-1", true}}) {
        QStringList forged = lines;
        forged.replaceInStrings(QRegularExpression(QStringLiteral("^RecordCount=.*$")),
                                QStringLiteral("RecordCount=") + QLatin1String(c.count));
        TFltSelect* restored = Field("Podr", true);
        bool partial = false;
        if (c.refused) {
            EXPECT_THROW(restored->LoadState(forged, partial), EFltError) << c.count;
            EXPECT_EQ(restored->Selection()->RecordCount(), 0) << c.count;
        } else {
            EXPECT_TRUE(restored->LoadState(forged, partial)) << c.count;
            EXPECT_EQ(Ids(restored), (QList<int>{1, 3}));
        }
    }
}

TEST(FltSelect, chooses_among_several_books_through_the_book_number_column)
{
    TDBFlt filter;
    auto* field = new TFltSelect(&filter);
    field->SetFilter(&filter);
    field->SetFieldName(QStringLiteral("Code"));
    // The rows keep their book number in CodeSpr, so the condition names the book beside the code:
    // code 12 alone could belong to more than one book.
    field->FldSprNum = QStringLiteral("CodeSpr");
    // An entry is a caption and a book number split by a semicolon. The caption is matched in any
    // case when typed; the entry with -2 selects rows whose book number is NULL or 0.
    field->SetDefSpr({QStringLiteral("Подразделения;5"), QStringLiteral("Сотрудники;7"), QStringLiteral("Без;-2")});
    EXPECT_TRUE(field->CanZoom());
    EXPECT_TRUE(field->HasPickList(0));
    field->SetRowText(0, QStringLiteral("подразделения"));
    EXPECT_EQ(field->SprNum(), 5);
    field->AddValue(12, QStringLiteral("Бухгалтерия"));
    EXPECT_TRUE(field->GetChecked(1));
    EXPECT_EQ(field->GetCondition(), QStringLiteral("(COALESCE(CodeSpr,0)=5) AND (Code=12)"));
    EXPECT_EQ(field->GetCaptionText(), QStringLiteral("Подразделения:Бухгалтерия"));

    field->SetRowText(0, QStringLiteral("Без"));
    EXPECT_EQ(field->SelectedName(), QString()) << "changing the book clears the value";
    field->SetIsOn(true);
    EXPECT_FALSE(field->GetChecked(1));
    EXPECT_EQ(field->GetCondition(), QStringLiteral("(COALESCE(CodeSpr,0)=0)"));

    EXPECT_THROW(field->SetDefSpr({QStringLiteral("Подразделения")}), EFltError);
    try {
        field->SetDefSpr({QStringLiteral("Подразделения;пять")});
        FAIL();
    } catch (const EFltError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Неверно задан код справочника"));
    }
    try {
        field->SetDefSpr({QStringLiteral("Подразделения")});
    } catch (const EFltError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Неверный формат строки. Должно быть:\"название;код\""));
    }
    EXPECT_EQ(field->DefSpr().size(), 3) << "a refused list leaves the field's list";
}

TEST(FltSelect, a_multiple_choice_ends_its_title_with_three_dots)
{
    TFltSelect field;
    field.SetTitle(QStringLiteral("Подразделение."));
    // The dot already in the title is absorbed: the result has three dots, not four, and the dot
    // does not come back when the choice is single again.
    field.SetMultiSelected(true);
    EXPECT_EQ(field.Title(), QStringLiteral("Подразделение..."));
    field.SetMultiSelected(false);
    EXPECT_EQ(field.Title(), QStringLiteral("Подразделение"));
}

TFltSpr* AddBankGroup(TDBFlt& filter)
{
    // Registration comes before the creation by class name and runs again with each call. The cast
    // is unchecked and relies on the name TFltSpr giving that class. A null is passed on, so
    // callers test the result before using it.
    RegisterFltFields();
    auto* group =
        static_cast<TFltSpr*>(AddFltField(QStringLiteral("TFltSpr"), &filter, nullptr, QStringLiteral("Id"),
                                          QStringLiteral("emp"), QStringLiteral("Банк"), QStringLiteral("A"), 0));
    if (group)
        group->SetNameFieldName(QStringLiteral("Name"));
    return group;
}

TEST(FltSpr, names_its_sub_fields_after_the_group)
{
    TDBFlt filter;
    auto* group = AddBankGroup(filter);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->SubCount(), 3);
    group->SetName(QStringLiteral("B"));
    EXPECT_EQ(group->SubFields(0)->Name(), QStringLiteral("B_Shifr"));
    EXPECT_EQ(group->SubFields(1)->Name(), QStringLiteral("B_Name"));
    EXPECT_EQ(group->SubFields(2)->Name(), QStringLiteral("B_Code"));
    EXPECT_EQ(group->SubFields(1)->Title(), QStringLiteral("Наименование"));
    EXPECT_FALSE(group->IsOn());
    group->SetRelTab(QStringLiteral("bank"));
    group->NameField()->SetRowText(0, QStringLiteral("Сбер"));
    EXPECT_TRUE(group->IsOn());
    EXPECT_TRUE(group->GetCondition().contains(QStringLiteral("bank.Name"))) << group->GetCondition().toStdString();
}

TEST(FltSpr, the_user_types_the_name_and_a_saved_name_comes_back)
{
    TDBFlt filter;
    auto* group = AddBankGroup(filter);
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->ShifrField()->UsrEdit());
    EXPECT_TRUE(group->NameField()->UsrEdit());
    group->NameField()->SetRowText(0, QStringLiteral("Сбер"));
    QStringList lines;
    ASSERT_TRUE(filter.SaveState(lines));
    // The code sub-field needs a registered book: only the texts are restored here.
    lines.removeIf([](const QString& line) { return line.startsWith(QStringLiteral("A_Code.")); });

    // The second group has the same name A, as the saved lines carry the field name in front, for
    // example A_Code.
    TDBFlt other;
    auto* restored = AddBankGroup(other);
    ASSERT_NE(restored, nullptr);
    QStringList failed;
    ASSERT_TRUE(other.LoadState(lines, &failed, QString(), nullptr));
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(restored->NameField()->GetRowText(0), QStringLiteral("Сбер"));
    EXPECT_TRUE(restored->NameField()->IsOn());
}

} // namespace
