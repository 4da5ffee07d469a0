#pragma once

#include <QByteArray>
#include <QString>

// Memory figures of the computer and of the program, read from the kernel's
// text files (/proc). Nothing here throws: a figure that cannot be read is -1.

// The computer's physical memory.
struct TSystemMemory {
    qint64 TotalKb = -1;
    // What programs can still get without swapping: MemAvailable, or on
    // kernels without it free memory plus buffers and page cache.
    qint64 AvailableKb = -1;
    // The share of the memory in use, whole percent (0..100); -1 unknown.
    int LoadPercent() const;
};

// The program's own memory.
struct TProcessMemory {
    qint64 ResidentKb = -1;     // in physical memory now (VmRSS)
    qint64 PeakResidentKb = -1; // the most it ever held (VmHWM)
    qint64 VirtualKb = -1;      // its address space (VmSize)
};

// The contents of /proc/meminfo and of /proc/<pid>/status.
TSystemMemory ParseMemInfo(const QByteArray& text);
TProcessMemory ParseProcessStatus(const QByteArray& text);

TSystemMemory ReadSystemMemory(const QString& meminfoPath = QStringLiteral("/proc/meminfo"));
TProcessMemory ReadProcessMemory(const QString& statusPath = QStringLiteral("/proc/self/status"));

// An amount in KB as the about box shows it: "16 384 KB" (thousands
// separated); empty for an unknown amount.
QString FormatKb(qint64 kb);
