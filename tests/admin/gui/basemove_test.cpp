/*
 * Drives the window that saves one database to a file and restores it over a local one, then looks
 * at the databases, the folders and the stored settings. Two test databases stand for the two
 * sides: db_ gets the table moved and local_ the table local_only, so a query tells whose contents
 * a database has. Choose starts the work from the menu, so the login runner, the window steps and
 * the message answers have to be in place before it. What a test wants from the open window is
 * read inside its step.
 */
#include "admin/gui/formbasemove.h"

#include "admin/backupremote.h"
#include "libmain/forms/passworddlg.h"
#include "libmain/settings/aliasfile.h"
#include "libmain/settings/programsettings.h"
#include "tests/admin/gui/admstart.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/modalsteps.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class BaseMoveWindow : public AdmStartTest {
protected:
    void SetUp() override
    {
        AdmStartTest::SetUp();
        UseAliasFile(dir_.filePath(QStringLiteral("Aliases.ini")));
        const PgParams server = TestDatabase::ServerParams();
        user_ = server.value(QStringLiteral("user"));
        QStringList entries;
        // The alias entries have the form key=value. The server's own dbname is left out because
        // local_'s name is added after the loop; with both, the alias would name two databases.
        // Empty values are skipped, so no entry ends in a bare equals sign.
        for (auto it = server.cbegin(); it != server.cend(); ++it)
            if (it.key() != QLatin1String("dbname") && !it.value().isEmpty())
                entries << it.key() + u'=' + it.value();
        entries << QStringLiteral("dbname=") + local_.Name();
        WriteAlias(QStringLiteral("Локальная"), entries);
        // Marks the old local contents: a replaced database has lost this table, a refused restore
        // leaves it with its one row.
        Local([](PgConnection& c) {
            c.Exec(QStringLiteral("CREATE TABLE local_only (x int); INSERT INTO local_only VALUES (1)"));
        });
        db_.Connection().Exec(QStringLiteral("CREATE TABLE moved (name text); INSERT INTO moved VALUES ('Иванов')"));
        // The option is global to the process, so its value is kept here for TearDown to put back.
        previousSelect_ = GlbOptions().GlbPasswordSelectUsers;
        // Plays the user at the login. The fixture's fields are read when the dialog runs, so a
        // test may change acceptLogin_ after SetUp, and what the dialog showed is kept for checks
        // after it has gone.
        SetModalRunnerFor<TPasswordDlg>([this](TPasswordDlg& dialog) {
            selectUsersDuringLogin_ = GlbOptions().GlbPasswordSelectUsers;
            loginCaption_ = dialog.windowTitle();
            if (!acceptLogin_)
                return int(QDialog::Rejected);
            dialog.SetAlias(QStringLiteral("Локальная"));
            dialog.SetName(user_);
            return int(QDialog::Accepted);
        });
        srv_ = dir_.filePath(QStringLiteral("srv"));
        local_dir_ = dir_.filePath(QStringLiteral("local"));
        EXPECT_TRUE(QDir().mkpath(srv_));
        EXPECT_TRUE(QDir().mkpath(local_dir_));
    }
    void TearDown() override
    {
        // The runner holds a pointer to this fixture, so it has to be taken out before the fixture
        // is destroyed.
        SetModalRunner(nullptr);
        GlbOptions().GlbPasswordSelectUsers = previousSelect_;
        AdmStartTest::TearDown();
        UseAliasFile(QString());
    }
    // A session of its own on the local database, closed after f.
    void Local(const std::function<void(PgConnection&)>& f)
    {
        // Local to the call on purpose: a session left open counts as somebody working on the
        // local database, and the restore is refused for that.
        PgConnection c;
        PgParams params = TestDatabase::ServerParams(local_.Name());
        c.Open(params);
        f(c);
    }
    QString LocalText(const QString& sql)
    {
        QString text;
        Local([&](PgConnection& c) { text = c.Exec(sql).TextAt(0, 0); });
        return text;
    }
    void Click(QPushButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }
    void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        TypeText(edit, text);
    }

    TestDatabase local_;
    QString user_;
    QString srv_;
    QString local_dir_;
    bool acceptLogin_ = true;
    bool previousSelect_ = false;
    // Starts as true, so an expectation of false can hold only after the login has run with the
    // option off.
    bool selectUsersDuringLogin_ = true;
    QString loginCaption_;
};

