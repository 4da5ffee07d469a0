#include "libmain/db/schema.h"
#include "payroll/work/esnrecalc.h"
#include "payroll/work/storedsql.h"
#include "platform/pg/pgresult.h"

#include "tests/support/fixedtoday.h"
#include "tests/support/testdatabase.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

// What a new database holds for the payroll once its first user is
// registered, as the first start of a program registers him.
class FirstStartSeed : public ::testing::Test {
protected:
    QString Scalar(const QString& sql) { return db_.Connection().Exec(sql).TextAt(0, 0); }
    void Exec(const QString& sql) { db_.Connection().Exec(sql); }
    // The places, each as "shifr name type branch month", and their grants.
    QString Places()
    {
        return Scalar(QStringLiteral(
            "SELECT string_agg(Shifr || ' ' || Name || ' ' || COALESCE(Type, '') || ' ' || Reg || ' ' || CalcMY,"
            " ',' ORDER BY KeyPlc) FROM ZpPlace"));
    }
    QString Grants()
    {
        return Scalar(
            QStringLiteral("SELECT string_agg(s.UsrName || ':' || s.UsrCode || ':' || p.Name, ',' ORDER BY s.Id)"
                           " FROM UsrSet s JOIN ZpPlace p ON p.KeyPlc = s.AtrCode WHERE s.SprCode = 229"));
    }
    // The payroll's rights of the user that say "Да", and all of them.
    QString Rights(int user)
    {
        return Scalar(QStringLiteral("SELECT count(u.UrKey) FILTER (WHERE u.Value = 'Да') || '/' || count(*)"
                                     " FROM DefRights d LEFT JOIN UsrRights u ON u.DefCode = d.RKey AND u.Usr = %1"
                                     " WHERE d.Path = 'Вагебук' AND d.IsGrp = 0")
                          .arg(user));
    }
    // The first start takes its month from the program's day, which here is
    // a day of a past year, as for an organisation that starts its books
    // with the year it reports on; the server's clock says otherwise.
    FixedToday today_{TDateTime::FromDate(2019, 7, 15)};
    static QDate ProgramToday() { return QDate(2019, 7, 15); }
    static QString ThisMonth() { return QStringLiteral("2019-07-01"); }

    TestDatabase db_;
};

TEST_F(FirstStartSeed, the_first_user_gets_the_main_calculation_and_a_place_of_the_current_month_with_the_rights)
{
    ASSERT_TRUE(RegisterFirstUser(db_.Connection(), QStringLiteral("buh")));
    EXPECT_EQ(Places(), QStringLiteral("1 Основное расчетное место ВАГЕБУК 1 ") + ThisMonth());
    EXPECT_EQ(Grants(), QStringLiteral("buh:1:Основное расчетное место"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(c.Shifr || ' ' || c.Name, ',') FROM ZpCalcs c"
                                    " JOIN ZpIniFile i ON i.IntVal = c.ID AND i.Section = 'НастройкаКалькулятора'"
                                    " AND i.Name = 'ОсновнойРасчет'")),
              QStringLiteral("1 Основной расчет"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpCalcs")), QStringLiteral("1"));
    EXPECT_EQ(Rights(1), QStringLiteral("17/19"));
    // Every action on the sheets and on the registries that send them to
    // the bank: he pays the month alone; and he sets up the Excel reports.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(d.Name || '=' || u.Value, ',' ORDER BY d.Name) FROM DefRights d"
                                    " JOIN UsrRights u ON u.DefCode = d.RKey AND u.Usr = 1 WHERE d.Kind = 3")),
              QStringLiteral("Excel отчеты=Просмотр;Добавление;Изменение;Удаление;Импорт;Экспорт,"
                             "Перевод на пласт. карточки=Просмотр;Добавление;Изменение;Удаление,"
                             "Платежные ведомости=Просмотр;Добавление;Изменение;Удаление"));

    // The users registered after him get nothing of it.
    EXPECT_TRUE(RegisterFirstUser(db_.Connection(), QStringLiteral("kassir")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpPlace")), QStringLiteral("1"));
    EXPECT_EQ(Grants(), QStringLiteral("buh:1:Основное расчетное место"));
    EXPECT_EQ(Rights(2), QStringLiteral("0/19"));
}

// The first month's own steps find what they read: the hiring keeps the
// salary typed into "Оклад" in the characteristic a formula reads as `Окл`,
// and the month's move passes its tax recalculation with the closed year
// and the statement as they stand.
TEST_F(FirstStartSeed, the_salary_characteristic_and_the_tax_recalculation_are_ready_for_the_first_month)
{
    ASSERT_TRUE(RegisterFirstUser(db_.Connection(), QStringLiteral("buh")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT d.Shifr || ' ' || d.Name || ' ' || d.Spr || ' ' || d.Fmt FROM ZpDefPrz d"
                                    " JOIN ZpIniFile i ON i.IntVal = d.ID WHERE i.Section = 'Prz' AND i.Name = 'OKL'")),
              QStringLiteral("Окл Оклад 3 0"));
    const int closedYear = Scalar(QStringLiteral("SELECT Value FROM LwSqlIniFile WHERE Kind = 2 AND FileId = 0"
                                                 " AND Section = 'Общая' AND Ident = 'ZpGodEsnClose'"))
                               .toInt();
    const QDate today = ProgramToday();
    EXPECT_EQ(closedYear, today.year() - 1);
    const QString body = Scalar(QStringLiteral("SELECT Body FROM ZpFrms WHERE NuCode = -1"));
    // The recalculation the move offers: January to the current month.
    TEsnRecalcRange range;
    range.MinMY = TDateTime::FromDate(today.year(), 1, 1);
    range.MaxMY = TDateTime::FromDate(today.year(), today.month(), 1);
    range.ByPlace = true;
    range.PlaceCode = 1;
    range.Cou = 1;
    EXPECT_EQ(EsnRecalcRefusal(range, closedYear, body), QString());
    EXPECT_EQ(RunStoredSql(db_.Connection(), body, EsnRecalcParams(range)).TextAt(0, 0), QStringLiteral("0"));

    // A later first user finds the role as it was, and no second of anything.
    EXPECT_TRUE(RegisterFirstUser(db_.Connection(), QStringLiteral("kassir")));
    EXPECT_EQ(Scalar(QStringLiteral(
                  "SELECT count(*) || '/' || (SELECT count(*) FROM ZpFrms WHERE NuCode = -1) FROM ZpDefPrz")),
              QStringLiteral("1/1"));
}

