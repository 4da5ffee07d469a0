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

// The next code: only a user of this database's list takes it, and whoever
// waits for it is told who holds it; the generic lock is no user's, under
// any name.
TEST_F(LockHolders, the_next_code_lock_falls_only_to_a_listed_user_and_names_him)
{
    TestRole stranger{super, QStringLiteral("lwt_stranger")};
    super.Exec(QStringLiteral("GRANT lw_users TO %1").arg(PgQuoteIdent(stranger.Name())));
    std::unique_ptr<PgConnection> outsider = Connect(stranger.Name());
    EXPECT_TRUE(Waited(*outsider, QStringLiteral("SELECT LwNextCodeLock()")).startsWith(QStringLiteral("42501")));
    for (const char* sql :
         {"SELECT LwSerialLock('NextCode')", "SELECT LwSerialLock('BuhChart')", "SELECT LwSerialLock('NextCode', 5)",
          "SELECT LwSerialLock('ZpPlaceUsers', 5)", "SELECT LwSerialLock('x' || g) FROM generate_series(1, 3) g"}) {
        EXPECT_TRUE(Waited(*clerk, QString::fromUtf8(sql)).startsWith(QStringLiteral("42501"))) << sql;
        EXPECT_TRUE(Waited(*admin, QString::fromUtf8(sql)).startsWith(QStringLiteral("42501"))) << sql;
    }

    clerk->Exec(QStringLiteral("BEGIN"));
    clerk->Exec(QStringLiteral("SELECT LwNextCodeLock()"));
    EXPECT_EQ(Waited(*other, QStringLiteral("SELECT LwNextCodeLock()")),
              QStringLiteral("55P03: Блокировку NextCode держит пользователь ") + ClerkNamed());
    clerk->Exec(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(Waited(*other, QStringLiteral("SELECT LwNextCodeLock()")), QString());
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
// clerk who writes another's name and workstation is shown as himself. A
// document is locked only by one who sees its
// row, as the document table's own guard decides.
TEST_F(LockHolders, a_document_lock_names_the_holder_the_server_knows_not_the_one_he_writes)
{
    // The other user sees branch 5's place too.
    super.Exec(QStringLiteral("INSERT INTO UsrSet (SprCode, AtrCode, UsrName, UsrCode) VALUES (229, 5, 'other', 52)"));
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

    // Documents the clerk does not see: another branch's employee, one that
    // is not there, a key of another shape, another branch's task, and rows
    // guarded through their employee; no lock is left of them.
    const auto idOf = [&](const char* sql) { return super.Exec(QString::fromUtf8(sql)).TextAt(0, 0); };
    const QString tasks[] = {idOf("SELECT KeyZdn FROM ZpZdn WHERE EmpCode = 1"),
                             idOf("SELECT KeyZdn FROM ZpZdn WHERE EmpCode = 5")};
    const QString valueOf1 = idOf("SELECT Id FROM ZpValPrz WHERE RecCode = 1");
    const struct {
        const char* Table;
        QString Key;
    } unseen[] = {{"ZpEmp", QStringLiteral("1")},   {"ZpEmp", QStringLiteral("999")},
                  {"ZpEmp", QStringLiteral("5,5")}, {"ZpZdn", tasks[0]},
                  {"ZpValPrz", valueOf1},           {"ZpClcEmp", QStringLiteral("1,2024-03-01,1")}};
    for (const auto& u : unseen) {
        const std::optional<QString> refusal =
            Try(*clerk, QStringLiteral("SELECT * FROM LwLockDoc('%1', '%2', '', 1, '', '')")
                            .arg(QString::fromUtf8(u.Table), u.Key));
        EXPECT_TRUE(refusal.value_or(QString()).startsWith(QStringLiteral("42501: Нет доступа к документу")))
            << u.Table << " " << u.Key.toStdString() << " " << refusal.value_or(QStringLiteral("done")).toStdString();
    }
    EXPECT_EQ(super.Exec(QStringLiteral("SELECT count(*) FROM LwDocLocks")).TextAt(0, 0), QStringLiteral("1"));
    // The rows of his branch are his to lock.
    for (const QString& sql :
         {QStringLiteral("SELECT IsLock FROM LwLockDoc('ZpZdn', '%1', '', 1, '', '')").arg(tasks[1]),
          QStringLiteral("SELECT IsLock FROM LwLockDoc('ZpClcEmp', '5,2024-03-01,1', '', 1, '', '')")})
        EXPECT_EQ(clerk->Exec(sql).TextAt(0, 0), QStringLiteral("0")) << sql.toStdString();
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

// Every kind of work lock names the right of its work or says why every
// listed user does it, and says what row its key stands for or why it
// stands for none: a kind a later file adds bare is found.
TEST_F(LockHolders, every_kind_names_its_right_and_its_keys_row_or_says_why_not)
{
    const QString walk = QStringLiteral(
        "SELECT Name FROM LwWorkLockKind"
        " WHERE (Roles IS NULL AND Rights IS NULL AND RightValues IS NULL AND COALESCE(btrim(OpenWhy), '') = '')"
        "    OR (KeyRow IS NULL AND COALESCE(btrim(KeyWhy), '') = '') ORDER BY 1");
    EXPECT_EQ(Column(super, walk), QStringList());
    super.Exec(QStringLiteral("INSERT INTO LwWorkLockKind (Name, KeyWhy) VALUES ('lwt_open', 'one lock');"
                              "INSERT INTO LwWorkLockKind (Name, OpenWhy) VALUES ('lwt_keyless', 'every user''s');"
                              "INSERT INTO LwWorkLockKind (Name, Roles, KeyRow) VALUES ('lwt_named', '{}', 'place')"));
    EXPECT_EQ(Column(super, walk), (QStringList{QStringLiteral("lwt_keyless"), QStringLiteral("lwt_open")}));
}

// The work whose window asks a right locks only with it: the postings'
// settings and the budget's analysis with the accounting's sight of
// postings, the bank export's options with the card transfers' viewing,
// and the chart's lock of a posting writer with the right to write
// postings. A holder takes the lock; a clerk without is refused.
TEST_F(LockHolders, the_lock_of_a_work_whose_window_asks_a_right_falls_only_to_its_holders)
{
    struct TCase {
        const char* Sql;
        const char* Path;
        const char* Name;
        const char* With;
        const char* Without;
        const char* Refusal;
    };
    const TCase cases[] = {
        // (A value left empty is the catalogue's default: one without
        // viewing is a set of other actions.)
        {"SELECT LwWorkLock('ZpCfgProv')", "Бухгалтерские проводки", "Проводки", "Просмотр", "Удаление",
         "42501: Нет права"},
        {"SELECT LwWorkLock('BuhAnIspBud', 20261 * 4294967296 + 5)", "Бухгалтерские проводки", "Проводки", "Просмотр",
         "Удаление", "42501: Нет права"},
        {"SELECT LwWorkLock('ZpIniFile.BEOptions')", "Вагебук", "Перевод на пласт. карточки", "Просмотр", "Добавление",
         "42501: Нет права"},
        {"SELECT BuhChartPostingLock()", "Бухгалтерские проводки", "Проводки", "Просмотр;Добавление", "Просмотр",
         "42501: Нет права на запись проводок"},
        {"SELECT BuhChartPostingLock()", "Бухгалтерские проводки", "Проводки", "Просмотр;Изменение", "Просмотр",
         "42501: Нет права на запись проводок"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Sql) + " / " + c.With);
        const QString path = QString::fromUtf8(c.Path);
        const QString name = QString::fromUtf8(c.Name);
        SetRightOf(kClerk, path, name, QString::fromUtf8(c.Without));
        EXPECT_TRUE(Waited(*clerk, QString::fromUtf8(c.Sql)).startsWith(QString::fromUtf8(c.Refusal)))
            << Waited(*clerk, QString::fromUtf8(c.Sql)).toStdString();
        SetRightOf(kClerk, path, name, QString::fromUtf8(c.With));
        clerk->Exec(QStringLiteral("BEGIN"));
        EXPECT_EQ(RefusalInSession(*clerk, QString::fromUtf8(c.Sql)), QString());
        // The holder stops the others of the work, named.
        if (!QString::fromUtf8(c.Sql).contains(QStringLiteral("Posting"))) {
            EXPECT_TRUE(Waited(*admin, QString::fromUtf8(c.Sql)).endsWith(ClerkNamed()));
        }
        clerk->Exec(QStringLiteral("ROLLBACK"));
        SetRightOf(kClerk, path, name, QString::fromUtf8(c.Without));
    }
    // The payroll's right to generate postings lets a posting writer in.
    SetRight(QStringLiteral("Генерация проводок"), true);
    EXPECT_EQ(Waited(*clerk, QStringLiteral("SELECT BuhChartPostingLock()")), QString());
}

// Keys that stand for a branch (a month's report lines, 6-NDFL, a year's
// sheet numbers, a quarter's analysis of the budget): the clerk of branch 5
// takes his branch's and the keys of no branch, not branch 101's.
TEST_F(LockHolders, a_branchs_key_is_locked_only_by_one_who_sees_the_branch)
{
    SetRightValue(QStringLiteral("Платежные ведомости"), QStringLiteral("Просмотр;Добавление"));
    struct TCase {
        const char* Kind;
        qint64 Key;
        bool Seen;
    };
    const qint64 quarter = 20261LL * 4294967296LL;
    const TCase cases[] = {
        {"IncNdfl6", 202603005, true},         {"IncNdfl6", 202603101, false},      {"IncNdfl6", 202603000, true},
        {"IncEsnRptLst", 202603005, true},     {"IncEsnRptLst", 202603101, false},  {"IncPfrRptLst", 202603101, false},
        {"IncStrahRptLst", 202603101, false},  {"IncRsvRptLst", 202603101, false},  {"LSHPVed.VedNum", 2026005, true},
        {"LSHPVed.VedNum", 2026101, false},    {"LSHPVed.VedNum", 2026001, false},  {"BuhAnIspBud", quarter + 5, true},
        {"BuhAnIspBud", quarter + 101, false}, {"BuhAnIspBud", quarter + 1, false},
    };
    for (const TCase& c : cases) {
        const QString sql = QStringLiteral("SELECT LwWorkLock('%1', %2)").arg(QString::fromUtf8(c.Kind)).arg(c.Key);
        const QString refusal = Waited(*clerk, sql);
        if (c.Seen) {
            EXPECT_EQ(refusal, QString()) << sql.toStdString();
            continue;
        }
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("42501: Нет доступа к записи")))
            << sql.toStdString() << " " << refusal.toStdString();
        // Many keys at once are checked each.
        EXPECT_TRUE(Waited(*clerk, QStringLiteral("SELECT LwWorkLocks('%1', ARRAY[%2, 0]::bigint[])")
                                       .arg(QString::fromUtf8(c.Kind))
                                       .arg(c.Key))
                        .startsWith(QStringLiteral("42501")));
    }
}

