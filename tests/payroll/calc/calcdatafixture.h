/*
 * Gives the calculation tests a small consistent world: place 1, its month of March 2024, and a
 * reader set to the same month and calculation number. The helpers write rows through the admin
 * session with defaults that agree with those settings, so a test names only the fields it cares
 * about. Rows must be written before the reader reads them, and changes to the reader's Params
 * last until the test ends.
 */
#pragma once

#include "libmain/sqlmon/sqlmonitor.h"
#include "libmain/util/sqltext.h"
#include "payroll/calc/calcinputs.h"
#include "tests/libmain/db/twoconnections.h"
#include "tests/support/literals.h"

#include <QString>

// Two sessions on a fresh database holding the calculation's tables, with
// helpers that write employees, tasks and closed results.
class CalcDataFixture : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        // Place 1 is in March: a run holds the place's month.
        admin.Exec(QStringLiteral("INSERT INTO ZpPlace(KeyPlc,Name,CalcMY) VALUES(1,'Место 1','2024-03-01')"));
        reader.Params.CalcMonth = March;
        reader.Params.ClcID = 1;
    }

    // An employee card of place 1 (person = its own key unless given).
    void AddEmployee(int key, const QString& fio = QString(), int bud = 0, int mainCode = 0, TDateTime beg = {},
                     TDateTime end = {})
    {
        // Cards given the same nonzero mainCode belong to one person: keys 1 and 2 with mainCode
        // 100 are each other's other cards. With 0 the card stands alone under its own key.
        admin.Exec(QStringLiteral("INSERT INTO ZpEmp(KeyEmp,MainSpr,MainCode,TabNum,Fio,Place,Podr,Kat,GrpCode,"
                                  "VidOpl,Bud,Clndr,BegDate,EndDate) VALUES(%1,3,%2,'%1',%3,1,10,20,30,40,%4,1,%5,%6)")
                       .arg(key)
                       .arg(mainCode ? mainCode : key)
                       .arg(SqlStr(fio.isEmpty() ? QStringLiteral("Работник %1").arg(key) : fio))
                       .arg(bud)
                       .arg(SqlDate(beg), SqlDate(end)));
    }

    // Designated initializers must follow the order of these fields, so a new field in the middle
    // is fine but reordering breaks callers. A zero rep or calcMonth is written as March 2024, not
    // as an empty date.
    struct Task {
        int emp = 0;
        int code = 0;
        int clc = 1;
        TDateTime rep{};
        int calced = 0;
        double cSum = 0;
        double pSum = 0;
        int ord = 0;
        int bud = 0;
        TDateTime beg{};
        TDateTime end{};
        int zdPrz = 0;
        TDateTime calcMonth{};
    };
    int AddTask(const Task& t)
    {
        // The two halves of the statement are filled separately and then joined, so numbering
        // restarts: %1 is the employee in the first half and Bud in the second.
        const PgResult r = admin.Exec(
            QStringLiteral("INSERT INTO ZpZdn(EmpCode,NuCode,CalcMY,RepMY,ClcID,Calced,cSum,pSum,OrdCode,Bud,BegDate,"
                           "EndDate,ZdPrz,Place) VALUES(%1,%2,%3,%4,%5,%6,%7,%8,%9,")
                .arg(t.emp)
                .arg(t.code)
                .arg(SqlDate(t.calcMonth.IsZero() ? March : t.calcMonth), SqlDate(t.rep.IsZero() ? March : t.rep))
                .arg(t.clc)
                .arg(t.calced)
                .arg(SqlFloatExact(t.cSum), SqlFloatExact(t.pSum))
                .arg(t.ord)
            + QStringLiteral("%1,%2,%3,%4,1) RETURNING KeyZdn")
                  .arg(t.bud)
                  .arg(SqlDate(t.beg), SqlDate(t.end))
                  .arg(t.zdPrz));
        // The key the database gave the new row, from RETURNING.
        return r.ValueAt(0, 0).toInt();
    }

    // A result of a calculation closed by a payment sheet.
    void AddClosedResult(int emp, int code, TDateTime calcMY, TDateTime repMY, double rez, int clc = 1)
    {
        admin.Exec(QStringLiteral("INSERT INTO ZpRez(NuCode,EmpCode,CalcMY,RepMY,ClcID,Rez,Calced,ZdCode,Kat,GrpCode)"
                                  " VALUES(%1,%2,%3,%4,%5,%6,0,0,20,30)")
                       .arg(code)
                       .arg(emp)
                       .arg(SqlDate(calcMY), SqlDate(repMY))
                       .arg(clc)
                       .arg(SqlFloatExact(rez)));
        // This row with its VedCode is what closes the calculation; a ZpRez row alone is not read
        // as closed. Several results of one employee, month and clc share it: two codes for
        // February 2024 make two ZpRez rows and one row here, the second insert being skipped.
        admin.Exec(QStringLiteral("INSERT INTO ZpClcEmp(EmpCode,CalcMY,ClcID,VedCode) VALUES(%1,%2,%3,9)"
                                  " ON CONFLICT DO NOTHING")
                       .arg(emp)
                       .arg(SqlDate(calcMY))
                       .arg(clc));
    }

    // Reads the first cell only, so the query should return one number, as SELECT COUNT(*) does.
    int Count(const QString& sql) { return admin.Exec(sql).ValueAt(0, 0).toInt(); }

    const TDateTime March = D(2024, 3, 1);
    TCalcInputReader reader;
};
