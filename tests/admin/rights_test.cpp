/*
 * Checks how user rights are stored, listed, copied, scripted and turned into server roles,
 * against live PostgreSQL databases. A test usually writes through the program's functions on the
 * query qa and then reads tables or SQL list functions back through admin, so the writer never
 * vouches for itself. The first fixture works in one database with fixed codes; the second puts a
 * clerk in two databases of one server, where roles are shared but rights must not be. Both build
 * server roles and UsrList rows together and have to take the rows away before the roles. The last
 * test handles text alone and needs no database.
 */
#include "admin/rights.h"
#include "admin/users.h"

#include "libmain/db/runquery.h"
#include "tests/admin/schemaupgrade.h"
#include "tests/admin/suiteadmin.h"
#include "tests/libmain/db/twoconnections.h"
#include "tests/support/testrole.h"

#include <atomic>
#include <barrier>
#include <thread>

namespace {

// A small catalogue of its own: a group "Тест" with a yes/no list, a
// yes/no right, a one-of right, a set right and a text right; a user (10)
// in the group (21384) whose login is a server role.
class AdminRights : public TwoConnections {
protected:
    void SetUp() override
    {
        // The base goes first because the rest of the set-up already works through admin.
        TwoConnections::SetUp();
        // RKey is given by hand, which OVERRIDING SYSTEM VALUE permits on an identity column, so
        // that the tests can name 901 to 905 outright. The rights hang on the group by text: their
        // Path 'Тест' equals the group's Name, while the group's own Path is NULL. 902 has no list
        // of its own on purpose, to show that it takes the group's.
        admin.Exec(QStringLiteral(
            "INSERT INTO DefRights (RKey, Name, Path, Kind, VarLst, DefVal, IsGrp) OVERRIDING SYSTEM VALUE VALUES"
            " (901, 'Тест', NULL, 0, 'Нет;Да', NULL, 1),"
            " (902, 'Печать', 'Тест', 1, NULL, 'Нет', 0),"
            " (903, 'Уровень', 'Тест', 2, 'Низкий;Средний;Высокий', 'Средний', 0),"
            " (904, 'Формы', 'Тест', 3, 'А;Б;В', 'Б;В', 0),"
            " (905, 'Каталог', 'Тест', 4, NULL, 'C:\\', 0)"));
        group_ = std::make_unique<TestRole>(admin, QStringLiteral("grp"), QStringLiteral("NOLOGIN"));
        clerk_ = std::make_unique<TestRole>(admin, QStringLiteral("clerk"));
        // The UsrList rows below say nothing of who belongs to whom, so this membership of the
        // server role is the only link set up here between user 10 and group 21384.
        admin.Exec(QStringLiteral("GRANT %1 TO %2").arg(PgQuoteIdent(group_->Name()), PgQuoteIdent(clerk_->Name())));
        // The role names are known only at run time and go in as parameters; UsrName has to equal
        // the role's name for the user and the role to be one.
        admin.ExecParams(
            QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, IsGrp) VALUES (21384, $1, 1), (10, $2, 0)"),
            {group_->Name(), clerk_->Name()});
    }
    // Undoes SetUp backwards: the rows naming the roles, then the clerk, then the group he is a
    // member of. admin is still used after the base's TearDown, so the base has to leave that
    // connection open.
    void TearDown() override
    {
        TwoConnections::TearDown();
        admin.Exec(QStringLiteral("DELETE FROM UsrList"));
        clerk_.reset();
        group_.reset();
    }
    // Reads the stored value itself, past defaults and groups. string_agg answers one row even
    // when nothing is stored, which reads as an empty string, so a stored empty value looks the
    // same as none. A right stored twice would show as 'Да|Нет', which makes a comparison with a
    // single value also a check for duplicates.
    QString Own(int usr, int rkey)
    {
        return admin
            .Exec(QStringLiteral("SELECT string_agg(Value, '|') FROM UsrRights WHERE Usr=%1 AND DefCode=%2")
                      .arg(usr)
                      .arg(rkey))
            .TextAt(0, 0);
    }
    // The value the rights-by-user list shows for the code.
    QString Shown(int rkey, int usr)
    {
        return admin.Exec(QStringLiteral("SELECT UrValue FROM LwRightByUsers(%1) WHERE UsrCode=%2").arg(rkey).arg(usr))
            .TextAt(0, 0);
    }
    // Asks the opposite way round from Shown: the list of one user, narrowed to one right. The two
    // go through different SQL functions and need not agree, since Shown also brings in the value
    // of the user's group.
    QString UserValue(int usr, int rkey)
    {
        return admin.Exec(QStringLiteral("SELECT Value FROM LwUserRightsList(%1) WHERE RKey=%2").arg(usr).arg(rkey))
            .TextAt(0, 0);
    }
    int Int(const QString& sql) { return admin.Exec(sql).ValueAt(0, 0).toInt(); }
    // Takes the row as the user's list shows it now. It is a snapshot: a value saved later is not
    // in it, so a test has to save first and call this after.
    TRightRow Row(int usr, int rkey)
    {
        PgResult r = admin.Exec(
            QStringLiteral("SELECT RKey, Kind, VarLst, DefVal, Value, IsGrp FROM LwUserRightsList(%1) WHERE RKey=%2")
                .arg(usr)
                .arg(rkey));
        // TRightRow is filled by position, so this order and the SELECT's have to change together.
        return {r.ValueAt(0, 0).toInt(), r.ValueAt(0, 1).toInt(), r.TextAt(0, 2),
                r.TextAt(0, 3),          r.TextAt(0, 4),          r.ValueAt(0, 5).toInt() != 0};
    }

