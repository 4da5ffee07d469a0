/*
 * Runs a backup and brings its file to another folder, copied or packed into a zip, then deletes
 * the first file if asked. Settings come from command line switches through RemoteBackupOf, and
 * BackupParamsLine writes them back as such a line. RunUnattendedBackup checks them, calls
 * RunRemoteBackup and turns the outcome into an exit code; RunRemoteBackup itself checks nothing.
 * PackBackupFile and CopyBackupFile throw on failure, and the deletion relies on that.
 */
#include "admin/backupremote.h"

#include "admin/admcmdline.h"
#include "platform/exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

namespace {

// An empty value stays bare, so the item ends at its equals sign; otherwise inner quotes are
// doubled, and a"b becomes "a""b".
QString Quoted(const QString& value)
{
    if (value.isEmpty())
        return value;
    QString inner = value;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

// The state libzip hands back to OnPackProgress. Starting last at -1 lets 0 percent be reported
// too.
struct TPackProgress {
    const std::function<void(int)>* percent;
    int last = -1;
};

void OnPackProgress(zip_t*, double done, void* state)
{
    auto* p = static_cast<TPackProgress*>(state);
    // The fraction is cut, not rounded: 0.259 gives 25, and a second call at 0.255 would be
    // dropped as a repeat.
    const int now = static_cast<int>(done * 100);
    if (now != p->last && *p->percent) {
        p->last = now;
        (*p->percent)(now);
    }
}

// A backup holds the whole payroll: its copies are read by their owner only,
// as the dump itself is.
void OwnerOnly(const QString& path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

QString DefaultBackupName(const QString& database, const QDate& day)
{
    // Year, month and day take two digits each, so a second backup on the same day gets the same
    // name and meets the earlier file.
    return database + day.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".bak");
}

QString JoinBackupPath(const QString& folder, const QString& name)
{
    if (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder + name;
    return folder + u'/' + name;
}

QString ZipPathOf(const QString& path)
{
    const QFileInfo info(path);
    // Only the last suffix is replaced: /b/pay.v2.bak becomes /b/pay.v2.zip, and a plain pay
    // becomes pay.zip. The folder part is cut from the path as text, so it stays as written.
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return path.left(path.size() - info.fileName().size()) + base + QStringLiteral(".zip");
}

QString BackupParamsLine(const TRemoteBackup& backup, const QString& defaultName)
{
    // The default name is written as empty, so that a later run of the line builds the name for
    // its own day instead of repeating this one. The password item stays empty even when a
    // password is set, which keeps it out of the line.
    QStringList items{QStringLiteral("BackUp"),
                      QStringLiteral("BackSqlFolder=") + Quoted(backup.SqlFolder),
                      QStringLiteral("BackSrcFolder=") + Quoted(backup.SrcFolder),
                      QStringLiteral("BackDstFolder=") + Quoted(backup.DstFolder),
                      QStringLiteral("BackFileName=")
                          + Quoted(backup.FileName == defaultName ? QString() : backup.FileName),
                      QStringLiteral("BackPassword=")};
    if (backup.DelBackup)
        items << QStringLiteral("BackDel");
    if (backup.Packing)
        items << QStringLiteral("BackPack");
    return items.join(u' ');
}

// The first blank field wins, so the message and the field always belong together; Field None
// means that all four are filled. The password is not checked, since packing works without one.
TRemoteRefusal CheckRemoteBackup(const TRemoteBackup& backup)
{
    if (backup.SqlFolder.trimmed().isEmpty())
        return {QStringLiteral("Папка резервной копии на сервере - не определена"), TRemoteField::SqlFolder};
    if (backup.SrcFolder.trimmed().isEmpty())
        return {QStringLiteral("Папка файла на сервере - не определена"), TRemoteField::SrcFolder};
    if (backup.DstFolder.trimmed().isEmpty())
        return {QStringLiteral("Папка локального файла - не определена"), TRemoteField::DstFolder};
    if (backup.FileName.trimmed().isEmpty())
        return {QStringLiteral("Определите имя файла"), TRemoteField::FileName};
    return {};
}

TRemoteBackup RemoteBackupOf(const TAdmBackupSwitches& switches, const QString& database, const QDate& today)
{
    TRemoteBackup backup;
    backup.SqlFolder = switches.SqlFolder;
    // The folder as this computer reaches it is the backup folder unless
    // the line names another.
    backup.SrcFolder = switches.SrcFolder.isEmpty() ? switches.SqlFolder : switches.SrcFolder;
    backup.DstFolder = switches.DstFolder;
    backup.FileName = switches.FileName.isEmpty() ? DefaultBackupName(database, today) : switches.FileName;
    backup.DelBackup = switches.BackDel;
    backup.Packing = switches.BackPack;
    return backup;
}

void PackBackupFile(const QString& source, const QString& archive, const QString& password,
                    const std::function<void(int percent)>& percent)
{
    const QString failed = QStringLiteral("Не удалось упаковать файл %1 в %2").arg(source, archive);
    // libzip reads the source only while closing the archive, so a missing file is caught here,
    // before any work, with a plain message.
    if (!QFileInfo(source).isFile())
        throw Exception(failed + QStringLiteral(":\nфайла не существует"));
    int code = 0;
    // libzip writes the archive into a file of its own beside it and renames
    // it on close: a failure leaves the earlier archive of that name.
    zip_t* zip = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    // Without a handle there is nothing to ask for the error text; it is built from the code
    // through a temporary error object, which must be released after the text is copied.
    if (!zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString why = QString::fromLocal8Bit(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw Exception(failed + QStringLiteral(":\n") + why);
    }
    // The text is taken before zip_discard because it belongs to the handle being freed.
    // Discarding drops the pending changes unwritten. The lambda always throws, so the code after
    // a call to it relies on success.
    const auto fail = [&] {
        const QString why = QString::fromLocal8Bit(zip_strerror(zip));
        zip_discard(zip);
        throw Exception(failed + QStringLiteral(":\n") + why);
    };
    zip_source_t* data = zip_source_file(zip, QFile::encodeName(source).constData(), 0, -1);
    if (!data)
        fail();
    // The entry carries the file name without its folder. On success the archive takes over the
    // source; on failure it still belongs to this function, hence the explicit free in that branch
    // alone.
    const zip_int64_t index =
        zip_file_add(zip, QFileInfo(source).fileName().toUtf8().constData(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(data);
        fail();
    }
    if (zip_set_file_compression(zip, index, ZIP_CM_DEFLATE, 0) < 0)
        fail();
    // A blank password means no encryption, but any other is used untrimmed, so its outer spaces
    // are part of what opens the archive.
    if (!password.trimmed().isEmpty()
        && zip_file_set_encryption(zip, index, ZIP_EM_AES_256, password.toUtf8().constData()) < 0)
        fail();
    // The callback runs inside zip_close, so this local must live until then. The step of 0.01
    // asks for a call about once per percent.
    TPackProgress progress{&percent};
    zip_register_progress_callback_with_state(zip, 0.01, OnPackProgress, nullptr, &progress);
    // The real packing and writing happen here, so read and disk errors surface now. A failed
    // close leaves the handle open, which is why fail may still discard it.
    if (zip_close(zip) < 0)
        fail();
    OwnerOnly(archive);
}

void CopyBackupFile(const QString& source, const QString& destination)
{
    const QString failed = QStringLiteral("Не удалось скопировать файл %1 на %2").arg(source, destination);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw Exception(failed + QStringLiteral(":\n") + in.errorString());
    // The data goes to a temporary file that takes the destination's name only at commit; a throw
    // before that leaves an earlier file there untouched.
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        throw Exception(failed + QStringLiteral(":\n") + out.errorString());
    QByteArray block;
    // Blocks of 1 MiB keep memory use flat for large dumps. An empty block means either the end or
    // a read error, so the error is tested after the loop, before commit can publish a shortened
    // copy.
    while (!(block = in.read(1 << 20)).isEmpty())
        if (out.write(block) != block.size())
            throw Exception(failed + QStringLiteral(":\n") + out.errorString());
    if (in.error() != QFile::NoError)
        throw Exception(failed + QStringLiteral(":\n") + in.errorString());
    if (!out.commit())
        throw Exception(failed + QStringLiteral(":\n") + out.errorString());
    OwnerOnly(destination);
}

bool RunRemoteBackup(const PgParams& server, const QString& database, const TRemoteBackup& backup, bool ask,
                     const TBackupStatus& status, const TToolProgress& progress, const TBackupStatus& packing)
{
    const auto say = [&status](const QString& text) {
        if (status)
            status(text);
    };
    const QString serverPath = JoinBackupPath(backup.SqlFolder, backup.FileName);
    const QString sourcePath = JoinBackupPath(backup.SrcFolder, backup.FileName);
    QString destination = JoinBackupPath(backup.DstFolder, backup.FileName);
    say(QStringLiteral("Сохраняем %1 на %2").arg(database, serverPath));
    if (!BackupDatabase(server, database, serverPath, ask, progress))
        return false;
    say(QStringLiteral("Сохранили %1 на %2").arg(database, serverPath));
    // When both paths are one, the backup already lies where it should: packing and deletion are
    // skipped as well, since deletion would remove the only copy. The test uses the unpacked name,
    // before the zip suffix is put on.
    if (QDir::cleanPath(QFileInfo(sourcePath).absoluteFilePath())
        == QDir::cleanPath(QFileInfo(destination).absoluteFilePath()))
        return true;
    if (backup.Packing) {
        destination = ZipPathOf(destination);
        say(QStringLiteral("Пакуем %1 в %2").arg(sourcePath, destination));
        PackBackupFile(sourcePath, destination, backup.Password, [&packing](int percent) {
            if (packing)
                packing(percent >= 100 ? QStringLiteral("Сохраняем") : QStringLiteral("Упаковка %1 %").arg(percent));
        });
        say(QStringLiteral("Запаковали %1 в %2").arg(sourcePath, destination));
    } else {
        say(QStringLiteral("Копируем %1 на %2").arg(sourcePath, destination));
        CopyBackupFile(sourcePath, destination);
        say(QStringLiteral("Скопировали %1 на %2").arg(sourcePath, destination));
    }
    // Reached only when the copy or the archive is complete. A failed deletion is reported but
    // does not spoil the result, because the backup has arrived.
    if (backup.DelBackup) {
        say(QStringLiteral("Удаляем %1").arg(sourcePath));
        if (QFile::remove(sourcePath))
            say(QStringLiteral("Удалили %1").arg(sourcePath));
        else
            say(QStringLiteral("Не удалось удалить %1").arg(sourcePath));
    }
    return true;
}

// Returns 0 only for a finished backup, and 1 for a refused setting, an unfinished run or an
// error. The log is called without a test, so it must be set, unlike the status of
// RunRemoteBackup.
int RunUnattendedBackup(const PgParams& server, const QString& database, const TRemoteBackup& backup,
                        const TBackupStatus& log)
{
    const TRemoteRefusal refusal = CheckRemoteBackup(backup);
    if (refusal.Field != TRemoteField::None) {
        log(refusal.Text);
        return 1;
    }
    try {
        // With ask off, an existing file of that name is replaced without a question, as nobody is
        // there to answer.
        if (!RunRemoteBackup(server, database, backup, false, log))
            return 1;
    } catch (const std::exception& e) {
        const auto* own = dynamic_cast<const Exception*>(&e);
        log(own ? own->Message() : QString::fromLocal8Bit(e.what()));
        return 1;
    }
    log(QStringLiteral("Сохранение успешно закончено"));
    return 0;
}
