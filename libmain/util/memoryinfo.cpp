/*
 * Turns the kernel's text of memory figures into two small structs and a display text. A file is
 * read whole, ReadKbLines makes a table of its lines, and the two parsers pick their keys from it.
 * An unreadable file becomes empty text, hence an empty table and figures of -1, so failure needs
 * no path of its own.
 */
#include "libmain/util/memoryinfo.h"

#include "libmain/util/numbers.h"

#include <QFile>
#include <QHash>
#include <QList>

namespace {

// "Key:   1234 kB" lines; values in kB, keys as written.
QHash<QByteArray, qint64> ReadKbLines(const QByteArray& text)
{
    QHash<QByteArray, qint64> values;
    for (const QByteArray& line : text.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QList<QByteArray> parts = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        const qint64 value = parts.value(0).toLongLong(&ok);
        if (!ok || value < 0)
            continue;
        // A bare number passes as well; a line in another unit is dropped, since the table has no
        // place for units.
        const QByteArray unit = parts.value(1).toLower();
        if (!unit.isEmpty() && unit != "kb")
            continue;
        values.insert(line.left(colon).trimmed(), value);
    }
    return values;
}

QByteArray ReadWholeFile(const QString& path)
{
    // Files under /proc report a size of 0: read until the end.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

int TSystemMemory::LoadPercent() const
{
    if (TotalKb <= 0 || AvailableKb < 0)
        return -1;
    const qint64 used = qMax<qint64>(0, TotalKb - AvailableKb);
    // Adding half the total rounds to the nearest percent: 3 kB with 1 available gives (200 + 1) /
    // 3 = 67.
    return int((used * 100 + TotalKb / 2) / TotalKb);
}

TSystemMemory ParseMemInfo(const QByteArray& text)
{
    const QHash<QByteArray, qint64> values = ReadKbLines(text);
    TSystemMemory memory;
    memory.TotalKb = values.value("MemTotal", -1);
    // MemFree alone decides whether the fallback applies; a missing Buffers or Cached counts as 0.
    if (values.contains("MemAvailable"))
        memory.AvailableKb = values.value("MemAvailable");
    else if (values.contains("MemFree"))
        memory.AvailableKb = values.value("MemFree") + values.value("Buffers") + values.value("Cached");
    // With the total known, the available amount is capped at it.
    if (memory.TotalKb >= 0 && memory.AvailableKb > memory.TotalKb)
        memory.AvailableKb = memory.TotalKb;
    return memory;
}

TProcessMemory ParseProcessStatus(const QByteArray& text)
{
    const QHash<QByteArray, qint64> values = ReadKbLines(text);
    TProcessMemory memory;
    memory.ResidentKb = values.value("VmRSS", -1);
    memory.PeakResidentKb = values.value("VmHWM", -1);
    memory.VirtualKb = values.value("VmSize", -1);
    return memory;
}

TSystemMemory ReadSystemMemory(const QString& meminfoPath)
{
    return ParseMemInfo(ReadWholeFile(meminfoPath));
}

TProcessMemory ReadProcessMemory(const QString& statusPath)
{
    return ParseProcessStatus(ReadWholeFile(statusPath));
}

QString FormatKb(qint64 kb)
{
    if (kb < 0)
        return QString();
    return FormatDisplayNumber(QStringLiteral("#,##0\" KB\""), double(kb));
}
