/*
 * Runs statements through RunQuery and checks how the monitor window lists, shows, filters,
 * deletes and saves them. Each statement goes into the store behind SqlData(), and the window
 * lists the entries that pass the filter. The store, the recording state, the program settings and
 * the modal runner are shared by the whole process, so the fixture sets them up before the window
 * and puts them back after it. Dialogs run through a replaced modal runner that lets a test's
 * drive function press the buttons. The last two tests work without the fixture, on the toggle and
 * the automatic start.
 */
#include "libmain/comp/modalrunner.h"
#include "libmain/db/queryrec.h"
#include "libmain/forms/lwformlist.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/sqlmon/gui/sqledit.h"
#include "libmain/sqlmon/gui/sqlmonform.h"
#include "libmain/sqlmon/sqldata.h"
#include "libmain/sqlmon/sqlmonitor.h"
#include "platform/codepage.h"
#include "tests/libmain/db/twoconnections.h"
#include "tests/libmain/sqlmon/monitorstate.h"

#include <QComboBox>
#include <QFile>
#include <QListView>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The monitor window over statements run on the real server, with the
// program settings on a file of the test and the dialogs driven by the test.
class SqlMonitorWindow : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        // Entries and state from an earlier test would otherwise shift the numbers and counts
        // expected here.
        ResetSqlMonitor();
        settings = std::make_unique<TLwSqlIniFile>(dir.filePath(QStringLiteral("p.ini")));
        // Must come before the window is made, because a new window takes its options, such as
        // StopOnExit, from these settings.
        SetProgramSettings(settings.get());
        // Shows the dialog without an event loop of its own, so the test does not block: drive
        // does its clicks at once and the result is read straight after. With no drive set, a
        // fresh dialog returns Rejected.
        previousRunner = SetModalRunner([this](QDialog& d) {
            d.show();
            if (drive)
                drive(d);
            return d.result();
        });
        window = std::make_unique<TSqlMonForm>();
        window->show();
    }
    void TearDown() override
    {
        // The window goes first, while the settings and the runner it works with are still in
        // place.
        window.reset();
        SetModalRunner(previousRunner);
        ResetSqlMonitor();
        // The settings object lives until the fixture is destroyed, so the global pointer is
        // cleared before that.
        SetProgramSettings(nullptr);
        TwoConnections::TearDown();
    }
    void Run(const QString& sql)
    {
        qa->SetSqlText(sql);
        RunQuery(qa.get(), true);
        qa->Close();
    }
    void RunFailing(const QString& sql)
    {
        qa->SetSqlText(sql);
        // The statement has to fail: the exception is expected here, and the tests then look for
        // the entry the monitor kept all the same.
        EXPECT_THROW(RunQuery(qa.get(), false), EQueryException);
    }

    QListView* List() const { return window->findChild<QListView*>(QStringLiteral("ReqList")); }
    TSqlEdit* Editor(const char* name) const { return window->findChild<TSqlEdit*>(QString::fromLatin1(name)); }
    QStringList Captions() const
    {
        QStringList captions;
        // Reads the model and not the painted view, so rows scrolled out of sight count as well.
        for (int row = 0; row < List()->model()->rowCount(); ++row)
            captions << List()->model()->index(row, 0).data().toString();
        return captions;
    }
    void ClickRow(int row)
    {
        // visualRect() is in viewport coordinates, which is why the click goes to the viewport and
        // not to the list itself.
        const QRect rect = List()->visualRect(List()->model()->index(row, 0));
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }
    QAction* MenuItem(const QString& text) const
    {
        // findChildren() searches below the menu bar at any depth, so actions inside the menus are
        // found. The text must match exactly; a miss marks the test as failed and yields nullptr.
        for (QAction* a : window->menuBar()->findChildren<QAction*>())
            if (a->text() == text)
                return a;
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    }

    QTemporaryDir dir;
    std::unique_ptr<TLwSqlIniFile> settings;
    std::unique_ptr<TSqlMonForm> window;
    // Called by the modal runner with the dialog just shown; it must end by pressing a button if
    // the dialog is to be accepted.
    std::function<void(QDialog&)> drive;
    TModalRunner previousRunner;
};

