#include "admin/backup.h"

#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/localserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <filesystem>

namespace {

// The first key of the advisory lock a restore holds on its database's name
// (the second is the name's hash): two administrators never restore one
// database at once.
constexpr int kRestoreLockKey = 19162;

// Holds the restore lock of the database on the maintenance connection (it
// goes with the connection); false, with the holder named, when another
// session holds it.
bool TakeRestoreLock(PgConnection& admin, const QString& database)
{
    const PgResult taken =
        admin.ExecParams(QStringLiteral("SELECT pg_try_advisory_lock($1, hashtext($2))"), {kRestoreLockKey, database});
    if (taken.TextAt(0, 0) == QLatin1String("t"))
        return true;
    const PgResult holder = admin.ExecParams(
        QStringLiteral("SELECT a.usename::text FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                       "WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 2 "
                       "AND l.classid::bigint = $1 AND l.objid::bigint = (hashtext($2)::bigint & 4294967295)"),
        {kRestoreLockKey, database});
    ShowMessage(QStringLiteral("Базу данных %1 уже восстанавливает %2")
                    .arg(database, holder.RowCount() > 0 ? holder.TextAt(0, 0) : QStringLiteral("другой сеанс")));
    return false;
}

// False, after "Кто-то работает на этой базе. Посмотрим?", when another
// session works on the database.
bool NobodyWorks(PgConnection& admin, const QString& database, const TRestoreSteps& steps)
{
    if (OtherSessions(admin, database, steps.OwnPids).isEmpty())
        return true;
    if (Dialogs().MessageDlg(QStringLiteral("Кто-то работает на этой базе. Посмотрим?"), TMsgDlgType::Confirmation,
                             mbYes | mbNo)
            == mrYes
        && steps.ShowConnections)
        steps.ShowConnections(database);
    return false;
}

void DropQuietly(PgConnection& admin, const QString& database)
{
    try {
        admin.Exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(PgQuoteIdent(database)));
    } catch (const Exception&) {
        // What is left carries the restore's mark in its name; the old
        // database is untouched either way.
    }
}

// The new database with the encoding, locale and owner of the old one.
void CreateLike(PgConnection& admin, const QString& fresh, const QString& original)
{
    const PgResult old = admin.ExecParams(
        QStringLiteral("SELECT pg_encoding_to_char(encoding), datcollate::text, datctype::text, datlocprovider::text, "
                       "COALESCE(daticulocale, '')::text, pg_get_userbyid(datdba)::text, "
                       "pg_has_role(datdba, 'MEMBER') FROM pg_database WHERE datname = $1"),
        {original});
    if (old.RowCount() == 0)
        throw Exception(QStringLiteral("Базы данных %1 - не существует!").arg(original));
    QString sql = QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING %2 LC_COLLATE %3 LC_CTYPE %4")
                      .arg(PgQuoteIdent(fresh), PgQuoteLiteral(old.TextAt(0, 0)), PgQuoteLiteral(old.TextAt(0, 1)),
                           PgQuoteLiteral(old.TextAt(0, 2)));
    if (old.TextAt(0, 3) == QLatin1String("i"))
        sql += QStringLiteral(" LOCALE_PROVIDER icu ICU_LOCALE %1").arg(PgQuoteLiteral(old.TextAt(0, 4)));
    if (old.TextAt(0, 6) == QLatin1String("t"))
        sql += QStringLiteral(" OWNER %1").arg(PgQuoteIdent(old.TextAt(0, 5)));
    admin.Exec(sql);
}

// The archive holds the contents of a database, not who may connect to it:
// the old database's grants pass to the new one.
void CopyGrants(PgConnection& admin, const QString& fresh, const QString& original)
{
    const PgResult acl =
        admin.ExecParams(QStringLiteral("SELECT a.privilege_type, CASE WHEN a.grantee = 0 THEN 'PUBLIC' "
                                        "ELSE quote_ident(pg_get_userbyid(a.grantee)) END "
                                        "FROM pg_database d, aclexplode(d.datacl) a WHERE d.datname = $1"),
                         {original});
    const PgResult kept =
        admin.ExecParams(QStringLiteral("SELECT datacl IS NOT NULL FROM pg_database WHERE datname = $1"), {original});
    if (kept.RowCount() == 0 || kept.TextAt(0, 0) != QLatin1String("t"))
        return;
    QString sql = QStringLiteral("REVOKE ALL ON DATABASE %1 FROM PUBLIC;").arg(PgQuoteIdent(fresh));
    for (int row = 0; row < acl.RowCount(); ++row)
        sql += QStringLiteral("GRANT %1 ON DATABASE %2 TO %3;")
                   .arg(acl.TextAt(row, 0), PgQuoteIdent(fresh), acl.TextAt(row, 1));
    admin.ExecBatch(sql);
}

