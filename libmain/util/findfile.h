#pragma once

#include "platform/datetime.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One found entry: the folder path with the name, its size in bytes and its
// times as local date-time values (0 when the system does not keep one).
struct TFileItem {
    QString FileName;
    qint64 Size = 0;
    TDateTime CreationTime;
    TDateTime LastWriteTime;
    TDateTime LastAccessTime;
};

// The results of a search, in the order found.
class TFiles {
public:
    TFileItem& Add();
    const TFileItem& GetItem(int index) const { return items_[index]; }
    int Count() const { return static_cast<int>(items_.size()); }
    void Clear() { items_.clear(); }

private:
    QList<TFileItem> items_;
};

// File attributes as the searches combine them (a set of bits).
enum TFileAttr : int {
    faReadOnly = 1,
    faHidden = 2,
    faSysFile = 4,
    faVolumeID = 8,
    faDirectory = 16,
    faArchive = 32,
};

// Lists the entries of a folder, or of a folder tree (breadth first: a
// folder's own files before those of its subfolders), that match Mask and
// Attributes. The attributes of this system's files: read-only is a file the
// user cannot write, hidden a name starting with ".", system an entry that
// is neither a file nor a folder (device, socket, pipe), archive every
// regular file; there are no volume IDs. As with the old searches, plain
// entries always match and hidden, system and folder entries only when
// Attributes names them. Folders are listed by name. The mask is matched
// without regard to case, and "*.*" matches every name. A folder that does
// not exist or cannot be read yields nothing.
class TFindFile {
public:
    bool Stop = false;
    int DirCount = 0;
    int FileCount = 0;
    int Attributes = faReadOnly | faHidden | faSysFile | faArchive;
    QString Path;
    QString Mask = QStringLiteral("*.*");
    bool Recursive = false;

    std::function<void(TFindFile&)> OnBegin;
    std::function<void(TFindFile&)> OnEnd;
    std::function<void(TFindFile&, const QString& folder, bool& stop)> OnFolder;
    std::function<void(TFindFile&, const TFileItem& info)> OnFile;

    TFiles Files;

    void Execute();
    // Folder gets a trailing "/" first.
    void SearchFolder(const QString& folder);
    void SearchTree(const QString& root);
    void AddFile(const TFileItem& info);
};

// Appends every subfolder of folder to list: folder (with its trailing "/")
// + the name when fullPath, else the bare name; sorted by name.
void AddSubFolders(QStringList& list, const QString& folder, bool fullPath);

// A file time (100 ns ticks since 1 January 1601, UTC) as a local date-time value.
TDateTime FileTimeToDateTimeLocal(quint64 fileTime);
