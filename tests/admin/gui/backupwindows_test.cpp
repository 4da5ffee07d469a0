/*
 * Drives the administrator's backup, restore and database-list windows through simulated clicks
 * and typing, and checks the outcome on a live server, on disk and in the settings file. A test
 * queues its answers to message boxes in dialogs_ and its handlers for modal windows in ModalSteps
 * first, since choosing a menu item or pressing a button does not return until those windows are
 * done. Results are then read along separate paths: the fixture's sessions for the server's state,
 * the program's own connection for what the program sees, and the recorded message texts for what
 * the user was told. Sessions matter throughout, because an open session on a database stands in
 * the way of its restore, so tests close or end them at chosen moments.
 */
#include "admin/backup.h"
#include "admin/backupremote.h"
#include "admin/gui/formbackupremote.h"
#include "admin/gui/formbackupsave.h"
#include "admin/gui/gridbackupdatabases.h"
#include "libmain/util/dates.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/forms/formdataset.h"
#include "libmain/forms/gridtools.h"
#include "libmain/messages/messagethread.h"
#include "libmain/messages/messection.h"
#include "platform/pg/pgconnection.h"
#include "tests/admin/gui/admstart.h"
#include "tests/admin/serverdatabases.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/listclicks.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/modalsteps.h"
#include "tests/support/shots.h"
#include "tests/support/testrole.h"
#include "tests/support/typetext.h"

#include <QCheckBox>
#include <QColor>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QToolBar>

namespace {

// Adds to the started program a server-level view of databases and helpers that act on the
// databases list as a user would. server_ is destroyed before the members of the base class, so it
// cannot rely on the program still being open or closed by its own doing.
class BackupWindowsTest : public AdmStartTest {
protected:
    PgConnection& Admin() { return server_.Admin(); }
    bool Exists(const QString& name) { return server_.Exists(name); }
    // What the program's own connection reads now.
    QString ProgramScalar(const QString& sql)
    {
        // The query is given no connection here, so it runs on the one the program currently
        // holds. That makes it show whether the program itself is still connected after a restore,
        // which a query through db_ would not.
        TLwQuery q;
        RunQueryLines(&q, true, {sql});
        return q.Field(0).AsString();
    }
    // The row of the database in the list; -1 when it is not listed.
    int Row(TGridDatabases& list, const QString& name)
    {
        // Looks the name up in the data set, not in the grid, comparing whole names
        // case-sensitively. The returned number is used by ClickRow as a grid row too, so both
        // must keep the same order.
        const TLwDataSet* data = list.GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row)
            if (data->RowValue(row, data->FieldIndex(QStringLiteral("Name"))).toString() == name)
                return row;
        return -1;
    }
    // Clicks the database's row (the list has one column).
    void ClickRow(TGridDatabases& list, const QString& name)
    {
        // An unlisted name stops here with a fatal assertion, but that only leaves this helper:
        // the calling test goes on, so callers check CurrentName or the outcome afterwards.
        const int row = Row(list, name);
        ASSERT_GE(row, 0) << name.toStdString();
        TLwDBGrid* grid = list.Grid();
        const QModelIndex index = grid->model()->index(row, grid->model()->columnCount() - 1);
        // The row has to be scrolled into view first: the click goes to viewport coordinates, and
        // the rectangle of a row outside the visible part would give a point that misses it.
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
        QApplication::processEvents();
    }
    // Waits until the server has ended the session (a closed connection's
    // server process goes a moment after the client).
    void WaitGone(int pid)
    {
        // Polls every 20 ms with no time limit, so call it only once something has already told
        // the server to end that session.
        while (Admin()
                   .Exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(pid))
                   .ValueAt(0, 0)
                   .toInt()
               > 0)
            QThread::msleep(20);
    }
    // Clicks the button the tool bar made for the action instead of triggering the action, so a
    // disabled button really does nothing. If the action opens a modal window, the click returns
    // only after that window has closed.
    void Press(QToolBar* bar, QAction* action)
    {
        QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
        QApplication::processEvents();
    }
    // Does not process events afterwards, unlike Press; it is used inside the steps of modal
    // dialogs, where the dialog's own loop is running.
    void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // "Восстановить" on the list's current database from the file, agreed to.
    void RestoreFromList(TGridDatabases& list, const QString& file)
    {
        // The step and the answer are both prepared before the button is pressed, because Press
        // blocks inside the file dialog. The database restored into is the list's current one, so
        // callers select its row first.
        ModalSteps steps;
        steps.Then(QStringLiteral("FormBaseLoad"), [this, file](QWidget* window) {
            auto& dialog = static_cast<TFormBaseLoad&>(*window);
            dialog.EFileName()->setFocus();
            TypeText(dialog.EFileName(), file);
            Click(dialog.BtnOk());
        });
        steps.Start();
        dialogs_.AnswerMessage(mrYes);
        Press(list.ButtonBar(), list.BtnLoad());
        // Fails when the file dialog never appeared, which would otherwise leave the step unused
        // and the last message misleading.
        EXPECT_TRUE(steps.Finished());
        EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Восстановление завершено"));
    }
    // Every row the grid shows is a database's name: none stays blank.
    static void ExpectNoBlankRow(TGridDatabases& list)
    {
        TLwDBGrid* grid = list.Grid();
        // Compares the counts first: a grid with fewer rows than its data would pass the loop
        // below without showing that a row is missing.
        ASSERT_EQ(grid->model()->rowCount(), list.GetDataSet()->RowCount());
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            const QString shown = grid->model()->index(row, grid->model()->columnCount() - 1).data().toString();
            EXPECT_FALSE(shown.trimmed().isEmpty()) << "row " << row;
        }
    }

    // Names are handed to Made before the databases are created, so a test that fails in between
    // has already registered them.
    ServerDatabases server_;
};