// What an earlier restore left when its program ended before cleaning up
// (its session is gone): a copy that never loaded, or the old database that a
// completed swap put aside.
void DropOrphans(PgConnection& admin)
{
    const PgResult orphans = admin.Exec(
        QStringLiteral("SELECT datname::text FROM pg_database WHERE datname ~ '^lw_(restore|replaced)_[0-9]+$' "
                       "AND NOT substring(datname from '[0-9]+$')::int IN (SELECT pid FROM pg_stat_activity)"));
    for (int row = 0; row < orphans.RowCount(); ++row)
        DropQuietly(admin, orphans.TextAt(row, 0));
}

} // namespace

QString PgToolPath(const QString& tool)
{
    const QString folder = LocalServer::BinFolder();
    if (!folder.isEmpty() && QFileInfo::exists(folder + u'/' + tool))
        return folder + u'/' + tool;
    const QString onPath = QStandardPaths::findExecutable(tool);
    if (onPath.isEmpty())
        throw Exception(
            QStringLiteral("Не найдена программа %1 сервера PostgreSQL. Установите пакет postgresql-client.")
                .arg(tool));
    return onPath;
}

// The tools' connection as a URI whose every value is percent-encoded, so
// no name or path needs a quoting of its own.
QString ToolConnInfo(const PgParams& server, const QString& database)
{
    const auto encoded = [](const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
    QStringList query;
    for (auto it = server.cbegin(); it != server.cend(); ++it) {
        if (it.key() == QLatin1String("password") || it.key() == QLatin1String("dbname") || it.value().isEmpty())
            continue;
        query << it.key() + u'=' + encoded(it.value());
    }
    QString uri = QStringLiteral("postgresql:///") + encoded(database);
    if (!query.isEmpty())
        uri += u'?' + query.join(u'&');
    return uri;
}

bool RunPgTool(const QString& tool, const QStringList& arguments, const PgParams& server, const QString& what,
               const TToolProgress& progress)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password reaches the tool through its environment, which only its
    // owner can read, never through its command line.
    if (const QString password = server.value(QStringLiteral("password")); !password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), password);
    process.setProcessEnvironment(env);
    process.setReadChannel(QProcess::StandardError);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(PgToolPath(tool), arguments);
    if (!process.waitForStarted(-1))
        throw Exception(what + QStringLiteral("\nНе удалось запустить ") + tool + QStringLiteral(": ")
                        + process.errorString());
    QByteArray pending;
    QStringList errors;
    bool cancelled = false;
    const auto take = [&] {
        pending += process.readAllStandardError();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromLocal8Bit(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            if (line.contains(QLatin1String("error:")) || line.contains(QLatin1String("ошибка:"))
                || line.contains(QLatin1String("FATAL:")) || line.contains(QLatin1String("ВАЖНО:")))
                errors << line;
            if (!cancelled && progress && !progress(line))
                cancelled = true;
        }
    };
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        take();
        if (cancelled) {
            process.kill();
            process.waitForFinished(-1);
            return false;
        }
        // The window stays alive (and its cancel within reach) while the
        // tool works.
        QCoreApplication::processEvents();
    }
    pending += '\n';
    take();
    if (cancelled)
        return false;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (errors.isEmpty())
            errors << QStringLiteral("%1 завершилась с кодом %2").arg(tool).arg(process.exitCode());
        throw Exception(what + u'\n' + errors.join(u'\n'));
    }
    return true;
}

bool BackupDatabase(const PgParams& server, const QString& database, const QString& file, bool ask,
                    const TToolProgress& progress)
{
    const QFileInfo info(file);
    if (info.isDir())
        throw Exception(QStringLiteral("%1 - папка, а не файл").arg(file));
    if (ask && info.exists()
        && Dialogs().MessageDlg(QStringLiteral("Файл %1 - существует! Перезаписать?").arg(file),
                                TMsgDlgType::Confirmation, mbYes | mbNo)
               != mrYes)
        return false;
    if (!info.absoluteDir().exists())
        throw Exception(QStringLiteral("Папки %1 - не существует!").arg(QDir::toNativeSeparators(info.absolutePath())));
    // Written beside the file and put in its place when complete; readable
    // by its owner only, as it holds the whole payroll.
    QTemporaryFile part(info.absoluteFilePath() + QStringLiteral(".XXXXXX.part"));
    if (!part.open())
        throw Exception(
            QStringLiteral("Не удалось создать файл в папке %1: %2").arg(info.absolutePath(), part.errorString()));
    part.close();
    const QString what = QStringLiteral("Не удалось сохранить базу %1 в файл %2").arg(database, file);
    if (!RunPgTool(QStringLiteral("pg_dump"),
                   {QStringLiteral("--format=custom"), QStringLiteral("--verbose"),
                    QStringLiteral("--file=") + part.fileName(),
                    QStringLiteral("--dbname=") + ToolConnInfo(server, database)},
                   server, what, progress))
        return false;
    std::error_code error;
    std::filesystem::rename(part.fileName().toStdString(), info.absoluteFilePath().toStdString(), error);
    if (error)
        throw Exception(what + u'\n' + QString::fromStdString(error.message()));
    part.setAutoRemove(false);
    return true;
}

