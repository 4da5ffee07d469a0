// What a clerk's own login can do on the server through any SQL client,
// played as an outside reviewer plays it: every road past his rights is
// refused with the server's message, every right still works for those
// who hold it. The walks over the catalogue keep the next table or
// privileged function from forgetting its guard.
#include "tests/payroll/clerkonserver.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// The privileged functions every clerk may call, each a door reviewed for
// what it checks itself before it reads or writes past his rights.
const QStringList kClerksDoors{
    // Sessions and document locks: each acts on the caller's own session.
    "lwliveprocesses()",
    "lwregistersession(character varying,timestamp without time zone,character varying)",
    "lwlockdoc(character varying,character varying,character varying,integer,character varying,character varying)",
    "lwunlockdoc(character varying,character varying)",
    "lwlockrefentry(text,text,text,text,text)",
    "lwlockgroupentry(text,text,text)",
    // The sight of places and branches that every row guard asks.
    "lwvisibleplaces(text)",
    "lwvisiblecous(text)",
    // Grants of places and user books: administrators and the branch right.
    "zpsetplaceusers(integer,integer[])",
    // A card's link to an individual: yes or no for the person linked.
    "lwpersoncardsallunseen(integer,integer,integer)",
    // A budget's closing date, which every clerk reads in the budgets' book.
    "lwbudgetclosedto(integer)",
    "zpsetuserrefusers(integer,integer[])",
    // Sheets and registries: the sheet and registry rights, on seen sheets.
    "zpclosesheet(integer,date,boolean)",
    "zpreopensheet(integer)",
    "zpdropsheetresults(integer)",
    "lshpvedmadenow(integer)",
    "zpbankregistryhasothercou(integer,integer)",
    // The chart's restructuring begun against posting writers: with the
    // right to restructure, a transaction lock that the restructuring takes
    // alone and refuses while postings are being written; held no longer
    // than the caller's own transaction.
    "buhchartrestructurebegin()",
    // The posting of a document begun: with the right to write postings, on
    // a document the caller sees; the chart held shared and the document's
    // row locked, for his own transaction.
    "buhpostingbegin(text,integer)",
    // The locks of work that takes turns: only for a kind of work the
    // caller's rights let him do, for his own transaction.
    "lwworklock(text,bigint,boolean)",
    "lwworklocks(text,bigint[])",
    // The save of a calculation utility's stored statement: administrators
    // only, under the server's lock of its code.
    "zpstoredsqlsave(integer,text,text)",
    // The next code of a new record begun: by one who may add to the table
    // in this database, the one lock of next codes for his own transaction.
    "lwnextcodebegin(text)",
    // The locks of work that takes turns, of a listed kind, for one who may
    // do that work, for his own transaction.
    "lwworklock(text,bigint,boolean)",
    "lwworklocks(text,bigint[])",
    // Messages: the sender is the caller's own user whatever the arguments
    // say; a broadcast needs an administrator or the sending right, ending
    // another's listener an administrator; a wait is the caller's own, and
    // the prune drops only waits whose session is gone, and so does the
    // clearing of chosen lost waits.
    "lwbroadcastmessage(integer,text,text,text)",
    "lwclearlostwaits(text)",
    "lwendlistenersession(text)",
    "lwnotifyuser(integer,integer,text,text,text)",
    "lwprunemessagewaits()",
    "lwregisterwait(text,integer,integer,timestamp without time zone)",
    "lwsendmessage(text,integer,text,text,text)",
    // The server's client sessions: what the activity list shows every
    // login (no statement texts), for the administrator's connections list.
    "lwserverconnections()",
    // The rights of users and groups and the rights catalogue: only an
    // administrator or a user whose row says he distributes the rights.
    "lwsetuserrights(integer[],integer[],text)",
    "lwresetuserrights(integer[],integer[])",
    "lwcopyuserrights(integer,integer[])",
    "lwsetdefrights(integer[],text)",
    "add_rights_def(text,text,integer,text,text,integer)",
    "del_rights_def(integer)",
};

// Tables that name an employee, a place or a branch and keep no row guard,
// each for the reason the schema states.
const QStringList kUnguardedTables{
    "usrlist",      // the users: read by every login as it connects
    "zpempstamp",   // the calculation's change counters, written by the server only
    "coulstrights", // the branch rights themselves, which the guards read
    "buhhoper",     // accounting, by accounting workplace (names no branch)
    "buhoperdoc",   "buhorved", "plp", "wrkplace",
    "zpcorr", // the correspondents (banks, recipients): names a person, a book of every clerk
};

TEST_F(ClerkOnServer, every_privileged_function_searches_only_the_schema_and_clerks_open_only_the_reviewed_ones)
{
    const QString privileged = QStringLiteral(
        "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = 'public' AND p.prosecdef");
    // A temporary table of the session is searched last, after the schema.
    EXPECT_EQ(Column(super, QStringLiteral("SELECT p.oid::regprocedure::text ") + privileged
                                + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM unnest(COALESCE(p.proconfig, '{}')) c"
                                                 " WHERE c ~ '^search_path=.*pg_temp$') ORDER BY 1")),
              QStringList());
    const QStringList open =
        Column(super, QStringLiteral("SELECT p.oid::regprocedure::text ") + privileged
                          + QStringLiteral(" AND has_function_privilege('lw_users', p.oid, 'EXECUTE')"
                                           " AND p.prorettype <> 'trigger'::regtype ORDER BY 1"));
    for (const QString& f : open)
        EXPECT_TRUE(kClerksDoors.contains(f)) << "a privileged function every clerk may call: " << f.toStdString();
    for (const QString& f : kClerksDoors)
        EXPECT_TRUE(open.contains(f)) << "a reviewed door that is no longer there: " << f.toStdString();
}

