#pragma once

#include "libmain/db/equeryexception.h"
#include "platform/inifile.h"
#include "platform/pg/pgconnection.h"

#include <QString>
#include <QStringList>

#include <functional>

// The alias file "Aliases.ini" (read as UTF-8 when it is valid UTF-8, else as
// code page 1251, and written back in the encoding it came in; see IniFile):
// a program never keeps connection parameters
// in its own settings, it names an alias, and this file maps the alias to the
// parameters of a PostgreSQL connection.
//
// One section per alias (the name compared without case). Its entries are
// libpq connection keywords as name=value, for example
//     [Payroll]
//     host=db.example.org        (a host name, or the folder of a Unix socket)
//     port=5432
//     dbname=lwsuite
//     user=ivanov
//     password=…                 (optional: a ~/.pgpass file or peer
//                                 authentication keeps it out of this file)
//     LwCommandTimeout=300       (seconds; 300 when absent or not a number)
//     LwConnectionTimeout=60     (seconds; 60 when absent or not a number)
// The entry "Server=local" names the user's private local server instead of a
// host: the server and its database are created and started on first use,
// and other entries of the section (dbname, user …) override the parameters
// of that server. Entries with an empty value are never written.
//
// Where the file is (decided once per run, see GetAliasFile):
// 1. with the customer mode "LocalAliases" (the administrator program sets
//    it) and an "Aliases.ini" in the executable's folder: that file;
// 2. otherwise the first existing "lwsuite/Aliases.ini" in the XDG
//    configuration folders, the user's own first ($XDG_CONFIG_HOME, usually
//    ~/.config) and then the machine-wide ones ($XDG_CONFIG_DIRS, usually
//    /etc/xdg), so an administrator may give every user of a computer one
//    file;
// 3. when there is none, "lwsuite/Aliases.ini" in the user's configuration
//    folder (created with its parents); on this first run the file is
//    written with the alias kFirstRunAlias naming the private local server,
//    so a new user starts a program with no set-up.

// Raised for a missing alias and an unusable alias folder: a database error,
// since it stops a connection.
class EAliasError : public EQueryException {
public:
    explicit EAliasError(const QString& message) : EQueryException(message, 0) {}
};

inline constexpr const char* kAliasFileName = "Aliases.ini";
inline constexpr const char* kCommandTimeoutKey = "LwCommandTimeout";
inline constexpr const char* kConnectionTimeoutKey = "LwConnectionTimeout";
inline constexpr const char* kLocalServerKey = "Server";
inline constexpr const char* kLocalServerValue = "local";
inline constexpr const char* kFirstRunAlias = "Default";
inline constexpr int kDefaultCommandTimeout = 300;
inline constexpr int kDefaultConnectionTimeout = 60;

// Customer modes: a ";"-separated list of mode keywords, compared without case.
QString CustomerModes();
void SetCustomerModes(const QString& modes);
bool HasCustomerMode(const QString& mode);

// The alias file of this run (see above); lives until the program ends.
// Throws EAliasError "Невозможно создать директорию \r\n<folder>" when the
// user's folder cannot be created, EIniFileError when the first-run file
// cannot be written.
IniFile& GetAliasFile();
// The search of steps 1 and 2: the file to use, or an empty text when none
// exists (step 3 applies).
QString FindAliasFile(const QString& exeFolder, const QStringList& configFolders, bool localAliases);
// Makes fileName the alias file of the run (tests, a file named on the
// command line); an empty name makes the next GetAliasFile decide again.
void UseAliasFile(const QString& fileName);

void ReadAliasNames(QStringList& names);
int AliasIndex(const QString& name);   // position among ReadAliasNames, -1 when absent
bool AliasExists(const QString& name); // false for an empty name
// Clears params; for a non-empty name fills it with the section's name=value
// entries. Throws EAliasError "Алиас "<name>" не найден" when there is no
// such section.
void ReadAlias(const QString& name, QStringList& params);
// For a non-empty name: erases the section and writes every entry of params
// that has a value (the section then comes last in the file).
void WriteAlias(const QString& name, const QStringList& params);
void DeleteAlias(const QString& name);

// The entries but the two time-outs as name=value joined by ";".
QString BuildConnectionString(const QStringList& params);
// BuildConnectionString with the value of a password entry masked, for showing.
QString ConnectionDisplayText(const QStringList& params);
// True when the entries hold a non-empty password.
bool HasPassword(const QStringList& params);

int GetCommandTimeout(const QStringList& params);
void SetCommandTimeout(int seconds, QStringList& params);
int GetConnectionTimeout(const QStringList& params);
void SetConnectionTimeout(int seconds, QStringList& params);

// The connection parameters of an alias's entries: libpq keywords in lower
// case, the time-outs left out; with "Server=local" the parameters of the
// private local server (which is made ready first) overridden by the other
// entries.
PgParams AliasPgParams(const QStringList& params);
// ReadAlias and AliasPgParams of a named alias, with its time-outs.
PgParams ResolveAlias(const QString& name, int& commandTimeout, int& connectionTimeout);
// Makes ResolveAlias the way connections find their alias (SetAliasResolver).
void InstallAliasFileResolver();
// The entries of the alias written on a first run.
QStringList FirstRunAliasParams();
// Where "Server=local" takes its parameters: EnsureDefaultDatabase() unless
// replaced (tests point it at their own server). nullptr restores it; the
// previous source is returned.
using TLocalServerSource = std::function<PgParams()>;
TLocalServerSource SetLocalServerSource(TLocalServerSource source);
