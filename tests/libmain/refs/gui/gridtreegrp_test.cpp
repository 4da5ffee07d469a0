/*
 * Drives a reference book's list window together with its group tree against a real server table,
 * and checks both what the windows show and what the table then holds. A test fills grpbook, opens
 * the list on a key or at the root, then clicks a node or drops the current row on one. Rows and
 * groups share that table: the path column names the group a row lies in, while a node's path also
 * includes its own shifr. Moves are therefore judged by reading the table back, since moving a
 * group must rewrite the paths of everything below it. The last part replays moves against rows
 * that a second session has changed since the list was read.
 */
#include "libmain/refs/gui/gridtreegrp.h"

#include "libmain/db/sortorder.h"
#include "libmain/filter/fltboolean.h"
#include "tests/libmain/refs/gui/refwindowsupport.h"
#include "tests/support/casenames.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTreeWidget>

namespace {

// The two-level groups of GroupBookRows.
class GroupTree : public RefWindows {
protected:
    // With zoom 1 the list shows just the rows lying directly in its group; a test that needs rows
    // from deeper groups sets zoom 0 before opening. The tree settings are made before Open,
    // because the list takes this book when it is built.
    void SetUp() override
    {
        RefWindows::SetUp();
        admin.Exec(GroupBookTable());
        admin.Exec(GroupBookRows());
        book = Book<TTestGroupBook>(QStringLiteral("Goods"), QStringLiteral("Товары"));
        book->SetZoom(1);
        book->TreeFormClass = QStringLiteral("TGridTreePath");
        book->ShowTree = true;
    }
    // A valid key makes the list start in the group that holds that row; without one it starts at
    // the root.
    TGridSpr* Open(const QVariant& key = QVariant())
    {
        return OpenList(book, [key](TGridSpr& l) {
            if (key.isValid())
                l.SetKeyValue(key);
        });
    }
    TGridTreePath* Tree() { return qobject_cast<TGridTreePath*>(list->GroupTree()); }
    // The tree as text: one line per node, indented by its depth, the
    // selected node marked with ">".
    QStringList Lines()
    {
        QStringList lines;
        // A std::function, because the lambda calls itself by name. The mark goes after the
        // indent, so a selected node at depth 2 reads as four spaces, ">" and its text.
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* node, int depth) {
            const QString mark = node == Tree()->SelectedNode() ? QStringLiteral(">") : QString();
            lines << QString(depth * 2, u' ') + mark + node->text(0);
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i), depth + 1);
        };
        for (int i = 0; i < Tree()->Grid()->topLevelItemCount(); ++i)
            walk(Tree()->Grid()->topLevelItem(i), 0);
        return lines;
    }
    QTreeWidgetItem* Node(const QString& path)
    {
        QTreeWidgetItem* found = nullptr;
        for (QTreeWidgetItemIterator it(Tree()->Grid()); *it; ++it)
            if (TGridTreeGrp::NodePath(*it) == path)
                found = *it;
        return found;
    }
    void ClickNode(const QString& path)
    {
        QTreeWidgetItem* node = Node(path);
        ASSERT_NE(node, nullptr) << path.toStdString();
        // The click goes to viewport coordinates, so the node has to be scrolled into view before
        // its rectangle is read.
        Tree()->Grid()->scrollToItem(node);
        const QRect rect = Tree()->Grid()->visualItemRect(node);
        QTest::mouseClick(Tree()->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }
    // Drops the list's current row on the node of the path, as the list's
    // drag hands it over.
    void DropOn(const QString& path)
    {
        QTreeWidgetItem* node = Node(path);
        ASSERT_NE(node, nullptr) << path.toStdString();
        Tree()->Grid()->scrollToItem(node);
        const QPoint at = Tree()->Grid()->visualItemRect(node).center();
        // The data can live on the stack because sendEvent delivers both events before it returns.
        QMimeData mime;
        // The payload is the key of the list's current row as text. A test must therefore stand on
        // the intended row before it calls this.
        mime.setData(RefRowsMimeType(), list->ReadKeyFromDataSet().toString().toUtf8());
        // The tree has to accept the drag on entry; the assertion stops here if it does not, so a
        // drop is never sent that a real drag could not make.
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Tree()->Grid()->viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Tree()->Grid()->viewport(), &drop);
    }
    QStringList Paths()
    {
        QStringList rows;
        // Ordered by code, so that two snapshots differ only if a path or shifr changed. X1 in
        // group B reads as X1=\A\B\.
        const PgResult r = admin.Exec(QStringLiteral("SELECT shifr || '=' || path FROM grpbook ORDER BY code"));
        for (int row = 0; row < r.RowCount(); ++row)
            rows << r.ValueAt(row, 0).toString();
        return rows;
    }

    // Owned by the fixture's list of books; this is a borrowed pointer.
    TCustomRef* book = nullptr;
};

