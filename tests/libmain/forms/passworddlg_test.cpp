/*
 * Runs the login from the settings and alias files, through the password dialog, to a connected
 * and registered user on a real PostgreSQL test database. The dialog never runs modally: the
 * fixture's runner records what it proposed and answers from a queue, which a test must fill
 * before it starts the login. Login settles the alias and user name, Connect opens the database,
 * and Run does both and offers the dialog again after a failed connection. Settings, aliases,
 * hooks and the current database are process-wide, so they are redirected before each test and put
 * back after it.
 */
#include "libmain/forms/passworddlg.h"

#include "libmain/arm/customarm.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/schema.h"
#include "libmain/forms/loginservices.h"
#include "libmain/records/fielddecl.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/fldsrec.h"
#include "libmain/settings/aliasfile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/update/versioncheck.h"
#include "platform/inifile.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/russianlocale.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testrole.h"

#include <QAtomicInt>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Counts the roles made by this process. Together with the process id it keeps role names unique,
// which matters because roles belong to the whole server and not to one database.
QAtomicInt g_roles;

// How the test answers the login dialog; the dialog is never run modally.
struct DialogAnswer {
    // False cancels the dialog, and the other fields are then ignored.
    bool ok = true;
    QString name;
    QString password;
    QString alias; // empty: keep the alias the dialog shows
};

