#pragma once

#include <QString>
#include <QWidget>

// A picture of the window for the one who looks at it: saved as <name>.png
// into the folder LW_SHOTS names, when it names one (nothing otherwise).
inline void Shot(QWidget& window, const char* name)
{
    const QString folder = qEnvironmentVariable("LW_SHOTS");
    if (!folder.isEmpty())
        window.grab().save(folder + u'/' + QLatin1String(name) + QStringLiteral(".png"));
}
