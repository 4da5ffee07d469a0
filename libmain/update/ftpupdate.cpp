/*
 * Downloads a file over FTP through libcurl and puts it in place of the master copy by renaming.
 * UpdateExeFromFtp checks the settings and passes the running program's file name to
 * UpdateFileFromFtp, which asks for the file with one handle, fetches it with a second and only
 * then touches the master. These handles and the one of TestFtpConnection come from NewHandle and
 * so share login and time-outs. WriteChunk carries the bytes from libcurl to the new file and
 * reports them to the progress.
 */
#include "libmain/update/ftpupdate.h"

#include "libmain/util/waitmessage.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>

#include <memory>

namespace {

// The client's time-outs: connecting 1 s, reading and the transfer 30 s.
constexpr long kConnectTimeoutMs = 1000;
constexpr long kLowSpeedSeconds = 30;

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};

void EnsureCurl()
{
    // A function-local static is built once, on the first call, even with several threads; its
    // destructor releases libcurl's global state at exit.
    static CurlGlobal global;
}

using CurlHandle = std::unique_ptr<CURL, void (*)(CURL*)>;

CurlHandle NewHandle(const TFtpUpdateSettings& s, const QByteArray& url)
{
    EnsureCurl();
    CurlHandle h(curl_easy_init(), curl_easy_cleanup);
    if (!h)
        throw Exception(QStringLiteral("Не удалось создать FTP-клиент"));
    // libcurl copies its string options, so the byte arrays passed here and below may end before
    // the handle does.
    curl_easy_setopt(h.get(), CURLOPT_URL, url.constData());
    QByteArray user = s.FtpUsername.trimmed().toUtf8();
    QByteArray password = s.FtpPassword.trimmed().toUtf8();
    if (!user.isEmpty()) {
        curl_easy_setopt(h.get(), CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h.get(), CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(h.get(), CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    // Gives up after 30 s below 1 byte per second. This limits a stall, not the whole transfer: a
    // slow download that keeps moving may take longer.
    curl_easy_setopt(h.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h.get(), CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    curl_easy_setopt(h.get(), CURLOPT_TRANSFERTEXT, 0L); // binary
    // Keeps libcurl from using signals for its time-outs, which would disturb a program with
    // several threads.
    curl_easy_setopt(h.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h.get(), CURLOPT_PROTOCOLS_STR, "ftp,ftps");
    return h;
}

// Splits the outcome of the first request in UpdateFileFromFtp: these codes are thrown, other
// failures become a message and false. The download itself throws on every code but CURLE_OK.
bool IsConnectionFailure(CURLcode code)
{
    return code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_CONNECT || code == CURLE_OPERATION_TIMEDOUT
           || code == CURLE_LOGIN_DENIED || code == CURLE_URL_MALFORMAT;
}

[[noreturn]] void ThrowCurl(CURLcode code, const QString& what)
{
    throw Exception(QStringLiteral("Ошибка FTP (%1): %2").arg(what, QString::fromUtf8(curl_easy_strerror(code))));
}

struct Download {
    QFile* file = nullptr;
    const TFtpProgress* progress = nullptr;
    qint64 done = 0;
};

size_t WriteChunk(char* data, size_t size, size_t count, void* arg)
{
    auto* d = static_cast<Download*>(arg);
    qint64 n = static_cast<qint64>(size * count);
    // libcurl takes a return value other than the size it passed as a write error and ends the
    // transfer.
    if (d->file->write(data, n) != n)
        return 0; // makes the transfer fail
    d->done += n;
    if (d->progress->Step)
        d->progress->Step(d->done);
    return static_cast<size_t>(n);
}

bool FreeFileName(const QString& name)
{
    return !QFileInfo::exists(name) || QFile::remove(name);
}

} // namespace

bool TFtpUpdateSettings::IsSet() const
{
    return !UpdateFromFile.trimmed().isEmpty() && !FtpHost.trimmed().isEmpty();
}

QByteArray FtpFileUrl(const TFtpUpdateSettings& s, const QString& fileName)
{
    QString dir = s.FtpDir.trimmed();
    // A folder with a leading "/" starts at the server's root, one without
    // at the login folder. In an FTP address the first "/" only ends the
    // host; the root is written as "%2F".
    const bool fromRoot = dir.startsWith(u'/');
    while (dir.startsWith(u'/'))
        dir.remove(0, 1);
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir += u'/';
    // The host may carry a port: "host:2121".
    QUrl url(QStringLiteral("ftp://") + s.FtpHost.trimmed());
    url.setPath(u'/' + dir + fileName);
    QByteArray encoded = url.toEncoded();
    // Inserted after encoding, because setPath takes its text as plain and would turn "%" into
    // "%25". FtpDir "/pub" with the file "a.exe" gives the path "/pub/a.exe" first and
    // "/%2Fpub/a.exe" after this step.
    if (fromRoot) {
        const qsizetype hostEnd = encoded.indexOf('/', qsizetype(6)); // after "ftp://"
        encoded.insert(hostEnd + 1, "%2F");
    }
    return encoded;
}

void TestFtpConnection(const TFtpUpdateSettings& settings)
{
    EnsureCurl();
    // The folder's address ends in "/": the client logs in and changes
    // into it, and with no body asked for it lists nothing.
    CurlHandle h = NewHandle(settings, FtpFileUrl(settings, QString()));
    curl_easy_setopt(h.get(), CURLOPT_NOBODY, 1L);
    const CURLcode rc = curl_easy_perform(h.get());
    if (rc != CURLE_OK)
        ThrowCurl(rc, QStringLiteral("соединение"));
}

bool UpdateFileFromFtp(const TFtpUpdateSettings& settings, const QString& fileName, const TFtpProgress& progress)
{
    const QString master = settings.UpdateFromFile.trimmed();
    const QString newName = master + QStringLiteral(".new");
    const QString oldName = master + QStringLiteral(".old");
    // A leftover of an interrupted download has to go first, since NewOnly below fails on an
    // existing file.
    if (!FreeFileName(newName)) {
        ShowMessage(QStringLiteral("Не могу удалить: ") + newName);
        return false;
    }
    const QByteArray url = FtpFileUrl(settings, fileName);

    // Is the file there, and how large is it?
    qint64 total = 0;
    {
        CurlHandle h = NewHandle(settings, url);
        curl_easy_setopt(h.get(), CURLOPT_NOBODY, 1L);
        CURLcode rc = curl_easy_perform(h.get());
        if (IsConnectionFailure(rc))
            ThrowCurl(rc, settings.FtpHost);
        if (rc != CURLE_OK) {
            // A file that is not there is no error of the server; anything
            // else that went wrong while asking for it is told, and the file
            // counts as absent.
            if (rc != CURLE_REMOTE_FILE_NOT_FOUND && rc != CURLE_FTP_COULDNT_RETR_FILE)
                ShowErrorDetail(QStringLiteral("Ошибка"), QString::fromUtf8(curl_easy_strerror(rc)));
            ShowMessage(QStringLiteral("На FTP нет файла: ") + fileName);
            return false;
        }
        // An unknown size is reported as -1; total then stays 0, and Begin receives that.
        curl_off_t length = -1;
        if (curl_easy_getinfo(h.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
            total = static_cast<qint64>(length);
    }

    QFile out(newName);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        ShowMessage(QStringLiteral("Не могу удалить: ") + newName);
        return false;
    }
    if (progress.Begin)
        progress.Begin(total);
    Download d{&out, &progress, 0};
    CURLcode rc;
    {
        CurlHandle h = NewHandle(settings, url);
        curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, &WriteChunk);
        curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &d);
        // The result is only kept here, so that End runs and the file is closed before a failure
        // is thrown; otherwise the wait window would stay open.
        rc = curl_easy_perform(h.get());
    }
    if (progress.End)
        progress.End();
    out.close();
    if (rc != CURLE_OK) {
        QFile::remove(newName);
        ThrowCurl(rc, fileName);
    }
    if (!FreeFileName(oldName)) {
        ShowMessage(QStringLiteral("Не могу удалить: ") + oldName);
        return false;
    }
    // QFile::rename does not overwrite, so ".old" had to be freed, and the master has to move away
    // before the new file can take its name. A missing master is accepted: the download then
    // creates it.
    if (QFileInfo::exists(master) && !QFile::rename(master, oldName)) {
        ShowMessage(QStringLiteral("Не могу переименовать: \r\n") + master + QStringLiteral("\r\nна\r\n") + oldName);
        return false;
    }
    if (!QFile::rename(newName, master)) {
        ShowMessage(QStringLiteral("Не могу переименовать: \r\n") + newName + QStringLiteral("\r\nна\r\n") + master);
        return false;
    }
    // A file created by writing normally has no execute permission on Unix; the bits are added to
    // those it has.
    QFile::setPermissions(master, QFile::permissions(master) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    return true;
}

TFtpProgress WaitWindowProgress()
{
    TFtpProgress progress;
    progress.Begin = [](qint64 total) {
        ShowWaitMessageNoCancel(total, QStringLiteral("Загружается новая версия программы…"));
    };
    progress.Step = [](qint64 done) { SetWaitPosition(done); };
    progress.End = [] { HideWaitMessage(); };
    return progress;
}

bool UpdateExeFromFtp(const TFtpUpdateSettings& settings, const TFtpProgress& progress)
{
    if (!settings.IsSet())
        return false;
    // One callback is enough to count as the caller's own progress; those left unset are skipped
    // and no wait window appears.
    const bool given = progress.Begin || progress.Step || progress.End;
    return UpdateFileFromFtp(settings, QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                             given ? progress : WaitWindowProgress());
}