// Holds a temporary folder for the settings and alias files, a test database, and the queues
// through which a test scripts the dialog and reads back what it showed.
class LoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // Lets go of settings still held from before, ahead of the change of file.
        FreeProgramSettings();
        UseProgramSettingsFile(dir_.filePath(QStringLiteral("wagebook.ini")));
        UseAliasFile(dir_.filePath(QStringLiteral("Aliases.ini")));
        InstallLoginServices();
        // Makes the private server's alias lead to the test database, so no private server is
        // needed.
        previousSource_ = SetLocalServerSource([this] { return db_.Params(); });
        // Only notes the path it was given; updateAnswer_ decides whether the program believes
        // that a new copy has started.
        SetSelfUpdater([this](const QString& master, const QString&) {
            updates_ << master;
            return updateAnswer_;
        });
        database_ = std::make_unique<TLwDatabase>();
        database_->SetDatabaseName(QStringLiteral("Database"));
        database_->UsrExist = true;
        previousDb_ = SetCurDatabase(database_.get());
        GlbOptions() = TGlbOptions();
        SetModalRunnerFor<TPasswordDlg>([this](TPasswordDlg& dlg) {
            // Recorded before the answer is filled in, so shown_ holds what the dialog proposed
            // and not what the test typed.
            shown_.append(DialogSeen{dlg.Name(), dlg.AliasVisible(), dlg.Alias(), NameItems(dlg)});
            // An empty queue means the test expected no dialog. It is reported as a failure and
            // cancelled, since taking an answer from an empty list is not allowed.
            if (answers_.isEmpty()) {
                ADD_FAILURE() << "login dialog shown unexpectedly";
                return int(QDialog::Rejected);
            }
            DialogAnswer a = answers_.takeFirst();
            if (!a.ok)
                return int(QDialog::Rejected);
            dlg.SetName(a.name);
            dlg.findChild<QLineEdit*>(QStringLiteral("EPassword"))->setText(a.password);
            if (!a.alias.isEmpty())
                dlg.SetAlias(a.alias);
            // The result is read back from the dialog rather than assumed, so the dialog's own OK
            // handling decides.
            dlg.OkClick();
            return dlg.result();
        });
    }
    void TearDown() override
    {
        // The runner and the updater capture this fixture, so they are removed before it goes
        // away.
        SetModalRunner(nullptr);
        SetSelfUpdater(nullptr);
        SetLocalServerSource(previousSource_);
        // The connection is closed while the arm and the current-database pointer are still in
        // place; both are reset afterwards.
        if (database_->Connected())
            database_->Close();
        arm_.reset();
        // The global pointer is moved back before the object it points to is deleted.
        SetCurDatabase(previousDb_);
        database_.reset();
        FreeProgramSettings();
        UseProgramSettingsFile(QString());
        UseAliasFile(QString());
        GlbOptions() = TGlbOptions();
        // These globals are emptied so that no service or hook of this test reaches the next one.
        ArmServices() = TArmServices();
        LoginWindows() = TLoginWindows();
        SetAliasResolver(nullptr);
        TLwDatabase::IniDataBinder = nullptr;
        SetFtpUpdateSettingsSource(nullptr);
    }

    // The entries of the name box in display order, which is the order the recent users are
    // offered in.
    static QStringList NameItems(TPasswordDlg& dlg)
    {
        auto* box = dlg.findChild<QComboBox*>(QStringLiteral("EName"));
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }

    TCustomArm& MakeArm(const QStringList& switches = {})
    {
        // The old arm is destroyed first. Assigning straight away would build the new one while
        // the old one still existed.
        arm_.reset();
        // The program name takes the first place, as on a command line, and the switches follow
        // it.
        arm_ = std::make_unique<TCustomArm>(QStringList{QStringLiteral("wagebook")} + switches);
        arm_->SetCurrent();
        return *arm_;
    }

    // An alias of the test database over its socket (a trusted login).
    void WriteTestAlias(const QString& name, const QStringList& extra = {})
    {
        // Copies only host, port and dbname, so the user comes from the dialog, the remembered
        // names or extra. A password entry in extra makes the login show the dialog; without one,
        // a test with a remembered user logs in silently.
        PgParams p = db_.Params();
        QStringList params{QStringLiteral("host=") + p.value(QStringLiteral("host")),
                           QStringLiteral("port=") + p.value(QStringLiteral("port")),
                           QStringLiteral("dbname=") + p.value(QStringLiteral("dbname"))};
        WriteAlias(name, params + extra);
    }

    QString NewRole(const QString& options = QStringLiteral("LOGIN"))
    {
        const QString name = QStringLiteral("lwt_login_%1_%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(g_roles.fetchAndAddOrdered(1));
        // A role name cannot be passed as a query parameter, so it is quoted as an identifier. The
        // options go in as written and may carry a PASSWORD clause.
        db_.Connection().Exec(QStringLiteral("CREATE ROLE %1 %2").arg(PgQuoteIdent(name), options));
        TestRole::GrantSuiteUsers(db_.Connection(), name);
        // Noted only once the role exists; the destructor drops the roles listed here.
        roles_ << name;
        return name;
    }
    // Ties a user code to a role name. Tests read the code back as UsrCode after connecting, which
    // shows that the login found this row.
    void Register(int code, const QString& name)
    {
        db_.Connection().ExecParams(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName) VALUES ($1, $2)"),
                                    {code, name});
    }

    // Opens the same file that SetUp gave to the program, so a test can prepare settings before a
    // start and read them after it.
    IniFile Settings() const { return IniFile(dir_.filePath(QStringLiteral("wagebook.ini"))); }

    // The one message of a failed connection: the system's own words as an
    // error, what the server or the client library said as its detail.
    void ExpectNoConnectionMessage(const QString& alias)
    {
        // Stops this helper before Calls()[0] is touched if nothing was shown, and also rejects a
        // second message.
        ASSERT_EQ(dialogs_.Calls().size(), 1);
        EXPECT_EQ(dialogs_.Calls()[0].text, QStringLiteral("Нет связи с базой ") + alias);
        EXPECT_EQ(dialogs_.Calls()[0].type, TMsgDlgType::Error);
        EXPECT_FALSE(dialogs_.Calls()[0].detail.isEmpty());
    }

    // Every file in the folder that holds text.
    QStringList FilesContaining(const QString& text) const
    {
        QStringList found;
        // Hidden files and subfolders are included, so a stray copy anywhere under the folder is
        // found. Files that cannot be opened are skipped.
        QDirIterator it(dir_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = f.readAll();
                if (bytes.contains(text.toUtf8()) || bytes.contains(text.toLatin1()))
                    found << f.fileName();
            }
        }
        return found;
    }

    // Copies of the values, since the dialog's fields change as soon as the answer is typed in.
    struct DialogSeen {
        QString name;
        bool aliasVisible;
        QString alias;
        QStringList names;
    };

    QTemporaryDir dir_;
    TestDatabase db_;
    RecordingDialogs dialogs_;
    // Declared after dialogs_, which it refers to, and therefore destroyed before it.
    ScopedDialogs scoped_{dialogs_};
    std::unique_ptr<TLwDatabase> database_;
    TLwDatabase* previousDb_ = nullptr;
    std::unique_ptr<TCustomArm> arm_;
    TLocalServerSource previousSource_;
    // Used up from the front, one answer for each dialog shown.
    QList<DialogAnswer> answers_;
    QList<DialogSeen> shown_;
    QStringList updates_;
    bool updateAnswer_ = false;
    QStringList roles_;

