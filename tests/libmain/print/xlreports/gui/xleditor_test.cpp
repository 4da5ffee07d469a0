/*
 * Drives the report definition card with simulated keys and clicks against a PostgreSQL database,
 * then reads the tables back to see what a save wrote or left alone. The fixture seeds one report,
 * opens the card on it over a shared definition object, and offers helpers that pick a tree node,
 * edit a property cell and press OK; the SQL helpers turn the stored rows into short strings to
 * compare. Answers to message boxes and handlers for modal windows must be set up before the
 * action that raises them, because that action returns only when the window is closed. The
 * workstation label and the registry of report points are global, so the fixture puts them back
 * after each test.
 */
#include "libmain/print/xlreports/gui/xleditor.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/comp/formcalendar.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwcalendar.h"
#include "libmain/filter/fltbits.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/fltstring.h"
#include "libmain/print/xlreportpoints.h"
#include "libmain/print/xlreports/gui/xleditorflt.h"
#include "libmain/print/xlreports/gui/xleditorparam.h"
#include "libmain/print/xlreports/gui/xleditorpoint.h"
#include "libmain/print/xlreports/gui/xleditorquery.h"
#include "libmain/print/xlreports/gui/xleditorsql.h"
#include "libmain/print/xlreports/gui/xlreportgrid.h"
#include "libmain/print/xlreports/xlexchange.h"
#include "libmain/print/xlreports/xlobject.h"
#include "libmain/print/xlreports/xlreporteditor.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "libmain/sqlmon/gui/sqledit.h"
#include "tests/libmain/db/twoconnections.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/refs/gui/refwindowsupport.h"
#include "tests/support/docholder.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Mixes an apostrophe, a backslash, a semicolon, a comment mark, double quotes and Cyrillic
// letters. A value pasted unquoted into a statement would break or change on the way, so reading
// back exactly this text shows that it travelled whole.
const QString kNastyCell = QStringLiteral("О'Брайен \\ ; -- \"кавычки\"");