TEST_F(BaseMoveWindow, the_copy_asks_twice_then_replaces_the_local_database_and_deletes_both_files)
{
    Open();
    // Turned on so that both halves can be seen: off while the login runs, on again afterwards.
    GlbOptions().GlbPasswordSelectUsers = true;
    ModalSteps steps;
    steps.Then(QStringLiteral("FormBaseMove"), [&](QWidget* window) {
        // A failed ASSERT in a step leaves only the step; the test itself goes on after Choose.
        auto* form = qobject_cast<TFormBaseMove*>(window);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Копирование базы данных"));
        EXPECT_EQ(form->BtnOk()->text(), QStringLiteral("Перенести"));
        EXPECT_EQ(form->ELocalAlias()->text(), QStringLiteral("Локальная"));
        EXPECT_EQ(form->EFileName()->text(), DefaultBackupName(db_.Name(), Today().ToQDate()));
        EXPECT_TRUE(form->EDelServer()->isChecked());
        EXPECT_FALSE(form->EDelLocal()->isChecked());
        // A declined replacement changes nothing.
        Type(form->EServerBackup(), srv_);
        // Only the backup field was typed in; the folder field has to take the same path by
        // itself.
        EXPECT_EQ(form->EServerFolder()->text(), srv_);
        Type(form->ELocalBackup(), local_dir_);
        EXPECT_EQ(form->ELocalFolder()->text(), local_dir_);
        Click(form->BtnOk());
        // The first click ends with a No to the replacement, and by then no backup file may be
        // left in the folder.
        EXPECT_TRUE(QDir(srv_).isEmpty());
        form->EDelLocal()->setFocus();
        QTest::keyClick(form->EDelLocal(), Qt::Key_Space);
        EXPECT_TRUE(form->EDelLocal()->isChecked());
        form->resize(700, 360);
        Shot(*form, "gatehouse-basemove");
        Click(form->BtnOk());
    });
    steps.Start();
    // Answers are used up in the order queued: Yes and No for the first click, Yes and Yes for the
    // second. The closing message has no answer queued, which makes five messages in all.
    dialogs_.AnswerMessage(mrYes); // "Сохранить базу с сервера?"
    dialogs_.AnswerMessage(mrNo);  // the local database is not to be replaced
    dialogs_.AnswerMessage(mrYes);
    dialogs_.AnswerMessage(mrYes);
    Choose("NBaseMove");
    EXPECT_TRUE(steps.Finished());
    EXPECT_EQ(loginCaption_, QStringLiteral("Соединение с локальной базой"));
    EXPECT_FALSE(selectUsersDuringLogin_);
    EXPECT_TRUE(GlbOptions().GlbPasswordSelectUsers);
    const QStringList texts = dialogs_.MessageTexts();
    // Ends the test on a wrong count, because the indexes up to 4 used below would run past a
    // shorter list.
    ASSERT_EQ(texts.size(), 5) << texts.join(u'\n').toStdString();
    EXPECT_EQ(texts.at(1), QStringLiteral("База данных %1 (алиас Локальная) будет заменена копией базы %2. Продолжить?")
                               .arg(local_.Name(), db_.Name()));
    EXPECT_EQ(texts.at(4), QStringLiteral("Сохранение успешно закончено"));
    EXPECT_EQ(LocalText(QStringLiteral("SELECT name FROM moved")), QStringLiteral("Иванов"));
    // to_regclass gives NULL for a table that does not exist, so "t" means the old local contents
    // are gone.
    EXPECT_EQ(LocalText(QStringLiteral("SELECT to_regclass('local_only') IS NULL")), QStringLiteral("t"));
    EXPECT_TRUE(QDir(srv_).isEmpty());
    EXPECT_TRUE(QDir(local_dir_).isEmpty());
    EXPECT_EQ(ini_->ReadString(QStringLiteral("BaseMove"), QStringLiteral("Alias"), QString()),
              QStringLiteral("Локальная"));
    EXPECT_EQ(ini_->ReadString(QStringLiteral("BaseMove"), QStringLiteral("LocalBackup"), QString()), local_dir_);
    EXPECT_TRUE(ini_->ReadBool(QStringLiteral("BaseMove"), QStringLiteral("DelLocal"), false));
}