    // Held by pointer because a TestRole needs admin, which is ready only inside SetUp, and
    // because TearDown has to choose the moment each role goes.
    std::unique_ptr<TestRole> group_;
    std::unique_ptr<TestRole> clerk_;
};

TEST_F(AdminRights, the_value_that_applies_is_the_own_then_the_groups_then_the_default)
{
    // Nothing is stored yet for the user or his group, so DefVal of 903 shows through.
    EXPECT_EQ(Shown(903, 10), QStringLiteral("Средний"));
    SetUserRights(*qa, {21384}, {903}, QStringLiteral("Высокий"));
    EXPECT_EQ(Shown(903, 10), QStringLiteral("Высокий"));
    EXPECT_EQ(Shown(903, 21384), QStringLiteral("Высокий"));
    SetUserRights(*qa, {10}, {903}, QStringLiteral("Низкий"));
    EXPECT_EQ(Shown(903, 10), QStringLiteral("Низкий"));
    // UrKey is the key of the stored row; here it is filled because user 10 has just been given a
    // value of his own over the group's.
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT UrKey IS NOT NULL FROM LwRightByUsers(903) WHERE UsrCode=10"))
                  .ValueAt(0, 0)
                  .toBool(),
              true);
    // "По умолчанию" on the own value: the group's shows again, then the default.
    ResetUserRights(*qa, {10}, {903});
    EXPECT_EQ(Shown(903, 10), QStringLiteral("Высокий"));
    ResetUserRights(*qa, {21384}, {903});
    EXPECT_EQ(Shown(903, 10), QStringLiteral("Средний"));
    // The user's list shows the own value, or the default where none.
    EXPECT_EQ(UserValue(10, 903), QStringLiteral("Средний"));
    SetUserRights(*qa, {10}, {903}, QStringLiteral("Низкий"));
    EXPECT_EQ(UserValue(10, 903), QStringLiteral("Низкий"));
}

// Each user's list shows his own value, as the server's own check of the
// right answers for his login, never a value another user holds: the
// first value stored belongs to the clerk, the second to another user,
// and a third user holds none.
TEST_F(AdminRights, each_users_list_shows_what_the_servers_check_answers_for_him)
{
    // These two roles are locals and go at the end of the test body, before TearDown runs; their
    // UsrList rows are therefore deleted by the last statement of the test.
    TestRole other(admin, QStringLiteral("other"));
    TestRole none(admin, QStringLiteral("none"));
    admin.ExecParams(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, IsGrp) VALUES (11, $1, 0), (12, $2, 0)"),
                     {other.Name(), none.Name()});
    SetUserRights(*qa, {10}, {902}, QStringLiteral("Да"));
    SetUserRights(*qa, {11}, {902}, QStringLiteral("Нет"));
    // One line per user: the value his list shows, whether it is his own row, and whether the
    // server grants the right. Users 11 and 12 both show 'Нет', the first from a stored row and
    // the second from the default, and only the own column tells them apart.
    const struct {
        int code;
        QString login;
        QString value;
        bool own;
        bool holds;
    } cases[] = {{10, clerk_->Name(), QStringLiteral("Да"), true, true},
                 {11, other.Name(), QStringLiteral("Нет"), true, false},
                 {12, none.Name(), QStringLiteral("Нет"), false, false}};
    for (const auto& c : cases) {
        const PgResult listed = admin.Exec(
            QStringLiteral("SELECT Value, UrKey IS NOT NULL FROM LwUserRightsList(%1) WHERE RKey=902").arg(c.code));
        // Stops the test when the right is listed twice or not at all; the reads below need row 0
        // to exist.
        ASSERT_EQ(listed.RowCount(), 1) << c.code;
        EXPECT_EQ(listed.TextAt(0, 0), c.value) << c.code;
        EXPECT_EQ(listed.ValueAt(0, 1).toBool(), c.own) << c.code;
        // Asks by login, path and name instead of by codes, so the answer comes by another way
        // than the list and can contradict it.
        EXPECT_EQ(admin.ExecParams(QStringLiteral("SELECT LwLoginHasRight($1, 'Тест', 'Печать')"), {c.login})
                      .ValueAt(0, 0)
                      .toBool(),
                  c.holds)
            << c.code;
    }
    admin.Exec(QStringLiteral("DELETE FROM UsrList WHERE UsrCode IN (11, 12)"));
}