// Runs through one list in order: reading it, the guards on its buttons, then creating, measuring
// and deleting a database. The later parts rely on the list left current by the earlier ones.
TEST_F(BackupWindowsTest,
       the_databases_list_keeps_the_servers_own_apart_guards_them_and_the_connected_database_and_creates_a_new_one)
{
    Open();
    Choose("NDatabases");
    auto* list = Child<TGridDatabases>();
    ASSERT_NE(list, nullptr);
    // As the user reads the list: the organisation's databases, then the
    // server's own, in grey, at its end.
    const QStringList own{QStringLiteral("postgres"), QStringLiteral("template0"), QStringLiteral("template1")};
    TLwDBGrid* grid = list->Grid();
    QStringList shown;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        shown << grid->model()->index(row, 0).data().toString();
        // A default QColor is invalid, and OnRowColor leaves it so for an ordinary row. Validity
        // therefore tells whether a row was given a colour of its own, without fixing which shade.
        QColor colour;
        grid->OnRowColor(row, colour);
        EXPECT_EQ(colour.isValid(), own.contains(shown.last())) << shown.last().toStdString();
    }
    // Three server databases and at least the test's own one make four; with fewer, the mid calls
    // below would start at a wrong position.
    ASSERT_GE(shown.size(), 4);
    EXPECT_EQ(shown.mid(shown.size() - 3), own);
    EXPECT_TRUE(shown.mid(0, shown.size() - 3).contains(db_.Name()));
    // The list's own buttons show the framework's images, as the others.
    for (QAction* own : {list->BtnSave(), list->BtnLoad()})
        EXPECT_FALSE(own->icon().pixmap(16).isNull()) << own->text().toStdString();
    ClickRow(*list, QStringLiteral("postgres"));
    EXPECT_EQ(list->CurrentName(), QStringLiteral("postgres"));
    EXPECT_FALSE(list->Button(QStringLiteral("BtnDelete"))->isEnabled());
    EXPECT_FALSE(list->BtnSave()->isEnabled());
    EXPECT_FALSE(list->BtnLoad()->isEnabled());
    ClickRow(*list, db_.Name());
    EXPECT_TRUE(list->Button(QStringLiteral("BtnDelete"))->isEnabled());
    EXPECT_TRUE(list->BtnSave()->isEnabled());
    EXPECT_TRUE(list->BtnLoad()->isEnabled());
    PressListButton(*list, "BtnDelete");
    // The button is enabled for the connected database, and the refusal comes on pressing it. The
    // exact one-element list also proves that no confirmation was asked before the refusal.
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Нельзя удалить используемую базу")});
    EXPECT_TRUE(Exists(db_.Name()));

    // A quote, a semicolon, a comment mark, spaces and Cyrillic letters in one name show that it
    // is quoted wherever it enters SQL. The section call keeps what follows the first underscore,
    // so "a_b_c" would give "b_c" and tie the name to this run's database.
    const QString name = QStringLiteral("Зп 'x'; -- %1").arg(db_.Name().section(u'_', 1));
    server_.Made(name);
    ModalSteps steps;
    steps.Then(QStringLiteral("FormDbAdd"), [this, name](QWidget* window) {
        auto& card = static_cast<TFormDbAdd&>(*window);
        EXPECT_EQ(card.windowTitle(), QStringLiteral("Создание базы данных"));
        EXPECT_EQ(card.BtnOk()->text(), QStringLiteral("Создать"));
        // Without a name the card stays open.
        Click(card.BtnOk());
        EXPECT_TRUE(card.isVisible());
        card.EName()->setFocus();
        TypeText(card.EName(), name);
        Shot(card, "gatehouse-dbadd");
        Click(card.BtnOk());
    });
    steps.Start();
    // Drops the refusal recorded above, so the comparison after the creation sees only the card's
    // messages.
    dialogs_.Clear();
    PressListButton(*list, "BtnAdd");
    EXPECT_TRUE(steps.Finished());
    EXPECT_EQ(dialogs_.MessageTexts(), (QStringList{QStringLiteral("Определите наименование базы данных"),
                                                    QStringLiteral("Создание базы данных завершено")}));
    EXPECT_TRUE(Exists(name));
    // Creating a database also moves the list onto it, and the view and delete presses below
    // depend on that, as they select no row themselves.
    EXPECT_EQ(list->CurrentName(), name);

    dialogs_.Clear();
    PressListButton(*list, "BtnView");
    ASSERT_EQ(dialogs_.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs_.MessageTexts().first().startsWith(QStringLiteral("Размер базы: ")));
    list->resize(520, 420);
    Shot(*list, "gatehouse-databases");

    // Answers the confirmation of the delete. Unlike the connected database above, this one has no
    // session of the program on it and really goes.
    dialogs_.AnswerMessage(mrYes);
    PressListButton(*list, "BtnDelete");
    EXPECT_FALSE(Exists(name));
    EXPECT_EQ(Row(*list, name), -1);
}

