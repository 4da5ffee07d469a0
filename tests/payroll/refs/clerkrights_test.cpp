// What a clerk's login can do through any SQL client, past the programs: the
// server refuses what his rights do not allow and shows him only the rows
// of the branches he works in.
#include "tests/payroll/clerkonserver.h"

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <thread>

namespace {

// A statement together with the right it needs. The text in what becomes part of the test's name.
struct Guarded {
    const char* right;
    const char* what;
    const char* sql;
};

// Employee 5 and place 5 belong to the clerk's own branch and 51 is his user code, so it is the
// missing right that decides here and not the branch.
const Guarded kGuarded[] = {
    {"Настройка расчетов", "rewrites a code", "UPDATE ZpNu SET Name = 'Взлом' WHERE Code = 100"},
    {"Настройка расчетов", "rewrites a formula", "UPDATE ZpFrms SET Body = '99999' WHERE NuCode = 100"},
    {"Запуск расчета", "inserts a result",
     "INSERT INTO ZpRez (EmpCode, Place, NuCode, CalcMY, Rez) VALUES (5, 5, 100, '2024-03-01', 99999)"},
    {"Запуск расчета", "changes a result", "UPDATE ZpRez SET Rez = 99999 WHERE EmpCode = 5"},
    {"Изменение задания", "enters a task",
     "INSERT INTO ZpZdn (EmpCode, Place, NuCode, CalcMY, pSum) VALUES (5, 5, 100, '2024-03-01', 99999)"},
    {"Изменение расчетного периода", "moves the place's month",
     "UPDATE ZpPlace SET CalcMY = '2024-04-01' WHERE KeyPlc = 5"},
    {"Общая настройка", "rewrites the organisation's settings",
     "INSERT INTO ZpIniFile (Section, Name, Value, IntVal) VALUES ('ZpMainPars', 'ИНН', '0', 5)"},
    {"Общая настройка", "rewrites the pay slip settings", "INSERT INTO zpRlSets (Kind, NuCode) VALUES (1, 100)"},
    {"Изменение доступов к RUZ", "grants himself every branch",
     "INSERT INTO CouHdrRights (UsrCode, Kind) VALUES (51, 2)"},
    {"Изменение доступов к RUZ", "grants a place of his branch", "SELECT ZpSetPlaceUsers(5, ARRAY[51, 52])"},
};

class GuardedWrite : public ClerkOnServer, public ::testing::WithParamInterface<Guarded> {};

TEST_P(GuardedWrite, is_refused_without_the_right_and_allowed_once_the_administrator_grants_it)
{
    const Guarded& g = GetParam();
    const QString sql = QString::fromUtf8(g.sql);
    const QString right = QString::fromUtf8(g.right);

    // Try gives nothing when the server accepts the statement, and otherwise the error text, which
    // begins with the SQLSTATE.
    const std::optional<QString> before = Try(*clerk, sql);
    ASSERT_TRUE(before.has_value()) << g.what << " went through without the right";
    // 42501 is PostgreSQL's code for insufficient privilege. Checking it keeps a misspelt column
    // or a broken constraint from passing as a refusal.
    EXPECT_TRUE(before->startsWith(QStringLiteral("42501"))) << before->toStdString();

    SetRight(right, true);
    // The clerk's connection stays the same throughout, so a changed right must take effect
    // without a new login.
    const std::optional<QString> granted = Try(*clerk, sql);
    EXPECT_FALSE(granted.has_value()) << g.what << ": " << granted.value_or(QString()).toStdString();

    SetRight(right, false);
    EXPECT_TRUE(Try(*clerk, sql).has_value()) << g.what << " went through after the right was taken away";
}

INSTANTIATE_TEST_SUITE_P(ClerkRights, GuardedWrite, ::testing::ValuesIn(kGuarded),
                         [](const ::testing::TestParamInfo<Guarded>& info) {
                             QString name = QString::fromUtf8(info.param.what);
                             // Test names may hold letters, digits and underscores, so "moves the
                             // place's month" becomes moves_the_place_s_month.
                             name.replace(u' ', u'_').replace(u'\'', u'_');
                             return name.toStdString();
                         });

TEST_F(ClerkOnServer, what_every_clerk_does_in_his_work_needs_no_right)
{
    // Several of these touch the same tables as the guarded statements: a result's ShzCode instead
    // of its Rez, a place's name instead of its month, a report's settings instead of ZpMainPars.
    // A guard on the whole table would stop them. The place's user list names the clerk alone,
    // without user 52.
    const char* allowed[] = {
        "INSERT INTO ZpValPrz (DefCode, Spr, RecCode, NumVal) VALUES (3, 3, 5, 30000)",
        "UPDATE ZpEmp SET TabNum = '5002' WHERE KeyEmp = 5",
        "UPDATE ZpRez SET ShzCode = 7 WHERE EmpCode = 5",
        "INSERT INTO ZpIniFile (Section, Name, Value) VALUES ('Отч_Налог', 'Банк', '1')",
        "UPDATE ZpPlace SET Name = 'Дзержинский' WHERE KeyPlc = 5",
        "SELECT ZpSetPlaceUsers(5, ARRAY[51])",
    };
    for (const char* sql : allowed) {
        const std::optional<QString> refused = Try(*clerk, QString::fromUtf8(sql));
        EXPECT_FALSE(refused.has_value()) << sql << ": " << refused.value_or(QString()).toStdString();
    }
    // Another branch's employee he neither sees nor gives a value.
    EXPECT_TRUE(Try(*clerk, QStringLiteral("INSERT INTO ZpValPrz (DefCode, Spr, RecCode, NumVal) VALUES (3, 3, 1, 1)"))
                    .has_value());
}

// Two administrators grant the clerk a right each at the same moment: the
// second waits for the first, and the clerk ends with both.
TEST_F(ClerkOnServer, two_administrators_granting_at_once_both_reach_the_clerk)
{
    // The placeholder takes the name of the right, and the row gives it to user 51.
    const QString grant = QStringLiteral("INSERT INTO UsrRights (DefCode, Usr, Kind, Value) SELECT RKey, 51, Kind, 'Да'"
                                         " FROM DefRights WHERE Path = 'Вагебук' AND Name = '%1'");
    // The transaction stays open, so whatever the first grant locks is held until the COMMIT
    // below.
    admin->Exec(QStringLiteral("BEGIN"));
    admin->Exec(grant.arg(QStringLiteral("Настройка расчетов")));
    std::unique_ptr<PgConnection> second = Connect(adminLogin.Name());
    // Asked before the thread starts, because from then on the connection belongs to the thread.
    const int secondPid = second->BackendPid();
    std::atomic<bool> secondDone{false};
    QString secondError;
    std::thread other([&] {
        // An exception that left the thread's function would end the whole program, so its text is
        // kept for the main thread.
        try {
            second->Exec(grant.arg(QStringLiteral("Запуск расчета")));
        } catch (const std::exception& e) {
            secondError = QString::fromUtf8(e.what());
        }
        // Set after secondError, so whoever sees the flag true can read the finished text.
        secondDone = true;
    });
    // The second waits on the first's lock.
    QDeadlineTimer deadline(60000);
    // Ends when the server shows the second waiting for a lock, when the second has finished
    // without waiting, or after a minute, so that a missing lock fails the test instead of hanging
    // it.
    while (!secondDone && !deadline.hasExpired()
           && super.Exec(QStringLiteral(
                             "SELECT count(*) FROM pg_stat_activity WHERE pid = %1 AND wait_event_type = 'Lock'")
                             .arg(secondPid))
                      .ValueAt(0, 0)
                      .toInt()
                  == 0)
        QThread::msleep(20);
    // Not fatal on purpose: leaving the test here would destroy a thread not yet joined, which
    // ends the program.
    EXPECT_FALSE(secondDone.load()) << "the second did not wait: " << secondError.toStdString();
    // Must come before join, since the second can't finish while the first transaction holds the
    // lock.
    admin->Exec(QStringLiteral("COMMIT"));
    other.join();
    EXPECT_TRUE(secondError.isEmpty()) << secondError.toStdString();
    // The statements need one right each, so the two together show that neither grant overwrote
    // the other.
    EXPECT_FALSE(Try(*clerk, QStringLiteral("UPDATE ZpNu SET Name = 'Взлом' WHERE Code = 100")).has_value());
    EXPECT_FALSE(Try(*clerk, QStringLiteral("UPDATE ZpRez SET Rez = 1 WHERE EmpCode = 5")).has_value());
}

TEST_F(ClerkOnServer, a_right_of_the_clerks_group_counts_and_his_own_no_overrules_it)
{
    // A group takes three things here: a server role that can't log in, the clerk's membership in
    // that role, and a UsrList row with IsGrp = 1 that carries the role's name.
    TestRole group{super, QStringLiteral("lwt_cgrp"), QStringLiteral("NOLOGIN")};
    super.Exec(QStringLiteral("GRANT %1 TO %2").arg(PgQuoteIdent(group.Name()), PgQuoteIdent(clerkLogin.Name())));
    super.ExecParams(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, IsGrp) VALUES (600, $1, 1)"),
                     {group.Name()});
    const QString sql = QStringLiteral("UPDATE ZpNu SET Name = 'Взлом' WHERE Code = 100");
    // Membership alone gives nothing; the group has no right yet.
    ASSERT_TRUE(Try(*clerk, sql).has_value());

