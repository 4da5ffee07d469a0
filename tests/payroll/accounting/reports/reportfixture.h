#pragma once

#include "payroll/accounting/reports/accreportframe.h"
#include "payroll/refs/coubranches.h"
#include "tests/payroll/accounting/buhfixture.h"
#include "tests/payroll/accounting/reports/reportperiod.h"

#include <functional>

// The accounts and postings that show the faults the reports must not have:
// a transfer between two sub-accounts of 101, a posting whose correspondent
// stands in another RUZ than the base account (and one the other way
// round), a posting of no budget, and the group "Г1" holding both 101 and
// its sub-account 101.1 on a chart of the 2011 kind.
//
// February 2024, budget 1, RUZ of the debit and credit side in brackets:
//   before: 10.01 Дт 101.1 [5] Кт 302.11.1 [5]      1 000,00
//   A 05.02 Дт 101.1 [5] Кт 302.11.1 [7] К1/211   1 234 567,89
//   B 10.02 Дт 101.2 [5] Кт 101.1 [5]                   500,00
//   C 12.02 Дт 101.1 [7] Кт 302.11.1 [5]                 77,77
//   D 15.02 Дт 401.20 [7] Кт 101.2 [5]                  100,50
//   E 20.02 Дт 101.1 [5] Кт 302.11.2 [0] К2               0,01
//   F 25.02 Дт 101.1 Кт 302.11.1, budget 0 (counts nowhere) 200,00
// Writes the accounts and postings above through exec.
inline void FillReportFixture(const std::function<void(const QString&)>& exec)
{
    exec(QStringLiteral(
        "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, TypeBalance, TypeSaldo, SrcFin) VALUES"
        " ('ПЛАН','101','101','Основные средства',1,0,0,0), ('ПЛАН','101.1','1','Здания',0,0,0,1),"
        " ('ПЛАН','101.2','2','Машины',0,0,0,2), ('ПЛАН','302','302','Расчеты',1,1,0,0),"
        " ('ПЛАН','302.11','11','По оплате труда',1,1,0,0),"
        " ('ПЛАН','302.11.1','1','Зарплата',0,1,0,1), ('ПЛАН','302.11.2','2','Премии',0,1,0,1),"
        " ('ПЛАН','401','401','Результат',1,1,0,0), ('ПЛАН','401.20','20','Расходы',0,2,0,1);"
        "INSERT INTO BUHPROV (Plan_Id, DateReg, NumDoc, Comm, Deb, DebReg, Cre, CreReg, CreCBC, CreCOSGU,"
        " SumPrv, BudCode) VALUES"
        " ('ПЛАН','2024-01-10','0','Остаток','101.1',5,'302.11.1',5,NULL,NULL,1000,1),"
        " ('ПЛАН','2024-02-05','1','Поступление','101.1',5,'302.11.1',7,'К1','211',1234567.89,1),"
        " ('ПЛАН','2024-02-10','2','Перевод','101.2',5,'101.1',5,NULL,NULL,500,1),"
        " ('ПЛАН','2024-02-12','3','Другой RUZ','101.1',7,'302.11.1',5,NULL,NULL,77.77,1),"
        " ('ПЛАН','2024-02-15','4','Списание','401.20',7,'101.2',5,NULL,NULL,100.50,1),"
        " ('ПЛАН','2024-02-20','5','Копейка','101.1',5,'302.11.2',0,'К2',NULL,0.01,1),"
        " ('ПЛАН','2024-02-25','6','Без бюджета','101.1',5,'302.11.1',5,NULL,NULL,200,0);"
        "INSERT INTO BuhPlanCfg (Plan_Id, Kind) VALUES ('ПЛАН',2011);"
        "INSERT INTO BuhGrp (Plan_Id, Path, Name) VALUES ('ПЛАН','Г1','Основные');"
        "INSERT INTO BuhAccGrp (Plan_Id, Acc, Grp) VALUES ('ПЛАН','101','Г1'), ('ПЛАН','101.1','Г1');"
        "INSERT INTO LwReg (Id, Name) VALUES (5,'Центр'), (7,'Север') ON CONFLICT DO NOTHING"));
}

// February 2024 on the base account, all RUZ, all budgets.
inline TAccReportCond February(const QString& acc)
{
    return ChartPeriod(acc, TDateTime::FromDate(2024, 2, 1), TDateTime::FromDate(2024, 2, 29));
}

class ReportDatabaseTest : public BuhDatabaseTest {
protected:
    void SetUp() override
    {
        BuhDatabaseTest::SetUp();
        ResetAccReportContext();
        FillReportFixture([this](const QString& sql) { Exec(sql); });
        ReloadCouNames();
    }
    void TearDown() override
    {
        ResetCouNames();
        ResetAccReportContext();
        BuhDatabaseTest::TearDown();
    }
};