TEST_F(SqlMonitorWindow, lists_the_statements_run_and_shows_the_one_clicked)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("SQL Монитор"));
    Run(QStringLiteral("SELECT 1 AS one"));
    Run(QStringLiteral("SELECT 2 AS two"));
    const QStringList captions = Captions();
    ASSERT_EQ(captions.size(), 2);
    EXPECT_TRUE(captions[0].startsWith(QStringLiteral(" Запрос № 1   ")));
    EXPECT_TRUE(captions[0].contains(QStringLiteral("(Время выполнения 00:00:")));
    EXPECT_TRUE(captions[1].endsWith(QStringLiteral("SELECT 2 AS two")));
    // The panel already counts both entries although no row has been clicked.
    EXPECT_EQ(window->PanelText(1), QStringLiteral("Запрос: 2"));

    ClickRow(0);
    // The editor shows a comment line with the number in front of the statement, so the test looks
    // at the start and the end separately.
    EXPECT_TRUE(Editor("eSql")->toPlainText().endsWith(QStringLiteral("SELECT 1 AS one")));
    EXPECT_TRUE(Editor("eSql")->toPlainText().startsWith(QStringLiteral("/* Запрос № 1  ")));
    // Without a filter, row 0 of the list is item 0 of the store, and Current() is that very
    // object.
    EXPECT_EQ(window->Current(), SqlData().ItemOrNil(0));
}

TEST_F(SqlMonitorWindow, a_failed_statement_shows_its_error_on_the_second_page)
{
    Run(QStringLiteral("SELECT 1"));
    RunFailing(QStringLiteral("UPDATE no_such_table SET x = 1"));
    ASSERT_EQ(Captions().size(), 2);
    EXPECT_TRUE(Captions()[1].contains(QStringLiteral("!Ошибка!")));
    ClickRow(1);
    EXPECT_TRUE(Editor("eErr")->toPlainText().contains(QStringLiteral("no_such_table")));
    ClickRow(0);
    // The error page follows the selected entry, so going back to a statement that succeeded
    // empties it.
    EXPECT_TRUE(Editor("eErr")->toPlainText().isEmpty());
}

TEST_F(SqlMonitorWindow, the_stop_button_pauses_the_recording)
{
    auto* on = window->findChild<QPushButton*>(QStringLiteral("BtnOn"));
    QTest::mouseClick(on, Qt::LeftButton);
    // The caption names what the next click would do, "Пуск", while panel 2 gives the present
    // state.
    EXPECT_EQ(on->text(), QStringLiteral("Пуск"));
    EXPECT_EQ(window->PanelText(2), QStringLiteral("Статус: Выключен"));
    Run(QStringLiteral("SELECT 1"));
    EXPECT_EQ(SqlData().Count(), 0);
    QTest::mouseClick(on, Qt::LeftButton);
    EXPECT_EQ(window->PanelText(2), QStringLiteral("Статус: Включен"));
    Run(QStringLiteral("SELECT 2"));
    // The statement run during the pause is not caught up on: after two runs the store has one
    // entry.
    EXPECT_EQ(SqlData().Count(), 1);
}

TEST_F(SqlMonitorWindow, delete_removes_only_the_entry_shown_and_the_filter_brings_it_back)
{
    Run(QStringLiteral("SELECT 'hidden'"));
    Run(QStringLiteral("SELECT 'shown'"));
    SqlData().Filter.Find = QStringLiteral("shown");
    // Setting the filter in the store is not enough by itself; Refilter applies it, and one of the
    // two entries stays listed.
    SqlData().Refilter();
    ASSERT_EQ(Captions().size(), 1);
    ClickRow(0);
    QTest::keyClick(List(), Qt::Key_Delete);
    EXPECT_TRUE(Captions().isEmpty());
    // The deleted row was the last one listed, so there is no neighbour to move to.
    EXPECT_EQ(window->Current(), nullptr);
    // Delete takes the entry off the list and leaves it in the store, which is what lets a rebuilt
    // list bring it back.
    EXPECT_EQ(SqlData().Count(), 2);

    // Back to no filter through the dialog: both come back.
    drive = [](QDialog& d) {
        auto* find = d.findChild<QComboBox*>(QStringLiteral("eFind"));
        find->clearEditText();
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    };
    window->nFilterOptClick();
    // One entry had been kept out by the filter and the other deleted from the list; accepting the
    // empty filter lists both.
    EXPECT_EQ(Captions().size(), 2);
    EXPECT_EQ(window->PanelText(3), QStringLiteral("Фильтр: Выключен"));
}

