#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <unistd.h>

// A small FTP server on the loopback address, serving one folder to the
// user "upd" with the password "secret".
class FtpServer {
public:
    explicit FtpServer(const QString& folder)
    {
        // A port per test process, so tests running side by side do not
        // meet; another one when that port is taken.
        for (int attempt = 0; attempt < 5 && !Ready(); ++attempt) {
            port = 21000 + static_cast<int>((getpid() * 7 + attempt * 997) % 20000);
            Start(folder);
        }
    }
    void Start(const QString& folder)
    {
        process.kill();
        process.waitForFinished(2000);
        output.clear();
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral("-m"), QStringLiteral("pyftpdlib"), QStringLiteral("-i"),
                       QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port), QStringLiteral("-d"),
                       folder, QStringLiteral("-u"), QStringLiteral("upd"), QStringLiteral("-P"),
                       QStringLiteral("secret")});
        for (int i = 0; i < 100 && !Ready() && process.state() != QProcess::NotRunning; ++i) {
            process.waitForReadyRead(100);
            output += process.readAll();
        }
    }
    ~FtpServer()
    {
        process.kill();
        process.waitForFinished(5000);
    }
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    bool Ready() const { return output.contains("starting FTP server"); }
    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(port); }

    QProcess process;
    QByteArray output;
    int port = 0;
};