public:
    // Roles outlive the test database, so they are dropped by name over a separate administrative
    // connection. The try block sits inside the loop: one failed drop does not stop the others,
    // and no exception leaves the destructor.
    ~LoginTest() override
    {
        for (const QString& role : roles_) {
            try {
                PgConnection admin;
                admin.Open(TestDatabase::ServerParams());
                admin.Exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(PgQuoteIdent(role)));
            } catch (...) {
            }
        }
    }
};

TEST_F(LoginTest, the_private_server_alias_logs_in_silently_as_its_superuser_registered_as_user_one)
{
    // A first run: no settings file, the alias file with its first-run alias.
    WriteAlias(QString::fromLatin1(kFirstRunAlias), FirstRunAliasParams());
    ASSERT_TRUE(AliasExists(QString::fromLatin1(kFirstRunAlias)));
    Settings().WriteString(QStringLiteral("Aliases"), QStringLiteral("MainDB"), QString::fromLatin1(kFirstRunAlias));
    // Remembered names that must play no part: the login name has to come from the private server.
    Settings().WriteString(QStringLiteral("boot"), QStringLiteral("shuser"), QStringLiteral("someone,else"));
    // Empties the user table so that the server's user is registered as the first one, with the
    // code 1 expected below.
    db_.Connection().Exec(QStringLiteral("DELETE FROM UsrList"));
    ASSERT_TRUE(RegisterFirstUser(db_.Connection(), TestDatabase::ServerParams().value(QStringLiteral("user"))));

    TCustomArm& arm = MakeArm();
    ASSERT_TRUE(arm.Login());
    EXPECT_TRUE(shown_.isEmpty());
    EXPECT_EQ(database_->LoginName(), TestDatabase::ServerParams().value(QStringLiteral("user")));
    ASSERT_TRUE(arm.Connect()) << dialogs_.MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(database_->UsrCode, 1);
    EXPECT_TRUE(database_->IsAdmin);
}

TEST_F(LoginTest, a_start_on_the_private_server_resolves_its_alias_once)
{
    WriteAlias(QString::fromLatin1(kFirstRunAlias), FirstRunAliasParams());
    Settings().WriteString(QStringLiteral("Aliases"), QStringLiteral("MainDB"), QString::fromLatin1(kFirstRunAlias));
    db_.Connection().Exec(QStringLiteral("DELETE FROM UsrList"));
    ASSERT_TRUE(RegisterFirstUser(db_.Connection(), TestDatabase::ServerParams().value(QStringLiteral("user"))));
    int resolved = 0;
    // Replaces the fixture's source with one that also counts its calls.
    SetLocalServerSource([this, &resolved] {
        ++resolved;
        return db_.Params();
    });

    TCustomArm& arm = MakeArm();
    ASSERT_TRUE(arm.Login());
    ASSERT_TRUE(arm.Connect()) << dialogs_.MessageTexts().join(u'\n').toStdString();
    // Covers Login and Connect together, so Connect has to use what Login resolved instead of
    // asking again.
    EXPECT_EQ(resolved, 1);
    EXPECT_EQ(database_->UsrCode, 1);
}

