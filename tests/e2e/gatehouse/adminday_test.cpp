#include "tests/e2e/gatehouse/adminday.h"
#include "tests/e2e/players.h"

#include "admin/backup.h"
#include "admin/backupremote.h"
#include "admin/gui/backupcommands.h"
#include "admin/gui/formbackupsave.h"
#include "admin/gui/gridbackupdatabases.h"
#include "admin/gui/griddepend.h"
#include "admin/gui/gridreflist.h"
#include "admin/gui/gridrefreg.h"
#include "admin/gui/gridsessions.h"
#include "admin/gui/rightscard.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"
#include "tests/support/listclicks.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTreeWidget>

namespace {

class AdministratorsDay : public AdministratorsDesk {
protected:
    // The database's first start registered its administrator (user 1 with
    // every payroll right and the place) and made the place a payroll's.
    void SetUp() override
    {
        AdministratorsDesk::SetUp();
        db_.Connection().Exec(PlaceUserSql(1, db_.Params().value(QStringLiteral("user")), QStringLiteral("admin"))
                              + QStringLiteral(";UPDATE ZpPlace SET Type='ВАГЕБУК' WHERE KeyPlc=1"));
    }
    // The clerk's Wagebook in a process of its own, on this database with
    // the login.
    void StartClerk(QProcess& clerk, const QString& login)
    {
        StartPlayer(clerk, TPlayProgram::Wagebook,
                    {{QString::fromLatin1(kJoinVariable), db_.Name()},
                     {QString::fromLatin1(kLoginVariable), login},
                     {QString::fromLatin1(kSignalsVariable), signalsDir_.path()}},
                    QStringLiteral("DISABLED_AdministratorsClerk.*"));
    }
    static void AwaitEnd(QProcess& process)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 120000));
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    // The psql of the server's own tools, as the clerk would run it with
    // his password (given through the environment, as psql reads it):
    // its exit status and what it printed.
    QPair<int, QString> Psql(const QString& login, const QString& sql)
    {
        const PgParams params = db_.NetworkParams(login, QString::fromLatin1(kClerksPassword));
        QProcess psql;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), QString::fromLatin1(kClerksPassword));
        env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("30"));
        psql.setProcessEnvironment(env);
        psql.setProcessChannelMode(QProcess::MergedChannels);
        psql.start(QStringLiteral("psql"),
                   {QStringLiteral("-X"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"),
                    params.value(QStringLiteral("host")), QStringLiteral("-p"), params.value(QStringLiteral("port")),
                    QStringLiteral("-U"), login, QStringLiteral("-d"), db_.Name(), QStringLiteral("-c"), sql});
        if (!psql.waitForFinished(120000))
            return {-1, QString()};
        return {psql.exitCode(), QString::fromLocal8Bit(psql.readAll())};
    }
    // Every table of the database with its number of rows, as the owner
    // counts them; but the waits of the running programs' listeners, which
    // belong to their server sessions, not to the data.
    static QString TableCounts(PgConnection& c)
    {
        return c
            .Exec(QStringLiteral(
                "SELECT string_agg(t.table_name || '=' || (xpath('/row/c/text()', query_to_xml(format("
                "'SELECT count(*) AS c FROM %I.%I', t.table_schema, t.table_name), false, true, '')))[1]::text,"
                " ',' ORDER BY t.table_name) FROM information_schema.tables t"
                " WHERE t.table_schema = 'public' AND t.table_type = 'BASE TABLE'"
                " AND t.table_name <> 'lwmessagewait'"))
            .TextAt(0, 0);
    }
    // The month's results, rights and users, as the owner reads them.
    static QString Business(PgConnection& c)
    {
        return c
            .Exec(QStringLiteral(
                "SELECT (SELECT string_agg(EmpCode || ':' || NuCode || '=' || Rez::numeric(12,2), ','"
                " ORDER BY EmpCode, NuCode) FROM ZpRez) || '|' ||"
                " (SELECT string_agg(UsrCode || ' ' || UsrName, ',' ORDER BY UsrCode) FROM UsrList) || '|' ||"
                " (SELECT string_agg(Usr || ':' || DefCode || '=' || Value, ',' ORDER BY Usr, DefCode)"
                " FROM UsrRights)"))
            .TextAt(0, 0);
    }

    QTemporaryDir signalsDir_;
};

