#pragma once

#include <QAction>
#include <QList>
#include <QStringList>

// The object names of actions in order; "-" for an unnamed separator.
inline QStringList ActionNames(const QList<QAction*>& actions)
{
    QStringList names;
    for (const QAction* a : actions)
        names << (a->isSeparator() && a->objectName().isEmpty() ? QStringLiteral("-") : a->objectName());
    return names;
}
