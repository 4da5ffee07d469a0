// The calculation's own writes of virtual tasks are told apart by the role
// its functions run as, never by anything a clerk can set: a clerk who
// writes tasks still counts his change whatever he sets in his session,
// and only the calculation's right writes virtual tasks unseen, within the
// clerk's own sight.
#include "tests/payroll/clerkonserver.h"

namespace {

class CalcWritesOnServer : public ClerkOnServer {
protected:
    QString Stamps()
    {
        return super
            .Exec(QStringLiteral("SELECT string_agg(EmpCode || ':' || Stamp, ',' ORDER BY EmpCode)"
                                 " FROM ZpEmpStamp"))
            .TextAt(0, 0);
    }
    static QString AddVirtualTask(int key, int emp, int place)
    {
        return QStringLiteral("SELECT zpCalcAddVirtualTask(%1, '2024-03-01', '2024-03-01', NULL, NULL, 160, 1, %2,"
                              " 0, 0, 0, 0, 0, %3, 51, 0, 0, 75, 0)")
            .arg(key)
            .arg(emp)
            .arg(place);
    }
};

// The review's road: the task right, one SET, and a change of a task that a
// running calculation would no longer see.
TEST_F(CalcWritesOnServer, a_clerks_session_setting_no_longer_hides_his_change_of_a_task)
{
    SetRight(QStringLiteral("Изменение задания"), true);
    // The fixture's tasks counted every employee once.
    ASSERT_EQ(Stamps(), QStringLiteral("1:1,5:1,101:1"));
    clerk->Exec(QStringLiteral("SET lw.calcwrite = '1'"));
    clerk->Exec(QStringLiteral("UPDATE ZpZdn SET pSum = 999 WHERE EmpCode = 5"));
    clerk->Exec(QStringLiteral("INSERT INTO ZpZdn (EmpCode, Place, NuCode, CalcMY, ZdPrz) VALUES"
                               " (5, 5, 160, '2024-03-01', 8)"));
    clerk->Exec(QStringLiteral("DELETE FROM ZpZdn WHERE EmpCode = 5 AND ZdPrz = 8"));
    EXPECT_EQ(Stamps(), QStringLiteral("1:1,5:4,101:1"));
}

// The calculation's functions are its right's: a clerk who only writes
// tasks calls neither; the holder of "Запуск расчета" writes virtual
// tasks of his own employees without counting a change, and none of
// another branch's.
TEST_F(CalcWritesOnServer, only_the_calculations_right_writes_virtual_tasks_uncounted_and_only_where_it_sees)
{
    const QString drop = QStringLiteral("SELECT zpCalcDropVirtualTasks(ARRAY[5], '2024-03-01', ARRAY[1], NULL)");
    SetRight(QStringLiteral("Изменение задания"), true);
    for (const QString& call : {AddVirtualTask(900, 5, 5), drop})
        EXPECT_TRUE(RefusedOn(Try(*clerk, call), call.section(u'(', 0, 0).mid(7).toLower())) << call.toStdString();

    SetRight(QStringLiteral("Запуск расчета"), true);
    // Another branch's run left a virtual task.
    super.Exec(QStringLiteral("INSERT INTO ZpZdn (KeyZdn, EmpCode, Place, NuCode, CalcMY, ClcID, ZdPrz) VALUES"
                              " (902, 101, 101, 160, '2024-03-01', 1, 8)"));
    const QString before = Stamps();
    clerk->Exec(AddVirtualTask(900, 5, 5));
    EXPECT_EQ(super
                  .Exec(QStringLiteral("SELECT concat_ws(' ', EmpCode, ZdPrz, pSum, ChgDate IS NOT NULL)"
                                       " FROM ZpZdn WHERE KeyZdn = 900"))
                  .TextAt(0, 0),
              QStringLiteral("5 8 75 t"));
    EXPECT_TRUE(RefusedOn(Try(*clerk, AddVirtualTask(901, 101, 101)), QStringLiteral("\"zpzdn\"")));
    // Dropping reaches only the virtual tasks, and only his employees'.
    clerk->Exec(QStringLiteral("SELECT zpCalcDropVirtualTasks(ARRAY[1, 5, 101], '2024-03-01', ARRAY[1], NULL)"));
    EXPECT_EQ(super
                  .Exec(QStringLiteral("SELECT string_agg(EmpCode || ':' || COALESCE(ZdPrz, 0), ','"
                                       " ORDER BY EmpCode, ZdPrz) FROM ZpZdn"))
                  .TextAt(0, 0),
              QStringLiteral("1:0,5:0,101:0,101:8"));
    EXPECT_EQ(Stamps(), before);
}

// The role the calculation's functions run as is no one's to take.
TEST_F(CalcWritesOnServer, no_login_is_or_becomes_the_calculations_writer)
{
    EXPECT_EQ(super
                  .Exec(QStringLiteral("SELECT count(*) FROM pg_auth_members WHERE roleid = 'lw_zp_calcwriter'::regrole"
                                       " OR member = 'lw_zp_calcwriter'::regrole"))
                  .TextAt(0, 0),
              QStringLiteral("0"));
    EXPECT_EQ(
        super.Exec(QStringLiteral("SELECT rolcanlogin FROM pg_roles WHERE rolname = 'lw_zp_calcwriter'")).TextAt(0, 0),
        QStringLiteral("f"));
    SetRight(QStringLiteral("Запуск расчета"), true);
    EXPECT_EQ(Try(*clerk, QStringLiteral("SET ROLE lw_zp_calcwriter")).value_or(QString()).left(5),
              QStringLiteral("42501"));
}

} // namespace
