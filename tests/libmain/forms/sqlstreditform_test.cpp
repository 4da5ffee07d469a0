/*
 * Checks the editor of name=value lists, both as a modal dialog over a list kept in the database
 * and as a bare grid. In the dialog tests a ModalDriver is set up first, its lambda plays the user
 * while EditSqlStrings runs the form, and the outcome is then read from the list and from the
 * LwIniFile table. The driver has to exist before the call, because the call returns only when the
 * dialog has ended. What the lambda sees is copied into locals declared outside it and checked
 * after the call.
 */
#include "libmain/forms/sqlstreditform.h"

#include "libmain/settings/sqltstrings.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/settings/listdatabase.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class SqlStrEditor : public ListDbTest {
protected:
    // Folds a section into one string ordered by name, so that a single comparison covers names,
    // values and the number of rows. COALESCE keeps a row whose Value is null as "name=": without
    // it the concatenation would be null and string_agg would skip the row.
    QString Rows(const QString& section)
    {
        return db_.Connection()
            .Exec(QStringLiteral("SELECT string_agg(Name || '=' || COALESCE(Value, ''), ';' ORDER BY Name)"
                                 " FROM LwIniFile WHERE Section='%1'")
                      .arg(section))
            .TextAt(0, 0);
    }
    // A cell that was given no item has a null pointer in QTableWidget. It reads as an empty text
    // here, so a missing cell fails the comparison instead of stopping the test run.
    static QString Cell(TSqlStrEditGrid* grid, int row, int column)
    {
        const QTableWidgetItem* item = grid->item(row, column);
        return item ? item->text() : QString();
    }
};

} // namespace

TEST_F(SqlStrEditor, a_value_typed_into_its_row_is_saved_with_the_list_at_ok)
{
    TSqlTStrings list(QString(), QStringLiteral("ListDb"), QStringLiteral("Орг"));
    // The second item has a name and no value, which makes row 1, column 1 the cell to fill in.
    list.Assign({QStringLiteral("ИНН=5401"), QStringLiteral("КПП=")});
    ASSERT_TRUE(list.Save());
    QString title;
    QStringList names;
    ModalDriver user([&](QDialog& dialog) {
        auto& form = static_cast<TSqlStrEditForm&>(dialog);
        title = form.windowTitle();
        TSqlStrEditGrid* grid = form.Grid();
        for (int row = 0; row < grid->rowCount(); ++row)
            names << Cell(grid, row, 0);
        // F2 saves the card: the user opens the value with a double click.
        const QPoint cell = grid->visualRect(grid->model()->index(1, 1)).center();
        // visualRect gives viewport coordinates, so the clicks go to the viewport and not to the
        // grid itself.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        // The cell editor is a child widget of the viewport; pending events are handled before it
        // is looked up.
        QApplication::processEvents();
        auto* editor = grid->viewport()->findChild<QLineEdit*>();
        // A failed ASSERT leaves only the lambda, not the test around it.
        ASSERT_NE(editor, nullptr);
        TypeText(editor, QStringLiteral("540101001"));
        // Return ends the cell editing and puts the text into the item before OK is clicked.
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    });
    EXPECT_TRUE(EditSqlStrings(list, QStringLiteral("Параметры"), true, QStringLiteral("Org")));
    EXPECT_EQ(title, QStringLiteral("Параметры"));
    EXPECT_EQ(names, (QStringList{QStringLiteral("ИНН"), QStringLiteral("КПП")}));
    // The typed value has to arrive in two places: the list in memory and the stored section.
    EXPECT_EQ(list.GetValue(QStringLiteral("КПП")), QStringLiteral("540101001"));
    EXPECT_EQ(Rows(QStringLiteral("Орг")), QStringLiteral("ИНН=5401;КПП=540101001"));
}

