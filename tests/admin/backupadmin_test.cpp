#include "tests/admin/backupfixture.h"
#include "tests/admin/suiteadmin.h"

#include "admin/users.h"

#include "platform/exception.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <memory>

namespace {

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
    // What he restored is the schema owner's, as in a database the suite
    // made, and the other administrators read it all as before, so that
    // they too back it up.
    EXPECT_EQ(Scalar(his, QStringLiteral("SELECT pg_get_userbyid(relowner) FROM pg_class WHERE relname = 'zpemp'")),
              QStringLiteral("lw_owner"));
    EXPECT_EQ(UnreadableByAdministrators(his), QString());
    EXPECT_EQ(Leftovers(), 0);

    // A second backup, of the restored copy, by the same administrator.
    const QString second = dir_.filePath(QStringLiteral("his.bak"));
    EXPECT_TRUE(BackupDatabase(administrator, his, second, false));
}

// The source lets in, as the rule of who connects leaves a database, its
// users and the administrators. A user kept, one taken away before the
// backup (his row stays), and one made after it: a copy, new or over the
// source, lets in the kept one alone of the three.
TEST_F(AdministratorBackupTest, a_copy_new_or_over_its_source_lets_in_exactly_whom_the_source_let_in_at_the_backup)
{
    Exec(db_.Name(), QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM PUBLIC;"
                                    "GRANT CONNECT ON DATABASE %1 TO lw_admins")
                         .arg(PgQuoteIdent(db_.Name())));
    const QString password = QStringLiteral("пароль");
    const QString tag = QStringLiteral("_%1_%2").arg(QCoreApplication::applicationPid()).arg(db_.Name());
    const QString kept = QStringLiteral("bkkept") + tag;
    const QString removed = QStringLiteral("bkgone") + tag;
    const QString later = QStringLiteral("bklate") + tag;
    PgParams params = Server();
    params[QStringLiteral("dbname")] = db_.Name();
    auto users = std::make_unique<SuiteAdmin>(Admin(), QStringLiteral("lwt_bkusers"), QStringLiteral("ADM"), params);
    for (const QString& login : {kept, removed})
        CreateUser(users->Query(), {login, password, QString(), QString(), 0, 0});
    DropDbUser(users->Query(), removed);
    const PgParams administrator = AsAdministrator(adminLogin_);
    ASSERT_TRUE(BackupDatabase(administrator, db_.Name(), file_, false));
    CreateUser(users->Query(), {later, password, QString(), QString(), 0, 0});
    const QString usersLogin = users->Name();
    users.reset();
    AwaitLoginGone(db_.Name(), usersLogin);

    const auto connects = [&](const QString& database, const QString& login) {
        PgParams network = db_.NetworkParams(login, password);
        network[QStringLiteral("dbname")] = database;
        try {
            PgConnection c;
            c.Open(network);
            c.Exec(QStringLiteral("SELECT count(*) FROM UsrList"));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    ASSERT_TRUE(connects(db_.Name(), kept));
    ASSERT_TRUE(connects(db_.Name(), later));
    ASSERT_FALSE(connects(db_.Name(), removed));
    AwaitLoginGone(db_.Name(), kept);
    AwaitLoginGone(db_.Name(), later);

    const QString his = HisDatabase(adminLogin_, db_.Name() + QStringLiteral("_new"));
    for (const QString& target : {his, db_.Name()}) {
        TRestoreSteps steps;
        ASSERT_TRUE(RestoreDatabase(administrator, target, file_, false, steps)) << target.toStdString();
        EXPECT_TRUE(connects(target, kept)) << target.toStdString();
        EXPECT_FALSE(connects(target, removed)) << target.toStdString();
        EXPECT_FALSE(connects(target, later)) << target.toStdString();
        EXPECT_EQ(Scalar(target, QStringLiteral("SELECT has_database_privilege('public', current_database(), "
                                                "'CONNECT')::text")),
                  QStringLiteral("false"));
        AwaitLoginGone(target, kept);
    }
    for (const QString& database : {his, db_.Name()})
        Admin().Exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(PgQuoteIdent(database)));
    for (const QString& login : {kept, removed, later})
        Admin().Exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(PgQuoteIdent(login)));
}