TEST_F(SqlMonitorWindow, cancelling_the_filter_keeps_it_but_rebuilds_the_list)
{
    Run(QStringLiteral("SELECT 1"));
    Run(QStringLiteral("SELECT 2"));
    ClickRow(1);
    QTest::keyClick(List(), Qt::Key_Delete);
    ASSERT_EQ(Captions().size(), 1);
    // After the deletion the remaining entry becomes the one shown, without a click.
    EXPECT_TRUE(Editor("eSql")->toPlainText().endsWith(QStringLiteral("SELECT 1")));
    drive = [](QDialog& d) {
        QTest::keyClicks(d.findChild<QComboBox*>(QStringLiteral("eNum")), QStringLiteral("2"));
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("BtnCancel")), Qt::LeftButton);
    };
    window->nFilterOptClick();
    // The 2 typed into the dialog went no further than the dialog.
    EXPECT_TRUE(SqlData().Filter.Numbers.isEmpty());
    // The list is built anew even on cancel, so the deleted row is back.
    EXPECT_EQ(Captions().size(), 2);
    // The entry shown before stays selected.
    EXPECT_EQ(window->Current(), SqlData().ItemOrNil(0));
}

TEST_F(SqlMonitorWindow, a_numbers_list_that_cannot_be_read_keeps_the_filter_dialog_open)
{
    Run(QStringLiteral("SELECT 1"));
    Run(QStringLiteral("SELECT 2"));
    Run(QStringLiteral("SELECT 3"));
    bool stayedOpen = false;
    // Captures by reference, which works because the runner calls drive inside nFilterOptClick,
    // while stayedOpen still exists.
    drive = [&](QDialog& d) {
        auto* numbers = d.findChild<QComboBox*>(QStringLiteral("eNum"));
        QTest::keyClicks(numbers, QStringLiteral("2;3"));
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
        // Read between the two clicks on OK, since by the end the dialog has been accepted.
        stayedOpen = d.isVisible();
        numbers->clearEditText();
        QTest::keyClicks(numbers, QStringLiteral("1,3"));
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    };
    window->nFilterOptClick();
    EXPECT_TRUE(stayedOpen);
    // Exactly one message: the second list, "1,3", went through without a complaint.
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Неаправильный формат списка номеров")});
    ASSERT_EQ(Captions().size(), 2);
    // The second row is entry 3: captions keep the entry's own number and are not renumbered by
    // the filter.
    EXPECT_TRUE(Captions()[1].startsWith(QStringLiteral(" Запрос № 3 ")));
    EXPECT_EQ(window->PanelText(3), QStringLiteral("Фильтр: Включен"));
    EXPECT_EQ(settings->ReadString(QStringLiteral("SqlMonitor"), QStringLiteral("Numbers"), QString()),
              QStringLiteral("1,3"));
    // The list is stored twice, as the current value under Numbers and in the history under
    // NumItem. The refused "2;3" reached neither.
    EXPECT_EQ(settings->ReadString(QStringLiteral("SqlMonitor"), QStringLiteral("NumItem"), QString()),
              QStringLiteral("1,3"));
}

TEST_F(SqlMonitorWindow, the_filter_by_context_lists_what_matches_or_what_does_not)
{
    // The context goes with the next statement run. It is not set again for the second one, which
    // then does not match TableRec.
    QueryRec() = TQueryRec{QStringLiteral("TableRec"), QStringLiteral("Doc"), QStringLiteral("Добавление")};
    Run(QStringLiteral("SELECT 'record'"));
    Run(QStringLiteral("SELECT 'other'"));
    drive = [](QDialog& d) {
        // Typed in lower case, yet it finds the statement recorded under TableRec.
        QTest::keyClicks(d.findChild<QComboBox*>(QStringLiteral("eKind")), QStringLiteral("tablerec"));
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    };
    window->nFilterOptClick();
    ASSERT_EQ(Captions().size(), 1);
    EXPECT_TRUE(Captions()[0].endsWith(QStringLiteral("'record'")));
    // The kind from the first round is still in the filter, so switching the comparison is enough
    // to turn the result round.
    drive = [](QDialog& d) {
        QTest::mouseClick(d.findChild<QRadioButton*>(QStringLiteral("rbNotEquals")), Qt::LeftButton);
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    };
    window->nFilterOptClick();
    ASSERT_EQ(Captions().size(), 1);
    EXPECT_TRUE(Captions()[0].endsWith(QStringLiteral("'other'")));
}

