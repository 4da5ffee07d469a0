/*
 * Stores connection aliases as sections of an ini file and turns an alias into connection
 * parameters. The file is opened at the first use and kept in aliasFile, which the read, write and
 * delete functions share; when none is found, one is set up in the user's configuration folder
 * with a first alias. SetCustomerModes has to come before that first use, because the modes decide
 * whether the program's own folder is searched. ResolveAlias, once installed as the resolver,
 * reads a section, takes out the two timeouts and leaves the rest to AliasPgParams.
 */
#include "libmain/settings/aliasfile.h"

#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/schema.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/util/strutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>

namespace {

const QString kSubFolder = QStringLiteral("lwsuite");

QString customerModes;
std::unique_ptr<IniFile> aliasFile;
TLocalServerSource localServerSource;

bool SameName(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// The index of the first entry of that name (without case), -1 when none.
qsizetype FindEntry(const QStringList& params, const QString& name)
{
    for (qsizetype i = 0; i < params.size(); ++i) {
        if (SameName(EntryName(params[i]).trimmed(), name))
            return i;
    }
    return -1;
}

QString ValueOf(const QStringList& params, const QString& name)
{
    const qsizetype i = FindEntry(params, name);
    return i < 0 ? QString() : EntryValue(params[i]);
}

// Replaces the first entry of the name whole, with the caller's spelling of the name, and keeps
// its place in the list; a new name goes to the end.
void SetValue(QStringList& params, const QString& name, const QString& value)
{
    const qsizetype i = FindEntry(params, name);
    const QString entry = name + u'=' + value;
    if (i >= 0)
        params[i] = entry;
    else
        params.append(entry);
}

int TimeoutOf(const QStringList& params, const char* key, int def)
{
    bool ok = false;
    const int seconds = ValueOf(params, QString::fromLatin1(key)).trimmed().toInt(&ok);
    // A missing, empty or non-numeric value gives def: "30 " reads as 30, "30s" as def. Zero or a
    // negative number is returned as it stands.
    return ok ? seconds : def;
}

bool IsTimeout(const QString& name)
{
    return SameName(name, QString::fromLatin1(kCommandTimeoutKey))
           || SameName(name, QString::fromLatin1(kConnectionTimeoutKey));
}

QString ConnectionText(const QStringList& params, bool maskPassword)
{
    QStringList parts;
    for (const QString& entry : params) {
        const QString name = EntryName(entry).trimmed();
        if (IsTimeout(name))
            continue;
        // The entry is rebuilt without its value, so not even the length of the password shows:
        // "Password=abc" becomes "Password=***".
        if (maskPassword && SameName(name, QStringLiteral("password")))
            parts.append(name + QStringLiteral("=***"));
        else
            parts.append(entry);
    }
    return parts.join(u';');
}

// Has to name a folder that GetAliasFile also searches, or the file made on the first run would
// not be found on the next one; GenericConfigLocation and kSubFolder are common to both.
QString UserConfigFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + kSubFolder;
}

} // namespace

QString CustomerModes()
{
    return customerModes;
}
void SetCustomerModes(const QString& modes)
{
    customerModes = modes;
}

bool HasCustomerMode(const QString& mode)
{
    const QStringList modes = customerModes.split(u';');
    for (const QString& m : modes) {
        if (SameName(m.trimmed(), mode))
            return true;
    }
    return false;
}

QString FindAliasFile(const QString& exeFolder, const QStringList& configFolders, bool localAliases)
{
    const QString fileName = QString::fromLatin1(kAliasFileName);
    // A file beside the program goes before those in the configuration folders, which are tried in
    // the order given. The empty result at the end is how GetAliasFile recognizes a first run.
    if (localAliases) {
        const QString local = QDir(exeFolder).filePath(fileName);
        if (QFileInfo::exists(local))
            return local;
    }
    for (const QString& folder : configFolders) {
        const QString candidate = QDir(folder).filePath(kSubFolder + u'/' + fileName);
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}

IniFile& GetAliasFile()
{
    if (aliasFile)
        return *aliasFile;
    QString fileName = FindAliasFile(QCoreApplication::applicationDirPath(),
                                     QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation),
                                     HasCustomerMode(QStringLiteral("LocalAliases")));
    const bool firstRun = fileName.isEmpty();
    if (firstRun) {
        const QString folder = UserConfigFolder();
        if (!QDir().mkpath(folder))
            throw EAliasError(QStringLiteral("Невозможно создать директорию \r\n") + folder);
        fileName = QDir(folder).filePath(QString::fromLatin1(kAliasFileName));
    }
    auto file = std::make_unique<IniFile>(fileName);
    // Aliases may hold passwords.
    file->SetOwnerOnly(true);
    // Looked for once more, so that a file that has appeared since the search is not given the
    // first alias.
    if (firstRun && !QFileInfo::exists(fileName)) {
        for (const QString& entry : FirstRunAliasParams())
            file->WriteString(QString::fromLatin1(kFirstRunAlias), EntryName(entry), EntryValue(entry));
    }
    // Kept last: if a step above throws, aliasFile stays empty and the next call starts over.
    aliasFile = std::move(file);
    return *aliasFile;
}

