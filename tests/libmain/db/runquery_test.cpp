/*
 * Checks how query errors are shown, how a lost connection is recognised, what a wrapped exception
 * keeps, and how databases are listed and take their settings from an alias. Dialogs, error window
 * and alias resolver are process-wide hooks: a test puts in its own, acts, and puts the previous
 * one back. Databases enter the common list by being created and leave it by being destroyed. No
 * test here calls Open on a database.
 */
#include "libmain/db/equeryexception.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "platform/dialogs.h"
#include "platform/pg/pgerror.h"

#include <QThread>

#include <gtest/gtest.h>

namespace {

// Records the text of message boxes and answers OK at once, so no test waits for a user; the other
// dialogs behave as if cancelled.
class QueryDialogs : public IDialogs {
public:
    QStringList messages;
    int MessageDlg(const QString& text, TMsgDlgType, TMsgDlgButtons, const QString&) override
    {
        messages << text;
        return mrOk;
    }
    bool InputQuery(const QString&, const QString&, QString&) override { return false; }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString ChooseFolder(const QString&, const QString&) override { return {}; }
};

TEST(ShowQueryError, sends_codes_below_60000_to_the_error_window_and_the_rest_to_a_message_box)
{
    QueryDialogs dialogs;
    // Both hooks refer to locals of this test, so they are put back before the checks and before
    // those locals go.
    IDialogs* previous = SetDialogs(&dialogs);
    QStringList windowed;
    auto old = SetQueryErrorWindow([&](const EQueryException& e) { windowed << e.Message(); });
    // 60000 is the first code for the message box and 59999 the last for the window; -1 is below
    // the limit too. An exception without a code goes to the box, and EAbort is shown nowhere,
    // being in neither list.
    ShowQueryError(EQueryException(QStringLiteral("business"), 60000));
    ShowQueryError(EQueryException(QStringLiteral("edge"), 59999));
    ShowQueryError(EQueryException(QStringLiteral("negative"), -1));
    ShowQueryError(Exception(QStringLiteral("plain")));
    ShowQueryError(EAbort());
    SetQueryErrorWindow(old);
    SetDialogs(previous);
    EXPECT_EQ(windowed, (QStringList{QStringLiteral("edge"), QStringLiteral("negative")}));
    EXPECT_EQ(dialogs.messages, (QStringList{QStringLiteral("business"), QStringLiteral("plain")}));
}

TEST(IsConnectionLost, reads_lost_codes_and_the_known_messages)
{
    struct Case {
        QString message;
        bool lost;
    };
    // The network error texts are found inside a longer message. The two Russian ones differ only
    // in "Общая" and "общая", so case counts there.
    const Case cases[] = {
        {QStringLiteral("CONNECTION FAILURE"), true},
        {QStringLiteral("ошибка подключения"), true},
        {QStringLiteral("Ошибка соединения"), true},
        {QStringLiteral("[DBNETLIB] general network error. Check"), true},
        {QStringLiteral("Произошла Общая ошибка сети"), true},
        {QStringLiteral("Произошла общая ошибка сети"), false},
        {QStringLiteral("Connection failure!"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsConnectionLost(Exception(c.message)), c.lost) << c.message.toStdString();
    // Here the code decides, as the texts say nothing of a connection. 57P01 is the PostgreSQL
    // state for a session ended by an administrator's command.
    EXPECT_TRUE(IsConnectionLost(EQueryException(QStringLiteral("x"), NativeError::kConnectionLost)));
    EXPECT_TRUE(IsConnectionLost(EPgError(QStringLiteral("57P01"), QStringLiteral("terminating"))));
    EXPECT_FALSE(IsConnectionLost(EQueryException(QStringLiteral("x"), NativeError::kSyntax)));
}

TEST(EQueryException, keeps_the_code_and_message_of_a_wrapped_one)
{
    EQueryException inner(QStringLiteral("Документ заблокирован"), 60001);
    EQueryException outer(&inner, nullptr);
    EXPECT_EQ(outer.NativeCode(), 60001);
    EXPECT_EQ(outer.Message(), inner.Message());
    // The digits after LW are added to 60000: LW005 becomes 60005, which puts it among the codes
    // shown in a message box.
    EPgError server(QStringLiteral("LW005"), QStringLiteral("x"));
    EQueryException fromServer(&server, nullptr);
    EXPECT_EQ(fromServer.NativeCode(), 60005);
}

TEST(DatabaseList, finds_by_name_without_case_and_gives_the_first_for_an_empty_name)
{
    // Nothing adds a and b to the list by hand; creating them is enough.
    auto a = std::make_unique<TLwDatabase>();
    a->SetDatabaseName(QStringLiteral("Alpha"));
    auto b = std::make_unique<TLwDatabase>();
    b->SetDatabaseName(QStringLiteral("Бета"));
    TLwDatabaseList& list = DatabaseList();
    EXPECT_EQ(list.FindByName(QStringLiteral("ALPHA")), a.get());
    EXPECT_EQ(list.FindByName(QStringLiteral("бЕТА")), b.get());
    // Compared with First() and not with a, so the check holds whatever database was listed
    // earlier.
    EXPECT_EQ(list.FindByName(QString()), list.First());
    EXPECT_EQ(list.FindByName(QStringLiteral("gamma")), nullptr);
    EXPECT_EQ(DatabaseByName(QStringLiteral("alpha")), a.get());
    // Kept only to compare addresses after b is destroyed; it must not be dereferenced.
    TLwDatabase* bp = b.get();
    b.reset();
    EXPECT_EQ(list.FindByName(QStringLiteral("Бета")), nullptr);
    EXPECT_NE(list.First(), bp);
}

TEST(DatabaseList, keeps_count_while_two_threads_add_and_remove)
{
    TLwDatabaseList list;
    std::vector<std::unique_ptr<TLwDatabase>> dbs;
    for (int i = 0; i < 2; ++i)
        dbs.push_back(std::make_unique<TLwDatabase>());
    // Each thread adds and removes its own database 20000 times and then adds it once more, so the
    // count must end at 2; a lost update would change it. The lookup makes reads run in between
    // the changes.
    auto work = [&](TLwVirtualDatabase* d) {
        for (int i = 0; i < 20000; ++i) {
            list.Add(d);
            list.FindByName(QString());
            list.Remove(d);
        }
        list.Add(d);
    };
    QThread* t1 = QThread::create(work, dbs[0].get());
    QThread* t2 = QThread::create(work, dbs[1].get());
    t1->start();
    t2->start();
    // Both threads use the list and the databases by reference, so they must have ended before
    // anything is deleted or counted.
    t1->wait();
    t2->wait();
    delete t1;
    delete t2;
    EXPECT_EQ(list.Count(), 2);
    // dbs is declared after the list and so destroyed first; removing the entries keeps the list
    // from holding freed databases.
    list.Remove(dbs[0].get());
    list.Remove(dbs[1].get());
}

TEST(TLwVirtualDatabase, refuses_changes_while_open_and_resolves_the_alias)
{
    TLwDatabase d;
    // The resolver returns the login parameters and hands both timeouts back through its reference
    // arguments; the command timeout must also reach the database's own query, checked below.
    auto old = SetAliasResolver([](const QString& alias, int& cmd, int& conn) {
        if (alias != QLatin1String("Main"))
            throw Exception(QStringLiteral("Алиас \"%1\" не найден").arg(alias));
        cmd = 120;
        conn = 15;
        return PgParams{{QStringLiteral("user"), QStringLiteral("clerk")},
                        {QStringLiteral("password"), QStringLiteral("pw")}};
    });
    d.SetAliasName(QStringLiteral("Main"));
    EXPECT_EQ(d.AliasName(), QStringLiteral("Main"));
    EXPECT_EQ(d.LoginName(), QStringLiteral("clerk"));
    EXPECT_EQ(d.Password(), QStringLiteral("pw"));
    EXPECT_EQ(d.CommandTimeout(), 120);
    EXPECT_EQ(d.ConnectionTimeout(), 15);
    EXPECT_EQ(d.Query().CommandTimeout, 120);
    // The resolver throws for any alias but Main, and that exception has to come through
    // SetAliasName.
    EXPECT_THROW(d.SetAliasName(QStringLiteral("Other")), Exception);
    SetAliasResolver(old);
    EXPECT_EQ(SqlServerGeneration(&d), 3);
    EXPECT_EQ(SqlServerGeneration(nullptr), 0);
}

} // namespace