TEST_F(AdministratorsDay, the_administrator_makes_a_clerk_watches_his_month_takes_a_right_back_and_keeps_the_database)
{
    TFormMain& main = Open();
    main.resize(1200, 800);
    main.show();
    QApplication::processEvents();
    const QString group = RoleName(QStringLiteral("Расчетчики"));
    const QString login = RoleName(QStringLiteral("ivanova"));

    // "Доступы" > "Пользователи": the group, then the clerk with his login
    // and password ("Доб.группу", "Новый"). The list first shows the rows
    // with a login only; the group the administrator makes has none.
    TGridUsrList* users = OpenList<TGridUsrList>("NUsers");
    ASSERT_NE(users, nullptr);
    ShowRowsWithoutLogin(clerk_, *users);
    dialogs_.AnswerInput(group);
    Press(*users, users->BtnAddGroup());
    clerk_.On(QStringLiteral("FormUsrGen"), [login](QWidget* card) {
        Clerk::Type(card, "EUsrName", login);
        Clerk::Type(card, "EPassword", QString::fromLatin1(kClerksPassword));
        Clerk::Type(card, "EComm", QStringLiteral("Иванова Анна Петровна"));
        Shot(*card, "adminday-newuser");
        Clerk::Click(card, "BtnOk");
    });
    Press(*users, users->BtnNew());
    ASSERT_TRUE(clerk_.AllDone());
    const QString code = Text(QStringLiteral("SELECT UsrCode FROM UsrList WHERE UsrName=$1"), {login});
    const QString groupCode = Text(QStringLiteral("SELECT UsrCode FROM UsrList WHERE UsrName=$1 AND IsGrp=1"), {group});
    ASSERT_FALSE(code.isEmpty());
    ASSERT_FALSE(groupCode.isEmpty());

    // The clerk's card: his group, chosen from the list.
    const int clerkRow = RowOf(*users, QStringLiteral("UsrName"), login);
    ASSERT_GE(clerkRow, 0);
    ClickListRow(*users, clerkRow);
    clerk_.On(QStringLiteral("FormUsrList"), [group](QWidget* card) {
        Clerk::Pick(card, "EGroup", group);
        Clerk::Click(card, "BtnOk");
    });
    QTest::keyClick(users->Grid(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Text(QStringLiteral("SELECT LwLoginGrpCode($1)"), {login}), groupCode);

    // The group's rights: every payroll right marked, "Утилиты" >
    // "Максимальные значения".
    TGridUsrRight* rights = RightsOf(*users, QStringLiteral("UsrName"), group);
    ASSERT_NE(rights, nullptr);
    const int payrollRights =
        Text(QStringLiteral("SELECT count(*) FROM DefRights WHERE Path='Вагебук' AND COALESCE(IsGrp,0)=0")).toInt();
    for (int row = 0; row < rights->GetDataSet()->RowCount(); ++row)
        // The rights of the group "Вагебук", not the group's own row.
        if (Cell(*rights, row, QStringLiteral("Path")) == QStringLiteral("Вагебук")
            && !Cell(*rights, row, QStringLiteral("Name")).isEmpty()) {
            ClickListRow(*rights, row);
            QTest::keyClick(rights->Grid(), Qt::Key_Space);
        }
    ASSERT_EQ(rights->Grid()->Marks().size(), payrollRights);
    rights->ItemMax()->trigger();
    QApplication::processEvents();
    // Each, as the group has it, at its greatest: the last of its list,
    // every element of a set.
    const QString notGreatest = Text(
        QStringLiteral("SELECT string_agg(d.Name || '=' || COALESCE(LwRightValue($1, 0, d.Path, d.Name), '-'), ', ')"
                       " FROM DefRights d WHERE d.Path='Вагебук' AND COALESCE(d.IsGrp,0)=0"
                       " AND LwRightValue($1, 0, d.Path, d.Name) IS DISTINCT FROM CASE WHEN d.Kind=3 THEN d.VarLst"
                       " ELSE split_part(COALESCE(d.VarLst, 'Нет;Да') COLLATE \"C\", ';', array_length("
                       "string_to_array(COALESCE(d.VarLst, 'Нет;Да') COLLATE \"C\", ';'), 1)) END"),
        {groupCode});
    EXPECT_TRUE(notGreatest.isEmpty()) << notGreatest.toStdString();
    rights->resize(1000, 400);
    Shot(*rights, "adminday-grouprights");
    rights->close();
    // The server's rights of this database follow: the clerk may set up the
    // codes here.
    EXPECT_EQ(Text(QStringLiteral("SELECT LwRoleHeldHere($1, 'lw_zp_calcsetup')"), {login}), QStringLiteral("t"));

    const QString shortName = Text(QStringLiteral("SELECT ShrName FROM UsrList WHERE UsrName=$1"), {login});
    // His place: in Wagebook, "Справочники" > "Список расчетных мест", the
    // place's card, the clerk ticked among its users (by his short name),
    // F2.
    {
        QProcess administrator;
        StartPlaceCard(administrator, db_.Name(), QString(), {shortName});
        AwaitPlayer(administrator, 180000);
    }
    EXPECT_EQ(
        Text(QStringLiteral("SELECT string_agg(s.UsrCode || ' ' || s.UsrName || ' ' || u.UsrName, ','"
                            " ORDER BY s.UsrCode) FROM UsrSet s JOIN UsrList u ON u.UsrCode=s.UsrCode"
                            " WHERE s.SprCode=229 AND s.AtrCode=1")),
        QStringLiteral("1 admin %1,5000 %2 %3").arg(db_.Params().value(QStringLiteral("user")), shortName, login));

    // The clerk logs into Wagebook with the login and calculates March.
    QProcess clerkProcess;
    const PlaySignals cue(signalsDir_.path());
    StartClerk(clerkProcess, login);
    const bool cardOpen = cue.Await("card-open", &clerkProcess);
    if (!cardOpen) {
        AwaitEnd(clerkProcess);
        FAIL() << clerkProcess.readAll().toStdString();
    }

    // "Утилиты" > "Запущенные программы": the clerk's Wagebook.
    auto* running = OpenList<TGridRunPrograms>("ngrunprograms");
    ASSERT_NE(running, nullptr);
    const int runningRow = RowOf(*running, QStringLiteral("loginame"), login);
    ASSERT_GE(runningRow, 0);
    EXPECT_EQ(Cell(*running, runningRow, QStringLiteral("ProgID")), QStringLiteral("wagebook"));
    EXPECT_EQ(Cell(*running, runningRow, QStringLiteral("DbName")), db_.Name());
    Shot(main, "adminday-running");
    running->close();

    // "Утилиты" > "Блокировки": the code the clerk holds open.
    WithLocks([&](TGridLocked& locks) {
        int row = -1;
        for (int r = 0; r < locks.GetDataSet()->RowCount(); ++r)
            if (Cell(locks, r, QStringLiteral("TblID")).compare(QStringLiteral("ZpNu"), Qt::CaseInsensitive) == 0)
                row = r;
        ASSERT_GE(row, 0);
        const QString holder = Cell(locks, row, QStringLiteral("UsrID"));
        EXPECT_FALSE(holder.isEmpty());
        // Named as the users' book knows him, whatever name his program gave.
        EXPECT_EQ(holder, Text(QStringLiteral("SELECT Comm FROM UsrList WHERE UsrName=$1"), {login}));
        Shot(locks, "adminday-locks");
    });

    // One right taken from the clerk: his own "Настройка расчетов" is "Нет".
    const QString setupRight =
        Text(QStringLiteral("SELECT RKey FROM DefRights WHERE Path='Вагебук' AND Name='Настройка расчетов'"));
    TGridUsrRight* own = RightsOf(*users, QStringLiteral("UsrName"), login);
    ASSERT_NE(own, nullptr);
    ClickListRow(*own, RowOf(*own, QStringLiteral("RKey"), setupRight));
    clerk_.On(QStringLiteral("FormDefRigh"), [](QWidget* card) {
        Clerk::Pick(card, "EList", QStringLiteral("Нет"));
        Clerk::Click(card, "BtnOk");
    });
    QTest::keyClick(own->Grid(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Text(QStringLiteral("SELECT Value FROM UsrRights WHERE Usr=$1 AND DefCode=$2"), {code, setupRight}),
              QStringLiteral("Нет"));
    own->close();
    EXPECT_EQ(Text(QStringLiteral("SELECT LwRoleHeldHere($1, 'lw_zp_calcsetup')"), {login}), QStringLiteral("f"));

    // The server refuses the clerk at once, whatever client he takes: psql
    // and the client library with his own password. Reading is still his,
    // and so are the rights he kept.
    const QString codesBefore =
        Text(QStringLiteral("SELECT string_agg(Code || ' ' || Name, ',' ORDER BY Code) FROM ZpNu"));
    const auto [status, said] = Psql(login, QStringLiteral("UPDATE ZpNu SET Name = 'x' WHERE Code = 300"));
    EXPECT_NE(status, 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("zpnu"), Qt::CaseInsensitive)) << said.toStdString();
    {
        PgConnection direct;
        direct.Open(db_.NetworkParams(login, QString::fromLatin1(kClerksPassword)));
        EXPECT_GT(direct.Exec(QStringLiteral("SELECT count(*) FROM ZpNu")).ValueAt(0, 0).toInt(), 0);
        EXPECT_ANY_THROW(direct.Exec(QStringLiteral("DELETE FROM ZpFrms")));
        EXPECT_EQ(Text(QStringLiteral("SELECT LwRoleHeldHere($1, 'lw_zp_task')"), {login}), QStringLiteral("t"));
    }
    EXPECT_EQ(Text(QStringLiteral("SELECT string_agg(Code || ' ' || Name, ',' ORDER BY Code) FROM ZpNu")), codesBefore);
    EXPECT_NE(Text(QStringLiteral("SELECT count(*) FROM ZpFrms")), QStringLiteral("0"));
    // And so does his open Wagebook.
    cue.Give("right-removed");
    AwaitEnd(clerkProcess);
    const QString clerkOutput = QString::fromLocal8Bit(clerkProcess.readAll());
    EXPECT_EQ(clerkProcess.exitCode(), 0) << clerkOutput.toStdString();
    EXPECT_TRUE(clerkOutput.contains(QStringLiteral("[  PASSED  ] 1 test"))) << clerkOutput.toStdString();
    EXPECT_TRUE(cue.Given("clerk-done"));
    EXPECT_EQ(Text(QStringLiteral("SELECT count(*) FROM LwDocLocks")), QStringLiteral("0"));

    // "Утилиты" > "Создание резервной копии" into a file of the
    // administrator's.
    const QString file = QDir(dir_.path()).filePath(QStringLiteral("Зарплата 'март'.bak"));
    clerk_.On(QStringLiteral("FormBaseSave"), [file](QWidget* dialog) {
        Clerk::Type(dialog, "EFileName", file);
        Clerk::Click(dialog, "BtnOk");
    });
    dialogs_.Clear();
    Choose("NBaseSave");
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Резервирование завершено")});
    ASSERT_TRUE(QFileInfo(file).size() > 0);
    // The server's own restore tool reads the file's table of contents.
    QProcess reader;
    reader.start(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file});
    ASSERT_TRUE(reader.waitForFinished(120000));
    EXPECT_EQ(reader.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(reader.readAllStandardOutput()).contains(QStringLiteral("TABLE DATA public zpzdn")));

    // What the database holds at the backup.
    const QString atBackup = TableCounts(db_.Connection());

    // After the backup, Кузнецов, whom nobody hired, goes from the staff
    // book: "Справочники" > "Регистрация справочников" shows the book to
    // the administrator (Ins: its name and table, F2), "Список
    // справочников" lists its rows, and his is deleted there ("Да").
    Choose("nRef");
    TGridRefReg* registry = nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* list = qobject_cast<TGridRefReg*>(w); list && list->isVisible())
            registry = list;
    ASSERT_NE(registry, nullptr);
    clerk_.On(QStringLiteral("FormRefReg"), [](QWidget* w) {
        auto* card = qobject_cast<TFormRefReg*>(w);
        ASSERT_NE(card, nullptr);
        Clerk::Type(card, "eName", QStringLiteral("Сотрудники"));
        Clerk::Pick(card, "ETblName", QStringLiteral("employee"));
        Clerk::Key(card, Qt::Key_F2);
    });
    registry->Grid()->setFocus();
    Clerk::Key(registry->Grid(), Qt::Key_Insert);
    ASSERT_TRUE(clerk_.AllDone());
    registry->close();
    auto* books = OpenList<TGridRefList>("nRegRef");
    ASSERT_NE(books, nullptr);
    QTreeWidgetItem* staff = nullptr;
    for (int i = 0; i < books->RefTree()->topLevelItemCount(); ++i)
        if (books->RefTree()->topLevelItem(i)->text(0) == QStringLiteral("Сотрудники"))
            staff = books->RefTree()->topLevelItem(i);
    ASSERT_NE(staff, nullptr);
    QTest::mouseClick(books->RefTree()->viewport(), Qt::LeftButton, {},
                      books->RefTree()->visualItemRect(staff).center());
    QApplication::processEvents();
    const int mistaken = RowOf(*books, QStringLiteral("tabnum"), QStringLiteral("7003"));
    ASSERT_GE(mistaken, 0);
    ClickListRow(*books, mistaken);
    dialogs_.Clear();
    // Before it asks, the program reports what uses the row: nothing does;
    // the administrator reads it and closes the report.
    QString usage;
    clerk_.On(QStringLiteral("FormSprCheck"), [&usage](QWidget* w) {
        auto* report = qobject_cast<TFormSprCheck*>(w);
        ASSERT_NE(report, nullptr);
        usage = report->Report()->toPlainText();
        Clerk::Key(report, Qt::Key_Escape);
    });
    dialogs_.AnswerMessage(mrYes);
    Clerk::Key(books->Grid(), Qt::Key_Delete);
    EXPECT_TRUE(usage.contains(QStringLiteral("Справочник 'employee'"))
                && usage.contains(QStringLiteral("отсутствуют зависимости")))
        << usage.toStdString();
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QStringLiteral("Позиция справочника не используется \r\nУдалить запись?")});
    EXPECT_EQ(RowOf(*books, QStringLiteral("tabnum"), QStringLiteral("7003")), -1);
    books->close();
    EXPECT_EQ(Text(QStringLiteral("SELECT string_agg(tabnum, ',' ORDER BY tabnum) FROM Employee")),
              QStringLiteral("7001,7002"));

    // "Утилиты" > "Базы данных": a new database ("Добавить"), and the
    // backup restored into it ("Восстановить").
    const QString copy = QStringLiteral("Копия %1").arg(db_.Name());
    copies_ << copy;
    auto* databases = OpenList<TGridDatabases>("NDatabases");
    ASSERT_NE(databases, nullptr);
    clerk_.On(QStringLiteral("FormDbAdd"), [copy](QWidget* card) {
        Clerk::Type(card, "EName", copy);
        Clerk::Click(card, "BtnOk");
    });
    dialogs_.Clear();
    Press(*databases, databases->Button(QStringLiteral("BtnAdd")));
    ASSERT_EQ(databases->CurrentName(), copy);
    clerk_.On(QStringLiteral("FormBaseLoad"), [file](QWidget* dialog) {
        Clerk::Type(dialog, "EFileName", file);
        Clerk::Click(dialog, "BtnOk");
    });
    dialogs_.AnswerMessage(mrYes);
    Press(*databases, databases->BtnLoad());
    EXPECT_EQ(dialogs_.MessageTexts().mid(0, 1), QStringList{QStringLiteral("Создание базы данных завершено")});
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Восстановление завершено"))
        << dialogs_.MessageTexts().join(u'|').toStdString();
    // The list, read again, shows the copy among the databases.
    EXPECT_TRUE(ListRowTexts(*databases).contains(copy)) << ListRowTexts(*databases).join(u',').toStdString();
    Shot(main, "adminday-databases");
    databases->close();

    // The copy holds what the database held at the backup: every table's
    // rows, Кузнецов among them; the month's results, the users and their
    // rights as the database holds them.
    PgConnection copied;
    PgParams copyParams = db_.Params();
    copyParams[QStringLiteral("dbname")] = copy;
    copied.Open(copyParams);
    EXPECT_EQ(copied
                  .Exec(QStringLiteral("SELECT string_agg(tabnum || ' ' || family, ',' ORDER BY tabnum)"
                                       " FROM Employee"))
                  .TextAt(0, 0),
              QStringLiteral("7001 Смирнов,7002 Белова,7003 Кузнецов"));
    EXPECT_EQ(TableCounts(copied), atBackup);
    EXPECT_EQ(Business(copied), Business(db_.Connection()));
    EXPECT_FALSE(Business(copied).startsWith(u'|'));
    copied.Close();
}