// Both copies are created before Open, since the clearing happens during the start. The two differ
// only in whether the process number at the end of the name belongs to a live session.
TEST_F(BackupWindowsTest, the_start_drops_what_dead_restores_left_and_the_list_offers_no_restores_copy)
{
    // A copy a restore left when its program died (no server process has
    // this number: they are below 2^22), and one a restore loads now (its
    // session lives).
    const QString dead = server_.Made(QStringLiteral("lw_restore_99999998"));
    // Uses the number of the fixture's own server process, which stays connected for the whole
    // test, so the copy counts as one still being loaded.
    const QString loading = server_.Made(QStringLiteral("lw_restore_%1").arg(Admin().BackendPid()));
    for (const QString& name : {dead, loading})
        Admin().Exec(QStringLiteral("CREATE DATABASE %1").arg(PgQuoteIdent(name)));
    Open();
    EXPECT_FALSE(Exists(dead));
    EXPECT_TRUE(Exists(loading));
    Choose("NDatabases");
    auto* list = Child<TGridDatabases>();
    ASSERT_NE(list, nullptr);
    // Shows first that the list is filled; otherwise the -1 expected next would also come from an
    // empty list.
    EXPECT_GE(Row(*list, db_.Name()), 0);
    EXPECT_EQ(Row(*list, loading), -1);
}

// Chooses the same menu item twice: the first run writes the file, the second finds it remembered
// and is declined at the overwrite question.
TEST_F(BackupWindowsTest, a_backup_from_the_menu_remembers_its_file_and_asks_before_replacing_it)
{
    Open();
    const QString file = dir_.filePath(QStringLiteral("копия 'x'.bak"));
    ModalSteps steps;
    // Steps are used up in order, one for each opening of the dialog, so this one serves the first
    // Choose and the next one the second.
    steps.Then(QStringLiteral("FormBaseSave"), [this, file](QWidget* window) {
        auto& dialog = static_cast<TFormBaseSave&>(*window);
        // The file dialog both backup and restore share.
        ASSERT_NE(qobject_cast<TFormBaseFile*>(window), nullptr);
        EXPECT_EQ(dialog.BtnOk()->text(), QStringLiteral("Сохранить"));
        dialog.EFileName()->setFocus();
        TypeText(dialog.EFileName(), file);
        Shot(dialog, "gatehouse-basesave");
        Click(dialog.BtnOk());
    });
    steps.Then(QStringLiteral("FormBaseSave"), [this, file](QWidget* window) {
        auto& dialog = static_cast<TFormBaseSave&>(*window);
        // The text is already there although nothing was typed in this dialog, so it came from
        // what the first backup saved.
        EXPECT_EQ(dialog.EFileName()->text(), file);
        Click(dialog.BtnOk());
        // No: the file stays and so does the dialog.
        EXPECT_TRUE(dialog.isVisible());
        Click(dialog.BtnCancel());
    });
    steps.Start();
    Choose("NBaseSave");
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Резервирование завершено")});
    ASSERT_TRUE(QFile::exists(file));
    // Taken between the two runs and compared at the end: an unchanged time shows that the
    // declined run did not write the file.
    const QDateTime written = QFileInfo(file).lastModified();
    dialogs_.Clear();
    dialogs_.AnswerMessage(mrNo);
    Choose("NBaseSave");
    EXPECT_TRUE(steps.Finished());
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Файл %1 - существует! Перезаписать?").arg(file)});
    EXPECT_EQ(QFileInfo(file).lastModified(), written);
    // The path is kept under the database's name as the key, so different databases remember
    // different files.
    EXPECT_EQ(ini_->ReadString(QStringLiteral("BackupSave"), db_.Name(), QString()), file);
}

