#pragma once

#include "admin/backup.h"

#include <QString>

class TFormMain;
struct TAdmBackupSwitches;

// The backup tools in the administrator's program: the menu's commands, the
// program's side of a restore, and the unattended run.

// Binds "Базы данных", "Создание резервной копии", "Удаленное создание
// резервной копии" and "Восстановление базы данных" in the main window.
void BindBackupCommands(TFormMain& form);

// The parameters of the program's connection, for the tools.
PgParams ProgramServerParams();

// A restore run from the program: its message listener stops for the
// restore and starts again after it however it ended; its own session on
// the database closes just before the swap and opens again on the restored
// database; "Посмотрим?" opens the database's connections. True when done.
bool RestoreFromProgram(const QString& database, const QString& file, bool ask, const TToolProgress& progress);

// The unattended backup of the command line on the program's connection:
// every step goes to the error stream with its time, and the exit status
// comes back (registered as the main window's UnattendedBackupHook).
int RunProgramUnattendedBackup(const TAdmBackupSwitches& switches);

// One line of the unattended run's log (the error stream), after its time.
void WriteBackupLogLine(const QString& text);

// What backups and restores of runs that died left: the restores' databases
// on the server and the parts of backups in the folders the settings name
// for backups. Nothing of it stops the start: what cannot be removed stays.
void ClearDeadBackupRuns();
