/*
 * Tests the list of database objects and the utilities in its menu: scripts, grants, table views,
 * trimming of data, and saving and loading of tables. A small set of objects is created for each
 * test, the list is narrowed to it, rows are clicked or marked, and a utility is started from the
 * menu. A utility runs to its end inside that call, so drivers for its dialogs and answers to its
 * questions must be ready beforehand. Results are checked in the consoles, messages, files and the
 * database itself.
 */
#include "admin/gui/gridsysobjects.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltstring.h"
#include "libmain/sqlexec/gui/formfieldstable.h"
#include "libmain/sqlexec/gui/formsqlexec.h"
#include "libmain/sqlmon/gui/sqledit.h"
#include "tests/admin/gui/admstart.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/listclicks.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/shots.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>

namespace {

// Holds what the tests share: the sample objects, and helpers to open and narrow the list, find a
// row and start a utility.
class GridSysObjectsTest : public AdmStartTest {
protected:
    void SetUp() override
    {
        AdmStartTest::SetUp();
        // The names begin with k so that one name mask can pick them out. The later tests rely on
        // the sizes: kladr has 8 rows, with codes 1 to 8 and names n1 to n8, and kstreet has 7.
        // kview shows the rows of kladr, while the sequence and the procedure stand for kinds that
        // are not tables.
        db_.Connection().Exec(
            QStringLiteral("CREATE TABLE kladr (code int PRIMARY KEY, name varchar(20) COLLATE ci);"
                           "INSERT INTO kladr SELECT g, 'n' || g FROM generate_series(1, 8) g;"
                           "CREATE TABLE kstreet (id int); INSERT INTO kstreet SELECT generate_series(1, 7);"
                           "CREATE VIEW kview AS SELECT * FROM kladr;"
                           "CREATE SEQUENCE kseq;"
                           "CREATE PROCEDURE kproc() LANGUAGE sql AS 'SELECT 1';"));
    }
    // Opens the list from the menu.
    TGridSysObjects& OpenList()
    {
        Open();
        Choose("NGSysObj");
        TGridSysObjects* list = Child<TGridSysObjects>();
        EXPECT_NE(list, nullptr);
        return *list;
    }
    // Sets both filters first and reads the list afterwards, since the rows change only on Reopen.
    // The types are given by code, such as U for tables, and replace the reader's need to know
    // their place in the filter.
    void ShowOnly(TGridSysObjects& list, const QStringList& types)
    {
        list.GetFilter()
            ->FindFieldByName(QStringLiteral("FltName"), QStringLiteral("TFltString"))
            ->SetRowText(0, QStringLiteral("k*"));
        list.TypeFilter()->TickCodes(types);
        list.Reopen();
    }
    // Looks for the exact name and gives -1 if no such row is shown, which tests also use to prove
    // that an object is absent.
    int RowOf(TGridSysObjects& list, const QString& name)
    {
        const TLwDataSet* data = list.GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row)
            if (data->RowValue(row, data->FieldIndex(QStringLiteral("Name"))).toString() == name)
                return row;
        return -1;
    }
    // Opens "Утилиты" as the user does and chooses the item.
    void Util(TGridSysObjects& list, const char* name)
    {
        QMenu* menu = list.UtilMenu();
        menu->popup(list.mapToGlobal(QPoint(10, 10)));
        // Lets the showing of the menu finish, so that the state of its items is up to date before
        // the item is looked up and checked.
        QApplication::processEvents();
        QAction* item = menu->findChild<QAction*>(QString::fromLatin1(name));
        // A failed ASSERT leaves just this helper; the test that called it goes on.
        ASSERT_NE(item, nullptr) << name;
        ASSERT_TRUE(item->isEnabled()) << name;
        // The menu is hidden first, since an open popup takes mouse and keyboard input away from
        // the windows that the item may open.
        menu->hide();
        // The call returns after the modal dialogs of the item have closed, so whatever drives or
        // answers them has to be set up before Util is called.
        item->trigger();
        QApplication::processEvents();
    }
    // The console's text of every console shown meanwhile.
    std::function<void(QDialog&)> Consoles(QStringList& texts)
    {
        // The list of texts is held by reference and must outlive the driver that uses this
        // handler.
        return [&texts](QDialog& dialog) {
            auto* console = qobject_cast<TformSqlExec*>(&dialog);
            ASSERT_NE(console, nullptr) << dialog.metaObject()->className();
            texts << console->eSql()->toPlainText();
            // Closes the console again, so that the utility can go on.
            dialog.reject();
        };
    }
};

} // namespace