// The backup the scheduler runs at night: the program itself, with no one
// at the screen, on a fresh account whose alias names the database and
// whose password file (none needed here: the server trusts its own socket)
// stays with its owner.
TEST_F(AdministratorsDay, the_nightly_unattended_backup_packs_the_copy_and_refuses_a_password_on_its_command_line)
{
    const QString home = dir_.filePath(QStringLiteral("home"));
    const QString config = home + QStringLiteral("/.config");
    ASSERT_TRUE(QDir().mkpath(config + QStringLiteral("/lwsuite")));
    QFile aliases(config + QStringLiteral("/lwsuite/Aliases.ini"));
    ASSERT_TRUE(aliases.open(QIODevice::WriteOnly));
    const PgParams params = db_.Params();
    QByteArray section = "[Default]\n";
    for (auto it = params.begin(); it != params.end(); ++it)
        if (it.key() != QStringLiteral("password"))
            section += (it.key() + u'=' + it.value() + u'\n').toUtf8();
    aliases.write(section);
    aliases.close();
    const QString server = dir_.filePath(QStringLiteral("srv"));
    const QString night = dir_.filePath(QStringLiteral("ночные копии"));
    ASSERT_TRUE(QDir().mkpath(server));
    ASSERT_TRUE(QDir().mkpath(night));

    const auto run = [&](const QStringList& switches) {
        QProcess gatehouse;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("PGUSER"), params.value(QStringLiteral("user")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        gatehouse.setProcessEnvironment(env);
        gatehouse.setProcessChannelMode(QProcess::MergedChannels);
        gatehouse.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../admin/gatehouse"), switches);
        EXPECT_TRUE(gatehouse.waitForStarted());
        // Nobody answers: a run that waited for someone would never end.
        EXPECT_TRUE(gatehouse.waitForFinished(180000));
        return QPair<int, QString>(gatehouse.exitCode(), QString::fromLocal8Bit(gatehouse.readAll()));
    };

    // A password written on the command line is seen by every user of the
    // computer: refused before anything starts.
    const auto [refusedStatus, refusal] =
        run({QStringLiteral("BackUp"), QStringLiteral("BackPassword=тайна"), QStringLiteral("BackSqlFolder=") + server,
             QStringLiteral("BackDstFolder=") + night});
    EXPECT_EQ(refusedStatus, 2);
    EXPECT_TRUE(refusal.contains(QStringLiteral("Пароль в командной строке не принимается"))) << refusal.toStdString();
    EXPECT_TRUE(QDir(night).entryList(QDir::Files).isEmpty());

    // A folder the server cannot write into: the run says so in its log
    // and ends with a failure, waiting for nobody.
    const auto [failedStatus, failure] =
        run({QStringLiteral("BackUp"), QStringLiteral("BackSqlFolder=") + dir_.filePath(QStringLiteral("нет такой")),
             QStringLiteral("BackDstFolder=") + night});
    EXPECT_NE(failedStatus, 0) << failure.toStdString();
    EXPECT_FALSE(failure.trimmed().isEmpty());
    EXPECT_TRUE(QDir(night).entryList(QDir::Files).isEmpty());

    // The line the README gives the scheduler, with this run's folders.
    const auto [status, log] =
        run({QStringLiteral("BackUp"), QStringLiteral("BackSqlFolder=") + server,
             QStringLiteral("BackDstFolder=") + night, QStringLiteral("BackPack"), QStringLiteral("BackDel")});
    EXPECT_EQ(status, 0) << log.toStdString();
    const QStringList packed = QDir(night).entryList(QDir::Files);
    ASSERT_EQ(packed.size(), 1) << log.toStdString();
    EXPECT_TRUE(packed.first().endsWith(QStringLiteral(".zip")));
    EXPECT_TRUE(QDir(server).entryList(QDir::Files).isEmpty());
    // The archive, unpacked by the system's own tool, holds a copy the
    // server's restore tool reads.
    const QString unpacked = dir_.filePath(QStringLiteral("unpacked"));
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-q"), QDir(night).filePath(packed.first()), QStringLiteral("-d"), unpacked});
    ASSERT_TRUE(unzip.waitForFinished(120000));
    ASSERT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardError().toStdString();
    const QStringList inside = QDir(unpacked).entryList(QDir::Files);
    ASSERT_EQ(inside.size(), 1);
    QProcess reader;
    reader.start(QStringLiteral("pg_restore"), {QStringLiteral("--list"), QDir(unpacked).filePath(inside.first())});
    ASSERT_TRUE(reader.waitForFinished(120000));
    EXPECT_EQ(reader.exitCode(), 0);
    EXPECT_TRUE(
        QString::fromUtf8(reader.readAllStandardOutput()).contains(QStringLiteral("TABLE DATA public zpplace")));
}

} // namespace
