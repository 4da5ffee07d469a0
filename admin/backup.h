#pragma once

#include "platform/pg/pgconnection.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Backups of a database and restores from them. A backup is the server's
// archive format written by the dump tool of the installed PostgreSQL (the
// file lives where this program runs); a restore loads the archive into a new
// database and swaps it in place of the old one by renaming, in one
// transaction, only once the whole archive has loaded. Whatever stops a
// restore before that (a broken file, an error of the server, a cancel, the
// end of the program) leaves the old database as it was.
//
// server: the connection parameters of the program (host, port, user and,
// when the login has one, password); the database named in them is not used.
// Messages and questions go through the dialog seam; errors throw Exception
// with the system's own text and the tool's words under it.

// A line of the tool's progress; answering false cancels the run (the tool is
// ended at once).
using TToolProgress = std::function<bool(const QString& line)>;

// The path of a client tool of the installed PostgreSQL ("pg_dump",
// "pg_restore"); throws Exception when it is not installed.
QString PgToolPath(const QString& tool);

// A libpq connection string for the tools: every parameter but the password
// (which goes to the tool through its environment, never its command line)
// quoted, the database replaced by database.
QString ToolConnInfo(const PgParams& server, const QString& database);

// Runs a PostgreSQL client tool in verbose mode, passing every line it writes
// to progress. True when it ended well, false when progress cancelled it.
// Throws Exception (what, then the tool's error lines) when it failed.
bool RunPgTool(const QString& tool, const QStringList& arguments, const PgParams& server, const QString& what,
               const TToolProgress& progress);

// A full backup of the database into file. With ask on, an existing file is
// replaced only after "Файл <file> - существует! Перезаписать?" is answered
// Yes. The archive is written beside the file ("<file>.XXXXXX.part") and put
// in its place when complete, so a failed or cancelled backup never spoils an
// earlier file of that name. The login needs no superuser: an administrator
// reads every table; a table whose rules hide rows from the login refuses the
// backup (naming it) rather than leave the rows out. True when the backup was
// written; false when declined or cancelled.
bool BackupDatabase(const PgParams& server, const QString& database, const QString& file, bool ask,
                    const TToolProgress& progress = {});

// What a restore needs of the program that runs it.
struct TRestoreSteps {
    // The program's own sessions on the database: they do not count as
    // "someone working" (the program closes them before the swap).
    QList<int> OwnPids;
    // Closes the program's own sessions on the database; called just before
    // the swap, only when the archive has loaded. The caller opens them again
    // after RestoreDatabase returns, however it ended.
    std::function<void()> ReleaseOwn;
    // Shows the other sessions of the database ("Посмотрим?" answered Yes).
    std::function<void(const QString& database)> ShowConnections;
    TToolProgress Progress;
};

// Restores the existing database from the file made by BackupDatabase.
// Refuses (false, with the system's message) an empty file name, a missing
// file, other sessions on the database ("Кто-то работает на этой базе.
// Посмотрим?"), a restore of the same database that another administrator
// runs (naming him), and, for a login that is no superuser, a restore he
// lacks the server's rights for (to create a database; to own the old one),
// saying what the superuser grants. With ask on the user confirms first.
// Throws, naming the file, for a file that is no archive or is cut short.
// A superuser's restore keeps the archive's owners; any other login owns
// what he restores. True when the restored database stands in place of the
// old one.
bool RestoreDatabase(const PgParams& server, const QString& database, const QString& file, bool ask,
                     TRestoreSteps& steps);

// The client sessions of the database other than the caller's and those
// listed: pid, login and computer of each.
struct TDbSession {
    int Pid = 0;
    QString User;
    QString Host;
};
QList<TDbSession> OtherSessions(PgConnection& connection, const QString& database, const QList<int>& ownPids);

// Removes from the folder the files "<file>.XXXXXX.part" that backups of
// dead runs left (a running backup holds a lock on its own); BackupDatabase
// does it in its folder first.
void RemoveDeadBackupParts(const QString& folder);

// Drops the databases that restores of dead runs left (lw_restore_<pid> and
// lw_replaced_<pid> whose session is gone) where the login may; what it may
// not drop stays, as it was.
void DropDeadRestores(PgConnection& maintenance);

// The maintenance connection of the server ("postgres", else "template1"),
// on which statements about whole databases run.
void OpenMaintenance(PgConnection& connection, const PgParams& server);