TEST_F(SqlMonitorWindow, saving_all_writes_the_script_in_the_dos_code_page_when_asked)
{
    Run(QStringLiteral("SELECT 'Привет'"));
    RunFailing(QStringLiteral("SELECT * FROM нет_таблицы"));
    // Triggering a menu option flips it; here both the GO lines and the DOS code page are turned
    // on.
    MenuItem(QStringLiteral("При сохранении вставлять в текст 'GO'"))->trigger();
    MenuItem(QStringLiteral("Сохранять в DOS кодировке"))->trigger();
    // Given without an extension; the file is looked for below with .sql added.
    const QString path = dir.filePath(QStringLiteral("all"));
    dialogs.AnswerFile(path);
    MenuItem(QStringLiteral("Сохранить все ..."))->trigger();
    ASSERT_EQ(dialogs.Calls().size(), 1);
    EXPECT_EQ(dialogs.Calls()[0].caption, QStringLiteral("Сохранение запросов"));

    QFile file(path + QStringLiteral(".sql"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = FromOem866(file.readAll());
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // The script starts with a blank line, then come the number comment, the statement and GO for
    // entry 1. A blank line follows, and entry 2 opens with its error as a comment.
    EXPECT_EQ(lines[0], QString());
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("/* Запрос № 1  ")));
    EXPECT_EQ(lines[2], QStringLiteral("SELECT 'Привет'"));
    EXPECT_EQ(lines[3], QStringLiteral("GO"));
    EXPECT_EQ(lines[4], QString());
    EXPECT_EQ(lines[5], QStringLiteral("/*Ошибка"));
    // The failed statement is saved too, and it gets its GO like the other.
    EXPECT_TRUE(text.contains(QStringLiteral("SELECT * FROM нет_таблицы\r\nGO\r\n")));
    // The window remembers the folder of the file just saved.
    EXPECT_EQ(window->Dir(), dir.path());
}

TEST_F(SqlMonitorWindow, closing_without_stop_on_exit_keeps_recording_for_the_next_opening)
{
    // Stopping on exit is on by default, so this trigger turns it off.
    MenuItem(QStringLiteral("Останавливать при выходе"))->trigger();
    MenuItem(QStringLiteral("Стартовать при загрузке программ"))->trigger();
    window->close();
    EXPECT_TRUE(SqlMonState().Active);
    EXPECT_TRUE(settings->ReadBool(QStringLiteral("boot"), QStringLiteral("Monitor"), false));
    // The default passed is true, so the false must come from the file.
    EXPECT_FALSE(settings->ReadBool(QStringLiteral("SqlMonitor"), QStringLiteral("StopOnExit"), true));
    Run(QStringLiteral("SELECT 'meanwhile'"));

    // The new window is built before the assignment destroys the closed one. It has to take up
    // both the stored option and the statement recorded while no window was showing.
    window = std::make_unique<TSqlMonForm>();
    EXPECT_FALSE(window->StopOnExit());
    window->show();
    ASSERT_EQ(Captions().size(), 1);
    // The entry is shown without a click, so a newly opened window selects one by itself.
    EXPECT_TRUE(Editor("eSql")->toPlainText().endsWith(QStringLiteral("SELECT 'meanwhile'")));
}

TEST_F(SqlMonitorWindow, closing_with_stop_on_exit_stops_recording)
{
    // The option is left at its default here, which stops the recording on close.
    window->close();
    EXPECT_FALSE(SqlMonState().Active);
    Run(QStringLiteral("SELECT 1"));
    EXPECT_EQ(SqlData().Count(), 0);
    // Defaults are not written.
    EXPECT_TRUE(settings->ReadSection(QStringLiteral("SqlMonitor")).isEmpty());
}

TEST_F(SqlMonitorWindow, find_reports_a_text_that_is_not_there)
{
    Run(QStringLiteral("SELECT 1"));
    drive = [](QDialog& d) {
        auto* combo = d.findChild<QComboBox*>(QStringLiteral("cbSearchText"));
        combo->clearEditText();
        QTest::keyClicks(combo, QStringLiteral("xyz"));
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    };
    // The search dialog goes through the same modal runner, so drive fills it in while trigger()
    // is running.
    MenuItem(QStringLiteral("Найти ..."))->trigger();
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Искомая строка 'xyz' не найдена")});
}

