#pragma once

#include <QString>
#include <QStringList>

#include <iterator>

// A fault the window reader finds in a window that is not mended yet: the
// walking test's case (a menu item or a window's name) and a part of the
// finding's line that names the control and the kind ("NUGrid: a bar mixes",
// say). Each is listed where a walking test keeps its own, so that the
// faults still open are read in one place and never hide a new one.
struct UnmendedFinding {
    const char* walkCase;
    const char* finding;
};

// What the reading of one case must answer for: every finding no listed
// fault of the case accounts for, and every listed fault of the case that
// the reading no longer finds ("mended: …"), so that the list shrinks as the
// windows are mended and never keeps an entry that stands for nothing.
template <typename List>
QStringList NewOrMendedFindings(const QString& walkCase, const QStringList& findings, const List& unmended)
{
    QStringList left;
    for (const QString& finding : findings) {
        bool known = false;
        for (const UnmendedFinding& fault : unmended)
            if (walkCase == QLatin1String(fault.walkCase) && finding.contains(QString::fromUtf8(fault.finding)))
                known = true;
        if (!known)
            left << finding;
    }
    for (const UnmendedFinding& fault : unmended) {
        if (walkCase != QLatin1String(fault.walkCase))
            continue;
        bool seen = false;
        for (const QString& finding : findings)
            if (finding.contains(QString::fromUtf8(fault.finding)))
                seen = true;
        if (!seen)
            left << QStringLiteral("mended, take it off the list of unmended faults: ")
                        + QString::fromUtf8(fault.finding);
    }
    return left;
}