    admin->Exec(QStringLiteral("INSERT INTO UsrRights (DefCode, Usr, Value) SELECT RKey, 600, 'Да'"
                               " FROM DefRights WHERE Path = 'Вагебук' AND Name = 'Настройка расчетов'"));
    EXPECT_FALSE(Try(*clerk, sql).has_value()) << "the group's right did not reach the clerk";

    // Writes the clerk's own 'Нет' while the group's 'Да' stays, so the two now disagree.
    SetRight(QStringLiteral("Настройка расчетов"), false);
    EXPECT_TRUE(Try(*clerk, sql).has_value()) << "the clerk's own 'Нет' did not overrule the group";
}

TEST_F(ClerkOnServer, the_rights_the_branches_and_other_branches_places_stay_the_administrators)
{
    // The clerk gets all the rights that kGuarded names, so a refusal below can't come from
    // lacking one of them.
    for (const char* right : {"Настройка расчетов", "Запуск расчета", "Изменение задания",
                              "Изменение расчетного периода", "Общая настройка", "Изменение доступов к RUZ"})
        SetRight(QString::fromUtf8(right), true);
    const char* refused[] = {
        "INSERT INTO UsrRights (DefCode, Usr, Value) SELECT RKey, 51, 'Да' FROM DefRights WHERE Name = 'Текущий'",
        "UPDATE UsrList SET IsGrp = 1 WHERE UsrCode = 51",
        "UPDATE LwReg SET Name = 'Мой' WHERE Id = 1",
        "INSERT INTO ZpPlace (Shifr, Name, Reg) VALUES ('99', 'Своё', 5)",
        // The place of branch 1 is not his to grant, nor to move into.
        "SELECT ZpSetPlaceUsers(1, ARRAY[51])",
        "UPDATE ZpPlace SET Reg = 1 WHERE KeyPlc = 5",
        // Nor are another branch's results and tasks.
        "INSERT INTO ZpRez (EmpCode, Place, NuCode, CalcMY, Rez) VALUES (1, 1, 100, '2024-03-01', 99999)",
        "INSERT INTO ZpZdn (EmpCode, Place, NuCode, CalcMY) VALUES (1, 1, 100, '2024-03-01')",
    };
    for (const char* sql : refused)
        EXPECT_TRUE(Try(*clerk, QString::fromUtf8(sql)).has_value()) << sql;
    // An UPDATE doesn't fail on rows hidden from the clerk, it just finds none. So the changed
    // rows are counted instead of an error being expected.
    EXPECT_EQ(Seen(QStringLiteral("WITH u AS (UPDATE ZpRez SET Rez = 99999 WHERE Place = 1 RETURNING 1)"
                                  " SELECT count(*) FROM u")),
              QStringLiteral("0"))
        << "another branch's result was changed";

    // The administrator does them.
    EXPECT_FALSE(Try(*admin, QStringLiteral("SELECT ZpSetPlaceUsers(1, ARRAY[51])")).has_value());
    // Accepted from the administrator, so the clerk's refusals come from who he is and not from
    // the statements.
    EXPECT_FALSE(Try(*admin, QStringLiteral("UPDATE LwReg SET Name = 'Центральный' WHERE Id = 1")).has_value());
}