struct GroupRefusalCase {
    const char* name;
    int row;           // the dragged row's code; the list shows its group
    const char* group; // that group
    // Full path of the node the row is dropped on.
    const char* target;
    // The one message expected, compared whole.
    const char* message;
};

// The test library finds this by argument type, so it has to stay in the namespace of the struct.
// It prints the readable name instead of the raw bytes.
void PrintTo(const GroupRefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class MoveRefusal : public GroupTree, public ::testing::WithParamInterface<GroupRefusalCase> {};

struct MoveCase {
    const char* name;
    const char* shifr; // of the moved group, which lies in \A\ and holds a row and a subgroup
};

void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.name;
}

class GroupMove : public GroupTree, public ::testing::WithParamInterface<MoveCase> {};

} // namespace

TEST_F(GroupTree, nodes_hang_by_their_paths_under_the_book_and_the_lists_group_is_selected)
{
    Open(3); // X1 lies in B
    ASSERT_NE(Tree(), nullptr);
    EXPECT_EQ(Lines(), (QStringList{QStringLiteral("Товары"), QStringLiteral("  (A)Группа A"),
                                    QStringLiteral("    >(B)Группа B"), QStringLiteral("  (C)Группа C")}));
    // B's own path column holds \A\; the node adds the shifr and a closing backslash to it, giving
    // \A\B\.
    EXPECT_EQ(TGridTreeGrp::NodePath(Node(QStringLiteral("\\A\\B\\"))), QStringLiteral("\\A\\B\\"));
    EXPECT_EQ(Tree()->GetSelectedId().toInt(), 2);
}

TEST_F(GroupTree, a_group_whose_parent_is_filtered_out_hangs_under_the_root_and_deleted_groups_are_italic)
{
    // Two marks of deletion are told apart: A gets del=1 and can be shown again, Z gets del=2 and
    // appears in neither tree below.
    admin.Exec(QStringLiteral("UPDATE grpbook SET del=1 WHERE code=1;"
                              "INSERT INTO grpbook VALUES (8,'Z','Удалена навсегда',2,'\\','*')"));
    Open();
    // B still has the path \A\, but A has no node now, so B is hung under the root rather than
    // lost.
    EXPECT_EQ(Lines(), (QStringList{QStringLiteral(">Товары"), QStringLiteral("  (B)Группа B"),
                                    QStringLiteral("  (C)Группа C")}));
    // The full list brings A back, and B returns to its place under it.
    list->SetFull(true);
    list->RebuildTree();
    EXPECT_EQ(Lines(), (QStringList{QStringLiteral(">Товары"), QStringLiteral("  (A)Группа A"),
                                    QStringLiteral("    (B)Группа B"), QStringLiteral("  (C)Группа C")}));
    EXPECT_TRUE(Node(QStringLiteral("\\A\\"))->font(0).italic());
    EXPECT_FALSE(Node(QStringLiteral("\\C\\"))->font(0).italic());
}