TEST_F(ClerkOnServer, every_table_naming_an_employee_a_place_or_a_branch_has_its_row_guard)
{
    const QStringList unguarded = Column(
        super,
        QStringLiteral("SELECT DISTINCT c.table_name::text FROM information_schema.columns c"
                       " JOIN pg_class t ON t.relname = c.table_name AND t.relkind IN ('r', 'p')"
                       " JOIN pg_namespace n ON n.oid = t.relnamespace AND n.nspname = c.table_schema"
                       " WHERE c.table_schema = 'public'"
                       "   AND c.column_name IN ('empcode', 'keyemp', 'place', 'keyplc', 'reg', 'coucode',"
                       "                         'debreg', 'crereg', 'maincode')"
                       "   AND NOT (t.relrowsecurity AND EXISTS (SELECT 1 FROM pg_policy p WHERE p.polrelid = t.oid))"
                       " ORDER BY 1"));
    for (const QString& t : unguarded)
        EXPECT_TRUE(kUnguardedTables.contains(t)) << "a table without a row guard: " << t.toStdString();
    // The schema's own list of reasons, for the tables naming an employee, a
    // place or a branch, is the reviewed one.
    QStringList stated = Column(
        super, QStringLiteral("SELECT x.TableName FROM LwRowGuardExempt x WHERE EXISTS (SELECT 1 FROM"
                              " information_schema.columns c WHERE c.table_schema = 'public'"
                              " AND c.table_name = x.TableName AND c.column_name IN ('empcode', 'keyemp', 'place',"
                              " 'keyplc', 'reg', 'coucode', 'debreg', 'crereg', 'maincode')) ORDER BY 1"));
    QStringList reviewed = kUnguardedTables;
    reviewed.sort();
    EXPECT_EQ(stated, reviewed);
}

// A clerk of branch 5 meets the rows of branch 101 in none of the tables
// that carry an employee, a place or a branch: he neither reads, changes
// nor removes them, nor writes such a row; his own branch's rows are his.
TEST_F(ClerkOnServer, another_branchs_registries_tax_cards_notes_and_documents_are_out_of_a_clerks_reach)
{
    struct Case {
        const char* table;
        const char* key;
        const char* columns;
        const char* own;   // values of the clerk's branch's row
        const char* other; // of branch 101's
    };
    const Case cases[] = {
        {"ZpEmpAdd", "ID", "ID, EmpCode", "1, 5", "2, 101"},
        {"IncCards", "CardKey", "CardKey, IYear, EmpCode, Place", "1, 2024, 5, 5", "2, 2024, 101, 101"},
        {"ZpReeFss", "ID", "ID, EmpCode", "1, 5", "2, 101"},
        {"ZpDenAttHdr", "ID", "ID, EmpCode", "1, 5", "2, 101"},
        {"ZpAlimToBank", "ID", "ID, HdrCode, EmpCode", "1, 1, 5", "2, 1, 101"},
        {"ZpAlimToPost", "ID", "ID, HdrCode, EmpCode", "1, 1, 5", "2, 1, 101"},
        {"ZpDocs", "ID", "ID, Place", "1, 5", "2, 101"},
        {"ZpBuhHdr", "ID", "ID, Place", "1, 5", "2, 101"},
        {"ZpCfgProv", "ID", "ID, Place", "1, 5", "2, 101"},
        {"Employee", "KeyEmp", "KeyEmp, Reg", "1, 5", "2, 101"},
        {"ZpVedomHdr", "ID", "ID, Reg", "1, 5", "2, 101"},
        // A certificate of average earnings names a person, seen with his cards.
        {"ZpSumFoBol", "ID", "ID, MainSpr, MainCode, RegDate", "1, 1, 5, '2024-03-01'", "2, 1, 101, '2024-03-01'"},
    };
    super.Exec(QStringLiteral("UPDATE ZpEmp SET MainSpr = 1, MainCode = KeyEmp"));
    for (const Case& c : cases) {
        const QString table = QString::fromLatin1(c.table);
        const QString key = QString::fromLatin1(c.key);
        SCOPED_TRACE(c.table);
        super.Exec(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3), (%4)")
                .arg(table, QString::fromLatin1(c.columns), QString::fromUtf8(c.own), QString::fromUtf8(c.other)));
        EXPECT_EQ(Seen(QStringLiteral("SELECT string_agg(%1::text, ',') FROM %2").arg(key, table)),
                  QStringLiteral("1"));
        EXPECT_EQ(clerk->Exec(QStringLiteral("UPDATE %1 SET %2 = %2").arg(table, key)).RowsAffected(), 1);
        EXPECT_TRUE(RefusedOn(
            Try(*clerk, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, QString::fromLatin1(c.columns),
                                 QString::fromUtf8(c.other).replace(QStringLiteral("2, "), QStringLiteral("3, ")))),
            u'"' + table.toLower() + u'"'));
        EXPECT_EQ(clerk->Exec(QStringLiteral("DELETE FROM %1").arg(table)).RowsAffected(), 1);
        EXPECT_EQ(super.Exec(QStringLiteral("SELECT string_agg(%1::text, ',') FROM %2").arg(key, table)).TextAt(0, 0),
                  QStringLiteral("2"));
    }
}

// The lines of a certificate of average earnings are seen with it, also
// those that name no employee.
TEST_F(ClerkOnServer, a_sick_pay_averages_lines_follow_their_certificate)
{
    super.Exec(QStringLiteral("UPDATE ZpEmp SET MainSpr = 1, MainCode = KeyEmp;"
                              "INSERT INTO ZpSumFoBol (ID, MainSpr, MainCode, RegDate) VALUES"
                              " (1, 1, 5, '2024-03-01'), (2, 1, 101, '2024-03-01');"
                              "INSERT INTO ZpSumFoBolLst (ID, HdrCode, EmpCode) VALUES (1, 1, NULL), (2, 2, NULL),"
                              " (3, 2, 5), (4, 1, 5)"));
    EXPECT_EQ(Seen(QStringLiteral("SELECT string_agg(ID::text, ',' ORDER BY ID) FROM ZpSumFoBolLst")),
              QStringLiteral("1,4"));
    EXPECT_EQ(clerk->Exec(QStringLiteral("DELETE FROM ZpSumFoBolLst")).RowsAffected(), 2);
    EXPECT_TRUE(RefusedOn(Try(*clerk, QStringLiteral("INSERT INTO ZpSumFoBolLst (HdrCode, EmpCode) VALUES (2, 5)")),
                          QStringLiteral("\"zpsumfobollst\"")));
    EXPECT_EQ(
        super.Exec(QStringLiteral("SELECT string_agg(ID::text, ',' ORDER BY ID) FROM ZpSumFoBolLst")).TextAt(0, 0),
        QStringLiteral("2,3"));
}

