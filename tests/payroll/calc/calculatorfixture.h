#pragma once

#include "payroll/calc/zpcalculator.h"
#include "payroll/calc/zpsysdata.h"
#include "payroll/core/nuparamlist.h"
#include "tests/payroll/calc/calcdatafixture.h"

#include <memory>

// Codes 100 "Оклад", 200 "Налог" (rounded to roubles) and 300 "К выдаче"
// in that order with one formula each, a calendar 1, and the helpers that
// read what a run wrote.
class CalculatorFixture : public CalcDataFixture {
protected:
    void SetUp() override
    {
        CalcDataFixture::SetUp();
        admin.ExecBatch(QStringLiteral(
            "INSERT INTO ZpHClnd(ID,Shifr,Name) VALUES(1,'П','Пятидневка');"
            "INSERT INTO ZpNu(Code,NuType,Name,cRound) VALUES(100,1,'Оклад',2),(200,2,'Налог',0),(300,4,'К выдаче',2);"
            "INSERT INTO ZpRange(Num,RzCode,ZdCodes) VALUES(1,100,''),(2,200,''),(3,300,'');"
            "INSERT INTO ZpFrms(NuCode,Body) VALUES(100,'НАЧАЛО РЕЗ = ПС; КОНЕЦ'),"
            " (200,'НАЧАЛО РЕЗ = _100 * 0.13; КОНЕЦ'),(300,'НАЧАЛО РЕЗ = _100 - _200; КОНЕЦ');"));
    }
    void TearDown() override
    {
        FreeZpSysData();
        FreeNuParamList();
        CalcDataFixture::TearDown();
    }

    // The results of the employee: "code=amount" in code order.
    QStringList Results(int emp, int clc = 1)
    {
        QStringList out;
        const PgResult r = admin.Exec(QStringLiteral("SELECT NuCode, Rez FROM ZpRez WHERE EmpCode=%1 AND ClcID=%2"
                                                     " ORDER BY NuCode, Rez")
                                          .arg(emp)
                                          .arg(clc));
        for (int i = 0; i < r.RowCount(); ++i)
            out << QStringLiteral("%1=%2").arg(r.TextAt(i, 0), QString::number(r.TextAt(i, 1).toDouble(), 'f', 2));
        return out;
    }
    int Marks(int emp) { return Count(QStringLiteral("SELECT COUNT(*) FROM ZpClcEmp WHERE EmpCode=%1").arg(emp)); }
    void Formula(int code, const QString& body)
    {
        admin.Exec(QStringLiteral("UPDATE ZpFrms SET Body=%1 WHERE NuCode=%2").arg(SqlStr(body)).arg(code));
    }
    // Employees 7, 8 and 9 got 100, 200 and 300 of code 100 in February; the
    // batch formula (type 11) of code 100, РЕЗ = the sum of the month before
    // plus extra, is written for category 20 only, and employee 8 is of
    // category 21.
    void ThreeEmployeesForABatch(const QString& extra = QString())
    {
        for (int emp : {7, 8, 9}) {
            AddEmployee(emp);
            AddClosedResult(emp, 100, D(2024, 2, 1), D(2024, 2, 1), 100 * (emp - 6));
        }
        admin.Exec(QStringLiteral("UPDATE ZpEmp SET Kat=21 WHERE KeyEmp=8"));
        admin.Exec(QStringLiteral("INSERT INTO ZpFrms(NuCode,cType,Kat,Body) VALUES(100,11,20,%1)")
                       .arg(SqlStr(QStringLiteral("НАЧАЛО РЕЗ = СумПр(1,[100])%1; КОНЕЦ").arg(extra))));
    }
    // Employees 7, 8 and 9 with a salary of 100; employee 9 has long
    // formulas and results of an earlier run (77 of code 100).
    void ThreeEmployeesTheLastSlow()
    {
        admin.ExecBatch(QStringLiteral(
            "INSERT INTO ZpNu(Code,NuType,Name) VALUES(400,1,'Долгий');"
            "INSERT INTO ZpRange(Num,RzCode,ZdCodes) VALUES(4,400,'400');"
            "INSERT INTO ZpFrms(NuCode,Body) VALUES(400,'НАЧАЛО РЕЗ = 0; ПОВТОРИТЬ (900000) НАЧАЛО РЕЗ = РЕЗ + 1; "
            "КОНЕЦ КОНЕЦ');"
            "INSERT INTO ZpRez(NuCode,EmpCode,CalcMY,RepMY,ClcID,Rez) VALUES (100,9,'2024-03-01','2024-03-01',1,77);"
            "INSERT INTO ZpClcEmp(EmpCode,CalcMY,ClcID,VedCode) VALUES (9,'2024-03-01',1,0);"));
        for (int emp : {7, 8, 9}) {
            AddEmployee(emp);
            AddTask({.emp = emp, .code = 100, .pSum = 100});
        }
        for (int i = 0; i < 200; ++i)
            AddTask({.emp = 9, .code = 400, .ord = i});
    }
};