// A report "Мой отчет" of the workstation "ZP" with a master source "Emp"
// and its detail "Lines", on the real server; two users in UsrList.
class XLEditor : public TwoConnections {
protected:
    // The label must be ZP before a card opens, since new reports and point bindings are read and
    // written for the current workstation. User 12 starts with access and user 11 without, which
    // lets a test see both a tick and an untick reach the table.
    void SetUp() override
    {
        TwoConnections::SetUp();
        RegisterFltFields();
        previousArm = CurArmLabel();
        CurArmLabel() = QStringLiteral("ZP");
        admin.Exec(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, ShrName, Comm) VALUES "
                                  "(11, 'ivanov', 'ivanov', 'Иванов И.И.'), (12, 'petrov', 'petrov', 'Петров П.П.')"));
        hdr = admin.Exec(QStringLiteral("INSERT INTO XLReportHdr (Name, Arm) VALUES ('Мой отчет', 'ZP') RETURNING ID"))
                  .ValueAt(0, 0)
                  .toInt();
        // The generated ID is kept because the detail row names its master twice: by ParentID,
        // which is this ID, and by MasterAlias, which is the text Emp.
        const int emp = admin
                            .ExecParams(QStringLiteral("INSERT INTO XLReportQry (HdrCode, ParentID, Ord, AliasName, "
                                                       "RangeName, Body) VALUES ($1, 0, 0, 'Emp', 'Emp_Range', "
                                                       "'SELECT 1') RETURNING ID"),
                                        {hdr})
                            .ValueAt(0, 0)
                            .toInt();
        admin.ExecParams(QStringLiteral("INSERT INTO XLReportQry (HdrCode, ParentID, Ord, AliasName, RangeName, "
                                        "MasterAlias, Body) VALUES ($1, $2, 1, 'Lines', 'Lines_Range', 'Emp', "
                                        "'SELECT 2')"),
                         {hdr, emp});
        admin.ExecParams(QStringLiteral("INSERT INTO TblToTbl (SrcTbl, SrcID, DstTbl, DstID) VALUES "
                                        "('UsrList', 12, 'XLReportHdr', $1)"),
                         {hdr});
        object = std::make_unique<TXLObject>();
    }
    // The card goes first because it was given a bare pointer to the object. The points are
    // cleared and the old label restored so that the next test does not inherit what this one
    // registered.
    void TearDown() override
    {
        card.reset();
        object.reset();
        GetXLReportPoints().Clear();
        CurArmLabel() = previousArm;
        TwoConnections::TearDown();
    }
    // The card of the report in the mode, shown as its list shows it.
    TFormXLBuild& Open(int mode = kOpChange)
    {
        // The previous record is destroyed here, while a card still open would keep the pointer it
        // was given. A test that opens the card twice therefore resets the card first.
        rec = std::make_unique<TXLHdrRec>(QStringLiteral("A"));
        EXPECT_TRUE(rec->ReadByKey(hdr));
        card = std::make_unique<TFormXLBuild>(nullptr, object.get());
        // Set before InitCard, because the mode is already settled when Open returns: a report
        // held by someone else comes back as kOpView even though kOpChange was asked for.
        card->LockEnabled = true;
        card->InitCard(mode, rec.get());
        card->show();
        // The helpers send keys to the widget that has the focus, so the window has to be on
        // screen before they run.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(card.get()));
        return *card;
    }
    void Page(int index) { card->Pages()->setCurrentIndex(index); }
    // Binds hdr as the single parameter, so the statement must use $1; queries without a parameter
    // go straight to admin.Exec. Changing hdr turns this helper, and the two built on it, to
    // another report.
    QString Scalar(const QString& sql) { return admin.ExecParams(sql, {hdr}).TextAt(0, 0); }
    // Writes the sources in stored order as Ord:Alias<Master>Range, separated by blanks. The
    // seeded pair reads "0:Emp<>Emp_Range 1:Lines<Emp>Lines_Range", where the empty brackets mark
    // a source without a master.
    QString Sources()
    {
        return Scalar(QStringLiteral("SELECT string_agg(Ord || ':' || AliasName || '<' || coalesce(MasterAlias, '') "
                                     "|| '>' || coalesce(RangeName, ''), ' ' ORDER BY Ord) FROM XLReportQry "
                                     "WHERE HdrCode=$1"));
    }
    // Gives the codes of the users with access in ascending order, such as "11,12". With no rows
    // string_agg returns NULL, which coalesce turns into an empty string.
    QString Access()
    {
        return Scalar(QStringLiteral("SELECT coalesce(string_agg(SrcID::text, ',' ORDER BY SrcID), '') FROM TblToTbl "
                                     "WHERE SrcTbl='UsrList' AND DstTbl='XLReportHdr' AND DstID=$1"));
    }
    // Selects the node of the text in the page's tree.
    static TXLTreeNode* Node(TCustomXLLstForm& page, const QString& text)
    {
        for (QTreeWidgetItemIterator it(page.eTree()); *it; ++it) {
            if ((*it)->text(0) == text) {
                page.eTree()->setCurrentItem(*it);
                return static_cast<TXLTreeNode*>(*it);
            }
        }
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    }
    static QString Value(TCustomXLLstForm& page, int row)
    {
        return page.Grid()->Model().index(row, 1).data().toString();
    }
    static QString Caption(TCustomXLLstForm& page, int row)
    {
        return page.Grid()->Model().index(row, 0).data().toString();
    }
    // Types into the value cell as a clerk does: F2, the text, Enter.
    static void TypeValue(TCustomXLLstForm& page, int row, const QString& text)
    {
        page.Grid()->setFocus();
        page.Grid()->setCurrentIndex(page.Grid()->Model().index(row, 1));
        QTest::keyClick(page.Grid(), Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        // A failed assertion leaves only this helper; the calling test goes on with the cell
        // unchanged.
        ASSERT_TRUE(qobject_cast<QLineEdit*>(editor)) << row;
        static_cast<QLineEdit*>(editor)->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        TypeText(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The view takes a typed value after the key, from its event loop.
        QApplication::processEvents();
    }
    // Chooses from the drop-down of the value cell.
    static void Choose(TCustomXLLstForm& page, int row, const QString& text)
    {
        page.Grid()->setFocus();
        page.Grid()->setCurrentIndex(page.Grid()->Model().index(row, 1));
        QTest::keyClick(page.Grid(), Qt::Key_F2);
        auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
        ASSERT_TRUE(combo) << row;
        const int i = combo->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        combo->setCurrentIndex(i);
        // In Qt setCurrentIndex does not emit activated, which is sent only for a choice made by
        // the user, so the signal is raised by hand.
        emit combo->activated(i);
        QTest::keyClick(combo, Qt::Key_Return);
        QApplication::processEvents();
    }
    // Item views receive mouse events on their viewport, and visualRect gives coordinates in that
    // viewport. The tests use this to flip a yes/no cell or to step a list cell to its next value.
    static void DoubleClick(TCustomXLLstForm& page, int row)
    {
        const QRect rect = page.Grid()->visualRect(page.Grid()->Model().index(row, 1));
        QTest::mouseDClick(page.Grid()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    void Ok()
    {
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
        QApplication::processEvents();
    }

    // Label that was current before the test, put back by TearDown.
    QString previousArm;
    // ID of the report under test. The copy test points it at the new report for a while so that
    // the same SQL helpers read the copy.
    int hdr = 0;
    // Definition shared by the pages of the card. It is declared before the card, so the card is
    // destroyed first even without the explicit resets.
    std::unique_ptr<TXLObject> object;
    std::unique_ptr<TXLHdrRec> rec;
    std::unique_ptr<TFormXLBuild> card;
};

// The two access ticks are swapped, so the stored list must go from "12" to "11"; an added row
// alone or a removed row alone would show. The sources are not touched and must come through the
// save as they were.
TEST_F(XLEditor, the_card_shows_the_header_and_writes_it_with_its_scripts_and_access_on_ok)
{
    TFormXLBuild& c = Open();
    auto* name = c.findChild<QLineEdit*>(QStringLiteral("eName"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), QStringLiteral("Мой отчет"));
    EXPECT_EQ(c.Pages()->tabText(4), QStringLiteral("Доступы"));
    ASSERT_EQ(c.AccessGrid()->topLevelItemCount(), 2);
    EXPECT_EQ(c.AccessGrid()->topLevelItem(0)->text(1), QStringLiteral("Иванов И.И."));
    EXPECT_EQ(c.AccessGrid()->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(c.AccessGrid()->topLevelItem(1)->checkState(0), Qt::Checked);

    name->setFocus();
    name->selectAll();
    TypeText(name, kNastyCell);
    // The script before the report: typed in the script editor and saved.
    ModalDriver driver([](QDialog& d) {
        auto& editor = static_cast<TFormXLSqlEdit&>(d);
        editor.eSql()->setFocus();
        editor.eSql()->selectAll();
        TypeText(editor.eSql(), QStringLiteral("INSERT INTO log VALUES ('") + kNastyCell + QStringLiteral("')"));
        QTest::mouseClick(editor.findChild<QToolButton*>(QStringLiteral("BtnSave")), Qt::LeftButton);
        d.reject();
    });
    QTest::mouseClick(c.findChild<QToolButton*>(QStringLiteral("eQueryBeforeButton")), Qt::LeftButton);
    EXPECT_EQ(driver.Runs(), 1);
    EXPECT_EQ(c.eQueryBefore()->text(),
              QStringLiteral("INSERT INTO log VALUES ('") + kNastyCell + QStringLiteral("')"));
    Page(4);
    c.AccessGrid()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    c.AccessGrid()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    Shot(c, "xleditor_card");
    Ok();
    EXPECT_FALSE(c.isVisible()) << dialogs.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Name FROM XLReportHdr WHERE ID=$1")), kNastyCell);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT QueryBefore FROM XLReportHdr WHERE ID=$1")),
              QStringLiteral("INSERT INTO log VALUES ('") + kNastyCell + QStringLiteral("')"));
    EXPECT_EQ(Access(), QStringLiteral("11"));
    EXPECT_EQ(Sources(), QStringLiteral("0:Emp<>Emp_Range 1:Lines<Emp>Lines_Range"));
    // Closing the card through OK must also give up the lock on the report.
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT count(*) FROM LwDocLocks")).TextAt(0, 0), QStringLiteral("0"));
}

// An empty selection has to delete the row of user 12 instead of being taken as "nothing to
// write".
TEST_F(XLEditor, saving_with_no_user_ticked_removes_every_access_row)
{
    TFormXLBuild& c = Open();
    Page(4);
    c.findChild<QAction*>(QStringLiteral("BtnClearAll"))->trigger();
    Ok();
    EXPECT_EQ(Access(), QString());
}

// The first case is a detail without a range, the second a source without SQL. In both the card
// stays open with one message, and the stored sources are unchanged.
TEST_F(XLEditor, a_source_without_range_or_sql_refuses_the_save_and_nothing_is_written)
{
    struct Case {
        const char* alias;
        int row;
        const char* message;
    } cases[] = {
        {"Lines", 1, "Подчиненный запрос Lines не должен содержать пустой области"},
        {"Emp", 6, "Запрос Emp должен содержать SQL запрос"},
    };
    for (const Case& k : cases) {
        TFormXLBuild& c = Open();
        Page(0);
        TFormXLQuery* page = c.QueryPage();
        Node(*page, QString::fromLatin1(k.alias));
        // Row 1 is the range and can be emptied by typing. Row 6 shows only "(SQL)" and stands for
        // the script, so its lines are cleared directly in the definition.
        if (k.row == 1)
            TypeValue(*page, 1, QString());
        else
            page->Current()->Lines.clear();
        // Drops what was recorded so far, so the comparison sees only the messages of this save.
        dialogs.Clear();
        Ok();
        EXPECT_TRUE(c.isVisible());
        EXPECT_EQ(dialogs.MessageTexts(), QStringList{QString::fromUtf8(k.message)});
        EXPECT_EQ(Sources(), QStringLiteral("0:Emp<>Emp_Range 1:Lines<Emp>Lines_Range"));
        // The card goes before the object it points to. The next case then starts on a new object
        // and not on the one whose source was just spoiled.
        card.reset();
        object = std::make_unique<TXLObject>();
    }
}

// Changes the name, the sources, the access and the script before the query, then lets the
// database refuse the header. A save that was not one transaction would leave at least one of
// these behind.
TEST_F(XLEditor, a_failing_last_statement_leaves_the_definition_the_header_and_the_access_as_they_were)
{
    // Refuses just the one name typed below, so the trigger stays out of the way of other header
    // updates.
    admin.Exec(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN "
                              "IF NEW.Name = 'Сбой' THEN RAISE EXCEPTION 'отказ'; END IF; RETURN NEW; END $$ "
                              "LANGUAGE plpgsql"));
    admin.Exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON XLReportHdr FOR EACH ROW EXECUTE FUNCTION refuse()"));
    TFormXLBuild& c = Open();
    auto* name = c.findChild<QLineEdit*>(QStringLiteral("eName"));
    name->setFocus();
    name->selectAll();
    TypeText(name, QStringLiteral("Сбой"));
    Page(0);
    c.QueryPage()->BtnNewClick();
    // A source without SQL would be refused by the card's own check, and the save would never
    // reach the trigger.
    c.QueryPage()->Current()->Lines = {QStringLiteral("SELECT 3")};
    c.AccessGrid()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    c.QueryBefore = {QStringLiteral("SELECT 4")};
    Ok();
    EXPECT_TRUE(c.isVisible());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Name FROM XLReportHdr WHERE ID=$1")), QStringLiteral("Мой отчет"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT coalesce(QueryBefore, '') FROM XLReportHdr WHERE ID=$1")), QString());
    EXPECT_EQ(Sources(), QStringLiteral("0:Emp<>Emp_Range 1:Lines<Emp>Lines_Range"));
    EXPECT_EQ(Access(), QStringLiteral("12"));
}