// Attempts the restore twice. With the clerk connected it must change nothing; once his session is
// gone it must succeed, and the program must be back on the same database with its listener
// running.
TEST_F(BackupWindowsTest, a_restore_waits_for_the_other_user_then_brings_the_backup_back_under_the_programs_feet)
{
    const QString file = dir_.filePath(QStringLiteral("Payroll.bak"));
    // The fixture's own session would count as another user on the database and spoil both the
    // sessions list and the second attempt, so it is closed before the program starts.
    db_.Connection().Close();
    PgParams server = TestDatabase::ServerParams();
    ASSERT_TRUE(BackupDatabase(server, db_.Name(), file, false));
    Open();
    {
        // This row is newer than the backup and serves as the marker: a count of 1 means the
        // database was not restored, 0 means the backup's contents are back. The block closes the
        // session again before the restore.
        PgConnection later;
        later.Open(db_.Params());
        later.Exec(QStringLiteral("INSERT INTO ZpEmp (TabNum, Fio) VALUES ('77', 'После копии')"));
    }
    // The other user is a clerk: the server's superuser's sessions are out
    // of an administrator's reach.
    PgConnection roles;
    // The order of these locals matters: they are destroyed in reverse, so the clerk's session
    // goes first, then his login, then the connection the login was made on.
    roles.Open(server);
    TestRole clerkLogin(roles, QStringLiteral("clerk"));
    roles.Exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2")
                   .arg(PgQuoteIdent(db_.Name()), PgQuoteIdent(clerkLogin.Name())));
    PgParams clerkParams = db_.Params();
    clerkParams[QStringLiteral("user")] = clerkLogin.Name();
    PgConnection clerk;
    clerk.Open(clerkParams);
    // The program's message listener works on the database with a session
    // of its own.
    ASSERT_NE(GetMesSection(), nullptr);
    ASSERT_NE(GetMesSection()->Listener(), nullptr);

    ModalSteps steps;
    // Serves both attempts. The file is typed only when the field is empty, and Cancel is needed
    // only after the refused attempt, as a successful restore closes the dialog itself.
    const auto restoreStep = [this, file](QWidget* window) {
        auto& dialog = static_cast<TFormBaseLoad&>(*window);
        EXPECT_EQ(dialog.BtnOk()->text(), QStringLiteral("Восстановить"));
        if (dialog.EFileName()->text().isEmpty()) {
            dialog.EFileName()->setFocus();
            TypeText(dialog.EFileName(), file);
        }
        Shot(dialog, "gatehouse-baseload");
        Click(dialog.BtnOk());
        if (dialog.isVisible())
            Click(dialog.BtnCancel());
    };
    steps.Then(QStringLiteral("FormBaseLoad"), restoreStep).Then(QStringLiteral("FormBaseLoad"), restoreStep);
    steps.Start();
    // Another user works: nothing is restored, and the program's own
    // connection stays on its database. "Посмотрим?" lists the database's
    // sessions, where the administrator ends the clerk's.
    const int clerkPid = clerk.BackendPid();
    QStringList listed;
    // Takes over the modal run of the sessions window only, so the file dialog still goes through
    // the steps. The replaced runner is returned and must be put back after the attempt.
    const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& window) {
        auto& list = static_cast<TGridTools&>(window);
        list.show();
        // If the window never appears, the body is skipped and listed stays empty, which the check
        // after the attempt reports.
        if (QTest::qWaitForWindowExposed(&list)) {
            const TLwDataSet* data = list.GetDataSet();
            for (int row = 0; row < data->RowCount(); ++row) {
                const int pid = data->RowValue(row, data->FieldIndex(QStringLiteral("spid"))).toInt();
                listed << data->RowText(row, data->FieldIndex(QStringLiteral("dbname"))).trimmed();
                // Selecting the clerk's row must come before the delete button below, which acts
                // on the current row.
                if (pid == clerkPid)
                    ClickListRow(list, row);
            }
            Shot(list, "gatehouse-restore-sessions");
            PressListButton(list, "BtnDelete");
        }
        list.hide();
        return int(QDialog::Rejected);
    });
    // The first two answers go to the two messages checked below, the restore question and the
    // offer to look; the third is left for a question that follows them.
    dialogs_.AnswerMessage(mrYes);
    dialogs_.AnswerMessage(mrYes);
    dialogs_.AnswerMessage(mrYes);
    Choose("NBaseLoad");
    SetModalRunner(previous);
    EXPECT_EQ(dialogs_.MessageTexts().mid(0, 2),
              (QStringList{QStringLiteral("Восстановить базу данных %1\r\n с файла %2?").arg(db_.Name(), file),
                           QStringLiteral("Кто-то работает на этой базе. Посмотрим?")}));
    EXPECT_FALSE(listed.isEmpty());
    // Equal counts mean that no row belongs to another database: with three rows listed, all three
    // must carry this name.
    EXPECT_EQ(listed.count(db_.Name()), listed.size());
    EXPECT_EQ(ProgramScalar(QStringLiteral("SELECT count(*) FROM ZpEmp WHERE TabNum = '77'")), QStringLiteral("1"));
    EXPECT_EQ(ProgramScalar(QStringLiteral("SELECT current_database()")), db_.Name());
    EXPECT_NE(GetMesSection()->Listener(), nullptr);

    // The clerk's session was ended from the list.
    WaitGone(clerkPid);
    // Starts the second attempt with a clean record. One answer is enough now, because with nobody
    // else connected only the restore question is asked before the final message.
    dialogs_.Clear();
    dialogs_.AnswerMessage(mrYes);
    Choose("NBaseLoad");
    EXPECT_TRUE(steps.Finished());
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Восстановление завершено"));
    // The program works on, on the restored database.
    EXPECT_EQ(ProgramScalar(QStringLiteral("SELECT count(*) FROM ZpEmp WHERE TabNum = '77'")), QStringLiteral("0"));
    EXPECT_EQ(ProgramScalar(QStringLiteral("SELECT current_database()")), db_.Name());
    // The listener listens again.
    EXPECT_NE(GetMesSection()->Listener(), nullptr);
}