TEST_F(GroupTree, a_click_on_a_node_shows_that_groups_rows_in_the_list)
{
    Open();
    ClickNode(QStringLiteral("\\C\\"));
    EXPECT_EQ(list->GroupPath(), QStringLiteral("\\C\\"));
    EXPECT_EQ(Shown(list.get()), QStringList{QStringLiteral("X3")});
    EXPECT_EQ(list->EGrpCaption()->text(), QStringLiteral("Группа C"));
    ClickNode(QStringLiteral("\\"));
    // The root shows its own groups and rows only: B and X1 lie deeper and are absent.
    EXPECT_EQ(Shown(list.get()), (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("X9")}));
}

TEST_F(GroupTree, after_a_rebuild_the_selected_group_is_selected_again_or_the_root_when_it_is_gone)
{
    Open();
    ClickNode(QStringLiteral("\\A\\B\\"));
    // Inserted behind the list's back, so the tree learns of D only at the rebuild.
    admin.Exec(QStringLiteral("INSERT INTO grpbook VALUES (9,'D','Группа D',0,'\\A\\B\\','*')"));
    list->RebuildTree();
    EXPECT_EQ(Lines(), (QStringList{QStringLiteral("Товары"), QStringLiteral("  (A)Группа A"),
                                    QStringLiteral("    >(B)Группа B"), QStringLiteral("      (D)Группа D"),
                                    QStringLiteral("  (C)Группа C")}));
    EXPECT_TRUE(Node(QStringLiteral("\\A\\B\\"))->isExpanded());

    admin.Exec(QStringLiteral("DELETE FROM grpbook WHERE code IN (2, 9)"));
    list->RebuildTree();
    // With B gone the selection falls to the root, not to A, although A was its parent and is
    // still there.
    EXPECT_EQ(Tree()->SelectedNode(), Tree()->Grid()->topLevelItem(0));
}

TEST_F(GroupTree, groups_follow_the_lists_sort_order_and_are_ordered_by_name_otherwise)
{
    // The new name sorts A after C, while its shifr still sorts it first, so the two orders give
    // different trees.
    admin.Exec(QStringLiteral("UPDATE grpbook SET name='Я последняя' WHERE code=1"));
    Open();
    TSetOrder& order = list->Order();
    // Leaves in use just the items with this caption, then rebuilds, since the tree reads the
    // order when it is built.
    const auto use = [&](const QString& caption) {
        for (int i = 0; i < order.Count(); ++i)
            order.GetItem(i)->Used = order.GetItem(i)->Caption == caption;
        list->RebuildTree();
    };
    use(QString());
    EXPECT_EQ(Tree()->GetOrderFields(), QStringLiteral("Name"));
    EXPECT_EQ(Lines().mid(1, 2), (QStringList{QStringLiteral("  (C)Группа C"), QStringLiteral("  (A)Я последняя")}));
    use(book->GetColumnCaption(QStringLiteral("shifr")));
    EXPECT_EQ(Tree()->GetOrderFields(), QStringLiteral("Shifr"));
    EXPECT_EQ(Lines().at(1), QStringLiteral("  (A)Я последняя"));
}

TEST_P(MoveRefusal, a_refused_move_says_why_and_changes_nothing)
{
    // Gives C a subgroup B of its own. Moving the other B there would make two groups with the
    // path \C\B\, and their rows could not be told apart.
    admin.Exec(QStringLiteral("INSERT INTO grpbook VALUES (10,'B','Другая B',0,'\\C\\','*')"));
    const QStringList before = Paths();
    const GroupRefusalCase& c = GetParam();
    Open(c.row);
    // The drop hands over the current row, so both the group and the row are checked first;
    // otherwise a different move might be the one refused.
    ASSERT_EQ(list->GroupPath(), QString::fromUtf8(c.group));
    ASSERT_EQ(list->ReadKeyFromDataSet().toInt(), c.row);
    DropOn(QString::fromUtf8(c.target));
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QString::fromUtf8(c.message)});
    EXPECT_EQ(Paths(), before);
}