// Answering No to the lock message gives up the edit, and answering Yes opens the card read-only.
// Once the lock is released the same call opens for change and shows the source written in
// between.
TEST_F(XLEditor, a_second_clerk_is_told_who_holds_the_report_and_later_sees_the_first_ones_change)
{
    // The other program holds the report as its card does.
    DocHolder other(admin, db.Params(), QStringLiteral("Петров"));
    other.Lock(QStringLiteral("XLReportHdr"), QString::number(hdr), QStringLiteral("Другая программа"));
    dialogs.AnswerMessage(mrNo);
    // The key is passed by reference, so a copy is used and hdr keeps pointing at the seeded
    // report.
    int key = hdr;
    EXPECT_FALSE(EditXLReportDefinition(nullptr, key, kOpChange));
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs.MessageTexts().first().contains(QStringLiteral("Запись заблокирована")));
    EXPECT_TRUE(dialogs.MessageTexts().first().contains(QStringLiteral("Пользователь: Петров")));
    // Looking is allowed, saving is not.
    dialogs.AnswerMessage(mrYes);
    TFormXLBuild& viewer = Open();
    EXPECT_EQ(viewer.Mode(), kOpView);
    EXPECT_FALSE(viewer.BtnOk()->isVisible());
    card.reset();

    // The other clerk writes a new source and leaves; this one sees it.
    admin.ExecParams(QStringLiteral("INSERT INTO XLReportQry (HdrCode, ParentID, Ord, AliasName, Body) "
                                    "VALUES ($1, 0, 2, 'Fresh', 'SELECT 5')"),
                     {hdr});
    other.Connection().ExecParams(QStringLiteral("SELECT LwUnLockDoc('XLReportHdr'::varchar, $1::varchar)"),
                                  {QString::number(hdr)});
    // The former object served the read-only card before Fresh was inserted; a new one makes sure
    // the definition comes from the tables.
    object = std::make_unique<TXLObject>();
    TFormXLBuild& c = Open();
    EXPECT_EQ(c.Mode(), kOpChange);
    Page(0);
    EXPECT_TRUE(Node(*c.QueryPage(), QStringLiteral("Fresh")));
    Ok();
    // Fresh is stored with neither master nor range. An empty range is accepted for a source at
    // the top level and refused only for a detail.
    EXPECT_EQ(Sources(), QStringLiteral("0:Emp<>Emp_Range 1:Lines<Emp>Lines_Range 2:Fresh<>"));
}