// Restoring into the middle of three neighbours makes a lost position visible: if the list jumped
// to its start or to an adjacent row, the current name would be another one.
TEST_F(BackupWindowsTest, after_a_restore_from_the_list_the_list_stands_on_the_restored_database)
{
    // Three databases of the administrator's, the list sorted by name; the
    // restore goes into the middle one, from a copy of a fourth.
    const QString suffix = db_.Name().section(u'_', 1);
    // Indexes 0 to 2 are the neighbours in the list, with 1 as the target of the restore; index 3
    // is only the source of the backup file.
    QStringList names;
    for (const char* prefix : {"Восст 1 ", "Восст 2 ", "Восст 3 ", "Восст копия "})
        names << server_.Made(QString::fromUtf8(prefix) + suffix);
    for (const QString& name : names)
        Admin().Exec(QStringLiteral("CREATE DATABASE %1").arg(PgQuoteIdent(name)));
    {
        // Gives the source a table the target lacks, so finding it in the target proves that the
        // restore brought it. The block ends the session before the backup is taken.
        PgParams params = TestDatabase::ServerParams(names[3]);
        PgConnection source;
        source.Open(params);
        source.Exec(QStringLiteral("CREATE TABLE restored (mark text); INSERT INTO restored VALUES ('из копии')"));
    }
    const QString file = dir_.filePath(QStringLiteral("Восст.bak"));
    ASSERT_TRUE(BackupDatabase(TestDatabase::ServerParams(), names[3], file, false));

    Open();
    Choose("NDatabases");
    auto* list = Child<TGridDatabases>();
    ASSERT_NE(list, nullptr);
    // The expected order is checked rather than assumed, since a sorting that differed would take
    // the target out of the middle and empty the test of its meaning.
    ASSERT_LT(Row(*list, names[0]), Row(*list, names[1]));
    ASSERT_LT(Row(*list, names[1]), Row(*list, names[2]));
    ClickRow(*list, names[1]);
    ASSERT_EQ(list->CurrentName(), names[1]);
    RestoreFromList(*list, file);
    PgConnection restored;
    restored.Open(TestDatabase::ServerParams(names[1]));
    EXPECT_EQ(restored.Exec(QStringLiteral("SELECT mark FROM restored")).TextAt(0, 0), QStringLiteral("из копии"));

    EXPECT_EQ(list->CurrentName(), names[1]);
    // The data set and the grid each have a position of their own; the name above covers the
    // first, this the second.
    EXPECT_EQ(list->Grid()->currentIndex().row(), Row(*list, names[1]));
    ExpectNoBlankRow(*list);
    Shot(*list, "gatehouse-databases-restored");
}