void OpenMaintenance(PgConnection& connection, const PgParams& server)
{
    PgParams params = server;
    params[QStringLiteral("dbname")] = QStringLiteral("postgres");
    try {
        connection.Open(params);
    } catch (const Exception&) {
        params[QStringLiteral("dbname")] = QStringLiteral("template1");
        connection.Open(params);
    }
}

QList<TDbSession> OtherSessions(PgConnection& connection, const QString& database, const QList<int>& ownPids)
{
    QStringList pids;
    for (int pid : ownPids)
        pids << QString::number(pid);
    const PgResult rows = connection.ExecParams(
        QStringLiteral("SELECT pid, usename::text, COALESCE(client_hostname, host(client_addr), '') "
                       "FROM pg_stat_activity WHERE datname = $1 AND backend_type = 'client backend' "
                       "AND pid <> pg_backend_pid() AND NOT pid = ANY($2::int[]) ORDER BY pid"),
        {database, u'{' + pids.join(u',') + u'}'});
    QList<TDbSession> sessions;
    for (int row = 0; row < rows.RowCount(); ++row)
        sessions.append({rows.ValueAt(row, 0).toInt(), rows.TextAt(row, 1), rows.TextAt(row, 2)});
    return sessions;
}

bool RestoreDatabase(const PgParams& server, const QString& database, const QString& file, bool ask,
                     TRestoreSteps& steps)
{
    if (file.trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Не определено имя файла для восстановления базы"));
        return false;
    }
    if (!QFileInfo(file).isFile()) {
        ShowMessage(QStringLiteral("Файл %1 - не существует!").arg(file));
        return false;
    }
    if (ask
        && Dialogs().MessageDlg(QStringLiteral("Восстановить базу данных %1\r\n с файла %2?").arg(database, file),
                                TMsgDlgType::Confirmation, mbYes | mbNo)
               != mrYes)
        return false;
    PgConnection admin;
    OpenMaintenance(admin, server);
    if (!TakeRestoreLock(admin, database) || !NobodyWorks(admin, database, steps))
        return false;
    const QString fresh = QStringLiteral("lw_restore_%1").arg(admin.BackendPid());
    const QString replaced = QStringLiteral("lw_replaced_%1").arg(admin.BackendPid());
    DropOrphans(admin);
    DropQuietly(admin, fresh);
    CreateLike(admin, fresh, database);
    try {
        const QString what = QStringLiteral("Не удалось восстановить базу %1 с файла %2").arg(database, file);
        if (!RunPgTool(QStringLiteral("pg_restore"),
                       {QStringLiteral("--verbose"), QStringLiteral("--exit-on-error"),
                        QStringLiteral("--dbname=") + ToolConnInfo(server, fresh), file},
                       server, what, steps.Progress)) {
            DropQuietly(admin, fresh);
            return false;
        }
        CopyGrants(admin, fresh, database);
        if (steps.ReleaseOwn)
            steps.ReleaseOwn();
        if (!NobodyWorks(admin, database, steps)) {
            DropQuietly(admin, fresh);
            return false;
        }
        // Both names change in one transaction: the database of that name is
        // the old one or the restored one, never neither.
        admin.Begin();
        try {
            admin.Exec(
                QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(PgQuoteIdent(database), PgQuoteIdent(replaced)));
            admin.Exec(
                QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(PgQuoteIdent(fresh), PgQuoteIdent(database)));
            admin.Commit();
        } catch (...) {
            if (admin.InTransaction())
                admin.Rollback();
            throw;
        }
    } catch (...) {
        DropQuietly(admin, fresh);
        throw;
    }
    try {
        admin.Exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(PgQuoteIdent(replaced)));
    } catch (const Exception& e) {
        ShowWarning(
            QStringLiteral("База восстановлена; прежняя база осталась под именем %1:\n%2").arg(replaced, e.Message()));
    }
    return true;
}