// Accounting's postings stay whole for every clerk's balances; a posting is
// written only within the branches he sees.
TEST_F(ClerkOnServer, a_clerk_reads_every_posting_but_writes_only_his_branchs)
{
    super.Exec(QStringLiteral("INSERT INTO BUHPROV (Reg, DebReg, CreReg, SumPrv) VALUES (5, 5, 5, 10),"
                              " (101, 101, 101, 20), (5, 5, 101, 30)"));
    EXPECT_EQ(Seen(QStringLiteral("SELECT SUM(SumPrv)::int FROM BUHPROV")), QStringLiteral("60"));
    EXPECT_EQ(clerk->Exec(QStringLiteral("UPDATE BUHPROV SET SumPrv = SumPrv")).RowsAffected(), 1);
    EXPECT_EQ(clerk->Exec(QStringLiteral("DELETE FROM BUHPROV WHERE SumPrv > 10")).RowsAffected(), 0);
    EXPECT_TRUE(RefusedOn(
        Try(*clerk, QStringLiteral("INSERT INTO BUHPROV (Reg, DebReg, CreReg, SumPrv) VALUES (5, 5, 101, 1)")),
        QStringLiteral("\"buhprov\"")));
    EXPECT_EQ(Try(*clerk, QStringLiteral("INSERT INTO BUHPROV (Reg, DebReg, CreReg, SumPrv) VALUES (5, 5, 5, 1)")),
              std::nullopt);
}

// After SET ROLE the clerk is still the clerk he logged in as; a login the
// suite does not list sees no guarded row at all.
TEST_F(ClerkOnServer, a_clerk_taking_on_the_group_role_keeps_his_branch_and_a_stranger_sees_nothing)
{
    // One branch in the database: a login without a branch right would
    // otherwise be taken for a clerk of it.
    super.Exec(QStringLiteral("DELETE FROM RkcRegion WHERE Code <> 1; INSERT INTO RkcRegion (Code) VALUES (1)"
                              " ON CONFLICT DO NOTHING"));
    clerk->Exec(QStringLiteral("SET ROLE lw_users"));
    EXPECT_EQ(Seen(QStringLiteral("SELECT string_agg(KeyEmp::text, ',' ORDER BY KeyEmp) FROM ZpEmp")),
              QStringLiteral("5"));
    EXPECT_EQ(Seen(QStringLiteral("SELECT string_agg(EmpCode::text, ',' ORDER BY EmpCode) FROM ZpRez")),
              QStringLiteral("5"));
    EXPECT_EQ(clerk->Exec(QStringLiteral("UPDATE ZpValPrz SET NumVal = NumVal WHERE Spr = 3")).RowsAffected(), 1);
    // The role's grants are the group's: the clerk's own rights are not his there.
    SetRight(QStringLiteral("Изменение задания"), true);
    EXPECT_EQ(Try(*clerk, QStringLiteral("UPDATE ZpZdn SET NuCode = NuCode")).value_or(QString()).left(5),
              QStringLiteral("42501"));
    clerk->Exec(QStringLiteral("RESET ROLE"));

    TestRole strangerLogin{super, QStringLiteral("lwt_stranger")};
    std::unique_ptr<PgConnection> stranger = Connect(strangerLogin.Name());
    for (const char* table : {"ZpEmp", "ZpRez", "ZpZdn", "ZpPlace", "ZpClcEmp", "IncCards"})
        EXPECT_EQ(
            stranger->Exec(QStringLiteral("SELECT count(*) FROM %1").arg(QString::fromLatin1(table))).TextAt(0, 0),
            QStringLiteral("0"))
            << table;
    EXPECT_EQ(stranger->Exec(QStringLiteral("SELECT count(*) FROM ZpValPrz WHERE Spr = 3")).TextAt(0, 0),
              QStringLiteral("0"));
}

// The change counters are the schema's own: a clerk's temporary tables of
// the same names catch none of his changes, and the running calculators
// see them.
TEST_F(ClerkOnServer, a_clerks_temporary_tables_named_like_the_counters_catch_no_change)
{
    SetRight(QStringLiteral("Изменение задания"), true);
    clerk->Exec(QStringLiteral(
        "CREATE TEMP TABLE ZpSetChg (ID bigint GENERATED BY DEFAULT AS IDENTITY, Tbl varchar(30), ChgDate timestamp);"
        "CREATE TEMP TABLE ZpSetChgCnt (Tbl varchar(30) PRIMARY KEY, Cnt bigint);"
        "CREATE TEMP TABLE ZpEmpStamp (EmpCode int PRIMARY KEY, Stamp bigint)"));
    const QString stamp = QStringLiteral("SELECT COALESCE((SELECT Stamp FROM public.ZpEmpStamp WHERE EmpCode = 5), 0)");
    const QString vars =
        QStringLiteral("SELECT COALESCE((SELECT Cnt FROM public.ZpSetChgCnt WHERE Tbl = 'GlbVars'), 0)");
    const qlonglong stampBefore = super.Exec(stamp).TextAt(0, 0).toLongLong();
    const qlonglong varsBefore = super.Exec(vars).TextAt(0, 0).toLongLong();
    clerk->Exec(
        QStringLiteral("UPDATE ZpZdn SET NuCode = NuCode WHERE EmpCode = 5;"
                       "INSERT INTO ZpIniFile (Section, Name, Value) VALUES ('Глобальные переменные', 'x', '1')"));
    EXPECT_EQ(super.Exec(stamp).TextAt(0, 0).toLongLong(), stampBefore + 1);
    EXPECT_EQ(super.Exec(vars).TextAt(0, 0).toLongLong(), varsBefore + 1);
    EXPECT_EQ(Seen(QStringLiteral("SELECT (SELECT count(*) FROM pg_temp.ZpEmpStamp) + (SELECT count(*) FROM"
                                  " pg_temp.ZpSetChgCnt) + (SELECT count(*) FROM pg_temp.ZpSetChg)")),
              QStringLiteral("0"));
}