// Who may fill a user book is the administrators' to say: a clerk, with
// every payroll right, grants no one, takes no one away, and saves a
// definition's card with its list unchanged.
TEST_F(ClerkOnServer, the_users_of_a_user_book_are_granted_by_administrators_only)
{
    for (const char* right :
         {"Настройка расчетов", "Списки/Разрядные таблицы", "Общая настройка", "Изменение доступов к RUZ"})
        SetRight(QString::fromUtf8(right), true);
    // The book begins with user 52 as its single user, and the clerk, 51, is not on the list.
    super.Exec(QStringLiteral("INSERT INTO RefWithC (Code, Name, Type) VALUES (900, 'Мой справочник', 'userref');"
                              "SELECT ZpSetUserRefUsers(900, ARRAY[52])"));
    // Reads the list on the superuser's connection, in order of user code, so that neither the
    // clerk's view nor the storage order affects it.
    const auto granted = [&] {
        return super
            .Exec(QStringLiteral("SELECT string_agg(UsrCode::text, ',' ORDER BY UsrCode) FROM UsrSet"
                                 " WHERE SprCode = 248 AND AtrCode = 900"))
            .ValueAt(0, 0)
            .toString();
    };
    // He adds himself, puts himself in place of 52, and empties the list. The cast is needed
    // because PostgreSQL can't tell the type of an empty array.
    for (const char* sql : {"SELECT ZpSetUserRefUsers(900, ARRAY[51, 52])", "SELECT ZpSetUserRefUsers(900, ARRAY[51])",
                            "SELECT ZpSetUserRefUsers(900, ARRAY[]::int[])"}) {
        // The COMMIT would make a change that got through visible to granted() on the other
        // connection. An accepted statement gives an empty text here, which differs from 42501 and
        // fails the comparison.
        EXPECT_EQ(Try(*clerk, QString::fromUtf8(sql) + QStringLiteral("; COMMIT")).value_or(QString()).left(5),
                  QStringLiteral("42501"))
            << sql;
        EXPECT_EQ(granted(), QStringLiteral("52"));
    }
    // The unchanged list is accepted from the same clerk, so the server must compare the lists and
    // not refuse the call as such.
    EXPECT_EQ(Try(*clerk, QStringLiteral("SELECT ZpSetUserRefUsers(900, ARRAY[52])")), std::nullopt);
    EXPECT_EQ(Try(*admin, QStringLiteral("SELECT ZpSetUserRefUsers(900, ARRAY[51, 52]); COMMIT")), std::nullopt);
    EXPECT_EQ(granted(), QStringLiteral("51,52"));
}