TEST_F(SqlStrEditor, a_read_only_list_has_no_ok_and_is_never_written)
{
    TSqlTStrings list(QString(), QStringLiteral("ListDb"), QStringLiteral("Орг"));
    list.Assign({QStringLiteral("ИНН=5401")});
    ASSERT_TRUE(list.Save());
    // Starts as true, so that a lambda that did not run fails the check below.
    bool okShown = true;
    QString title;
    QAbstractItemView::EditTriggers triggers;
    ModalDriver user([&](QDialog& dialog) {
        auto& form = static_cast<TSqlStrEditForm&>(dialog);
        okShown = form.BtnOk()->isVisible();
        title = form.windowTitle();
        triggers = form.Grid()->editTriggers();
        // Enter presses nothing that writes.
        QTest::keyClick(form.Grid(), Qt::Key_Return, Qt::ControlModifier);
        // The second key goes only to a form the first one has left open. Neither key may write.
        if (form.isVisible())
            QTest::keyClick(&form, Qt::Key_F10);
    });
    // The row is changed behind the list: the list still holds 5401 while the table holds 7700. A
    // save from the editor would put 5401 back, so finding 7700 at the end proves that nothing was
    // written.
    db_.Connection().Exec(QStringLiteral("UPDATE LwIniFile SET Value='7700' WHERE Section='Орг'"));
    EXPECT_FALSE(EditSqlStrings(list, QString(), false, QStringLiteral("Org")));
    EXPECT_FALSE(okShown);
    // Without a caption the list's section names the window.
    EXPECT_EQ(title, QStringLiteral("Орг"));
    EXPECT_EQ(triggers, QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(Rows(QStringLiteral("Орг")), QStringLiteral("ИНН=7700"));
}

TEST_F(SqlStrEditor, the_grid_shows_the_marks_of_integer_lists_keeps_them_and_long_values_whole)
{
    TSqlStrAndInt list(QString(), QStringLiteral("ListDb"), QStringLiteral("Флаги"));
    // The integers cover the three forms of the label: 1 adds "(Да)", 0 adds "(Нет)", and 7 is
    // neither, so the name stands alone.
    list.AddObject(QStringLiteral("Печать=") + QString(300, u'я'), 1);
    list.AddObject(QStringLiteral("Итоги=нет"), 0);
    list.AddObject(QStringLiteral("Филиал=5"), 7);
    TSqlStrEditGrid grid;
    grid.LoadFrom(list);
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(Cell(&grid, 0, 0), QStringLiteral("Печать (Да)"));
    EXPECT_EQ(Cell(&grid, 1, 0), QStringLiteral("Итоги (Нет)"));
    EXPECT_EQ(Cell(&grid, 2, 0), QStringLiteral("Филиал"));
    // Editing one value never cuts another.
    EXPECT_EQ(Cell(&grid, 0, 1).size(), 300);
    // The label in column 0 is for display only. After WriteTo the item reads "Итоги=да", without
    // the "(Нет)", and its integer is still 0: typing a value does not change the mark.
    grid.item(1, 1)->setText(QStringLiteral("да"));
    grid.WriteTo(list);
    EXPECT_EQ(list.Items(), (QStringList{QStringLiteral("Печать=") + QString(300, u'я'), QStringLiteral("Итоги=да"),
                                         QStringLiteral("Филиал=5")}));
    EXPECT_EQ(list.GetObject(0), 1);
    EXPECT_EQ(list.GetObject(1), 0);
    EXPECT_EQ(list.GetObject(2), 7);

    // A list whose integer is no mark shows the names alone.
    struct BranchList : TSqlStrAndInt {
        using TSqlStrAndInt::TSqlStrAndInt;
        bool IntsAreMarks() const override { return false; }
    } branch(QString(), QStringLiteral("ListDb"), QStringLiteral("Филиал"));
    branch.AddObject(QStringLiteral("ИНН=5401"), 1);
    grid.LoadFrom(branch);
    EXPECT_EQ(Cell(&grid, 0, 0), QStringLiteral("ИНН"));

    // An empty list: one empty row, nothing to edit.
    TSqlTStrings empty(QString(), QStringLiteral("ListDb"), QStringLiteral("Пусто"));
    // Editing is asked for before the load, so the missing edit triggers below come from the empty
    // list and not from the grid's initial state.
    grid.SetEditable(true);
    grid.LoadFrom(empty);
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(SqlStrEditor, ok_on_an_empty_list_leaves_the_stored_section_alone)
{
    TSqlTStrings stored(QString(), QStringLiteral("ListDb"), QStringLiteral("Орг"));
    stored.Assign({QStringLiteral("ИНН=5401")});
    ASSERT_TRUE(stored.Save());
    // The clerk's list was read before another user filled the section.
    TSqlTStrings list(QString(), QStringLiteral("ListDb"), QStringLiteral("Орг"));
    // Starts at 0, so the expected 1 can only come from the row the grid shows for an empty list.
    int rows = 0;
    ModalDriver user([&](QDialog& dialog) {
        auto& form = static_cast<TSqlStrEditForm&>(dialog);
        rows = form.Grid()->rowCount();
        QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    });
    // The result is false although OK was pressed, since there was nothing to save. The count of
    // runs shows that the dialog did open.
    EXPECT_FALSE(EditSqlStrings(list, QStringLiteral("Параметры"), true, QStringLiteral("Org")));
    EXPECT_EQ(user.Runs(), 1);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(Rows(QStringLiteral("Орг")), QStringLiteral("ИНН=5401"));
}

TEST_F(SqlStrEditor, a_long_value_of_an_integer_list_comes_back_whole_after_another_value_is_edited)
{
    // The value has 305 characters (150 + 5 + 150). The five in the middle have a meaning in SQL
    // and must be stored as plain text.
    const QString longValue = QString(150, u'я') + QStringLiteral("'\\;--") + QString(150, u'z');
    TSqlStrAndInt list(QString(), QStringLiteral("ListDb"), QStringLiteral("Флаги"));
    list.AddObject(QStringLiteral("Список=") + longValue, 1);
    list.AddObject(QStringLiteral("Итоги=нет"), 0);
    ASSERT_TRUE(list.Save());
    ModalDriver user([&](QDialog& dialog) {
        auto& form = static_cast<TSqlStrEditForm&>(dialog);
        TSqlStrEditGrid* grid = form.Grid();
        // Row 1 holds the short value. The long one in row 0 passes through the grid and back
        // without being edited.
        const QPoint cell = grid->visualRect(grid->model()->index(1, 1)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QApplication::processEvents();
        auto* editor = grid->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        // The editor already holds "нет"; with all of it selected the typed text replaces it
        // instead of joining it.
        editor->selectAll();
        TypeText(editor, QStringLiteral("да"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    });
    EXPECT_TRUE(EditSqlStrings(list, QStringLiteral("Флаги"), true, QStringLiteral("Flags")));
    // Sorting by IntVal downwards fixes the order of the result: the long value with 1 comes
    // first, the edited one with 0 second.
    const PgResult r = db_.Connection().Exec(
        QStringLiteral("SELECT Name, Value, IntVal FROM LwIniFile WHERE Section='Флаги' ORDER BY IntVal DESC"));
    ASSERT_EQ(r.RowCount(), 2);
    EXPECT_EQ(r.ValueAt(0, 1).toString(), longValue);
    EXPECT_EQ(r.ValueAt(0, 2).toInt(), 1);
    EXPECT_EQ(r.ValueAt(1, 1).toString(), QStringLiteral("да"));
    EXPECT_EQ(r.ValueAt(1, 2).toInt(), 0);
}
