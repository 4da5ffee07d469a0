/*
 * Drives the SQL console window against a PostgreSQL database and checks what the user sees:
 * pages, grids, result text, query list, status bar and toolbar. The usual path is Open, Type and
 * Execute, followed by a look at Page, Result or the grids; changes to data are read back through
 * admin, not through the console. Answers to dialogs have to be ready before the key or call that
 * opens them: AnswerFile for file names, drive for other windows. Settings that are read at
 * opening must likewise be written before Open.
 */
#include "libmain/comp/lwdbgrid.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/sqlexec/gui/tablechooser.h"
#include "libmain/sqlexec/sqlresulttext.h"
#include "platform/codepage.h"
#include "tests/libmain/sqlexec/gui/consolefixture.h"
#include "tests/support/shots.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

// Tab positions of the console's pages. A hidden tab keeps its index, so kTextPage also holds
// while the grid page is hidden.
constexpr int kQueryPage = 0;
constexpr int kGridPage = 1;
constexpr int kTextPage = 2;

// Ticks (or, with one name, selects) the tables in the chooser and presses OK.
std::function<void(QDialog&)> ChooseInList(const QStringList& names)
{
    // The names are captured by value because the callback runs after ChooseInList has returned.
    return [names](QDialog& d) {
        auto* chooser = qobject_cast<TTableChooser*>(&d);
        ASSERT_NE(chooser, nullptr);
        QListWidget* list = chooser->List();
        for (const QString& name : names) {
            // MatchFixedString ignores case; value(0) gives null when no item matches, which the
            // check below reports.
            QListWidgetItem* item = list->findItems(name, Qt::MatchFixedString).value(0);
            ASSERT_NE(item, nullptr) << name.toStdString();
            // An item without a check state belongs to a list that takes a single choice, so it is
            // made current instead; with several names the last would win there.
            if (item->data(Qt::CheckStateRole).isValid())
                item->setCheckState(Qt::Checked);
            else
                list->setCurrentItem(item);
        }
        QTest::mouseClick(d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    };
}

} // namespace

TEST_F(SqlConsoleTest, ctrl_e_runs_the_batches_and_shows_each_set_of_rows_as_a_grid)
{
    Open();
    // Two batches: the first holds two SELECTs and gives two grids, the second an UPDATE that
    // gives none.
    Type(QStringLiteral("SELECT id, name FROM person ORDER BY id;\nSELECT * FROM dept\ngo\nUPDATE dept SET title = "
                        "'Касса' WHERE code = 10"));
    Execute();
    ASSERT_EQ(window->Grids().size(), 2);
    TGridQuery* first = window->Grids()[0];
    EXPECT_EQ(first->Table().RecordCount(), 3);
    EXPECT_EQ(first->Grid()->model()->rowCount(), 3);
    // The grid keeps the old title, because its rows were read before the UPDATE in the second
    // batch ran.
    EXPECT_EQ(window->Grids()[1]->Table().FieldByName(QStringLiteral("title")).Value().toString(),
              QStringLiteral("Бухгалтерия"));
    EXPECT_EQ(Page(), kGridPage);
    EXPECT_EQ(window->Pages()->tabText(kTextPage), QStringLiteral("Сообщения"));
    // One message per statement in script order: 3 rows, 1 row, then the no-data text for the
    // UPDATE.
    EXPECT_EQ(
        Result(),
        QStringLiteral("(3 row(s) affected)\n\n(1 row(s) affected)\n\n%1").arg(QString::fromLatin1(kSqlNoDataMessage)));
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT title FROM dept")).ValueAt(0, 0).toString(), QStringLiteral("Касса"));
    // The run leaves the query closed and empty; the entry shows its position and first line.
    EXPECT_FALSE(window->Query().Active());
    EXPECT_TRUE(window->Query().Sql().isEmpty());
    // The caption comes from the UPDATE in the last batch and stops before its WHERE.
    EXPECT_EQ(QueryLines(), QStringList{QStringLiteral("№ 1 UPDATE dept SET title = 'Касса")});
}