TEST_F(LoginTest, dialog_with_alias_field_connects_a_registered_user_and_remembers_recent_users)
{
    const QString a = NewRole();
    const QString b = NewRole();
    Register(11, a);
    Register(12, b);
    WriteTestAlias(QStringLiteral("Бухгалтерия"));
    IniFile ini = Settings();
    // These two settings bring up the alias field and the list of recent names, without any
    // command-line switch.
    ini.WriteString(QStringLiteral("Aliases"), QStringLiteral("GlbPasswordWithAlias"), QStringLiteral("1"));
    ini.WriteString(QStringLiteral("Aliases"), QStringLiteral("GlbPasswordSelectUsers"), QStringLiteral("1"));
    ini.WriteString(QStringLiteral("Aliases"), QStringLiteral("MainDB"), QStringLiteral("Бухгалтерия"));
    // The first name is the one proposed, so a is expected in the dialog although b is then typed.
    ini.WriteString(QStringLiteral("boot"), QStringLiteral("shuser"), a + u',' + b);
    const QString password = QStringLiteral("Секрет-пароль-42");
    answers_ << DialogAnswer{true, b, password, {}};

    TCustomArm& arm = MakeArm();
    ASSERT_TRUE(arm.Login());
    ASSERT_EQ(shown_.size(), 1);
    EXPECT_EQ(shown_[0].name, a);
    EXPECT_TRUE(shown_[0].aliasVisible);
    EXPECT_EQ(shown_[0].alias, QStringLiteral("Бухгалтерия"));
    EXPECT_EQ(shown_[0].names, (QStringList{a, b}));
    EXPECT_EQ(database_->LoginName(), b);
    EXPECT_EQ(database_->AliasName(), QStringLiteral("Бухгалтерия"));
    ASSERT_TRUE(arm.Connect()) << dialogs_.MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(database_->UsrCode, 12);
    // The start is not made through Run here, so the test marks the program as started itself
    // before finishing it.
    arm.Started = true;
    arm.Finish();

    // The user who logged in moves to the front: a,b becomes b,a, with nobody lost or doubled.
    EXPECT_EQ(ini.ReadString(QStringLiteral("boot"), QStringLiteral("shuser"), QString()), b + u',' + a);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Aliases"), QStringLiteral("MainDB"), QString()),
              QStringLiteral("Бухгалтерия"));
    // The typed password must not reach any file in the folder, the settings and alias files
    // included.
    EXPECT_TRUE(FilesContaining(password).isEmpty()) << FilesContaining(password).join(u' ').toStdString();
    // Nor in the settings table that mirrors the file.
    EXPECT_EQ(
        db_.Connection()
            .ExecParams(QStringLiteral("SELECT count(*)::int FROM LwSqlIniFile WHERE Value COLLATE \"C.utf8\" LIKE $1"),
                        {u'%' + password + u'%'})
            .ValueAt(0, 0)
            .toInt(),
        0);

    // The next run proposes the last user first.
    database_->Close();
    // Drops the settings held in memory, so the next login has to take the names from the file.
    FreeProgramSettings();
    // Cancelling is enough, because the proposed name is recorded before the answer is used.
    answers_ << DialogAnswer{false, {}, {}, {}};
    EXPECT_FALSE(MakeArm().Login());
    ASSERT_EQ(shown_.size(), 2);
    EXPECT_EQ(shown_[1].name, b);
}

TEST_F(LoginTest, cancelling_the_dialog_ends_the_login)
{
    // The password entry is what makes the dialog appear.
    WriteTestAlias(QStringLiteral("Pw"), {QStringLiteral("password=x")});
    Settings().WriteString(QStringLiteral("Aliases"), QStringLiteral("MainDB"), QStringLiteral("Pw"));
    answers_ << DialogAnswer{false, {}, {}, {}};
    EXPECT_FALSE(MakeArm().Login());
    EXPECT_EQ(shown_.size(), 1);
    // Neither the switch nor the setting asked for the alias field, so it stays hidden.
    EXPECT_FALSE(shown_[0].aliasVisible);
}

TEST_F(LoginTest, an_alias_typed_in_the_dialog_must_exist)
{
    WriteTestAlias(QStringLiteral("Есть"));
    // The switch makes the dialog offer the alias field, into which a name with no alias behind it
    // is then typed.
    MakeArm({QStringLiteral("/Alias")});
    answers_ << DialogAnswer{true, QStringLiteral("x"), QString(), QStringLiteral("Нету")};
    EXPECT_FALSE(arm_->Login());
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Нет алиаса: Нету")});
}

