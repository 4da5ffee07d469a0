/*
 * Exercises backup and restore end to end on a live PostgreSQL server: a test archives the
 * fixture's database into file_, usually changes the data, restores, and compares text dumps taken
 * before and after. A cancelled or declined run returns false, while a damaged archive or a
 * refused swap throws. Restores load into a separate lw_restore_ copy that is then swapped in by
 * renaming, so a failure at any earlier point has to leave the target as it was. Questions go to
 * dialogs_, whose answers are queued before the call that asks.
 */
#include "tests/admin/backupfixture.h"

#include "platform/exception.h"
#include "platform/pg/pgerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

namespace {

TEST_F(BackupTest, a_backup_of_three_months_restores_into_an_empty_database_equal_to_the_original)
{
    ASSERT_TRUE(BackupDatabase(Server(), db_.Name(), file_, true));
    // With true as the last argument the backup asks before it overwrites; file_ does not exist
    // yet, so no question may appear.
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty());
    // The server's own restore tool reads the archive.
    QProcess list;
    list.start(PgToolPath(QStringLiteral("pg_restore")), {QStringLiteral("--list"), file_});
    // -1 waits without a time limit. A tool that could not be started gives false here, so the
    // exit code below is read only from a finished run.
    ASSERT_TRUE(list.waitForFinished(-1));
    EXPECT_EQ(list.exitCode(), 0);
    // PostgreSQL folds unquoted names to lower case, so the table written as ZpRez elsewhere is
    // listed as zprez.
    EXPECT_TRUE(QString::fromUtf8(list.readAllStandardOutput()).contains(QStringLiteral("TABLE DATA public zprez")));
    // The mask drops the owner's bits and keeps two: the archive holds the whole database, so
    // neither the group nor others may read it.
    EXPECT_EQ(QFile(file_).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

    const QString empty = EmptyDatabase(db_.Name() + QStringLiteral("_empty"));
    ASSERT_TRUE(Restore(empty));
    EXPECT_EQ(Dump(empty), Dump(db_.Name()));
    // Two empty dumps would also be equal; the fixed row count proves that data really travelled.
    EXPECT_EQ(Scalar(empty, QStringLiteral("SELECT count(*) FROM ZpRez")), QStringLiteral("360"));
    EXPECT_EQ(Leftovers(), 0);
}

TEST_F(BackupTest, a_restore_brings_back_every_table_as_it_was_backed_up)
{
    ASSERT_TRUE(BackupDatabase(Server(), db_.Name(), file_, false));
    const QString before = Dump(db_.Name());
    ChangeEverything();
    // Proves that the change shows in the dump. Without it the comparison after the restore would
    // pass even if the restore did nothing.
    ASSERT_NE(Dump(db_.Name()), before);
    ASSERT_TRUE(Restore(db_.Name()));
    EXPECT_EQ(Dump(db_.Name()), before);
    EXPECT_EQ(Leftovers(), 0);
}

TEST_F(BackupTest, a_restore_cancelled_at_ten_random_moments_leaves_the_database_untouched)
{
    ASSERT_TRUE(BackupDatabase(Server(), db_.Name(), file_, false));
    ChangeEverything();
    // The reference is the state after the changes, not the archived one: a cancelled restore must
    // keep what was done since the backup.
    const QString changed = Dump(db_.Name());
    // How many progress lines a whole restore writes: the moments are
    // counted in them, not in time, so the machine's speed moves none.
    int lines = 0;
    // The counting restore goes to a separate database, because a completed restore into db_ would
    // undo the changes that the loop checks for.
    const QString probe = EmptyDatabase(db_.Name() + QStringLiteral("_probe"));
    TRestoreSteps counting;
    // The comma operator counts the line and then returns true, which lets the restore go on;
    // false would cancel it.
    counting.Progress = [&lines](const QString&) { return ++lines, true; };
    ASSERT_TRUE(Restore(probe, counting));
    ASSERT_GT(lines, 20);
    // The fixed seed draws the same sequence in each run, so a failing moment can be repeated as
    // long as the line count stays the same.
    QRandomGenerator random(20240315);
    for (int moment = 0; moment < 10; ++moment) {
        // bounded(lines) yields 0 to lines - 1, so stopAt runs from 1 to lines, and the last line
        // counted can be drawn too.
        const int stopAt = 1 + random.bounded(lines);
        int seen = 0;
        TRestoreSteps steps;
        // Returns true for the first stopAt - 1 lines and false from then on: with stopAt 3, lines
        // one and two pass and the third cancels.
        steps.Progress = [&seen, stopAt](const QString&) { return ++seen < stopAt; };
        EXPECT_FALSE(Restore(db_.Name(), steps)) << "stopped at line " << stopAt << " of " << lines;
        EXPECT_EQ(Dump(db_.Name()), changed) << "stopped at line " << stopAt;
        EXPECT_EQ(Leftovers(), 0) << "stopped at line " << stopAt;
    }
}

TEST_F(BackupTest, a_broken_archive_is_refused_naming_the_file_and_leaves_the_database_untouched)
{
    ASSERT_TRUE(BackupDatabase(Server(), db_.Name(), file_, false));
    ChangeEverything();
    const QString changed = Dump(db_.Name());
    QFile archive(file_);
    ASSERT_TRUE(archive.open(QIODevice::ReadWrite));
    // Multiplies before dividing, since 2 / 3 alone is 0 in integers: 1000 bytes become 666. The
    // start of the archive survives, so the file still looks like one and fails for its missing
    // end.
    ASSERT_TRUE(archive.resize(archive.size() * 2 / 3));
    archive.close();
    try {
        Restore(db_.Name());
        // Reached only when Restore returns without throwing, so a quiet false counts as a failure
        // as well: a broken archive has to be reported by an exception.
        ADD_FAILURE() << "a cut archive restored";
    } catch (const Exception& e) {
        EXPECT_TRUE(
            e.Message().startsWith(QStringLiteral("Не удалось восстановить базу %1 с файла %2").arg(db_.Name(), file_)))
            << e.Message().toStdString();
    }
    EXPECT_EQ(Dump(db_.Name()), changed);
    EXPECT_EQ(Leftovers(), 0);
}

TEST_F(BackupTest, a_restore_is_not_run_while_someone_else_works_on_the_database)
{
    ASSERT_TRUE(BackupDatabase(Server(), db_.Name(), file_, false));
    ChangeEverything();
    const QString changed = Dump(db_.Name());
    PgParams params = Server();
    params[QStringLiteral("dbname")] = db_.Name();
    // An open session is enough to count as work on the database; the clerk runs no query. OwnPids
    // stays empty, so nothing marks the session as the program's own.
    PgConnection clerk;
    clerk.Open(params);
    QString shown;
    TRestoreSteps steps;
    steps.ShowConnections = [&shown](const QString& database) { shown = database; };
    // Yes agrees to look at the connections, not to go on: it leads to ShowConnections with the
    // database's name, and the restore still returns false.
    dialogs_.AnswerMessage(mrYes);
    EXPECT_FALSE(Restore(db_.Name(), steps));
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Кто-то работает на этой базе. Посмотрим?")});
    EXPECT_EQ(shown, db_.Name());
    clerk.Close();
    EXPECT_EQ(Dump(db_.Name()), changed);
    EXPECT_EQ(Leftovers(), 0);
}

TEST_F(BackupTest, the_programs_own_session_is_closed_before_the_swap_and_does_not_block_it)
{
    ASSERT_TRUE(BackupDatabase(Server(), db_.Name(), file_, false));
    const QString before = Dump(db_.Name());
    ChangeEverything();
    PgParams params = Server();
    params[QStringLiteral("dbname")] = db_.Name();
    PgConnection own;
    own.Open(params);
    TRestoreSteps steps;
    // Names the server process behind this connection as the program's own. Without it the session
    // would look like the clerk's in the test above and stop the restore. The pid has to be read
    // while the connection is open.
    steps.OwnPids = {own.BackendPid()};
    bool released = false;
    steps.ReleaseOwn = [&] {
        // The archive has loaded when the program lets its session go.
        EXPECT_GE(Leftovers(true), 1);
        // PostgreSQL does not rename a database that has sessions connected, so the program's own
        // one must be gone when this callback returns.
        own.Close();
        released = true;
    };
    ASSERT_TRUE(Restore(db_.Name(), steps));
    EXPECT_TRUE(released);
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty());
    EXPECT_EQ(Dump(db_.Name()), before);
}

