#pragma once

// The machine's load over the last minute, printed beside a benchmark's
// figures: a ratio taken on a busy machine reads differently.

#include <QFile>

inline double MachineLoad()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : 0;
}
