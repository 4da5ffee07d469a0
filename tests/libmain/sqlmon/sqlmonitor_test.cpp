/*
 * Runs real SQL through the query wrapper and checks what the SQL monitor lists, counts and
 * ignores. The fixture points the program at a temporary settings file and a fake main-window
 * check; the statements a test runs then trigger the monitor's decision whether to start
 * recording. Results are read back from the shared item list, the monitor state and the running
 * statement counter. All of these are program-wide, so they are reset before and after each test.
 */
#include "libmain/db/queryrec.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/sqlmon/sqldata.h"
#include "libmain/sqlmon/sqlmonitor.h"
#include "tests/libmain/db/twoconnections.h"
#include "tests/libmain/sqlmon/monitorstate.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Statements run on the real server through the query wrapper, with the
// monitor's program-wide state reset around each test.
class SqlMonitorHooks : public TwoConnections {
protected:
    void SetUp() override
    {
        // The base fixture comes first because it supplies the connections and the query object qa
        // that Run uses.
        TwoConnections::SetUp();
        ResetSqlMonitor();
        settings = std::make_unique<TLwSqlIniFile>(dir.filePath(QStringLiteral("p.ini")));
        SetProgramSettings(settings.get());
    }
    void TearDown() override
    {
        ResetSqlMonitor();
        // The program holds a raw pointer to the settings object, so it is withdrawn before the
        // fixture's members are destroyed.
        SetProgramSettings(nullptr);
        TwoConnections::TearDown();
    }
    // Sets the text on the shared query qa, runs it and closes it, so the same object can take the
    // next statement. The tests pass open as true for statements that return rows. If RunQuery
    // throws, the exception passes straight to the test.
    void Run(const QString& sql, bool open = false)
    {
        qa->SetSqlText(sql);
        RunQuery(qa.get(), open);
        qa->Close();
    }
    void StartWithMainWindow(bool monitorSetting)
    {
        settings->WriteBool(QStringLiteral("boot"), QStringLiteral("Monitor"), monitorSetting);
        // The lambda reads mainWindow each time it is called, so a test can change the flag later
        // and the monitor sees the new value at the next statement.
        SqlMonWindows().MainWindowExists = [this] { return mainWindow; };
    }
    QStringList ListedTexts() const
    {
        QStringList texts;
        for (const TSqlItem* item : SqlData().List().Items())
            texts << item->SqlText;
        return texts;
    }

    // Declared before settings so that the settings object is destroyed while its folder still
    // exists.
    QTemporaryDir dir;
    std::unique_ptr<TLwSqlIniFile> settings;
    bool mainWindow = true;
};

TEST_F(SqlMonitorHooks, with_the_setting_on_statements_are_recorded_from_the_start_without_the_window)
{
    StartWithMainWindow(true);
    Run(QStringLiteral("SELECT 1"), true);
    Run(QStringLiteral("CREATE TEMP TABLE t(x int)"));
    EXPECT_TRUE(SqlMonState().AutoStarted);
    EXPECT_TRUE(SqlMonRecording());
    EXPECT_EQ(ListedTexts(), (QStringList{QStringLiteral("SELECT 1"), QStringLiteral("CREATE TEMP TABLE t(x int)")}));
}

// The decision is made and stays negative: AutoStartChecked becomes true while the list stays
// empty. The counter is compared as a difference, so its starting value does not matter; it rises
// by one even though nothing is recorded.
TEST_F(SqlMonitorHooks, with_the_setting_off_nothing_is_recorded)
{
    StartWithMainWindow(false);
    const quint64 before = SqlMonStatementCount();
    Run(QStringLiteral("SELECT 1"), true);
    EXPECT_TRUE(SqlMonState().AutoStartChecked);
    EXPECT_FALSE(SqlMonRecording());
    EXPECT_EQ(SqlData().Count(), 0);
    EXPECT_EQ(SqlMonStatementCount() - before, 1u);
}

TEST_F(SqlMonitorHooks, the_start_is_decided_once_the_main_window_exists)
{
    StartWithMainWindow(true);
    // Without a main window the decision is postponed rather than taken as a no, so
    // AutoStartChecked stays false. SELECT 1 is lost for good, while SELECT 2 both triggers the
    // start and is itself recorded.
    mainWindow = false;
    Run(QStringLiteral("SELECT 1"), true);
    EXPECT_FALSE(SqlMonState().AutoStartChecked);
    EXPECT_EQ(SqlData().Count(), 0);
    mainWindow = true;
    Run(QStringLiteral("SELECT 2"), true);
    EXPECT_EQ(ListedTexts(), QStringList{QStringLiteral("SELECT 2")});
}