// The stamps' count and hold are the calculation's helpers: a clerk calls
// them only with the rights that write tasks or run the calculation, and
// reaches only his own employees with them.
TEST_F(ClerkOnServer, the_stamp_helpers_open_only_to_their_rights_and_only_for_the_clerks_employees)
{
    for (const char* f : {"zpEmpStampBump(ARRAY[101])", "zpCalcEmpsHold(ARRAY[1, 5, 101], ARRAY[0, 0, 0]::bigint[])",
                          "zpSetsChanged('ZpNu')"}) {
        const QString call = QString::fromLatin1(f);
        EXPECT_TRUE(RefusedOn(Try(*clerk, QStringLiteral("SELECT ") + call), call.left(call.indexOf(u'(')).toLower()));
    }
    const QString stamps =
        QStringLiteral("SELECT string_agg(EmpCode || ':' || Stamp, ',' ORDER BY EmpCode) FROM ZpEmpStamp");
    // The tasks of the fixture counted every employee once.
    ASSERT_EQ(super.Exec(stamps).TextAt(0, 0), QStringLiteral("1:1,5:1,101:1"));

    SetRight(QStringLiteral("Изменение задания"), true);
    clerk->Exec(QStringLiteral("SELECT zpEmpStampBump(ARRAY[1, 5, 101])"));
    EXPECT_EQ(super.Exec(stamps).TextAt(0, 0), QStringLiteral("1:1,5:2,101:1"));

    SetRight(QStringLiteral("Запуск расчета"), true);
    clerk->Exec(QStringLiteral("BEGIN"));
    EXPECT_EQ(clerk
                  ->Exec(QStringLiteral("SELECT string_agg(h::text, ',') FROM"
                                        " zpCalcEmpsHold(ARRAY[1, 5, 101], ARRAY[1, 1, 1]::bigint[]) h"))
                  .TextAt(0, 0),
              QStringLiteral("5"));
    // His own employee is held by his open transaction, no other branch's.
    EXPECT_EQ(super
                  .Exec(QStringLiteral("SELECT string_agg(EmpCode::text, ',' ORDER BY EmpCode) FROM"
                                       " (SELECT EmpCode FROM ZpEmpStamp FOR UPDATE SKIP LOCKED) s"))
                  .TextAt(0, 0),
              QStringLiteral("1,101"));
    clerk->Exec(QStringLiteral("COMMIT"));
}

// A calculation's mark is made and dropped by the work that makes it, and
// a month closes or opens only with the rights that close it.
TEST_F(ClerkOnServer, calculation_marks_change_only_with_the_rights_that_make_them)
{
    struct Case {
        const char* right;  // the clerk's one right, none when empty
        bool dropsOpenMark; // DELETE of his employee's open mark
        bool closesMonth;   // UPDATE ... SET VedCode = 9
    };
    const Case cases[] = {
        {"", false, false},
        {"Изменение задания", true, false},
        {"Запуск расчета", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.right);
        for (const char* r : {"Изменение задания", "Запуск расчета"})
            SetRight(QString::fromUtf8(r), QString::fromUtf8(r) == QString::fromUtf8(c.right));
        const auto outcome = [&](const char* sql) {
            return Try(*clerk, QString::fromLatin1(sql)).value_or(QStringLiteral("done"));
        };
        EXPECT_EQ(outcome("DELETE FROM ZpClcEmp WHERE EmpCode = 5"),
                  c.dropsOpenMark ? QStringLiteral("done")
                                  : QStringLiteral("42501: Нет доступа на удаление отметок расчета"));
        EXPECT_EQ(outcome("UPDATE ZpClcEmp SET VedCode = 9 WHERE EmpCode = 5"),
                  c.closesMonth ? QStringLiteral("done")
                                : QStringLiteral("42501: Нет доступа на изменение отметок расчета"));
        EXPECT_EQ(outcome("TRUNCATE ZpClcEmp").left(5), QStringLiteral("42501"));
    }
    EXPECT_EQ(super.Exec(QStringLiteral("SELECT count(*) FROM ZpClcEmp WHERE COALESCE(VedCode, 0) = 0")).TextAt(0, 0),
              QStringLiteral("2"));
}

// Marks removed many at once are judged together: one closed mark among
// open ones refuses the whole statement to a clerk who may drop only open
// marks, wherever it lies among them.
TEST_F(ClerkOnServer, a_removal_of_many_marks_is_refused_for_any_closed_one_among_them)
{
    super.Exec(QStringLiteral("INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES"
                              " (5, '2024-01-01', 1, 0), (5, '2024-02-01', 1, 9), (5, '2024-04-01', 1, 0)"));
    struct Case {
        const char* right;
        const char* where;
        bool done;
    };
    const Case cases[] = {
        {"Изменение задания", "EmpCode = 5", false},
        {"Изменение задания", "EmpCode = 5 AND CalcMY <> '2024-02-01'", true},
        {"Изменение задания", "EmpCode = 5 AND CalcMY >= '2024-02-01'", false},
        {"Запуск расчета", "EmpCode = 5", true},
        {"", "EmpCode = 5 AND CalcMY <> '2024-02-01'", false},
        {"", "EmpCode = 5 AND CalcMY > '2024-05-01'", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.right) + " / " + c.where);
        for (const char* r : {"Изменение задания", "Запуск расчета"})
            SetRight(QString::fromUtf8(r), QString::fromUtf8(r) == QString::fromUtf8(c.right));
        EXPECT_EQ(Try(*clerk, QStringLiteral("DELETE FROM ZpClcEmp WHERE ") + QString::fromUtf8(c.where))
                      .value_or(QStringLiteral("done")),
                  c.done ? QStringLiteral("done") : QStringLiteral("42501: Нет доступа на удаление отметок расчета"));
    }
    EXPECT_EQ(super.Exec(QStringLiteral("SELECT count(*) FROM ZpClcEmp WHERE EmpCode = 5")).TextAt(0, 0),
              QStringLiteral("4"));
}

