#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Where the master copy of the program is refreshed from. Read only from the
// local program settings file (section boot): it names the executable every
// workstation runs, so no value that a database user can write may choose it.
// Nothing is built in: without settings there is no download.
struct TFtpUpdateSettings {
    QString UpdateFromFile; // the master copy's path
    QString FtpHost;
    QString FtpUsername;
    QString FtpPassword;
    QString FtpDir;

    // Both the master path and the host are set.
    bool IsSet() const;
};

// Progress of a download: the size when the server told it (0 when not) and
// the bytes fetched so far. The start-up shows it in the wait window.
struct TFtpProgress {
    std::function<void(qint64 total)> Begin;
    std::function<void(qint64 done)> Step;
    std::function<void()> End;
};

// The progress shown in the wait window (ShowWaitMessage), which a download
// without a progress of its own uses.
TFtpProgress WaitWindowProgress();

// Fetches the running executable's file (by its name, from the folder FtpDir
// of the server) over FTP into "<master>.new", then moves the old master copy
// to "<master>.old" and the new file to the master path. True when the master
// copy was refreshed. Failures of files are messages through the dialog seam
// and false (a failure while asking for the file first says "Ошибка"); a
// failure of the connection itself throws Exception. Without a progress of
// its own the download shows the wait window.
bool UpdateExeFromFtp(const TFtpUpdateSettings& settings, const TFtpProgress& progress = {});

// Connects to the server with the settings' host, user and password and,
// when a folder is set, changes into it. Throws Exception with the client's
// message when any of it fails.
void TestFtpConnection(const TFtpUpdateSettings& settings);

// The address of the file on the server: FtpDir with a leading "/" is a
// folder from the server's root, without one a folder under the login folder.
QByteArray FtpFileUrl(const TFtpUpdateSettings& settings, const QString& fileName);

// The same with the file name to fetch given (the running executable's name
// without folder by default); used by tests.
bool UpdateFileFromFtp(const TFtpUpdateSettings& settings, const QString& fileName, const TFtpProgress& progress);