// Here the target is the database the program is connected to, so the list loses and regains the
// very session it reads through while it is open.
TEST_F(BackupWindowsTest, a_restore_of_the_programs_own_database_from_the_list_leaves_no_blank_row)
{
    const QString file = dir_.filePath(QStringLiteral("Свой.bak"));
    // The source of the backup is also the target of the restore, so the fixture must not keep a
    // session on it. Only the program's own sessions remain.
    db_.Connection().Close();
    ASSERT_TRUE(BackupDatabase(TestDatabase::ServerParams(), db_.Name(), file, false));
    Open();
    Choose("NDatabases");
    auto* list = Child<TGridDatabases>();
    ASSERT_NE(list, nullptr);
    ClickRow(*list, db_.Name());
    RestoreFromList(*list, file);
    EXPECT_EQ(list->CurrentName(), db_.Name());
    ExpectNoBlankRow(*list);
    // The list reads on over the program's new session.
    PressListButton(*list, "BtnRefresh");
    // Refreshing forces a new read over the reopened session; the name must survive it, and the
    // row must still be found.
    EXPECT_EQ(list->CurrentName(), db_.Name());
    EXPECT_GE(Row(*list, db_.Name()), 0);
}

// The lists of the frame keep their columns each under its own name: a list
// closed there before does not take the databases list's column away when
// the list reads its rows again after a restore.
TEST_F(BackupWindowsTest, the_databases_list_in_the_frame_shows_its_names_column_after_another_list_and_a_restore)
{
    const QString name = server_.Made(QStringLiteral("Восст столбец %1").arg(db_.Name().section(u'_', 1)));
    Admin().Exec(QStringLiteral("CREATE DATABASE %1").arg(PgQuoteIdent(name)));
    const QString file = dir_.filePath(QStringLiteral("Столбец.bak"));
    ASSERT_TRUE(BackupDatabase(TestDatabase::ServerParams(), name, file, false));
    // The main window is really shown, unlike in the other tests, because the column width, header
    // visibility and cell rectangles checked below depend on a laid-out window.
    Open().show();
    // "Утилиты" > "Версии" opened in the frame and closed again ("Закрыть").
    Choose("NGLwVersions");
    // Looks up by the base type, so the check of the class name below makes sure it is another
    // list than the databases one that gets opened and closed.
    auto* versions = Child<TGridTools>();
    ASSERT_NE(versions, nullptr);
    ASSERT_NE(versions->metaObject()->className(), QByteArray("TGridDatabases"));
    PressListButton(*versions, "BtnExit");
    Choose("NDatabases");
    auto* list = Child<TGridDatabases>();
    ASSERT_NE(list, nullptr);
    ClickRow(*list, name);
    RestoreFromList(*list, file);
    EXPECT_EQ(list->CurrentName(), name);
    // What the administrator sees: the one column under its title, each row
    // a database's name in its cell, the restored one among them.
    TLwDBGrid* grid = list->Grid();
    // The column is checked from several sides, since a grid can hold the right data and still
    // show nothing: a hidden column, a zero width or a hidden header would each pass the check of
    // names alone.
    ASSERT_EQ(grid->model()->columnCount(), 1);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Наименование"));
    EXPECT_FALSE(grid->isColumnHidden(0));
    EXPECT_GT(grid->columnWidth(0), 0);
    EXPECT_TRUE(grid->horizontalHeader()->isVisible());
    QStringList shown;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        const QModelIndex cell = grid->model()->index(row, 0);
        // The rectangle is empty for a cell that is not laid out, so this covers the drawing while
        // the collected text covers the content.
        EXPECT_FALSE(grid->visualRect(cell).isEmpty()) << "row " << row;
        shown << cell.data().toString();
    }
    EXPECT_TRUE(shown.contains(name)) << shown.join(u',').toStdString();
    EXPECT_TRUE(shown.contains(db_.Name()));
    EXPECT_TRUE(shown.contains(QStringLiteral("postgres")));
}