TEST_F(AdministratorBackupTest, a_restore_he_lacks_the_servers_rights_for_is_refused_before_anything_loads)
{
    TestRole noCreate{Admin(), QStringLiteral("lwt_bknocr")};
    Admin().Exec(QStringLiteral("GRANT lw_admins TO %1").arg(PgQuoteIdent(noCreate.Name())));
    // An administrator who may create databases but is not of the schema
    // owner's role.
    TestRole notOwner{Admin(), QStringLiteral("lwt_bknoown"), QStringLiteral("LOGIN CREATEDB")};
    Admin().Exec(QStringLiteral("GRANT lw_admins TO %1").arg(PgQuoteIdent(notOwner.Name())));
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
        // it are that role's members'.
        {notOwner, "переименованием", QStringLiteral("GRANT lw_owner TO %1;").arg(PgQuoteIdent(notOwner.Name())),
         QStringLiteral("lw_owner")},
        // A database another login owns: its owner passes it on.
        {notOwner, "переименованием",
         QStringLiteral("ALTER DATABASE %1 OWNER TO %2;").arg(PgQuoteIdent(db_.Name()), PgQuoteIdent(notOwner.Name())),
         owner},
        // A login that may not create databases cannot make the new one.
        {noCreate, "создает новую базу", QStringLiteral("ALTER ROLE %1 CREATEDB;").arg(PgQuoteIdent(noCreate.Name())),
         noCreate.Name()},
    };
    for (const auto& c : cases) {
        dialogs_.Clear();
        if (c.named == owner)
            Exec(db_.Name(),
                 QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(PgQuoteIdent(db_.Name()), PgQuoteIdent(owner)));
        TRestoreSteps steps;
        EXPECT_FALSE(RestoreDatabase(AsAdministrator(c.login), db_.Name(), file_, false, steps));
        ASSERT_EQ(dialogs_.MessageTexts().size(), 1) << c.step;
        const QString refusal = dialogs_.MessageTexts().first();
        EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.step))) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(c.grant)) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(c.login.Name())) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(c.named)) << refusal.toStdString();
        EXPECT_EQ(Dump(db_.Name()), changed) << c.step;
        // Only a copy whose session is gone is one this restore left: the
        // server is shared with other tests, whose restores run meanwhile.
        EXPECT_EQ(Leftovers(), 0) << c.step;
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

// The machine speaks English (or nothing at all): the server's tools
// speak it too, the refusal does not.
class ScopedEnglishTools {
public:
    ScopedEnglishTools()
    {
        for (const char* name : kNames)
            saved_.append(qgetenv(name));
        qputenv("LC_ALL", "C");
        qputenv("LANG", "en_US.UTF-8");
        qputenv("LANGUAGE", "en");
        qputenv("LC_MESSAGES", "C");
    }
    ~ScopedEnglishTools()
    {
        for (int i = 0; i < saved_.size(); ++i)
            if (saved_[i].isNull())
                qunsetenv(kNames[i]);
            else
                qputenv(kNames[i], saved_[i]);
    }
    ScopedEnglishTools(const ScopedEnglishTools&) = delete;
    ScopedEnglishTools& operator=(const ScopedEnglishTools&) = delete;

private:
    static constexpr const char* kNames[] = {"LC_ALL", "LANG", "LANGUAGE", "LC_MESSAGES"};
    QList<QByteArray> saved_;
};

TEST_F(AdministratorBackupTest, a_cut_or_foreign_file_is_refused_in_russian_naming_it_whatever_the_machines_locale)
{
    const PgParams administrator = AsAdministrator(adminLogin_);
    const QByteArray whole = HisBackup();
    ASSERT_FALSE(whole.isEmpty());
    // His own database, which he may restore.
    const QString his = HisDatabase(adminLogin_, db_.Name() + QStringLiteral("_his"));
    Exec(his, QStringLiteral("CREATE TABLE kept (x int); INSERT INTO kept VALUES (7)"));
    const QString before = Dump(his);
    const QString notArchive = QStringLiteral("файл не является резервной копией базы данных");
    const QString cutShort = QStringLiteral("файл поврежден или обрезан: копия в нем неполная");
    const struct {
        const char* name;
        QByteArray bytes;
        QString reason;
    } cases[] = {
        {"Письмо.txt", QByteArray("Уважаемые коллеги!\n"), notArchive},
        {"Пустой.bak", QByteArray(), notArchive},
        {"Архив.zip", QByteArray("PK\x03\x04") + QByteArray(200, '\0'), notArchive},
        {"Начало.bak", whole.left(100), cutShort},
        {"Две трети.bak", whole.left(whole.size() * 2 / 3), cutShort},
        {"Без конца.bak", whole.left(whole.size() - 16), cutShort},
    };
    const ScopedEnglishTools english;
    for (const auto& c : cases) {
        const QString file = dir_.filePath(QString::fromUtf8(c.name));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        TRestoreSteps steps;
        try {
            RestoreDatabase(administrator, his, file, false, steps);
            ADD_FAILURE() << c.name << " restored";
        } catch (const Exception& e) {
            const QStringList lines = e.Message().split(u'\n');
            ASSERT_GE(lines.size(), 3) << e.Message().toStdString();
            EXPECT_EQ(lines[0], QStringLiteral("Не удалось восстановить базу %1 с файла %2:").arg(his, file));
            EXPECT_EQ(lines[1], c.reason) << c.name;
            // The tool's own words follow as the detail.
            EXPECT_TRUE(lines[2].startsWith(QStringLiteral("pg_restore: error:"))) << e.Message().toStdString();
        }
        EXPECT_TRUE(dialogs_.MessageTexts().isEmpty()) << c.name;
        EXPECT_EQ(Dump(his), before) << c.name;
        // Only a copy whose session is gone is one this restore left: the
        // server is shared with other tests, whose restores run meanwhile.
        EXPECT_EQ(Leftovers(), 0) << c.name;
    }
}

} // namespace
