#pragma once

#include "admin/backup.h"

#include <QDate>
#include <QString>

#include <functional>

struct TAdmBackupSwitches;

// A backup brought to the administrator's side: the dump is written into
// the backup folder (SqlFolder), read back from the same folder as this
// computer reaches it (SrcFolder), copied or packed into a zip archive in the
// local folder (DstFolder), and the first file deleted when asked. The same
// run serves the window "Удаленное создание резервной копии" and the
// unattended run of the command line.
struct TRemoteBackup {
    QString SqlFolder;
    QString SrcFolder;
    QString DstFolder;
    QString FileName;
    QString Password; // of the archive; blanks alone mean none; never stored
    bool DelBackup = true;
    bool Packing = true;
};

// The fields of the window, in the order the checks refuse them.
enum class TRemoteField { None, SqlFolder, SrcFolder, DstFolder, FileName };

struct TRemoteRefusal {
    QString Text;
    TRemoteField Field = TRemoteField::None;
};

// The database name, the day as yymmdd and ".bak": Payroll100315.bak for
// Payroll on 15.03.2010.
QString DefaultBackupName(const QString& database, const QDate& day);

// The folder and the name with one separator between them (none added when
// the folder ends with "/" or "\").
QString JoinBackupPath(const QString& folder, const QString& name);

// The archive's name: the destination with the extension ".zip".
QString ZipPathOf(const QString& path);

// The command line that repeats the settings: "BackUp BackSqlFolder="…"
// BackSrcFolder="…" BackDstFolder="…" BackFileName=… BackPassword= [BackDel]
// [BackPack]"; a value in double quotes (inner ones doubled), an empty one
// left empty, the file name empty when it is the default one, never the
// password.
QString BackupParamsLine(const TRemoteBackup& backup, const QString& defaultName);

// The first missing folder or name, with its message; Field None when all
// are there.
TRemoteRefusal CheckRemoteBackup(const TRemoteBackup& backup);

// The settings of a command line; the file name defaults to today's.
TRemoteBackup RemoteBackupOf(const TAdmBackupSwitches& switches, const QString& database, const QDate& today);

// Packs source into archive as its one entry, under its bare name, deflated;
// with a password (blanks alone mean none) the entry is AES-encrypted. The
// archive is written beside its place and put there when complete, replacing
// an archive of that name. percent is told every change of the percentage.
// Throws Exception naming the file on failure.
void PackBackupFile(const QString& source, const QString& archive, const QString& password,
                    const std::function<void(int percent)>& percent = {});

// Copies the whole file over destination (written beside it, put in place
// when complete). Throws Exception naming the file on failure.
void CopyBackupFile(const QString& source, const QString& destination);

// Each step of a run, as the window's status bar or the log shows it.
using TBackupStatus = std::function<void(const QString& text)>;

// The run: backup (ask: the overwrite question; unattended runs replace the
// file), then, unless the first file is the destination, copy or pack and
// delete the first file when asked. status is told each step once; packing,
// when given, the packer's percentage as it changes ("Упаковка <n> %", then
// "Сохраняем"), which a window shows and a log leaves out. False when the
// backup was declined or cancelled; errors throw, leaving the first file in
// place.
bool RunRemoteBackup(const PgParams& server, const QString& database, const TRemoteBackup& backup, bool ask,
                     const TBackupStatus& status, const TToolProgress& progress = {},
                     const TBackupStatus& packing = {});

// The unattended run: checks, runs and writes every step (one line each, no
// percentages) and every refusal or error to log, asking nobody. Answers the program's exit status: 0 when the
// backup is where it was asked to be, 1 otherwise.
int RunUnattendedBackup(const PgParams& server, const QString& database, const TRemoteBackup& backup,
                        const TBackupStatus& log);
