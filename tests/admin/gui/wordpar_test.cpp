/*
 * Drives the parameter list of a Word template, its parameter card, the query editor opened from
 * that card and the console that receives the template's script. SetUp seeds one template before
 * any window opens, and OpenTemplate reaches its list through the menu item made for it. The steps
 * for a card are given to a ModalDriver before the key or click that opens it, and results are
 * read back from the tables with Text. A parameter and its query are tied by name alone, through
 * AgrBody.ParName, which is what the renaming and deleting tests turn on.
 */
#include "admin/gui/gridwordpar.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/sqlexec/gui/formsqlexec.h"
#include "libmain/sqlmon/gui/sqledit.h"
#include "tests/admin/gui/admstart.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/listclicks.h"
#include "tests/support/shots.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

namespace {

// The template 7 "Договор O'Neil": "Сумма" (simple, group \Деньги\),
// "Строки" (a table with its own query) and the common query.
class WordWindows : public AdmStartTest {
protected:
    // A query in AgrBody belongs to the parameter whose Name equals its ParName; the row with an
    // empty ParName is the common query. The paths are doubled only for C++: the database receives
    // \Деньги\.
    void SetUp() override
    {
        AdmStartTest::SetUp();
        db_.Connection().Exec(
            QStringLiteral("INSERT INTO AgrReg (Agr_ID, Name) VALUES (7, 'Договор O''Neil');"
                           "INSERT INTO AgrDefPar (AgrID, Kind, Name, FName, Comm, FFlg, MainName, pType, Path) VALUES"
                           " (7, 0, 'Сумма', 'Summa', 'Сумма договора', 1, NULL, 0, '\\Деньги\\'),"
                           " (7, 0, 'Строки', 'Rows', 'Строки акта', 0, NULL, 1, NULL);"
                           "INSERT INTO AgrBody (AgrID, Kind, ParName, Body) VALUES"
                           " (7, 0, 'Строки', 'SELECT * FROM t'), (7, 0, '', 'SELECT 1')"));
    }
    // The menu item is named after the template's Agr_ID, so template 7 is NWord7. Events are
    // processed after the trigger so that the list is in place before Child looks for it.
    TGridWordPar& OpenTemplate()
    {
        Open();
        QMenu* menu = form_->Menu(QStringLiteral("NWord"));
        EXPECT_TRUE(menu && menu->menuAction()->isVisible());
        QAction* item = menu ? menu->findChild<QAction*>(QStringLiteral("NWord7")) : nullptr;
        EXPECT_NE(item, nullptr);
        if (item)
            item->trigger();
        QApplication::processEvents();
        TGridWordPar* list = Child<TGridWordPar>();
        EXPECT_NE(list, nullptr);
        return *list;
    }
    // Compares the whole name, case included, after trimming spaces; -1 when there is no such row.
    static int RowOf(TGridWordPar& list, const QString& name)
    {
        const TLwDataSet* data = list.GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row)
            if (data->RowValue(row, data->FieldIndex(QStringLiteral("Name"))).toString().trimmed() == name)
                return row;
        return -1;
    }
    // Returns the first cell of the first row, so the queries passed here gather their answer into
    // one value.
    QString Text(const QString& sql) { return db_.Connection().Exec(sql).TextAt(0, 0); }
    // Can be read while a card is still open, which is how a refusal is checked between two
    // presses of OK.
    QString LastMessage() const { return dialogs_.Calls().isEmpty() ? QString() : dialogs_.Calls().last().text; }
};

// The table is dropped before the window opens, since the menu is settled on opening.
TEST_F(WordWindows, a_database_without_templates_shows_no_word_menu)
{
    db_.Connection().Exec(QStringLiteral("DROP TABLE AgrReg"));
    Open();
    EXPECT_FALSE(Shown("NWord"));
}

TEST_F(WordWindows, a_new_parameter_with_a_name_already_there_is_refused)
{
    TGridWordPar& list = OpenTemplate();
    EXPECT_EQ(list.windowTitle(), QStringLiteral("Параметры: Договор O'Neil"));
    EXPECT_EQ(ListRowTexts(list).size(), 2);
    // The tree: the root and the group "Деньги"; a click reads the group.
    ASSERT_EQ(list.Tree()->topLevelItem(0)->childCount(), 1);
    // Selecting the group leaves one of the two parameters, "Сумма", and also decides the path
    // that the new card starts with.
    QTreeWidgetItem* group = list.Tree()->topLevelItem(0)->child(0);
    EXPECT_EQ(group->text(0), QStringLiteral("Деньги"));
    QTest::mouseClick(list.Tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list.Tree()->visualItemRect(group).center());
    EXPECT_EQ(ListRowTexts(list).size(), 1);
    list.resize(1000, 300);
    Shot(list, "gatehouse-wordpar");
    // The ASSERT inside these steps leaves only the lambda, not the test.
    ModalDriver driver([this](QDialog& d) {
        auto* card = qobject_cast<TFormWordPar*>(&d);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->EPath()->text(), QStringLiteral("\\Деньги\\"));
        // Differs from the existing "Сумма" only in case, so the check for duplicates has to
        // ignore case.
        ModalDriver::Retype(card->EName(), QStringLiteral("сумма"));
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
        EXPECT_EQ(LastMessage(), QStringLiteral("Уже есть параметр с таким наименованием"));
        EXPECT_TRUE(card->isVisible());
        // The quote, backslash, semicolon and dashes all mean something in SQL; the name must
        // reach the table unchanged.
        ModalDriver::Retype(card->EName(), QStringLiteral("Дата O'Нил \\ ; --"));
        // Type 4 gives the field the caption "Идентификатор", and its number is kept in FFlg: 12
        // here.
        card->CbType()->setCurrentIndex(4);
        EXPECT_EQ(card->LFunction()->text(), QStringLiteral("Идентификатор"));
        card->EIdent()->setValue(12);
        Shot(*card, "gatehouse-wordpar-card");
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
    });
    QTest::keyClick(list.Grid(), Qt::Key_Insert);
    // Both presses of OK belong to one run, as the refused card stayed open.
    EXPECT_EQ(driver.Runs(), 1);
    // concat_ws leaves out NULLs, so a missing column would shorten the text and fail the
    // comparison.
    EXPECT_EQ(Text(QStringLiteral(
                  "SELECT concat_ws('|', pType, FFlg, Path) FROM AgrDefPar WHERE Name='Дата O''Нил \\ ; --'")),
              QStringLiteral("4|12|\\Деньги\\"));
}

