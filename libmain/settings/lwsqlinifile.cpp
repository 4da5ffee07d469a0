/*
 * Keeps settings in the local file and, while active, in the table LwSqlIniFile too. SetActive
 * leads to Activate, which binds the query, checks connection and table, learns the column widths
 * and looks for this workstation's file row; whether that row exists decides if the table is
 * loaded into the file or the file copied into the table. After that the overrides change the
 * table first and the file second. The methods share one query object, so a result has to be read
 * and closed before the next statement runs.
 */
#include "libmain/settings/lwsqlinifile.h"

#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"
#include "libmain/util/sysidentity.h"

#include <algorithm>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// Ignoring case and outer blanks makes " Boot " the same as "boot", so the spelling of a name does
// not change whether it counts as local or common.
bool SameTrimmedName(const QString& a, const QString& b)
{
    return QString::compare(a.trimmed(), b.trimmed(), Qt::CaseInsensitive) == 0;
}

// The first IPv4 address the host name resolves to, as the old key had it;
// empty when it does not resolve.
QString FirstHostAddress(const QString& host)
{
    if (host.isEmpty())
        return QString();
    addrinfo hints{};
    // Asking for IPv4 alone is what makes the cast to sockaddr_in below valid. The socket type
    // keeps the resolver from listing an address once per type.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.toLocal8Bit().constData(), nullptr, &hints, &list) != 0 || !list)
        return QString();
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
    const bool ok = inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
    // The address is already copied into text, so the list can go before either return value is
    // built.
    freeaddrinfo(list);
    return ok ? QString::fromLatin1(text) : QString();
}

// Batches of several statements need their separators in PostgreSQL.
QString Statement(const QStringList& lines)
{
    return lines.join(QStringLiteral("\r\n")) + u';';
}

} // namespace

TLwSqlIniFile::TLwSqlIniFile(QString fileName)
    : TLwIniFile(std::move(fileName)), query_(std::make_unique<TLwQuery>()), stationKey_(WorkstationKey())
{}

TLwSqlIniFile::~TLwSqlIniFile() = default;

// The key finds the file row of this workstation. When the host name, the resolved address or the
// adapter changes, Activate finds no row under the new key and creates one from the local file.
QString TLwSqlIniFile::WorkstationKey()
{
    const QString host = GetComputerNameStr();
    QString key = host;
    const QString ip = FirstHostAddress(host);
    if (!ip.isEmpty())
        key += u'_' + ip;
    const QString mac = GetNetAdapterAddress();
    if (!mac.isEmpty())
        key += u'_' + mac;
    return key;
}

bool TLwSqlIniFile::IsLocalOnly(const QString& section, const QString& ident)
{
    // The self-update keys name the executable every workstation runs (and
    // the FTP password): a value from the table, which any database user can
    // write, must never reach the local file, nor the local values the table.
    static const QStringList bootLocal{QStringLiteral("shuser"),      QStringLiteral("UpdateFromFile"),
                                       QStringLiteral("FtpHost"),     QStringLiteral("FtpUsername"),
                                       QStringLiteral("FtpPassword"), QStringLiteral("FtpDir")};
    // This section names the database to connect to, which must be known before there is a
    // connection to read the table through.
    if (SameTrimmedName(section, QStringLiteral("Aliases")))
        return true;
    if (!SameTrimmedName(section, QStringLiteral("boot")))
        return false;
    for (const QString& key : bootLocal) {
        if (SameTrimmedName(ident, key))
            return true;
    }
    return false;
}

void TLwSqlIniFile::SetDatabaseName(const QString& name)
{
    databaseName_ = name;
    // An open result belongs to the connection bound so far, so it is closed before the query is
    // bound to another name.
    query_->Close();
    query_->SetDatabaseName(name);
}

QString TLwSqlIniFile::GetDatabaseName() const
{
    return databaseName_;
}

// active_ stays set when the connection breaks, so both conditions are needed. While this is false
// the overrides work on the local file alone.
bool TLwSqlIniFile::SqlReady() const
{
    return active_ && !query_->IsConnectionBroken();
}

// Activating again is harmless while the table is usable and runs the whole activation anew after
// a broken connection. Deactivating only clears the flag and the id; the rows and the local file
// stay as they are.
void TLwSqlIniFile::SetActive(bool active)
{
    if (active) {
        if (!SqlReady())
            Activate();
    } else if (SqlReady()) {
        fileId_ = 0;
        active_ = false;
    }
}

bool TLwSqlIniFile::IsCommon(const QString& section) const
{
    for (const QString& common : CommonSections) {
        if (SameTrimmedName(common, section))
            return true;
    }
    return false;
}

// The id 0 marks shared rows, so it can also stand for "no file row" in fileId_.
int TLwSqlIniFile::FileIdFor(const QString& section) const
{
    return IsCommon(section) ? 0 : fileId_;
}