// The rows used here are 0 for the alias, 1 for the range, 2 for the master's alias, 5 for the
// yes/no flag stored as Disabled and 6 for the SQL.
TEST_F(XLEditor, the_sources_page_keeps_aliases_unique_and_masters_with_their_details)
{
    TFormXLBuild& c = Open();
    Page(0);
    TFormXLQuery& page = *c.QueryPage();
    TXLTreeView* tree = page.eTree();
    TXLPropGrid* grid = page.Grid();
    // Watches the property model for the whole test and aborts on a broken signal or index, which
    // matters because the rows are rebuilt as nodes of different kinds are selected.
    QAbstractItemModelTester tester(&grid->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Список"));
    ASSERT_EQ(grid->Model().columnCount(), 2);
    Node(page, QStringLiteral("Emp"));
    ASSERT_EQ(page.RowCount(), 7);
    EXPECT_EQ(Caption(page, 5), QStringLiteral("Запрет передачи данных"));
    EXPECT_EQ(Value(page, 6), QStringLiteral("(SQL)"));
    EXPECT_EQ(Value(page, 5), QStringLiteral("Нет"));
    DoubleClick(page, 5);
    EXPECT_EQ(Value(page, 5), QStringLiteral("Да"));

    // A duplicate alias keeps the old one; only Latin letters, digits, "_"
    // and "." are typed.
    dialogs.Clear();
    // Differs from the existing Lines only in case, so it shows that aliases are compared without
    // regard to case.
    TypeValue(page, 0, QStringLiteral("lines"));
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Алиас должен быть уникальным")});
    EXPECT_EQ(Value(page, 0), QStringLiteral("Emp"));
    // The two leading letters are Cyrillic and are dropped as they are typed; the underscore, the
    // Latin letters, the dot and the digit remain.
    TypeValue(page, 0, QStringLiteral("Ра_Staff.1"));
    EXPECT_EQ(Value(page, 0), QStringLiteral("_Staff.1"));
    Node(page, QStringLiteral("Lines"));
    // The detail was not edited: renaming the master carried the new alias into it.
    EXPECT_EQ(Value(page, 2), QStringLiteral("_Staff.1"));

    // A new source under a detail is that detail's sibling.
    page.eTree()->setFocus();
    // Lines is still the current node from the selection above, and it decides where the new
    // source goes.
    QTest::keyClick(page.eTree(), Qt::Key_Insert);
    TXLTreeNode* added = Node(page, QStringLiteral("Alias"));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->parent()->text(0), QStringLiteral("_Staff.1"));
    EXPECT_EQ(Value(page, 2), QStringLiteral("_Staff.1"));

    // A master cannot go onto its own detail; Ctrl makes a detail.
    TXLTreeNode* master = Node(page, QStringLiteral("_Staff.1"));
    TXLTreeNode* lines = Node(page, QStringLiteral("Lines"));
    EXPECT_FALSE(page.eTree()->OnDragOver(master, lines));
    TXLTreeNode* alias = Node(page, QStringLiteral("Alias"));
    // Each Node call in an argument moves the selection to Lines. That is why the next check
    // selects Alias again before its master cell is read.
    ASSERT_TRUE(page.eTree()->OnDragOver(alias, Node(page, QStringLiteral("Lines"))));
    page.DropNode(alias, Node(page, QStringLiteral("Lines")), true);
    EXPECT_EQ(Node(page, QStringLiteral("Alias"))->parent()->text(0), QStringLiteral("Lines"));
    EXPECT_EQ(Value(page, 2), QStringLiteral("Lines"));
    // Alias has just become a detail, and a detail without a range would stop the save at the end
    // of the test.
    TypeValue(page, 1, QStringLiteral("Alias_Range"));

    // Delete asks, and only for a leaf.
    Node(page, QStringLiteral("Lines"));
    dialogs.Clear();
    page.eTree()->setFocus();
    QTest::keyClick(page.eTree(), Qt::Key_Delete);
    // Lines now has Alias under it, so the key does nothing and does not even ask.
    EXPECT_TRUE(dialogs.Calls().isEmpty());
    Node(page, QStringLiteral("Alias"));
    // The refusal keeps Alias in the tree, so it must appear in the stored sources below.
    dialogs.AnswerMessage(mrNo);
    QTest::keyClick(page.eTree(), Qt::Key_Delete);
    ASSERT_EQ(dialogs.Calls().size(), 1);
    EXPECT_EQ(dialogs.Calls().first().text, QStringLiteral("Удалить запрос \"Alias\" ?"));
    EXPECT_EQ(dialogs.Calls().first().caption, QStringLiteral("Удаление запроса"));
    Shot(c, "xleditor_sources");
    Ok();
    // The order numbers follow the tree from the top down, so Alias, nested under Lines, gets 2.
    EXPECT_EQ(Sources(),
              QStringLiteral("0:_Staff.1<>Emp_Range 1:Lines<_Staff.1>Lines_Range 2:Alias<Lines>Alias_Range"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Disabled FROM XLReportQry WHERE HdrCode=$1 AND Ord=0")),
              QStringLiteral("1"));
    // The detail's master is the master's row of this save.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM XLReportQry d JOIN XLReportQry m ON m.ID=d.ParentID "
                                    "WHERE d.HdrCode=$1 AND m.AliasName=d.MasterAlias")),
              QStringLiteral("2"));
}

// The list is built in a fixed order: 27 built-in entries at 0 to 26, then filter fields,
// parameters and parameters of points. Here one of each follows, at 27, 28 and 29, which makes 30.
TEST_F(XLEditor, the_script_editor_offers_functions_fields_free_parameters_and_point_parameters)
{
    auto* field = static_cast<TXLFltItem*>(object->Filters.AddNew());
    field->Name = QStringLiteral("Отдел");
    field->Title = QStringLiteral("Подразделение");
    auto* free = static_cast<TXLParamItem*>(object->Params.AddNew());
    free->Name = QStringLiteral("Год");
    free->ParType = TXLParamItem::ptInteger;
    auto* bound = static_cast<TXLParamItem*>(object->Params.AddNew());
    bound->Name = QStringLiteral("ОтделПар");
    // A parameter tied to a filter field is left out of the offers, so the two parameters add only
    // one entry.
    bound->FltName = QStringLiteral("Отдел");
    TXLReportPointItem& point = GetXLReportPoints().RegisterPoint(
        QStringLiteral("EmpList"), QStringLiteral("Сотрудники"), 0, {0}, {QStringLiteral("EmpCode")});
    // The caption has two lines on purpose: the description keeps the first and puts "..." in
    // place of the rest.
    point.Params[0].Caption = QStringLiteral("Код сотрудника\nтекущей строки");

    const QList<TXLCompletionEntry> entries = XLCompletions(*object);
    ASSERT_EQ(XLFixedCompletions().size(), 27);
    ASSERT_EQ(entries.size(), 30);
    EXPECT_EQ(entries[0].Insert, QStringLiteral("<#GetPointName >"));
    EXPECT_EQ(entries[26].Insert, QStringLiteral("<#ФИО_Инициалы >"));
    EXPECT_EQ(entries[27].Kind + u'|' + entries[27].Insert + u'|' + entries[27].Description,
              QStringLiteral("Фильтр|<#Отдел>|Подразделение"));
    EXPECT_EQ(entries[28].Kind + u'|' + entries[28].Insert + u'|' + entries[28].Description,
              QStringLiteral("Параметр|<#Год>|Целый"));
    EXPECT_EQ(entries[29].Kind + u'|' + entries[29].Insert + u'|' + entries[29].Description,
              QStringLiteral("Пар.\"EmpList\"|<#EmpCode>|Код сотрудника..."));

    // An empty script shows one blank and closing asks nothing.
    QStringList script;
    // The lone blank stands for an empty script and does not count as a change, so closing returns
    // false without a question.
    ModalDriver quiet([](QDialog& d) {
        EXPECT_EQ(static_cast<TFormXLSqlEdit&>(d).eSql()->toPlainText(), QStringLiteral(" "));
        d.reject();
    });
    EXPECT_FALSE(EditSqlScript(script, *object));
    EXPECT_TRUE(dialogs.Calls().isEmpty());

    // "#" offers the entries; Enter takes one. Closing asks to save: Yes.
    QString picked;
    ModalDriver typing([&](QDialog& d) {
        auto& editor = static_cast<TFormXLSqlEdit&>(d);
        EXPECT_FALSE(editor.findChild<QToolButton*>(QStringLiteral("BtnExec"))->isVisible());
        QWidget* sql = editor.eSql();
        sql->setFocus();
        // Typing over the selection replaces the blank shown for an empty script; otherwise it
        // would stay in the text compared below.
        editor.eSql()->selectAll();
        TypeText(sql, QStringLiteral("SELECT * FROM t WHERE Year = <"));
        TypeText(sql, QStringLiteral("#"));
        QAbstractItemView* popup = editor.cpFunc()->popup();
        EXPECT_TRUE(popup->isVisible());
        // The letter narrows the offers, Down picks the entry and Enter puts it in. What was typed
        // since "<" becomes part of the entry, so "<#Г" ends as "<#Год>" and not as a doubled
        // mark.
        TypeText(sql, QStringLiteral("Г"));
        QTest::keyClick(sql, Qt::Key_Down);
        QTest::keyClick(sql, Qt::Key_Return);
        picked = editor.eSql()->toPlainText();
        Shot(editor, "xleditor_sql");
        d.reject();
    });
    // The question comes up inside EditSqlScript when the window is rejected, so the answer has to
    // be waiting. Yes writes the text into script and makes the call return true.
    dialogs.AnswerMessage(mrYes);
    EXPECT_TRUE(EditSqlScript(script, *object));
    EXPECT_EQ(picked, QStringLiteral("SELECT * FROM t WHERE Year = <#Год>"));
    ASSERT_EQ(dialogs.Calls().size(), 1);
    EXPECT_EQ(dialogs.Calls().first().text, QStringLiteral("Сохранить изменения в скрипте?"));
    EXPECT_EQ(dialogs.Calls().first().caption, QStringLiteral("Сохранение изменений"));
    EXPECT_EQ(script, QStringList{QStringLiteral("SELECT * FROM t WHERE Year = <#Год>")});
}