TEST_F(BackupTest, a_swap_whose_last_rename_fails_keeps_the_old_database_under_its_name)
{
    ASSERT_TRUE(BackupDatabase(Server(), db_.Name(), file_, false));
    ChangeEverything();
    const QString changed = Dump(db_.Name());
    // Someone connects to the loaded copy just before the swap: the server
    // refuses to rename it, after the old database was renamed away in the
    // same transaction.
    PgConnection intruder;
    TRestoreSteps steps;
    // Other test processes restore meanwhile: this restore's sessions carry
    // a name of this process.
    PgParams restoring = Server();
    restoring[QStringLiteral("application_name")] =
        QStringLiteral("lw_backup_test_%1").arg(QCoreApplication::applicationPid());
    // The copy's name ends in the pid of the server process that restores it: lw_restore_4711
    // gives 4711, which is looked up among the sessions bearing this process's application name.
    // The underscores are escaped because a bare one matches any character in LIKE.
    steps.ReleaseOwn = [&] {
        // The running restore's copy (named by its live session).
        const PgResult copy = Admin().ExecParams(
            QStringLiteral("SELECT datname::text FROM pg_database WHERE datname LIKE 'lw\\_restore\\_%' AND"
                           " substring(datname from '[0-9]+$')::int IN"
                           " (SELECT pid FROM pg_stat_activity WHERE application_name = $1)"),
            {restoring.value(QStringLiteral("application_name"))});
        // A failed ASSERT leaves only the lambda, not the test. No intruder would then connect,
        // and the expected exception below would be missing too.
        ASSERT_EQ(copy.RowCount(), 1);
        PgParams params = Server();
        params[QStringLiteral("dbname")] = copy.TextAt(0, 0);
        // intruder is declared outside the callback, so the connection is still open when the swap
        // tries to rename the copy.
        intruder.Open(params);
    };
    // Called directly instead of through Restore, so that the sessions get the application name
    // that the callback searches for.
    EXPECT_THROW(RestoreDatabase(restoring, db_.Name(), file_, false, steps), Exception);
    // Renaming a database is transactional in PostgreSQL: the refused second rename rolls back the
    // first, and the old data is found under its own name again.
    EXPECT_EQ(Dump(db_.Name()), changed);
    EXPECT_EQ(Leftovers(), 0);
}