// The users' list compares names without case, the server's logins do not:
// a login that differs from a user's only in case is no second user.
TEST_F(ClerkOnServer, a_login_name_differing_from_a_users_only_in_case_is_refused)
{
    const QString twin = clerkLogin.Name().toUpper();
    const QString message =
        QStringLiteral("23505: Имя \"%1\" отличается от имени пользователя \"%2\" только регистром букв")
            .arg(twin, clerkLogin.Name());
    EXPECT_EQ(Try(super, QStringLiteral("SELECT LwAddUser(%1, 'Двойник')").arg(PgQuoteLiteral(twin))), message);
    EXPECT_EQ(super.ExecParams(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = $1"), {twin}).TextAt(0, 0),
              QStringLiteral("0"));
    EXPECT_EQ(
        Try(*admin, QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName) VALUES (60, %1)").arg(PgQuoteLiteral(twin))),
        message);
    EXPECT_EQ(
        Try(*admin,
            QStringLiteral("UPDATE UsrList SET UsrName = %1 WHERE UsrCode = %2").arg(PgQuoteLiteral(twin)).arg(kOther)),
        message);
    // The user himself, added again, is restored as he was.
    EXPECT_EQ(super.ExecParams(QStringLiteral("SELECT LwAddUser($1, 'Клерк')"), {clerkLogin.Name()}).TextAt(0, 0),
              QString::number(kClerk));
}

// Excel report definitions hold statements that run with the runner's
// rights: only a holder of the right to set them up changes them, the
// header names who did, and a runner is asked once per change another
// user made.
TEST_F(ClerkOnServer, excel_report_definitions_change_only_with_their_right_and_name_their_last_author)
{
    super.Exec(
        QStringLiteral("INSERT INTO XLReportHdr (ID, Name, Arm, QueryBefore) VALUES (1, 'Отчет', 'ZP', 'SELECT 1');"
                       "INSERT INTO XLReportQry (HdrCode, Ord, AliasName, Body) VALUES (1, 0, 'Q', 'SELECT 1')"));
    const auto setXlRight = [&](int usr, const char* value) {
        admin->ExecParams(QStringLiteral("DELETE FROM UsrRights WHERE Usr = $1 AND DefCode IN"
                                         " (SELECT RKey FROM DefRights WHERE Name = 'Excel отчеты')"),
                          {usr});
        admin->ExecParams(QStringLiteral("INSERT INTO UsrRights (DefCode, Usr, Kind, Value)"
                                         " SELECT RKey, $1, 3, $2 FROM DefRights WHERE Name = 'Excel отчеты'"),
                          {usr, QString::fromUtf8(value)});
    };
    // The review's plant: a statement for the next administrator to run.
    const char* plants[] = {
        "UPDATE XLReportHdr SET QueryBefore = 'INSERT INTO UsrRights (DefCode, Usr, Value) VALUES (1, 51, ''Да'')'",
        "INSERT INTO XLReportQry (HdrCode, Ord, AliasName, Body) VALUES (1, 1, 'X', 'SELECT 2')",
        "DELETE FROM XLReportQry",
        "INSERT INTO XLReportHdr (Name, Arm) VALUES ('Чужой', 'ZP')",
    };
    for (const char* sql : plants) {
        const QString refusal = Try(*clerk, QString::fromUtf8(sql)).value_or(QString());
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("42501: Нет доступа на "))
                    && refusal.endsWith(QStringLiteral(" Excel отчетов")))
            << sql << " -> " << refusal.toStdString();
    }

    setXlRight(kClerk, "Просмотр;Изменение");
    clerk->Exec(QStringLiteral("UPDATE XLReportQry SET Body = 'SELECT 3' WHERE HdrCode = 1"));
    EXPECT_EQ(super.Exec(QStringLiteral("SELECT concat_ws('/', UserID, UserName) FROM XLReportHdr WHERE ID = 1"))
                  .TextAt(0, 0),
              QStringLiteral("%1/%2").arg(kClerk).arg(clerkLogin.Name()));

    // The other user runs what the clerk changed: asked once, until the
    // next change.
    std::unique_ptr<PgConnection> other = Connect(otherLogin.Name());
    const auto changedBy = [&] { return other->Exec(QStringLiteral("SELECT XLReportChangedBy(1)")).TextAt(0, 0); };
    EXPECT_TRUE(changedBy().startsWith(clerkLogin.Name() + u' ')) << changedBy().toStdString();
    EXPECT_EQ(Seen(QStringLiteral("SELECT XLReportChangedBy(1)")), QString());
    other->Exec(QStringLiteral("SELECT XLReportTrusted(1)"));
    EXPECT_EQ(changedBy(), QString());
    clerk->Exec(QStringLiteral("UPDATE XLReportHdr SET QueryBefore = 'SELECT 4' WHERE ID = 1"));
    EXPECT_TRUE(changedBy().startsWith(clerkLogin.Name() + u' ')) << changedBy().toStdString();
    // The other's agreement is his own: the clerk neither sees nor forges it.
    EXPECT_EQ(Seen(QStringLiteral("SELECT count(*) FROM XLReportTrust")), QStringLiteral("0"));
    EXPECT_TRUE(RefusedOn(Try(*clerk, QStringLiteral("INSERT INTO XLReportTrust (HdrCode, Login) VALUES (1, %1)")
                                          .arg(PgQuoteLiteral(otherLogin.Name()))),
                          QStringLiteral("\"xlreporttrust\"")));
}

// What asks a right of this database: the routines that refuse the
// session's login unless this database's rights (or the administrators'
// role) let him. A door asks in its own body, never only through a helper
// of its own that a reader of the door cannot see.
const char* const kAsksARight = "(LwRequireRoleHere|LwHolds|LwRoleHeldHere|LwLoginHasRight|LwLoginHasAction|LwIsAdmin|"
                                "LwRequireManageRights|LwWorkLockAllowed)";

// The privileged functions a clerk or a right's role may call that neither
// ask a right of this database nor say why every user may call them.
QStringList DoorsAskingNoRight(PgConnection& super)
{
    const PgResult r = super.ExecParams(
        QStringLiteral("SELECT p.oid::regprocedure::text FROM pg_proc p"
                       " WHERE p.pronamespace = 'public'::regnamespace AND p.prosecdef"
                       "   AND p.prorettype <> 'trigger'::regtype"
                       "   AND (has_function_privilege('lw_users', p.oid, 'EXECUTE')"
                       "        OR EXISTS (SELECT 1 FROM LwRightRoles x"
                       "                   WHERE has_function_privilege(x.RoleName, p.oid, 'EXECUTE')))"
                       // a right named in a comment asks nothing
                       "   AND regexp_replace(p.prosrc, '--[^\n]*', '', 'g') !~* $1"
                       "   AND p.prosrc !~ '-- every user may call: \\S'"
                       " ORDER BY 1"),
        {QString::fromLatin1(kAsksARight)});
    QStringList found;
    for (int i = 0; i < r.RowCount(); ++i)
        found << r.TextAt(i, 0);
    return found;
}