TEST_F(BaseMoveWindow, cancel_in_the_login_leaves_the_login_options_as_they_were)
{
    Open();
    // One value would not be enough: with true alone, code that simply switched the option on
    // after the login would pass as well.
    for (const bool before : {true, false}) {
        GlbOptions().GlbPasswordSelectUsers = before;
        acceptLogin_ = false;
        Choose("NBaseMove");
        EXPECT_FALSE(selectUsersDuringLogin_);
        EXPECT_EQ(GlbOptions().GlbPasswordSelectUsers, before);
    }
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty());
}

TEST_F(BaseMoveWindow, with_one_folder_for_both_sides_nothing_is_copied_and_a_refused_restore_keeps_the_file)
{
    Open();
    // All four paths are the same folder, so the saved file and its local copy would be one and
    // the same file. DelServer is not written, yet its box is expected to be ticked.
    ini_->WriteString(QStringLiteral("BaseMove"), QStringLiteral("ServerBackup"), srv_);
    ini_->WriteString(QStringLiteral("BaseMove"), QStringLiteral("ServerFolder"), srv_);
    ini_->WriteString(QStringLiteral("BaseMove"), QStringLiteral("LocalBackup"), srv_);
    ini_->WriteString(QStringLiteral("BaseMove"), QStringLiteral("LocalFolder"), srv_);
    ini_->WriteBool(QStringLiteral("BaseMove"), QStringLiteral("DelLocal"), true);
    // Someone works on the local database: the restore is refused.
    PgConnection someone;
    // Stays open to the end of the test. It is the reason for the refusal, and its own query at
    // the end shows that the local table was left alone.
    someone.Open(TestDatabase::ServerParams(local_.Name()));
    QStringList statuses;
    ModalSteps steps;
    steps.Then(QStringLiteral("FormBaseMove"), [&](QWidget* window) {
        auto* form = qobject_cast<TFormBaseMove*>(window);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->EDelServer()->isChecked());
        EXPECT_TRUE(form->EDelLocal()->isChecked());
        Click(form->BtnOk());
        // Taken while the window still exists. The refusal ends the work at the restoring stage,
        // so the text names the local database and the file it was to be read from.
        statuses << form->StatusBar()->text();
        EXPECT_TRUE(form->isVisible());
        Click(form->BtnCancel());
    });
    steps.Start();
    // Yes to the saving and Yes to the replacement, then No to the question the open session
    // brings up, which is therefore the message at index 2.
    dialogs_.AnswerMessage(mrYes);
    dialogs_.AnswerMessage(mrYes);
    dialogs_.AnswerMessage(mrNo); // "Кто-то работает на этой базе. Посмотрим?"
    Choose("NBaseMove");
    EXPECT_TRUE(steps.Finished());
    EXPECT_EQ(dialogs_.MessageTexts().value(2), QStringLiteral("Кто-то работает на этой базе. Посмотрим?"));
    EXPECT_EQ(statuses, QStringList{QStringLiteral("Восстанавливаем %1 из %2")
                                        .arg(local_.Name(),
                                             JoinBackupPath(srv_, DefaultBackupName(db_.Name(), Today().ToQDate())))});
    // The one file stays: neither copied over itself nor deleted.
    EXPECT_EQ(QDir(srv_).entryList(QDir::Files), QStringList{DefaultBackupName(db_.Name(), Today().ToQDate())});
    EXPECT_EQ(someone.Exec(QStringLiteral("SELECT count(*) FROM local_only")).TextAt(0, 0), QStringLiteral("1"));
}

} // namespace