TEST_F(SqlMonitorHooks, a_failed_statement_is_listed_with_the_servers_message_even_when_filtered_out)
{
    StartWithMainWindow(true);
    Run(QStringLiteral("SELECT 1"), true);
    // The filter matches neither statement, yet the failed one must still be added as row 1, after
    // SELECT 1 in row 0. Recording the error must not swallow the exception, which the caller
    // still receives.
    SqlData().Filter.Find = QStringLiteral("nothing like this");
    EXPECT_THROW(Run(QStringLiteral("SELECT * FROM no_such_table")), EQueryException);
    ASSERT_EQ(SqlData().List().rowCount(), 2);
    const TSqlItem* failed = SqlData().List().Item(1);
    EXPECT_TRUE(failed->Caption.contains(QStringLiteral("!Ошибка!")));
    EXPECT_TRUE(failed->ErrorText.contains(QStringLiteral("no_such_table")));
    EXPECT_EQ(SqlData().Count(), 2);
}

TEST_F(SqlMonitorHooks, the_callers_context_goes_to_one_statement_only)
{
    StartWithMainWindow(true);
    // Gets recording started and takes index 0, so the two statements under test are at 1 and 2.
    Run(QStringLiteral("SELECT 0"), true);
    // The context is set once and used up by the next statement: SELECT 1 carries it, SELECT 2 has
    // an empty Kind, and the shared record is empty afterwards.
    QueryRec() = TQueryRec{QStringLiteral("Import"), QStringLiteral("Firm"), QStringLiteral("Загрузка")};
    Run(QStringLiteral("SELECT 1"), true);
    Run(QStringLiteral("SELECT 2"), true);
    const TSqlItem* first = SqlData().ItemOrNil(1);
    const TSqlItem* second = SqlData().ItemOrNil(2);
    EXPECT_EQ(first->Kind, QStringLiteral("Import"));
    EXPECT_EQ(first->Action, QStringLiteral("Загрузка"));
    EXPECT_TRUE(second->Kind.isEmpty());
    EXPECT_TRUE(QueryRec().IsEmpty());
}

TEST_F(SqlMonitorHooks, active_records_name_their_table_and_operation)
{
    admin.Exec(QStringLiteral("CREATE TABLE Doc (Id int PRIMARY KEY, Name varchar(20))"));
    TTableRec rec(QStringLiteral("A"), QStringLiteral("Doc"), QStringLiteral("Id"));
    StartWithMainWindow(true);
    Run(QStringLiteral("SELECT 0"), true);
    // Removes SELECT 0, which was run only to start recording, so index 0 is the first statement
    // that Insert issues. The count is checked with "at least one" because Insert may run more
    // than one statement.
    SqlData().Clear();
    rec.FieldByName(QStringLiteral("Id"))->SetAsVariant(1);
    rec.FieldByName(QStringLiteral("Name"))->SetAsVariant(QStringLiteral("a"));
    ASSERT_TRUE(rec.Insert());
    ASSERT_GE(SqlData().Count(), 1);
    const TSqlItem* insert = SqlData().ItemOrNil(0);
    EXPECT_EQ(insert->Kind, QStringLiteral("TableRec"));
    // Compared in lower case so that the test does not depend on how the table name's case is
    // kept.
    EXPECT_EQ(insert->Name.toLower(), QStringLiteral("doc"));
    EXPECT_EQ(insert->Action, QStringLiteral("Добавление"));
    EXPECT_TRUE(insert->SqlText.contains(QStringLiteral("INSERT"), Qt::CaseInsensitive));
}

TEST_F(SqlMonitorHooks, stopped_recording_registers_nothing_but_still_counts)
{
    StartWithMainWindow(true);
    Run(QStringLiteral("SELECT 1"), true);
    // Switched off by hand after the automatic start. SELECT 2 must not start recording again, so
    // the list keeps its one item while the counter still goes up by one.
    SqlMonState().Recording = false;
    const quint64 before = SqlMonStatementCount();
    Run(QStringLiteral("SELECT 2"), true);
    EXPECT_EQ(SqlData().Count(), 1);
    EXPECT_EQ(SqlMonStatementCount() - before, 1u);
}

} // namespace
