/*
 * Searches folders for entries that pass a name mask and an attribute filter. Execute clears the
 * previous results, then calls SearchFolder once or, for a tree, SearchTree, which feeds
 * SearchFolder from a queue of paths. Matches go through AddFile into Files and on to OnFile. Stop
 * is the shared flag for ending a search; it is looked at after OnFolder and between the folders
 * of a tree, not between files.
 */
#include "libmain/util/findfile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString WithSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

TDateTime LocalTime(const QDateTime& value)
{
    return value.isValid() ? TDateTime::FromQDateTime(value.toLocalTime()) : TDateTime();
}

int AttributesOf(const QFileInfo& info)
{
    int attr = 0;
    // QFileInfo follows links here, so a link to a folder counts as a folder, and a link to
    // nothing ends up as a system entry.
    if (info.isDir())
        attr |= faDirectory;
    else if (info.isFile())
        attr |= faArchive;
    else
        attr |= faSysFile;
    if (info.fileName().startsWith(u'.'))
        attr |= faHidden;
    if (!info.isWritable())
        attr |= faReadOnly;
    return attr;
}

QRegularExpression MaskPattern(const QString& mask)
{
    const QString m = mask.trimmed();
    if (m.isEmpty() || m == QLatin1String("*.*"))
        return QRegularExpression(QStringLiteral(".*"));
    // The converted pattern is anchored, so the mask has to cover the whole name.
    return QRegularExpression(QRegularExpression::wildcardToRegularExpression(m),
                              QRegularExpression::CaseInsensitiveOption);
}

QFileInfoList Entries(const QString& folder)
{
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
}

} // namespace

// The reference holds only until the list next grows or is cleared.
TFileItem& TFiles::Add()
{
    items_.append(TFileItem());
    return items_.last();
}

void TFindFile::Execute()
{
    Files.Clear();
    DirCount = 0;
    FileCount = 0;
    Stop = false;
    // Called after the reset but before Path, Mask and Attributes are read, so the callback can
    // still change them for this run.
    if (OnBegin)
        OnBegin(*this);
    if (!Path.isEmpty()) {
        if (Recursive)
            SearchTree(Path);
        else
            SearchFolder(Path);
    }
    if (OnEnd)
        OnEnd(*this);
}

void TFindFile::SearchFolder(const QString& folder)
{
    const QString dir = WithSlash(folder);
    if (OnFolder) {
        OnFolder(*this, dir, Stop);
        if (Stop)
            return;
    }
    // Hidden, system and folder entries only when asked for; others always.
    const int special = faHidden | faSysFile | faDirectory;
    const QRegularExpression pattern = MaskPattern(Mask);
    for (const QFileInfo& info : Entries(dir)) {
        const int attr = AttributesOf(info);
        // With the default Attributes of 39, a folder ".x" has at least 16 + 2 = 18; 18 & 22 & ~39
        // leaves 16, so it is skipped.
        if ((attr & special & ~Attributes) != 0 || !pattern.match(info.fileName()).hasMatch())
            continue;
        if (attr == faDirectory) {
            ++DirCount;
            continue;
        }
        TFileItem item;
        item.FileName = dir + info.fileName();
        item.Size = info.isFile() ? info.size() : 0;
        item.CreationTime = LocalTime(info.birthTime());
        item.LastWriteTime = LocalTime(info.lastModified());
        item.LastAccessTime = LocalTime(info.lastRead());
        AddFile(item);
        ++FileCount;
    }
}

void TFindFile::SearchTree(const QString& root)
{
    QStringList work{WithSlash(root)};
    while (!work.isEmpty() && !Stop) {
        // The subfolders join the end of the queue, behind folders already waiting, which makes
        // the walk breadth first.
        AddSubFolders(work, work.first(), true);
        SearchFolder(work.first());
        work.removeFirst();
    }
}

void TFindFile::AddFile(const TFileItem& info)
{
    // Stored before OnFile runs, so the callback finds the item last in Files, while FileCount,
    // raised afterwards by SearchFolder, does not include it yet.
    Files.Add() = info;
    if (OnFile)
        OnFile(*this, info);
}

void AddSubFolders(QStringList& list, const QString& folder, bool fullPath)
{
    // This copy is needed: SearchTree passes an element of list itself as folder, and an append
    // may move the elements.
    const QString dir = WithSlash(folder);
    for (const QFileInfo& info : Entries(dir)) {
        // Links to folders are left out, so a link pointing back up the tree cannot make
        // SearchTree run in circles.
        if (info.isDir() && !info.isSymLink())
            list.append(fullPath ? dir + info.fileName() + u'/' : info.fileName());
    }
}

TDateTime FileTimeToDateTimeLocal(quint64 fileTime)
{
    // 11 644 473 600 seconds lie between 1601 and the Unix epoch.
    constexpr qint64 kEpochDelta = 116444736000000000LL;
    // Ten thousand ticks make a millisecond, and any remainder is dropped; a fileTime equal to
    // kEpochDelta gives 0, the Unix epoch.
    const qint64 msecs = (static_cast<qint64>(fileTime) - kEpochDelta) / 10000;
    return LocalTime(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC));
}
