/*
 * Copies the choice of one book filter to another and checks the result on table rows. The source
 * filters by Src and the target by Dst, so equal choices are proved by the rows each field selects
 * through its own column. After a copy the target no longer takes back a saved state, whatever was
 * copied.
 */
#include "payroll/refs/fltcopy.h"

#include "libmain/memtable/lwmultiselect.h"
#include "tests/libmain/filter/selectbooktest.h"

namespace {

// A grouped book under a number and rows whose two columns point into it;
// one filter chooses on the first column, the other is made to follow it.
class CopySelection : public SelectBookTest {
protected:
    void SetUp() override
    {
        SelectBookTest::SetUp();
        admin.Exec(QStringLiteral("CREATE TABLE moves (Id int PRIMARY KEY, Src int, Dst int);"
                                  "INSERT INTO moves VALUES (1, 2, 5), (2, 5, 2), (3, 4, 4), (4, 5, 5)"));
    }
    QList<int> Ids(TFltField* field) { return IdsOf(QStringLiteral("moves"), field); }

    TDBFlt from;
    TDBFlt to;
};

} // namespace

TEST_F(CopySelection, a_multiple_choice_is_copied_whole_and_locked_against_the_user_and_the_saved_state)
{
    TFltSelect* source = Field(from, "Src", true);
    TFltSelect* target = Field(to, "Dst", true);
    // The text picks the records 2 and 5. By Src they give rows 1, 2 and 4; by Dst the same rows
    // match through 5, 2 and 5, while row 3 holds 4 in both columns.
    source->SetRowText(0, QStringLiteral("A1,C"));
    ASSERT_EQ(Ids(source), (QList<int>{1, 2, 4}));
    CopyFltSelection(*source, *target);
    EXPECT_TRUE(target->IsOn());
    ASSERT_TRUE(target->HasActiveSelection());
    EXPECT_EQ(target->Selection()->RecordCount(), 2);
    EXPECT_EQ(Ids(target), (QList<int>{1, 2, 4}));
    EXPECT_FALSE(target->UsrEdit());
    EXPECT_FALSE(target->CanRestored);
    EXPECT_EQ(target->SelectedName(), source->SelectedName());
}

TEST_F(CopySelection, one_chosen_record_or_none_is_copied_and_an_off_target_stays_editable)
{
    TFltSelect* source = Field(from, "Src", false);
    TFltSelect* target = Field(to, "Dst", false);
    source->SetValue(4);
    CopyFltSelection(*source, *target);
    EXPECT_TRUE(target->IsOn());
    EXPECT_EQ(target->SelectedCode(), QVariant(4));
    EXPECT_EQ(Ids(target), QList<int>{3});

    TFltSelect* fresh = Field(to, "Dst", false);
    // Copying a source that is off leaves the new field off and editable, yet its saved state is
    // still not restored.
    source->SetIsOn(false);
    CopyFltSelection(*source, *fresh);
    EXPECT_FALSE(fresh->IsOn());
    EXPECT_TRUE(fresh->UsrEdit());
    EXPECT_FALSE(fresh->CanRestored);
}
