// What a clerk can lock through any SQL client, and how a holder is named:
// a lock falls only to one who may do that work here, only on rows he sees;
// the holder is named as the server knows his session, whatever he writes;
// the lock table stays bounded however many keys are locked; and a clerk
// who leaves a lock in an open transaction stops others at most their lock
// time-out, and they are told who he is.
#include "tests/payroll/clerkonserver.h"

namespace {

class LockHolders : public ClerkOnServer {
protected:
    void SetUp() override
    {
        ClerkOnServer::SetUp();
        // The users' book knows the clerk by his full name: the name shown.
        super.Exec(
            QStringLiteral("UPDATE UsrList SET Comm = 'Клеркова Ольга Ивановна' WHERE UsrCode = %1").arg(kClerk));
        clerk->Exec(QStringLiteral("SELECT LwRegisterSession('1', localtimestamp, 'БУХ-5')"));
        other = Connect(otherLogin.Name());
    }
    static QString ClerkNamed() { return QStringLiteral("Клеркова Ольга Ивановна (БУХ-5)"); }
    // The statement, in a transaction of its own that waits at most 50 ms
    // for a lock, and is rolled back: its refusal, empty when it went.
    static QString Waited(PgConnection& c, const QString& sql)
    {
        c.Exec(QStringLiteral("BEGIN"));
        c.Exec(QStringLiteral("SET LOCAL lock_timeout = '50ms'"));
        const QString refusal = RefusalInSession(c, sql);
        c.Exec(QStringLiteral("ROLLBACK"));
        return refusal;
    }
    std::unique_ptr<PgConnection> other;
};

// The next code: only a user of this database's list takes it, only it,
// and whoever waits for it is told who holds it.
TEST_F(LockHolders, the_next_code_lock_falls_only_to_a_listed_user_and_names_him)
{
    TestRole stranger{super, QStringLiteral("lwt_stranger")};
    super.Exec(QStringLiteral("GRANT lw_users TO %1").arg(PgQuoteIdent(stranger.Name())));
    std::unique_ptr<PgConnection> outsider = Connect(stranger.Name());
    EXPECT_TRUE(
        Waited(*outsider, QStringLiteral("SELECT LwSerialLock('NextCode')")).startsWith(QStringLiteral("42501")));
    // No other name, no other key: nothing but the next code.
    for (const char* sql :
         {"SELECT LwSerialLock('BuhChart')", "SELECT LwSerialLock('NextCode', 5)",
          "SELECT LwSerialLock('ZpPlaceUsers', 5)", "SELECT LwSerialLock('x' || g) FROM generate_series(1, 3) g"})
        EXPECT_TRUE(Waited(*clerk, QString::fromUtf8(sql)).startsWith(QStringLiteral("22023"))) << sql;

    clerk->Exec(QStringLiteral("BEGIN"));
    clerk->Exec(QStringLiteral("SELECT LwSerialLock('NextCode')"));
    EXPECT_EQ(Waited(*other, QStringLiteral("SELECT LwSerialLock('NextCode')")),
              QStringLiteral("55P03: Блокировку NextCode держит пользователь ") + ClerkNamed());
    clerk->Exec(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(Waited(*other, QStringLiteral("SELECT LwSerialLock('NextCode')")), QString());
}

// The chart's restructuring lock is taken only with the right to
// restructure the chart; a posting writer's only by a user of the list.
TEST_F(LockHolders, the_charts_restructuring_lock_asks_its_right)
{
    const auto setChartRight = [&](const QString& value) {
        super.ExecParams(QStringLiteral("DELETE FROM UsrRights WHERE Usr = $1 AND DefCode IN (SELECT RKey FROM"
                                        " DefRights WHERE Path = 'Бухгалтерские проводки' AND Name = 'План счетов')"),
                         {kClerk});
        super.ExecParams(
            QStringLiteral("INSERT INTO UsrRights (DefCode, Usr, Kind, Value) SELECT RKey, $1, Kind, $2"
                           " FROM DefRights WHERE Path = 'Бухгалтерские проводки' AND Name = 'План счетов'"),
            {kClerk, value});
    };
    setChartRight(QStringLiteral("Просмотр;Изменение"));
    EXPECT_TRUE(Waited(*clerk, QStringLiteral("SELECT BuhChartRestructureLock()")).startsWith(QStringLiteral("42501")));
    // Posting writers go on.
    other->Exec(QStringLiteral("BEGIN"));
    EXPECT_EQ(RefusalInSession(*other, QStringLiteral("SELECT BuhChartPostingLock()")), QString());
    other->Exec(QStringLiteral("ROLLBACK"));

    setChartRight(QStringLiteral("Просмотр;Изменение;Реорганизация"));
    clerk->Exec(QStringLiteral("BEGIN"));
    EXPECT_TRUE(clerk->Exec(QStringLiteral("SELECT BuhChartRestructureLock()")).IsNullAt(0, 0));
    EXPECT_EQ(Waited(*other, QStringLiteral("SELECT BuhChartPostingLock()")),
              QStringLiteral("55P03: Блокировку BuhChart держит пользователь ") + ClerkNamed());
    clerk->Exec(QStringLiteral("ROLLBACK"));

    TestRole stranger{super, QStringLiteral("lwt_stranger")};
    super.Exec(QStringLiteral("GRANT lw_users TO %1").arg(PgQuoteIdent(stranger.Name())));
    std::unique_ptr<PgConnection> outsider = Connect(stranger.Name());
    EXPECT_TRUE(Waited(*outsider, QStringLiteral("SELECT BuhChartPostingLock()")).startsWith(QStringLiteral("42501")));
}

// Keys that stand for rows: a clerk of branch 5 locks the calculation of
// his branch's employee and the tax card of his branch, not those of
// another branch, one by one or many at once; another branch's work then
// goes on.
TEST_F(LockHolders, a_key_is_locked_only_by_one_who_sees_its_row)
{
    SetRight(QStringLiteral("Запуск расчета"), true);
    super.Exec(QStringLiteral("INSERT INTO IncCards (CardKey, iYear, Place) VALUES (701, 2026, 1), (705, 2026, 5)"));
    struct TCase {
        const char* Sql;
        bool Seen;
    };
    const TCase cases[] = {
        {"SELECT LwWorkLock('ZpCalcEmp', 5)", true},
        {"SELECT LwWorkLock('ZpCalcEmp', 101)", false},
        {"SELECT LwWorkLock('ZpCalcEmp', 999)", false}, // no such employee
        {"SELECT LwWorkLocks('ZpCalcEmp', ARRAY(SELECT generate_series(1, 200)::bigint))", false},
        {"SELECT LwWorkLocks('ZpCalcEmp', ARRAY[5, 5])", true},
        {"SELECT LwWorkLock('IncLst', 705)", true},
        {"SELECT LwWorkLock('IncLst', 701)", false},
        {"SELECT LwWorkLocks('IncLst', ARRAY(SELECT generate_series(1, 2000)::bigint))", false},
        {"SELECT LwWorkLock('LSHPVed.Generate', 5)", true},
        {"SELECT LwWorkLock('LSHPVed.Generate', 101)", false},
    };
    SetRightValue(QStringLiteral("Платежные ведомости"), QStringLiteral("Просмотр;Добавление"));
    for (const TCase& c : cases) {
        const QString refusal = Waited(*clerk, QString::fromUtf8(c.Sql));
        if (c.Seen)
            EXPECT_EQ(refusal, QString()) << c.Sql;
        else
            EXPECT_TRUE(refusal.startsWith(QStringLiteral("42501: Нет доступа к записи")))
                << c.Sql << " " << refusal.toStdString();
    }
    // The clerk's refused call holds nothing: branch 1's calculation goes.
    clerk->Exec(QStringLiteral("BEGIN"));
    EXPECT_NE(RefusalInSession(*clerk, QStringLiteral("SELECT LwWorkLocks('ZpCalcEmp', ARRAY[1, 5])")), QString());
    EXPECT_EQ(Waited(*admin, QStringLiteral("SELECT LwWorkLocks('ZpCalcEmp', ARRAY[1, 101])")), QString());
    clerk->Exec(QStringLiteral("ROLLBACK"));
}

// A document lock names its holder as the server knows his session: a
// clerk who writes another's name and workstation is shown as himself.
TEST_F(LockHolders, a_document_lock_names_the_holder_the_server_knows_not_the_one_he_writes)
{
    const PgResult mine = clerk->Exec(
        QStringLiteral("SELECT IsLock, UsrID, ArmID FROM LwLockDoc('ZpEmp', '5', '', 1, 'Главный бухгалтер', 'ГЛ-1')"));
    EXPECT_EQ(mine.TextAt(0, 0), QStringLiteral("0"));
    EXPECT_EQ(mine.TextAt(0, 1), QStringLiteral("Клеркова Ольга Ивановна"));
    EXPECT_EQ(mine.TextAt(0, 2), QStringLiteral("БУХ-5"));
    const PgResult seen =
        other->Exec(QStringLiteral("SELECT IsLock, UsrID, ArmID FROM LwLockDoc('ZpEmp', '5', '', 1, 'x', 'y')"));
    EXPECT_EQ(seen.TextAt(0, 0), QStringLiteral("1"));
    EXPECT_EQ(seen.TextAt(0, 1) + QStringLiteral(" (") + seen.TextAt(0, 2) + u')', ClerkNamed());
    EXPECT_EQ(super.Exec(QStringLiteral("SELECT UsrID FROM LwDocLocks WHERE TableName = 'ZpEmp'")).TextAt(0, 0),
              QStringLiteral("Клеркова Ольга Ивановна"));
}

// A work lock's holder is found from the lock itself: no advisory lock a
// clerk takes hides him, however the clerk guesses the key, and a holder
// of many keys at once is named by each of them.
TEST_F(LockHolders, no_advisory_lock_hides_a_holder_and_many_keys_name_him_each)
{
    SetRight(QStringLiteral("Запуск расчета"), true);
    super.Exec(QStringLiteral("INSERT INTO ZpEmp (KeyEmp, TabNum, Place) SELECT g, g::text, 5"
                              " FROM generate_series(1000, 1400) g"));
    // Whatever key a mark could have stood on, the other clerk holds it.
    other->Exec(QStringLiteral("SELECT pg_advisory_lock(hashtextextended('#ZpCalcEmp:' || g, 0))"
                               " FROM generate_series(1000, 1400) g"));
    clerk->Exec(QStringLiteral("BEGIN"));
    clerk->Exec(QStringLiteral("SELECT LwWorkLocks('ZpCalcEmp', ARRAY(SELECT generate_series(1000, 1400)::bigint))"));
    for (int key : {1000, 1200, 1400}) {
        admin->Exec(QStringLiteral("BEGIN"));
        EXPECT_EQ(admin->Exec(QStringLiteral("SELECT LwWorkLock('ZpCalcEmp', %1, true)").arg(key)).TextAt(0, 0),
                  ClerkNamed());
        admin->Exec(QStringLiteral("ROLLBACK"));
    }
    EXPECT_EQ(Waited(*admin, QStringLiteral("SELECT LwWorkLocks('ZpCalcEmp', ARRAY[1, 1300])")),
              QStringLiteral("55P03: Блокировку ZpCalcEmp держит пользователь ") + ClerkNamed());
    clerk->Exec(QStringLiteral("COMMIT"));
    EXPECT_EQ(Waited(*admin, QStringLiteral("SELECT LwWorkLocks('ZpCalcEmp', ARRAY[1, 1300])")), QString());
}

// The lock table stays bounded: a hundred thousand keys locked and
// committed leave at most a row for each of the 65 536 slots of the kind,
// and the keys that share a slot still wait for each other.
TEST_F(LockHolders, the_lock_table_does_not_grow_with_the_keys_locked)
{
    super.Exec(QStringLiteral("INSERT INTO LwWorkLockKind (Name) VALUES ('TestEveryone')"));
    const auto rows = [&] {
        return super.Exec(QStringLiteral("SELECT count(*) FROM LwSerialLock WHERE Name = '#TestEveryone'"))
            .ValueAt(0, 0)
            .toInt();
    };
    for (int round = 0; round < 2; ++round) {
        clerk->Exec(QStringLiteral("BEGIN"));
        clerk->Exec(QStringLiteral("SELECT LwWorkLocks('TestEveryone', ARRAY(SELECT %1::bigint * 100000 + g"
                                   " FROM generate_series(1, 100000) g))")
                        .arg(round));
        clerk->Exec(QStringLiteral("COMMIT"));
    }
    EXPECT_LE(rows(), 65536);
    EXPECT_GT(rows(), 0);
    // A key and the key that shares its row: the second waits for the first.
    clerk->Exec(QStringLiteral("BEGIN"));
    clerk->Exec(QStringLiteral("SELECT LwWorkLock('TestEveryone', 7)"));
    EXPECT_EQ(Waited(*other, QStringLiteral("SELECT LwWorkLock('TestEveryone', 65536 + 7)")),
              QStringLiteral("55P03: Блокировку TestEveryone держит пользователь ") + ClerkNamed());
    EXPECT_EQ(Waited(*other, QStringLiteral("SELECT LwWorkLock('TestEveryone', 8)")), QString());
    clerk->Exec(QStringLiteral("ROLLBACK"));
}

// A clerk's open transaction that holds a work lock stops another user
// whose session sets no lock time-out only the server's bound (20
// seconds), and the refusal names the clerk; once the clerk ends, the
// lock is free.
TEST_F(LockHolders, an_idle_holder_stops_a_waiter_without_a_time_out_only_the_servers_bound_and_is_named)
{
    SetRight(QStringLiteral("Запуск расчета"), true);
    clerk->Exec(QStringLiteral("BEGIN"));
    clerk->Exec(QStringLiteral("SELECT LwWorkLock('ZpCalcEmp', 5)"));
    admin->Exec(QStringLiteral("SET lock_timeout = 0"));
    admin->Exec(QStringLiteral("BEGIN"));
    EXPECT_EQ(RefusalInSession(*admin, QStringLiteral("SELECT LwWorkLock('ZpCalcEmp', 5)")),
              QStringLiteral("55P03: Блокировку ZpCalcEmp держит пользователь ") + ClerkNamed());
    admin->Exec(QStringLiteral("ROLLBACK"));
    // The waiter's session keeps its own setting.
    EXPECT_EQ(admin->Exec(QStringLiteral("SHOW lock_timeout")).TextAt(0, 0), QStringLiteral("0"));
    clerk->Exec(QStringLiteral("COMMIT"));
    EXPECT_EQ(Waited(*admin, QStringLiteral("SELECT LwWorkLock('ZpCalcEmp', 5)")), QString());
}

} // namespace
