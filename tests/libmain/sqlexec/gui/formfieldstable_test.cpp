/*
 * Drives the dialog that picks fields for an insert script from a result grid, and the console
 * that comes up with that script. The fixture installs the field dialog and adds an empty copy of
 * the person table. The tests run a SELECT in the console, mark rows where the order matters, and
 * press the grid's fill button through Fill. Both windows are handed to the test by the drive
 * callback, so the lambdas given to Fill run while its click is still being handled, and results
 * leave them through captured locals.
 */
#include "libmain/comp/lwdbgrid.h"
#include "libmain/sqlexec/datascript.h"
#include "libmain/sqlexec/gui/formfieldstable.h"
#include "tests/libmain/sqlexec/gui/consolefixture.h"
#include "tests/support/shots.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>

namespace {

class FieldsDialogTest : public SqlConsoleTest {
protected:
    void SetUp() override
    {
        SqlConsoleTest::SetUp();
        // Installs the field dialog as a hook outside the fixture; TearDown clears it again with a
        // null callback.
        InstallScriptFieldsDialog();
        // LIKE takes over the columns and their types but no rows, so the copy starts empty and
        // can be compared with person by SELECT *.
        admin.Exec(QStringLiteral("CREATE TABLE person_copy (LIKE person)"));
    }
    void TearDown() override
    {
        SetChooseScriptFields(nullptr);
        SqlConsoleTest::TearDown();
    }
    // The console with the rows of person in its grid.
    TGridQuery* OpenRows()
    {
        Open();
        Type(QStringLiteral("SELECT id, name, photo FROM person ORDER BY id"));
        Execute();
        // EXPECT rather than ASSERT, because ASSERT needs a void function; value(0) then gives
        // null for an empty list instead of reading out of range.
        EXPECT_EQ(window->Grids().size(), 1);
        return window->Grids().value(0);
    }
    void CtrlClickRow(TGridQuery* grid, int row)
    {
        TLwDBGrid* view = grid->Grid();
        const QRect cell = view->visualRect(view->model()->index(row, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
    }
    void Toggle(QListWidget* list, const QString& field)
    {
        QListWidgetItem* item = list->findItems(field, Qt::MatchExactly).value(0);
        ASSERT_NE(item, nullptr) << field.toStdString();
        list->setCurrentItem(item);
        // Space flips the tick of the current item, so the same call ticks photo in one test and
        // unticks id and name in another.
        QTest::keyClick(list, Qt::Key_Space);
    }
    // Presses the fill button of the grid, driving the field dialog with
    // onFields and the console that comes up with onConsole.
    void Fill(TGridQuery* grid, const std::function<void(TFormFieldsTable&)>& onFields,
              const std::function<void(TformSqlExec&)>& onConsole)
    {
        // Captures the parameters by reference, so drive is emptied before Fill returns.
        drive = [&](QDialog& d) {
            if (auto* fields = qobject_cast<TFormFieldsTable*>(&d))
                onFields(*fields);
            else if (auto* console = qobject_cast<TformSqlExec*>(&d))
                onConsole(*console);
            else
                ADD_FAILURE() << d.metaObject()->className();
        };
        QTest::mouseClick(grid->ButtonBar()->widgetForAction(grid->Button(QStringLiteral("BtnAdd"))), Qt::LeftButton);
        drive = nullptr;
    }
};

} // namespace

TEST_F(FieldsDialogTest, three_marked_rows_are_scripted_in_marking_order_and_the_script_fills_the_table)
{
    TGridQuery* grid = OpenRows();
    // Rows count from 0 and are sorted by id, so marking 2, 0, 1 means ids 3, 1, 2.
    for (int row : {2, 0, 1})
        CtrlClickRow(grid, row);
    QStringList fieldsShown;
    QString script;
    Fill(
        grid,
        [&](TFormFieldsTable& d) {
            EXPECT_EQ(d.windowTitle().left(15), QStringLiteral("Копируемые поля"));
            for (int i = 0; i < d.FieldList()->count(); ++i)
                fieldsShown << d.FieldList()->item(i)->text() + u'='
                                   + QString::number(d.FieldList()->item(i)->checkState() == Qt::Checked);
            Shot(d, QStringLiteral("fieldstable"));
            // With everything selected, the typed name replaces the text already there instead of
            // being added to it.
            d.ETable()->selectAll();
            TypeText(d.ETable(), QStringLiteral("person_copy"));
            // The photo must be scripted too, as the comparison at the end covers all columns.
            Toggle(d.FieldList(), QStringLiteral("photo"));
            QTest::mouseClick(d.BtnOk(), Qt::LeftButton);
        },
        [&](TformSqlExec& console) {
            script = console.eSql()->toPlainText();
            console.nExecClick();
            console.reject();
        });
    // A BLOB field is not ticked at first.
    EXPECT_EQ(fieldsShown, QStringList({QStringLiteral("id=1"), QStringLiteral("name=1"), QStringLiteral("photo=0")}));
    QStringList ids;
    const QStringList lines = script.split(u'\n');
    // The id is the first value on the line after the VALUES line; stopping one line early keeps
    // that look-ahead in range.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        if (lines.at(i) == QLatin1String(") VALUES ("))
            ids << lines.at(i + 1).section(u',', 0, 0);
    EXPECT_EQ(ids, QStringList({QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")}))
        << script.toStdString();
    // EXCEPT leaves the rows of person that have no equal in the copy and treats nulls as equal,
    // so 0 means that each row arrived unchanged.
    EXPECT_EQ(
        admin.Exec(QStringLiteral("SELECT count(*) FROM (SELECT * FROM person EXCEPT SELECT * FROM person_copy) d"))
            .ValueAt(0, 0)
            .toInt(),
        0);
}

TEST_F(FieldsDialogTest, with_nothing_ticked_the_user_is_told_and_no_console_opens)
{
    TGridQuery* grid = OpenRows();
    bool consoleShown = false;
    Fill(
        grid,
        [&](TFormFieldsTable& d) {
            TypeText(d.ETable(), QStringLiteral("person_copy"));
            // These two are the fields ticked at first, so flipping them leaves none ticked.
            for (const QString& field : {QStringLiteral("id"), QStringLiteral("name")})
                Toggle(d.FieldList(), field);
            QTest::mouseClick(d.BtnOk(), Qt::LeftButton);
        },
        [&](TformSqlExec&) { consoleShown = true; });
    EXPECT_FALSE(consoleShown);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Нет отмеченных полей")});
}

TEST_F(FieldsDialogTest, an_empty_table_name_keeps_the_dialog_open)
{
    TGridQuery* grid = OpenRows();
    bool stayed = false;
    Fill(
        grid,
        [&](TFormFieldsTable& d) {
            d.ETable()->clear();
            QTest::mouseClick(d.BtnOk(), Qt::LeftButton);
            // Must be read before Cancel is pressed, which closes the dialog.
            stayed = d.isVisible() && d.result() != QDialog::Accepted;
            QTest::mouseClick(d.BtnCancel(), Qt::LeftButton);
        },
        [&](TformSqlExec&) { ADD_FAILURE() << "console"; });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(dialogs.MessageTexts().value(0), QStringLiteral("Обязательный ввод!\nТаблица"));
}
