#pragma once

#include <QString>
#include <QStringList>

// The switches of an unattended backup, as the administrator's command line
// gives them: the words "BackUp", "BackDel" and "BackPack" (a whole
// parameter, any case, with no leading "/" or "-"), and the values
// "BackSqlFolder", "BackSrcFolder", "BackDstFolder" and "BackFileName"
// written as Name=Value (the name in any case; a value in double quotes loses
// them, a doubled quote inside standing for one).
//
// A password is never taken from the command line, where every user of the
// computer sees it in the process list: "BackPassword" with a value only
// marks the run as refused (PasswordRefused; "BackPassword=" with nothing, as
// the backup window's "Параметры" writes it, is accepted); an unattended
// backup reads its password from the owner-only password file of the
// server's client library.
struct TAdmBackupSwitches {
    bool BackUp = false;
    bool BackDel = false;
    bool BackPack = false;
    QString SqlFolder;
    QString SrcFolder;
    QString DstFolder;
    QString FileName;
    bool PasswordRefused = false;
};

TAdmBackupSwitches ParseBackupSwitches(const QStringList& arguments);

// A value without its enclosing double quotes; "" inside stands for one
// quote. A value not enclosed stays as it is.
QString UnquoteSwitchValue(const QString& value);

// The refusal an unattended run writes when a password was given on its
// command line.
QString PasswordOnCommandLineText();

// The lines of the command-line help that name the unattended backup's
// switches and its exit statuses.
QStringList BackupSwitchesHelp();
