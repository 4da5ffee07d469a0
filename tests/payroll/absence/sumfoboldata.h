#pragma once

#include "payroll/absence/sumfobol.h"
#include "tests/payroll/work/taskdata.h"

// The earnings of person 100 (cards 1, the main card, and 2) for the
// certificates of average earnings of March 2024, years 2022 and 2023, over
// the tasks of taskdata.h:
//   card 1, 101 "Оклад": 60000 + 40000 in 2022, 120000.50 in 2023;
//   card 2, 101: 30000 in 2023; 102 "Премия": 5000 in 2022;
//   left out: 103 (in summation list 1), 999 of category 77, 11111 of 2021,
//   another person's 55555;
//   deductions 601 "Профвзносы": 1000 in 2022, 200.25 in 2023;
//   sick-leave code 400 (in summation list 2): task 301 from 20.12.2022 to
//   10.01.2023; left out task 302 of the child calculation 3 and task 304 of
//   category 78; task 303 of 500 "Отпуск" is not in the list.
// Characteristics: 50 the maximum base (1000000 then 1032000 in 2022,
// 1917000 in 2023), 61 and 62 the two averages.
class SumFoBolDataTest : public TaskDataTest {
protected:
    void SetUp() override
    {
        TaskDataTest::SetUp();
        Exec(QStringLiteral(
            "UPDATE ZpEmp SET FlgMain=1 WHERE KeyEmp=1;"
            "INSERT INTO ZpNu(Code, NuType, Name, Prz, ZdFmt) VALUES (400, 1, 'Больничный', 0, 17),"
            " (601, 2, 'Профвзносы', 0, 0);"
            "INSERT INTO ZpSLst(ID, Shifr, Codes) VALUES (1, 'БЛ', '103'), (2, 'НЕРАБ', '400, 401');"
            "INSERT INTO ZpRez(NuCode, EmpCode, CalcMY, RepMY, ClcID, Rez, Kat) VALUES"
            " (101, 1, DATE '2022-05-01', DATE '2022-05-01', 1, 60000, 12),"
            " (101, 1, DATE '2022-06-01', DATE '2022-06-01', 1, 40000, NULL),"
            " (101, 1, DATE '2023-01-01', DATE '2023-01-01', 1, 120000.50, 12),"
            " (101, 2, DATE '2023-02-01', DATE '2023-02-01', 1, 30000, 12),"
            " (102, 2, DATE '2022-07-01', DATE '2022-07-01', 1, 5000, 12),"
            " (103, 1, DATE '2022-07-01', DATE '2022-07-01', 1, 7777, 12),"
            " (101, 1, DATE '2022-08-01', DATE '2022-08-01', 1, 999, 77),"
            " (101, 1, DATE '2021-08-01', DATE '2021-08-01', 1, 11111, 12),"
            " (101, 6, DATE '2022-08-01', DATE '2022-08-01', 1, 55555, 12),"
            " (601, 1, DATE '2022-09-01', DATE '2022-09-01', 1, 1000, 12),"
            " (601, 1, DATE '2023-09-01', DATE '2023-09-01', 1, 200.25, 12);"
            "INSERT INTO ZpZdn(KeyZdn, EmpCode, NuCode, CalcMY, RepMY, ClcID, BegDate, EndDate, Place, Kat) VALUES"
            " (301, 1, 400, DATE '2023-01-01', DATE '2023-01-01', 1, DATE '2022-12-20', DATE '2023-01-10', 1, 12),"
            " (302, 1, 400, DATE '2022-03-01', DATE '2022-03-01', 3, DATE '2022-03-01', DATE '2022-03-05', 1, 12),"
            " (303, 1, 500, DATE '2022-04-01', DATE '2022-04-01', 1, DATE '2022-04-01', DATE '2022-04-05', 1, 12),"
            " (304, 2, 400, DATE '2022-04-01', DATE '2022-04-01', 1, DATE '2022-04-01', DATE '2022-04-05', 1, 78);"
            "INSERT INTO ZpDefPrz(ID, Shifr, Name, Spr, Fmt) VALUES (50, 'МАКСБАЗА', 'Предельная база', 1, 0),"
            " (61, 'СРДН', 'Среднедневной', 3, 0), (62, 'СРДНД', 'Среднедневной по материнству', 3, 0);"
            "INSERT INTO ZpValPrz(DefCode, Spr, RecCode, NumVal, BegDate) VALUES"
            " (50, 1, 0, 1000000, DATE '2022-01-01'), (50, 1, 0, 1032000, DATE '2022-06-01'),"
            " (50, 1, 0, 1917000, DATE '2023-01-01')"));
    }

    static TSumFoBolRoles Roles()
    {
        TSumFoBolRoles roles;
        roles.MaxSumFoBol = 50;
        roles.SListBol = 1;
        roles.ListNerabDeti = 2;
        roles.MidDaySum = 61;
        roles.MidDaySumDeti = 62;
        roles.KatV_S = 77;
        roles.KatMlN_S = 78;
        roles.Deduct = {601};
        return roles;
    }
    static TSumFoBolHdr Hdr()
    {
        TSumFoBolHdr hdr;
        hdr.MainSpr = 3;
        hdr.MainCode = 100;
        hdr.Year1 = 2022;
        hdr.Year2 = 2023;
        hdr.MSum1 = Currency::FromInt(1032000);
        hdr.MSum2 = Currency::FromInt(1917000);
        return hdr;
    }
};
