#pragma once

#include "platform/pg/pgconnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

// The players of a play who work at computers of their own: each one a
// disabled test of the play executable of the program he works in, which
// runs that program as its main installs it (one process hosts one
// program), started by the play in a process of its own and told through
// its environment what to join.

// The programs whose plays have an executable of their own.
enum class TPlayProgram { Wagebook, Gatehouse, Davoruz };

// The database a Wagebook player joins (made by the play that started him).
constexpr const char* kJoinVariable = "LW_E2E_JOIN_DATABASE";
// The login a joining clerk logs in with.
constexpr const char* kLoginVariable = "LW_E2E_LOGIN";
// The password of every clerk's login a play makes on the central server.
constexpr const char* kClerksPassword = "Kassa-2024";
// The database the administrator's Gatehouse joins.
constexpr const char* kAdministratorJoinVariable = "LW_E2E_ADMINISTRATOR_DATABASE";
// The folder of the signals two players give each other (PlaySignals).
constexpr const char* kSignalsVariable = "LW_E2E_SIGNALS";
// The RUZ the administrator chooses on the place's card, as its list names
// it, and the short names of the users he ticks there (one a line).
constexpr const char* kRuzVariable = "LW_E2E_PLACE_RUZ";
constexpr const char* kUsersVariable = "LW_E2E_PLACE_USERS";
// The database the income clerk's Davoruz joins, and the folder he writes
// the tax year's files into.
constexpr const char* kIncomeJoinVariable = "LW_E2E_INCOME_DATABASE";
constexpr const char* kIncomeFilesVariable = "LW_E2E_INCOME_FILES";
// The income clerk's signal: every file of the tax year written, his
// Davoruz still open.
constexpr const char* kTaxYearFiled = "tax-year-filed";

// The play executable of the program, built beside the running one (the
// build names each, tests/CMakeLists.txt); a folder's own executable, in
// the folder below, finds it one folder up.
inline QString PlayExecutable(TPlayProgram program)
{
    const QString name = QString::fromLatin1([program] {
        switch (program) {
        case TPlayProgram::Wagebook:
            return LW_PLAYS_OF_WAGEBOOK;
        case TPlayProgram::Gatehouse:
            return LW_PLAYS_OF_GATEHOUSE;
        case TPlayProgram::Davoruz:
            return LW_PLAYS_OF_DAVORUZ;
        }
        return "";
    }());
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString& path : {here.filePath(name), here.filePath(QStringLiteral("../") + name)})
        if (QFileInfo(path).isExecutable())
            return QFileInfo(path).canonicalFilePath();
    ADD_FAILURE() << "no play executable " << name.toStdString() << " beside " << here.path().toStdString();
    return {};
}

// Starts the player in a process of his own: the play executable of his
// program running the tests the filter names, disabled ones too, with the
// variables added to its environment.
inline void StartPlayer(QProcess& process, TPlayProgram program, const QHash<QString, QString>& variables,
                        const QString& filter)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = variables.begin(); it != variables.end(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString executable = PlayExecutable(program);
    ASSERT_FALSE(executable.isEmpty());
    process.start(executable,
                  {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + filter});
    ASSERT_TRUE(process.waitForStarted()) << executable.toStdString();
}

// Waits for the process of another player of the play to end (stopped
// after timeout ms), which passed its one test.
inline void AwaitPlayer(QProcess& other, int timeout)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return other.state() == QProcess::NotRunning; }, timeout));
    if (other.state() != QProcess::NotRunning) {
        other.kill();
        other.waitForFinished();
    }
    const QString output = QString::fromLocal8Bit(other.readAll());
    EXPECT_EQ(other.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(other.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// The administrator's step in Wagebook (DISABLED_AdministratorsPlaceCard):
// on the database, the card of the place "Главная касса" given the RUZ as
// its list names it ("20 - Город"; empty: left as it is) and the users of
// the short names ticked.
inline void StartPlaceCard(QProcess& process, const QString& database, const QString& ruz, const QStringList& users)
{
    StartPlayer(process, TPlayProgram::Wagebook,
                {{QString::fromLatin1(kJoinVariable), database},
                 {QString::fromLatin1(kRuzVariable), ruz},
                 {QString::fromLatin1(kUsersVariable), users.join(u'\n')}},
                QStringLiteral("DISABLED_AdministratorsPlaceCard.*"));
}

// A user of the place "Главная касса" (code 1) with every payroll right,
// as a first start registers the database's administrator.
inline QString PlaceUserSql(int code, const QString& login, const QString& shortName)
{
    return QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, ShrName) VALUES (%1, %2, %3);"
                          "INSERT INTO UsrSet (SprCode, AtrCode, UsrName) VALUES (229, 1, %3);"
                          "INSERT INTO UsrRights (DefCode, Usr, Kind, Value)"
                          " SELECT RKey, %1, CASE WHEN Kind=3 THEN 3 ELSE 1 END, CASE WHEN Kind=2 THEN "
                          "split_part(VarLst, ';',"
                          "  array_length(string_to_array(VarLst, ';'), 1)) WHEN Kind=3 THEN VarLst ELSE 'Да' END"
                          " FROM DefRights WHERE Path='Вагебук' AND COALESCE(IsGrp, 0)=0")
        .arg(code)
        .arg(PgQuoteLiteral(login), PgQuoteLiteral(shortName));
}

// The signals two processes of one play give each other: files in a folder
// both know, each named for what happened.
class PlaySignals {
public:
    explicit PlaySignals(const QString& folder) : folder_(folder) {}
    void Give(const char* what) const
    {
        QFile file(QDir(folder_).filePath(QString::fromLatin1(what)));
        (void)file.open(QIODevice::WriteOnly);
    }
    bool Given(const char* what) const { return QFile::exists(QDir(folder_).filePath(QString::fromLatin1(what))); }
    // Waits (letting the windows work) until the other gave it, or the
    // other process ended, or a bound no play should reach (in ms: longer
    // for a player whose whole part comes before his signal).
    bool Await(const char* what, const QProcess* other = nullptr, int bound = 280000) const
    {
        return QTest::qWaitFor([&] { return Given(what) || (other && other->state() == QProcess::NotRunning); }, bound)
               && Given(what);
    }

private:
    QString folder_;
};