TEST_F(LoginTest, a_wrong_password_is_refused_by_the_server_and_ends_the_start)
{
    const QString role = NewRole(QStringLiteral("LOGIN PASSWORD 'right-one'"));
    Register(21, role);
    // This role alone must give its password on the test server.
    PgConnection& admin = db_.Connection();
    // The server itself says where its access rules are kept. The original bytes are read here so
    // that they can be written back at the end.
    const QString hbaPath = admin.Exec(QStringLiteral("SELECT current_setting('hba_file')")).ValueAt(0, 0).toString();
    QFile hba(hbaPath);
    ASSERT_TRUE(hba.open(QIODevice::ReadOnly));
    const QByteArray original = hba.readAll();
    hba.close();
    // Demands a password from this one role, and only over the local socket, which is how the test
    // alias connects.
    const QByteArray line = QStringLiteral("local all %1 scram-sha-256\n").arg(role).toUtf8();
    // The server reads the rules again only when told to, hence the reload after each write. The
    // administrative connection is already open, so the new rule does not affect it.
    auto writeHba = [&](const QByteArray& text) {
        QFile f(hbaPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        admin.Exec(QStringLiteral("SELECT pg_reload_conf()"));
    };
    // PostgreSQL applies the first rule that matches, so the new line has to stand before the
    // original ones; other roles fall through to those.
    writeHba(line + original);

    // Makes the dialog appear; the login itself goes by the typed password, as the second answer
    // shows.
    WriteTestAlias(QStringLiteral("Pw"), {QStringLiteral("password=placeholder")});
    Settings().WriteString(QStringLiteral("Aliases"), QStringLiteral("MainDB"), QStringLiteral("Pw"));
    // The refusal is shown, then the login is offered again, with the alias.
    answers_ << DialogAnswer{true, role, QStringLiteral("wrong"), {}}
             << DialogAnswer{true, role, QStringLiteral("right-one"), {}};
    // Run goes round twice: the wrong password gives one message and a second dialog, and the
    // right one then connects.
    EXPECT_TRUE(MakeArm().Run()) << dialogs_.MessageTexts().join(u'\n').toStdString();
    ExpectNoConnectionMessage(QStringLiteral("Pw"));
    ASSERT_EQ(shown_.size(), 2);
    // The alias field was not asked for at the start; the repeated dialog shows it so that the
    // user can also change the database.
    EXPECT_TRUE(shown_[1].aliasVisible);
    EXPECT_EQ(shown_[1].name, role);
    EXPECT_EQ(shown_[1].alias, QStringLiteral("Pw"));
    EXPECT_TRUE(database_->Connected());
    EXPECT_EQ(database_->UsrCode, 21);
    // Puts the server's own rules back.
    writeHba(original);
}

// An alias whose server cannot be reached: a socket folder with no server.
void WriteUnreachableAlias(const QString& name, const QString& folder)
{
    // The host is a folder path, which the client library takes as the place of a Unix socket. No
    // socket lies there, so the attempt fails, and the timeout keeps any wait short.
    WriteAlias(name, {QStringLiteral("host=") + folder, QStringLiteral("port=1"), QStringLiteral("dbname=none"),
                      QStringLiteral("connect_timeout=2")});
}

TEST_F(LoginTest, an_unreachable_alias_chosen_with_the_alias_switch_is_not_kept_and_the_login_is_offered_again)
{
    const QString role = NewRole();
    Register(31, role);
    WriteTestAlias(QStringLiteral("Бухгалтерия"));
    WriteUnreachableAlias(QStringLiteral("Филиал"), dir_.path());
    Settings().WriteString(QStringLiteral("Aliases"), QStringLiteral("MainDB"), QStringLiteral("Бухгалтерия"));
    Settings().WriteString(QStringLiteral("boot"), QStringLiteral("shuser"), role);

    // Gives up after the failure: the previous main database stays.
    answers_ << DialogAnswer{true, role, QString(), QStringLiteral("Филиал")} << DialogAnswer{false, {}, {}, {}};
    // Run fails only because the second dialog is cancelled; the failed connection alone just
    // brings the dialog back.
    EXPECT_FALSE(MakeArm({QStringLiteral("/Alias")}).Run());
    ExpectNoConnectionMessage(QStringLiteral("Филиал"));
    ASSERT_EQ(shown_.size(), 2);
    EXPECT_TRUE(shown_[1].aliasVisible);
    // The repeated dialog keeps the alias that failed, not the one stored in the settings.
    EXPECT_EQ(shown_[1].alias, QStringLiteral("Филиал"));
    EXPECT_EQ(Settings().ReadString(QStringLiteral("Aliases"), QStringLiteral("MainDB"), QString()),
              QStringLiteral("Бухгалтерия"));

    // Chooses a reachable alias in the second dialog: that one is kept.
    database_->Close();
    // The same database object serves the second start, so its connection and login name are
    // cleared along with the held settings, to begin as a fresh program would.
    database_->SetLoginName(QString());
    FreeProgramSettings();
    dialogs_.Clear();
    // Emptied so that the count of 2 below covers the second start alone.
    shown_.clear();
    answers_ << DialogAnswer{true, role, QString(), QStringLiteral("Филиал")}
             << DialogAnswer{true, role, QString(), QStringLiteral("Бухгалтерия")};
    EXPECT_TRUE(MakeArm({QStringLiteral("/Alias")}).Run()) << dialogs_.MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(shown_.size(), 2);
    EXPECT_EQ(database_->UsrCode, 31);
    EXPECT_EQ(Settings().ReadString(QStringLiteral("Aliases"), QStringLiteral("MainDB"), QString()),
              QStringLiteral("Бухгалтерия"));
}

TEST_F(LoginTest, under_the_russian_locale_a_failed_connection_is_told_in_russian_down_to_its_detail)
{
    // Set up before the connection is tried, because the failure text is put into words at that
    // moment.
    ScopedRussianLocale russian;
    WriteUnreachableAlias(QStringLiteral("Филиал"), dir_.path());
    Settings().WriteString(QStringLiteral("Aliases"), QStringLiteral("MainDB"), QStringLiteral("Филиал"));
    // With a remembered user and an alias without a password, the first attempt needs no answer,
    // so one cancel is enough for the whole run.
    Settings().WriteString(QStringLiteral("boot"), QStringLiteral("shuser"), QStringLiteral("ivanov"));
    // The private-server-like alias logs in without the dialog; after the
    // failure the dialog is offered, and the user gives up.
    answers_ << DialogAnswer{false, {}, {}, {}};
    EXPECT_FALSE(MakeArm().Run());
    ASSERT_EQ(dialogs_.Calls().size(), 1);
    const DialogCall& shown = dialogs_.Calls()[0];
    EXPECT_EQ(shown.text, QStringLiteral("Нет связи с базой Филиал"));
    EXPECT_EQ(shown.type, TMsgDlgType::Error);
    // The client library's own words, in its Russian translation.
    EXPECT_TRUE(shown.detail.contains(QRegularExpression(QStringLiteral("[а-яА-Я]{3,}"))))
        << shown.detail.toStdString();
}

TEST_F(LoginTest, the_dialog_proposes_the_aliases_own_user_when_nobody_logged_in_before)
{
    // No recent user is stored, so the alias's own user entry is the only source for the proposed
    // name.
    WriteTestAlias(QStringLiteral("Central"), {QStringLiteral("user=lwadmin"), QStringLiteral("password=x")});
    Settings().WriteString(QStringLiteral("Aliases"), QStringLiteral("MainDB"), QStringLiteral("Central"));
    answers_ << DialogAnswer{false, {}, {}, {}};
    EXPECT_FALSE(MakeArm().Login());
    ASSERT_EQ(shown_.size(), 1);
    EXPECT_EQ(shown_[0].name, QStringLiteral("lwadmin"));
}

TEST_F(LoginTest, the_fields_show_whole_names_and_a_name_without_a_list_has_no_empty_arrow)
{
    WriteTestAlias(QStringLiteral("Бухгалтерия"));
    // Built and shown directly, without the runner, since only the layout is being measured.
    TPasswordDlg dlg;
    dlg.SetAliasVisible(true);
    dlg.SetAlias(QStringLiteral("Бухгалтерия"));
    dlg.SetName(QStringLiteral("Иванова-Петрова"));
    dlg.show();
    QLineEdit* alias = dlg.findChild<QComboBox*>(QStringLiteral("EAlias"))->lineEdit();
    // The field must hold the whole alias name in its own font with 8 pixels to spare.
    EXPECT_GE(alias->width(), alias->fontMetrics().horizontalAdvance(QStringLiteral("Бухгалтерия")) + 8);
    auto* name = dlg.findChild<QComboBox*>(QStringLiteral("EName"));
    // No names were supplied, so the edit line has to fill the box to within 8 pixels, which
    // leaves no room for a drop-down arrow.
    EXPECT_GE(name->lineEdit()->width(), name->width() - 8);
}

TEST_F(LoginTest, records_kept_in_the_settings_read_them_at_the_login)
{
    auto* rec = new TFldsRec;
    rec->SetTableName(QStringLiteral("PayParams"));
    TFldRec* months = CreateFldRec(rec, ftInteger, QStringLiteral("Months"));
    // Puts the record into the process-wide collection that the login fills from the settings
    // file.
    IniRecs().Add(rec);
    WriteTestAlias(QStringLiteral("A"));
    Settings().WriteString(QStringLiteral("Aliases"), QStringLiteral("MainDB"), QStringLiteral("A"));
    Settings().WriteString(QStringLiteral("PayParams"), QStringLiteral("Months"), QStringLiteral("7"));
    // Zero before the login, so the 7 read afterwards can only have come from the file.
    EXPECT_EQ(months->GetAsInteger(), 0);
    ASSERT_TRUE(MakeArm().Login());
    EXPECT_EQ(months->GetAsInteger(), 7);
    // The records are still registered at this point, which lets the next check show that they no
    // longer point at the freed settings.
    FreeProgramSettings();
    EXPECT_EQ(IniRecs().GetIniFile(), nullptr);
    // The collection is shared by the process, so the record is taken out again before other tests
    // run.
    IniRecs().Clear();
}

TEST_F(LoginTest, self_update_runs_from_the_local_key_unless_switched_off)
{
    WriteTestAlias(QStringLiteral("A"));
    IniFile ini = Settings();
    ini.WriteString(QStringLiteral("Aliases"), QStringLiteral("MainDB"), QStringLiteral("A"));
    // The surrounding blanks are deliberate: the updater must be handed the trimmed path.
    ini.WriteString(QStringLiteral("boot"), QStringLiteral("UpdateFromFile"),
                    QStringLiteral("  /srv/master/wagebook "));

    // With the switch the login goes through and the updater is not called at all.
    EXPECT_TRUE(MakeArm({QStringLiteral("/NotUpdate")}).Login());
    EXPECT_TRUE(updates_.isEmpty());

    FreeProgramSettings();
    updateAnswer_ = true; // the new copy was started: this instance ends
    EXPECT_FALSE(MakeArm().Login());
    EXPECT_EQ(updates_, QStringList{QStringLiteral("/srv/master/wagebook")});
}

TEST_F(LoginTest, the_alias_field_toggles_with_alt_a_and_the_name_is_locked_for_programs_that_ask)
{
    // A static setting that affects later dialogs too; it is switched on before the dialog is
    // built and switched off again at the end.
    TPasswordDlg::LockName = true;
    TPasswordDlg dlg;
    dlg.SetAliasVisible(false);
    dlg.SetName(QStringLiteral("ivanov"));
    dlg.show();
    EXPECT_FALSE(dlg.findChild<QComboBox*>(QStringLiteral("EName"))->isEnabled());
    // The button follows the alias field: hidden with it now, and no longer hidden once Alt+A has
    // brought the field up.
    EXPECT_TRUE(dlg.findChild<QToolButton*>(QStringLiteral("BtnEdit"))->isHidden());
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_A, Qt::AltModifier);
    // Sent straight to the dialog, so the result does not depend on which widget has the focus.
    QCoreApplication::sendEvent(&dlg, &alt);
    EXPECT_TRUE(dlg.AliasVisible());
    EXPECT_FALSE(dlg.findChild<QToolButton*>(QStringLiteral("BtnEdit"))->isHidden());
    TPasswordDlg::LockName = false;
}

} // namespace