TEST_F(ClerkOnServer, a_clerk_sees_the_rows_of_his_branch_a_head_branch_sees_its_own_range)
{
    // A branch setting, as group and value, and what the clerk must then see in three tables,
    // joined by commas.
    struct Case {
        const char* group;
        const char* value;
        const char* employees;
        const char* places;
        const char* results;
    };
    // Place 5 is granted to the clerk and adds its rows to those of the branch: under Центр. he
    // sees 1001 by the branch and 5001 by the grant. A setting of the Филиал group can take in
    // several branches, as УВО does with all three employees.
    const Case cases[] = {
        {"RUZ", "Дзержин.", "5001", "05", "500.0000"},
        {"RUZ", "Центр.", "1001,5001", "01,05", "100.0000,500.0000"}, // place 5 is granted to him
        {"RUZ", "Город", "1001,5001", "01,05", "100.0000,500.0000"},
        {"Филиал", "УВО", "1001,5001,10101", "01,05,101", "100.0000,500.0000,10100.0000"},
        {"Филиал", "Бар", "5001,10101", "05,101", "500.0000,10100.0000"},
    };
    for (const Case& c : cases) {
        // The same connection is used for all the settings, so the visible rows must follow the
        // setting at once.
        SetBranch(QString::fromUtf8(c.group), QString::fromUtf8(c.value));
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Seen(QStringLiteral("SELECT string_agg(TabNum, ',' ORDER BY KeyEmp) FROM ZpEmp")),
                  QString::fromUtf8(c.employees));
        EXPECT_EQ(Seen(QStringLiteral("SELECT string_agg(Shifr, ',' ORDER BY KeyPlc) FROM ZpPlace")),
                  QString::fromUtf8(c.places));
        // Sorted by the number and not by its text, which would put 10100 before 500.
        EXPECT_EQ(Seen(QStringLiteral("SELECT string_agg(Rez::text, ',' ORDER BY Rez) FROM ZpRez")),
                  QString::fromUtf8(c.results));
        // Tasks, marks and characteristic values go with their employees.
        const QString employees =
            Seen(QStringLiteral("SELECT string_agg(KeyEmp::text, ',' ORDER BY KeyEmp) FROM ZpEmp"));
        EXPECT_EQ(Seen(QStringLiteral("SELECT string_agg(EmpCode::text, ',' ORDER BY EmpCode) FROM ZpZdn")), employees);
        // Just the employees with keys below 100 are expected to have marks, so the third one is
        // left out even where the clerk sees him.
        EXPECT_EQ(
            Seen(QStringLiteral("SELECT string_agg(EmpCode::text, ',' ORDER BY EmpCode) FROM ZpClcEmp")),
            Seen(QStringLiteral("SELECT string_agg(KeyEmp::text, ',' ORDER BY KeyEmp) FROM ZpEmp WHERE KeyEmp < 100")));
        // The test's values equal the keys of their employees, so the visible values can be
        // compared with the list of keys.
        EXPECT_EQ(Seen(QStringLiteral("SELECT string_agg(NumVal::text, ',' ORDER BY NumVal) FROM ZpValPrz")),
                  employees);
    }
    // An administrator sees every branch.
    EXPECT_EQ(admin->Exec(QStringLiteral("SELECT count(*) FROM ZpEmp")).ValueAt(0, 0).toInt(), 3);
}

