#pragma once

#include "payroll/accounting/reports/accreportframe.h"
#include "payroll/refs/coubranches.h"
#include "tests/payroll/accounting/buhfixture.h"

#include <functional>

// The first quarter of 2024 of an office whose budget-use analysis shows
// what it must: budget 1, КБК and КОСГУ on the side named first.
//   К1/211  cash 1 000 (Кт 304.05), restored 100 (Дт 304.05), accrued
//           1 000 (Дт 401.20); cash balance 10 stored on 01.12.2023 and
//           40 received on 15.12.2023; linked with 225 in the settings
//   К1/225  cash 100, accrued 200
//   К2/212  cash 500, accrued 500; the pair's account 302.11 owes 70 of
//           КБК К2 since 10.12.2023: the control sum is zero
//   К3/213  cash 300, kept out of the total
//   К4/214  an ended КБК: accrued 50 and taken back
//   К5/215  an ended КБК with a posting of nothing
inline void FillAnIspBudFixture(const std::function<void(const QString&)>& exec)
{
    exec(QStringLiteral(
        "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, TypeBalance, TypeSaldo, SrcFin) VALUES"
        " ('ПЛАН','304.05','05','Расчеты по платежам',0,2,1,1), ('ПЛАН','304.04','04','Внутренние расчеты',0,2,1,1),"
        " ('ПЛАН','201.34','34','Касса',0,0,0,1), ('ПЛАН','401.20','20','Расходы',0,2,1,1),"
        " ('ПЛАН','302.11','11','Оплата труда',0,1,0,1), ('ПЛАН','106.11','11','Вложения',0,0,0,1),"
        " ('ПЛАН','401.10','10','Доходы',0,2,1,1);"
        "INSERT INTO BuhSetAnIspBud (Plan_Id, Acc304_05, Acc304_04, Acc201_34, Acc40101, Acc106, SpisAcc_999)"
        " VALUES ('ПЛАН','304.05','304.04','201.34','401.20','106.11','401.10');"
        "INSERT INTO BuhSetCbcAcc (Plan_Id, CBC, Cosgu, Acc, CosGuStr, NotIt) VALUES"
        " ('ПЛАН','К1','211',NULL,'211,225',0), ('ПЛАН','К2','212','302.11',NULL,0),"
        " ('ПЛАН','К3','213',NULL,NULL,1);"
        "INSERT INTO CBCRef (Shifr, Name, EndDate) VALUES ('К4','Закрыт','2023-12-31'), ('К5','Закрыт','2023-12-31');"
        "INSERT INTO buhost (Plan_Id, Path, DateClose, CBC, COSGU, BudCode, DebBeg, CreBeg) VALUES"
        " ('ПЛАН','201.34','2023-12-01','К1','211',1,10,0);"
        "INSERT INTO BUHPROV (Plan_Id, DateReg, NumDoc, Deb, DebCBC, DebCOSGU, Cre, CreCBC, CreCOSGU, SumPrv,"
        " BudCode) VALUES"
        " ('ПЛАН','2023-12-10','0','401.20','К2','212','302.11','К2','212',70,1),"
        " ('ПЛАН','2023-12-15','0','201.34','К1','211','401.10',NULL,NULL,40,1),"
        " ('ПЛАН','2024-01-10','1','302.11','К1','211','304.05','К1','211',1000,1),"
        " ('ПЛАН','2024-01-11','2','401.20','К1','211','302.11','К1','211',1000,1),"
        " ('ПЛАН','2024-01-12','3','304.05','К1','211','302.11','К1','211',100,1),"
        " ('ПЛАН','2024-02-01','4','302.11','К1','225','304.05','К1','225',100,1),"
        " ('ПЛАН','2024-02-02','5','401.20','К1','225','302.11','К1','225',200,1),"
        " ('ПЛАН','2024-02-10','6','302.11','К2','212','304.05','К2','212',500,1),"
        " ('ПЛАН','2024-02-11','7','401.20','К2','212','302.11','К2','212',500,1),"
        " ('ПЛАН','2024-03-01','8','302.11','К3','213','304.05','К3','213',300,1),"
        " ('ПЛАН','2024-03-02','9','401.20','К4','214','302.11','К4','214',50,1),"
        " ('ПЛАН','2024-03-03','10','302.11','К4','214','401.20','К4','214',50,1),"
        " ('ПЛАН','2024-03-04','11','401.20','К5','215','302.11','К5','215',0,1)"));
}

// The first quarter of 2024, budget sources only, budget 1.
inline TAccReportCond FirstQuarter2024()
{
    TAccReportCond cond;
    cond.DateBeg = TDateTime::FromDate(2024, 1, 1);
    cond.DateEnd = TDateTime::FromDate(2024, 3, 31);
    cond.SrcFin = {1};
    cond.BudCode = 1;
    cond.Plan = QStringLiteral("ПЛАН");
    return cond;
}