// A user's list shows his own values alone: another user's value of the
// right (the first user's of every new database) is not his, nor taken as
// his by "Максимальные значения".
TEST_F(AdminRights, a_users_list_shows_no_value_of_another_user)
{
    SetUserRights(*qa, {10}, {902}, QStringLiteral("Да"));
    SetUserRights(*qa, {10}, {903}, QStringLiteral("Высокий"));
    EXPECT_EQ(UserValue(21384, 902), QStringLiteral("Нет"));
    EXPECT_EQ(UserValue(21384, 903), QStringLiteral("Средний"));
    EXPECT_EQ(UserValue(10, 903), QStringLiteral("Высокий"));
    // Each Row carries the value the list shows for the group, 'Нет' and 'Средний'. Had the list
    // lent it the clerk's 'Да' and 'Высокий', the rows would already look greatest. The answer is
    // the number of values written, and both have to be.
    EXPECT_EQ(SetExtremeRights(*qa, 21384, {Row(21384, 902), Row(21384, 903)}, true), 2);
    EXPECT_EQ(Own(21384, 902) + u',' + Own(21384, 903), QStringLiteral("Да,Высокий"));
    // The clerk's own values are the same as before, so the save for the group left his rows
    // alone.
    EXPECT_EQ(Own(10, 902) + u',' + Own(10, 903), QStringLiteral("Да,Высокий"));
}

TEST_F(AdminRights, a_right_without_a_list_takes_its_groups_and_a_group_row_shows_its_path)
{
    // VarLst of 902 is NULL in the table; 'Нет;Да' comes from row 901, whose Name is the Path of
    // 902. 903 below has a list of its own and keeps it.
    PgResult r = admin.Exec(QStringLiteral("SELECT VarLst FROM LwDefRightsList() WHERE RKey=902"));
    EXPECT_EQ(r.TextAt(0, 0), QStringLiteral("Нет;Да"));
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT VarLst FROM LwDefRightsList() WHERE RKey=903")).TextAt(0, 0),
              QStringLiteral("Низкий;Средний;Высокий"));
    // The table holds Name 'Тест' and no Path for this row. The list turns them about, giving Path
    // 'Тест' and an empty Name, so that a group sorts together with the rights under it.
    PgResult g = admin.Exec(QStringLiteral("SELECT Path, Name FROM LwDefRightsList() WHERE RKey=901"));
    EXPECT_EQ(g.TextAt(0, 0), QStringLiteral("Тест"));
    EXPECT_EQ(g.TextAt(0, 1), QString());
}

TEST_F(AdminRights, a_set_right_with_no_element_is_stored_as_a_dash)
{
    // With an empty string stored, a set with nothing chosen could not be told from a missing
    // value; the dash keeps the two apart.
    SetUserRights(*qa, {10}, {904}, QString());
    EXPECT_EQ(Own(10, 904), QStringLiteral("-"));
    // One call with an empty value for a set right and a text right: the kind of each right
    // decides, so 905 gets no dash.
    SetUserRights(*qa, {10}, {904, 905}, QString());
    EXPECT_EQ(Own(10, 905), QString());
    // The second save of 904 has to replace the first row, not add another beside it.
    EXPECT_EQ(Int(QStringLiteral("SELECT count(*)::int FROM UsrRights WHERE Usr=10 AND DefCode=904")), 1);
}

TEST_F(AdminRights, a_change_of_marked_rows_reaches_those_of_the_same_kind_and_list)
{
    // Each row after the first differs from it in one respect: 906 in letter case, 907 in kind,
    // 908 in the order of the list, 901 in being a group. Only the difference in case is
    // overlooked, so 902 and 906 are answered.
    const QList<TRightRow> marked{{902, 1, QStringLiteral("Нет;Да"), {}, {}, false},
                                  {906, 1, QStringLiteral("нет;да"), {}, {}, false},
                                  {907, 2, QStringLiteral("Нет;Да"), {}, {}, false},
                                  {908, 1, QStringLiteral("Да;Нет"), {}, {}, false},
                                  {901, 1, QStringLiteral("Нет;Да"), {}, {}, true}};
    EXPECT_EQ(KeysLike(marked, 1, QStringLiteral("Нет;Да")), (QList<int>{902, 906}));
}

