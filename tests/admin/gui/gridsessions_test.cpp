/*
 * Tests the list of running programs and the list of server connections. Rows are found by server
 * process number, which the tests get from the program itself or by asking a connection for its
 * own. The list is then used to end another connection, once as an administrator, where the
 * process must disappear, and once as a clerk, where the server must refuse and the process must
 * live on.
 */
#include "admin/gui/gridsessions.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "tests/admin/gui/admstart.h"
#include "tests/support/listclicks.h"
#include "tests/support/modalsteps.h"
#include "tests/support/shots.h"
#include "tests/support/testrole.h"

#include <QDeadlineTimer>
#include <QPlainTextEdit>
#include <QThread>

namespace {

class SessionListsTest : public AdmStartTest {
protected:
    template <class T>
    T& OpenList(const char* item)
    {
        Choose(item);
        T* list = Child<T>();
        EXPECT_NE(list, nullptr);
        return *list;
    }
    // The field name is a parameter because the two lists spell it differently, SpId and spid. The
    // answer is -1 when no row has that process.
    int RowOfPid(TFormDataSet& list, const char* field, int pid)
    {
        const TLwDataSet* data = list.GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row)
            if (data->RowValue(row, data->FieldIndex(QLatin1String(field))).toInt() == pid)
                return row;
        return -1;
    }
    // The process that serves the test's own queries. For a program opened as a clerk it is
    // somebody else's connection.
    int OtherPid() { return Scalar(QStringLiteral("SELECT pg_backend_pid()")); }
    // For a given process number pg_stat_get_activity returns a row while the process exists and
    // none once it has gone.
    bool Alive(int pid)
    {
        return Scalar(QStringLiteral("SELECT count(*)::int FROM pg_stat_get_activity(%1)").arg(pid)) > 0;
    }
};

TEST_F(SessionListsTest, running_programs_list_the_administrators_own_registered_session)
{
    Open();
    auto& list = OpenList<TGridRunPrograms>("ngrunprograms");
    const int own = CurDatabase()->Spid;
    const int row = RowOfPid(list, "SpId", own);
    ASSERT_GE(row, 0);
    EXPECT_EQ(list.GetDataSet()->RowText(row, list.GetDataSet()->FieldIndex(QStringLiteral("DbName"))).trimmed(),
              db_.Name());
    list.resize(900, 300);
    Shot(list, "gatehouse-runprograms");
}

TEST_F(SessionListsTest, an_administrator_ends_another_connection_from_the_list)
{
    // A user's connection: the server's superuser's are out of an
    // administrator's reach.
    TestRole user(db_.Connection(), QStringLiteral("user"));
    // The same server and database as the test's, with only the user replaced.
    PgParams params = db_.Params();
    params[QStringLiteral("user")] = user.Name();
    PgConnection other;
    other.Open(params);
    // The number has to be asked for now: once the connection is ended, it can answer nothing.
    const int pid = other.Exec(QStringLiteral("SELECT pg_backend_pid()")).ValueAt(0, 0).toInt();
    Open();
    auto& list = OpenList<TProcessListGrid>("NProcesses");
    const int row = RowOfPid(list, "spid", pid);
    ASSERT_GE(row, 0);
    ClickListRow(list, row);
    dialogs_.AnswerMessage(mrYes);
    PressListButton(list, "BtnDelete");
    // A server process ends a moment after it is told to, so the test looks every 10 ms and gives
    // up after 10 seconds.
    const QDeadlineTimer deadline(10000);
    while (Alive(pid) && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_FALSE(Alive(pid));
    // The one message is the question itself; no error followed it.
    EXPECT_EQ(dialogs_.MessageTexts().size(), 1);
    Shot(list, "gatehouse-connections");
}

TEST_F(SessionListsTest, a_clerk_sees_the_connections_but_may_not_end_one)
{
    TestRole clerk(db_.Connection(), QStringLiteral("clerk"));
    const int pid = OtherPid();
    Open(clerk.Name());
    auto& list = OpenList<TProcessListGrid>("NProcesses");
    const int row = RowOfPid(list, "spid", pid);
    ASSERT_GE(row, 0);
    ClickListRow(list, row);
    dialogs_.AnswerMessage(mrYes);
    // The server's refusal comes in the window of a failed statement.
    QString refusal;
    ModalSteps user;
    // Gathers the text of each edit in the error window, so it does not matter which of them holds
    // the refusal. Escape then closes the window and lets the button press return.
    user.Then(QStringLiteral("FormSQLcall"), [&refusal](QWidget* error) {
        for (QPlainTextEdit* edit : error->findChildren<QPlainTextEdit*>())
            refusal += edit->toPlainText() + u'\n';
        QTest::keyClick(error, Qt::Key_Escape);
    });
    user.Start();
    PressListButton(list, "BtnDelete");
    EXPECT_EQ(user.Done(), 1);
    // The wording is the server's own in Russian, so this check depends on the language of the
    // server's messages.
    EXPECT_TRUE(refusal.contains(QStringLiteral("нет доступа к функции lwendconnection"))) << refusal.toStdString();
    EXPECT_TRUE(Alive(pid));
    // Closed here while clerk still exists: a local of the test is destroyed before the fixture's
    // tear-down runs.
    Close();
}

} // namespace
