/*
 * Checks a tree that fills itself through OnBuild when made active and drops its nodes when made
 * inactive, and that keeps a multi-selection of its own beside Qt's. The fixture activates the
 * tree once in SetUp, so each test starts with one build, one change and two top-level nodes. The
 * node pointers it keeps are valid only while the tree stays active.
 */
#include "libmain/comp/lwtreeview.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class TreeView : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.OnBuild = [this](TLwTreeView& t) {
            ++builds;
            root = t.AddNode(nullptr, QStringLiteral("Подразделения"));
            child = t.AddNode(root, QStringLiteral("Бухгалтерия"));
            t.AddNode(child, QStringLiteral("Расчётный отдел"));
            other = t.AddNode(nullptr, QStringLiteral("Архив"));
        };
        tree.OnChangeActive = [this](TLwTreeView&) { ++changes; };
        tree.resize(300, 200);
        tree.show();
        tree.SetActive(true);
    }

    TLwTreeView tree;
    TLwTreeNode* root = nullptr;
    TLwTreeNode* child = nullptr;
    TLwTreeNode* other = nullptr;
    int builds = 0;
    int changes = 0;
};

TEST_F(TreeView, is_built_when_activated_and_emptied_when_deactivated)
{
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(tree.topLevelItemCount(), 2);
    // Activating an active tree builds nothing and reports no change, so the count ends at 2: once
    // on, once off.
    tree.SetActive(true);
    EXPECT_EQ(builds, 1);
    tree.SetActive(false);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    EXPECT_EQ(changes, 2);
}

TEST_F(TreeView, counts_the_selected_nodes)
{
    tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
    root->setSelected(true);
    other->setSelected(true);
    EXPECT_EQ(tree.GetSelectedCount(), 2);
    EXPECT_EQ(tree.GetSelected(0), root);
    EXPECT_EQ(tree.GetSelected(5), nullptr);
}

TEST_F(TreeView, keeps_its_own_multi_selection_only_while_multi_select_is_on)
{
    // With multi-select off the request is ignored. Later the root is added twice but counted
    // once, so two nodes give 2.
    root->SetMultiSelected(true);
    EXPECT_EQ(tree.GetMultiSelectedCount(), 0);
    tree.SetMultiSelect(true);
    root->SetMultiSelected(true);
    other->SetMultiSelected(true);
    root->SetMultiSelected(true);
    EXPECT_EQ(tree.GetMultiSelectedCount(), 2);
    EXPECT_TRUE(other->IsMultiSelected());
    // A deleted node takes itself out of the multi-selection, which leaves the root alone.
    delete other;
    EXPECT_EQ(tree.GetMultiSelectedCount(), 1);
    tree.SetMultiSelect(false);
    EXPECT_EQ(tree.GetMultiSelectedCount(), 0);
    EXPECT_FALSE(root->IsMultiSelected());
}

TEST_F(TreeView, a_double_click_expands_nothing_unless_allowed)
{
    tree.SetCanDblClickExpand(false);
    const QRect rect = tree.visualItemRect(root);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_FALSE(root->isExpanded());
    tree.SetCanDblClickExpand(true);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_TRUE(root->isExpanded());
}

} // namespace