// Whatever kind of lock a clerk's open transaction holds, another who waits
// for it is refused after his lock time-out, told who holds it: every kind
// of work lock, the next code, and the chart against its restructuring.
TEST_F(LockHolders, every_kind_of_lock_held_in_an_open_transaction_stops_others_only_their_time_out_named)
{
    super.ExecParams(QStringLiteral("UPDATE UsrList SET Comm = 'Админова Анна' WHERE UsrCode = $1"), {kAdmin});
    admin->Exec(QStringLiteral("SELECT LwRegisterSession('1', localtimestamp, 'АДМ-1')"));
    const QString holder = QStringLiteral("Админова Анна (АДМ-1)");
    const QStringList kinds = Column(super, QStringLiteral("SELECT Name FROM LwWorkLockKind ORDER BY 1"));
    ASSERT_FALSE(kinds.isEmpty());
    for (const QString& kind : kinds) {
        admin->Exec(QStringLiteral("BEGIN"));
        admin->ExecParams(QStringLiteral("SELECT LwWorkLock($1, 5)"), {kind});
        EXPECT_EQ(Waited(super, QStringLiteral("SELECT LwWorkLock('%1', 5)").arg(kind)),
                  QStringLiteral("55P03: Блокировку %1 держит пользователь %2").arg(kind, holder));
        admin->Exec(QStringLiteral("ROLLBACK"));
    }
    const struct {
        const char* Held;
        const char* Waiting;
        const char* Name;
    } others[] = {{"SELECT LwNextCodeLock()", "SELECT LwNextCodeLock()", "NextCode"},
                  {"SELECT BuhChartPostingLock()", "SELECT BuhChartRestructureLock()", nullptr},
                  {"SELECT BuhChartRestructureLock()", "SELECT BuhChartPostingLock()", "BuhChart"}};
    for (const auto& o : others) {
        admin->Exec(QStringLiteral("BEGIN"));
        admin->Exec(QString::fromUtf8(o.Held));
        super.Exec(QStringLiteral("BEGIN"));
        super.Exec(QStringLiteral("SET LOCAL lock_timeout = '50ms'"));
        if (o.Name) {
            EXPECT_EQ(
                RefusalInSession(super, QString::fromUtf8(o.Waiting)),
                QStringLiteral("55P03: Блокировку %1 держит пользователь %2").arg(QString::fromUtf8(o.Name), holder));
        } else {
            // The restructuring does not wait: it is answered who writes.
            EXPECT_EQ(super.Exec(QString::fromUtf8(o.Waiting)).TextAt(0, 0), holder);
        }
        super.Exec(QStringLiteral("ROLLBACK"));
        admin->Exec(QStringLiteral("ROLLBACK"));
    }
}

} // namespace