// The first two cases differ in depth: A's own path is \A\, which equals the first target and is
// the beginning of the second, \A\B\. Either move would cut the group off from the root.
INSTANTIATE_TEST_SUITE_P(GroupTree, MoveRefusal,
                         ::testing::Values(GroupRefusalCase{"onto_itself", 1, "\\", "\\A\\",
                                                            "Нельзя переместить группу в себя!"},
                                           GroupRefusalCase{"into_its_subgroup", 1, "\\", "\\A\\B\\",
                                                            "Нельзя переместить группу в свою подгруппу!"},
                                           GroupRefusalCase{"beside_a_group_of_its_shifr", 2, "\\A\\", "\\C\\",
                                                            "Есть подгруппа с шифром: B!"}),
                         PrintedCaseName());

TEST_F(GroupTree, a_row_dropped_on_the_group_it_lies_in_is_already_there)
{
    // Zoom 0 lets the list at the root show row 6, which lies in C. The group the list shows and
    // the group the row lies in are then different.
    book->SetZoom(0);
    Open(6);
    // Opening on key 6 may have put the list in C, so it is sent to the root and the key is set
    // again before the rows are reread.
    list->SetGroupPath(QStringLiteral("\\"));
    list->SetKeyValue(6);
    list->Reopen();
    ASSERT_EQ(list->ReadKeyFromDataSet().toInt(), 6);
    const QStringList before = Paths();
    DropOn(QStringLiteral("\\C\\"));
    // The row's own path decides here. Had the list been showing C itself, the drop would pass
    // without a message, as another test checks.
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Уже в группе")});
    EXPECT_EQ(Paths(), before);
}

TEST_P(GroupMove, moving_a_group_rewrites_every_path_below_it_and_nothing_else)
{
    const QString s = QString::fromUtf8(GetParam().shifr);
    // For SQL text only: O'K becomes O''K. Expected paths are built from the undoubled value.
    const QString q = QString(s).replace(u'\'', QStringLiteral("''"));
    // "ab" at \A\ would match the paths below \A\%_\ if % and _ were
    // wildcards; "B" stays where it is unless it is the moved group.
    admin.Exec(QStringLiteral("INSERT INTO grpbook VALUES (20,'X','Группа X',0,'\\','*'),"
                              " (21,'ab','Ловушка',0,'\\A\\','*'), (22,'t1','В ловушке',0,'\\A\\ab\\',' ')"));
    // B already has a row in the book. The other shifrs get a group with a row, a subgroup and a
    // row inside that, so paths are checked at two depths; arg fills every %1 with the same shifr.
    if (s != QStringLiteral("B"))
        admin.Exec(QStringLiteral("INSERT INTO grpbook VALUES (30,'%1','Группа',0,'\\A\\','*'),"
                                  " (31,'m','Член',0,'\\A\\%1\\',' '), (32,'sub','Подгруппа',0,'\\A\\%1\\','*'),"
                                  " (33,'deep','Глубоко',0,'\\A\\%1\\sub\\',' ')")
                       .arg(q));
    const int moved = s == QStringLiteral("B") ? 2 : 30;
    Open(moved);
    ASSERT_EQ(list->ReadKeyFromDataSet().toInt(), moved);
    DropOn(QStringLiteral("\\X\\"));
    // Failures can surface in a message or in the error window, so both have to be empty.
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << dialogs.MessageTexts().join(u'|').toStdString();
    EXPECT_TRUE(errorWindow.isEmpty()) << errorWindow.join(u'|').toStdString();

    const PgResult r = admin.Exec(QStringLiteral("SELECT code, path FROM grpbook ORDER BY code"));
    QMap<int, QString> paths;
    for (int row = 0; row < r.RowCount(); ++row)
        paths[r.ValueAt(row, 0).toInt()] = r.ValueAt(row, 1).toString();
    // The moved group's own path becomes the target's full path; its shifr is added only in the
    // paths below it.
    EXPECT_EQ(paths[moved], QStringLiteral("\\X\\"));
    if (moved == 2) {
        // X1 had \A\B\: the part up to the group is replaced, giving \X\B\.
        EXPECT_EQ(paths[3], QStringLiteral("\\X\\B\\"));
    } else {
        EXPECT_EQ(paths[31], QStringLiteral("\\X\\") + s + QStringLiteral("\\"));
        EXPECT_EQ(paths[32], QStringLiteral("\\X\\") + s + QStringLiteral("\\"));
        EXPECT_EQ(paths[33], QStringLiteral("\\X\\") + s + QStringLiteral("\\sub\\"));
        EXPECT_EQ(paths[2], QStringLiteral("\\A\\"));
        EXPECT_EQ(paths[3], QStringLiteral("\\A\\B\\"));
    }
    // This row lies in the look-alike group, so a pattern match would have carried it off.
    EXPECT_EQ(paths[22], QStringLiteral("\\A\\ab\\"));
    // X2 lies beside the moved group in A and must stay.
    EXPECT_EQ(paths[4], QStringLiteral("\\A\\"));
    // The moved group left the list, and the tree shows it under X.
    EXPECT_FALSE(Shown(list.get()).contains(s));
    EXPECT_NE(Node(QStringLiteral("\\X\\") + s + QStringLiteral("\\")), nullptr);
}