TEST_F(SqlConsoleTest, as_text_the_results_are_tables_with_marks_for_nulls_and_blobs)
{
    Open();
    // The entry is a switch: results go to grids at first, and after this trigger to the text
    // page.
    MenuItem("nResultAsGrid")->trigger();
    EXPECT_FALSE(window->Pages()->isTabVisible(kGridPage));
    EXPECT_EQ(window->Pages()->tabText(kTextPage), QStringLiteral("Текст"));
    // The choice is stored at once, without closing the console.
    EXPECT_EQ(settings->ReadString(QStringLiteral("formSqlExec"), QStringLiteral("SqlExecAsTabl"), QString()),
              QStringLiteral("0"));
    Type(QStringLiteral("SELECT name, photo FROM person ORDER BY id"));
    Execute();
    EXPECT_EQ(Page(), kTextPage);
    // Each column is as wide as its longest cell, here 6 for Иванов, (null) and (BLOB), so the 4
    // letters of name get two blanks of padding before the separating one.
    EXPECT_EQ(Result(), QStringLiteral("name   photo \n------ ------\nИванов (BLOB)\n(null) (blob)\nПетров "
                                       "(blob)\n\n(3 row(s) affected)\n"));
}

TEST_F(SqlConsoleTest, an_error_brings_the_messages_to_the_front_and_an_empty_result_may_stay_hidden)
{
    Open();
    Type(QStringLiteral("SELECT * FROM no_such_table"));
    Execute();
    EXPECT_EQ(Page(), kTextPage);
    EXPECT_TRUE(Result().contains(QStringLiteral("no_such_table")));

    MenuItem("nResultOnlySucces")->trigger();
    // The error above left the text page in front; without going back, the page check below could
    // not show that the run leaves the page alone.
    window->Pages()->setCurrentIndex(kQueryPage);
    Type(QStringLiteral("DELETE FROM person WHERE id = 3"));
    Execute();
    EXPECT_EQ(Page(), kQueryPage);
    // The message is written even though its page is not brought forward.
    EXPECT_EQ(Result(), QString::fromLatin1(kSqlNoDataMessage));
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT count(*) FROM person")).ValueAt(0, 0).toInt(), 2);
}

TEST_F(SqlConsoleTest, a_server_notice_shows_among_the_messages)
{
    Open();
    // The semicolon sits inside the $$ body, so the block must reach the server whole; RAISE puts
    // 3 in place of the percent sign.
    Type(QStringLiteral("DO $$ BEGIN RAISE NOTICE 'Готово: %', 3; END $$"));
    Execute();
    EXPECT_EQ(Page(), kTextPage);
    EXPECT_TRUE(Result().startsWith(QStringLiteral("Готово: 3"))) << Result().toStdString();
}

TEST_F(SqlConsoleTest, only_the_selected_text_runs)
{
    Open();
    Type(QStringLiteral("DELETE FROM person WHERE id = 1\nDELETE FROM person WHERE id = 2"));
    // textCursor returns a copy, so the selection takes effect only when the cursor is set back.
    // KeepAnchor stretches it over the first DELETE, which removes id 1 and leaves 2 and 3.
    QTextCursor c = window->eSql()->textCursor();
    c.movePosition(QTextCursor::Start);
    c.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
    window->eSql()->setTextCursor(c);
    Execute();
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT string_agg(id::text, ',') FROM person")).ValueAt(0, 0).toString(),
              QStringLiteral("2,3"));
}

