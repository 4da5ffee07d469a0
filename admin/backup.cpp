#include "admin/backup.h"

#include "libmain/db/queryutils.h"
#include "libmain/db/serverroles.h"

#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/localserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>
#include <QUrl>

#include <filesystem>

#include <csignal>
#include <sys/file.h>
#include <sys/prctl.h>

namespace {

// The first key of the advisory lock a restore of a database without the
// suite's work locks holds on its name (the second is the name's hash).
constexpr int kRestoreLockKey = 19162;

// The session that holds the work lock of a restore. It ends by rolling
// back, which lets the lock go at once, and waits (5 seconds at most) until
// the server has let the session go too, so that the next restore neither
// finds it holding the lock nor counts it as someone working there.
class TRestoreLockSession {
public:
    explicit TRestoreLockSession(PgConnection& admin) : admin_(admin) {}
    ~TRestoreLockSession()
    {
        try {
            End();
        } catch (const Exception&) {
            // The session is closed either way; a process still on its way
            // out ends on its own.
        }
    }
    TRestoreLockSession(const TRestoreLockSession&) = delete;
    TRestoreLockSession& operator=(const TRestoreLockSession&) = delete;

    PgConnection& Connection() { return lock_; }
    void End()
    {
        if (!lock_.IsOpen())
            return;
        const int pid = lock_.BackendPid();
        try {
            lock_.Exec(QStringLiteral("ROLLBACK"));
        } catch (const Exception&) {
            // A broken session holds nothing.
        }
        lock_.Close();
        const QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()
               && admin_.ExecParams(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = $1"), {pid}).RowCount()
                      > 0)
            QThread::msleep(10);
    }

private:
    PgConnection& admin_;
    PgConnection lock_;
};

// Two administrators never restore one database at once. The lock is held
// in the database restored, whatever database the administrator works in:
// the work lock of restores (administrators only), on a session of its own
// kept in a transaction until the swap, so that no clerk of that database
// can take it first, as any login who may connect to the maintenance
// database could take an advisory key there. A database without the work
// lock (an older version, a database of another program, none to connect
// to) is guarded by the advisory lock of its name on the maintenance
// connection, as before. False, with the holder named, when another
// session holds it.
bool TakeRestoreLock(PgConnection& admin, TRestoreLockSession& session, const PgParams& server, const QString& database)
{
    PgConnection& lock = session.Connection();
    try {
        PgParams params = server;
        params[QStringLiteral("dbname")] = database;
        lock.Open(params);
        lock.Exec(QStringLiteral("BEGIN"));
        const QString holder = TryTakeWorkLock(lock, QStringLiteral("Restore"), 0);
        if (holder.isEmpty())
            return true;
        ShowMessage(QStringLiteral("Базу данных %1 уже восстанавливает %2").arg(database, holder));
        session.End();
        return false;
    } catch (const Exception&) {
        session.End();
    }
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

// The new database with the encoding and locale of the old one, made from
// the suite's template (which carries the role maker's functions) when the
// server has it and its locale is the same. It belongs to the schema's
// owner when the login may give it to him, else to the old one's owner
// when he may, else to him.
void CreateLike(PgConnection& admin, const QString& fresh, const QString& original)
{
    const PgResult old = admin.ExecParams(
        QStringLiteral(
            "SELECT pg_encoding_to_char(d.encoding), d.datcollate::text, d.datctype::text, "
            "d.datlocprovider::text, COALESCE(d.daticulocale, '')::text, pg_get_userbyid(d.datdba)::text, "
            "pg_has_role(d.datdba, 'MEMBER'), "
            "EXISTS (SELECT 1 FROM pg_roles r WHERE r.rolname = $2 AND pg_has_role(r.oid, 'MEMBER')), "
            "EXISTS (SELECT 1 FROM pg_database b WHERE b.datname = $3 AND b.datistemplate "
            "        AND b.encoding = d.encoding AND b.datcollate = d.datcollate AND b.datctype = d.datctype "
            "        AND b.datlocprovider = d.datlocprovider "
            "        AND b.daticulocale IS NOT DISTINCT FROM d.daticulocale) "
            "FROM pg_database d WHERE d.datname = $1"),
        {original, QString::fromLatin1(kSchemaOwnerRole), QString::fromLatin1(kSuiteTemplate)});
    if (old.RowCount() == 0)
        throw Exception(QStringLiteral("Базы данных %1 - не существует!").arg(original));
    QString sql;
    if (old.TextAt(0, 8) == QLatin1String("t")) {
        sql = QStringLiteral("CREATE DATABASE %1 TEMPLATE %2")
                  .arg(PgQuoteIdent(fresh), PgQuoteIdent(QString::fromLatin1(kSuiteTemplate)));
    } else {
        sql = QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING %2 LC_COLLATE %3 LC_CTYPE %4")
                  .arg(PgQuoteIdent(fresh), PgQuoteLiteral(old.TextAt(0, 0)), PgQuoteLiteral(old.TextAt(0, 1)),
                       PgQuoteLiteral(old.TextAt(0, 2)));
        if (old.TextAt(0, 3) == QLatin1String("i"))
            sql += QStringLiteral(" LOCALE_PROVIDER icu ICU_LOCALE %1").arg(PgQuoteLiteral(old.TextAt(0, 4)));
    }
    if (old.TextAt(0, 7) == QLatin1String("t"))
        sql += QStringLiteral(" OWNER %1").arg(QString::fromLatin1(kSchemaOwnerRole));
    else if (old.TextAt(0, 6) == QLatin1String("t"))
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

// Whose a restored copy's objects are: the archive's owners (a superuser's
// load), the schema's owner (a member of its role loads as that role), or
// the login that loaded it.
enum class TRestoreOwner { Archive, Schema, Loader };

// Runs routines of the suite's schema (functions without arguments) in the
// restored database, on one session, each when the copy has it (a copy of an
// earlier version may not):
// - what the superuser restored under the archive's owners becomes the
//   schema owner's, as in a database the suite made;
// - a copy loaded under the schema's owner gives the functions that run as a
//   role of their own (the calculation's writers, the document sight check)
//   back to it; a server whose superuser has not rerun the role maker's file
//   since that function was renamed has it under its earlier name;
// - a copy loaded by a login outside the owner's role (he owns it all now) is
//   read by the administrators as the original was;
// - a backup holding no grants of the database itself, only the
//   administrators and the logins the database let connect at the backup's
//   moment (its record) connect to the copy.
void FinishRestoredDatabase(const PgParams& server, const QString& database, TRestoreOwner owner)
{
    QStringList routines;
    if (owner == TRestoreOwner::Archive)
        routines << QStringLiteral("LwOwnSchemaObjects");
    else if (owner == TRestoreOwner::Schema)
        routines << QStringLiteral("lw_roles.return_functions_to_their_roles")
                 << QStringLiteral("lw_roles.own_calc_writers");
    else
        routines << QStringLiteral("LwAdminReadsAll");
    routines << QStringLiteral("LwKeepConnectToUsers");
    PgParams params = server;
    params[QStringLiteral("dbname")] = database;
    PgConnection c;
    c.Open(params);
    for (const QString& routine : routines)
        if (c.ExecParams(QStringLiteral("SELECT to_regproc($1) IS NOT NULL"), {routine.toLower()}).TextAt(0, 0)
            == QLatin1String("t"))
            c.Exec(QStringLiteral("SELECT %1()").arg(routine));
}

// The database writes down whom it lets connect, so that a copy restored
// from this backup lets in the same logins (a database of an earlier
// version keeps no such record).
void RecordWhoConnects(const PgParams& server, const QString& database)
{
    PgParams params = server;
    params[QStringLiteral("dbname")] = database;
    PgConnection c;
    c.Open(params);
    if (c.Exec(QStringLiteral("SELECT to_regproc('lwrecordconnectlogins') IS NOT NULL")).TextAt(0, 0)
        == QLatin1String("t"))
        c.Exec(QStringLiteral("SELECT LwRecordConnectLogins() WHERE LwIsAdmin()"));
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

// What the login may do on the server, as a restore needs to know it.
struct TLoginPowers {
    QString Login;
    bool Super = false;
    bool CreateDb = false;
    // He may act as the schema's owner (a member of its role).
    bool SchemaOwner = false;
};

TLoginPowers ReadLoginPowers(PgConnection& admin)
{
    const PgResult r = admin.ExecParams(
        QStringLiteral("SELECT current_user::text, rolsuper, rolcreatedb, "
                       "EXISTS (SELECT 1 FROM pg_roles o WHERE o.rolname = $1 AND pg_has_role(o.oid, 'MEMBER')) "
                       "FROM pg_roles WHERE rolname = current_user"),
        {QString::fromLatin1(kSchemaOwnerRole)});
    return {r.TextAt(0, 0), r.TextAt(0, 1) == QLatin1String("t"), r.TextAt(0, 2) == QLatin1String("t"),
            r.TextAt(0, 3) == QLatin1String("t")};
}

// A login that is no superuser restores a database only when he may create
// the new one and may rename and drop the old one (he is its owner, or a
// member of its owner's role). Both are checked before anything is loaded:
// the refusal names the step and what the superuser grants for it.
QString RestoreRefusal(PgConnection& admin, const TLoginPowers& powers, const QString& database)
{
    if (powers.Super)
        return {};
    if (!powers.CreateDb)
        return QStringLiteral("Восстановление базы %1 создает новую базу, а логину %2 не разрешено создавать "
                              "базы данных.\nСуперпользователь сервера разрешает это командой:\n"
                              "ALTER ROLE %3 CREATEDB;")
            .arg(database, powers.Login, PgQuoteIdent(powers.Login));
    const PgResult owner = admin.ExecParams(QStringLiteral("SELECT pg_get_userbyid(datdba)::text, "
                                                           "pg_has_role(datdba, 'MEMBER') FROM pg_database "
                                                           "WHERE datname = $1"),
                                            {database});
    if (owner.RowCount() == 0 || owner.TextAt(0, 1) == QLatin1String("t"))
        return {};
    // A database of the suite is the schema owner's: its administrators
    // who restore are members of that role.
    if (owner.TextAt(0, 0) == QLatin1String(kSchemaOwnerRole))
        return QStringLiteral("Восстановленная база встает на место базы %1 переименованием, а прежняя база "
                              "удаляется: это может только член роли владельца схемы (%2) или суперпользователь "
                              "сервера.\nСуперпользователь включает логин %3 в эту роль командой:\n"
                              "GRANT %2 TO %4;")
            .arg(database, owner.TextAt(0, 0), powers.Login, PgQuoteIdent(powers.Login));
    return QStringLiteral("Восстановленная база встает на место базы %1 переименованием, а прежняя база "
                          "удаляется: это может только владелец базы (%2) или суперпользователь сервера.\n"
                          "Суперпользователь передает базу логину %3 командой:\n"
                          "ALTER DATABASE %4 OWNER TO %5;")
        .arg(database, owner.TextAt(0, 0), powers.Login, PgQuoteIdent(database), PgQuoteIdent(powers.Login));
}

// The tables of the database whose rules hide rows from the login: a dump
// by him would lack those rows without a word. None for a superuser, a
// login that passes every rule, or the tables he owns.
QStringList TablesHidingRows(const PgParams& server, const QString& database)
{
    PgParams params = server;
    params[QStringLiteral("dbname")] = database;
    PgConnection c;
    c.Open(params);
    const PgResult hidden = c.Exec(QStringLiteral(
        "SELECT c.relname::text FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE c.relkind IN ('r', 'p') AND c.relrowsecurity "
        "AND n.nspname NOT IN ('pg_catalog', 'information_schema') "
        "AND pg_get_userbyid(c.relowner) <> current_user "
        "AND NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = current_user AND (rolsuper OR rolbypassrls)) "
        "AND (NOT EXISTS (SELECT 1 FROM pg_policy p WHERE p.polrelid = c.oid AND p.polpermissive "
        "                 AND p.polcmd IN ('r', '*') AND pg_get_expr(p.polqual, p.polrelid) = 'true' "
        "                 AND ('{0}' && p.polroles::oid[] "
        "                      OR EXISTS (SELECT 1 FROM unnest(p.polroles) r WHERE r <> 0 "
        "                                 AND pg_has_role(current_user, r, 'MEMBER')))) "
        "     OR EXISTS (SELECT 1 FROM pg_policy p WHERE p.polrelid = c.oid AND NOT p.polpermissive "
        "                AND p.polcmd IN ('r', '*') AND pg_get_expr(p.polqual, p.polrelid) IS DISTINCT FROM 'true' "
        "                AND ('{0}' && p.polroles::oid[] "
        "                     OR EXISTS (SELECT 1 FROM unnest(p.polroles) r WHERE r <> 0 "
        "                                AND pg_has_role(current_user, r, 'MEMBER'))))) "
        "ORDER BY 1"));
    QStringList tables;
    for (int row = 0; row < hidden.RowCount(); ++row)
        tables << hidden.TextAt(row, 0);
    return tables;
}

} // namespace

// A part nobody locks, holding the dump tool's archive or nothing yet, is
// what a run that died left.
void RemoveDeadBackupParts(const QString& path)
{
    const QDir folder(path);
    static const QRegularExpression partName(QStringLiteral("^.+\\.[A-Za-z0-9]{6}\\.part$"));
    for (const QFileInfo& info : folder.entryInfoList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden)) {
        if (!partName.match(info.fileName()).hasMatch())
            continue;
        QFile part(info.absoluteFilePath());
        if (!part.open(QIODevice::ReadOnly))
            continue;
        const QByteArray head = part.read(5);
        if (!head.isEmpty() && head != "PGDMP")
            continue;
        if (flock(part.handle(), LOCK_EX | LOCK_NB) != 0)
            continue;
        QFile::remove(info.absoluteFilePath());
    }
}

namespace {

QString CutShortText()
{
    return QStringLiteral("файл поврежден или обрезан: копия в нем неполная");
}

QString NoArchiveText()
{
    return QStringLiteral("файл не является резервной копией базы данных");
}

// Whether the file begins as the dump tool's archives begin: one that does
// and cannot be read was spoiled or cut short, not chosen wrongly.
bool StartsAsArchive(const QString& file)
{
    QFile archive(file);
    return archive.open(QIODevice::ReadOnly) && archive.read(5) == "PGDMP";
}

// The archive's table of contents as the restore tool lists it; a file it
// cannot read as an archive is refused naming the file.
QStringList ArchiveContents(const QString& file, const QString& what)
{
    QProcess list;
    list.start(PgToolPath(QStringLiteral("pg_restore")), {QStringLiteral("--list"), file});
    if (!list.waitForStarted(-1) || !list.waitForFinished(-1))
        throw Exception(what + QStringLiteral(":\nне удалось запустить pg_restore: ") + list.errorString());
    if (list.exitStatus() != QProcess::NormalExit || list.exitCode() != 0)
        throw Exception(what + u':' + u'\n' + (StartsAsArchive(file) ? CutShortText() : NoArchiveText()) + u'\n'
                        + QString::fromLocal8Bit(list.readAllStandardError()).trimmed());
    return QString::fromUtf8(list.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Whether the restore tool reads the whole archive (every table's data to
// its end) without a server: after a failed restore it tells a cut or
// spoiled file from a refusal of the server.
bool ArchiveReadsToItsEnd(const QString& file)
{
    QProcess read;
    read.setStandardOutputFile(QProcess::nullDevice());
    read.setStandardErrorFile(QProcess::nullDevice());
    read.start(PgToolPath(QStringLiteral("pg_restore")), {QStringLiteral("--file=/dev/null"), file});
    return read.waitForStarted(-1) && read.waitForFinished(-1) && read.exitStatus() == QProcess::NormalExit
           && read.exitCode() == 0;
}

} // namespace

void DropDeadRestores(PgConnection& admin)
{
    DropOrphans(admin);
}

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
    // The tool ends with this program however it ends: a dump or a load
    // left running alone would go on writing a file or a database that the
    // next run takes for a dead run's leftovers.
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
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
    RemoveDeadBackupParts(info.absolutePath());
    const QString what = QStringLiteral("Не удалось сохранить базу %1 в файл %2").arg(database, file);
    // The dump reads with the login's rights: a table that hides rows from
    // him would be copied without them.
    QStringList hidden;
    try {
        hidden = TablesHidingRows(server, database);
        if (hidden.isEmpty())
            RecordWhoConnects(server, database);
    } catch (const Exception& e) {
        throw Exception(what + u'\n' + e.Message());
    }
    if (!hidden.isEmpty())
        throw Exception(what
                        + QStringLiteral(":\nкопия была бы неполной: таблицы %1 скрывают строки от логина %2.\n"
                                         "Владелец таблиц открывает их администраторам командой "
                                         "SELECT LwAdminReadsAll(); в этой базе.")
                              .arg(hidden.join(QStringLiteral(", ")),
                                   server.value(QStringLiteral("user"), QStringLiteral("этой программы"))));
    // Written beside the file and put in its place when complete; readable
    // by its owner only, as it holds the whole payroll. The run holds a lock
    // on it to its end, so the next run knows it for a live one's.
    QTemporaryFile part(info.absoluteFilePath() + QStringLiteral(".XXXXXX.part"));
    if (!part.open())
        throw Exception(
            QStringLiteral("Не удалось создать файл в папке %1: %2").arg(info.absolutePath(), part.errorString()));
    flock(part.handle(), LOCK_EX | LOCK_NB);
    // Every table's rules let an administrator read each row (checked
    // above); the tool would otherwise refuse any table that has rules.
    if (!RunPgTool(
            QStringLiteral("pg_dump"),
            {QStringLiteral("--format=custom"), QStringLiteral("--verbose"), QStringLiteral("--enable-row-security"),
             QStringLiteral("--exclude-schema=") + QString::fromLatin1(kRoleMakerSchema),
             QStringLiteral("--file=") + part.fileName(), QStringLiteral("--dbname=") + ToolConnInfo(server, database)},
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
    const QString what = QStringLiteral("Не удалось восстановить базу %1 с файла %2").arg(database, file);
    QStringList contents = ArchiveContents(file, what);
    PgConnection admin;
    OpenMaintenance(admin, server);
    const TLoginPowers powers = ReadLoginPowers(admin);
    if (const QString refusal = RestoreRefusal(admin, powers, database); !refusal.isEmpty()) {
        ShowMessage(refusal);
        return false;
    }
    TRestoreLockSession lock(admin);
    if (!TakeRestoreLock(admin, lock, server, database))
        return false;
    // The lock's own session works on the database for this restore.
    TRestoreSteps own = steps;
    if (lock.Connection().IsOpen())
        own.OwnPids << lock.Connection().BackendPid();
    if (!NobodyWorks(admin, database, own))
        return false;
    const QString fresh = QStringLiteral("lw_restore_%1").arg(admin.BackendPid());
    const QString replaced = QStringLiteral("lw_replaced_%1").arg(admin.BackendPid());
    DropOrphans(admin);
    DropQuietly(admin, fresh);
    CreateLike(admin, fresh, database);
    try {
        QStringList arguments{QStringLiteral("--verbose"), QStringLiteral("--exit-on-error"),
                              QStringLiteral("--dbname=") + ToolConnInfo(server, fresh)};
        // The role maker's functions come with the new database (from the
        // suite's template), never from a file.
        contents.removeIf([](const QString& line) {
            return line.contains(u' ' + QString::fromLatin1(kRoleMakerSchema) + u' ')
                   && line.endsWith(QLatin1String(" lw_rolemaker"));
        });
        // A login that is no superuser cannot give objects to other roles
        // nor set the defaults of other roles' future tables. A member of the
        // schema owner's role loads everything as that role, so that the copy
        // is owned as a database the suite made; anybody else's load becomes
        // his, in the new database that is his, and the defaults are set
        // again for him once it has loaded.
        const TRestoreOwner owner = powers.Super         ? TRestoreOwner::Archive
                                    : powers.SchemaOwner ? TRestoreOwner::Schema
                                                         : TRestoreOwner::Loader;
        if (owner != TRestoreOwner::Archive) {
            const QString ownDefaults = u' ' + QString::fromLatin1(kSchemaOwnerRole);
            contents.removeIf([&](const QString& line) {
                return line.contains(QLatin1String(" DEFAULT ACL "))
                       && (owner == TRestoreOwner::Loader || !line.endsWith(ownDefaults));
            });
            arguments << QStringLiteral("--no-owner");
            if (owner == TRestoreOwner::Schema)
                arguments << QStringLiteral("--role=") + QString::fromLatin1(kSchemaOwnerRole);
        }
        QTemporaryFile list;
        if (!list.open())
            throw Exception(what + QStringLiteral(":\n") + list.errorString());
        list.write(contents.join(u'\n').toUtf8() + '\n');
        list.close();
        arguments << QStringLiteral("--use-list=") + list.fileName();
        bool loaded = false;
        try {
            loaded = RunPgTool(QStringLiteral("pg_restore"), arguments << file, server, what, steps.Progress);
        } catch (const Exception& e) {
            if (ArchiveReadsToItsEnd(file))
                throw;
            throw Exception(what + u':' + u'\n' + CutShortText() + e.Message().mid(what.size()));
        }
        if (!loaded) {
            DropQuietly(admin, fresh);
            return false;
        }
        // The copy's own record of who connects has the last word over the
        // grants of the database it replaces.
        CopyGrants(admin, fresh, database);
        FinishRestoredDatabase(server, fresh, owner);
        if (steps.ReleaseOwn)
            steps.ReleaseOwn();
        // A database is renamed only with nobody on it: the lock's session
        // goes too. A second restore that starts now swaps after this one,
        // the swap being one transaction.
        lock.End();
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