TEST_F(BackupTest, the_next_restore_clears_what_a_restore_that_died_left_behind)
{
    ASSERT_TRUE(BackupDatabase(Server(), db_.Name(), file_, false));
    // A restore whose program ended in the middle: its session is gone, its
    // copy stays (no server process has this number: they are below 2^22).
    const QString orphan = server_.Made(QStringLiteral("lw_restore_99999999"));
    Admin().Exec(QStringLiteral("CREATE DATABASE %1").arg(PgQuoteIdent(orphan)));
    // Shows that the orphan is counted at all; otherwise the zero at the end would prove nothing.
    ASSERT_EQ(Leftovers(), 1);
    ASSERT_TRUE(Restore(db_.Name()));
    EXPECT_EQ(Leftovers(), 0);
}

TEST_F(BackupTest, a_second_administrator_restoring_the_same_database_is_told_who_restores_it)
{
    ASSERT_TRUE(BackupDatabase(Server(), db_.Name(), file_, false));
    const QString before = Dump(db_.Name());
    // Starts as true so that the check below also fails if the second restore was never tried.
    bool second = true;
    bool asked = false;
    TRestoreSteps first;
    // The second restore runs inside the first one's progress callback, so the two overlap for
    // certain, without threads or timing. asked limits it to the first line; otherwise each
    // further line would start another attempt and add another message.
    first.Progress = [&](const QString&) {
        if (!asked) {
            asked = true;
            TRestoreSteps other;
            second = RestoreDatabase(Server(), db_.Name(), file_, false, other);
        }
        return true;
    };
    ASSERT_TRUE(Restore(db_.Name(), first));
    EXPECT_FALSE(second);
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Базу данных %1 уже восстанавливает %2")
                                                       .arg(db_.Name(), Server().value(QStringLiteral("user")))});
    EXPECT_EQ(Dump(db_.Name()), before);
    EXPECT_EQ(Leftovers(), 0);
}