// The cut comes before the quoting, since cutting quoted text could lose the closing quote.
// Searches and inserts use the same cut, so a name too long for the column still finds its own
// row.
QString TLwSqlIniFile::SectionLiteral(const QString& section) const
{
    return SqlQuoteStr(CutToWidth(section, sectionWidth_));
}

QString TLwSqlIniFile::IdentLiteral(const QString& ident) const
{
    return SqlQuoteStr(CutToWidth(ident, identWidth_));
}

// Can be const because the query is reached through a pointer; the const ReadString depends on
// that.
void TLwSqlIniFile::Run(const QStringList& lines, bool open) const
{
    RunQueryLines(query_.get(), open, lines);
}

void TLwSqlIniFile::Activate()
{
    // The flag is set again only after the load or the copy has succeeded, so an early return or
    // an exception leaves a plain local file.
    active_ = false;
    fileId_ = 0;
    try {
        // The query binds by name; the connection may have been created after
        // SetDatabaseName.
        query_->Close();
        query_->SetDatabaseName(databaseName_);
        TLwVirtualDatabase* database = query_->Database();
        if (!database || !database->Connected())
            return;
        // to_regclass gives null for a missing table where a SELECT on it would raise an error.
        // The name is in lower case because PostgreSQL folds unquoted names that way.
        Run({QStringLiteral("SELECT to_regclass('lwsqlinifile') IS NOT NULL")}, true);
        const bool tableExists = query_->Field(0).AsBoolean();
        query_->Close();
        if (!tableExists)
            return;
        // The condition fetches no rows, only the description of the columns. The widths have to
        // be known before the literals of the next statement are cut to them.
        Run({QStringLiteral("SELECT Section,Ident FROM LwSqlIniFile WHERE 1=0")}, true);
        sectionWidth_ = std::max(query_->Field(0).Width(), 0);
        identWidth_ = std::max(query_->Field(1).Width(), 0);
        query_->Close();
        // Station key and file path together select the row, so two programs on one workstation
        // keep separate settings.
        Run({QStringLiteral("SELECT"), QStringLiteral("Id"), QStringLiteral("FROM LwSqlIniFile"),
             QStringLiteral("WHERE Ident=") + IdentLiteral(FileName()),
             QStringLiteral("AND Section=") + SectionLiteral(stationKey_), QStringLiteral("AND Kind=0")},
            true);
        fileId_ = query_->IsEmpty() ? 0 : query_->Field(0).AsInteger();
        query_->Close();
        if (fileId_ != 0) {
            LoadFromTable();
        } else {
            // The file row and the copy of the file go in together: a file row
            // without its values would make the next start take an empty table
            // for the truth.
            PgTransaction transaction(database->Connection());
            CopyToTable();
            transaction.Commit();
        }
        active_ = true;
    } catch (...) {
        // Any failure ends here, because the program must also work without the table. Clearing
        // the SQL drops statements that CopyToTable had gathered, and the id goes back to 0
        // because the transaction that created its row was not committed.
        query_->Close();
        query_->ClearSql();
        fileId_ = 0;
        active_ = false;
    }
}

void TLwSqlIniFile::LoadFromTable()
{
    // Takes the shared rows and this file's own rows in one result; with the file id 7 the
    // condition reads IN (0,7).
    Run({QStringLiteral("SELECT"), QStringLiteral("Section,Ident,Value"), QStringLiteral("FROM LwSqlIniFile"),
         QStringLiteral("WHERE FileId IN (0,%1)").arg(fileId_), QStringLiteral("AND Kind=2"),
         QStringLiteral("ORDER BY Id")},
        true);
    struct Row {
        QString section, ident, value;
    };
    QList<Row> rows;
    for (query_->First(); !query_->Eof(); query_->Next())
        rows.append({query_->Field(0).AsString(), query_->Field(1).AsString(), query_->Field(2).AsString()});
    query_->Close();
    // One write of the local file for all the rows.
    QList<IniFile::Entry> entries;
    for (const Row& row : rows) {
        if (!IsLocalOnly(row.section, row.ident))
            entries.append({row.section, row.ident, row.value});
    }
    // active_ is still false at this point, so nothing read from the table is sent back to it.
    IniFile::WriteStrings(entries);
}

