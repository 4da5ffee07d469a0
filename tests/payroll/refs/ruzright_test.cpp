#include "tests/payroll/clerkonserver.h"

namespace {

// The right "RUZ" > "Текущий" as every database declares it, and its values
// as the branches' book holds them: the catalogue row the administrator
// grants from, read on the real server.
class RuzRight : public ClerkOnServer {
protected:
    // The declared right's values; "none" without the right.
    QString Values()
    {
        const PgResult row =
            super.Exec(QStringLiteral("SELECT COALESCE(VarLst, '') FROM DefRights WHERE Path='RUZ' AND Name='Текущий'"
                                      " AND COALESCE(IsGrp, 0)=0 ORDER BY RKey LIMIT 1"));
        return row.RowCount() ? row.TextAt(0, 0) : QStringLiteral("none");
    }
};

// The city's branches of a new database, in the order of their codes.
constexpr const char* kCityBranches =
    "Центр.;Железн.;Заельц.;Калин.;Дзержин.;Октябрь.;Ленин.;Киров.;Первомай.;Совет.;Клещиха;Город";

TEST_F(RuzRight, every_database_declares_the_group_and_its_set_of_the_city_branches_with_no_default)
{
    EXPECT_EQ(
        super
            .Exec(QStringLiteral(
                "SELECT string_agg(COALESCE(Path, '-') || '|' || Name || '|' || Kind || '|' || COALESCE(VarLst, '-')"
                " || '|' || COALESCE(DefVal, '-'), ',' ORDER BY RKey) FROM DefRights"
                " WHERE (Path='RUZ' AND Name='Текущий') OR (Name='RUZ' AND Path IS NULL AND IsGrp=1)"))
            .TextAt(0, 0),
        QStringLiteral("-|RUZ|0|-|-,RUZ|Текущий|3|%1|").arg(QString::fromUtf8(kCityBranches)));
}

// Each change of the branches' book, by an administrator who is no
// superuser, and the list of values after it.
TEST_F(RuzRight, a_change_of_the_branches_brings_the_values_in_step_and_leaves_the_grants_as_they_were)
{
    struct Case {
        const char* what;
        const char* change;
        const char* values;
    };
    const Case cases[] = {
        {"a branch added between 11 and 20",
         "INSERT INTO LwReg (Id, Shifr, Del, Name, ShrName) VALUES"
         " (12, '012', 0, 'Северный', 'Север.')",
         "Центр.;Железн.;Заельц.;Калин.;Дзержин.;Октябрь.;Ленин.;Киров.;Первомай.;Совет.;Клещиха;Север.;Город"},
        {"a short name changed", "UPDATE LwReg SET ShrName='Дзерж.' WHERE Id=5",
         "Центр.;Железн.;Заельц.;Калин.;Дзерж.;Октябрь.;Ленин.;Киров.;Первомай.;Совет.;Клещиха;Север.;Город"},
        {"a branch marked deleted", "UPDATE LwReg SET Del=1 WHERE Id=3",
         "Центр.;Железн.;Калин.;Дзерж.;Октябрь.;Ленин.;Киров.;Первомай.;Совет.;Клещиха;Север.;Город"},
        {"a branch removed", "DELETE FROM LwReg WHERE Id=12",
         "Центр.;Железн.;Калин.;Дзерж.;Октябрь.;Ленин.;Киров.;Первомай.;Совет.;Клещиха;Город"},
        {"a branch without a short name", "UPDATE LwReg SET ShrName=' ' WHERE Id=11",
         "Центр.;Железн.;Калин.;Дзерж.;Октябрь.;Ленин.;Киров.;Первомай.;Совет.;Город"},
        {"a regional branch renamed: not the city's", "UPDATE LwReg SET ShrName='Бараб.' WHERE Id=101",
         "Центр.;Железн.;Калин.;Дзерж.;Октябрь.;Ленин.;Киров.;Первомай.;Совет.;Город"},
    };
    std::unique_ptr<PgConnection> administrator = Connect(adminLogin.Name());
    for (const Case& c : cases) {
        administrator->Exec(QString::fromUtf8(c.change));
        EXPECT_EQ(Values(), QString::fromUtf8(c.values)) << c.what;
    }
    // The clerk's grant ("Дзержин.", before the short name changed) is his
    // as it was given.
    EXPECT_EQ(
        super
            .ExecParams(QStringLiteral("SELECT string_agg(r.Value, ',') FROM UsrRights r JOIN DefRights d"
                                       " ON d.RKey=r.DefCode WHERE d.Path='RUZ' AND d.Name='Текущий' AND r.Usr=$1"),
                        {kClerk})
            .TextAt(0, 0),
        QStringLiteral("Дзержин."));
}

TEST_F(RuzRight, a_user_who_may_not_change_the_branches_changes_neither_them_nor_the_values)
{
    std::unique_ptr<PgConnection> user = Connect(clerkLogin.Name());
    EXPECT_ANY_THROW(user->Exec(QStringLiteral("UPDATE LwReg SET ShrName='Мой' WHERE Id=1")));
    EXPECT_ANY_THROW(user->Exec(QStringLiteral("UPDATE DefRights SET VarLst='Мой' WHERE Path='RUZ'")));
    EXPECT_EQ(Values(), QString::fromUtf8(kCityBranches));
}

} // namespace