// A clerk of the database holding the old advisory key of its restore, in
// the maintenance database where the restore works, stops no restore, and
// the restore's own lock is refused him.
TEST_F(BackupTest, a_clerks_advisory_key_stops_no_restore_and_the_restores_lock_is_out_of_his_reach)
{
    TestRole clerkLogin{Admin(), QStringLiteral("lwt_bkholder")};
    // Inserted before the backup, so that the archive and the reference dump both hold the row.
    Exec(db_.Name(), QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName) VALUES (72, '%1')").arg(clerkLogin.Name()));
    ASSERT_TRUE(BackupDatabase(Server(), db_.Name(), file_, false));
    const QString original = Dump(db_.Name());
    ChangeEverything();
    PgParams params = Server();
    params[QStringLiteral("user")] = clerkLogin.Name();
    params[QStringLiteral("dbname")] = QStringLiteral("postgres");
    PgConnection maintenance;
    maintenance.Open(params);
    // Advisory locks belong to one database and last until their session ends. The key is
    // therefore taken in postgres, and maintenance stays open until the restore is over.
    maintenance.ExecParams(QStringLiteral("SELECT pg_advisory_lock(19162, hashtext($1))"), {db_.Name()});
    params[QStringLiteral("dbname")] = db_.Name();
    {
        // The inner scope ends this session before the restore, which would otherwise find someone
        // working on the database.
        PgConnection clerk;
        clerk.Open(params);
        clerk.Exec(QStringLiteral("BEGIN"));
        try {
            clerk.Exec(QStringLiteral("SELECT LwWorkLock('Restore', 0, true)"));
            ADD_FAILURE() << "a clerk took the restore's lock";
        } catch (const EPgError& e) {
            // 42501 is PostgreSQL's insufficient_privilege: the clerk is refused for want of
            // rights, not because the lock is busy.
            EXPECT_EQ(e.SqlState(), QStringLiteral("42501"));
        }
    }
    ASSERT_TRUE(Restore(db_.Name()));
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty()) << dialogs_.MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(Dump(db_.Name()), original);
    maintenance.Close();
}

TEST_F(BackupTest, a_backup_over_an_existing_file_asks_first_and_no_leaves_the_file_as_it_was)
{
    QFile old(file_);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("старая копия");
    old.close();
    dialogs_.AnswerMessage(mrNo);
    EXPECT_FALSE(BackupDatabase(Server(), db_.Name(), file_, true));
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Файл %1 - существует! Перезаписать?").arg(file_)});
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("старая копия"));
    old.close();
    dialogs_.AnswerMessage(mrYes);
    EXPECT_TRUE(BackupDatabase(Server(), db_.Name(), file_, true));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // PGDMP opens an archive in pg_dump's custom format, so the old text is really gone.
    EXPECT_TRUE(old.read(5).startsWith("PGDMP"));
    // Unattended runs replace the file without asking.
    dialogs_.Clear();
    EXPECT_TRUE(BackupDatabase(Server(), db_.Name(), file_, false));
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty());
}

