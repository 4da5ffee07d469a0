/*
 * Copies one database over another in a single run: dump, file copy, restore, with two optional
 * deletions between and after. CheckBaseMove is a separate test of the form that RunBaseMove does
 * not repeat, so the caller runs it first. The dump and the restore come from BackupDatabase and
 * RestoreDatabase, the path joining and the file copy from the remote backup code. Each step
 * starts only when the one before it has succeeded, and a thrown error passes straight to the
 * caller.
 */
#include "admin/backupmove.h"

#include "admin/backupremote.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TMoveRefusal CheckBaseMove(const TBaseMove& move)
{
    // Trimming serves the test only: a folder of blanks is refused, but one with blanks around it
    // is used later as typed.
    if (move.ServerBackup.trimmed().isEmpty())
        return {QStringLiteral("Папка резервной копии на сервере - не определена"), TMoveField::ServerBackup};
    if (move.ServerFolder.trimmed().isEmpty())
        return {QStringLiteral("Папка файла на сервере - не определена"), TMoveField::ServerFolder};
    if (move.LocalBackup.trimmed().isEmpty())
        return {QStringLiteral("Папка локальной резервной копии - не определена"), TMoveField::LocalBackup};
    if (move.LocalFolder.trimmed().isEmpty())
        return {QStringLiteral("Папка локального файла - не определена"), TMoveField::LocalFolder};
    if (move.FileName.trimmed().isEmpty())
        return {QStringLiteral("Определите имя файла"), TMoveField::FileName};
    return {};
}

bool RunBaseMove(const TMoveSides& sides, const TBaseMove& move, TRestoreSteps& steps,
                 const std::function<void(const QString&)>& status)
{
    const auto say = [&status](const QString& text) {
        if (status)
            status(text);
    };
    const QString serverBackup = JoinBackupPath(move.ServerBackup, move.FileName);
    const QString localBackup = JoinBackupPath(move.LocalBackup, move.FileName);
    const QString serverFile = JoinBackupPath(move.ServerFolder, move.FileName);
    const QString localFile = JoinBackupPath(move.LocalFolder, move.FileName);
    say(QStringLiteral("Сохраняем %1 на %2").arg(sides.ServerDatabase, serverBackup));
    if (!BackupDatabase(sides.Server, sides.ServerDatabase, serverBackup, true, steps.Progress))
        return false;
    say(QStringLiteral("Сохранили %1 на %2").arg(sides.ServerDatabase, serverBackup));
    const auto same = [](const QString& a, const QString& b) {
        return QDir::cleanPath(QFileInfo(a).absoluteFilePath())
                   .compare(QDir::cleanPath(QFileInfo(b).absoluteFilePath()), Qt::CaseInsensitive)
               == 0;
    };
    // With one path there is nothing to carry, and deleting the server's file would take away the
    // very file the restore reads; DelServer therefore counts only after a real copy.
    if (!same(serverFile, localFile)) {
        say(QStringLiteral("Копируем %1 на %2").arg(serverFile, localFile));
        CopyBackupFile(serverFile, localFile);
        say(QStringLiteral("Скопировали %1 на %2").arg(serverFile, localFile));
        if (move.DelServer) {
            say(QStringLiteral("Удаляем %1").arg(serverFile));
            QFile::remove(serverFile);
            say(QStringLiteral("Удалили %1").arg(serverFile));
        }
    }
    say(QStringLiteral("Восстанавливаем %1 из %2").arg(sides.LocalDatabase, localBackup));
    // No question is asked here, unlike at the backup. A refusal returns before the deletion
    // below, so the file remains for another try.
    if (!RestoreDatabase(sides.Local, sides.LocalDatabase, localBackup, false, steps))
        return false;
    say(QStringLiteral("Восстановили %1 из %2").arg(sides.LocalDatabase, localBackup));
    if (move.DelLocal) {
        say(QStringLiteral("Удаляем %1").arg(localFile));
        QFile::remove(localFile);
        say(QStringLiteral("Удалили %1").arg(localFile));
    }
    return true;
}
