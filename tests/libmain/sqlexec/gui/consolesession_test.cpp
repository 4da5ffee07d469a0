#include "libmain/comp/lwdbgrid.h"
#include "libmain/db/lwdatabase.h"
#include "tests/libmain/sqlexec/gui/consolefixture.h"
#include "tests/support/testrole.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>

namespace {

int Scalar(PgConnection& c, const QString& sql)
{
    return c.Exec(sql).ValueAt(0, 0).toInt();
}

// What a console does with the session it runs on, and what it leaves of it.
class ConsoleSession : public SqlConsoleTest {
protected:
    int Depts() { return Scalar(admin, QStringLiteral("SELECT count(*) FROM dept")); }
    void Run(const QString& script)
    {
        window->Pages()->setCurrentIndex(0);
        Type(script);
        Execute();
    }
};

TEST_F(ConsoleSession, runs_on_a_connection_of_its_own_so_what_is_typed_there_leaves_the_program_alone)
{
    Open(false);
    EXPECT_EQ(window->WorkDatabase(), SqlExecDatabase());
    Run(QStringLiteral("SELECT pg_backend_pid() AS pid"));
    EXPECT_FALSE(Result().contains(QString::number(a->Connection().BackendPid())));
    // A setting and an open transaction stay with the console.
    Run(QStringLiteral("SET search_path = nowhere"));
    Run(QStringLiteral("BEGIN"));
    EXPECT_FALSE(a->Connection().InTransaction());
    RunQueryLines(qa.get(), true, {QStringLiteral("SELECT count(*) AS n FROM dept")});
    EXPECT_EQ(qa->FieldByName(QStringLiteral("n")).AsInteger(), 1);
}

TEST_F(ConsoleSession, a_failing_statement_says_that_the_batch_or_the_transaction_was_rolled_back)
{
    Open(false);
    Run(QStringLiteral("INSERT INTO dept VALUES (20, 'Склад');\nINSERT INTO dept VALUES (10, 'Дубль')"));
    EXPECT_TRUE(Result().contains(QStringLiteral("Пакет отменён"))) << Result().toStdString();
    EXPECT_EQ(Depts(), 1);

    // A transaction of the user's is ended, so the next batch runs.
    Run(QStringLiteral("BEGIN;\nINSERT INTO dept VALUES (30, 'Касса');\nSELECT 1/0"));
    EXPECT_TRUE(Result().contains(QStringLiteral("Транзакция отменена"))) << Result().toStdString();
    Run(QStringLiteral("INSERT INTO dept VALUES (40, 'Склад')"));
    EXPECT_FALSE(Result().contains(QStringLiteral("прервана"))) << Result().toStdString();
    EXPECT_EQ(Depts(), 2);

    // One statement that fails undoes nothing else: no such line.
    Run(QStringLiteral("INSERT INTO dept VALUES (40, 'Склад')"));
    EXPECT_FALSE(Result().contains(QStringLiteral("отмен"))) << Result().toStdString();
}

TEST_F(ConsoleSession, a_copy_over_the_connection_is_refused_with_a_line_and_the_console_goes_on)
{
    Open(false);
    window->nResultAsGridClick(); // results as text
    Run(QStringLiteral("COPY person TO STDOUT\ngo\nCOPY dept FROM STDIN\ngo\nSELECT count(*) AS n FROM dept"));
    EXPECT_GE(Result().count(QStringLiteral("COPY")), 2) << Result().toStdString();
    EXPECT_TRUE(Result().contains(QStringLiteral("(1 row(s) affected)"))) << Result().toStdString();
    EXPECT_EQ(Depts(), 1);
}

TEST_F(ConsoleSession, a_plain_like_on_a_text_column_gets_a_russian_hint_naming_the_form_that_works)
{
    admin.Exec(QStringLiteral("CREATE TABLE office (name varchar(40) COLLATE ci)"));
    admin.Exec(QStringLiteral("INSERT INTO office VALUES ('Бухгалтерия')"));
    Open(false);
    Run(QStringLiteral("SELECT * FROM office WHERE name LIKE 'Бух%'"));
    EXPECT_TRUE(Result().contains(QStringLiteral("Подсказка"))) << Result().toStdString();
    EXPECT_TRUE(Result().contains(QStringLiteral("COLLATE \"C.utf8\" ILIKE"))) << Result().toStdString();
    // the form it names works
    Run(QStringLiteral("SELECT * FROM office WHERE name COLLATE \"C.utf8\" ILIKE 'Бух%' ESCAPE '!'"));
    EXPECT_FALSE(Result().contains(QStringLiteral("Подсказка"))) << Result().toStdString();
}

TEST_F(ConsoleSession, esc_in_the_query_editor_keeps_the_console_and_its_script)
{
    Open(false);
    Type(QStringLiteral("SELECT 42"));
    const int entries = window->eQuerys()->count();
    QTest::keyClick(window->eSql(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->result(), 0);
    EXPECT_EQ(window->eSql()->toPlainText(), QStringLiteral("SELECT 42"));
    EXPECT_EQ(window->eQuerys()->count(), entries);
}

TEST_F(ConsoleSession, esc_closes_the_console_that_holds_nothing_typed)
{
    Open(false);
    ASSERT_TRUE(window->isVisible());
    QTest::keyClick(window->eSql(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ConsoleSession, result_columns_are_wide_enough_for_the_values_that_arrived)
{
    // Shorter than the widest a column grows to (30 average characters).
    const QString value = QStringLiteral("Бухгалтерия центральная");
    Open(false);
    Run(QStringLiteral("SELECT '%1'::varchar(60) AS t, 1 AS n").arg(value));
    ASSERT_EQ(window->Grids().size(), 1);
    QTableView* view = window->Grids()[0]->Grid();
    ASSERT_NE(view, nullptr);
    EXPECT_GE(view->columnWidth(0), view->fontMetrics().horizontalAdvance(value));
}

// A user without the administrator's right: the console is his too, but
// its session writes nothing, whatever he types.
class ReadOnlyConsole : public ConsoleSession {
protected:
    void SetUp() override
    {
        ConsoleSession::SetUp();
        admin.Exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON dept TO lw_users"));
        role = std::make_unique<TestRole>(admin, QStringLiteral("lwt_console"));
        user = std::make_unique<TLwDatabase>();
        user->SetDatabaseName(QStringLiteral("User"));
        user->ErrOnNoUsr = false;
        PgParams p = db.Params();
        p[QStringLiteral("user")] = role->Name();
        user->SetConnectParams(p);
        user->Open();
    }
    void TearDown() override
    {
        window.reset();
        if (SqlExecDatabase()->Connected())
            SqlExecDatabase()->Close();
        user.reset();
        ConsoleSession::TearDown();
        role.reset();
    }
    void OpenAsUser()
    {
        window = std::make_unique<TformSqlExec>();
        window->SetDatabase(QStringLiteral("User"));
        window->show();
        QApplication::processEvents();
    }

    std::unique_ptr<TestRole> role;
    std::unique_ptr<TLwDatabase> user;
};

TEST_F(ReadOnlyConsole, refuses_every_write_however_it_is_typed_and_says_so_in_its_title)
{
    OpenAsUser();
    EXPECT_TRUE(window->ReadOnly());
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("только чтение")));
    // The role may write the table in the programs; the console may not.
    RunQueryLines(&user->Query(), false, {QStringLiteral("UPDATE dept SET title = 'Бухгалтерия' WHERE code = 10")});
    const QStringList attempts{
        QStringLiteral("DELETE FROM dept"),
        QStringLiteral("SET TRANSACTION READ WRITE;\nDELETE FROM dept"),
        QStringLiteral("COMMIT;\nSET default_transaction_read_only = off;\nDELETE FROM dept"),
        QStringLiteral("ROLLBACK;\nBEGIN READ WRITE;\nDELETE FROM dept;\nCOMMIT"),
        QStringLiteral("DELETE FROM dept; -- ;\n"),
        QStringLiteral("SELECT 1 /* ; */; DELETE FROM dept"),
        QStringLiteral("SELECT $$;$$; DELETE FROM dept"),
        QStringLiteral("DO $$ BEGIN DELETE FROM dept; END $$"),
    };
    for (const QString& attempt : attempts) {
        Run(attempt);
        EXPECT_EQ(Depts(), 1) << attempt.toStdString() << "\n" << Result().toStdString();
    }
    // Reading works, several statements of a batch included, and shows
    // what another user changed meanwhile.
    admin.Exec(QStringLiteral("UPDATE dept SET title = 'Касса' WHERE code = 10"));
    window->nResultAsGridClick();
    Run(QStringLiteral("SELECT title FROM dept;\nSELECT 'это; не конец' AS s"));
    EXPECT_TRUE(Result().contains(QStringLiteral("Касса"))) << Result().toStdString();
    EXPECT_TRUE(Result().contains(QStringLiteral("это; не конец"))) << Result().toStdString();
    EXPECT_FALSE(SqlExecDatabase()->Connection().InTransaction());
}

TEST_F(ReadOnlyConsole, holds_nobody_up_with_a_lock_or_a_statement_that_never_ends)
{
    OpenAsUser();
    auto freeForOthers = [&](const QString& key) {
        const bool taken =
            admin.Exec(QStringLiteral("SELECT pg_try_advisory_lock(%1)").arg(key)).ValueAt(0, 0).toBool();
        if (taken)
            admin.Exec(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(key));
        return taken;
    };
    // A session-level advisory lock would outlive the batch: the key of the
    // next-code lock, say, and every insert that needs a code would wait.
    Run(QStringLiteral("SELECT pg_advisory_lock(4242);\nSELECT pg_advisory_lock(7, 8)"));
    EXPECT_TRUE(Result().contains(QStringLiteral("Блокировка сеанса (pg_advisory_lock) в режиме только чтения не"
                                                 " выполняется")))
        << Result().toStdString();
    EXPECT_TRUE(freeForOthers(QStringLiteral("4242"))) << Result().toStdString();
    EXPECT_TRUE(freeForOthers(QStringLiteral("7, 8")));
    // Taken by a way round the check, it is released with its statement,
    // before the next one of the batch runs.
    // (The second statement divides by zero while the lock is still held.)
    Run(QStringLiteral("DO $$ BEGIN EXECUTE 'SELECT pg_advisory_' || 'lock(4243)'; END $$;\n"
                       "SELECT 1 / (1 - count(*))::int AS free FROM pg_locks"
                       " WHERE locktype = 'advisory' AND pid = pg_backend_pid()"));
    EXPECT_TRUE(Result().contains(QStringLiteral("(1 row(s) affected)"))) << Result().toStdString();
    EXPECT_TRUE(freeForOthers(QStringLiteral("4243")));

    // A table lock is refused outright, whatever comes before it.
    Run(QStringLiteral("SELECT 1;\n/* x */ lock TABLE dept IN ACCESS EXCLUSIVE MODE;\nSELECT pg_sleep(30)"));
    EXPECT_TRUE(Result().contains(QStringLiteral("Блокировка таблиц в режиме только чтения не выполняется")))
        << Result().toStdString();
    EXPECT_EQ(Depts(), 1);

    // A statement that runs too long is cancelled, and a SET in the batch
    // does not lift the limit for the statements after it.
    window->Runner().ReadOnlyBatchTimeoutMs = 300;
    Run(QStringLiteral("SET statement_timeout = 0;\nSELECT pg_sleep(600)"));
    EXPECT_TRUE(Result().contains(QStringLiteral("statement timeout")) || Result().contains(QStringLiteral("тайм-аут"))
                || Result().contains(QStringLiteral("время ожидания")))
        << Result().toStdString();
    EXPECT_FALSE(SqlExecDatabase()->Connection().InTransaction());
    // The limit is the whole batch's: statements each shorter than it,
    // together longer, do not all run.
    window->Runner().ReadOnlyBatchTimeoutMs = 1000;
    Run(QStringLiteral("SELECT pg_sleep(0.6);\nSELECT pg_sleep(0.6);\nSELECT 'третий' AS s"));
    EXPECT_TRUE(Result().contains(QStringLiteral("statement timeout")) || Result().contains(QStringLiteral("тайм-аут"))
                || Result().contains(QStringLiteral("время ожидания"))
                || Result().contains(QStringLiteral("Время выполнения пакета истекло")))
        << Result().toStdString();
    EXPECT_FALSE(Result().contains(QStringLiteral("третий"))) << Result().toStdString();
    window->Runner().ReadOnlyBatchTimeoutMs = 120000;
    window->nResultAsGridClick();
    Run(QStringLiteral("SELECT 'дальше' AS s"));
    EXPECT_TRUE(Result().contains(QStringLiteral("дальше"))) << Result().toStdString();
}

} // namespace
