#pragma once

// A clerk's login on the real server, with another user and an
// administrator, over places of three branches: what the server lets a
// login do through any SQL client.
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgerror.h"
#include "tests/support/refusal.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testrole.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

inline constexpr int kClerk = 51;
inline constexpr int kOther = 52;
inline constexpr int kAdmin = 53;

// A database with three places (branch 1, 5 and 101), an employee with a
// result and a task in each, a code with its formula; the clerk, another
// user and an administrator (a login of lw_admins, no superuser) listed as
// users; the clerk's current branch is given by his rights, as the
// administrator states it.
class ClerkOnServer : public ::testing::Test {
public:
    // The first column of every row of the statement's answer.
    static QStringList Column(PgConnection& c, const QString& sql)
    {
        const PgResult r = c.Exec(sql);
        QStringList values;
        for (int i = 0; i < r.RowCount(); ++i)
            values << r.TextAt(i, 0);
        return values;
    }

protected:
    TestDatabase db;
    PgConnection& super = db.Connection();
    TestRole clerkLogin{super, QStringLiteral("lwt_clerk")};
    TestRole otherLogin{super, QStringLiteral("lwt_other")};
    TestRole adminLogin{super, QStringLiteral("lwt_admin")};
    std::unique_ptr<PgConnection> clerk;
    std::unique_ptr<PgConnection> admin;

    void SetUp() override
    {
        super.Exec(QStringLiteral("GRANT lw_admins TO %1").arg(PgQuoteIdent(adminLogin.Name())));
        super.ExecParams(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, ShrName) VALUES"
                                        " ($1, $2, 'clerk'), ($3, $4, 'other'), ($5, $6, 'admin')"),
                         {kClerk, clerkLogin.Name(), kOther, otherLogin.Name(), kAdmin, adminLogin.Name()});
        super.Exec(QStringLiteral(
            // The city's right "RUZ" > "Текущий" is every database's.
            "INSERT INTO DefRights (Name, Path, Kind, IsGrp) VALUES ('Филиал', NULL, 0, 1);"
            "INSERT INTO DefRights (Name, Path, Kind, VarLst) VALUES ('Текущий', 'Филиал', 3, 'УВО;Бар');"
            "INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg, CalcMY) VALUES"
            " (1, '01', 'Центр', 1, '2024-03-01'), (5, '05', 'Дзержинка', 5, '2024-03-01'),"
            " (101, '101', 'Барабинск', 101, '2024-03-01');"
            "INSERT INTO ZpEmp (KeyEmp, TabNum, Place) VALUES (1, '1001', 1), (5, '5001', 5), (101, '10101', 101);"
            "INSERT INTO ZpRez (EmpCode, Place, NuCode, CalcMY, Rez) VALUES"
            " (1, 1, 100, '2024-03-01', 100), (5, 5, 100, '2024-03-01', 500), (101, 101, 100, '2024-03-01', 10100);"
            "INSERT INTO ZpZdn (EmpCode, Place, NuCode, CalcMY) VALUES"
            " (1, 1, 100, '2024-03-01'), (5, 5, 100, '2024-03-01'), (101, 101, 100, '2024-03-01');"
            "INSERT INTO ZpValPrz (DefCode, Spr, RecCode, NumVal) VALUES (3, 3, 1, 1), (3, 3, 5, 5), (3, 3, 101, 101);"
            "INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID) VALUES (1, '2024-03-01', 1), (5, '2024-03-01', 1);"
            "INSERT INTO ZpNu (Code, Name) VALUES (100, 'Оклад');"
            "INSERT INTO ZpFrms (NuCode, Body) VALUES (100, 'Оклад');"
            "INSERT INTO UsrSet (SprCode, AtrCode, UsrName, UsrCode) VALUES (229, 5, 'clerk', 51)"));
        SetBranch(QStringLiteral("RUZ"), QStringLiteral("Дзержин."));
        clerk = Connect(clerkLogin.Name());
        admin = Connect(adminLogin.Name());
    }

    std::unique_ptr<PgConnection> Connect(const QString& login)
    {
        auto c = std::make_unique<PgConnection>();
        PgParams p = db.Params();
        p[QStringLiteral("user")] = login;
        c->Open(p);
        return c;
    }
    // The administrator states the clerk's current branch in his rights.
    void SetBranch(const QString& group, const QString& value)
    {
        super.ExecParams(QStringLiteral("DELETE FROM UsrRights WHERE Usr = $1"
                                        " AND DefCode IN (SELECT RKey FROM DefRights WHERE Name = 'Текущий')"),
                         {kClerk});
        super.ExecParams(QStringLiteral("INSERT INTO UsrRights (DefCode, Usr, Value)"
                                        " SELECT RKey, $1, $2 FROM DefRights WHERE Name = 'Текущий' AND Path = $3"),
                         {kClerk, value, group});
    }
    // The administrator grants or takes away a payroll right of the clerk,
    // writing the rights table as the programs do.
    void SetRight(const QString& name, bool on)
    {
        SetRightValue(name, on ? QStringLiteral("Да") : QStringLiteral("Нет"));
    }
    void SetRightValue(const QString& name, const QString& value, int usr = kClerk)
    {
        admin->Exec(QStringLiteral("BEGIN"));
        admin->ExecParams(QStringLiteral("DELETE FROM UsrRights WHERE Usr = $1 AND DefCode IN"
                                         " (SELECT RKey FROM DefRights WHERE Path = 'Вагебук' AND Name = $2)"),
                          {usr, name});
        admin->ExecParams(
            QStringLiteral("INSERT INTO UsrRights (DefCode, Usr, Kind, Value)"
                           " SELECT RKey, $1, Kind, $3 FROM DefRights WHERE Path = 'Вагебук' AND Name = $2"),
            {usr, name, value});
        admin->Exec(QStringLiteral("COMMIT"));
    }
    // The administrator states a user's value of a right of any program.
    void SetRightOf(int usr, const QString& path, const QString& name, const QString& value)
    {
        super.ExecParams(QStringLiteral("DELETE FROM UsrRights WHERE Usr = $1 AND DefCode IN"
                                        " (SELECT RKey FROM DefRights WHERE Path = $2 AND Name = $3)"),
                         {usr, path, name});
        super.ExecParams(QStringLiteral("INSERT INTO UsrRights (DefCode, Usr, Kind, Value)"
                                        " SELECT RKey, $1, Kind, $4 FROM DefRights WHERE Path = $2 AND Name = $3"
                                        " AND COALESCE(IsGrp, 0) = 0"),
                         {usr, path, name, value});
    }
    // Runs the statement as the clerk and takes it back; the refusal's
    // SQLSTATE, or none when the server allowed it.
    static std::optional<QString> Try(PgConnection& c, const QString& sql) { return RefusalOf(c, sql); }
    // Runs the statement in the session's transaction as it stands: the
    // refusal as "SQLSTATE: message", empty when the server allowed it.
    static QString RefusalInSession(PgConnection& c, const QString& sql)
    {
        try {
            c.Exec(sql);
        } catch (const EPgError& e) {
            return e.SqlState() + QStringLiteral(": ") + e.Primary();
        }
        return QString();
    }
    QString Seen(const QString& sql) { return clerk->Exec(sql).ValueAt(0, 0).toString(); }
    // A refusal for want of a privilege that names the object refused (the
    // server's own words, in the language of its messages).
    static ::testing::AssertionResult RefusedOn(const std::optional<QString>& refusal, const QString& object)
    {
        if (refusal && refusal->startsWith(QStringLiteral("42501: ")) && refusal->contains(object))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << (refusal ? refusal->toStdString() : std::string("done"));
    }
};
