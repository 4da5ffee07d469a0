#pragma once

#include "libmain/update/ftpupdate.h"
#include "libmain/update/versioninfo.h"

#include <QString>

#include <functional>

class TLwQuery;

// The minimum version of a program as the administrator recorded it.
struct TMinVersion {
    TVersionNumbers Version;
    QString Comm;
    bool Mandatory = false;
};

// Whether the tables exist in the query's database (asked once per run and
// database, then remembered).
bool VersionLogExists(TLwQuery& query);
bool ProgramLogExists(TLwQuery& query);
bool ProgramLogHasProgDate(TLwQuery& query);

// The highest minimum version of the program; a mandatory minimum hides any
// newer optional one. Zeros without LwVersionLog.
TMinVersion ReadMinVersion(TLwQuery& query, const QString& programId);

// True when the program may go on. An older program is told the minimum and
// its own version: with a mandatory minimum it stops (offering the download
// of the master copy when one is set up), otherwise the user chooses.
bool CheckProgramVersion(TLwQuery& query, const QString& programId);

// Writes the start record: one row per program id, executable, version, user
// and computer, with the server time of the last start. Texts wider than
// their columns are cut to them (a program installed under a long path still
// starts). Throws EQueryException when the statement fails. Nothing without
// LwProgramLog. The executable is this program's unless given.
void LogProgramStart(TLwQuery& query, const QString& programId, const QString& programPath = QString());

// Where the download settings come from: the start-up wires the local
// program settings file in (never the database's copy of it). Without a
// source there is no download.
void SetFtpUpdateSettingsSource(std::function<TFtpUpdateSettings()> source);
// The source installed, for a reader that compares it.
std::function<TFtpUpdateSettings()> FtpUpdateSettingsSource();
bool IsFtpUpdateSet();

// The version the running program reports; replaceable for tests.
void SetRunningVersionForTests(const TVersionNumbers* version);