// Fields are added by their position in the menu: 14 gives a group, 0 a string and 13 a set. The
// same numbers come back as FltType in the last query, so moving a menu entry breaks this test.
TEST_F(XLEditor, the_filter_page_names_fields_places_them_and_refuses_a_long_extra_condition)
{
    TFormXLBuild& c = Open();
    Page(1);
    TFormXLFlt& page = *c.FilterPage();
    EXPECT_FALSE(page.findChild<QAction*>(QStringLiteral("BtnReg"))->isVisible());
    Node(page, QStringLiteral("Поля фильтра"));
    ASSERT_EQ(page.RowCount(), 1);
    EXPECT_EQ(Caption(page, 0), QStringLiteral("Дополнительное условие"));

    page.StdMenu()->actions().at(14)->trigger();
    TXLFltItem* group = page.Current();
    ASSERT_TRUE(group && group->Field);
    TypeValue(page, 2, QStringLiteral("Группа полей"));
    page.StdMenu()->actions().at(0)->trigger();
    TXLFltItem* text = page.Current();
    // The group was current when the string field was added, so the new field became its child.
    EXPECT_EQ(text->ParentID, group->ID);
    TypeValue(page, 2, QStringLiteral("Фамилия"));
    // Under a field that is no group a new one is its sibling.
    page.StdMenu()->actions().at(13)->trigger();
    TXLFltItem* bits = page.Current();
    EXPECT_EQ(bits->ParentID, group->ID);
    EXPECT_EQ(Value(page, 0), QStringLiteral("Набор"));
    EXPECT_EQ(Caption(page, 6), QStringLiteral("Использовать как маску"));
    EXPECT_EQ(Value(page, 6), QStringLiteral("Нет"));
    DoubleClick(page, 6);
    // The row reads the opposite way to the member behind it: "Да" for use as a mask means that
    // AsList is false.
    EXPECT_FALSE(static_cast<TFltBits*>(bits->Field)->AsList);
    EXPECT_EQ(Value(page, 6), QStringLiteral("Да"));
    // Counted from the end, because the number of rows differs from one kind of field to another.
    EXPECT_EQ(Caption(page, page.RowCount() - 1), QStringLiteral("Всегда включено"));
    EXPECT_EQ(Value(page, page.RowCount() - 1), QStringLiteral("Нет"));

    struct NameCase {
        const char* typed;
        // The first name clashes with the group, which got the default name "Поле"; the small
        // first letter does not make it different. After either refusal the cell shows the old
        // name again.
        const char* message;
    } names[] = {{"поле", "Имя поля должно быть уникально"},
                 {"filtersql", "Имя поля не должно совпадать с зарезервированными функциями"}};
    Node(page, QStringLiteral("Фамилия"));
    EXPECT_EQ(Value(page, 1), QStringLiteral("Поле1"));
    for (const NameCase& k : names) {
        dialogs.Clear();
        TypeValue(page, 1, QString::fromUtf8(k.typed));
        EXPECT_EQ(dialogs.MessageTexts(), QStringList{QString::fromUtf8(k.message)});
        EXPECT_EQ(Value(page, 1), QStringLiteral("Поле1"));
    }
    // The hyphen is not accepted in a field name and disappears while typing.
    TypeValue(page, 1, QStringLiteral("Фам-илия"));
    EXPECT_EQ(Value(page, 1), QStringLiteral("Фамилия"));

    // The extra condition: 255 characters are taken, 256 are refused
    // before anything is stored.
    Node(page, QStringLiteral("Поля фильтра"));
    // The shorter length has to run first, because the second pass checks that the condition
    // accepted before is still there.
    for (int length : {255, 256}) {
        ModalDriver driver([length](QDialog& d) {
            auto& editor = static_cast<TFormXLSqlEdit&>(d);
            // The text around the filler takes 6 characters, 5 before and 1 after. Length 255
            // therefore gives 249 letters and length 256 gives 250. The Cyrillic filler takes two
            // bytes a letter in UTF-8, so a limit counted in bytes would refuse the first case
            // too.
            editor.eSql()->setPlainText(QStringLiteral("a = '") + QString(length - 6, u'я') + u'\'');
            editor.SaveScript();
            d.reject();
        });
        dialogs.Clear();
        page.EditButtonPress(0);
        if (length == 255) {
            EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
            EXPECT_EQ(c.FixFltWhere.size(), 255);
        } else {
            EXPECT_EQ(
                dialogs.MessageTexts(),
                QStringList{QStringLiteral("Длина дополнительного условия не должна превышать длину 255 символов")});
            EXPECT_EQ(c.FixFltWhere.size(), 255);
        }
    }
    Shot(c, "xleditor_filter");
    Ok();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT length(FixFltWhere) FROM XLReportHdr WHERE ID=$1")), QStringLiteral("255"));
    // The default names are numbered in order of creation: Поле for the group, Поле1 for the
    // string, renamed above, and Поле2 for the set. The set was given no title, so its entry ends
    // with a colon.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Name || ':' || FltType || ':' || coalesce(Title, ''), ' ' "
                                    "ORDER BY Ord) FROM XLReportFlt WHERE HdrCode=$1")),
              QStringLiteral("Поле:14:Группа полей Фамилия:0:Фамилия Поле2:13:"));
}

