// What a clerk can lock through any SQL client, and how a holder is named:
// a lock falls only to one who may do that work here, only on rows he sees;
// the holder is named as the server knows his session, whatever he writes;
// the lock table stays bounded however many keys are locked; and a clerk
// who leaves a lock in an open transaction stops others at most their lock
// time-out, and they are told who he is.
#include "tests/payroll/clerkonserver.h"

namespace {

// What takes a lock: an advisory key, or the rows of the suite's lock tables
// through the schema's own takers of them.
const char* const kTakesALock =
    "(pg_(try_)?advisory_(xact_)?lock|LwSerialLockTake|LwSerialLockMake|LwWorkLockTake|LwLockDocTake)";
// What asks the right of a work in this database (an administrator's role
// among them), or the sight of the row the lock stands for.
const char* const kAsksTheWorksRight =
    "(LwRequireRoleHere|LwHolds|LwRoleHeldHere|LwLoginHasRight|LwLoginHasAction|LwLoginRightReaches|"
    "LwRequireManageRights|LwWorkLockAllowed|LwDocSeen|LwIsAdmin)";

// The lock functions a user's role may call, each the function of a work,
// reviewed for the right of that work it asks before it takes its lock.
const QStringList kLockWorks{
    // The work locks of a listed kind: the kind's right, on keys of rows seen.
    "lwworklock(text,bigint,boolean)",
    "lwworklocks(text,bigint[])",
    // A document opened for a change: a row the caller sees.
    "lwlockdoc(character varying,character varying,character varying,integer,character varying,character varying)",
    // The next code of a table: the right to add to it here.
    "lwnextcodebegin(text)",
    // The posting of a document: the right to write postings, on a document seen.
    "buhpostingbegin(text,integer)",
    // A restructuring of the chart: "План счетов" with "Реорганизация".
    "buhchartrestructurebegin()",
    // The users of a place: administrators and the branch right of its branch.
    "zpsetplaceusers(integer,integer[])",
    // The users of a user's book, and a calculation utility's statement:
    // administrators only.
    "zpsetuserrefusers(integer,integer[])",
    "zpstoredsqlsave(integer,text,text)",
};

// The privileged functions a user's role may call that take a lock and are
// no reviewed work ("unreviewed: f") or take it before they ask a right of
// the work ("asks no right first: f"), and the reviewed works that are no
// longer there.
QStringList BareLocks(PgConnection& super)
{
    const PgResult r = super.ExecParams(
        QStringLiteral("SELECT p.oid::regprocedure::text, regexp_instr(p.prosrc, $2, 1, 1, 0, 'i')"
                       "   BETWEEN 1 AND regexp_instr(p.prosrc, $1, 1, 1, 0, 'i')"
                       " FROM pg_proc p"
                       " WHERE p.pronamespace = 'public'::regnamespace AND p.prosecdef"
                       "   AND p.prorettype <> 'trigger'::regtype AND p.prosrc ~* $1"
                       "   AND (has_function_privilege('lw_users', p.oid, 'EXECUTE')"
                       "        OR has_function_privilege('lw_admins', p.oid, 'EXECUTE')"
                       "        OR EXISTS (SELECT 1 FROM LwRightRoles x"
                       "                   WHERE has_function_privilege(x.RoleName, p.oid, 'EXECUTE')))"
                       " ORDER BY 1"),
        {QString::fromLatin1(kTakesALock), QString::fromLatin1(kAsksTheWorksRight)});
    QStringList found, open;
    for (int i = 0; i < r.RowCount(); ++i) {
        const QString f = r.TextAt(i, 0);
        open << f;
        if (!kLockWorks.contains(f))
            found << QStringLiteral("unreviewed: ") + f;
        if (r.TextAt(i, 1) != QStringLiteral("t"))
            found << QStringLiteral("asks no right first: ") + f;
    }
    for (const QString& f : kLockWorks)
        if (!open.contains(f))
            found << QStringLiteral("no longer there: ") + f;
    return found;
}

class LockHolders : public ClerkOnServer {
protected:
    void SetUp() override
    {
        ClerkOnServer::SetUp();
        // The users' book knows the clerk by his full name: the name shown.
        super.Exec(
            QStringLiteral("UPDATE UsrList SET Comm = 'Клеркова Ольга Ивановна' WHERE UsrCode = %1").arg(kClerk));
        clerk->Exec(QStringLiteral("SELECT LwRegisterSession('1', localtimestamp, 'БУХ-5')"));
        // Accounting documents to post: of branch 5, of branch 101, and one
        // of no place, which every user sees.
        super.Exec(QStringLiteral("INSERT INTO ZpBuhHdr (Id, Place) VALUES (5, 5), (101, 101), (7, NULL)"));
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

// The next code is begun only by one who may add to the table in this
// database (a listed user, by the table's grants to the users or to a
// right he holds here), and whoever waits for it is told who holds it: one
// lock for every table. The bare lock functions are gone, and the generic
// lock is no user's, under any name.
TEST_F(LockHolders, the_next_code_is_begun_only_by_one_who_may_add_to_the_table_and_names_him)
{
    TestRole stranger{super, QStringLiteral("lwt_stranger")};
    super.Exec(QStringLiteral("GRANT lw_users TO %1").arg(PgQuoteIdent(stranger.Name())));
    std::unique_ptr<PgConnection> outsider = Connect(stranger.Name());
    EXPECT_TRUE(
        Waited(*outsider, QStringLiteral("SELECT LwNextCodeBegin('IncCards')")).startsWith(QStringLiteral("42501")));
    const struct {
        const char* Sql;
        const char* Refusal;
    } refused[] = {
        // the users' book is written by administrators only
        {"SELECT LwNextCodeBegin('UsrList')", "42501: Нет права на добавление в таблицу UsrList"},
        {"SELECT LwNextCodeBegin('NoSuchTable')", "42P01: Таблица NoSuchTable не найдена"},
        {"SELECT LwNextCodeLock()", "42883"},
        {"SELECT LwSerialLock('NextCode')", "42501"},
        {"SELECT LwSerialLock('BuhChart')", "42501"},
        {"SELECT LwSerialLock('NextCode', 5)", "42501"},
        {"SELECT LwSerialLock('ZpPlaceUsers', 5)", "42501"},
        {"SELECT LwSerialLock('x' || g) FROM generate_series(1, 3) g", "42501"},
    };
    for (const auto& r : refused) {
        const QString sql = QString::fromUtf8(r.Sql);
        EXPECT_TRUE(Waited(*clerk, sql).startsWith(QString::fromUtf8(r.Refusal)))
            << r.Sql << " " << Waited(*clerk, sql).toStdString();
        if (!sql.contains(QStringLiteral("LwNextCodeBegin"))) {
            EXPECT_TRUE(Waited(*admin, sql).startsWith(QString::fromUtf8(r.Refusal).left(5))) << r.Sql;
        }
    }
    // A table of his own, which he may grant the users' role himself, opens
    // nothing.
    clerk->Exec(QStringLiteral("CREATE TEMP TABLE mycodes (code int); GRANT INSERT, UPDATE ON mycodes TO lw_users"));
    EXPECT_TRUE(
        Waited(*clerk, QStringLiteral("SELECT LwNextCodeBegin('mycodes')")).startsWith(QStringLiteral("42501")));
    // A table only a right's role writes: the task's, with "Изменение задания".
    EXPECT_TRUE(Waited(*clerk, QStringLiteral("SELECT LwNextCodeBegin('ZpZdn')")).startsWith(QStringLiteral("42501")));
    SetRight(QStringLiteral("Изменение задания"), true);
    EXPECT_EQ(Waited(*clerk, QStringLiteral("SELECT LwNextCodeBegin('ZpZdn')")), QString());

    clerk->Exec(QStringLiteral("BEGIN"));
    clerk->Exec(QStringLiteral("SELECT LwNextCodeBegin('IncCards')"));
    EXPECT_EQ(Waited(*other, QStringLiteral("SELECT LwNextCodeBegin('IncDocs')")),
              QStringLiteral("55P03: Блокировку NextCode держит пользователь ") + ClerkNamed());
    clerk->Exec(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(Waited(*other, QStringLiteral("SELECT LwNextCodeBegin('IncDocs')")), QString());
}

// The chart's restructuring is begun only with the right to restructure
// the chart, and refused, naming him, while another begins the posting of
// a document; a posting is begun only on a document the writer sees (one
// that is not there takes nothing), and the bare chart locks are gone.
TEST_F(LockHolders, the_charts_restructuring_and_a_documents_posting_ask_their_rights_and_the_documents_sight)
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
    EXPECT_TRUE(
        Waited(*clerk, QStringLiteral("SELECT BuhChartRestructureBegin()")).startsWith(QStringLiteral("42501")));
    // Posting writers go on.
    other->Exec(QStringLiteral("BEGIN"));
    EXPECT_EQ(RefusalInSession(*other, QStringLiteral("SELECT BuhPostingBegin('ZpBuhHdr', 7)")), QString());
    other->Exec(QStringLiteral("ROLLBACK"));

    setChartRight(QStringLiteral("Просмотр;Изменение;Реорганизация"));
    clerk->Exec(QStringLiteral("BEGIN"));
    EXPECT_TRUE(clerk->Exec(QStringLiteral("SELECT BuhChartRestructureBegin()")).IsNullAt(0, 0));
    EXPECT_EQ(Waited(*other, QStringLiteral("SELECT BuhPostingBegin('ZpBuhHdr', 7)")),
              QStringLiteral("55P03: Блокировку BuhChart держит пользователь ") + ClerkNamed());
    clerk->Exec(QStringLiteral("ROLLBACK"));

    // The document: his branch's is begun and its row locked, another
    // branch's refused, one that is not there answers no and takes nothing.
    SetRight(QStringLiteral("Генерация проводок"), true);
    clerk->Exec(QStringLiteral("BEGIN"));
    EXPECT_EQ(clerk->Exec(QStringLiteral("SELECT BuhPostingBegin('ZpBuhHdr', 5)")).TextAt(0, 0), QStringLiteral("t"));
    EXPECT_EQ(Waited(*admin, QStringLiteral("SELECT Id FROM ZpBuhHdr WHERE Id = 5 FOR UPDATE")).left(5),
              QStringLiteral("55P03"));
    clerk->Exec(QStringLiteral("ROLLBACK"));
    const struct {
        const char* Sql;
        const char* Answer;
    } docs[] = {
        {"SELECT BuhPostingBegin('ZpBuhHdr', 101)", "42501: Нет доступа к документу 101 таблицы ZpBuhHdr"},
        {"SELECT BuhPostingBegin('BUHPROV', 5)", "22023"},
        {"SELECT BuhChartPostingLock()", "42883"},
        {"SELECT BuhChartRestructureLock()", "42883"},
    };
    for (const auto& d : docs)
        EXPECT_TRUE(Waited(*clerk, QString::fromUtf8(d.Sql)).startsWith(QString::fromUtf8(d.Answer)))
            << d.Sql << " " << Waited(*clerk, QString::fromUtf8(d.Sql)).toStdString();
    clerk->Exec(QStringLiteral("BEGIN"));
    EXPECT_EQ(clerk->Exec(QStringLiteral("SELECT BuhPostingBegin('ZpBuhHdr', 999)")).TextAt(0, 0), QStringLiteral("f"));
    EXPECT_TRUE(admin->Exec(QStringLiteral("SELECT BuhChartRestructureBegin()")).IsNullAt(0, 0));
    clerk->Exec(QStringLiteral("ROLLBACK"));

    TestRole stranger{super, QStringLiteral("lwt_stranger")};
    super.Exec(QStringLiteral("GRANT lw_users TO %1").arg(PgQuoteIdent(stranger.Name())));
    std::unique_ptr<PgConnection> outsider = Connect(stranger.Name());
    EXPECT_TRUE(
        Waited(*outsider, QStringLiteral("SELECT BuhPostingBegin('ZpBuhHdr', 5)")).startsWith(QStringLiteral("42501")));
}

// A clerk with no right saves the users of a place and of a user's book
// unchanged, as his cards do, in a transaction he leaves open: he holds no
// lock of them, and an administrator changes them at once; a change of his
// own is refused.
TEST_F(LockHolders, a_clerk_saving_granted_users_unchanged_holds_no_lock_of_them)
{
    clerk->Exec(QStringLiteral("BEGIN"));
    EXPECT_EQ(RefusalInSession(*clerk, QStringLiteral("SELECT ZpSetPlaceUsers(5, ARRAY[51])")), QString());
    EXPECT_EQ(RefusalInSession(*clerk, QStringLiteral("SELECT ZpSetUserRefUsers(7, '{}')")), QString());
    EXPECT_EQ(Waited(*admin, QStringLiteral("SELECT ZpSetPlaceUsers(5, ARRAY[51, 52])")), QString());
    EXPECT_EQ(Waited(*admin, QStringLiteral("SELECT ZpSetUserRefUsers(7, '{}')")), QString());
    clerk->Exec(QStringLiteral("ROLLBACK"));
    EXPECT_TRUE(Waited(*clerk, QStringLiteral("SELECT ZpSetPlaceUsers(5, ARRAY[51, 52])"))
                    .startsWith(QStringLiteral("42501: Нет права на изменение доступа к расчетному месту 5")));
    EXPECT_EQ(Column(super, QStringLiteral("SELECT UsrCode::text FROM UsrSet WHERE SprCode = 229 AND AtrCode = 5")),
              QStringList{QStringLiteral("51")});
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
    // A section of the settings is no row: he opens the requisites of his
    // branch for a change, and the other clerk is told it is he who has them.
    EXPECT_EQ(clerk
                  ->Exec(QStringLiteral("SELECT IsLock FROM LwLockDoc('ZpIniFile', 'Параметры предприятия 5',"
                                        " 'Реквизиты предприятия', 1, '', '')"))
                  .TextAt(0, 0),
              QStringLiteral("0"));
    const PgResult held =
        other->Exec(QStringLiteral("SELECT IsLock, UsrID, ArmID FROM LwLockDoc('ZpIniFile', 'Параметры "
                                   "предприятия 5', 'Реквизиты предприятия', 1, '', '')"));
    EXPECT_EQ(held.TextAt(0, 0), QStringLiteral("1"));
    EXPECT_EQ(held.TextAt(0, 1) + QStringLiteral(" (") + held.TextAt(0, 2) + u')', ClerkNamed());
}

// An administrator's own tools name no holder either: whatever name he
// writes, the others are shown the one the users' book gives him, at the
// workstation his program registered (the one he writes only while his
// program has registered none).
TEST_F(LockHolders, an_administrators_document_lock_names_him_not_the_holder_he_writes)
{
    super.ExecParams(QStringLiteral("UPDATE UsrList SET Comm = 'Админова Анна' WHERE UsrCode = $1"), {kAdmin});
    const auto lock = [](PgConnection& session, const char* key, const char* name) {
        return session
            .ExecParams(QStringLiteral("SELECT IsLock || ' ' || UsrID || ' (' || ArmID || ')'"
                                       " FROM LwLockDoc('ZpEmp', $1, '', 1, $2, 'ГЛ-1')"),
                        {QString::fromUtf8(key), QString::fromUtf8(name)})
            .TextAt(0, 0);
    };
    EXPECT_EQ(lock(*admin, "1", "Главный бухгалтер"), QStringLiteral("0 Админова Анна (ГЛ-1)"));
    admin->Exec(QStringLiteral("SELECT LwRegisterSession('1', localtimestamp, 'АДМ-1')"));
    EXPECT_EQ(lock(*admin, "5", "Главный бухгалтер"), QStringLiteral("0 Админова Анна (АДМ-1)"));
    EXPECT_EQ(lock(*clerk, "5", ""), QStringLiteral("1 Админова Анна (АДМ-1)"));
    EXPECT_EQ(super
                  .Exec(QStringLiteral("SELECT string_agg(DocId || ' ' || UsrID || ' ' || ArmID, '|' ORDER BY DocId)"
                                       " FROM LwDocLocks WHERE TableName = 'ZpEmp'"))
                  .TextAt(0, 0),
              QStringLiteral("1 Админова Анна ГЛ-1|5 Админова Анна АДМ-1"));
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
        {"SELECT BuhPostingBegin('ZpBuhHdr', 5)", "Бухгалтерские проводки", "Проводки", "Просмотр;Добавление",
         "Просмотр", "42501: Нет права на запись проводок"},
        {"SELECT BuhPostingBegin('ZpBuhHdr', 5)", "Бухгалтерские проводки", "Проводки", "Просмотр;Изменение",
         "Просмотр", "42501: Нет права на запись проводок"},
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
    EXPECT_EQ(Waited(*clerk, QStringLiteral("SELECT BuhPostingBegin('ZpBuhHdr', 5)")), QString());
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
    } others[] = {{"SELECT LwNextCodeBegin('IncCards')", "SELECT LwNextCodeBegin('IncCards')", "NextCode"},
                  {"SELECT BuhPostingBegin('ZpBuhHdr', 5)", "SELECT BuhChartRestructureBegin()", nullptr},
                  {"SELECT BuhChartRestructureBegin()", "SELECT BuhPostingBegin('ZpBuhHdr', 5)", "BuhChart"}};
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

// No user's role may call a bare lock: every function it may call that
// takes a lock is the reviewed function of a work and asks that work's
// right in this database (or the sight of the row it locks) before it
// takes it. A bare lock a later file grants, to the users or to a right's
// role, is found, and so is a work that locks before it asks.
TEST_F(LockHolders, every_lock_a_user_may_take_is_taken_by_a_work_that_asks_its_right_first)
{
    EXPECT_EQ(BareLocks(super), QStringList());
    super.Exec(QStringLiteral(
        "CREATE FUNCTION lwt_bare() RETURNS void LANGUAGE plpgsql SECURITY DEFINER"
        " SET search_path = public, pg_temp AS $$ BEGIN\n"
        "    -- every user may call: a listed user takes it.\n"
        "    IF LwLoginUsrCode(session_user) IS NOT NULL THEN"
        "        PERFORM LwSerialLockTake('*NextCode', 0, false, false);"
        "    END IF; END $$;"
        "CREATE FUNCTION lwt_advisory() RETURNS void LANGUAGE sql SECURITY DEFINER"
        " SET search_path = public, pg_temp AS $$ SELECT pg_advisory_xact_lock(1) $$;"
        "CREATE FUNCTION lwt_late() RETURNS void LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$"
        "    SELECT LwSerialLockTake('*NextCode', 0, false, false); SELECT LwRequireRoleHere(ARRAY['lw_zp_task']) $$;"
        "CREATE FUNCTION lwt_work() RETURNS void LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$"
        "    SELECT LwRequireRoleHere(ARRAY['lw_zp_task']); SELECT LwSerialLockTake('*NextCode', 0, false, false) $$;"
        "CREATE FUNCTION lwt_unlocked() RETURNS void LANGUAGE sql SECURITY DEFINER"
        " SET search_path = public, pg_temp AS $$ SELECT 1 $$;"
        "REVOKE ALL ON FUNCTION lwt_bare(), lwt_advisory(), lwt_late(), lwt_work(), lwt_unlocked() FROM PUBLIC;"
        "GRANT EXECUTE ON FUNCTION lwt_bare(), lwt_unlocked() TO lw_users;"
        "GRANT EXECUTE ON FUNCTION lwt_advisory(), lwt_late(), lwt_work() TO lw_zp_task"));
    EXPECT_EQ(
        BareLocks(super),
        (QStringList{QStringLiteral("unreviewed: lwt_advisory()"),
                     QStringLiteral("asks no right first: lwt_advisory()"), QStringLiteral("unreviewed: lwt_bare()"),
                     QStringLiteral("asks no right first: lwt_bare()"), QStringLiteral("unreviewed: lwt_late()"),
                     QStringLiteral("asks no right first: lwt_late()"), QStringLiteral("unreviewed: lwt_work()")}));
}

} // namespace
