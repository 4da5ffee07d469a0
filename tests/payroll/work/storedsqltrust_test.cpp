// The payroll's stored statements run with the rights of whoever runs
// them: only administrators write them, the server names their author,
// and a runner is asked before he runs one another user changed.
#include "payroll/work/esnrecalc.h"
#include "payroll/work/storedsql.h"
#include "platform/dialogs.h"
#include "tests/payroll/clerkonserver.h"
#include "tests/support/recordingdialogs.h"

namespace {

class StoredSqlOnServer : public ClerkOnServer {
protected:
    void SetUp() override
    {
        ClerkOnServer::SetUp();
        previous_ = SetDialogs(&dialogs);
    }
    void TearDown() override { SetDialogs(previous_); }

    RecordingDialogs dialogs;

private:
    IDialogs* previous_ = nullptr;
};

TEST_F(StoredSqlOnServer, a_clerk_who_sets_up_calculations_writes_no_stored_statement_and_the_server_names_the_author)
{
    super.Exec(QStringLiteral("INSERT INTO ZpFrms (NuCode, Body) VALUES (-1, 'SELECT 1'), (-2, 'SELECT 2')"));
    SetRight(QStringLiteral("Настройка расчетов"), true);
    // The review's plant: a statement the next runner runs with his rights.
    const char* plants[] = {
        "UPDATE ZpFrms SET Body = 'UPDATE UsrRights SET Value = ''Да''', UsrCode = 53 WHERE NuCode = -1",
        "INSERT INTO ZpFrms (NuCode, Body, UsrCode) VALUES (-3, 'DELETE FROM ZpRez', 53)",
        "UPDATE ZpFrms SET NuCode = -3 WHERE NuCode = 100",
        "UPDATE ZpFrms SET NuCode = 100 WHERE NuCode = -2",
        "DELETE FROM ZpFrms WHERE NuCode = -1",
    };
    for (const char* sql : plants)
        EXPECT_TRUE(RefusedOn(Try(*clerk, QString::fromUtf8(sql)), QStringLiteral("запросов утилит расчета"))) << sql;
    EXPECT_TRUE(RefusedOn(Try(*clerk, QStringLiteral("TRUNCATE ZpFrms")), QStringLiteral("zpfrms")));
    // His right over the formulas of codes stands.
    EXPECT_EQ(Try(*clerk, QStringLiteral("UPDATE ZpFrms SET Body = 'Оклад*2' WHERE NuCode = 100")), std::nullopt);
    EXPECT_EQ(Try(*clerk, QStringLiteral("INSERT INTO ZpFrms (NuCode, Body) VALUES (101, 'Оклад')")), std::nullopt);

    // Nor through the administrators' door.
    EXPECT_TRUE(RefusedOn(Try(*clerk, QStringLiteral("SELECT ZpStoredSqlSave(-1, 'DELETE FROM ZpRez', NULL)")),
                          QStringLiteral("запросов утилит расчета")));
    // An administrator writes them; the author and time are the server's.
    EXPECT_EQ(admin->Exec(QStringLiteral("SELECT ZpStoredSqlSave(-1, 'SELECT 3', 'SELECT 1')")).TextAt(0, 0),
              QStringLiteral("t"));
    EXPECT_EQ(super
                  .Exec(QStringLiteral("SELECT Body || '/' || UsrCode || '/' || (ChgDate > '2020-01-01')"
                                       " FROM ZpFrms WHERE NuCode = -1"))
                  .TextAt(0, 0),
              QStringLiteral("SELECT 3/53/true"));
    // A text another administrator changed meanwhile is not overwritten.
    EXPECT_EQ(admin->Exec(QStringLiteral("SELECT ZpStoredSqlSave(-1, 'SELECT 4', 'SELECT 1')")).TextAt(0, 0),
              QStringLiteral("f"));
    // The time is the server's whatever a writer puts.
    super.Exec(QStringLiteral("UPDATE ZpFrms SET ChgDate = '2000-01-01' WHERE NuCode = -2"));
    EXPECT_EQ(super.Exec(QStringLiteral("SELECT ChgDate > '2020-01-01' FROM ZpFrms WHERE NuCode = -2")).TextAt(0, 0),
              QStringLiteral("t"));
}

TEST_F(StoredSqlOnServer, an_administrators_change_is_shown_and_asked_before_the_next_clerks_run_until_he_agrees)
{
    admin->Exec(QStringLiteral("SELECT ZpStoredSqlSave(-1, 'SELECT count(*) FROM ZpEmp', NULL)"));
    const QString caption = QStringLiteral("Пересчет ЕСН");

    // "Нет": nothing runs, nothing is recorded, and he is asked again.
    dialogs.AnswerMessage(mrNo);
    QString body;
    EXPECT_FALSE(ConfirmStoredSql(*clerk, kEsnRecalcSqlCode, caption, body));
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    const QString question = dialogs.MessageTexts().first();
    EXPECT_TRUE(question.startsWith(QStringLiteral("Запрос \"Пересчет ЕСН\" изменен пользователем ") + adminLogin.Name()
                                    + u' '))
        << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("SELECT count(*) FROM ZpEmp"))) << question.toStdString();
    EXPECT_EQ(body, QStringLiteral("SELECT count(*) FROM ZpEmp"));

    // "Да": it runs, and the same statement runs next time unasked.
    dialogs.AnswerMessage(mrYes);
    EXPECT_TRUE(ConfirmStoredSql(*clerk, kEsnRecalcSqlCode, caption, body));
    EXPECT_EQ(dialogs.MessageTexts().size(), 2);
    EXPECT_TRUE(ConfirmStoredSql(*clerk, kEsnRecalcSqlCode, caption, body));
    EXPECT_EQ(dialogs.MessageTexts().size(), 2);
    EXPECT_EQ(RunStoredSql(*clerk, body, {}).TextAt(0, 0), QStringLiteral("1"));

    // The next change is asked about again, with the text as it stands.
    body = QStringLiteral("SELECT count(*) FROM ZpEmp");
    admin->Exec(QStringLiteral("SELECT ZpStoredSqlSave(-1, 'SELECT 2', NULL)"));
    dialogs.AnswerMessage(mrYes);
    EXPECT_TRUE(ConfirmStoredSql(*clerk, kEsnRecalcSqlCode, caption, body));
    EXPECT_EQ(dialogs.MessageTexts().size(), 3);
    EXPECT_EQ(body, QStringLiteral("SELECT 2"));
    EXPECT_EQ(dialogs.PendingAnswers(), 0);

    // The agreement is the clerk's own: another user is still asked, and
    // neither sees nor forges the other's.
    std::unique_ptr<PgConnection> other = Connect(otherLogin.Name());
    EXPECT_FALSE(other->Exec(QStringLiteral("SELECT ZpStoredSqlChangedBy(-1)")).TextAt(0, 0).isEmpty());
    EXPECT_EQ(other->Exec(QStringLiteral("SELECT count(*) FROM ZpStoredSqlTrust")).TextAt(0, 0), QStringLiteral("0"));
    EXPECT_TRUE(RefusedOn(Try(*other, QStringLiteral("INSERT INTO ZpStoredSqlTrust (NuCode, Login, ChgDate)"
                                                     " SELECT -1, %1, ChgDate FROM ZpFrms WHERE NuCode = -1")
                                          .arg(PgQuoteLiteral(clerkLogin.Name()))),
                          QStringLiteral("\"zpstoredsqltrust\"")));
}

TEST_F(StoredSqlOnServer, a_statement_its_runner_wrote_last_or_never_stored_runs_without_a_question)
{
    // The administrator runs what he wrote himself.
    admin->Exec(QStringLiteral("SELECT ZpStoredSqlSave(-2, 'SELECT 1', NULL)"));
    QString body;
    EXPECT_TRUE(ConfirmStoredSql(*admin, kRecalcOsnDoxSqlCode, QStringLiteral("Пересчет Основного дохода"), body));
    // A clerk opens the check of unclosed calculations for the first time:
    // its default text is the program's own, runs unasked, and is not
    // stored by him.
    bool exists = false;
    EXPECT_EQ(LoadStoredSql(*clerk, kCheckCalcsSqlCode, &exists, CheckCalcsDefaultSql()), CheckCalcsDefaultSql());
    EXPECT_TRUE(exists);
    EXPECT_TRUE(ConfirmStoredSql(*clerk, kCheckCalcsSqlCode, QStringLiteral("Проверка незакрытых расчетов"), body));
    EXPECT_EQ(super.Exec(QStringLiteral("SELECT count(*) FROM ZpFrms WHERE NuCode = -3")).TextAt(0, 0),
              QStringLiteral("0"));
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
}

} // namespace