// Uses a restore that cannot succeed, its file being absent, to look only at what happens before
// it: the notice to other programs and the clearing of stale waits.
TEST_F(BackupWindowsTest, before_a_restore_the_other_programs_are_told_and_the_waits_of_lost_programs_cleared)
{
    // A clerk's program listens on the database; another program of his
    // was lost and left its wait behind.
    TestRole other(db_.Connection(), QStringLiteral("clerk"));
    // Links the login to user code 21, the code the listener settings, the lost wait and the final
    // count below all use.
    db_.Connection().ExecParams(
        QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, ShrName) VALUES (21, $1, 'kassir')"), {other.Name()});
    // The process number is far above what the server hands out, so no live session can match it,
    // and the row counts as left by a lost program.
    db_.Connection().Exec(QStringLiteral("INSERT INTO LwMessageWait (SPID, ARM, UserID, BackendStart)"
                                         " VALUES (2147483000, 'wgbk', 21, now() - interval '1 day')"));
    TListenerSettings settings;
    settings.Params = db_.Params();
    settings.Params[QStringLiteral("user")] = other.Name();
    settings.Arm = QStringLiteral("wgbk");
    settings.UserCode = 21;
    // Acts as the clerk's running program, with a thread and a session of its own next to the
    // program under test.
    TMessageThread clerk(settings);
    QList<TReceivedMessage> told;
    QObject context;
    // The queued connection with a context object makes the lambda run in the test's thread, so
    // told is never touched from the listener's thread. Arrivals are therefore seen only while
    // events are processed.
    QObject::connect(
        &clerk, &TMessageThread::MessageArrived, &context, [&](const TReceivedMessage& m) { told << m; },
        Qt::QueuedConnection);
    clerk.start();
    // A wait number shows that the clerk is registered. Starting the restore earlier could send
    // the notice before anyone was there to receive it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !clerk.WaitId().isEmpty(); }, 60000));

    Open();
    ASSERT_NE(GetMesSection()->Listener(), nullptr);
    // The administrator names a file that is not there: the restore is
    // refused, but the others were told first.
    const QString file = dir_.filePath(QStringLiteral("нет такой.bak"));
    ModalSteps steps;
    steps.Then(QStringLiteral("FormBaseLoad"), [this, file](QWidget* window) {
        auto& dialog = static_cast<TFormBaseLoad&>(*window);
        dialog.EFileName()->setFocus();
        TypeText(dialog.EFileName(), file);
        Click(dialog.BtnOk());
        EXPECT_TRUE(dialog.isVisible());
        Click(dialog.BtnCancel());
    });
    steps.Start();
    Choose("NBaseLoad");
    EXPECT_TRUE(steps.Finished());
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Файл %1 - не существует!").arg(file)});
    // Processes events while waiting, which is what delivers the queued message into told.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }, 60000));
    EXPECT_EQ(told.first().Subject, QStringLiteral("Восстановление базы данных"));
    EXPECT_EQ(told.first().Message,
              QStringLiteral("Администратор восстанавливает базу данных %1. Завершите работу с ней.").arg(db_.Name()));
    // Together with the next count this shows the clearing is selective: of the two waits of user
    // 21, the dead one is gone and the live one remains.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*)::int FROM LwMessageWait WHERE SPID=2147483000")), 0);
    // The clerk's live program still waits; the administrator's listens again.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*)::int FROM LwMessageWait WHERE UserID=21")), 1);
    EXPECT_NE(GetMesSection()->Listener(), nullptr);
    // Ends the thread while told and context, which its signal reaches, still exist.
    clerk.Stop();
}

