/*
 * Downloads a new master copy from a local FTP server and checks the files, the progress calls and
 * the dialogs that result. The fixture keeps the server's folder and the local folder apart and
 * records dialogs instead of showing them. Tests that need a server start it themselves and copy
 * its address into the settings before calling the update. The last part checks, without a
 * network, how a folder setting becomes an FTP address.
 */
#include "libmain/update/ftpupdate.h"
#include "libmain/util/waitmessage.h"
#include "platform/exception.h"
#include "tests/support/casenames.h"
#include "tests/support/ftpserver.h"
#include "tests/support/recordingdialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

void Write(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class FtpUpdateTest : public ::testing::Test {
protected:
    QTemporaryDir server;
    QTemporaryDir local;
    RecordingDialogs dialogs;
    // Declared after dialogs because it refers to it, and is therefore destroyed first.
    ScopedDialogs scope{dialogs};
    TFtpUpdateSettings settings;

    void SetUp() override
    {
        // Only the folder is created. Tests that expect a successful download add the file
        // themselves.
        QDir().mkpath(server.filePath(QStringLiteral("home/exe")));
        settings.UpdateFromFile = local.filePath(QStringLiteral("wagebook"));
        settings.FtpUsername = QStringLiteral("upd");
        settings.FtpPassword = QStringLiteral("secret");
        // The leading slashes make the path start at the server's root, which is the temporary
        // server folder.
        settings.FtpDir = QStringLiteral("//home/exe/");
    }
};

TEST_F(FtpUpdateTest, refreshes_the_master_copy_and_keeps_the_old_one)
{
    QByteArray body(300000, 'n');
    Write(server.filePath(QStringLiteral("home/exe/wagebook")), body);
    Write(settings.UpdateFromFile, "old master");
    FtpServer ftp(server.path());
    ASSERT_TRUE(ftp.Ready()) << ftp.output.constData();
    settings.FtpHost = ftp.Host();
    // Starts at -1 so that a size callback that never came cannot be mistaken for a reported size.
    qint64 total = -1, last = 0;
    // The third callback is left null, which the download has to accept. The last position
    // reported must equal the full 300000 bytes.
    TFtpProgress progress{[&](qint64 t) { total = t; }, [&](qint64 d) { last = d; }, nullptr};
    EXPECT_TRUE(UpdateFileFromFtp(settings, QStringLiteral("wagebook"), progress));
    EXPECT_EQ(FileBytes(settings.UpdateFromFile), body);
    EXPECT_EQ(FileBytes(settings.UpdateFromFile + QStringLiteral(".old")), QByteArray("old master"));
    EXPECT_FALSE(QFile::exists(settings.UpdateFromFile + QStringLiteral(".new")));
    EXPECT_EQ(total, body.size());
    EXPECT_EQ(last, body.size());
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

TEST_F(FtpUpdateTest, reports_a_file_missing_on_the_server)
{
    FtpServer ftp(server.path());
    ASSERT_TRUE(ftp.Ready()) << ftp.output.constData();
    settings.FtpHost = ftp.Host();
    Write(settings.UpdateFromFile, "old master");
    // Empty progress callbacks are allowed. With the folder present but no file in it, the update
    // returns false, shows one message and leaves the local master untouched.
    EXPECT_FALSE(UpdateFileFromFtp(settings, QStringLiteral("wagebook"), {}));
    ASSERT_EQ(dialogs.Calls().size(), 1);
    EXPECT_EQ(dialogs.Calls()[0].text, QStringLiteral("На FTP нет файла: wagebook"));
    EXPECT_EQ(FileBytes(settings.UpdateFromFile), QByteArray("old master"));
}

TEST_F(FtpUpdateTest, the_wait_window_shows_the_download_from_its_size_to_the_end)
{
    QByteArray body(200000, 'w');
    Write(server.filePath(QStringLiteral("home/exe/wagebook")), body);
    FtpServer ftp(server.path());
    ASSERT_TRUE(ftp.Ready()) << ftp.output.constData();
    settings.FtpHost = ftp.Host();
    QStringList seen;
    qint64 maximum = 0, position = 0;
    TWaitWindow window;
    window.Show = [&](const QString& text, qint64 max) {
        seen << text;
        maximum = max;
    };
    window.SetPosition = [&](qint64 p) { position = p; };
    window.Hide = [&] { seen << QStringLiteral("hidden"); };
    // The wait window is program-wide and these callbacks refer to local variables, so the
    // previous one is put back after the download.
    const TWaitWindow previous = SetWaitWindow(window);
    EXPECT_TRUE(UpdateFileFromFtp(settings, QStringLiteral("wagebook"), WaitWindowProgress()));
    SetWaitWindow(previous);
    // Exactly one showing followed by one hiding. The maximum comes from the file's size and the
    // final position has to reach it.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Загружается новая версия программы…"), QStringLiteral("hidden")}));
    EXPECT_EQ(maximum, body.size());
    EXPECT_EQ(position, body.size());
}

TEST_F(FtpUpdateTest, a_failure_while_asking_for_the_file_says_error_and_counts_as_absent)
{
    Write(server.filePath(QStringLiteral("home/exe/wagebook")), "new");
    FtpServer ftp(server.path());
    ASSERT_TRUE(ftp.Ready()) << ftp.output.constData();
    settings.FtpHost = ftp.Host();
    // The file exists under home/exe, but this folder does not exist on the server, so the request
    // itself fails. That gives an error dialog with details, then the same "no file" message as
    // for an absent file, and the result is false rather than an exception.
    settings.FtpDir = QStringLiteral("//home/nowhere/");
    EXPECT_FALSE(UpdateFileFromFtp(settings, QStringLiteral("wagebook"), {}));
    ASSERT_EQ(dialogs.Calls().size(), 2);
    EXPECT_EQ(dialogs.Calls()[0].text, QStringLiteral("Ошибка"));
    EXPECT_EQ(dialogs.Calls()[0].type, TMsgDlgType::Error);
    EXPECT_FALSE(dialogs.Calls()[0].detail.isEmpty());
    EXPECT_EQ(dialogs.Calls()[1].text, QStringLiteral("На FTP нет файла: wagebook"));
}

TEST_F(FtpUpdateTest, a_server_that_does_not_answer_is_an_error)
{
    // Nothing is expected to listen on this port. A connection that cannot be made is thrown to
    // the caller, unlike a failed request for the file, which only returns false.
    settings.FtpHost = QStringLiteral("127.0.0.1:1");
    EXPECT_THROW(UpdateFileFromFtp(settings, QStringLiteral("wagebook"), {}), Exception);
}

// Both the master path and the host are required, and a host made only of blanks counts as
// missing. With default settings UpdateExeFromFtp returns false.
TEST(FtpUpdateSettings, without_master_path_or_host_there_is_no_download)
{
    TFtpUpdateSettings s;
    EXPECT_FALSE(s.IsSet());
    s.UpdateFromFile = QStringLiteral("/x/wagebook");
    EXPECT_FALSE(s.IsSet());
    s.FtpHost = QStringLiteral("  ");
    EXPECT_FALSE(s.IsSet());
    s.FtpHost = QStringLiteral("ftp.example");
    EXPECT_TRUE(s.IsSet());
    EXPECT_FALSE(UpdateExeFromFtp(TFtpUpdateSettings{}));
}

} // namespace

namespace {

// One folder setting and the address it must produce; name also serves as the test's name, so it
// may hold only letters, digits and underscores.
struct FtpUrlCase {
    const char* name;
    QString dir;
    QByteArray url;
};

// The case as CTest lists it.
void PrintTo(const FtpUrlCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

class FtpUrl : public ::testing::TestWithParam<FtpUrlCase> {};

// In an FTP address the slash after the host only separates it from a path relative to the login
// folder, so a path from the root needs an encoded slash, %2F. "//home/RUZ/EXE/" becomes
// "%2Fhome/RUZ/EXE/" plus the file name, the two slashes giving one %2F, while "exe/new" gets
// none.
TEST_P(FtpUrl, a_leading_slash_starts_at_the_root_and_none_at_the_login_folder)
{
    TFtpUpdateSettings settings;
    // The blanks around the host must not reach the address, while the port must be kept.
    settings.FtpHost = QStringLiteral(" upd.example.org:2121 ");
    settings.FtpDir = GetParam().dir;
    EXPECT_EQ(FtpFileUrl(settings, QStringLiteral("wagebook")), GetParam().url);
}

// The last case combines trimmed blanks, a root path and Cyrillic letters, which are
// percent-encoded as UTF-8 bytes, two per letter.
INSTANTIATE_TEST_SUITE_P(
    Folders, FtpUrl,
    ::testing::Values(
        FtpUrlCase{"double_slash_from_root", QStringLiteral("//home/RUZ/EXE/"),
                   "ftp://upd.example.org:2121/%2Fhome/RUZ/EXE/wagebook"},
        FtpUrlCase{"one_slash_from_root", QStringLiteral("/pub"), "ftp://upd.example.org:2121/%2Fpub/wagebook"},
        FtpUrlCase{"root_itself", QStringLiteral("/"), "ftp://upd.example.org:2121/%2Fwagebook"},
        FtpUrlCase{"under_the_login_folder", QStringLiteral("exe/new"), "ftp://upd.example.org:2121/exe/new/wagebook"},
        FtpUrlCase{"login_folder_itself", QString(), "ftp://upd.example.org:2121/wagebook"},
        FtpUrlCase{"blanks_and_cyrillic", QStringLiteral(" /Обмен/ "),
                   "ftp://upd.example.org:2121/%2F%D0%9E%D0%B1%D0%BC%D0%B5%D0%BD/wagebook"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
