/*
 * Fills a check list from the branch filter, changes it as a user would and writes it back to the
 * field. Nothing reaches the field before ApplyCouCheckList is called. The current branch is 20
 * throughout, which decides the offered rows and the first check mark.
 */
#include "libmain/filter/dbflt.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "payroll/refs/gui/couchecklist.h"
#include "tests/libmain/db/twoconnections.h"

#include <QListWidget>

namespace {

class CouCheckList : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        ResetCouNames();
        SetCurCou(20);
    }
    // The branch and names are program-wide and are cleared before the connections go.
    void TearDown() override
    {
        SetCurCou(0);
        ResetCouNames();
        TwoConnections::TearDown();
    }
    static QList<int> Checked(const QListWidget& box)
    {
        QList<int> out;
        for (int row = 0; row < box.count(); ++row)
            if (box.item(row)->checkState() == Qt::Checked)
                out.append(box.item(row)->data(Qt::UserRole).toInt());
        return out;
    }
};

} // namespace

TEST_F(CouCheckList, the_box_follows_the_field_and_back)
{
    TDBFlt filter;
    TFltCou* field = AddCouBitsFilter(filter, QStringLiteral("Reg"));
    ASSERT_NE(field, nullptr);
    QListWidget box;
    FillCouCheckList(box, field);
    EXPECT_EQ(box.count(), 12);
    EXPECT_EQ(box.item(0)->text(), QStringLiteral("1 - Центральный"));
    EXPECT_EQ(Checked(box), QList<int>{20});

    box.item(0)->setCheckState(Qt::Checked);
    // Rows run from 1 to 11 and then 20, so row 11 is the city itself.
    box.item(11)->setCheckState(Qt::Unchecked);
    ApplyCouCheckList(box, *field);
    EXPECT_TRUE(field->FindItem(1).checked);
    EXPECT_FALSE(field->FindItem(20).checked);
    EXPECT_EQ(CouCheckListText(Checked(box)), QStringLiteral("1 - Центральный"));

    QListWidget own;
    // Without a field the box shows just the current branch, already checked.
    FillCouCheckList(own, nullptr);
    ASSERT_EQ(own.count(), 1);
    EXPECT_EQ(own.item(0)->text(), QStringLiteral("20 - Город"));
    EXPECT_EQ(Checked(own), QList<int>{20});
}
