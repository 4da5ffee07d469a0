// Every database the suite makes has the right "Excel отчеты", so the
// server's guard of the report definitions holds in each: a new database
// made by its administrator's first start, the template every test starts
// from, and an older database brought up to date. A clerk without the right
// plants no definition; a holder of it still writes.
#include "libmain/db/lwdatabase.h"
#include "libmain/db/schema.h"
#include "tests/support/emptydatabase.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testrole.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr int kClerk = 71;
constexpr int kHolder = 72;

// The definition a clerk inserts as his login, refused or not.
std::optional<QString> InsertAs(const PgParams& database, const QString& login)
{
    PgConnection c;
    PgParams p = database;
    p[QStringLiteral("user")] = login;
    c.Open(p);
    try {
        c.Exec(QStringLiteral("INSERT INTO XLReportHdr (Name, Arm) VALUES ('Посадка', 'ZP')"));
    } catch (const EPgError& e) {
        return e.SqlState() + QStringLiteral(": ") + e.Primary();
    }
    return std::nullopt;
}

// A clerk and a holder of the right, users of the database; the
// administrator (super) grants the holder adding as the programs write it.
void ExpectTheGuardHolds(PgConnection& super, const PgParams& database)
{
    TestRole clerk{super, QStringLiteral("lwt_xlclerk")};
    TestRole holder{super, QStringLiteral("lwt_xlholder")};
    super.ExecParams(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName) VALUES ($1, $2), ($3, $4)"),
                     {kClerk, clerk.Name(), kHolder, holder.Name()});
    // Users written straight into the list: the database lets them in as
    // its administrator's tools would.
    super.Exec(QStringLiteral("DO $$ BEGIN EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I, %I',"
                              " current_database(), '%1', '%2'); END $$")
                   .arg(clerk.Name(), holder.Name()));
    super.ExecParams(QStringLiteral("INSERT INTO UsrRights (DefCode, Usr, Kind, Value) SELECT RKey, $1, Kind,"
                                    " 'Просмотр;Добавление' FROM DefRights"
                                    " WHERE Name = 'Excel отчеты' AND Path = 'Справочники' AND IsGrp = 0"),
                     {kHolder});
    EXPECT_EQ(InsertAs(database, clerk.Name()).value_or(QStringLiteral("done")),
              QStringLiteral("42501: Нет доступа на добавление Excel отчетов"));
    EXPECT_EQ(InsertAs(database, holder.Name()).value_or(QStringLiteral("done")), QStringLiteral("done"));
    EXPECT_EQ(super.Exec(QStringLiteral("SELECT string_agg(UserID::text, ',') FROM XLReportHdr")).TextAt(0, 0),
              QString::number(kHolder));
}

QString TheRight(PgConnection& c)
{
    return c
        .Exec(QStringLiteral("SELECT string_agg(concat_ws(' ', Kind, VarLst, DefVal), ',') FROM DefRights"
                             " WHERE Name = 'Excel отчеты' AND Path = 'Справочники' AND IsGrp = 0"))
        .TextAt(0, 0);
}

const QString kTheRight = QStringLiteral("3 Просмотр;Добавление;Изменение;Удаление;Импорт;Экспорт Просмотр");

TEST(ExcelReportRight, a_database_made_by_its_administrators_first_start_has_it_and_gives_it_to_him)
{
    EmptyDatabase empty;
    RecordingDialogs dialogs;
    ScopedDialogs scope(dialogs);
    TLwDatabase db;
    db.SetDatabaseName(QStringLiteral("XlRight"));
    db.UsrExist = true;
    db.SetConnectParams(empty.Params());
    db.Open();
    ASSERT_TRUE(UpgradeDatabase(db));
    PgConnection super;
    super.Open(empty.Params());
    EXPECT_EQ(TheRight(super), kTheRight);
    // The first user sets up the reports: nobody else could grant it him.
    EXPECT_EQ(super
                  .ExecParams(QStringLiteral("SELECT u.Value FROM UsrRights u JOIN DefRights d ON d.RKey = u.DefCode"
                                             " WHERE d.Name = 'Excel отчеты' AND u.Usr = $1"),
                              {db.UsrCode})
                  .TextAt(0, 0),
              QStringLiteral("Просмотр;Добавление;Изменение;Удаление;Импорт;Экспорт"));
    ExpectTheGuardHolds(super, empty.Params());
}

TEST(ExcelReportRight, the_template_every_test_database_comes_from_has_it)
{
    TestDatabase db;
    EXPECT_EQ(TheRight(db.Connection()), kTheRight);
    ExpectTheGuardHolds(db.Connection(), db.Params());
}

// A database of an earlier version: without the right every clerk changed
// the definitions; brought up to date, the guard holds there too.
TEST(ExcelReportRight, an_older_database_brought_up_to_date_gets_it)
{
    TestDatabase db;
    PgConnection& c = db.Connection();
    c.Exec(QStringLiteral("DELETE FROM DefRights WHERE Name IN ('Excel отчеты', 'Справочники');"
                          "DELETE FROM LwSchemaVersion WHERE FileName LIKE '%!_security!_xlright.sql' ESCAPE '!'"));
    {
        TestRole clerk{c, QStringLiteral("lwt_xlolder")};
        c.ExecParams(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName) VALUES (70, $1)"), {clerk.Name()});
        EXPECT_EQ(InsertAs(db.Params(), clerk.Name()), std::nullopt);
        c.Exec(QStringLiteral("DELETE FROM XLReportHdr; DELETE FROM UsrList WHERE UsrCode = 70"));
    }
    EXPECT_EQ(PrepareDatabase(c), 1);
    EXPECT_EQ(TheRight(c), kTheRight);
    ExpectTheGuardHolds(c, db.Params());
}

} // namespace
