/*
 * Turns the version built into the program into numbers and texts, and reads the same numbers from
 * another executable's file. RunningVersion takes them from the marker in memory, ReadFileVersion
 * searches a file for such a marker, and both rely on ParseVersion, so a malformed version yields
 * zeros. The product name is the only state that changes; it stays empty until SetProductName is
 * called.
 */
#include "libmain/update/versioninfo.h"

#include "libmain/version.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

// The marker that ReadFileVersion finds in an executable file.
extern "C" {
// The layout is byte 1, "LWVER:", four dotted numbers, byte 1; RunningVersion and ReadFileVersion
// both depend on it. The attribute makes the compiler keep the array even where it sees no use for
// it.
[[gnu::used]] const char lw_version_marker[] = "\x01LWVER:" LW_VERSION_STRING "." LW_VERSION_BUILD_STRING "\x01";
}

namespace {

QString g_productName;

// Accepts exactly four non-negative numbers and writes v only on success: "1.2.3" or "1.2.x.4"
// leaves it as it was.
bool ParseVersion(const QByteArray& text, TVersionNumbers& v)
{
    QList<QByteArray> parts = text.split('.');
    if (parts.size() != 4)
        return false;
    int n[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        n[i] = parts[i].toInt(&ok);
        if (!ok || n[i] < 0)
            return false;
    }
    v = TVersionNumbers{n[0], n[1], n[2], n[3]};
    return true;
}

} // namespace

int CompareVersions(const TVersionNumbers& a, const TVersionNumbers& b)
{
    const int x[4] = {a.Major, a.Minor, a.Release, a.Build};
    const int y[4] = {b.Major, b.Minor, b.Release, b.Build};
    for (int i = 0; i < 4; ++i) {
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    }
    return 0;
}

bool VersionAtLeast(const TVersionNumbers& a, const TVersionNumbers& b)
{
    return CompareVersions(a, b) >= 0;
}

QString FormatVersion(int major, int minor, int release, int build)
{
    return QStringLiteral("%1.%2 (Сборка %3.%4)").arg(major).arg(minor).arg(release).arg(build);
}

QString FormatVersion(const TVersionNumbers& v)
{
    return FormatVersion(v.Major, v.Minor, v.Release, v.Build);
}

TVersionNumbers RunningVersion()
{
    TVersionNumbers v;
    // Skips the 7 bytes of byte 1 and "LWVER:"; chop then drops the closing byte 1.
    QByteArray marker(lw_version_marker + 7);
    marker.chop(1);
    ParseVersion(marker, v);
    return v;
}

bool LoadVersionInfo()
{
    return true;
}

QString GetVersionString(const QString& name)
{
    if (name.compare(QLatin1String("FileVersion"), Qt::CaseInsensitive) == 0)
        return GetFileVersionText();
    if (name.compare(QLatin1String("LegalCopyright"), Qt::CaseInsensitive) == 0)
        return GetLegalCopyright();
    if (name.compare(QLatin1String("ProductName"), Qt::CaseInsensitive) == 0)
        return GetProductName();
    if (name.compare(QLatin1String("Comments"), Qt::CaseInsensitive) == 0)
        return GetComments();
    return QString();
}

QString GetFileVersionText()
{
    TVersionNumbers v = RunningVersion();
    return QStringLiteral("%1.%2.%3.%4").arg(v.Major).arg(v.Minor).arg(v.Release).arg(v.Build);
}

QString GetLegalCopyright()
{
    return QStringLiteral("© %1").arg(QStringLiteral(LW_BUILD_DATE).right(4));
}

QString GetProductName()
{
    return g_productName;
}

void SetProductName(const QString& name)
{
    g_productName = name;
}

QString GetComments()
{
    return QStringLiteral("Сборка от %1").arg(QStringLiteral(LW_BUILD_DATE));
}

QString GetVersionText(bool withDate)
{
    QString text = QStringLiteral("Версия ") + FormatVersion(RunningVersion());
    if (withDate) {
        // This is the date of the file on disk, not the build date.
        QFileInfo exe(QCoreApplication::applicationFilePath());
        if (exe.exists())
            text += QStringLiteral(" от ") + exe.lastModified().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    return text;
}

TVersionNumbers ReadFileVersion(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return TVersionNumbers();
    // Built at run time, so that this search text is not itself a marker in
    // the file being searched.
    const QByteArray tag = QByteArray("\x01LW") + QByteArray("VER:");
    const qsizetype kChunk = 1 << 20;
    const qsizetype kTail = 64; // longer than any marker
    QByteArray window;
    while (!f.atEnd()) {
        window += f.read(kChunk);
        qsizetype from = 0;
        for (;;) {
            qsizetype at = window.indexOf(tag, from);
            if (at < 0)
                break;
            qsizetype end = window.indexOf('\x01', at + tag.size());
            // Without a closing byte there is no later tag either, since a tag begins with that
            // same byte.
            if (end < 0 && !f.atEnd())
                break; // the rest of this marker is in the next chunk
            TVersionNumbers v;
            // The length limit and ParseVersion reject chance matches; the search then resumes one
            // byte further.
            if (end > at && end - at <= kTail && ParseVersion(window.mid(at + tag.size(), end - at - tag.size()), v))
                return v;
            from = at + 1;
        }
        // An unfinished marker within the length limit has at most 64 bytes in the window, so
        // keeping that many lets the next read complete it.
        window = window.right(kTail);
    }
    return TVersionNumbers();
}

TVersionNumbers ReadExeVersion(const QString& path)
{
    return ReadFileVersion(path);
}