// Two string fields are compared: one has only a fixed list, the other also a query for its list.
// The preview may fill the second from the database, but closing it must bring back the list it
// had before and leave the first alone.
TEST_F(XLEditor, a_string_field_without_list_query_keeps_its_own_list_after_the_preview)
{
    TFormXLBuild& c = Open();
    Page(1);
    TFormXLFlt& page = *c.FilterPage();
    page.StdMenu()->actions().at(0)->trigger();
    TXLFltItem* own = page.Current();
    own->Field->SetChoiceList({QStringLiteral("а"), QStringLiteral("б")});
    page.StdMenu()->actions().at(0)->trigger();
    TXLFltItem* queried = page.Current();
    queried->Field->SetChoiceList({QStringLiteral("старое")});
    queried->DropDownSQL = {QStringLiteral("SELECT ShrName FROM UsrList ORDER BY UsrCode")};
    ModalDriver driver([&](QDialog& d) {
        // While the filter shows, the queried field's list comes from its query.
        queried->Field->OnBeforeDropDown(queried->Field);
        EXPECT_EQ(queried->Field->ChoiceList(), (QStringList{QStringLiteral("ivanov"), QStringLiteral("petrov")}));
        d.reject();
    });
    page.BtnFilter()->trigger();
    EXPECT_EQ(driver.Runs(), 1);
    EXPECT_EQ(own->Field->ChoiceList(), (QStringList{QStringLiteral("а"), QStringLiteral("б")}));
    EXPECT_EQ(queried->Field->ChoiceList(), QStringList{QStringLiteral("старое")});
}