TEST_F(AdminRights, the_catalogue_default_of_several_rights_changes_in_one_statement)
{
    admin.Exec(QStringLiteral(
        "INSERT INTO DefRights (RKey, Name, Path, Kind, VarLst, DefVal, IsGrp) OVERRIDING SYSTEM VALUE"
        " VALUES (906, 'Экспорт', 'Тест', 1, 'Нет;Да', 'Нет', 0), (907, 'Импорт', 'Тест', 1, 'Нет;Да', 'Нет', 0)"));
    // Four keys go in and 3 comes back: the group 901 is passed over, and its DefVal stays NULL as
    // checked below.
    EXPECT_EQ(SetDefRights(*qa, {902, 906, 907, 901}, QStringLiteral("Да")), 3);
    EXPECT_EQ(Int(QStringLiteral("SELECT count(*)::int FROM DefRights WHERE DefVal='Да' AND RKey IN (902,906,907)")),
              3);
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT DefVal IS NULL FROM DefRights WHERE RKey=901")).ValueAt(0, 0).toBool(),
              true);
}

// One call of SetExtremeRights for one right. A null expected value stands for two things at once:
// an answer of 0 and no stored row.
struct ExtremeCase {
    int rkey;
    bool greatest;
    const char* expected; // nullptr: nothing written
};

TEST_F(AdminRights, greatest_and_least_values_by_kind)
{
    // The cases start from the defaults. 902 is 'Нет' already, so its least value needs no row,
    // while 903 stands at 'Средний' and is written both ways. The greatest of 904 is its whole
    // list; its least is 'Б', the first element of the default 'Б;В', though 'А' heads the list. A
    // text right such as 905 has no extremes.
    const ExtremeCase cases[] = {{902, true, "Да"},      {902, false, nullptr}, {903, true, "Высокий"},
                                 {903, false, "Низкий"}, {904, true, "А;Б;В"},  {904, false, "Б"},
                                 {905, true, nullptr},   {905, false, nullptr}};
    for (const ExtremeCase& c : cases) {
        SCOPED_TRACE(c.rkey);
        // Each case has to begin from the default; the value left by the case before would change
        // what counts as already reached. Row is read only after this for the same reason.
        admin.Exec(QStringLiteral("DELETE FROM UsrRights"));
        TRightRow row = Row(10, c.rkey);
        EXPECT_EQ(SetExtremeRights(*qa, 10, {row}, c.greatest), c.expected ? 1 : 0);
        EXPECT_EQ(Own(10, c.rkey), c.expected ? QString::fromUtf8(c.expected) : QString());
    }
}

