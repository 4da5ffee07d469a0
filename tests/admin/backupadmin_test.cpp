#include "tests/admin/backupfixture.h"

#include "platform/exception.h"
#include "tests/support/testrole.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace {

// The administrator of the organisation's server: a member of lw_admins who
// may create databases, and no superuser. The database he backs up was laid
// out by the schema's owner and holds rows of every kind the guards hide
// from clerks: places of three branches, other users' messages.
class AdministratorBackupTest : public BackupTest {
protected:
    void SetUp() override
    {
        BackupTest::SetUp();
        Admin().Exec(QStringLiteral("GRANT lw_admins TO %1").arg(PgQuoteIdent(adminLogin_.Name())));
        Exec(db_.Name(), QStringLiteral("INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg) VALUES"
                                        " (1, '01', 'Центр', 1), (5, '05', 'Дзержинка', 5), (101, '101', 'Бар', 101);"
                                        "INSERT INTO LwMessages (Sender, UserID, Subject, Message) VALUES"
                                        " (7001, 7002, 'Отпуск', 'Подпишите заявление');"
                                        "INSERT INTO PlMessages (SrcUsrCode, DstUsrCode) VALUES (7001, 7002)"));
    }
    PgParams AsAdministrator(const TestRole& login) const
    {
        PgParams params = Server();
        params[QStringLiteral("user")] = login.Name();
        return params;
    }
    // A database the administrator makes himself, as "Базы данных" →
    // "Добавить" does.
    QString HisDatabase(const TestRole& login, const QString& name)
    {
        PgParams params = AsAdministrator(login);
        params[QStringLiteral("dbname")] = QStringLiteral("postgres");
        PgConnection his;
        his.Open(params);
        his.Exec(QStringLiteral("CREATE DATABASE %1").arg(PgQuoteIdent(adminMade_.Made(name))));
        return name;
    }
    // Every table of the database, by name, with its rows as the server
    // reads them (in one order): two databases with the same map hold the
    // same rows. Read as the superuser, whom no guard hides a row from.
    QMap<QString, QString> Rows(const QString& database)
    {
        PgParams params = Server();
        params[QStringLiteral("dbname")] = database;
        PgConnection c;
        c.Open(params);
        const PgResult tables = c.Exec(QStringLiteral(
            "SELECT quote_ident(tablename) FROM pg_tables WHERE schemaname = 'public' ORDER BY tablename"));
        QMap<QString, QString> rows;
        for (int t = 0; t < tables.RowCount(); ++t) {
            const QString table = tables.TextAt(t, 0);
            const PgResult r = c.Exec(QStringLiteral("SELECT count(*), md5(COALESCE(string_agg(x::text, '|' ORDER BY "
                                                     "x::text COLLATE \"C\"), '')) FROM %1 x")
                                          .arg(table));
            rows[table] = r.TextAt(0, 0) + u' ' + r.TextAt(0, 1);
        }
        return rows;
    }
    // The tables of the database an administrator other than the one who
    // restored it could not read.
    QString UnreadableByAdministrators(const QString& database)
    {
        return Scalar(database, QStringLiteral("SELECT COALESCE(string_agg(tablename, ','), '') FROM pg_tables "
                                               "WHERE schemaname = 'public' AND NOT has_table_privilege("
                                               "'lw_admins', format('%I.%I', schemaname, tablename), 'SELECT')"));
    }

    TestRole adminLogin_{Admin(), QStringLiteral("lwt_bkadm"), QStringLiteral("LOGIN CREATEDB")};
    // Dropped before the logins that own them.
    ServerDatabases adminMade_;
};