TEST_F(BackupTest, a_cancelled_backup_keeps_the_earlier_file_and_leaves_no_part_behind)
{
    ASSERT_TRUE(BackupDatabase(Server(), db_.Name(), file_, false));
    QFile earlier(file_);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    const QByteArray bytes = earlier.readAll();
    earlier.close();
    int seen = 0;
    // Lets four progress lines pass and cancels at the fifth, when the backup has already begun.
    EXPECT_FALSE(BackupDatabase(Server(), db_.Name(), file_, false, [&seen](const QString&) { return ++seen < 5; }));
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), bytes);
    // The listing must hold the earlier archive alone; a partly written file beside it would
    // appear as a second entry.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("Payroll240315.bak")});
}

TEST_F(BackupTest, a_database_whose_name_holds_quotes_and_cyrillic_is_backed_up_and_restored)
{
    // Quotes, a backslash, a semicolon and comment dashes would each break a command or a
    // connection string put together without quoting. The fixture's own name at the end keeps the
    // name distinct.
    const QString odd = QStringLiteral("Зарплата 'x' \\ ; -- %1").arg(db_.Name());
    server_.Made(odd);
    // CREATE DATABASE takes no bound parameters, so both names are quoted as identifiers.
    // PostgreSQL copies a template only while nobody else is connected to it.
    Admin().Exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(PgQuoteIdent(odd), PgQuoteIdent(db_.Name())));
    file_ = dir_.filePath(QStringLiteral("Зарплата 'x'.bak"));
    ASSERT_TRUE(BackupDatabase(Server(), odd, file_, true));
    const QString before = Dump(odd);
    Exec(odd, QStringLiteral("DELETE FROM ZpRez"));
    ASSERT_TRUE(Restore(odd));
    EXPECT_EQ(Dump(odd), before);
}

TEST_F(BackupTest, a_restore_refuses_an_empty_name_and_a_missing_file_before_touching_the_server)
{
    TRestoreSteps steps;
    // A name of blanks alone counts as no name. Both refusals give a message and false, not an
    // exception.
    EXPECT_FALSE(RestoreDatabase(Server(), db_.Name(), QStringLiteral(" "), true, steps));
    const QString missing = dir_.filePath(QStringLiteral("нет.bak"));
    EXPECT_FALSE(RestoreDatabase(Server(), db_.Name(), missing, true, steps));
    EXPECT_EQ(dialogs_.MessageTexts(), (QStringList{QStringLiteral("Не определено имя файла для восстановления базы"),
                                                    QStringLiteral("Файл %1 - не существует!").arg(missing)}));
}

} // namespace

// A backup carries no grants of the database itself: the copy restored into
// a new database lets in its users and the administrators, and nobody else,
// as the original did.
TEST_F(BackupTest, a_copy_restored_into_a_new_database_lets_in_only_its_users_and_the_administrators)
{
    TestRole clerk{Admin(), QStringLiteral("lwt_bkclerk")};
    TestRole stranger{Admin(), QStringLiteral("lwt_bkstranger")};
    Exec(db_.Name(), QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName) VALUES (71, '%1')").arg(clerk.Name()));
    ASSERT_TRUE(BackupDatabase(Server(), db_.Name(), file_, true));
    const QString empty = EmptyDatabase(db_.Name() + QStringLiteral("_conn"));
    ASSERT_TRUE(Restore(empty));
    // The question is put inside the restored copy, because current_database() decides whose
    // rights are reported.
    const auto connects = [&](const QString& role) {
        return Scalar(empty,
                      QStringLiteral("SELECT has_database_privilege('%1', current_database(), 'CONNECT')").arg(role));
    };
    // PostgreSQL grants CONNECT on a new database to PUBLIC by default, so f means that this grant
    // is gone. The stranger below, who has no row in UsrList, would otherwise get in through it.
    EXPECT_EQ(connects(QStringLiteral("public")), QStringLiteral("f"));
    EXPECT_EQ(connects(stranger.Name()), QStringLiteral("f"));
    EXPECT_EQ(connects(clerk.Name()), QStringLiteral("t"));
    EXPECT_EQ(connects(QStringLiteral("lw_admins")), QStringLiteral("t"));
}