TEST_F(AdminRights, the_least_value_writes_nothing_when_the_value_is_it_already)
{
    SetUserRights(*qa, {10}, {903}, QStringLiteral("Низкий"));
    // The key is kept to tell an untouched row from one deleted and inserted again with the same
    // value: the second would have a new UrKey.
    const int key = Int(QStringLiteral("SELECT UrKey FROM UsrRights WHERE Usr=10 AND DefCode=903"));
    EXPECT_EQ(SetExtremeRights(*qa, 10, {Row(10, 903)}, false), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT UrKey FROM UsrRights WHERE Usr=10 AND DefCode=903")), key);
}

TEST_F(AdminRights, a_failure_in_the_middle_of_greatest_values_leaves_nothing_written)
{
    // Refuses the insert for 904 alone, which stands last in the call below. 902 and 903 both
    // differ from their greatest values and come first, so there is earlier work for the failure
    // to undo.
    admin.Exec(
        QStringLiteral("CREATE FUNCTION refuse_rights() RETURNS trigger LANGUAGE plpgsql AS "
                       "$$ BEGIN IF NEW.DefCode = 904 THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$"));
    admin.Exec(QStringLiteral(
        "CREATE TRIGGER refuse_rights BEFORE INSERT ON UsrRights FOR EACH ROW EXECUTE FUNCTION refuse_rights()"));
    EXPECT_THROW(SetExtremeRights(*qa, 10, {Row(10, 902), Row(10, 903), Row(10, 904)}, true), EQueryException);
    // Counts the whole table, so a row left behind for 902 or 903 would show.
    EXPECT_EQ(Int(QStringLiteral("SELECT count(*)::int FROM UsrRights")), 0);
}

TEST_F(AdminRights, a_right_granted_here_gives_its_role_here_at_once)
{
    // A right of the shipped catalogue, unlike 901 to 905, because only such a right is tied to a
    // server role. Its key is looked up by path and name, not assumed.
    const int rkey = Int(QStringLiteral("SELECT RKey FROM DefRights WHERE Path='Вагебук' AND Name='Запуск расчета'"));
    const auto member = [&] {
        return admin.ExecParams(QStringLiteral("SELECT LwRoleHeldHere($1, 'lw_zp_calcrun')"), {clerk_->Name()})
            .ValueAt(0, 0)
            .toBool();
    };
    EXPECT_FALSE(member());
    // Through the group: the user gets the role with it.
    SetUserRights(*qa, {21384}, {rkey}, QStringLiteral("Да"));
    EXPECT_TRUE(member());
    // The user's own 'Нет' outweighs the group's 'Да', so he loses the role even while the group
    // still has the right; resetting his value brings the group's back and the role with it.
    SetUserRights(*qa, {10}, {rkey}, QStringLiteral("Нет"));
    EXPECT_FALSE(member());
    ResetUserRights(*qa, {10}, {rkey});
    EXPECT_TRUE(member());
}

// Both administrators save opposite values for user 10 in the same instant, round after round. Who
// wins is left open; what has to hold is that one row remains and that the role agrees with it.
TEST_F(AdminRights, two_administrators_setting_one_right_at_once_leave_one_row_and_the_role_as_it_says)
{
    const int rkey = Int(QStringLiteral("SELECT RKey FROM DefRights WHERE Path='Вагебук' AND Name='Запуск расчета'"));
    // Two administrators of the suite, neither the server's superuser, each
    // in a session of the program of his own.
    SuiteAdmin first(admin, QStringLiteral("radm"), QStringLiteral("YES"), db.Params());
    SuiteAdmin second(admin, QStringLiteral("radm"), QStringLiteral("NO"), db.Params());
    constexpr int rounds = 40;
    // Three parties: the two writers and this thread. Each round meets here twice, first to let
    // both saves start together and then to make sure both have ended, so the reading below never
    // overlaps a save.
    std::barrier sync(3);
    std::atomic<int> failures{0};
    const auto run = [&](TLwQuery* query, QString value) {
        for (int round = 0; round < rounds; ++round) {
            sync.arrive_and_wait();
            try {
                // An exception must not leave this loop: out of a std::thread it would end the
                // whole program. It is counted instead, and the writer still reaches the second
                // meeting, without which the other two would wait for ever.
                SetUserRights(*query, {10}, {rkey}, value);
            } catch (...) {
                ++failures;
            }
            sync.arrive_and_wait();
        }
    };
    std::thread saysYes(run, &first.Query(), QStringLiteral("Да"));
    std::thread saysNo(run, &second.Query(), QStringLiteral("Нет"));
    for (int round = 0; round < rounds; ++round) {
        sync.arrive_and_wait();
        sync.arrive_and_wait();
        // count and min give one row whatever is stored, so two rows, or none, are reported as a
        // failed round and not as a failed read.
        const PgResult r =
            admin.ExecParams(QStringLiteral("SELECT count(*)::int, min(Value), LwRoleHeldHere($1, 'lw_zp_calcrun')::int"
                                            " FROM UsrRights WHERE Usr=10 AND DefCode=$2"),
                             {clerk_->Name(), QString::number(rkey)});
        // The value and the role are compared as two yes/no answers: 'Нет' without the role
        // passes, as does 'Да' with it, while 'Да' without the role fails.
        const bool ok =
            r.ValueAt(0, 0).toInt() == 1 && (r.TextAt(0, 1) == QStringLiteral("Да")) == (r.ValueAt(0, 2).toInt() == 1);
        // EXPECT and not ASSERT: returning from here would leave the writers waiting at the
        // barrier and destroy threads not yet joined, which ends the program.
        EXPECT_TRUE(ok) << "round " << round << ": " << r.ValueAt(0, 0).toInt() << " rows, "
                        << r.TextAt(0, 1).toStdString() << ", role " << r.ValueAt(0, 2).toInt();
    }
    saysYes.join();
    saysNo.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST_F(AdminRights, an_upgrade_folds_the_rights_stored_twice_into_the_newest)
{
    // What two administrators left before the key: the newer value is the
    // one each of them saw last.
    admin.Exec(QStringLiteral("DROP INDEX UsrRights_UsrDef;"
                              "INSERT INTO UsrRights (UrKey, DefCode, Usr, Kind, Value) OVERRIDING SYSTEM VALUE VALUES"
                              " (9001, 902, 10, 1, 'Нет'), (9002, 902, 10, 1, 'Да'), (9003, 903, 10, 2, 'Высокий'),"
                              " (9004, 902, 21384, 1, 'Да'), (9005, 903, 10, 2, 'Низкий')"));
    // Of each pair the row with the greater UrKey stays: 9002 'Да' over 9001 for right 902, and
    // 9005 'Низкий' over 9003 for 903. 9004 belongs to the group and has no twin, so it is kept.
    // Own would show a surviving pair as two values with a bar between.
    UpgradeFrom(admin, QStringLiteral("972_admin_rightsunique.sql"));
    EXPECT_EQ(Own(10, 902), QStringLiteral("Да"));
    EXPECT_EQ(Own(10, 903), QStringLiteral("Низкий"));
    EXPECT_EQ(Own(21384, 902), QStringLiteral("Да"));
    // The unique index dropped above is back, so a second row for user 10 and right 902 is refused
    // even to plain SQL.
    EXPECT_THROW(
        admin.Exec(QStringLiteral("INSERT INTO UsrRights (DefCode, Usr, Kind, Value) VALUES (902, 10, 1, 'Нет')")),
        std::exception);
}

TEST_F(AdminRights, a_clerk_changes_rights_only_with_the_right_to_distribute_them)
{
    // A session under the clerk's own login, so the server's checks apply to him and not to the
    // administrator behind qa.
    auto c = Open(QStringLiteral("C"), clerk_->Name());
    TLwQuery q(c.get());
    EXPECT_THROW(SetUserRights(q, {10}, {902}, QStringLiteral("Да")), EQueryException);
    EXPECT_THROW(SetDefRights(q, {902}, QStringLiteral("Да")), EQueryException);
    EXPECT_THROW(DeleteRightDef(q, 902), EQueryException);
    EXPECT_EQ(Own(10, 902), QString());
    // Set from admin while the clerk's session stays open; the next save through the same query
    // succeeds, so the permission is looked up anew and needs no new connection.
    admin.Exec(QStringLiteral("UPDATE UsrList SET ManageRights=1 WHERE UsrCode=10"));
    SetUserRights(q, {10}, {902}, QStringLiteral("Да"));
    EXPECT_EQ(Own(10, 902), QStringLiteral("Да"));
    c.reset();
}

TEST_F(AdminRights, values_with_quotes_backslashes_and_cyrillic_are_stored_as_typed)
{
    const QString value = QStringLiteral("D:\\Отчёты\\'; DROP TABLE UsrRights; --");
    SetUserRights(*qa, {10}, {905}, value);
    EXPECT_EQ(Own(10, 905), value);
    SetDefRights(*qa, {905}, value);
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT DefVal FROM DefRights WHERE RKey=905")).TextAt(0, 0), value);
}

TEST_F(AdminRights, rights_copied_replace_the_others_and_a_row_deleted_takes_its_rights_along)
{
    admin.Exec(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName) VALUES (11, 'b11'), (12, 'b12')"));
    SetUserRights(*qa, {10}, {902, 903}, QStringLiteral("Да"));
    // User 11 starts with a right the source lacks. It has to vanish in the copy: 11 ends with the
    // 2 rights of user 10, not 3.
    SetUserRights(*qa, {11}, {905}, QStringLiteral("x"));
    CopyUserRights(*qa, 10, {11, 12});
    CopyUserRights(*qa, 10, {11, 12}); // twice: no duplicates
    for (int usr : {11, 12})
        EXPECT_EQ(Int(QStringLiteral("SELECT count(*)::int FROM UsrRights WHERE Usr=%1").arg(usr)), 2) << usr;
    // An empty list of targets changes nothing: users 10, 11 and 12 keep 2 rows each, hence 6.
    CopyUserRights(*qa, 10, {});
    EXPECT_EQ(Int(QStringLiteral("SELECT count(*)::int FROM UsrRights")), 6);
}

TEST_F(AdminRights, the_catalogue_script_rebuilds_the_catalogue_on_an_empty_database)
{
    // Puts guillemets and apostrophes into a default, so the script has to quote what it writes
    // for the comparison below to hold.
    admin.Exec(QStringLiteral("UPDATE DefRights SET DefVal='«Кавычки» и ''апостроф''' WHERE RKey=905"));
    const QString script = RightsCatalogueScript(*qa);
    // One string standing for the whole catalogue. RKey is left out because another database may
    // number its rights differently. COALESCE matters since concat_ws skips NULLs: without it a
    // missing Path and a missing list could give the same text.
    const QString catalogue =
        QStringLiteral("SELECT string_agg(concat_ws('|', Name, COALESCE(Path, ''), Kind, COALESCE(VarLst, ''), "
                       "COALESCE(DefVal, ''), IsGrp), E'\\n' ORDER BY Path, Name, IsGrp)"
                       " FROM DefRights");
    const QString before = admin.Exec(catalogue).TextAt(0, 0);
    TestDatabase other;
    PgConnection& o = other.Connection();
    // The target begins with one right the source does not have, so the script is tried on
    // removing as well as adding. The rows of UsrRights go first because they refer to DefRights
    // by DefCode.
    o.Exec(QStringLiteral("DELETE FROM UsrRights; DELETE FROM DefRights;"
                          "INSERT INTO DefRights (Name, Path, Kind) VALUES ('Лишний', 'Тест', 0)"));
    // The script is cut at lines holding GO alone, and each piece is sent by itself; the blank
    // piece a trailing separator leaves is skipped.
    for (const QString& batch : script.split(QStringLiteral("\nGO\n")))
        if (!batch.trimmed().isEmpty())
            o.ExecBatch(batch);
    EXPECT_EQ(o.Exec(catalogue).TextAt(0, 0), before);
    // Run again over itself it changes nothing.
    for (const QString& batch : script.split(QStringLiteral("\nGO\n")))
        if (!batch.trimmed().isEmpty())
            o.ExecBatch(batch);
    EXPECT_EQ(o.Exec(catalogue).TextAt(0, 0), before);
}

TEST_F(AdminRights, the_script_of_an_empty_catalogue_is_valid_and_removes_nothing)
{
    admin.Exec(QStringLiteral("DELETE FROM UsrRights; DELETE FROM DefRights"));
    const QString script = RightsCatalogueScript(*qa);
    // The test above shows the script removing a right it does not list. For an empty catalogue
    // that would mean every right of the target, so the script must carry no such step.
    EXPECT_FALSE(script.contains(QStringLiteral("del_rights_def")));
    TestDatabase other;
    const int before =
        other.Connection().Exec(QStringLiteral("SELECT count(*)::int FROM DefRights")).ValueAt(0, 0).toInt();
    for (const QString& batch : script.split(QStringLiteral("\nGO\n")))
        if (!batch.trimmed().isEmpty())
            other.Connection().ExecBatch(batch);
    EXPECT_EQ(other.Connection().Exec(QStringLiteral("SELECT count(*)::int FROM DefRights")).ValueAt(0, 0).toInt(),
              before);
}

// --- two databases on one server ---

// Databases A (the fixture's) and B of one server, each with the code 901;
// a clerk who is a user of both, and an administrator of the suite who is
// no superuser with a session of the program on each.
class RightsOfTwoDatabases : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        // The password is needed because Clerk connects over the network with it.
        clerk_ = std::make_unique<TestRole>(admin, QStringLiteral("twoclerk"), QStringLiteral("LOGIN PASSWORD 'x'"));
        adm_ = std::make_unique<SuiteAdmin>(admin, QStringLiteral("twoadm"), QStringLiteral("ADMA"), db.Params());
        // A comes first and B second, so codes_[0] and codes_[1] follow the database numbers used
        // below. LwAddUser gives the clerk a code in each database, and the two need not be equal.
        for (PgConnection* c : {&admin, &second_.Connection()}) {
            c->Exec(QStringLiteral("INSERT INTO ZpNu (Code, Name) VALUES (901, 'Оклад')"));
            codes_ << c->ExecParams(QStringLiteral("SELECT LwAddUser($1, 'Клерк')"), {clerk_->Name()})
                          .ValueAt(0, 0)
                          .toInt();
        }
        sessionB_ = adm_->Open(QStringLiteral("ADMB"), second_.Params());
        queryB_ = std::make_unique<TLwQuery>(sessionB_.get());
    }
    void TearDown() override
    {
        queryB_.reset();
        sessionB_.reset();
        adm_.reset();
        // PostgreSQL will not drop a role that still holds privileges on a database, so the
        // clerk's are revoked in both. The role itself goes later with the fixture's members,
        // before second_, which is declared ahead of it.
        for (PgConnection* c : {&admin, &second_.Connection()})
            c->Exec(QStringLiteral("DELETE FROM UsrList; REVOKE ALL ON DATABASE %1 FROM %2")
                        .arg(PgQuoteIdent(c == &admin ? db.Name() : second_.Name()), PgQuoteIdent(clerk_->Name())));
        TwoConnections::TearDown();
    }
    // Sets the clerk's right of Wagebook (by default "Настройка расчетов")
    // as the administrator's window does, in database 0 (A) or 1 (B).
    void SetRight(int database, const QString& value, const QString& right = QStringLiteral("Настройка расчетов"))
    {
        // Key and user code are both taken from the database being changed, since neither has to
        // match in the other.
        const int rkey =
            (database == 0 ? admin : second_.Connection())
                .ExecParams(QStringLiteral("SELECT RKey FROM DefRights WHERE Path='Вагебук' AND Name=$1"), {right})
                .ValueAt(0, 0)
                .toInt();
        SetUserRights(database == 0 ? adm_->Query() : *queryB_, {codes_[database]}, {rkey}, value);
    }
    // The clerk's own connection, as from any client with his password.
    std::unique_ptr<PgConnection> Clerk(int database)
    {
        auto c = std::make_unique<PgConnection>();
        // Each call opens a new connection, which lets a test compare a session that was open
        // during a change with one begun after it.
        c->Open((database == 0 ? db : second_).NetworkParams(clerk_->Name(), QStringLiteral("x")));
        return c;
    }
    // The clerk renames the code; empty when he may, else the refusal.
    static QString Rename(PgConnection& clerk, const QString& name, bool asRole = false)
    {
        try {
            // Takes on the role by hand instead of relying on what the login inherits. A refusal
            // at this step is answered just like one at the UPDATE.
            if (asRole)
                clerk.Exec(QStringLiteral("SET ROLE lw_zp_calcsetup"));
            clerk.ExecParams(QStringLiteral("UPDATE ZpNu SET Name = $1 WHERE Code = 901"), {name});
            if (asRole)
                clerk.Exec(QStringLiteral("RESET ROLE"));
            return QString();
        } catch (const std::exception& e) {
            // SET ROLE lasts for the session, so it is undone after a refusal too; otherwise the
            // next rename on this connection would still run under the role.
            if (asRole)
                clerk.Exec(QStringLiteral("RESET ROLE"));
            return QString::fromUtf8(e.what());
        }
    }

    TestDatabase second_;
    std::unique_ptr<TestRole> clerk_;
    std::unique_ptr<SuiteAdmin> adm_;
    QList<int> codes_;
    std::unique_ptr<TLwDatabase> sessionB_;
    std::unique_ptr<TLwQuery> queryB_;
};