// A database whose salary role names a characteristic of its own keeps it.
TEST_F(FirstStartSeed, a_salary_role_already_set_stays_as_it_is)
{
    Exec(QStringLiteral("INSERT INTO ZpDefPrz (ID, Shifr, Name, Spr, Fmt) VALUES (40, 'ДО', 'Должностной оклад', 3, 0);"
                        "INSERT INTO ZpIniFile (Section, Name, IntVal) VALUES ('Prz', 'OKL', 40)"));
    ASSERT_TRUE(RegisterFirstUser(db_.Connection(), QStringLiteral("buh")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(i.IntVal || ' ' || d.Shifr, ',') FROM ZpIniFile i"
                                    " JOIN ZpDefPrz d ON d.ID = i.IntVal WHERE i.Section = 'Prz' AND i.Name = 'OKL'")),
              QStringLiteral("40 ДО"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpDefPrz")), QStringLiteral("1"));
}

// The place is in the one accounting centre the database names; with
// several, in none, and the administrator chooses its branch.
TEST_F(FirstStartSeed, the_place_is_in_the_branch_of_the_database_when_it_names_one)
{
    struct Case {
        const char* regions;
        const char* branch;
    };
    for (const Case& c : {Case{"(7, 'Седьмой')", "7"}, Case{"(1, 'Центральный'), (2, 'Второй')", "0"}}) {
        SCOPED_TRACE(c.regions);
        TestDatabase db;
        db.Connection().Exec(QStringLiteral("DELETE FROM RkcRegion; INSERT INTO RkcRegion (Code, Name) VALUES ")
                             + QString::fromLatin1(c.regions));
        ASSERT_TRUE(RegisterFirstUser(db.Connection(), QStringLiteral("buh")));
        EXPECT_EQ(db.Connection().Exec(QStringLiteral("SELECT Reg FROM ZpPlace")).TextAt(0, 0),
                  QString::fromLatin1(c.branch));
    }
}

// A database whose payroll has begun keeps its places, calculations and
// rights as they are, even when its users are registered anew.
TEST_F(FirstStartSeed, a_database_with_a_place_gets_nothing)
{
    Exec(QStringLiteral("INSERT INTO ZpPlace (Shifr, Name, Reg, CalcMY) VALUES ('05', 'Касса', 5, '2024-03-01');"
                        "INSERT INTO ZpCalcs (Shifr, Name) VALUES ('7', 'Аванс')"));
    ASSERT_TRUE(RegisterFirstUser(db_.Connection(), QStringLiteral("buh")));
    EXPECT_EQ(Places(), QStringLiteral("05 Касса  5 2024-03-01"));
    EXPECT_EQ(Grants(), QString());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Name, ',') FROM ZpCalcs")), QStringLiteral("Аванс"));
    EXPECT_EQ(Rights(1), QStringLiteral("0/19"));
}

// A database an earlier version made for its one user, who never began the
// payroll, gets the same when the program brings the schema up to date;
// one with two users is left to its administrator.
TEST_F(FirstStartSeed, an_upgrade_gives_the_one_user_of_an_older_database_his_place)
{
    for (const char* users : {"(3, 'buh')", "(3, 'buh'), (4, 'kassir')"}) {
        SCOPED_TRACE(users);
        TestDatabase db;
        PgConnection& c = db.Connection();
        c.Exec(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName) VALUES ") + QString::fromLatin1(users));
        c.Exec(QStringLiteral("DELETE FROM LwSchemaVersion WHERE FileName LIKE '390!_%' ESCAPE '!'"));
        EXPECT_EQ(PrepareDatabase(c), 1);
        const bool alone = QString::fromLatin1(users).count(u'(') == 1;
        EXPECT_EQ(
            c.Exec(QStringLiteral("SELECT string_agg(UsrName || ':' || UsrCode, ',') FROM UsrSet WHERE SprCode = 229"))
                .TextAt(0, 0),
            alone ? QStringLiteral("buh:3") : QString());
    }
}

} // namespace
