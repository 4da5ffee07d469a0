/*
 * Compares the running version with the minimum recorded in LwVersionLog and writes program starts
 * to LwProgramLog. CheckProgramVersion gets the minimum from ReadMinVersion and, when the program
 * is older, leaves the outcome to a dialog or an FTP download; LogProgramStart replaces the row of
 * the previous start. Both first ask, through Probe, whether their table exists and do nothing
 * without it. The download source and the test version are process-wide, so they have to be set
 * before a check.
 */
#include "libmain/update/versioncheck.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"
#include "libmain/util/sysidentity.h"
#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

namespace {

// Called anew for each use, so no settings are held here; an empty function means no download.
std::function<TFtpUpdateSettings()> g_ftpSource;
// Borrowed, not copied: the object must live until the pointer is replaced or set to null.
const TVersionNumbers* g_versionForTests = nullptr;

// Per database and question: asked once per run.
QMutex g_probeMutex;
QHash<QString, bool> g_probes;

QString ProbeKey(TLwQuery& query, const char* what)
{
    return query.DatabaseName().toLower() + u'|' + QLatin1String(what);
}

// The lock is not held while the query runs, so two threads may ask the same question, and the
// later insert overwrites the earlier. Answers last for the run: a table created after the first
// question stays unseen until a restart.
bool Probe(TLwQuery& query, const char* what, const QString& sql)
{
    const QString key = ProbeKey(query, what);
    {
        QMutexLocker lock(&g_probeMutex);
        auto it = g_probes.constFind(key);
        if (it != g_probes.constEnd())
            return it.value();
    }
    TLwQuery probe(query.Database());
    probe.SetSqlText(sql);
    RunQuery(&probe, true);
    bool found = !probe.IsEmpty() && probe.ValueAt(0).toBool();
    QMutexLocker lock(&g_probeMutex);
    g_probes.insert(key, found);
    return found;
}

bool TableExists(TLwQuery& query, const char* table)
{
    // to_regclass gives null for an unknown table instead of an error, so the answer is a plain
    // boolean.
    return Probe(
        query, table,
        QStringLiteral("SELECT to_regclass(%1) IS NOT NULL").arg(SqlQuoteStr(QString::fromLatin1(table).toLower())));
}

bool ColumnExists(TLwQuery& query, const char* table, const char* column)
{
    QByteArray key = QByteArray(table) + '.' + column;
    // PostgreSQL stores unquoted names in lower case and this comparison is exact, hence the
    // lower-casing of both names.
    return Probe(query, key.constData(),
                 QStringLiteral("SELECT EXISTS (SELECT 1 FROM information_schema.columns "
                                "WHERE table_schema = current_schema() AND table_name = %1 AND column_name = %2)")
                     .arg(SqlQuoteStr(QString::fromLatin1(table).toLower()),
                          SqlQuoteStr(QString::fromLatin1(column).toLower())));
}

TVersionNumbers ExeVersion()
{
    return g_versionForTests ? *g_versionForTests : RunningVersion();
}

int FieldInt(TLwQuery& q, const char* name)
{
    return q.FieldByName(QLatin1String(name)).AsInteger();
}

// Leaves out untouched and answers false when no row fits. Pass mandatoryOnly only when hasCheckP
// is true, because its condition names that column; SELECT * lets the statement serve tables with
// and without it.
bool ReadTopRow(TLwQuery& q, const QString& programId, bool mandatoryOnly, bool hasCheckP, TMinVersion& out)
{
    QStringList sql{QStringLiteral("SELECT *"), QStringLiteral("FROM LwVersionLog"),
                    QStringLiteral("WHERE ProgID=") + SqlQuoteStr(programId)};
    if (mandatoryOnly)
        sql << QStringLiteral("AND CheckP<>0");
    sql << QStringLiteral("ORDER BY MajorVersion DESC, MinorVersion DESC, Release DESC, Build DESC")
        << QStringLiteral("LIMIT 1");
    RunQueryLines(&q, true, sql);
    if (q.IsEmpty())
        return false;
    out.Version = TVersionNumbers{FieldInt(q, "MajorVersion"), FieldInt(q, "MinorVersion"), FieldInt(q, "Release"),
                                  FieldInt(q, "Build")};
    out.Comm = q.FieldByName(QStringLiteral("Comm")).AsString();
    out.Mandatory = hasCheckP && FieldInt(q, "CheckP") != 0;
    return true;
}

QString ProgramFileDate()
{
    QFileInfo exe(QCoreApplication::applicationFilePath());
    return SqlDateTime(TDateTime::FromQDateTime(exe.lastModified()));
}

} // namespace

void SetFtpUpdateSettingsSource(std::function<TFtpUpdateSettings()> source)
{
    g_ftpSource = std::move(source);
}

std::function<TFtpUpdateSettings()> FtpUpdateSettingsSource()
{
    return g_ftpSource;
}

bool IsFtpUpdateSet()
{
    // Calling an empty std::function throws, so the source is tested first.
    return g_ftpSource && g_ftpSource().IsSet();
}

void SetRunningVersionForTests(const TVersionNumbers* version)
{
    g_versionForTests = version;
}

