// The books of accounting as a clerk's own login finds them through any SQL
// client: the chart and the analysis settings are kept by the head RUZ with
// the chart's right, stored balances need their right, balances and
// postings stay within the branches the writer sees and never go to no
// branch, and a budget's closed period takes no posting.
#include "tests/payroll/clerkonserver.h"

namespace {

// A chart "ПЛАН" of two accounts, its analysis settings, a budget closed on
// 31.03.2024 and an open one.
class AccountBooks : public ClerkOnServer {
protected:
    void SetUp() override
    {
        ClerkOnServer::SetUp();
        super.Exec(QStringLiteral(
            "INSERT INTO buhplan (Code, Plan_Id, Path, Name, TypeBalance) VALUES"
            " (1, 'ПЛАН', '201', 'Денежные средства', 1), (2, 'ПЛАН', '401', 'Финансовый результат', 2);"
            "INSERT INTO BuhSetAnIspBud (Plan_Id, Acc304_05) VALUES ('ПЛАН', '304.05');"
            "INSERT INTO BuhSrcFin (Id, Shifr, Name, DateClose) VALUES (1, '01', 'Бюджет', '2024-03-31'),"
            " (2, '02', 'Внебюджет', NULL)"));
    }
    // The clerk's value of a right of the accounting group.
    void SetBuhRight(const QString& name, const QString& value)
    {
        admin->ExecParams(QStringLiteral("DELETE FROM UsrRights WHERE Usr = $1 AND DefCode IN (SELECT RKey FROM"
                                         " DefRights WHERE Path = 'Бухгалтерские проводки' AND Name = $2)"),
                          {kClerk, name});
        admin->ExecParams(QStringLiteral("INSERT INTO UsrRights (DefCode, Usr, Kind, Value) SELECT RKey, $1, Kind, $3"
                                         " FROM DefRights WHERE Path = 'Бухгалтерские проводки' AND Name = $2"),
                          {kClerk, name, value});
    }
    QString Outcome(const QString& sql) { return Try(*clerk, sql).value_or(QStringLiteral("done")); }
};

// The review's play (a clerk outside the head RUZ inserts, renames, retypes
// and deletes accounts and writes the analysis settings), and the same
// statements of a user of the head RUZ, with and without the chart's right.
TEST_F(AccountBooks, the_chart_and_the_analysis_settings_are_written_only_in_the_head_ruz_with_the_charts_right)
{
    struct Case {
        const char* sql;
        const char* refusal;
    };
    const Case cases[] = {
        {"INSERT INTO buhplan (Code, Plan_Id, Path, Name) VALUES (3, 'ПЛАН', '999', 'Чужой')",
         "42501: Нет доступа на добавление плана счетов"},
        {"UPDATE buhplan SET Name = 'Переименован' WHERE Code = 1", "42501: Нет доступа на изменение плана счетов"},
        {"UPDATE buhplan SET TypeBalance = 3 WHERE Code = 2", "42501: Нет доступа на изменение плана счетов"},
        {"DELETE FROM buhplan WHERE Code = 2", "42501: Нет доступа на удаление плана счетов"},
        {"INSERT INTO BuhSetAnIspBud (Plan_Id, Acc304_05) VALUES ('ПЛАН2', '304.05')",
         "42501: Нет доступа на добавление настройки счетов анализа"},
        {"UPDATE BuhSetAnIspBud SET Acc40101 = '401'", "42501: Нет доступа на изменение настройки счетов анализа"},
        {"DELETE FROM BuhSetAnIspBud", "42501: Нет доступа на удаление настройки счетов анализа"},
    };
    struct Who {
        const char* branch;
        const char* chartRight; // the clerk's value of "План счетов", the default when empty
        bool writes;
    };
    const Who whos[] = {
        {"Дзержин.", "", false},
        {"Город", "Просмотр", false},
        {"Город", "", true},
    };
    const QString chart =
        QStringLiteral("SELECT string_agg(Code || ':' || Path || ':' || Name || ':' || TypeBalance, ',' ORDER BY Code)"
                       " FROM buhplan");
    const QString before = super.Exec(chart).TextAt(0, 0);
    for (const Who& w : whos) {
        SCOPED_TRACE(std::string(w.branch) + " / " + w.chartRight);
        SetBranch(QStringLiteral("RUZ"), QString::fromUtf8(w.branch));
        SetBuhRight(QStringLiteral("План счетов"), QString::fromUtf8(w.chartRight));
        if (!*w.chartRight)
            admin->ExecParams(QStringLiteral("DELETE FROM UsrRights WHERE Usr = $1 AND DefCode IN (SELECT RKey FROM"
                                             " DefRights WHERE Name = 'План счетов')"),
                              {kClerk});
        for (const Case& c : cases) {
            SCOPED_TRACE(c.sql);
            EXPECT_EQ(Outcome(QString::fromUtf8(c.sql)),
                      w.writes ? QStringLiteral("done") : QString::fromUtf8(c.refusal));
        }
    }
    EXPECT_EQ(super.Exec(chart).TextAt(0, 0), before);
    // The head RUZ's user keeps the chart for good.
    clerk->Exec(QStringLiteral("UPDATE buhplan SET Name = 'Касса' WHERE Code = 1"));
    EXPECT_EQ(super.Exec(QStringLiteral("SELECT Name FROM buhplan WHERE Code = 1")).TextAt(0, 0),
              QStringLiteral("Касса"));
    // The administrator writes the analysis settings as he says.
    EXPECT_EQ(Try(*admin, QStringLiteral("UPDATE BuhSetAnIspBud SET Acc40101 = '401.20'")), std::nullopt);
}

// Stored balances: "Изменение остатков по счетам" is asked; a holder writes
// only his branches' balances, never a balance of no branch; a balance of
// no branch is the administrators'.
TEST_F(AccountBooks, stored_balances_need_their_right_and_stay_within_the_branches_seen)
{
    const QString insert = QStringLiteral("INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, Reg, DebBeg)"
                                          " VALUES ('ПЛАН', '201', '2024-01-01', 2, %1, 1000000)");
    EXPECT_EQ(Outcome(insert.arg(5)), QStringLiteral("42501: Нет доступа на добавление остатков по счетам"));
    EXPECT_EQ(Outcome(insert.arg(0)), QStringLiteral("42501: Нет доступа на добавление остатков по счетам"));

    SetBuhRight(QStringLiteral("Изменение остатков по счетам"), QStringLiteral("Изменение"));
    EXPECT_EQ(Outcome(insert.arg(5)), QStringLiteral("done"));
    for (const char* reg : {"0", "NULL", "101"}) {
        SCOPED_TRACE(reg);
        EXPECT_TRUE(RefusedOn(Try(*clerk, insert.arg(QString::fromLatin1(reg))), QStringLiteral("\"buhost\"")));
    }
    super.Exec(QStringLiteral("INSERT INTO buhost (Id, Plan_Id, Path, DateClose, BudCode, Reg, DebBeg) VALUES"
                              " (1, 'ПЛАН', '201', '2024-01-01', 2, 0, 10), (2, 'ПЛАН', '201', '2024-01-01', 2, 5, 20),"
                              " (3, 'ПЛАН', '201', '2024-01-01', 2, 101, 30)"));
    // Every clerk reads every balance, so that balances stay whole.
    EXPECT_EQ(Seen(QStringLiteral("SELECT sum(DebBeg)::int FROM buhost")), QStringLiteral("60"));
    EXPECT_EQ(clerk->Exec(QStringLiteral("UPDATE buhost SET DebBeg = DebBeg + 1")).RowsAffected(), 1);
    EXPECT_TRUE(
        RefusedOn(Try(*clerk, QStringLiteral("UPDATE buhost SET Reg = 0 WHERE Id = 2")), QStringLiteral("\"buhost\"")));
    EXPECT_EQ(clerk->Exec(QStringLiteral("DELETE FROM buhost WHERE Id <> 2")).RowsAffected(), 0);
    EXPECT_EQ(super
                  .Exec(QStringLiteral("SELECT string_agg(Id || ':' || Reg || ':' || DebBeg::int, ',' ORDER BY Id)"
                                       " FROM buhost"))
                  .TextAt(0, 0),
              QStringLiteral("1:0:10,2:5:21,3:101:30"));
    EXPECT_EQ(Try(*admin, insert.arg(0)), std::nullopt);
}

// Postings: none dated in a budget's closed period (15.03.2024 under a budget
// closed on 31.03.2024), none moved into or out of it, none of no branch.
TEST_F(AccountBooks, a_posting_goes_neither_into_a_closed_period_nor_to_no_branch)
{
    const QString closed = QStringLiteral("42501: Дата регистрации проводки ");
    const QString insert =
        QStringLiteral("INSERT INTO BUHPROV (KeyProv, Plan_Id, DateReg, Deb, Cre, BudCode, Reg, DebReg, CreReg, SumPrv)"
                       " VALUES (%1, 'ПЛАН', '%2', '201', '401', %3, %4, %4, %4, 100)");
    EXPECT_EQ(Outcome(insert.arg(1).arg(QStringLiteral("2024-03-15")).arg(1).arg(5)),
              QStringLiteral(
                  "42501: Дата регистрации проводки 15.03.2024 в закрытом периоде бюджета (закрыт по 31.03.2024)"));
    // A posting of no budget is held by the latest closing of them all.
    EXPECT_TRUE(Outcome(insert.arg(1).arg(QStringLiteral("2024-03-31")).arg(0).arg(5))
                    .startsWith(closed + QStringLiteral("31.03")));
    EXPECT_EQ(Outcome(insert.arg(1).arg(QStringLiteral("2024-03-15")).arg(2).arg(5)), QStringLiteral("done"));
    for (const char* reg : {"0", "NULL", "101"}) {
        SCOPED_TRACE(reg);
        EXPECT_TRUE(
            RefusedOn(Try(*clerk, insert.arg(1).arg(QStringLiteral("2024-04-01")).arg(1).arg(QString::fromLatin1(reg))),
                      QStringLiteral("\"buhprov\"")));
    }
    clerk->Exec(insert.arg(1).arg(QStringLiteral("2024-04-01")).arg(1).arg(5));
    super.Exec(insert.arg(2).arg(QStringLiteral("2024-03-10")).arg(1).arg(5) + QStringLiteral(";")
               + insert.arg(3).arg(QStringLiteral("2024-04-02")).arg(2).arg(0));
    EXPECT_TRUE(Outcome(QStringLiteral("UPDATE BUHPROV SET DateReg = '2024-03-30' WHERE KeyProv = 1"))
                    .startsWith(closed + QStringLiteral("30.03")));
    EXPECT_TRUE(Outcome(QStringLiteral("UPDATE BUHPROV SET SumPrv = 1 WHERE KeyProv = 2"))
                    .startsWith(closed + QStringLiteral("10.03")));
    EXPECT_TRUE(
        Outcome(QStringLiteral("DELETE FROM BUHPROV WHERE KeyProv = 2")).startsWith(closed + QStringLiteral("10.03")));
    EXPECT_EQ(clerk->Exec(QStringLiteral("DELETE FROM BUHPROV WHERE KeyProv = 3")).RowsAffected(), 0);
    // A restructuring of the chart in the head RUZ renames the accounts of a
    // closed period's postings, and moves nothing else there.
    const QString rename = QStringLiteral("UPDATE BUHPROV SET Deb = '201.1' WHERE KeyProv = 2");
    EXPECT_TRUE(Outcome(rename).startsWith(closed + QStringLiteral("10.03")));
    SetBranch(QStringLiteral("RUZ"), QStringLiteral("Город"));
    EXPECT_EQ(Outcome(rename), QStringLiteral("done"));
    EXPECT_TRUE(Outcome(QStringLiteral("UPDATE BUHPROV SET Deb = '201.1', SumPrv = 2 WHERE KeyProv = 2"))
                    .startsWith(closed + QStringLiteral("10.03")));
    SetBranch(QStringLiteral("RUZ"), QStringLiteral("Дзержин."));
    EXPECT_EQ(super
                  .Exec(QStringLiteral("SELECT string_agg(KeyProv || ':' || DateReg::date || ':' || Reg, ','"
                                       " ORDER BY KeyProv) FROM BUHPROV"))
                  .TextAt(0, 0),
              QStringLiteral("1:2024-04-01:5,2:2024-03-10:5,3:2024-04-02:0"));

    // The budget's period closed to February: March's posting is changed again.
    admin->Exec(QStringLiteral("UPDATE BuhSrcFin SET DateClose = '2024-02-29' WHERE Id = 1"));
    EXPECT_EQ(Outcome(QStringLiteral("UPDATE BUHPROV SET SumPrv = 1 WHERE KeyProv = 2")), QStringLiteral("done"));
    EXPECT_EQ(Try(*admin, insert.arg(4).arg(QStringLiteral("2024-02-01")).arg(1).arg(0)), std::nullopt);
}

// A statement of many postings is refused on the first of them, in its
// order, that lies in a closed period (10.03 before 20.03, an open one
// before both), and leaves every one of them as it was.
TEST_F(AccountBooks, many_postings_at_once_are_refused_on_their_first_in_a_closed_period)
{
    const QString closed = QStringLiteral("42501: Дата регистрации проводки %1 в закрытом периоде бюджета (закрыт"
                                          " по 31.03.2024)");
    const QString rows = QStringLiteral(
        "(%1, 'ПЛАН', '2024-04-01', '201', '401', 1, 5, 5, 5, 100), (%2, 'ПЛАН', '2024-03-10', '201', '401', 1, 5, 5,"
        " 5, 100), (%3, 'ПЛАН', '2024-03-20', '201', '401', 1, 5, 5, 5, 100)");
    const QString insert =
        QStringLiteral("INSERT INTO BUHPROV (KeyProv, Plan_Id, DateReg, Deb, Cre, BudCode, Reg, DebReg, CreReg, SumPrv)"
                       " VALUES ");
    EXPECT_EQ(Outcome(insert + rows.arg(1).arg(2).arg(3)), closed.arg(QStringLiteral("10.03.2024")));
    super.Exec(insert + rows.arg(1).arg(2).arg(3));
    EXPECT_EQ(Outcome(QStringLiteral("DELETE FROM BUHPROV WHERE KeyProv IN (1, 2, 3)")),
              closed.arg(QStringLiteral("10.03.2024")));
    EXPECT_EQ(Outcome(QStringLiteral("DELETE FROM BUHPROV WHERE KeyProv IN (3, 1)")),
              closed.arg(QStringLiteral("20.03.2024")));
    EXPECT_EQ(
        super.Exec(QStringLiteral("SELECT string_agg(KeyProv::text, ',' ORDER BY KeyProv) FROM BUHPROV")).TextAt(0, 0),
        QStringLiteral("1,2,3"));
    EXPECT_EQ(clerk->Exec(QStringLiteral("DELETE FROM BUHPROV WHERE KeyProv = 1")).RowsAffected(), 1);
    // What the administrators remove goes whatever its period.
    EXPECT_EQ(admin->Exec(QStringLiteral("DELETE FROM BUHPROV WHERE KeyProv IN (2, 3)")).RowsAffected(), 2);
    EXPECT_EQ(super.Exec(QStringLiteral("SELECT COUNT(*) FROM BUHPROV")).TextAt(0, 0), QStringLiteral("0"));
}

} // namespace