TEST_F(GridSysObjectsTest, the_list_opens_on_the_own_database_with_tables_routines_and_triggers_ticked)
{
    TGridSysObjects& list = OpenList();
    QStringList ticked;
    // Collects the names in the filter's own order, which the comparison below therefore depends
    // on.
    for (int i = 0; i < list.TypeFilter()->ItemCount(); ++i)
        if (list.TypeFilter()->GetItem(i).checked)
            ticked << list.TypeFilter()->GetItemName(i);
    EXPECT_EQ(ticked, (QStringList{QStringLiteral("Scalar function"), QStringLiteral("Stored procedure"),
                                   QStringLiteral("Trigger"), QStringLiteral("User table")}));
    EXPECT_EQ(list.DatabaseFilter()->Value(), db_.Name());
    const QStringList rows = ListRowTexts(list);
    // A row reads as name, type code and type name.
    EXPECT_TRUE(rows.contains(QStringLiteral("kladr|U|User table"))) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("kproc|P|Stored procedure")));
    // Views are not among the ticked types, so kview must be missing although it exists.
    EXPECT_EQ(RowOf(list, QStringLiteral("kview")), -1);
    Shot(list, "gatehouse-sysobjects");
}

TEST_F(GridSysObjectsTest, scripts_go_to_the_console_and_a_kind_without_one_is_refused)
{
    TGridSysObjects& list = OpenList();
    ShowOnly(list, {QStringLiteral("U"), QStringLiteral("SQ"), QStringLiteral("P")});
    QStringList consoles;
    ModalDriver driver(Consoles(consoles));
    ClickListRow(list, RowOf(list, QStringLiteral("kladr")));
    Util(list, "NScript");
    ASSERT_EQ(consoles.size(), 1);
    // The table's name is written in double quotes.
    EXPECT_TRUE(consoles[0].startsWith(QStringLiteral("CREATE TABLE \"kladr\"("))) << consoles[0].toStdString();

    ClickListRow(list, RowOf(list, QStringLiteral("kseq")));
    Util(list, "NScript");
    // Still one console: a sequence has no script, so a message comes instead of an empty console.
    EXPECT_EQ(consoles.size(), 1);
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Невозможно создать скрипт для типа Sequence")});

    // The marked sequence and procedure in one console.
    ClickListRow(list, RowOf(list, QStringLiteral("kproc")));
    // The rows stand in name order: kladr, kproc, kseq, kstreet. Two presses from kproc therefore
    // mark kproc and kseq.
    QTest::keyClick(list.Grid(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(list.Grid(), Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(list.Grid()->Marks().size(), 2);
    Util(list, "NScriptSel");
    ASSERT_EQ(consoles.size(), 2);
    EXPECT_TRUE(consoles[1].contains(QStringLiteral("CREATE OR REPLACE PROCEDURE public.kproc()")));
    // With several rows a kind that has no script does not stop the others. The refusal is written
    // into the text as an SQL comment, so the script as a whole can still be run.
    EXPECT_TRUE(consoles[1].contains(QStringLiteral("/*\nНевозможно создать скрипт для kseq\nТип Sequence не "
                                                    "поддерживается!\n*/")))
        << consoles[1].toStdString();
}

TEST_F(GridSysObjectsTest, grants_ask_for_a_user_and_reach_the_server_for_tables_and_procedures_only)
{
    // A role made for this test, so that the rights found at the end come from this grant and not
    // from earlier use.
    TestRole clerk(db_.Connection(), QStringLiteral("objclerk"));
    TGridSysObjects& list = OpenList();
    ShowOnly(list, {QStringLiteral("U"), QStringLiteral("V"), QStringLiteral("P")});
    // kladr, kproc, kstreet, kview: all four marked.
    ClickListRow(list, 0);
    // One mark for each press: four presses cover the four rows.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(list.Grid(), Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(list.Grid()->Marks().size(), 4);
    bool refused = false;
    // One driver run covers both presses of OK, the refused one and the accepted one, because the
    // card stays open in between.
    ModalDriver driver([&](QDialog& dialog) {
        auto* card = qobject_cast<TFormPermiss*>(&dialog);
        ASSERT_NE(card, nullptr) << dialog.metaObject()->className();
        QListWidget* users = card->LbUsers();
        // Nobody marked: refused, the dialog stays.
        for (int i = 0; i < users->count(); ++i)
            users->item(i)->setCheckState(Qt::Unchecked);
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
        // Read right after the press: the card is still visible if the press was refused.
        refused = dialog.isVisible();
        // The card lists a role by its name followed by the word for user in brackets, so the
        // exact text has to be put together here.
        const QList<QListWidgetItem*> found =
            users->findItems(clerk.Name() + QStringLiteral(" (пользователь)"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        users->setFocus();
        // Space ticks the current item, so the item is made current first.
        users->setCurrentItem(found[0]);
        QTest::keyClick(users, Qt::Key_Space);
        // This click takes Delete out of the grant and leaves the other boxes as they were. That
        // is why INSERT is found granted below and DELETE is not.
        QTest::mouseClick(card->Box(QStringLiteral("Delete")), Qt::LeftButton);
        Shot(dialog, "gatehouse-permiss");
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
    });
    Util(list, "NGrant");
    EXPECT_TRUE(refused);
    // The first message belongs to the OK without a user, the second to the finished grant.
    EXPECT_EQ(dialogs_.MessageTexts(),
              (QStringList{QStringLiteral("Не определен пользователь"), QStringLiteral("Операция закончена")}));
    // Puts the role's name in place of %1. The queries cast their boolean to int, so 1 means
    // granted and 0 not granted.
    const auto has = [&](const char* sql) { return Scalar(QString::fromLatin1(sql).arg(clerk.Name())); };
    EXPECT_EQ(has("SELECT has_table_privilege('%1', 'kladr', 'INSERT')::int"), 1);
    EXPECT_EQ(has("SELECT has_table_privilege('%1', 'kladr', 'DELETE')::int"), 0);
    // The view was marked along with the rest, yet it receives no right.
    EXPECT_EQ(has("SELECT has_table_privilege('%1', 'kview', 'SELECT')::int"), 0);
    EXPECT_EQ(has("SELECT has_function_privilege('%1', 'kproc()', 'EXECUTE')::int"), 1);
}

TEST_F(GridSysObjectsTest, the_demonstration_database_keeps_at_most_the_maximum_and_asks_again_before_emptying)
{
    TGridSysObjects& list = OpenList();
    ShowOnly(list, {QStringLiteral("U"), QStringLiteral("V")});
    ClickListRow(list, RowOf(list, QStringLiteral("kladr")));
    // With tables and views listed, three presses from kladr mark kladr, kstreet and kview.
    QTest::keyClick(list.Grid(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(list.Grid(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(list.Grid(), Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(list.Grid()->Marks().size(), 3);
    // The utility first asks how many rows to keep and then for consent, so both answers are
    // queued before it starts.
    dialogs_.AnswerInput(QStringLiteral("5"));
    dialogs_.AnswerMessage(mrYes);
    Util(list, "NDBDemo");
    // The question names each table with its present number of rows. The marked view is left out,
    // since its rows are those of kladr.
    EXPECT_EQ(dialogs_.MessageTexts(),
              (QStringList{QStringLiteral("Будут удалены записи таблиц (останется не более 5):\nkladr: 8\nkstreet: "
                                          "7\nПродолжить?"),
                           QStringLiteral("Ok")}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM kladr")), 5);
    // With 5 rows left and a highest code of 5, the rows kept are those with codes 1 to 5, not
    // just any five.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT max(code) FROM kladr")), 5);
    // The limit holds for each table by itself: kstreet goes from 7 to 5, too.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM kstreet")), 5);
    EXPECT_TRUE(list.Grid()->Marks().isEmpty());

    // Zero empties the table, only after a second question; No keeps it.
    dialogs_.Clear();
    // The marks are gone by now, so the utility works on the clicked row alone.
    ClickListRow(list, RowOf(list, QStringLiteral("kladr")));
    dialogs_.AnswerInput(QStringLiteral("0"));
    dialogs_.AnswerMessage(mrNo);
    Util(list, "NDBDemo");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM kladr")), 5);
    dialogs_.AnswerInput(QStringLiteral("0"));
    // Two questions are asked when the limit is 0, hence two answers.
    dialogs_.AnswerMessage(mrYes);
    dialogs_.AnswerMessage(mrYes);
    Util(list, "NDBDemo");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM kladr")), 0);
    // kstreet was not marked this time and keeps its 5 rows.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM kstreet")), 5);
}

TEST_F(GridSysObjectsTest, the_table_view_shows_at_most_the_limit_and_the_size_shows_in_the_switch)
{
    TGridSysObjects& list = OpenList();
    ShowOnly(list, {QStringLiteral("U"), QStringLiteral("V")});
    ClickListRow(list, RowOf(list, QStringLiteral("kview")));
    QTest::mouseClick(list.ERowLimit(), Qt::LeftButton);
    // Selects what the box holds, so that the typed 3 replaces it and is not added to it.
    QTest::keyClick(list.ERowLimit(), Qt::Key_A, Qt::ControlModifier);
    TypeText(list.ERowLimit(), QStringLiteral("3"));
    QStringList shown;
    // The view is modal, so a runner stands in for its loop: it shows the window, copies the rows
    // out and closes it. It returns a value, which rules out ASSERT inside it; that is why a
    // failed cast is met with EXPECT and an if.
    const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& window) {
        auto* view = qobject_cast<TGridShowTable_*>(&window);
        EXPECT_NE(view, nullptr) << window.metaObject()->className();
        if (view) {
            view->show();
            // Copied out now, because the window is not available once the utility has returned.
            shown = ListRowTexts(*view);
            EXPECT_EQ(view->windowTitle(), QStringLiteral("kview"));
            Shot(*view, "gatehouse-showtable");
            view->hide();
        }
        return int(QDialog::Rejected);
    });
    Util(list, "NShowTable");
    SetModalRunner(previous);
    // The view has 8 rows, and the limit of 3 lets through the first three.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("1|n1"), QStringLiteral("2|n2"), QStringLiteral("3|n3")}));

    // The switch goes on before the row is clicked; its caption then tells the size of the table
    // in the current row.
    QTest::mouseClick(list.CbSpaceUsed(), Qt::LeftButton);
    ClickListRow(list, RowOf(list, QStringLiteral("kladr")));
    // Only the beginning is compared: the space taken is up to the server and not a fixed number.
    EXPECT_TRUE(list.CbSpaceUsed()->text().startsWith(QStringLiteral("Записей kladr: 8, занято: ")))
        << list.CbSpaceUsed()->text().toStdString();
}

// No limit is what the window starts with: the box stands empty (no "0"
// that reads as a limit), and the table view shows every row.
TEST_F(GridSysObjectsTest, the_limit_box_starts_empty_and_the_table_view_then_shows_every_row)
{
    TGridSysObjects& list = OpenList();
    EXPECT_EQ(list.ERowLimit()->text(), QString());
    EXPECT_EQ(list.ERowLimit()->placeholderText(), QStringLiteral("все"));
    ShowOnly(list, {QStringLiteral("U"), QStringLiteral("V")});
    ClickListRow(list, RowOf(list, QStringLiteral("kview")));
    // Starts at -1 so that a view that never opened cannot be taken for one with no rows.
    qsizetype shown = -1;
    const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& window) {
        if (auto* view = qobject_cast<TGridShowTable_*>(&window)) {
            view->show();
            shown = ListRowTexts(*view).size();
            view->hide();
        }
        return int(QDialog::Rejected);
    });
    Util(list, "NShowTable");
    SetModalRunner(previous);
    // No limit: all 8 rows of kladr come through the view.
    EXPECT_EQ(shown, 8);
}

TEST_F(GridSysObjectsTest, fill_scripts_go_to_one_console_or_to_a_file_named_after_the_last_table)
{
    // The doubled quote is SQL notation, so the stored name is O'Нил; -- with a single one. A
    // script that inserts this row has to double the quote again.
    db_.Connection().Exec(QStringLiteral("UPDATE kladr SET name = 'O''Нил; --' WHERE code = 1"));
    TGridSysObjects& list = OpenList();
    ShowOnly(list, {QStringLiteral("U")});
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The driver reads this by reference, so changing it later switches the same driver from
    // console to file.
    bool toFile = false;
    QStringList consoles;
    QStringList offered;
    // One driver serves three kinds of dialog: the console, whose text is kept, the card that asks
    // for a table's fields, and the card with the options of the script. The last two are accepted
    // with OK, so the console has to be handled first and left early.
    ModalDriver driver([&](QDialog& dialog) {
        if (auto* console = qobject_cast<TformSqlExec*>(&dialog)) {
            consoles << console->eSql()->toPlainText();
            dialog.reject();
            return;
        }
        auto* card = qobject_cast<TChildFormAvto*>(&dialog);
        ASSERT_NE(card, nullptr) << dialog.metaObject()->className();
        if (auto* fields = qobject_cast<TFormFieldsTable*>(&dialog))
            offered << fields->ETable()->text();
        if (auto* cfg = qobject_cast<TFormCfgInsTbl*>(&dialog)) {
            EXPECT_TRUE(cfg->Box(QStringLiteral("Общий скрипт"))->isChecked());
            // Clicks only if the box does not already stand as wanted, since a click turns it over
            // whatever its state. The point lies near the left edge, on the check mark: the middle
            // of a wide check box can be outside the part that takes clicks.
            if (toFile != cfg->Box(QStringLiteral("В файл"))->isChecked())
                QTest::mouseClick(cfg->Box(QStringLiteral("В файл")), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
            EXPECT_EQ(cfg->Box(QStringLiteral("В файл"))->isChecked(), toFile);
            // Given in console mode as well; the folder is found in the settings file after the
            // first run.
            cfg->EFolder()->setText(folder.path());
            Shot(dialog, "gatehouse-cfginstbl");
        }
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
    });
    // Only tables are listed, so kladr and kstreet are neighbours and two presses mark both. The
    // marks are set anew before each run.
    const auto markBoth = [&] {
        ClickListRow(list, RowOf(list, QStringLiteral("kladr")));
        QTest::keyClick(list.Grid(), Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(list.Grid(), Qt::Key_Down, Qt::ShiftModifier);
        ASSERT_EQ(list.Grid()->Marks().size(), 2);
    };
    markBoth();
    Util(list, "NInsertTable");
    // Both tables share one console, as the box for a common script is ticked.
    ASSERT_EQ(consoles.size(), 1);
    // Each table's fields are asked, the table offered as the script names it.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("\"kladr\""), QStringLiteral("\"kstreet\"")}));
    EXPECT_TRUE(consoles[0].contains(QStringLiteral("'O''Нил; --'"))) << consoles[0].toStdString();
    EXPECT_TRUE(consoles[0].contains(QStringLiteral("INSERT INTO \"kstreet\"("))) << consoles[0].toStdString();
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Ok")});
    // The folder entered in the card is remembered in the program's settings under this section
    // and key.
    EXPECT_EQ(ini_->ReadString(QStringLiteral("CfgGridSysObjects"), QStringLiteral("ScriptPath"), QString()),
              folder.path());

    // Into the file of the last table; an existing file is kept on "No".
    toFile = true;
    markBoth();
    Util(list, "NInsertTable");
    // kstreet comes last of the two marked tables, so it gives the file its name.
    QFile file(folder.filePath(QStringLiteral("kstreet.sql")));
    // On failure, the contents of the folder and the messages shown tell whether the file has
    // another name or was never written.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << QDir(folder.path()).entryList().join(u' ').toStdString() << " "
                                                << dialogs_.MessageTexts().join(u'|').toStdString();
    const QString written = QString::fromUtf8(file.readAll());
    file.close();
    // This text comes from kladr although the file is named after kstreet, so the one file holds
    // both tables.
    EXPECT_TRUE(written.contains(QStringLiteral("'O''Нил; --'"))) << written.toStdString();
    dialogs_.Clear();
    // The answer to the question whether the existing file may be overwritten.
    dialogs_.AnswerMessage(mrNo);
    // Opening for writing empties the file, so afterwards it holds just the word kept, and any
    // later write would show.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();
    markBoth();
    Util(list, "NInsertTable");
    EXPECT_TRUE(dialogs_.MessageTexts().value(0).startsWith(QStringLiteral("Файл существуе:\r\n")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("kept"));
    // Still the one console of the first run: neither run to a file opened another.
    EXPECT_EQ(consoles.size(), 1);
}

TEST_F(GridSysObjectsTest, a_table_saved_to_a_file_is_loaded_back_whole)
{
    db_.Connection().Exec(QStringLiteral("UPDATE kladr SET name = 'O''Нил; --' WHERE code = 1"));
    TGridSysObjects& list = OpenList();
    ClickListRow(list, RowOf(list, QStringLiteral("kladr")));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("kladr.xml"));
    // The file dialog is answered in advance, once for each utility that asks for a path.
    dialogs_.AnswerFile(path);
    Util(list, "NSaveTable");
    QProcess lint;
    // An outside judge of the file: xmllint must be installed where the tests run. With --noout it
    // prints nothing but errors, and exit code 0 means that the XML is well formed.
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    ASSERT_TRUE(lint.waitForFinished(-1));
    EXPECT_EQ(lint.exitCode(), 0);

    // Spoils the table in two ways: codes 4 to 8 are deleted and the three rows left get another
    // name. Loading must therefore both bring rows back and overwrite those still there.
    db_.Connection().Exec(QStringLiteral("DELETE FROM kladr WHERE code > 3; UPDATE kladr SET name = 'x'"));
    dialogs_.AnswerFile(path);
    Util(list, "NLoadTable");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM kladr")), 8);
    // Row 1 was renamed to x, so finding its old name again shows that it was replaced, not
    // skipped as already present.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM kladr WHERE name = 'O''Нил; --'")), 1);
    // One message for the saving and one for the loading.
    EXPECT_EQ(dialogs_.MessageTexts(), (QStringList{QStringLiteral("Ok"), QStringLiteral("Ok")}));

    // The saved file shown as a report under its name.
    QStringList shown;
    QString caption;
    // The report is modal as well, so a runner shows it and copies out its caption and rows before
    // it is hidden.
    const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& window) {
        window.show();
        caption = window.windowTitle();
        if (auto* report = qobject_cast<TGridTools*>(&window))
            shown = ListRowTexts(*report);
        window.hide();
        return int(QDialog::Rejected);
    });
    dialogs_.AnswerFile(path);
    Util(list, "NViewTable");
    SetModalRunner(previous);
    // The caption is the bare file name, without the folder.
    EXPECT_EQ(caption, QStringLiteral("kladr.xml"));
    EXPECT_EQ(shown.size(), 8);
    // The name with its quote has come through the file and into the report unchanged.
    EXPECT_TRUE(shown.contains(QStringLiteral("1|O'Нил; --"))) << shown.join(u'\n').toStdString();
}

TEST_F(GridSysObjectsTest, another_database_of_the_server_is_listed_and_scripted_on_its_own_connection)
{
    // A second database on the server, holding a table that the first one lacks.
    TestDatabase other;
    other.Connection().Exec(QStringLiteral("CREATE TABLE kother (n int)"));
    TGridSysObjects& list = OpenList();
    // Takes effect with the Reopen inside ShowOnly.
    list.DatabaseFilter()->SetRowText(0, other.Name());
    ShowOnly(list, {QStringLiteral("U")});
    // kladr exists in the program's own database alone, so its absence shows that the list was
    // really read from the other one.
    EXPECT_EQ(RowOf(list, QStringLiteral("kladr")), -1);
    ASSERT_GE(RowOf(list, QStringLiteral("kother")), 0);
    QStringList consoles;
    ModalDriver driver(Consoles(consoles));
    ClickListRow(list, RowOf(list, QStringLiteral("kother")));
    Util(list, "NScript");
    ASSERT_EQ(consoles.size(), 1);
    // kother is unknown to the program's own database, so its definition can only have been read
    // from the other one.
    EXPECT_TRUE(consoles[0].startsWith(QStringLiteral("CREATE TABLE \"kother\"("))) << consoles[0].toStdString();

    // Emptied, the filter goes back to the program's own database.
    list.DatabaseFilter()->SetRowText(0, QString());
    // The name and type filters are still set, and kladr passes both, so it must be back.
    list.Reopen();
    EXPECT_GE(RowOf(list, QStringLiteral("kladr")), 0);
}