TEST_F(SqlConsoleTest, a_dos_file_saved_and_opened_again_gives_the_same_text)
{
    Open();
    const QString text = QStringLiteral("SELECT 'Зарплата №5' AS Итог\nGO\n-- конец");
    window->eSql()->setPlainText(text);
    window->EDOS()->setChecked(true);
    const QString name = dir.filePath(QStringLiteral("script.sql"));
    dialogs.AnswerFile(name);
    QTest::keyClick(window->eSql(), Qt::Key_S, Qt::ControlModifier);
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The editor holds bare LF line ends while the file gets CRLF, in code page 866; loading turns
    // them back, as the last check shows.
    EXPECT_EQ(FromOem866(file.readAll()), QString(text).replace(u'\n', QStringLiteral("\r\n")));
    EXPECT_EQ(window->StatusPanel(3)->text(), name);
    // Panel 1 shows the mark for changed text, which is empty after saving.
    EXPECT_EQ(window->StatusPanel(1)->text(), QString());
    EXPECT_EQ(settings->ReadString(QStringLiteral("formSqlExec"), QStringLiteral("SqlFileName"), QString()), name);

    // Emptied first, so that the text compared below can only come from the file.
    window->eSql()->clear();
    dialogs.AnswerFile(name);
    QTest::keyClick(window->eSql(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(window->eSql()->toPlainText(), text);
}

TEST_F(SqlConsoleTest, files_that_cannot_be_read_or_written_are_reported_and_the_text_stays)
{
    Open();
    window->eSql()->setPlainText(QStringLiteral("SELECT 1"));
    dialogs.AnswerFile(dir.filePath(QStringLiteral("missing.sql")));
    window->nLoadClick();
    // The test makes no such folder, so the file cannot be created.
    dialogs.AnswerFile(dir.filePath(QStringLiteral("no/folder/x.sql")));
    window->nSaveAsClick();
    EXPECT_EQ(dialogs.MessageTexts(),
              (QStringList{QStringLiteral("Не могу считать с файла!"), QStringLiteral("Не могу сохранить в файл!")}));
    EXPECT_EQ(window->eSql()->toPlainText(), QStringLiteral("SELECT 1"));
}

TEST_F(SqlConsoleTest, without_the_alias_choice_the_aliases_are_disabled_and_the_current_database_runs_it)
{
    Open(false);
    EXPECT_FALSE(window->eAliases()->isEnabled());
    EXPECT_EQ(window->WorkDatabase(), SqlExecDatabase());
    Type(QStringLiteral("SELECT current_database() AS d, pg_backend_pid() AS pid"));
    // Switches from grids to text, so that the selected values themselves appear in Result.
    window->nResultAsGridClick();
    Execute();
    EXPECT_TRUE(Result().contains(db.Name())) << Result().toStdString();
    // The process number tells sessions apart: a match shows that the query ran on this very
    // connection and not merely on the same database.
    EXPECT_TRUE(Result().contains(QString::number(SqlExecDatabase()->Connection().BackendPid())));
}

TEST_F(SqlConsoleTest, a_failed_alias_connection_writes_the_error_and_falls_back_to_the_program_alias)
{
    Open(true);
    EXPECT_TRUE(window->eAliases()->isEnabled());
    EXPECT_TRUE(SqlExecDatabase()->Connected());
    EXPECT_EQ(window->eAliases()->currentText(), QStringLiteral("Good"));
    // After the failed switch to Bad, the error must be in the text, and both the connection and
    // the list must be back on Good, so that the list names the alias really in use.
    window->eAliases()->setCurrentIndex(window->eAliases()->findText(QStringLiteral("Bad")));
    window->eAliasesChange();
    EXPECT_FALSE(Result().isEmpty());
    EXPECT_EQ(Page(), kTextPage);
    EXPECT_TRUE(SqlExecDatabase()->Connected());
    EXPECT_EQ(SqlExecDatabase()->AliasName(), QStringLiteral("Good"));
    EXPECT_EQ(window->eAliases()->currentText(), QStringLiteral("Good"));
    // The console runs on its own connection, under the user's login.
    window->Pages()->setCurrentIndex(kQueryPage);
    Type(QStringLiteral("SELECT current_user AS u, pg_backend_pid() AS pid"));
    window->nResultAsGridClick();
    Execute();
    EXPECT_TRUE(Result().contains(QString::number(SqlExecDatabase()->Connection().BackendPid())));
    EXPECT_NE(SqlExecDatabase()->Connection().BackendPid(), a->Connection().BackendPid());
}

TEST_F(SqlConsoleTest, the_refresh_entry_keeps_the_connection_and_stays_selected)
{
    Open(true);
    // A reconnect would get another server process, so an unchanged number proves that the
    // connection was kept.
    const int pid = SqlExecDatabase()->Connection().BackendPid();
    window->eAliases()->setCurrentIndex(0);
    window->eAliasesChange();
    EXPECT_EQ(window->eAliases()->currentIndex(), 0);
    EXPECT_EQ(window->eAliases()->itemText(0), QStringLiteral("<Обновить>"));
    EXPECT_EQ(SqlExecDatabase()->Connection().BackendPid(), pid);
}

TEST_F(SqlConsoleTest, the_query_list_numbers_new_entries_and_shows_positions_after_a_run)
{
    Open();
    window->eSql()->setPlainText(QStringLiteral("SELECT 1"));
    window->BtnNewClick();
    // The first entry holds SELECT 1 by now, but the caption changes only with a run.
    EXPECT_EQ(QueryLines(), (QStringList{QStringLiteral("№ 1 Новый запрос"), QStringLiteral("№ 2 Новый запрос")}));
    EXPECT_TRUE(window->eSql()->toPlainText().isEmpty());
    window->eSql()->setPlainText(QStringLiteral("SELECT 2"));

    // Back to the first: its text comes back.
    window->eQuerys()->setCurrentIndex(0);
    // Choosing an entry brings back its own text, so the text of the entry being left has to be
    // stored first.
    window->eQuerysChange();
    EXPECT_EQ(window->eSql()->toPlainText(), QStringLiteral("SELECT 1"));
    // Deleting the first leaves the second, which shows position 1 after a run.
    window->BtnDropClick();
    EXPECT_EQ(window->eSql()->toPlainText(), QStringLiteral("SELECT 2"));
    Execute();
    EXPECT_EQ(QueryLines(), QStringList{QStringLiteral("№ 1 SELECT 2")});
    window->BtnNewClick();
    // New entries take the next number of a running count, not their position: 1 and 2 were given
    // out before, so this one is 3 although it stands second.
    EXPECT_EQ(QueryLines().last(), QStringLiteral("№ 3 Новый запрос"));
    // Deleting down to the only entry starts afresh with number 1.
    window->BtnDropClick();
    // The first deletion removes number 3, the second the only entry left, which is replaced by a
    // blank one with the count restarted.
    window->BtnDropClick();
    EXPECT_EQ(QueryLines(), QStringList{QStringLiteral("№ 1 Новый запрос")});
}

TEST_F(SqlConsoleTest, the_table_view_shows_the_chosen_table)
{
    Open();
    // Must be set before the shortcut, which opens the chooser.
    drive = ChooseInList({QStringLiteral("dept")});
    QTest::keyClick(window->eSql(), Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(window->LastTable, QStringLiteral("dept"));
    ASSERT_EQ(window->Grids().size(), 1);
    EXPECT_EQ(window->Grids()[0]->Table().RecordCount(), 1);
    EXPECT_EQ(Page(), kGridPage);
}

TEST_F(SqlConsoleTest, creation_scripts_of_the_ticked_tables_go_into_the_editor_and_run)
{
    Open();
    drive = ChooseInList({QStringLiteral("dept"), QStringLiteral("person")});
    QTest::keyClick(window->eSql(), Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    const QString script = window->eSql()->toPlainText();
    EXPECT_LT(script.indexOf(QStringLiteral("CREATE TABLE \"dept\"")),
              script.indexOf(QStringLiteral("CREATE TABLE \"person\"")));
    // With several tables ticked, the last one is remembered.
    EXPECT_EQ(window->LastTable, QStringLiteral("person"));

    // On another database the script makes the same tables.
    admin.Exec(QStringLiteral("DROP TABLE dept; DROP TABLE person"));
    Execute();
    // Three columns of person (id, name, photo) and two of dept (code, title) make 5.
    EXPECT_EQ(admin
                  .Exec(QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE table_name IN "
                                       "('dept', 'person')"))
                  .ValueAt(0, 0)
                  .toInt(),
              5);
}

TEST_F(SqlConsoleTest, the_fill_button_of_a_grid_opens_a_console_with_the_insert_script)
{
    Open();
    Type(QStringLiteral("SELECT code, title FROM dept"));
    Execute();
    ASSERT_EQ(window->Grids().size(), 1);
    QString nested;
    bool aliasesEnabled = true;
    // The first window to come up is already the console, since this test installs no field
    // dialog; the script therefore has both fields and the table name Table1.
    drive = [&](QDialog& d) {
        auto* console = qobject_cast<TformSqlExec*>(&d);
        ASSERT_NE(console, nullptr);
        nested = console->eSql()->toPlainText();
        aliasesEnabled = console->eAliases()->isEnabled();
    };
    window->Grids()[0]->Button(QStringLiteral("BtnAdd"))->trigger();
    // GO puts the SET into a batch of its own, and the TRUNCATE stands in a comment, so running
    // the script as it is only inserts.
    EXPECT_EQ(nested, QStringLiteral("SET DateStyle = 'ISO, MDY'\nGO\n/*\n  TRUNCATE TABLE \"Table1\"\n*/\nINSERT INTO "
                                     "\"Table1\"(\n\"code\",\"title\"\n) VALUES (\n10,'Бухгалтерия'\n);"));
    EXPECT_FALSE(aliasesEnabled);
}

TEST_F(SqlConsoleTest, an_unknown_identifier_style_reads_as_none)
{
    // Written before Open, with a number that none of the menu entries used below stands for.
    settings->WriteInteger(QStringLiteral("FormSqlExec"), QStringLiteral("ScriptQuoted"), 5);
    Open();
    EXPECT_TRUE(MenuItem("nIdent0")->isChecked());
    EXPECT_FALSE(MenuItem("nIdent1")->isChecked());
    // The entries exclude each other: choosing style 2 unticks style 0 and is stored at once.
    MenuItem("nIdent2")->trigger();
    EXPECT_EQ(SqlExecIdentStyle(), 2);
    EXPECT_EQ(settings->ReadInteger(QStringLiteral("FormSqlExec"), QStringLiteral("ScriptQuoted"), 0), 2);
    EXPECT_FALSE(MenuItem("nIdent0")->isChecked());
}

// However narrow the console is made, the toolbar's captions keep their own
// room: no label, box or button runs into its neighbour.
TEST_F(SqlConsoleTest, the_toolbar_captions_never_run_into_their_neighbours)
{
    Open();
    for (int width : {1200, 640, 200}) {
        window->resize(width, 400);
        // Lets the layout settle after the resize, so that the positions read below are the final
        // ones.
        QApplication::processEvents();
        Shot(*window, QStringLiteral("sqlconsole-%1").arg(width));
        auto* bar = window->findChild<QWidget*>(QStringLiteral("pBtn"));
        ASSERT_NE(bar, nullptr);
        QList<QWidget*> parts;
        // Direct children only: their positions share the bar's coordinates, while deeper widgets
        // count from their own parent.
        for (QWidget* w : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                parts << w;
        // Sorted from left to right, so that parts next to each other in the list are neighbours
        // on screen.
        std::sort(parts.begin(), parts.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
        for (int i = 0; i < parts.size(); ++i) {
            if (auto* label = qobject_cast<QLabel*>(parts[i])) {
                // A label narrower than its size hint would have its caption cut off.
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString() << " at " << width;
            }
            if (i > 0) {
                // QRect::right is x + width - 1: a part at 10 that is 50 wide ends at 59, so a
                // neighbour at 60 passes.
                EXPECT_LE(parts[i - 1]->geometry().right(), parts[i]->x())
                    << parts[i - 1]->objectName().toStdString() << " runs into " << parts[i]->objectName().toStdString()
                    << " at " << width;
            }
        }
    }
}

TEST_F(SqlConsoleTest, the_status_bar_follows_the_caret_changes_and_insert_mode)
{
    Open();
    EXPECT_EQ(window->StatusPanel(1)->text(), QString());
    Type(QStringLiteral("SELECT\n12"));
    EXPECT_EQ(window->StatusPanel(0)->text(), QStringLiteral("03:02"));
    EXPECT_EQ(window->StatusPanel(1)->text(), QStringLiteral("Изменено"));
    EXPECT_EQ(window->StatusPanel(2)->text(), QStringLiteral("Вставка"));
    QTest::keyClick(window->eSql(), Qt::Key_Insert);
    EXPECT_EQ(window->StatusPanel(2)->text(), QStringLiteral("Замена"));
    QTest::keyClick(window->eSql(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_NE(Page(), kQueryPage);
}

// Supplies an alias file in which one alias has the very caption of the refresh entry. The refresh
// entry then gets a dot in its caption, so the two can be told apart, and keeps index 0.
class SqlConsoleRefreshAlias : public SqlConsoleTest {
protected:
    QString AliasFileText() const override { return QStringLiteral("[Good]\nServer=x\n[<Обновить>]\nServer=x\n"); }
};

TEST_F(SqlConsoleRefreshAlias, an_alias_named_like_the_refresh_entry_changes_it)
{
    Open(true);
    EXPECT_EQ(window->eAliases()->itemText(0), QStringLiteral("<Обновить.>"));
}