// Server roles belong to the whole server, so a role granted for A exists for B as well. The clerk
// is therefore tried in B both plainly and under the role itself, in sessions left open and in new
// ones.
TEST_F(RightsOfTwoDatabases, a_right_of_one_database_decides_nothing_in_the_other)
{
    SetRight(0, QStringLiteral("Да"));
    SetRight(1, QStringLiteral("Нет"));
    auto inA = Clerk(0);
    auto inB = Clerk(1);
    EXPECT_TRUE(Rename(*inB, QStringLiteral("Б")).contains(QStringLiteral("zpnu")));
    EXPECT_FALSE(Rename(*inB, QStringLiteral("Б"), true).isEmpty());
    // An UPDATE that matches no row raises no error, so the name is read back besides looking at
    // the answer of Rename.
    EXPECT_EQ(second_.Connection().Exec(QStringLiteral("SELECT Name FROM ZpNu WHERE Code = 901")).TextAt(0, 0),
              QStringLiteral("Оклад"));
    EXPECT_EQ(Rename(*inA, QStringLiteral("А")), QString());
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT Name FROM ZpNu WHERE Code = 901")).TextAt(0, 0), QStringLiteral("А"));

    // B's next save of the right takes nothing from A, in the open session
    // or a new one.
    SetRight(1, QStringLiteral("Нет"));
    EXPECT_EQ(Rename(*inA, QStringLiteral("А2")), QString());
    EXPECT_EQ(Rename(*Clerk(0), QStringLiteral("А3")), QString());
    EXPECT_FALSE(Rename(*inB, QStringLiteral("Б")).isEmpty());

    // The right taken away in A holds at once there, B given it in turn.
    SetRight(0, QStringLiteral("Нет"));
    SetRight(1, QStringLiteral("Да"));
    EXPECT_FALSE(Rename(*inA, QStringLiteral("А4")).isEmpty());
    EXPECT_EQ(Rename(*inB, QStringLiteral("Б2")), QString());
    // 'А3' was the last rename allowed in A; 'А4' came after the right was withdrawn and left no
    // trace.
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT Name FROM ZpNu WHERE Code = 901")).TextAt(0, 0), QStringLiteral("А3"));
    EXPECT_EQ(second_.Connection().Exec(QStringLiteral("SELECT Name FROM ZpNu WHERE Code = 901")).TextAt(0, 0),
              QStringLiteral("Б2"));
}

