/*
 * Answers who runs the process and on which machine, using the POSIX account database, Qt and
 * small text files of the kernel. The user lookups build on one another: GetWindowsUser only adds
 * an empty third output to GetTokenUser, which takes the domain from GetComputerNameStr. The
 * adapter lookup treats an unreadable file as an empty line and lets the parsing of that line
 * decide.
 */
#include "libmain/util/sysidentity.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

QString ReadFirstLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readLine()).trimmed();
}

// The kernel's interface type for a loopback device (ARPHRD_LOOPBACK).
constexpr int kLoopbackType = 772;

} // namespace

bool GetTokenUser(QString& userName, QString& domain)
{
    userName.clear();
    domain.clear();
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the system sets no limit, so 16384 bytes are used then. The entry's
    // strings point into this buffer, which must therefore live until the name is converted.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user id without an account is no error: the call returns 0 and leaves found null, so both
    // are tested.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return false;
    userName = QString::fromLocal8Bit(found->pw_name);
    domain = GetComputerNameStr();
    return !userName.isEmpty();
}

bool GetWindowsUser(QString& userName, QString& otherDomains, QString& domain)
{
    otherDomains.clear();
    return GetTokenUser(userName, domain);
}

QString GetComputerNameStr()
{
    return QSysInfo::machineHostName();
}

QString GetNetAdapterAddress(const QString& sysClassNet)
{
    static const QRegularExpression sixBytes(QStringLiteral("^([0-9a-fA-F]{2}:){5}[0-9a-fA-F]{2}$"));
    const QDir dir(sysClassNet);
    int bestIndex = -1;
    QString best;
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const QString base = dir.filePath(name) + u'/';
        // A type file that cannot be read converts to 0, so its interface stays a candidate.
        if (ReadFirstLine(base + "type").toInt() == kLoopbackType)
            continue;
        const QString address = ReadFirstLine(base + "address");
        if (!sixBytes.match(address).hasMatch() || address == QLatin1String("00:00:00:00:00:00"))
            continue;
        bool ok = false;
        const int index = ReadFirstLine(base + "ifindex").toInt(&ok);
        if (!ok)
            continue;
        // The directory is not listed by index, so the lowest one is searched for: index 2
        // replaces an earlier 3.
        if (bestIndex < 0 || index < bestIndex) {
            bestIndex = index;
            best = address.toUpper().replace(u':', u'-');
        }
    }
    return best;
}

bool RunningUnderDebugger()
{
    static const bool underDebugger = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (line.startsWith("TracerPid:"))
                return line.mid(10).trimmed().toInt() != 0;
        }
        return false;
    }();
    return underDebugger;
}