// If only AgrDefPar were changed, the query would stay under the old name and the parameter would
// lose it.
TEST_F(WordWindows, renaming_a_table_parameter_moves_its_query)
{
    TGridWordPar& list = OpenTemplate();
    ModalDriver driver([](QDialog& d) {
        auto* card = qobject_cast<TFormWordPar*>(&d);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->CbType()->currentText(), QStringLiteral("Таблица"));
        ModalDriver::Retype(card->EName(), QStringLiteral("Позиции"));
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
    });
    ClickListRow(list, RowOf(list, QStringLiteral("Строки")));
    QTest::keyClick(list.Grid(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(driver.Runs(), 1);
    // The empty ParName sorts first, so the common query leads. "Строки" is gone and its body now
    // stands under "Позиции".
    EXPECT_EQ(Text(QStringLiteral("SELECT string_agg(ParName || '=' || Body, ',' ORDER BY ParName) FROM AgrBody")),
              QStringLiteral("=SELECT 1,Позиции=SELECT * FROM t"));
}

TEST_F(WordWindows, emptying_the_common_query_and_saving_deletes_it)
{
    TGridWordPar& list = OpenTemplate();
    // The same steps serve two dialogs, one inside the other: the card comes first, its SQL button
    // opens the editor, and the steps are entered again for it. Hence two runs are counted below.
    ModalDriver driver([](QDialog& d) {
        if (auto* editor = qobject_cast<TWordSqlEdit*>(&d)) {
            EXPECT_EQ(editor->windowTitle(), QStringLiteral("SQL скрипт общий"));
            EXPECT_EQ(editor->ESql()->toPlainText(), QStringLiteral("SELECT 1"));
            editor->ESql()->setFocus();
            editor->ESql()->selectAll();
            QTest::keyClick(editor->ESql(), Qt::Key_Delete);
            QTest::mouseClick(editor->BtnSave(), Qt::LeftButton);
            // The text is saved by now; this only closes the editor, so that the click on BtnSql
            // returns to the card's steps.
            editor->reject();
            return;
        }
        auto* card = qobject_cast<TFormWordPar*>(&d);
        ASSERT_NE(card, nullptr);
        QTest::mouseClick(card->BtnSql(), Qt::LeftButton);
        // The query is gone: the card cannot be left by "Отказ" any more.
        EXPECT_FALSE(card->BtnCancel()->isEnabled());
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
    });
    // "Сумма" has no query of its own, so the button on its card opens the common one.
    ClickListRow(list, RowOf(list, QStringLiteral("Сумма")));
    QTest::keyClick(list.Grid(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(driver.Runs(), 2);
    // Only the table parameter's query is left; the common row is deleted, not kept with an empty
    // body.
    EXPECT_EQ(Text(QStringLiteral("SELECT string_agg(ParName, ',') FROM AgrBody")), QStringLiteral("Строки"));
}

TEST_F(WordWindows, the_script_button_puts_the_template_script_into_the_console)
{
    TGridWordPar& list = OpenTemplate();
    QString text;
    // Takes the console's text in place of running the dialog; returning 0 ends it as if it were
    // rejected.
    const TModalRunner previous = SetModalRunner([&](QDialog& d) {
        if (auto* console = qobject_cast<TformSqlExec*>(&d))
            text = console->eSql()->toPlainText();
        return 0;
    });
    QTest::mouseClick(list.ButtonBar()->widgetForAction(list.BtnGen()), Qt::LeftButton);
    // The runner is shared by the whole program, so the earlier one is put back before the checks.
    SetModalRunner(previous);
    // The apostrophe in O'Neil is doubled, so that the script can be run as SQL.
    EXPECT_TRUE(text.contains(QStringLiteral("INSERT INTO AgrReg(Agr_ID,Name) VALUES(7,'Договор O''Neil');")))
        << text.toStdString();
    // The body comes before the parameter name in this call, and the name ties the query to its
    // parameter.
    EXPECT_TRUE(text.contains(QStringLiteral("SELECT AgrWriteBody(7,0,'SELECT * FROM t', 'Строки');")));
}

} // namespace