TEST_F(ClerkOnServer, every_privileged_function_a_clerk_may_call_asks_a_right_of_this_database_or_says_why_not)
{
    EXPECT_EQ(DoorsAskingNoRight(super), QStringList());
    // A door a later file forgets is found, and one that only names a right
    // in a comment; one that asks or says why is not.
    super.Exec(QStringLiteral(
        "CREATE FUNCTION lwt_open() RETURNS void LANGUAGE sql SECURITY DEFINER"
        " SET search_path = public, pg_temp AS $$ DELETE FROM ZpZdn $$;"
        "CREATE FUNCTION lwt_names() RETURNS void LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$"
        "    -- LwRequireRoleHere would ask, but this only names it\n"
        "    DELETE FROM ZpZdn $$;"
        "CREATE FUNCTION lwt_asks() RETURNS void LANGUAGE sql SECURITY DEFINER"
        " SET search_path = public, pg_temp AS $$ SELECT LwRequireRoleHere(ARRAY['lw_zp_task']); $$;"
        "CREATE FUNCTION lwt_says() RETURNS int LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$"
        "    -- every user may call: it answers a constant.\n"
        "    SELECT 1 $$;"
        "REVOKE ALL ON FUNCTION lwt_open(), lwt_names(), lwt_asks(), lwt_says() FROM PUBLIC;"
        "GRANT EXECUTE ON FUNCTION lwt_open(), lwt_names(), lwt_asks() TO lw_zp_calcrun;"
        "GRANT EXECUTE ON FUNCTION lwt_says() TO lw_users"));
    EXPECT_EQ(DoorsAskingNoRight(super), (QStringList{QStringLiteral("lwt_names()"), QStringLiteral("lwt_open()")}));
}

// A database B of the same server, where the clerk is a user with no right.
class SecondDatabase : public ClerkOnServer {
protected:
    TestDatabase second;
    std::unique_ptr<PgConnection> clerkThere;

    void SetUp() override
    {
        ClerkOnServer::SetUp();
        PgConnection& b = second.Connection();
        b.ExecParams(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, ShrName) VALUES ($1, $2, 'clerk')"),
                     {kClerk, clerkLogin.Name()});
        b.Exec(QStringLiteral("INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg, CalcMY) VALUES"
                              " (5, '05', 'Дзержинка', NULL, '2024-03-01');"
                              "INSERT INTO ZpEmp (KeyEmp, TabNum, Place) VALUES (5, '5001', 5);"
                              "INSERT INTO ZpZdn (KeyZdn, EmpCode, Place, NuCode, CalcMY, ZdPrz, ClcID) VALUES"
                              " (900, 5, 5, 100, '2024-03-01', 8, 1)"));
        auto c = std::make_unique<PgConnection>();
        PgParams p = second.Params();
        p[QStringLiteral("user")] = clerkLogin.Name();
        c->Open(p);
        clerkThere = std::move(c);
    }
};

// The review's play: rights granted in database A make the clerk a member
// of their roles on the whole server; in database B, which gives him none,
// every privileged function of those rights refuses him, and writes nothing.
TEST_F(SecondDatabase, a_right_held_in_one_database_opens_no_privileged_function_in_another)
{
    for (const char* right : {"Запуск расчета", "Настройка расчетов", "Изменение задания"})
        SetRight(QString::fromUtf8(right), true);
    const QString addTask = QStringLiteral("SELECT zpCalcAddVirtualTask(901, '2024-03-01', '2024-03-01', NULL, NULL,"
                                           " 100, 1, 5, 0, 0, 0, 0, 0, 5, 51, 0, 0, 99999, 0)");
    const QString calls[] = {
        addTask,
        QStringLiteral("SELECT zpCalcDropVirtualTasks(ARRAY[5], '2024-03-01', ARRAY[1], NULL)"),
        QStringLiteral("SELECT zpSetsChanged('ZpNu')"),
        QStringLiteral("SELECT zpEmpStampBump(ARRAY[5])"),
        QStringLiteral("SELECT zpCalcEmpsHold(ARRAY[5], ARRAY[0]::bigint[])"),
    };
    const QString refusal = QStringLiteral("42501: Нет права на эту операцию в базе ") + second.Name();
    PgConnection& b = second.Connection();
    const QString state = QStringLiteral(
        "SELECT (SELECT string_agg(KeyZdn || ':' || COALESCE(pSum, 0), ',' ORDER BY KeyZdn) FROM ZpZdn) || '/'"
        " || COALESCE((SELECT Cnt FROM ZpSetChgCnt WHERE Tbl = 'ZpNu'), 0) || '/'"
        " || (SELECT count(*) FROM ZpEmpStamp)");
    const QString before = b.Exec(state).TextAt(0, 0);
    for (const QString& call : calls) {
        SCOPED_TRACE(call.toStdString());
        EXPECT_EQ(Try(*clerkThere, call), refusal);
        clerkThere->Exec(QStringLiteral("SELECT 1"));
    }
    EXPECT_TRUE(Try(*clerkThere, QStringLiteral("INSERT INTO ZpZdn (EmpCode, Place, NuCode, CalcMY)"
                                                " VALUES (5, 5, 100, '2024-03-01')"))
                    .value_or(QString())
                    .startsWith(QStringLiteral("42501")));
    EXPECT_EQ(b.Exec(state).TextAt(0, 0), before);

    // In database A the same calls are his: a virtual task of his employee.
    clerk->Exec(QStringLiteral("BEGIN"));
    clerk->Exec(addTask);
    clerk->Exec(QStringLiteral("SELECT zpSetsChanged('ZpNu')"));
    clerk->Exec(QStringLiteral("COMMIT"));
    EXPECT_EQ(super.Exec(QStringLiteral("SELECT concat_ws('/', EmpCode, ZdPrz, pSum) FROM ZpZdn WHERE KeyZdn = 901"))
                  .TextAt(0, 0),
              QStringLiteral("5/8/99999"));
    clerk->Exec(QStringLiteral("SELECT zpCalcDropVirtualTasks(ARRAY[5], '2024-03-01', ARRAY[1], NULL)"));
    EXPECT_EQ(super.Exec(QStringLiteral("SELECT count(*) FROM ZpZdn WHERE KeyZdn = 901")).TextAt(0, 0),
              QStringLiteral("0"));
}