void TLwSqlIniFile::CopyToTable()
{
    // RETURNING makes the insert deliver the new Id as a result row, which is why it is opened
    // like a query.
    Run({QStringLiteral("INSERT INTO LwSqlIniFile("), QStringLiteral("Kind,Section,Ident"),
         QStringLiteral(") VALUES ("),
         QStringLiteral("0,") + SectionLiteral(stationKey_) + u',' + IdentLiteral(FileName()), QStringLiteral(")"),
         QStringLiteral("RETURNING Id")},
        true);
    const int id = query_->Field(0).AsInteger();
    query_->Close();
    query_->ClearSql();
    // Has to be set before the loop, where FileIdFor uses it for the sections that are not common.
    fileId_ = id;
    for (const QString& section : IniFile::ReadSections()) {
        const int fileId = FileIdFor(section);
        for (const QString& ident : IniFile::ReadSection(section)) {
            if (IsLocalOnly(section, ident))
                continue;
            // A SELECT of constants takes the place of VALUES because a WHERE clause can follow
            // it. For the file id 7 it starts with "SELECT 2,7," and then lists section, ident and
            // value.
            const QString values = QStringLiteral("SELECT 2,%1,").arg(fileId) + SectionLiteral(section) + u','
                                   + IdentLiteral(ident) + u','
                                   + SqlQuoteStr(IniFile::ReadString(section, ident, QString()));
            // A common value another workstation already keeps stays as it is.
            const QString unlessShared =
                fileId != 0
                    ? QString()
                    : QStringLiteral(
                          "WHERE NOT EXISTS (SELECT 1 FROM LwSqlIniFile WHERE Kind=2 AND FileId=0 AND Section=")
                          + SectionLiteral(section) + QStringLiteral(" AND Ident=") + IdentLiteral(ident) + u')';
            QStringList lines{QStringLiteral("INSERT INTO LwSqlIniFile("),
                              QStringLiteral("Kind,FileId,Section,Ident,Value"), QStringLiteral(")"), values};
            if (!unlessShared.isEmpty())
                lines.append(unlessShared);
            AppendSqlToBatch(query_.get(), Statement(lines));
        }
    }
    // The inserts were gathered into one batch and run together. A local file with nothing to copy
    // leaves the batch empty, and nothing is run.
    if (!query_->Sql().isEmpty())
        RunQuery(query_.get(), false);
    query_->ClearSql();
}

QString TLwSqlIniFile::ReadString(const QString& section, const QString& ident, const QString& def) const
{
    // The workstation's own values can come from the file because writes keep it up to date.
    // Common values may have been changed by another workstation, so they are queried at each
    // read.
    if (!SqlReady() || !IsCommon(section) || IsLocalOnly(section, ident))
        return IniFile::ReadString(section, ident, def);
    Run({QStringLiteral("SELECT"), QStringLiteral("Value"), QStringLiteral("FROM LwSqlIniFile"),
         QStringLiteral("WHERE Ident=") + IdentLiteral(ident), QStringLiteral("AND Section=") + SectionLiteral(section),
         QStringLiteral("AND FileId=0"), QStringLiteral("AND Kind=2"), QStringLiteral("ORDER BY Id")},
        true);
    // Without a row the answer is def, even if the local file holds a value for the key. With
    // several rows the one with the lowest Id counts.
    const QString value = query_->IsEmpty() ? def : query_->Field(0).AsString();
    query_->Close();
    return value;
}

void TLwSqlIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    if (SqlReady() && !IsLocalOnly(section, ident)) {
        const QString fileId = QString::number(FileIdFor(section));
        // Delete and insert together replace the value whether or not a row existed, and also
        // clear away duplicates of the key.
        const QStringList del{QStringLiteral("DELETE FROM LwSqlIniFile"),
                              QStringLiteral("WHERE Ident=") + IdentLiteral(ident),
                              QStringLiteral("AND Section=") + SectionLiteral(section),
                              QStringLiteral("AND FileId=") + fileId, QStringLiteral("AND Kind=2")};
        const QStringList ins{QStringLiteral("INSERT INTO LwSqlIniFile("),
                              QStringLiteral("Kind,FileId,Section,Ident,Value"),
                              QStringLiteral(") VALUES ("),
                              QStringLiteral("2,"),
                              fileId + u',',
                              SectionLiteral(section) + u',',
                              IdentLiteral(ident) + u',',
                              SqlQuoteStr(value),
                              QStringLiteral(")")};
        // The delete and the insert stand or fall together, so a failing
        // insert leaves the old value in the table.
        PgTransaction transaction(query_->Database()->Connection());
        Run({Statement(del), Statement(ins)}, false);
        transaction.Commit();
    }
    IniFile::WriteString(section, ident, value);
}

// For a common section the shared row is removed, so the key then reads as the default on the
// other active workstations too.
void TLwSqlIniFile::DeleteKey(const QString& section, const QString& ident)
{
    if (SqlReady() && !IsLocalOnly(section, ident)) {
        Run({QStringLiteral("DELETE FROM LwSqlIniFile"), QStringLiteral("WHERE Ident=") + IdentLiteral(ident),
             QStringLiteral("AND Section=") + SectionLiteral(section),
             QStringLiteral("AND FileId=%1").arg(FileIdFor(section)), QStringLiteral("AND Kind=2")},
            false);
    }
    IniFile::DeleteKey(section, ident);
}

// The section goes as a whole, without the test for local-only keys; the base call removes those
// from the file along with the rest.
void TLwSqlIniFile::EraseSection(const QString& section)
{
    if (SqlReady()) {
        Run({QStringLiteral("DELETE FROM LwSqlIniFile"), QStringLiteral("WHERE Section=") + SectionLiteral(section),
             QStringLiteral("AND FileId=%1").arg(FileIdFor(section)), QStringLiteral("AND Kind=2")},
            false);
    }
    IniFile::EraseSection(section);
}