// The rows are 0 for the name, 1 for the bound field, 2 for the type, 3 for the default and 4 for
// the required flag. Insert is pressed twice, giving Параметр and Параметр1, and the second stays
// current.
TEST_F(XLEditor, the_parameters_page_types_defaults_and_bindings)
{
    TFormXLBuild& c = Open();
    Page(1);
    // Adds the field that a parameter is bound to further down; its default name is "Поле".
    c.FilterPage()->StdMenu()->actions().at(0)->trigger();
    Page(2);
    TFormXLParam& page = *c.ParamPage();
    page.eTree()->setFocus();
    QTest::keyClick(page.eTree(), Qt::Key_Insert);
    QTest::keyClick(page.eTree(), Qt::Key_Insert);
    ASSERT_EQ(page.RowCount(), 5);
    EXPECT_EQ(Value(page, 0), QStringLiteral("Параметр1"));
    struct NameCase {
        const char* typed;
        const char* message;
    } names[] = {{"ПАРАМЕТР", "Параметр должен быть уникальным"},
                 {"ParValue", "Параметр не должен совпадать с зарезервированными функциями"}};
    for (const NameCase& k : names) {
        dialogs.Clear();
        TypeValue(page, 0, QString::fromUtf8(k.typed));
        EXPECT_EQ(dialogs.MessageTexts(), QStringList{QString::fromUtf8(k.message)});
        EXPECT_EQ(Value(page, 0), QStringLiteral("Параметр1"));
    }
    TypeValue(page, 0, QStringLiteral("Сумма"));

    Choose(page, 2, QStringLiteral("Вещественный"));
    TypeValue(page, 3, QStringLiteral("1,5"));
    // The default is stored with a point whatever the cell shows, so the same value reads "1.5" in
    // the definition and "1,5" on screen.
    EXPECT_EQ(page.Current()->DefValue, QStringLiteral("1.5"));
    EXPECT_EQ(Value(page, 3), QStringLiteral("1,5"));
    // Another type empties the default.
    DoubleClick(page, 2);
    EXPECT_EQ(Value(page, 2), QStringLiteral("Логический"));
    EXPECT_EQ(page.Current()->DefValue, QString());
    Choose(page, 3, QStringLiteral("Да"));
    // The yes/no default is stored as a digit, not as the word shown in the cell.
    EXPECT_EQ(page.Current()->DefValue, QStringLiteral("1"));
    DoubleClick(page, 4);
    EXPECT_EQ(Value(page, 4), QStringLiteral("Да"));

    Node(page, QStringLiteral("Параметр"));
    Choose(page, 2, QStringLiteral("Дата"));
    // Only digits are typed; the dots come from the editor.
    TypeValue(page, 3, QStringLiteral("05122020"));
    EXPECT_EQ(page.Current()->DefValue, QStringLiteral("05.12.2020"));
    {
        // A date's cell edits as TEllipsisEdit: the text and "...", which
        // opens the calendar on the typed date and takes the day chosen.
        page.Grid()->setCurrentIndex(page.Grid()->Model().index(3, 1));
        QTest::keyClick(page.Grid(), Qt::Key_F2);
        QWidget* typed = QApplication::focusWidget();
        ASSERT_NE(typed, nullptr);
        EXPECT_EQ(typed->objectName(), QStringLiteral("EllipsisText"));
        auto* button = typed->parentWidget()->findChild<QToolButton*>(QStringLiteral("EllipsisButton"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QStringLiteral("..."));
        QDate opened;
        // The date is copied out while the window is up and checked after it closes. Right moves
        // from 5 to 6 December and Enter accepts the day.
        ModalDriver calendar([&opened](QDialog& d) {
            opened = static_cast<TFormCalendar&>(d).Calendar()->Date().ToQDate();
            ModalDriver::Key(Qt::Key_Right);
            ModalDriver::Key(Qt::Key_Return);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(calendar.Runs(), 1);
        EXPECT_EQ(opened, QDate(2020, 12, 5));
        EXPECT_EQ(static_cast<QLineEdit*>(typed)->text(), QStringLiteral("06.12.2020"));
        // The closed calendar hands the activation back to the card, as
        // the window manager does.
        c.activateWindow();
        QApplication::processEvents();
        QTest::keyClick(typed, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(page.Current()->DefValue, QStringLiteral("06.12.2020"));
        EXPECT_EQ(Value(page, 3), QStringLiteral("06.12.2020"));
        // The calendar window is kept for the program's next use.
        FreeFormCalendar();
    }
    // 31 February does not exist. The default becomes empty instead of keeping 06.12.2020 or
    // rolling over into March.
    TypeValue(page, 3, QStringLiteral("31022020"));
    EXPECT_EQ(page.Current()->DefValue, QString());
    Choose(page, 1, QStringLiteral("Поле"));
    EXPECT_EQ(Value(page, 1), QStringLiteral("Поле"));
    // Once a parameter is bound to a field, its type can no longer be edited.
    EXPECT_FALSE(page.GetEditCanModify(2));
    Shot(c, "xleditor_params");

    // The bound field deleted: the binding is gone the next time it shows.
    Page(1);
    TFormXLFlt& filter = *c.FilterPage();
    // The field was never given a title, so its node has an empty label and is found by an empty
    // text.
    Node(filter, QString());
    dialogs.AnswerMessage(mrYes);
    filter.BtnDelClick();
    Page(2);
    // Moving to the other parameter and back makes the grid show this one afresh, which is when
    // the lost binding is noticed.
    Node(page, QStringLiteral("Сумма"));
    Node(page, QStringLiteral("Параметр"));
    EXPECT_EQ(Value(page, 1), QString());
    Ok();
    // Joins order, name, type, default, bound field and required flag with colons.
    // "1:Сумма:4:1::1" is thus the second parameter, of the logical type, with default 1, no
    // field, and required.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Ord || ':' || Name || ':' || ParType || ':' || "
                                    "coalesce(DefValue, '') || ':' || coalesce(FltName, '') || ':' || Required, ' ' "
                                    "ORDER BY Ord) FROM XLReportPar WHERE HdrCode=$1")),
              QStringLiteral("0:Параметр:1:::0 1:Сумма:4:1::1"));
}

// A report can be bound to points at several workstations. The card shows and changes only the
// bindings of the current one, so the BK row must survive the save untouched.
TEST_F(XLEditor, the_points_page_binds_the_report_with_its_copies_and_asks_only_from_the_tool_bar)
{
    GetXLReportPoints().RegisterPoint(QStringLiteral("EmpList"), QStringLiteral("Список сотрудников"), 0, {0},
                                      {QStringLiteral("EmpCode")});
    GetXLReportPoints().RegisterPoint(QStringLiteral("Card"), QStringLiteral("Карточка"), 0, {}, {});
    admin.ExecParams(QStringLiteral("INSERT INTO XLReportPoint (Arm, RepCode, PointID, Options) VALUES "
                                    "('ZP', $1, 'Card', 'Copies=3'), ('BK', $1, 'EmpList', '')"),
                     {hdr});
    TFormXLBuild& c = Open();
    Page(3);
    TFormXLPoint& page = *c.PointPage();
    ASSERT_EQ(page.GridSel()->topLevelItemCount(), 1);
    EXPECT_EQ(page.GridSel()->topLevelItem(0)->text(0), QStringLiteral("Карточка"));
    // EmpList is bound at BK only, so here it still counts as available.
    ASSERT_EQ(page.GridList()->topLevelItemCount(), 1);

    // Bound from the list page: "<" takes the selected available point.
    page.GridList()->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(page.RowCount(), 5);
    QTest::mouseClick(page.BtnSel(), Qt::LeftButton);
    EXPECT_EQ(page.GridSel()->topLevelItemCount(), 2);
    // Binding adds two rows to the five of an available point: the number of copies in row 4 and
    // the yes/no option saved as Separated in row 5.
    EXPECT_EQ(page.RowCount(), 7);
    EXPECT_EQ(Value(page, 2), QStringLiteral("(СПИСОК)"));
    // Zero copies is not accepted, and the cell shows 1 instead.
    TypeValue(page, 4, QStringLiteral("0"));
    EXPECT_EQ(Value(page, 4), QStringLiteral("1"));
    TypeValue(page, 4, QStringLiteral("2"));
    DoubleClick(page, 5);
    EXPECT_EQ(Value(page, 5), QStringLiteral("Да"));
    Shot(c, "xleditor_points");

    // Unbinding from the list page asks nothing; from the tool bar it asks.
    page.SelectPoint(QStringLiteral("Card"));
    dialogs.Clear();
    QTest::mouseClick(page.BtnList(), Qt::LeftButton);
    EXPECT_TRUE(dialogs.Calls().isEmpty());
    EXPECT_EQ(page.GridSel()->topLevelItemCount(), 1);
    page.SelectPoint(QStringLiteral("Card"));
    page.BtnLink()->trigger();
    dialogs.AnswerMessage(mrNo);
    // The answer No keeps the point bound, so Card is still among the rows written by OK.
    page.BtnUnLink()->trigger();
    ASSERT_EQ(dialogs.Calls().size(), 1);
    EXPECT_EQ(dialogs.Calls().first().text, QStringLiteral("Отключить отчет от точки вызова \"Карточка\" ?"));
    EXPECT_EQ(dialogs.Calls().first().caption, QStringLiteral("Отключение отчета"));
    Ok();
    // Card was unbound and bound again before the save and still has Copies=3, so its options
    // outlive an unbinding within the same card. EmpList carries the two options set above, joined
    // by a semicolon.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Arm || ':' || PointID || ':' || coalesce(Options, ''), ' ' "
                                    "ORDER BY Arm, PointID) FROM XLReportPoint WHERE RepCode=$1")),
              QStringLiteral("BK:EmpList: ZP:Card:Copies=3 ZP:EmpList:Copies=2;Separated=1"));
}

} // namespace

namespace {

// The first picture is 32 by 24 and is refused with a message; the second has the accepted size
// and must reach the Picture column when OK is pressed.
TEST_F(XLEditor, an_icon_must_be_sixteen_by_sixteen_and_is_written_with_the_header)
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.png"));
    const QString small = dir.filePath(QStringLiteral("small.png"));
    QImage(32, 24, QImage::Format_ARGB32).save(big);
    QImage(16, 16, QImage::Format_ARGB32).save(small);
    TFormXLBuild& c = Open();
    auto* icon = c.findChild<QToolButton*>(QStringLiteral("IcoImage"));
    ASSERT_TRUE(icon && icon->isVisible());
    dialogs.AnswerFile(big);
    QTest::mouseClick(icon, Qt::LeftButton);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Размер картинки должен быть 24х32")});
    dialogs.AnswerFile(small);
    QTest::mouseClick(icon, Qt::LeftButton);
    Ok();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT length(Picture) > 0 FROM XLReportHdr WHERE ID=$1")), QStringLiteral("t"));
}

