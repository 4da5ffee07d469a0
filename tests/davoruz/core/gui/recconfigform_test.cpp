/*
 * Drives the form that picks the deductions belonging to a group, the way a clerk would with keys
 * and mouse. The fixture stores two deductions, one of them already a member, and one income
 * before the catalogue is loaded. One test ticks a row and saves the group, the other leaves with
 * Escape. The driver must exist before SetupGroupForm is called, because it acts while that call
 * is waiting on the dialog.
 */
#include "davoruz/core/gui/recconfigform.h"

#include "tests/davoruz/incdatabase.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/shots.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

class RecCfgFormTest : public IncDatabaseTest {
protected:
    void SetUp() override
    {
        IncDatabaseTest::SetUp();
        a_ = AddType(2, QStringLiteral("403"));
        b_ = AddType(2, QStringLiteral("126"));
        // An income next to the two deductions: the form must leave it out of its rows.
        AddType(0, QStringLiteral("2000"));
        // Only 403 starts as a member, so ticking 126 has to bring the group to two.
        AddMember(GroupKey(kGroupStdDeductions), a_);
        ASSERT_TRUE(LoadIncCatalogue());
    }
    int a_ = 0;
    int b_ = 0;
};

TEST_F(RecCfgFormTest, the_clerk_ticks_a_deduction_and_the_groups_members_are_saved)
{
    TIncCfgRec* group = IncCatalogue()->Config.FindGroup(kGroupStdDeductions);
    QStringList captions;
    QString name;
    ModalDriver clerk([&](QDialog& dialog) {
        auto& form = static_cast<TRecCfgForm&>(dialog);
        name = form.findChild<QLabel*>(QStringLiteral("LName"))->text();
        QTreeWidget* list = form.LView();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            captions << list->topLevelItem(i)->text(0);
        // The clerk ticks the first row (126) with the space bar and confirms.
        list->setCurrentItem(list->topLevelItem(0));
        // The space bar ticks a row only if the list has the keyboard focus.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Space);
        Shot(form, "reccfgform");
        QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    });
    ASSERT_TRUE(SetupGroupForm(*group));
    EXPECT_EQ(name, QStringLiteral("Название: Стандартные и имущественные налоговые вычеты"));
    EXPECT_EQ(captions, (QStringList{QStringLiteral("126     Строка 126"), QStringLiteral("403     Строка 403")}))
        << "deductions only, code in seven places";
    // Codes holds keys in ascending order, while the rows are ordered by code: 126 comes first on
    // screen although it was added second.
    EXPECT_EQ(group->Codes, (QList<int>{std::min(a_, b_), std::max(a_, b_)}));
    ASSERT_TRUE(group->Save());
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncTypeLst WHERE HdrCode=%1").arg(group->IncKey)), 2);
}

TEST_F(RecCfgFormTest, a_cancelled_form_keeps_the_members)
{
    TIncCfgRec* group = IncCatalogue()->Config.FindGroup(kGroupStdDeductions);
    ModalDriver clerk([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_FALSE(SetupGroupForm(*group));
    EXPECT_EQ(group->Codes, QList<int>{a_});
}

} // namespace