INSTANTIATE_TEST_SUITE_P(GroupTree, GroupMove,
                         ::testing::Values(MoveCase{"plain", "B"}, MoveCase{"quote", "O'K"},
                                           MoveCase{"like_characters", "%_"}),
                         PrintedCaseName());

TEST_F(GroupTree, a_move_that_fails_on_the_server_changes_no_path_at_all)
{
    // A member's path grows past the column's 100 characters at the move.
    const QString deep = QStringLiteral("\\A\\B\\") + QString(90, u'q') + u'\\';
    // This path has 5 + 90 + 1 = 96 characters and fits. Under \C\LONGNAME12\Y\B\, which has 18,
    // it would need 109.
    admin.ExecParams(QStringLiteral("INSERT INTO grpbook VALUES (40,'w','Длинный',0,$1,' ')"), {deep});
    admin.Exec(QStringLiteral("INSERT INTO grpbook VALUES (41,'LONGNAME12','Группа L',0,'\\C\\','*'),"
                              " (42,'Y','Группа Y',0,'\\C\\LONGNAME12\\','*')"));
    const QStringList before = Paths();
    Open(2);
    ASSERT_EQ(list->ReadKeyFromDataSet().toInt(), 2);
    DropOn(QStringLiteral("\\C\\LONGNAME12\\Y\\"));
    // The failure must be reported once, whichever of the two ways it takes.
    EXPECT_EQ(errorWindow.size() + dialogs.MessageTexts().size(), 1);
    // The group's own new path is short enough to be stored, so an unchanged table shows that the
    // whole move was undone together.
    EXPECT_EQ(Paths(), before);
}

TEST_F(GroupTree, dropping_a_row_on_the_group_the_list_shows_does_nothing)
{
    Open(4);
    ASSERT_EQ(list->GroupPath(), QStringLiteral("\\A\\"));
    const QStringList before = Paths();
    // Same outcome for the table as a refusal, but silent: the row is already where the list shows
    // it.
    DropOn(QStringLiteral("\\A\\"));
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
    EXPECT_EQ(Paths(), before);
}