TEST_F(ClerkOnServer, a_user_code_is_unique_within_its_book_whoever_writes_it)
{
    // Written by the superuser, so the clerk's duplicate meets a row that somebody else entered.
    super.Exec(
        QStringLiteral("INSERT INTO RefWithC (Shifr, Name, Type, UsrCode) VALUES ('1', 'Первый', 'profess', 7)"));
    struct Case {
        const char* what;
        const char* type;
        const char* code;
        bool refused;
    };
    // In the last case both inserted rows are of Doctor and have no code, and the server takes
    // them: nulls don't clash here. CheckUnique in the program does count two empty codes of one
    // book as a clash.
    const Case cases[] = {
        {"the same code in the same book", "profess", "7", true},
        {"the same code in another book", "zpgroups", "7", false},
        {"another code in the same book", "profess", "8", false},
        {"rows without a code", "Doctor", "NULL", false},
    };
    for (const Case& c : cases) {
        const QString sql =
            QStringLiteral("INSERT INTO RefWithC (Shifr, Name, Type, UsrCode) VALUES ('2', 'Второй', '%1', %2);"
                           "INSERT INTO RefWithC (Shifr, Name, Type, UsrCode) VALUES ('3', 'Третий', 'Doctor', NULL)")
                .arg(QString::fromUtf8(c.type), QString::fromUtf8(c.code));
        const std::optional<QString> refused = Try(*clerk, sql);
        EXPECT_EQ(refused.has_value(), c.refused) << c.what << " " << refused.value_or(QString()).toStdString();
        if (refused) {
            // 23505 is PostgreSQL's code for a unique violation, so a refusal for a lacking right
            // would not pass.
            EXPECT_TRUE(refused->startsWith(QStringLiteral("23505"))) << refused->toStdString();
        }
    }
}

} // namespace