// Persons of the employees' book: 3 of branch 101, 4 of the clerk's branch
// 5; individuals: 7, whose one card is branch 101's, and 8 with none. A
// certificate of average earnings for each of 3 and 4.
class PersonLinks : public ClerkOnServer {
protected:
    void SetUp() override
    {
        ClerkOnServer::SetUp();
        super.Exec(QStringLiteral(
            "INSERT INTO Employee (KeyEmp, Reg) VALUES (3, 101), (4, 5);"
            "INSERT INTO Flat (KeyCnt, Family) VALUES (7, 'Седьмов'), (8, 'Восьмов');"
            "UPDATE ZpEmp SET MainSpr = 3, MainCode = 3 WHERE KeyEmp = 101;"
            "INSERT INTO ZpEmp (KeyEmp, TabNum, Place, MainSpr, MainCode) VALUES (102, '10102', 101, 1, 7);"
            "INSERT INTO ZpSumFoBol (ID, MainSpr, MainCode, RegDate) VALUES (1, 3, 3, '2024-03-01'),"
            " (2, 3, 4, '2024-03-01'), (3, 1, 7, '2024-03-01')"));
    }
    QString Certificates()
    {
        return Seen(QStringLiteral("SELECT string_agg(ID::text, ',' ORDER BY ID) FROM ZpSumFoBol"));
    }
};

