/*
 * Replaces an executable with a master copy and can start the program again. The new file is first
 * copied beside the target under another name, then two renames swap it in, so the target is not
 * touched until the copy is complete. TCopyExe_ adds the restart after a successful swap, and
 * shows errors and warnings only when the DebugUpdateVersion parameter is given. UpdateExeFromFile
 * is the entry that ties these together.
 */
#include "libmain/update/copyexe.h"

#include "libmain/update/versioninfo.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

QString InQuotes(const QString& s)
{
    return u'"' + s + u'"';
}

// Only the last suffix is replaced: "app.exe" with ".old" gives "app.old", "a.b.exe" gives
// "a.b.old", and a name without a suffix just gets ext added.
QString WithExtension(const QString& path, const QString& ext)
{
    QFileInfo fi(path);
    QString base = fi.completeSuffix().isEmpty() ? path : path.left(path.size() - fi.suffix().size() - 1);
    return base + ext;
}

// Deletes whatever file holds the name. This fails, for instance, for an executable that is still
// running on Windows.
bool FreeName(const QString& name)
{
    return !QFileInfo::exists(name) || QFile::remove(name);
}

bool DefaultRestart()
{
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), args);
}

// Never null: SetRestarter turns a null pointer back into the default, so Execute can call it
// unchecked.
bool (*g_restart)() = &DefaultRestart;

bool DebugUpdateSwitch()
{
    // Compared with the parameter exactly as typed: "/DebugUpdateVersion" does not count.
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i)
        if (args[i].compare(QLatin1String("DebugUpdateVersion"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QString TCopyExe::FreeOldName() const
{
    const QString old = WithExtension(Target, QStringLiteral(".old"));
    if (FreeName(old))
        return old;
    // An old copy may still be running and refuse deletion, so "app.old1" to "app.old100" are
    // tried in turn. An empty result means that none could be freed.
    for (int i = 1; i <= 100; ++i) {
        QString candidate = old + QString::number(i);
        if (FreeName(candidate))
            return candidate;
    }
    return QString();
}

bool TCopyExe::Execute()
{
    if (!QFileInfo::exists(Source)) {
        Error(QStringLiteral("Нет файла: ") + Source);
        return false;
    }
    // An equal version also stops the update. A missing target skips the comparison and is simply
    // installed.
    if (QFileInfo::exists(Target) && CheckVersion && VersionAtLeast(ReadExeVersion(Target), ReadExeVersion(Source))) {
        Warning(QStringLiteral("Уже последняя версия"));
        return false;
    }
    const QString newName = WithExtension(Target, QStringLiteral(".new"));
    if (!FreeName(newName)) {
        Error(QStringLiteral("Не могу удалить: ") + newName);
        return false;
    }
    if (!QFile::copy(Source, newName)) {
        Error(QStringLiteral("Не могу скопировать ") + InQuotes(Source) + QStringLiteral(" на ") + InQuotes(newName));
        return false;
    }
    QFile::setPermissions(newName, QFile::permissions(Source));
    const QString oldName = FreeOldName();
    if (oldName.isEmpty()) {
        // The target is still untouched here, so removing the fresh copy restores the starting
        // state.
        QFile::remove(newName);
        Error(QStringLiteral("Не могу удалить ") + InQuotes(WithExtension(Target, QStringLiteral(".old"))));
        return false;
    }
    // QFile::rename does not overwrite, which is why both names were freed beforehand. Windows
    // lets a running executable be renamed though not replaced, so a program can update itself
    // this way.
    if (QFileInfo::exists(Target) && !QFile::rename(Target, oldName)) {
        Error(QStringLiteral("Не могу переименовать ") + InQuotes(Target) + QStringLiteral(" на ") + InQuotes(oldName));
        return false;
    }
    if (!QFile::rename(newName, Target)) {
        // Put the old executable back, so the program still starts.
        QFile::rename(oldName, Target);
        Error(QStringLiteral("Не могу переименовать ") + InQuotes(newName) + QStringLiteral(" на ") + InQuotes(Target));
        return false;
    }
    if (MoveSource) {
        if (!QFile::remove(Source)) {
            Warning(QStringLiteral("Не могу удалить ") + InQuotes(Source));
            return false;
        }
        Done(QStringLiteral("Переместили ") + InQuotes(Source) + QStringLiteral(" на ") + InQuotes(Target));
        return true;
    }
    Done(QStringLiteral("Скопировали ") + InQuotes(Source) + QStringLiteral(" на ") + InQuotes(Target));
    return true;
}

TCopyExe_::TCopyExe_()
{
    CheckVersion = true;
    MoveSource = false;
}

void TCopyExe_::SetRestarter(bool (*restart)())
{
    g_restart = restart ? restart : &DefaultRestart;
}

void TCopyExe_::Error(const QString& text)
{
    if (DebugUpdateSwitch())
        ShowError(text);
}

void TCopyExe_::Warning(const QString& text)
{
    if (DebugUpdateSwitch())
        ShowWarning(text);
}

bool TCopyExe_::Execute()
{
    // False covers an up-to-date target as well as a failure; in both cases the program goes on
    // without a restart.
    if (!TCopyExe::Execute())
        return false;
    // The files are already swapped at this point, so the exception reports the failed restart and
    // does not undo the update.
    if (!g_restart())
        throw Exception(QStringLiteral("Не удалось запустить программу заново: ")
                        + QCoreApplication::applicationFilePath());
    return true;
}

bool UpdateExeFromFile(const QString& master, const QString& exe)
{
    TCopyExe_ copier;
    copier.Source = master;
    copier.Target = exe;
    return copier.Execute();
}