TEST_F(AdministratorBackupTest, backs_up_and_restores_into_a_database_he_made_every_row_equal_to_the_source)
{
    ASSERT_EQ(
        Scalar(db_.Name(),
               QStringLiteral("SELECT rolsuper::text FROM pg_roles WHERE rolname = '%1'").arg(adminLogin_.Name())),
        QStringLiteral("false"));
    const PgParams administrator = AsAdministrator(adminLogin_);
    ASSERT_TRUE(BackupDatabase(administrator, db_.Name(), file_, false));
    const QString his = HisDatabase(adminLogin_, db_.Name() + QStringLiteral("_his"));
    TRestoreSteps steps;
    ASSERT_TRUE(RestoreDatabase(administrator, his, file_, false, steps));
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty()) << dialogs_.MessageTexts().join(u'\n').toStdString();

    const QMap<QString, QString> source = Rows(db_.Name());
    const QMap<QString, QString> restored = Rows(his);
    ASSERT_GT(source.size(), 100);
    EXPECT_EQ(restored.keys(), source.keys());
    for (auto it = source.cbegin(); it != source.cend(); ++it)
        EXPECT_EQ(restored.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(restored.value(QStringLiteral("zprez")).section(u' ', 0, 0), QStringLiteral("360"));
    EXPECT_EQ(restored.value(QStringLiteral("lwmessages")).section(u' ', 0, 0), QStringLiteral("1"));
    // What he restored is his, and the other administrators read it all as
    // before, so that they too back it up.
    EXPECT_EQ(Scalar(his, QStringLiteral("SELECT pg_get_userbyid(relowner) FROM pg_class WHERE relname = 'zpemp'")),
              adminLogin_.Name());
    EXPECT_EQ(UnreadableByAdministrators(his), QString());
    EXPECT_EQ(Leftovers(), 0);

    // A second backup, of the restored copy, by the same administrator.
    const QString second = dir_.filePath(QStringLiteral("his.bak"));
    EXPECT_TRUE(BackupDatabase(administrator, his, second, false));
}

TEST_F(AdministratorBackupTest, a_restore_he_lacks_the_servers_rights_for_is_refused_before_anything_loads)
{
    TestRole noCreate{Admin(), QStringLiteral("lwt_bknocr")};
    Admin().Exec(QStringLiteral("GRANT lw_admins TO %1").arg(PgQuoteIdent(noCreate.Name())));
    ASSERT_TRUE(BackupDatabase(Server(), db_.Name(), file_, false));
    ChangeEverything();
    const QString changed = Dump(db_.Name());
    const QString owner = Server().value(QStringLiteral("user"));
    const struct {
        const TestRole& login;
        const char* step;
        QString grant;
        QString named;
    } cases[] = {
        // The database is the schema owner's: renaming it away and dropping
        // it are its owner's.
        {adminLogin_, "переименованием",
         QStringLiteral("ALTER DATABASE %1 OWNER TO %2;")
             .arg(PgQuoteIdent(db_.Name()), PgQuoteIdent(adminLogin_.Name())),
         owner},
        // A login that may not create databases cannot make the new one.
        {noCreate, "создает новую базу", QStringLiteral("ALTER ROLE %1 CREATEDB;").arg(PgQuoteIdent(noCreate.Name())),
         noCreate.Name()},
    };
    for (const auto& c : cases) {
        dialogs_.Clear();
        TRestoreSteps steps;
        EXPECT_FALSE(RestoreDatabase(AsAdministrator(c.login), db_.Name(), file_, false, steps));
        ASSERT_EQ(dialogs_.MessageTexts().size(), 1) << c.step;
        const QString refusal = dialogs_.MessageTexts().first();
        EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.step))) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(c.grant)) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(c.login.Name())) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(c.named)) << refusal.toStdString();
        EXPECT_EQ(Dump(db_.Name()), changed) << c.step;
        EXPECT_EQ(Leftovers(true), 0) << c.step;
    }
}

TEST_F(AdministratorBackupTest, a_table_whose_rules_hide_rows_from_him_refuses_the_backup_naming_the_table)
{
    // A table of the database's owner whose rule lets nobody else read a row.
    Exec(db_.Name(), QStringLiteral("CREATE TABLE Salaries (x int); INSERT INTO Salaries VALUES (1);"
                                    "ALTER TABLE Salaries ENABLE ROW LEVEL SECURITY;"
                                    "CREATE POLICY own ON Salaries USING (false);"
                                    "GRANT SELECT ON Salaries TO lw_admins"));
    try {
        BackupDatabase(AsAdministrator(adminLogin_), db_.Name(), file_, false);
        ADD_FAILURE() << "a backup without the hidden rows was written";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(
            QStringLiteral("Не удалось сохранить базу %1 в файл %2:\nкопия была бы неполной").arg(db_.Name(), file_)))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("salaries"))) << e.Message().toStdString();
    }
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files).isEmpty());
    // The owner opens the table to the administrators: the backup runs.
    Exec(db_.Name(), QStringLiteral("SELECT LwAdminReadsAll()"));
    EXPECT_TRUE(BackupDatabase(AsAdministrator(adminLogin_), db_.Name(), file_, false));
}

} // namespace