TEST_F(GroupTree, a_row_dropped_on_another_group_moves_there_and_the_list_stands_on_the_next_row)
{
    Open(4); // X2 in \A\ after B
    DropOn(QStringLiteral("\\C\\"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT path FROM grpbook WHERE code=4")).toString(), QStringLiteral("\\C\\"));
    EXPECT_EQ(Shown(list.get()), QStringList{QStringLiteral("B")});
    // X2 was the last row of the list, so with nothing after it the list stands on the row before.
    EXPECT_EQ(CurrentShifr(list.get()), QStringLiteral("B"));
}

namespace {

// The groups of GroupBookRows and a group X at the root, moved by an
// ordinary user while the administrator's session stands for another
// user who moved rows after the list was read.
struct StaleMoveCase {
    const char* name;
    const char* otherMove; // what the other user did after the list was read
    // Text of the exception the move must throw.
    const char* message;
};

class StaleMove : public RefWindows {
protected:
    void SetUp() override
    {
        RefWindows::SetUp();
        admin.Exec(GroupBookTable());
        admin.Exec(GroupBookRows());
        admin.Exec(QStringLiteral("INSERT INTO grpbook VALUES (20,'X','Группа X',0,'\\','*')"));
        // Comes after the table is filled and before the book is made, so the list works in the
        // ordinary user's session and admin remains a separate one.
        ReopenAsClerks({QStringLiteral("grpbook")});
        book = Book<TTestGroupBook>(QStringLiteral("Goods"), QStringLiteral("Товары"));
        book->SetZoom(1);
        book->TreeFormClass = QStringLiteral("TGridTreePath");
        book->ShowTree = true;
    }
    TGridTreePath* Tree() { return qobject_cast<TGridTreePath*>(list->GroupTree()); }
    QTreeWidgetItem* Node(const QString& path)
    {
        for (QTreeWidgetItemIterator it(Tree()->Grid()); *it; ++it)
            if (TGridTreeGrp::NodePath(*it) == path)
                return *it;
        return nullptr;
    }
    // Rows whose path no active group has (the root excepted).
    int Orphans()
    {
        return Scalar(QStringLiteral("SELECT count(*) FROM grpbook r WHERE r.path<>'\\' AND NOT EXISTS"
                                     " (SELECT 1 FROM grpbook g WHERE g.flggrp='*' AND g.del=0"
                                     " AND g.path || trim(g.shifr) || '\\'=r.path)"))
            .toInt();
    }
    TCustomRef* book = nullptr;
};

class StaleGroupMove : public StaleMove, public ::testing::WithParamInterface<StaleMoveCase> {};

void PrintTo(const StaleMoveCase& c, std::ostream* os)
{
    *os << c.name;
}

} // namespace

TEST_P(StaleGroupMove, is_refused_when_another_user_moved_the_row_or_the_target_first)
{
    // Group B (in A, holding X1) is dragged onto X.
    OpenList(book, [](TGridSpr& l) { l.SetKeyValue(2); });
    ASSERT_EQ(list->ReadKeyFromDataSet().toInt(), 2);
    // Taken before the other user's move and not rebuilt, so the node still carries the path X had
    // when the list was read.
    QTreeWidgetItem* target = Node(QStringLiteral("\\X\\"));
    ASSERT_NE(target, nullptr);
    admin.Exec(QString::fromUtf8(GetParam().otherMove));
    // Taken after the other user's change, which must survive; only this session's move has to
    // leave no trace.
    const QString before = Scalar(QStringLiteral("SELECT string_agg(shifr || '=' || path, ',' ORDER BY code)"
                                                 " FROM grpbook"))
                               .toString();
    try {
        // Called directly rather than through a drop, so that the exception reaches the test.
        Tree()->MoveToGroup(target);
        FAIL() << "moved on stale paths";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8(GetParam().message));
    }
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(shifr || '=' || path, ',' ORDER BY code) FROM grpbook")).toString(),
        before);
    EXPECT_EQ(Orphans(), 0);
}

INSTANTIATE_TEST_SUITE_P(GroupTree, StaleGroupMove,
                         ::testing::Values(StaleMoveCase{"the_group_moved_elsewhere",
                                                         "UPDATE grpbook SET path='\\C\\' WHERE code=2;"
                                                         " UPDATE grpbook SET path='\\C\\B\\' WHERE path='\\A\\B\\'",
                                                         "Запись изменена другим пользователем. Обновите список."},
                                           StaleMoveCase{"the_target_moved_elsewhere",
                                                         "UPDATE grpbook SET path='\\C\\' WHERE code=20",
                                                         "Группа изменена другим пользователем. Обновите список."}),
                         PrintedCaseName());
