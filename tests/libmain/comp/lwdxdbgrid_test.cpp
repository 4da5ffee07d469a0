/*
 * Puts a tree-list grid on an in-memory table of three rows and checks that the current row is
 * followed both ways, that the common grid font is taken on request and that the sub-type ignores
 * changes of case. The common style is shared by the whole process, so its font is saved before
 * each test and put back after it.
 */
#include "libmain/comp/lwdxdbgrid.h"

#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/comp/lwstyle.h"
#include "libmain/data/datasource.h"
#include "libmain/memtable/mtable.h"

#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class TreeListGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        table.AddField(QStringLiteral("day"), ftInteger);
        table.AddField(QStringLiteral("kind"), ftString, 10);
        table.Open();
        for (int day = 1; day <= 3; ++day) {
            table.Append();
            table.FieldByName(QStringLiteral("day")).SetValue(day);
            // Only day 2 has a text, so it is expected in row 1, column 1.
            table.FieldByName(QStringLiteral("kind")).SetValue(day == 2 ? QStringLiteral("Выходной") : QString());
            table.Post();
        }
        table.First();
        grid.SetDataSource(&source);
        grid.resize(300, 200);
        grid.show();
        saved = CommonStyle().GridFont()->Font();
    }
    void TearDown() override { CommonStyle().GridFont()->SetFont(saved); }

    // The declaration order matters: the grid is destroyed before the source, and the source
    // before the table it points to.
    TMTable table;
    TLwDataSource source{&table};
    TLwdxDBGrid grid;
    TLwFont saved;
};

TEST_F(TreeListGrid, shows_the_rows_and_follows_the_current_row_both_ways)
{
    ASSERT_EQ(grid.model()->rowCount(), 3);
    EXPECT_EQ(grid.model()->index(1, 1).data().toString(), QStringLiteral("Выходной"));
    table.SetCurrentRow(2);
    EXPECT_EQ(grid.currentIndex().row(), 2);
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(table.CurrentRow(), 1);
}

TEST_F(TreeListGrid, with_user_style_takes_the_common_grid_font_and_its_changes)
{
    TLwFont font;
    font.Name = QStringLiteral("DejaVu Sans");
    font.SetSize(15);
    CommonStyle().GridFont()->SetFont(font);
    // The common font has no effect until the user style is on. From then on a later change, 15 to
    // 11, reaches the grid without another call.
    EXPECT_NE(grid.font().pointSize(), 15);
    grid.SetUserStyle(true);
    EXPECT_EQ(grid.font().pointSize(), 15);
    EXPECT_EQ(grid.header()->font().pointSize(), 15);
    font.SetSize(11);
    CommonStyle().GridFont()->SetFont(font);
    EXPECT_EQ(grid.font().pointSize(), 11);
}

TEST_F(TreeListGrid, keeps_its_sub_type_when_only_the_case_differs)
{
    grid.SetSubType(QStringLiteral("Calendar"));
    // The names match apart from case, so the first spelling stays.
    grid.SetSubType(QStringLiteral("CALENDAR"));
    EXPECT_EQ(grid.SubType(), QStringLiteral("Calendar"));
    grid.SetSubType(QStringLiteral("Merge"));
    EXPECT_EQ(grid.SubType(), QStringLiteral("Merge"));
}

} // namespace
