#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// Pictures of windows and pages for the one who looks at them. They are
// saved only when asked: into the folder LW_SHOTS names (the test run's own),
// as <name>.png; without LW_SHOTS nothing is written anywhere.

// The file a picture of that name goes to, or empty when none is asked for.
inline QString ShotPath(const QString& name)
{
    const QString folder = qEnvironmentVariable("LW_SHOTS");
    if (folder.isEmpty())
        return QString();
    return folder + u'/' + name + (name.endsWith(QLatin1String(".png")) ? QString() : QStringLiteral(".png"));
}

inline void Shot(const QImage& picture, const QString& name)
{
    if (const QString path = ShotPath(name); !path.isEmpty())
        picture.save(path);
}

inline void Shot(QWidget& window, const QString& name)
{
    if (const QString path = ShotPath(name); !path.isEmpty())
        window.grab().save(path);
}

inline void Shot(QWidget& window, const char* name)
{
    Shot(window, QString::fromUtf8(name));
}