// The columns are dropped before the card opens, so it meets the narrower table from the start.
// Hiding the controls is not enough: the save must also leave the dropped columns out of its
// statement, which the closed card shows.
TEST_F(XLEditor, a_header_without_the_optional_columns_hides_their_controls)
{
    admin.Exec(QStringLiteral("ALTER TABLE XLReportHdr DROP COLUMN Picture, DROP COLUMN Version, DROP COLUMN CSVMode"));
    TFormXLBuild& c = Open();
    EXPECT_FALSE(c.findChild<QToolButton*>(QStringLiteral("IcoImage"))->isVisible());
    EXPECT_FALSE(c.findChild<QLineEdit*>(QStringLiteral("EVersion"))->isVisible());
    EXPECT_FALSE(c.findChild<QWidget*>(QStringLiteral("eCSVMode"))->isVisible());
    Ok();
    EXPECT_FALSE(c.isVisible()) << dialogs.MessageTexts().join(u'|').toStdString();
}

} // namespace

namespace {

// Cancel runs first, so the table must still hold just the seeded report; the second pass then
// makes it two. In the other order the expected counts would not hold.
TEST_F(XLEditor, a_new_report_is_written_for_the_workstation_and_cancel_leaves_no_row)
{
    for (bool ok : {false, true}) {
        ModalSteps steps;
        steps.Then(QStringLiteral("FormXLBuild"), [ok](QWidget* w) {
            auto* c = static_cast<TFormXLBuild*>(w);
            auto* name = c->findChild<QLineEdit*>(QStringLiteral("eName"));
            name->setFocus();
            TypeText(name, QStringLiteral("Новый ") + kNastyCell);
            QTest::mouseClick(ok ? c->BtnOk() : c->BtnCancel(), Qt::LeftButton);
        });
        steps.Start();
        // Comes back holding the ID of the new row after OK, and the check below reads the report
        // by it.
        int key = 0;
        EXPECT_EQ(EditXLReportDefinition(nullptr, key, kOpAdd), ok);
        EXPECT_EQ(steps.Done(), 1);
        EXPECT_EQ(admin.Exec(QStringLiteral("SELECT count(*) FROM XLReportHdr")).TextAt(0, 0),
                  ok ? QStringLiteral("2") : QStringLiteral("1"));
        if (ok) {
            EXPECT_EQ(admin.ExecParams(QStringLiteral("SELECT Arm || '|' || Name FROM XLReportHdr WHERE ID=$1"), {key})
                          .TextAt(0, 0),
                      QStringLiteral("ZP|Новый ") + kNastyCell);
        }
    }
}

} // namespace

namespace {

// The content is not a real workbook, so the test also shows that the card stores the file without
// having to understand it.
TEST_F(XLEditor, a_chosen_template_is_written_with_the_header_as_it_was_in_its_file)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("шаблон.xlsx"));
    QByteArray bytes("PK\x03\x04 не книга, но байты ' \\ ; --", 40);
    {
        // The inner block closes the file, which writes its buffer to disk before the card reads
        // it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    TFormXLBuild& c = Open();
    dialogs.AnswerFile(path);
    QTest::mouseClick(c.findChild<QPushButton*>(QStringLiteral("BntBrowse")), Qt::LeftButton);
    Ok();
    EXPECT_FALSE(c.isVisible());
    const PgResult r = admin.ExecParams(QStringLiteral("SELECT Template FROM XLReportHdr WHERE ID=$1"), {hdr});
    // Compared as raw bytes, because a conversion to text anywhere on the way could change the
    // control characters or the Cyrillic part.
    EXPECT_EQ(r.ValueAt(0, 0).toByteArray(), bytes);
}

} // namespace

namespace {

TEST_F(XLEditor, an_added_copy_takes_the_definition_and_template_of_its_original)
{
    admin.ExecParams(QStringLiteral("UPDATE XLReportHdr SET Template='\\x504b0304'::bytea WHERE ID=$1"), {hdr});
    ModalSteps steps;
    steps.Then(QStringLiteral("FormXLBuild"),
               [](QWidget* w) { QTest::mouseClick(static_cast<TFormXLBuild*>(w)->BtnOk(), Qt::LeftButton); });
    steps.Start();
    // Goes in as the ID of the original and comes back as the ID of the copy.
    int key = hdr;
    ASSERT_TRUE(EditXLReportDefinition(nullptr, key, kOpCopy));
    ASSERT_NE(key, hdr);
    const int original = hdr;
    // Points the SQL helpers at the copy. The old value is restored afterwards to check that the
    // original still has its own sources and did not lose them to the copy.
    hdr = key;
    EXPECT_EQ(Sources(), QStringLiteral("0:Emp<>Emp_Range 1:Lines<Emp>Lines_Range"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT encode(Template, 'hex') || '|' || Name FROM XLReportHdr WHERE ID=$1")),
              QStringLiteral("504b0304|Мой отчет"));
    hdr = original;
    EXPECT_EQ(Sources(), QStringLiteral("0:Emp<>Emp_Range 1:Lines<Emp>Lines_Range"));
}

} // namespace

// Runs the way from the list to the card: the installed editor is what the list calls for a
// change.
TEST_F(XLEditor, the_reports_list_changes_a_report_in_this_card_once_the_program_installs_it)
{
    InstallXLReportEditor();
    TXLReportGrid list;
    list.IsChild = true;
    // With modal cards RunAction would not return until the card was closed, and the test could
    // not look at it.
    list.CardsNonModal = true;
    list.SetRights(GetXLRights(nullptr, QStringLiteral("Справочники")));
    list.Execute();
    list.show();
    QApplication::processEvents();
    EXPECT_TRUE(list.GetOperations().test(kOpChange));
    list.RunAction(kOpChange, false);
    QApplication::processEvents();
    auto* shown = qobject_cast<TFormXLBuild*>(list.CardForm());
    // The installed editor is global, so it is removed before the assertions; a failed one leaves
    // the test at once and would otherwise pass the editor on to later tests.
    SetXLReportEditor(nullptr);
    ASSERT_NE(shown, nullptr);
    auto* name = shown->findChild<QLineEdit*>(QStringLiteral("eName"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), QStringLiteral("Мой отчет"));
    // Closes the card while the list that opened it still exists, and the events that follow from
    // closing are handled before the list goes out of scope.
    shown->reject();
    QApplication::processEvents();
}
