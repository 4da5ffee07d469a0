#pragma once

#include "admin/backup.h"

#include <QString>

#include <functional>

// The copy of the program's database onto a database reached through
// another alias (the local one): a backup of the server's database into the
// server's backup folder, the file brought through this computer into the
// folder the local server reads, and the local database restored from it.
// The local database is replaced only by a restore that loaded the whole
// file (see RestoreDatabase).
struct TBaseMove {
    QString ServerBackup; // the server's backup folder
    QString ServerFolder; // that folder as this computer reaches it
    QString LocalBackup;  // the folder the local server reads the file from
    QString LocalFolder;  // that folder as this computer reaches it
    QString FileName;
    bool DelServer = true;
    bool DelLocal = false;
};

// The fields of the window, in the order the checks refuse them.
enum class TMoveField { None, ServerBackup, ServerFolder, LocalBackup, LocalFolder, FileName };

struct TMoveRefusal {
    QString Text;
    TMoveField Field = TMoveField::None;
};

// The first empty folder or name, with its message; Field None when all are
// there.
TMoveRefusal CheckBaseMove(const TBaseMove& move);

// The two sides of a copy.
struct TMoveSides {
    PgParams Server;
    QString ServerDatabase;
    PgParams Local;
    QString LocalDatabase;
};

// The run: the backup (asking before it overwrites a file), the copy of the
// file unless the two paths are one (compared without case), the deletion of
// the server's file when asked, the restore of the local database (steps:
// the local program's sessions and how to release them), and the deletion
// of the copied file when asked, only after a restore that succeeded. Every
// step goes to status. False when the backup was declined or the restore
// refused (the copied file stays); errors throw.
bool RunBaseMove(const TMoveSides& sides, const TBaseMove& move, TRestoreSteps& steps,
                 const std::function<void(const QString&)>& status);
