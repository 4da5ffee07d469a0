#include "libmain/update/versioncheck.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sysidentity.h"
#include "platform/dialogs.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

namespace {

class VersionCheckTest : public ::testing::Test {
protected:
    TestDatabase db;
    std::unique_ptr<TLwDatabase> lw;
    // Built on the database object lw, so it is declared after it and destroyed before it.
    std::unique_ptr<TLwQuery> query;
    RecordingDialogs dialogs;
    ScopedDialogs scope{dialogs};
    TVersionNumbers mine{3, 1, 0, 362};

    void SetUp() override
    {
        // Adds the connected database user to the user list before lw, which has UsrExist set, is
        // opened.
        db.Connection().Exec(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName) VALUES (1, current_user)"));
        lw = std::make_unique<TLwDatabase>();
        lw->SetDatabaseName(db.Name());
        lw->UsrExist = true;
        lw->SetConnectParams(db.Params());
        lw->Open();
        query = std::make_unique<TLwQuery>(lw.get());
        // Passes a pointer to a fixture member, so TearDown has to withdraw it before the fixture
        // is gone.
        SetRunningVersionForTests(&mine);
    }
    void TearDown() override
    {
        SetRunningVersionForTests(nullptr);
        SetFtpUpdateSettingsSource(nullptr);
    }
    // Records a minimum for program "wgbk". A checkP of 1 makes it mandatory and 0 makes it
    // optional; comm is text added to the message for the user.
    void AddMinimum(int major, int minor, int release, int build, int checkP, const QString& comm = QString())
    {
        db.Connection().ExecParams(
            QStringLiteral("INSERT INTO LwVersionLog (ProgID, MajorVersion, MinorVersion, Release, Build, CheckP, Comm)"
                           " VALUES ('wgbk', $1, $2, $3, $4, $5, $6)"),
            {major, minor, release, build, checkP, comm});
    }
};

TEST_F(VersionCheckTest, passes_when_no_minimum_is_recorded_or_the_program_is_new_enough)
{
    EXPECT_TRUE(CheckProgramVersion(*query, QStringLiteral("wgbk")));
    AddMinimum(3, 0, 9, 999, 1);
    EXPECT_TRUE(CheckProgramVersion(*query, QStringLiteral("wgbk")));
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

TEST_F(VersionCheckTest, a_mandatory_minimum_stops_an_older_program)
{
    AddMinimum(3, 1, 0, 400, 1, QStringLiteral("Обновите программу"));
    EXPECT_FALSE(CheckProgramVersion(*query, QStringLiteral("wgbk")));
    ASSERT_EQ(dialogs.Calls().size(), 1);
    // The message is built in order: required version, installed version, the recorded comment,
    // and the line saying that work cannot continue.
    EXPECT_EQ(
        dialogs.Calls()[0].text,
        QStringLiteral("Минимальная правильная версия: 3.1 (Сборка 0.400)\r\nУ вас установлена: 3.1 (Сборка 0.362)"
                       "\r\nОбновите программу\r\nПродолжение работы невозможно"));
    EXPECT_EQ(dialogs.Calls()[0].caption, QStringLiteral("Старая версия программы"));
}

TEST_F(VersionCheckTest, an_optional_minimum_lets_the_user_choose)
{
    AddMinimum(3, 2, 0, 0, 0);
    // The question is whether to finish work, so No lets the program go on and the check returns
    // true, while Yes makes it return false.
    dialogs.AnswerMessage(mrNo);
    EXPECT_TRUE(CheckProgramVersion(*query, QStringLiteral("wgbk")));
    dialogs.AnswerMessage(mrYes);
    EXPECT_FALSE(CheckProgramVersion(*query, QStringLiteral("wgbk")));
    EXPECT_TRUE(dialogs.Calls()[0].text.endsWith(QStringLiteral("\r\nЗаканчиваем работу?")));
}

TEST_F(VersionCheckTest, a_mandatory_minimum_hides_a_newer_optional_one)
{
    AddMinimum(3, 0, 0, 0, 1);
    AddMinimum(4, 0, 0, 0, 0);
    TMinVersion min = ReadMinVersion(*query, QStringLiteral("wgbk"));
    EXPECT_EQ(CompareVersions(min.Version, TVersionNumbers{3, 0, 0, 0}), 0);
    EXPECT_TRUE(min.Mandatory);
    EXPECT_TRUE(CheckProgramVersion(*query, QStringLiteral("wgbk")));
}

TEST_F(VersionCheckTest, offers_the_download_when_one_is_set_up)
{
    AddMinimum(9, 0, 0, 0, 1);
    // Once both a master path and a host are set, the message ends with the offer to update by
    // FTP. Declining it does not lift a mandatory minimum, so the check still returns false.
    SetFtpUpdateSettingsSource([] {
        TFtpUpdateSettings s;
        s.UpdateFromFile = QStringLiteral("/nonexistent/wagebook");
        s.FtpHost = QStringLiteral("127.0.0.1:1");
        return s;
    });
    dialogs.AnswerMessage(mrNo);
    EXPECT_FALSE(CheckProgramVersion(*query, QStringLiteral("wgbk")));
    EXPECT_TRUE(dialogs.Calls()[0].text.endsWith(QStringLiteral("\r\nОбновляем с FTP?")));
}

TEST_F(VersionCheckTest, two_starts_leave_one_log_row_with_the_later_date)
{
    LogProgramStart(*query, QStringLiteral("wgbk"));
    // Keeps the date of the first start, because the second call updates the same row. The later
    // check allows equal dates, since two quick starts may get the same time.
    PgResult first = db.Connection().Exec(QStringLiteral("SELECT LastDate FROM LwProgramLog"));
    LogProgramStart(*query, QStringLiteral("wgbk"));
    // The user name is compared inside the query with what the server's user_name() returns, so
    // the test needs no fixed name.
    PgResult rows = db.Connection().Exec(
        QStringLiteral("SELECT ProgID, VerName, UsrName = user_name(), CompName, LastDate, ProgDate IS NOT NULL "
                       "FROM LwProgramLog"));
    ASSERT_EQ(rows.RowCount(), 1);
    EXPECT_EQ(rows.TextAt(0, 0), QStringLiteral("wgbk"));
    EXPECT_EQ(rows.TextAt(0, 1), QStringLiteral("3.1 (Сборка 0.362)"));
    EXPECT_TRUE(rows.ValueAt(0, 2).toBool());
    EXPECT_EQ(rows.TextAt(0, 3), GetComputerNameStr());
    EXPECT_GE(rows.ValueAt(0, 4).value<TDateTime>(), first.ValueAt(0, 0).value<TDateTime>());
    EXPECT_TRUE(rows.ValueAt(0, 5).toBool());
    // Another program id is another row.
    LogProgramStart(*query, QStringLiteral("davoruz"));
    EXPECT_EQ(db.Connection().Exec(QStringLiteral("SELECT count(*) FROM LwProgramLog")).ValueAt(0, 0).toInt(), 2);
}

TEST_F(VersionCheckTest, a_program_under_a_long_path_records_its_start_with_the_path_cut_to_the_column)
{
    // The path has 5 + 300 + 9 = 314 characters and must be cut to 255. Cyrillic letters show that
    // characters are counted, not UTF-8 bytes. The second start must still find the row stored
    // with the shortened path and not add another.
    const QString path = QStringLiteral("/opt/") + QString(300, u'п') + QStringLiteral("/wagebook");
    LogProgramStart(*query, QStringLiteral("wgbk"), path);
    LogProgramStart(*query, QStringLiteral("wgbk"), path);
    PgResult rows = db.Connection().Exec(QStringLiteral("SELECT ProgName FROM LwProgramLog"));
    ASSERT_EQ(rows.RowCount(), 1);
    EXPECT_EQ(rows.TextAt(0, 0), path.left(255));
}

} // namespace