void UseAliasFile(const QString& fileName)
{
    // Either branch destroys the IniFile held before, so references from GetAliasFile end here.
    // After an empty name the next use searches for the file again.
    if (fileName.isEmpty())
        aliasFile.reset();
    else {
        aliasFile = std::make_unique<IniFile>(fileName);
        aliasFile->SetOwnerOnly(true);
    }
}

void ReadAliasNames(QStringList& names)
{
    names = GetAliasFile().ReadSections();
}

int AliasIndex(const QString& name)
{
    QStringList names;
    ReadAliasNames(names);
    for (int i = 0; i < names.size(); ++i) {
        if (SameName(names[i], name))
            return i;
    }
    return -1;
}

bool AliasExists(const QString& name)
{
    // The empty name is ruled out first, which also avoids opening the file, or creating it on a
    // first run, for nothing.
    return !name.isEmpty() && GetAliasFile().SectionExists(name);
}

void ReadAlias(const QString& name, QStringList& params)
{
    // Cleared before the checks, so the caller holds no entries of another alias after an empty
    // name or an exception.
    params.clear();
    if (name.isEmpty())
        return;
    IniFile& file = GetAliasFile();
    if (!file.SectionExists(name))
        throw EAliasError(QStringLiteral("Алиас \"%1\" не найден").arg(name));
    params = file.ReadSectionValues(name);
}

void WriteAlias(const QString& name, const QStringList& params)
{
    if (name.isEmpty())
        return;
    QList<IniFile::Entry> entries;
    // Entries with an empty name or value are not stored, so clearing a value removes its key from
    // the alias.
    for (const QString& entry : params) {
        const QString key = EntryName(entry).trimmed();
        const QString value = EntryValue(entry).trimmed();
        if (!key.isEmpty() && !value.isEmpty())
            entries.append({name, key, value});
    }
    IniFile& file = GetAliasFile();
    // The section is erased first because writing alone would leave keys that are no longer in
    // params.
    file.EraseSection(name);
    file.WriteStrings(entries);
}

void DeleteAlias(const QString& name)
{
    if (!name.isEmpty())
        GetAliasFile().EraseSection(name);
}

QString BuildConnectionString(const QStringList& params)
{
    return ConnectionText(params, false);
}
QString ConnectionDisplayText(const QStringList& params)
{
    return ConnectionText(params, true);
}

bool HasPassword(const QStringList& params)
{
    return !ValueOf(params, QStringLiteral("password")).trimmed().isEmpty();
}

int GetCommandTimeout(const QStringList& params)
{
    return TimeoutOf(params, kCommandTimeoutKey, kDefaultCommandTimeout);
}

// Changes the list alone; WriteAlias has to store it.
void SetCommandTimeout(int seconds, QStringList& params)
{
    SetValue(params, QString::fromLatin1(kCommandTimeoutKey), QString::number(seconds));
}

int GetConnectionTimeout(const QStringList& params)
{
    return TimeoutOf(params, kConnectionTimeoutKey, kDefaultConnectionTimeout);
}

void SetConnectionTimeout(int seconds, QStringList& params)
{
    SetValue(params, QString::fromLatin1(kConnectionTimeoutKey), QString::number(seconds));
}

PgParams AliasPgParams(const QStringList& params)
{
    PgParams result;
    // The local server's parameters form the base, and the alias's own entries are laid over them
    // below. An installed source takes the place of EnsureDefaultDatabase.
    if (SameName(ValueOf(params, QString::fromLatin1(kLocalServerKey)).trimmed(),
                 QString::fromLatin1(kLocalServerValue)))
        result = localServerSource ? localServerSource() : EnsureDefaultDatabase();
    for (const QString& entry : params) {
        const QString name = EntryName(entry).trimmed();
        const QString value = EntryValue(entry).trimmed();
        if (name.isEmpty() || IsTimeout(name) || SameName(name, QString::fromLatin1(kLocalServerKey)))
            continue;
        // Names go in as lower case, so "Port=5433" replaces a "port" taken from the local server,
        // and a later repeat replaces an earlier one. An empty value leaves what is there.
        if (!value.isEmpty())
            result.insert(name.toLower(), value);
    }
    return result;
}

PgParams ResolveAlias(const QString& name, int& commandTimeout, int& connectionTimeout)
{
    // ReadAlias accepts an empty name and returns no entries, so a blank one has to be refused
    // here.
    if (name.trimmed().isEmpty())
        throw EAliasError(QStringLiteral("Алиас \"%1\" не найден").arg(name));
    QStringList params;
    ReadAlias(name.trimmed(), params);
    commandTimeout = GetCommandTimeout(params);
    connectionTimeout = GetConnectionTimeout(params);
    return AliasPgParams(params);
}

void InstallAliasFileResolver()
{
    SetAliasResolver(&ResolveAlias);
}

QStringList FirstRunAliasParams()
{
    QStringList params{QString::fromLatin1(kLocalServerKey) + u'=' + QString::fromLatin1(kLocalServerValue)};
    SetCommandTimeout(kDefaultCommandTimeout, params);
    SetConnectionTimeout(kDefaultConnectionTimeout, params);
    return params;
}

// Returns the replaced source so that a caller can put it back; an empty source brings back
// EnsureDefaultDatabase.
TLocalServerSource SetLocalServerSource(TLocalServerSource source)
{
    TLocalServerSource previous = std::move(localServerSource);
    localServerSource = std::move(source);
    return previous;
}
