// A registered user without administrator rights goes through the start and
// the everyday work of the framework: the schema grants what they need.
#include "libmain/arm/customarm.h"
#include "libmain/db/doclocks.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testrole.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(PlainUser, starts_keeps_settings_locks_documents_and_edits_small_books)
{
    TestDatabase db;
    // Declared after db, so the role object is destroyed while the connection it was made over
    // still exists.
    TestRole clerk(db.Connection(), QStringLiteral("clerk"));
    // The login is matched by UsrName, so the row takes the name that the role really has on the
    // server. Its code 5 is what GetUsrCode() must return after the start.
    db.Connection().ExecParams(
        QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, ShrName) VALUES (5, $1, 'clerk')"), {clerk.Name()});
    // the employee whose card the clerk locks, one he sees
    db.Connection().Exec(QStringLiteral("INSERT INTO Employee (keyemp, family) VALUES (17, 'Иванов')"));
    RecordingDialogs dialogs;
    ScopedDialogs scope(dialogs);
    QTemporaryDir dir;
    TLwSqlIniFile ini(dir.filePath(QStringLiteral("wagebook.ini")));
    SetProgramSettings(&ini);
    // The arm calls this hook during Run, once its database is known. ini.Active() below shows
    // that the call took place. The lambda holds ini by reference, so it has to be removed before
    // ini goes out of scope.
    ArmServices().ActivateProgramSettings = [&](TLwDatabase& d) {
        ini.SetDatabaseName(d.DatabaseName());
        ini.SetActive(true);
    };
    ProgramId() = QStringLiteral("wgbk");
    {
        TCustomArm arm({QStringLiteral("wagebook")});
        arm.SetCurrent();
        // The clerk's connection differs from that of the test in the user alone, so a refusal on
        // the way would come from missing grants and not from another server or database.
        PgParams p = db.Params();
        p[QStringLiteral("user")] = clerk.Name();
        arm.GetDatabase()->SetConnectParams(p);
        ASSERT_TRUE(arm.Run());
        EXPECT_FALSE(arm.GetDatabase()->IsAdmin);
        EXPECT_EQ(arm.GetUsrCode(), 5);
        EXPECT_TRUE(ini.Active());
        ini.WriteString(QStringLiteral("Pay"), QStringLiteral("Printer"), QStringLiteral("HP"));

        TLwQuery q;
        QString user, workstation;
        TDateTime lockDate;
        EXPECT_EQ(LockDoc(&q, QStringLiteral("Employee"), QStringLiteral("17"), QStringLiteral("Карточка"), true, user,
                          workstation, lockDate),
                  ldNotLocked);
        EXPECT_TRUE(UnlockDoc(&q, QStringLiteral("Employee"), QStringLiteral("17")));
        RunQueryLines(
            &q, false,
            {QStringLiteral("INSERT INTO reference (code, type, shifr, name) VALUES (1, 'Банк', '01', 'Первый')")});
        arm.Finish();
    }
    // A refused statement may end in a dialog and not in an exception, so an empty list is part of
    // the proof. On failure the texts are printed.
    EXPECT_TRUE(dialogs.Calls().isEmpty()) << dialogs.MessageTexts().join(u'\n').toStdString();
    // The database is new, so the one row in the log belongs to this single run of the arm.
    EXPECT_EQ(db.Connection().Exec(QStringLiteral("SELECT count(*) FROM LwProgramLog")).ValueAt(0, 0).toInt(), 1);
    EXPECT_EQ(db.Connection().Exec(QStringLiteral("SELECT count(*) FROM reference")).ValueAt(0, 0).toInt(), 1);
    // These settings are global to the process and ini is a local variable. Without the reset,
    // later tests would meet a pointer and a hook that refer to a destroyed object.
    SetProgramSettings(nullptr);
    ArmServices() = TArmServices();
    ProgramId().clear();
    FreeCurDatabase();
}

} // namespace