TEST_F(SqlMonitorWindow, parameter_values_are_shown_and_saved_but_never_a_password)
{
    // Turns on the replacing of parameter names by their values, which is off by default.
    MenuItem(QStringLiteral("Разбирать параметры"))->trigger();
    // Id is also the beginning of IdX, so replacing by bare prefix would spoil the second name.
    // The double colons are PostgreSQL casts and must stay.
    qa->SetSqlText(QStringLiteral("SELECT :Id::int AS id, :IdX::text AS x, :Password::text AS p"));
    qa->SetParam(QStringLiteral("Id"), 7);
    qa->SetParam(QStringLiteral("IdX"), QStringLiteral("x"));
    qa->SetParam(QStringLiteral("Password"), QStringLiteral("secret"));
    RunQuery(qa.get(), true);
    qa->Close();
    ASSERT_EQ(Captions().size(), 1);
    ClickRow(0);
    // The number goes in bare, the text in quotes, and the password as a fixed row of stars that
    // gives away neither value nor length.
    EXPECT_TRUE(Editor("eSql")->toPlainText().endsWith(
        QStringLiteral("SELECT 7::int AS id, 'x'::text AS x, '*****'::text AS p")));

    const QString path = dir.filePath(QStringLiteral("one.sql"));
    dialogs.AnswerFile(path);
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("BtnSave")), Qt::LeftButton);
    EXPECT_EQ(dialogs.Calls().value(0).caption, QStringLiteral("Сохранение запроса"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The DOS option is off here, so the file is read as code page 1251.
    const QString saved = FromCp1251(file.readAll());
    EXPECT_TRUE(saved.contains(QStringLiteral("'*****'::text")));
    // The masking has to hold for the file as well as for the editor.
    EXPECT_FALSE(saved.contains(QStringLiteral("secret")));

    window->close();
    // Read with 0 as the default, so the 1 shows that the option was written.
    EXPECT_EQ(settings->ReadInteger(QStringLiteral("SqlMonitor"), QStringLiteral("Params"), 0), 1);
}

TEST_F(SqlMonitorWindow, clear_all_empties_the_store_and_the_editors)
{
    Run(QStringLiteral("SELECT 1"));
    MenuItem(QStringLiteral("Очистить все"))->trigger();
    EXPECT_TRUE(Captions().isEmpty());
    EXPECT_EQ(SqlData().Count(), 0);
    EXPECT_TRUE(Editor("eSql")->toPlainText().isEmpty());
    EXPECT_EQ(window->PanelText(1), QStringLiteral("Запрос: 0"));
}

} // namespace

namespace {

TEST(SqlMonitorToggle, shows_the_window_hides_it_when_active_and_recording_goes_on)
{
    ResetSqlMonitor();
    // Ties the window to the toggle; ToggleSqlMonitor is then expected to create it.
    InstallSqlMonitorWindow();
    ToggleSqlMonitor();
    // A QPointer turns null when its window is destroyed, which is how the test later sees that
    // the window was replaced and not just hidden.
    QPointer<TSqlMonForm> window = SqlMonitorForm();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(SqlMonRecording());

    window->activateWindow();
    // Toggling hides the window only when it is the active one, and activation comes from the
    // window system with a delay, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ToggleSqlMonitor();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(SqlMonRecording());

    ToggleSqlMonitor();
    // The hidden window itself comes back; it was not destroyed.
    EXPECT_TRUE(window->isVisible());

    // Shown behind another window: a fresh window takes its place.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ToggleSqlMonitor();
    // Visible but not active, the old window is deleted, and SqlMonitorForm() gives the new one.
    EXPECT_FALSE(window);
    EXPECT_TRUE(SqlMonitorForm()->isVisible());
    // No fixture owns this window, so the test deletes it before resetting the shared state.
    delete SqlMonitorForm();
    ResetSqlMonitor();
}

TEST(SqlMonitorToggle, the_automatic_start_waits_for_the_main_window)
{
    ResetSqlMonitor();
    InstallSqlMonitorWindow();
    // Kept to be put back at the end, because the main form set below is a local widget that dies
    // with the test.
    QWidget* previous = ApplicationMainForm();
    SetApplicationMainForm(nullptr);
    AutoOpenSqlMonitor();
    // Without a main window the check is not marked as done, so the later call can still start the
    // monitor.
    EXPECT_FALSE(SqlMonState().AutoStartChecked);
    QWidget main;
    SetApplicationMainForm(&main);
    // No settings at all count as asking for the monitor.
    AutoOpenSqlMonitor();
    EXPECT_TRUE(SqlMonState().AutoStarted);
    EXPECT_TRUE(SqlMonRecording());
    SetApplicationMainForm(previous);
    ResetSqlMonitor();
}

} // namespace