bool VersionLogExists(TLwQuery& query)
{
    return TableExists(query, "LwVersionLog");
}

bool ProgramLogExists(TLwQuery& query)
{
    return TableExists(query, "LwProgramLog");
}

bool ProgramLogHasProgDate(TLwQuery& query)
{
    return ColumnExists(query, "LwProgramLog", "ProgDate");
}

TMinVersion ReadMinVersion(TLwQuery& query, const QString& programId)
{
    TMinVersion result;
    if (!VersionLogExists(query))
        return result;
    const bool hasCheckP = ColumnExists(query, "LwVersionLog", "CheckP");
    TLwQuery q(query.Database());
    ReadTopRow(q, programId, false, hasCheckP, result);
    if (hasCheckP && !result.Mandatory) {
        TMinVersion mandatory;
        if (ReadTopRow(q, programId, true, hasCheckP, mandatory))
            result = mandatory;
    }
    return result;
}

bool CheckProgramVersion(TLwQuery& query, const QString& programId)
{
    if (!VersionLogExists(query))
        return true;
    QString id = programId;
    // An empty id becomes the executable's name without its last suffix: "app.v2.exe" gives
    // "app.v2".
    if (id.isEmpty())
        id = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    const TVersionNumbers mine = ExeVersion();
    const TMinVersion min = ReadMinVersion(query, id);
    if (VersionAtLeast(mine, min.Version))
        return true;
    QString msg = QStringLiteral("Минимальная правильная версия: ") + FormatVersion(min.Version)
                  + QStringLiteral("\r\nУ вас установлена: ") + FormatVersion(mine);
    if (!min.Comm.isEmpty())
        msg += QStringLiteral("\r\n") + min.Comm;
    const QString caption = QStringLiteral("Старая версия программы");
    if (min.Mandatory) {
        if (IsFtpUpdateSet()) {
            msg += QStringLiteral("\r\nОбновляем с FTP?");
            // Any answer but Yes stops the program here; in the optional case at the end only Yes
            // stops it.
            if (Dialogs().MessageDlg(msg, TMsgDlgType::Confirmation, mbYes | mbNo, caption) != mrYes)
                return false;
            // The answer is false even after a successful download: this process is still the old
            // version and has to be started again. An Exception from the connection passes through
            // to the caller.
            if (UpdateExeFromFtp(g_ftpSource()))
                ShowMessage(QStringLiteral("Программа успешно скопировалась.\r\nЗапустите ее еще раз"));
            return false;
        }
        msg += QStringLiteral("\r\nПродолжение работы невозможно");
        Dialogs().MessageDlg(msg, TMsgDlgType::Warning, mbOK, caption);
        return false;
    }
    msg += QStringLiteral("\r\nЗаканчиваем работу?");
    return Dialogs().MessageDlg(msg, TMsgDlgType::Confirmation, mbYes | mbNo, caption) != mrYes;
}

void LogProgramStart(TLwQuery& query, const QString& programId, const QString& programPath)
{
    if (!ProgramLogExists(query))
        return;
    const bool hasProgDate = ProgramLogHasProgDate(query);
    // The widths of LwProgramLog's columns.
    const QString version = SqlQuoteStr(CutToWidth(FormatVersion(ExeVersion()), 64));
    // Each text is cut before it is quoted, because a later cut could lose the closing quote.
    // DELETE and INSERT use the same cut texts, so a long path still finds its earlier row.
    const QString exe =
        SqlQuoteStr(CutToWidth(programPath.isEmpty() ? QCoreApplication::applicationFilePath() : programPath, 255));
    const QString computer = SqlQuoteStr(CutToWidth(GetComputerNameStr(), 128));
    const QString id = SqlQuoteStr(CutToWidth(programId, 128));
    // The version is part of the key: two starts of 4.2 leave one row, while the first start of
    // 4.3 adds its own and keeps that of 4.2.
    QStringList sql{QStringLiteral("DELETE FROM LwProgramLog"),
                    QStringLiteral("WHERE VerName=") + version,
                    QStringLiteral("AND ProgName=") + exe,
                    QStringLiteral("AND UsrName=user_name()"),
                    QStringLiteral("AND CompName=") + computer,
                    QStringLiteral("AND ProgID=") + id + u';',
                    QStringLiteral("INSERT INTO LwProgramLog("),
                    QStringLiteral("ProgID,ProgName,UsrName,CompName,VerName,LastDate")
                        + (hasProgDate ? QStringLiteral(",ProgDate") : QString()),
                    QStringLiteral(") VALUES ("),
                    id + u',',
                    exe + u',',
                    QStringLiteral("user_name(),"),
                    computer + u',',
                    version + u',',
                    QStringLiteral("localtimestamp") + (hasProgDate ? u',' + ProgramFileDate() : QString()),
                    QStringLiteral(")")};
    // One transaction: the old row goes only when the new one is written.
    PgTransaction tx(query.Database()->Connection());
    TLwQuery q(query.Database());
    // Commit is reached only if this call did not throw.
    RunQueryLines(&q, false, sql);
    tx.Commit();
}