// The review's play: a clerk of branch 5 with no right links his card to
// branch 101's person and reads and changes that person's certificate.
TEST_F(PersonLinks, a_clerk_links_no_card_to_a_person_he_cannot_see_and_a_link_opens_no_certificate)
{
    struct Case {
        const char* sql;
        const char* refusal; // none: allowed
    };
    const Case cases[] = {
        {"UPDATE ZpEmp SET MainSpr = 3, MainCode = 3 WHERE KeyEmp = 5", "42501: Нет доступа к лицу 3 справочника 3"},
        {"INSERT INTO ZpEmp (KeyEmp, TabNum, Place, MainSpr, MainCode) VALUES (6, '5002', 5, 3, 3)",
         "42501: Нет доступа к лицу 3 справочника 3"},
        {"UPDATE ZpEmp SET MainSpr = 1, MainCode = 7 WHERE KeyEmp = 5", "42501: Нет доступа к лицу 7 справочника 1"},
        {"INSERT INTO ZpSumFoBol (MainSpr, MainCode, RegDate) VALUES (3, 3, '2024-04-01')", "new row"},
        {"UPDATE ZpEmp SET MainSpr = 3, MainCode = 4 WHERE KeyEmp = 5", nullptr},
        {"UPDATE ZpEmp SET MainSpr = 1, MainCode = 8 WHERE KeyEmp = 5", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const std::optional<QString> refusal = Try(*clerk, QString::fromUtf8(c.sql));
        if (!c.refusal)
            EXPECT_EQ(refusal, std::nullopt);
        else if (QString::fromUtf8(c.refusal) == QStringLiteral("new row"))
            EXPECT_TRUE(RefusedOn(refusal, QStringLiteral("\"zpsumfobol\"")));
        else
            EXPECT_EQ(refusal, QString::fromUtf8(c.refusal));
    }
    EXPECT_EQ(Certificates(), QString());

    // His own person's certificate is his once his card names her.
    clerk->Exec(QStringLiteral("UPDATE ZpEmp SET MainSpr = 3, MainCode = 4 WHERE KeyEmp = 5"));
    EXPECT_EQ(Certificates(), QStringLiteral("2"));
    EXPECT_EQ(clerk->Exec(QStringLiteral("UPDATE ZpSumFoBol SET MidSum = 1")).RowsAffected(), 1);

    // A link written past him (an older database's, an administrator's)
    // opens branch 101's person to him no more.
    super.Exec(QStringLiteral("UPDATE ZpEmp SET MainSpr = 3, MainCode = 3 WHERE KeyEmp = 5"));
    EXPECT_EQ(Certificates(), QString());
    EXPECT_EQ(clerk->Exec(QStringLiteral("UPDATE ZpSumFoBol SET MidSum = 1 WHERE ID = 1")).RowsAffected(), 0);
    EXPECT_EQ(super
                  .Exec(QStringLiteral("SELECT string_agg(ID || ':' || COALESCE(MidSum, 0), ',' ORDER BY ID)"
                                       " FROM ZpSumFoBol"))
                  .TextAt(0, 0),
              QStringLiteral("1:0,2:1.0000,3:0"));
    // The administrator links as he says.
    EXPECT_EQ(Try(*admin, QStringLiteral("UPDATE ZpEmp SET MainSpr = 1, MainCode = 7 WHERE KeyEmp = 5")), std::nullopt);
}

// The columns of another table a row guard finds its rows by, as the guards'
// text names them through their aliases ("FROM zpemp lw_e … lw_e.maincode"),
// that a clerk writes and nothing checks: neither the table's key, nor a
// column whose link is asked of the writer's sight (lw_person_link).
QStringList GuardsThroughWrittenColumns(PgConnection& super)
{
    const PgResult policies = super.Exec(
        QStringLiteral("SELECT c.relname::text || '.' || y.polname,"
                       "       concat(pg_get_expr(y.polqual, y.polrelid), ' ', pg_get_expr(y.polwithcheck, y.polrelid))"
                       " FROM pg_policy y JOIN pg_class c ON c.oid = y.polrelid"
                       " WHERE c.relnamespace = 'public'::regnamespace ORDER BY 1"));
    static const QRegularExpression from(QStringLiteral("\\bFROM\\s+(\\w+)\\s+(lw_\\w+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (int i = 0; i < policies.RowCount(); ++i) {
        const QString text = policies.TextAt(i, 1);
        for (const QRegularExpressionMatch& m : from.globalMatch(text)) {
            const QRegularExpression use(QStringLiteral("\\b%1\\.(\\w+)").arg(m.captured(2)));
            for (const QRegularExpressionMatch& u : use.globalMatch(text)) {
                const bool checked =
                    super
                        .ExecParams(QStringLiteral(
                                        "SELECT NOT (has_column_privilege('lw_users', $1::regclass, $2, 'INSERT')"
                                        "            OR has_column_privilege('lw_users', $1::regclass, $2, 'UPDATE'))"
                                        "    OR EXISTS (SELECT 1 FROM pg_constraint k JOIN pg_attribute a"
                                        "               ON a.attrelid = k.conrelid AND a.attnum = ANY (k.conkey)"
                                        "               WHERE k.conrelid = $1::regclass AND k.contype = 'p'"
                                        "                 AND a.attname = $2 AND cardinality(k.conkey) = 1)"
                                        "    OR EXISTS (SELECT 1 FROM pg_trigger g JOIN pg_attribute a"
                                        "               ON a.attrelid = g.tgrelid AND a.attnum = ANY (g.tgattr::int2[])"
                                        "               WHERE g.tgrelid = $1::regclass AND g.tgname = 'lw_person_link'"
                                        "                 AND a.attname = $2)"),
                                    {m.captured(1), u.captured(1)})
                        .ValueAt(0, 0)
                        .toBool();
                const QString road = QStringLiteral("%1 through %2.%3")
                                         .arg(policies.TextAt(i, 0), m.captured(1), u.captured(1).toLower());
                if (!checked && !found.contains(road))
                    found << road;
            }
        }
    }
    return found;
}

TEST_F(ClerkOnServer, no_row_guard_reaches_its_rows_through_a_column_a_clerk_writes_unchecked)
{
    EXPECT_EQ(GuardsThroughWrittenColumns(super), QStringList());
    // The certificates' road as it stood, and a later file's guard by a
    // card's number: both found.
    super.Exec(QStringLiteral(
        "CREATE TABLE lwt_notes (ID int PRIMARY KEY, TabNum varchar(10));"
        "GRANT SELECT, INSERT, UPDATE ON lwt_notes TO lw_users;"
        "SELECT LwSetGuard('lwt_notes', 'EXISTS (SELECT 1 FROM ZpEmp lw_e WHERE lw_e.TabNum = lwt_notes.TabNum)');"
        "DROP TRIGGER lw_person_link ON ZpEmp"));
    EXPECT_EQ(GuardsThroughWrittenColumns(super),
              (QStringList{QStringLiteral("lwt_notes.lw_place through zpemp.tabnum"),
                           QStringLiteral("zpsumfobol.lw_place through zpemp.mainspr"),
                           QStringLiteral("zpsumfobol.lw_place through zpemp.maincode")}));
}

// Every table a clerk writes keeps a row guard, a guard of its writes, or a
// reason on the schema's list.
QStringList WrittenTablesWithoutGuard(PgConnection& super)
{
    return ClerkOnServer::Column(
        super,
        QStringLiteral(
            "SELECT c.relname::text FROM pg_class c"
            " WHERE c.relnamespace = 'public'::regnamespace AND c.relkind IN ('r', 'p')"
            "   AND (has_table_privilege('lw_users', c.oid, 'INSERT') OR has_table_privilege('lw_users', c.oid, "
            "'UPDATE')"
            "        OR has_table_privilege('lw_users', c.oid, 'DELETE')"
            "        OR has_table_privilege('lw_users', c.oid, 'TRUNCATE'))"
            "   AND NOT (c.relrowsecurity AND EXISTS (SELECT 1 FROM pg_policy y WHERE y.polrelid = c.oid))"
            "   AND NOT EXISTS (SELECT 1 FROM pg_trigger g WHERE g.tgrelid = c.oid"
            "                   AND (g.tgname IN ('lw_book_writes', 'lw_right_writes') OR g.tgname LIKE '%writeguard'))"
            "   AND c.relname::text NOT IN (SELECT TableName FROM LwRowGuardExempt)"
            " ORDER BY 1"));
}

// The guards that let a clerk write a row of no branch where every clerk
// reads every row and sums them (postings, stored balances): a guard of the
// writes by branch without the restrictive guard of the rows of none.
QStringList GuardsWritingRowsOfNoBranch(PgConnection& super)
{
    return ClerkOnServer::Column(
        super,
        QStringLiteral(
            "SELECT DISTINCT c.relname::text FROM pg_policy y JOIN pg_class c ON c.oid = y.polrelid"
            " WHERE c.relnamespace = 'public'::regnamespace"
            "   AND pg_get_expr(y.polqual, y.polrelid) ~* 'LwVisibleCous'"
            "   AND EXISTS (SELECT 1 FROM pg_policy o WHERE o.polrelid = c.oid AND o.polcmd = 'r'"
            "               AND o.polroles = '{0}' AND pg_get_expr(o.polqual, o.polrelid) = 'true')"
            "   AND (has_table_privilege('lw_users', c.oid, 'INSERT') OR has_table_privilege('lw_users', c.oid, "
            "'UPDATE'))"
            "   AND (SELECT count(DISTINCT r.polcmd) FROM pg_policy r WHERE r.polrelid = c.oid AND NOT r.polpermissive"
            "        AND r.polcmd IN ('a', 'w', 'd')) < 3"
            " ORDER BY 1"));
}

TEST_F(ClerkOnServer, every_table_a_clerk_writes_has_a_guard_or_a_reason_and_no_guard_writes_rows_of_no_branch)
{
    EXPECT_EQ(WrittenTablesWithoutGuard(super), QStringList());
    super.Exec(QStringLiteral("CREATE TABLE lwt_book (ID int PRIMARY KEY, Name text);"
                              "GRANT SELECT, INSERT ON lwt_book TO lw_users"));
    EXPECT_EQ(WrittenTablesWithoutGuard(super), QStringList{QStringLiteral("lwt_book")});
    super.Exec(QStringLiteral("INSERT INTO LwRowGuardExempt (TableName, Reason) VALUES ('lwt_book', 'a test book')"));
    EXPECT_EQ(WrittenTablesWithoutGuard(super), QStringList());

    EXPECT_EQ(GuardsWritingRowsOfNoBranch(super), QStringList());
    super.Exec(QStringLiteral("DROP POLICY lw_branch_update ON buhost"));
    EXPECT_EQ(GuardsWritingRowsOfNoBranch(super), QStringList{QStringLiteral("buhost")});
}

} // namespace