// One opening of the form covers three presses: a run refused for a missing folder, the display of
// the command line, and the run that packs the file.
TEST_F(BackupWindowsTest, the_remote_backup_packs_the_days_file_and_shows_its_command_line)
{
    Open();
    // Both folders lie in the temporary folder, so the server's side and the local side can be
    // inspected directly.
    const QString server = dir_.filePath(QStringLiteral("srv"));
    const QString local = dir_.filePath(QStringLiteral("local"));
    ASSERT_TRUE(QDir().mkpath(server));
    ASSERT_TRUE(QDir().mkpath(local));
    ModalSteps steps;
    steps.Then(QStringLiteral("FormBaseBackUp"), [&](QWidget* window) {
        auto& form = static_cast<TFormBaseBackUp&>(*window);
        EXPECT_EQ(form.EFileName()->text(), form.DefaultName());
        EXPECT_TRUE(form.EPacking()->isChecked());
        EXPECT_TRUE(form.EDelBackup()->isChecked());
        // Without the folders the run is refused at the first one.
        Click(form.BtnOk());
        EXPECT_TRUE(form.ESqlFolder()->hasFocus());
        form.ESqlFolder()->setFocus();
        TypeText(form.ESqlFolder(), server);
        // The second field was not typed into: it takes over the server folder's text as that is
        // entered.
        EXPECT_EQ(form.ESrcFolder()->text(), server);
        form.EDstFolder()->setFocus();
        TypeText(form.EDstFolder(), local);
        EXPECT_EQ(form.EPacking()->text(), QStringLiteral("Паковать в ") + ZipPathOf(form.DefaultName()));
        form.EPassword()->setFocus();
        TypeText(form.EPassword(), QStringLiteral("тайна"));
        Click(form.BtnParams());
        form.resize(700, 320);
        Shot(form, "gatehouse-remotebackup");
        Click(form.BtnOk());
    });
    steps.Start();
    dialogs_.AnswerMessage(mrYes); // "Сохранить базу с сервера?" with the folders missing
    dialogs_.AnswerMessage(mrOk);  // its refusal
    dialogs_.CancelInput();        // the line of "Параметры", read and closed
    // The answers are consumed in the order of the presses, so this one belongs to the second run,
    // after the folders have been filled in.
    dialogs_.AnswerMessage(mrYes);
    Choose("nbasebackup");
    EXPECT_TRUE(steps.Finished());
    EXPECT_EQ(dialogs_.MessageTexts(), (QStringList{QStringLiteral("Сохранить базу с сервера?"),
                                                    QStringLiteral("Папка резервной копии на сервере - не определена"),
                                                    QStringLiteral("Сохранить базу с сервера?"),
                                                    QStringLiteral("Сохранение успешно закончено")}));
    const QString day = DefaultBackupName(db_.Name(), Today().ToQDate());
    // Searches the record of all dialogs, because the message texts leave out input boxes. The
    // test made one such call, so the loop ends with it.
    const DialogCall* params = nullptr;
    for (const DialogCall& call : dialogs_.Calls())
        if (call.kind == DialogCall::Kind::Input)
            params = &call;
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->caption, QStringLiteral("Параметры создания резервной копии"));
    // The first marker occurs twice and both places receive the server's folder. The file name
    // stays empty as the default is in use, and the password is empty although one was typed, so
    // the shown line does not reveal it.
    EXPECT_EQ(params->value, QStringLiteral("BackUp BackSqlFolder=\"%1\" BackSrcFolder=\"%1\" BackDstFolder=\"%2\" "
                                            "BackFileName= BackPassword= BackDel BackPack")
                                 .arg(server, local));
    // Exactly one file, the packed one: the unpacked copy is gone from the local folder, and the
    // next check shows it gone from the server's folder as well.
    EXPECT_EQ(QDir(local).entryList(QDir::Files), QStringList{ZipPathOf(day)});
    EXPECT_TRUE(QDir(server).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(ini_->ReadString(QStringLiteral("BaseMove"), QStringLiteral("LocalFolder"), QString()), local);
    // The question mark is returned only if the key is missing, so an empty result shows that the
    // name was saved as empty, not as the day's default.
    EXPECT_EQ(ini_->ReadString(QStringLiteral("BaseMove"), QStringLiteral("FileName"), QStringLiteral("?")), QString());
}

TEST_F(BackupWindowsTest, a_clerk_sees_none_of_the_backup_items)
{
    // This local goes out of scope before TearDown runs, so the program has to be closed inside
    // the test, while the login can still save its settings.
    TestRole clerk(db_.Connection(), QStringLiteral("clerk"));
    Open(clerk.Name());
    // Shown is false both for an item that is absent and for one that is hidden, so either way of
    // withholding it passes.
    for (const char* item : {"NDatabases", "NBaseSave", "nbasebackup", "NBaseLoad"})
        EXPECT_FALSE(Shown(item)) << item;
    // The clerk closes the program while his login is there: the close
    // keeps his settings without a word.
    Close();
    // Any message box, at the start as well as at the close, would be in the record and fail this
    // check.
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty()) << dialogs_.MessageTexts().join(u'|').toStdString();
}

} // namespace
