#pragma once

#include "payroll/calc/zpcalculator.h"
#include "tests/payroll/calc/calculatorfixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A calculator over the fixture's codes with a code 500 last in the order
// whose formula a test sets: Evaluate runs it with the value under test
// plus 1000, so that a value of 0 still leaves a result to read.
class CalcProbeFixture : public CalculatorFixture {
protected:
    void SetUp() override
    {
        CalculatorFixture::SetUp();
        admin.ExecBatch(QStringLiteral("INSERT INTO ZpNu(Code,NuType,Name,cRound) VALUES(500,4,'Проба',4);"
                                       "INSERT INTO ZpRange(Num,RzCode,ZdCodes) VALUES(4,500,'');"
                                       "INSERT INTO ZpFrms(NuCode,Body) VALUES(500,'НАЧАЛО РЕЗ = 0; КОНЕЦ');"));
        calc = std::make_unique<TZpCalculator>();
        calc->CalcMonth = March;
        calc->Place = 1;
    }
    void TearDown() override
    {
        calc.reset();
        CalculatorFixture::TearDown();
    }
    // The value of code 500 less 1000 after a run of the employee in March.
    double Evaluate(const QString& value, int emp = 7)
    {
        Formula(500, QStringLiteral("НАЧАЛО РЕЗ = 1000 + (%1); КОНЕЦ").arg(value));
        calc->Messages.Clear();
        calc->CalcEmployees({emp}, 1);
        return admin
                   .Exec(QStringLiteral("SELECT COALESCE(SUM(Rez),0) FROM ZpRez WHERE EmpCode=%1 AND NuCode=500"
                                        " AND CalcMY='2024-03-01'")
                             .arg(emp))
                   .TextAt(0, 0)
                   .toDouble()
               - 1000;
    }
    QString Listing() const { return calc->Messages.Items().join(u'\n'); }

    struct ValueCase {
        QString value;
        double expected;
    };
    // Each value gives the number expected, without a message.
    void ExpectValues(const std::vector<ValueCase>& cases)
    {
        for (const ValueCase& c : cases) {
            SCOPED_TRACE(c.value.toStdString());
            EXPECT_NEAR(Evaluate(c.value), c.expected, 1e-9) << Listing().toStdString();
            EXPECT_TRUE(calc->Messages.Items().isEmpty()) << Listing().toStdString();
        }
    }
    static QString Day(TDateTime d) { return QString::number(d.Value(), 'f', 0); }

    std::unique_ptr<TZpCalculator> calc;
};