TEST_F(RightsOfTwoDatabases, a_routine_of_a_rights_role_runs_only_where_the_right_is_given)
{
    SetRight(0, QStringLiteral("Да"), QStringLiteral("Запуск расчета"));
    SetRight(1, QStringLiteral("Нет"), QStringLiteral("Запуск расчета"));
    // The arrays are empty, so no employee is touched and only the permission to call the routine
    // decides the outcome.
    const QString hold = QStringLiteral("SELECT count(*) FROM zpCalcEmpsHold('{}'::int[], '{}'::bigint[])");
    EXPECT_NO_THROW(Clerk(0)->Exec(hold));
    EXPECT_THROW(Clerk(1)->Exec(hold), std::exception);
    EXPECT_THROW(Clerk(1)->Exec(QStringLiteral("SELECT zpEmpStampBump('{}'::int[])")), std::exception);
}

TEST(RightsOrder, group_rows_head_their_rights)
{
    // IsGrp DESC goes straight after the Path term, behind its DESC if it has one, so that within
    // one path the group row (1) precedes its rights (0). An order without Path has no groups to
    // head and is returned as it was.
    EXPECT_EQ(GroupRowsFirst(QStringLiteral("ORDER BY Path,Name")), QStringLiteral("ORDER BY Path,IsGrp DESC,Name"));
    EXPECT_EQ(GroupRowsFirst(QStringLiteral("ORDER BY Name,Path DESC")),
              QStringLiteral("ORDER BY Name,Path DESC,IsGrp DESC"));
    EXPECT_EQ(GroupRowsFirst(QStringLiteral("ORDER BY Name")), QStringLiteral("ORDER BY Name"));
}

} // namespace
