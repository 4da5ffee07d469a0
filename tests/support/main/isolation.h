#pragma once

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <ctime>

// Every test process works in folders of its own: settings, alias files and
// a private server that a test might create never land in the user's folders.
// Dates and times are pinned to one zone, whatever the machine says.
inline void IsolateTestProcess(QTemporaryDir& home)
{
    qputenv("TZ", "Europe/Moscow");
    tzset();
    const QByteArray root = QFile::encodeName(home.path());
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("LW_LOCAL_SERVER_DIR", root + "/server");
}
