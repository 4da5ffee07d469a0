#pragma once

#include "tests/payroll/work/taskdata.h"

// Employee 1's results of 2024 for the card certificate:
//   January: twelve accrual codes 2001 … 2012 of 1 … 12 (the twelfth beyond
//   the eleven named columns), the deduction 3001 of 5, code 1008 of 100
//   and 7020 of 30 in calculation 77 (shifr '01'), 1008 of 1000 in
//   calculation 78 (shifr '02'); February nothing; July 2001 of 7.
// Pay-slip totals: role 0 of 2001 and 2002, role 1 of 3001, role 4 of 2003.
// Characteristics: "Оклад (тариф)" 15000 from 2023, 20000 set by order 900
// (№ "17-к" of 01.03.2024); "Количество иждивенцев" 2; a vacation task of
// code 500 (14 days in June) and a transfer of code 300 to "Петрова".
class CardCertDataTest : public TaskDataTest {
protected:
    void SetUp() override
    {
        TaskDataTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO ZpNu(Code, NuType, Name, Prz, ZdFmt) SELECT 2000 + g, 1, 'Начисление ' || g, 0, 0"
            " FROM generate_series(1, 12) g;"
            "INSERT INTO ZpNu(Code, NuType, Name, Prz, ZdFmt) VALUES (3001, 2, 'Налог', 0, 0),"
            " (1008, 5, 'Плюс', 0, 0), (7020, 5, 'Минус', 0, 0);"
            "INSERT INTO ZpCalcs(ID, Shifr, Name) VALUES (77, '01', 'Основной'), (78, '02', 'Дополнительный');"
            "INSERT INTO ZpRez(NuCode, EmpCode, CalcMY, RepMY, ClcID, Rez) SELECT 2000 + g, 1, DATE '2024-01-01',"
            " DATE '2024-01-01', 77, g FROM generate_series(1, 12) g;"
            "INSERT INTO ZpRez(NuCode, EmpCode, CalcMY, RepMY, ClcID, Rez) VALUES"
            " (3001, 1, DATE '2024-01-01', DATE '2024-01-01', 77, 5),"
            " (1008, 1, DATE '2024-01-01', DATE '2024-01-01', 77, 100),"
            " (7020, 1, DATE '2024-01-01', DATE '2024-01-01', 77, 30),"
            " (1008, 1, DATE '2024-01-01', DATE '2024-01-01', 78, 1000),"
            " (2001, 1, DATE '2024-07-01', DATE '2024-07-01', 77, 7),"
            " (2001, 2, DATE '2024-01-01', DATE '2024-01-01', 77, 500);"
            "INSERT INTO zpRlSets(Kind, NuCode, hCode) VALUES (1, 0, 2001), (1, 0, 2002), (1, 1, 3001), (1, 4, 2003);"
            "INSERT INTO ZpDefPrz(ID, Shifr, Name, Spr, Fmt) VALUES (70, 'ОКЛАД', 'Оклад (тариф)', 3, 0),"
            " (71, 'ДЕТИ', 'Количество иждивенцев', 3, 0);"
            "INSERT INTO ZpDocs(ID, Kind, RegNum, RegDate, BegDate) VALUES (900, 2, '17-к', DATE '2024-03-01',"
            " DATE '2024-03-01');"
            "INSERT INTO ZpValPrz(DefCode, Spr, RecCode, NumVal, BegDate, OrdCode) VALUES"
            " (70, 3, 1, 15000, DATE '2023-01-01', NULL), (70, 3, 1, 20000, DATE '2024-03-01', 900),"
            " (71, 3, 1, 2, DATE '2022-01-01', NULL);"
            "INSERT INTO ZpZdn(KeyZdn, EmpCode, NuCode, CalcMY, RepMY, ClcID, BegDate, EndDate, pDays, Place) VALUES"
            " (801, 1, 500, DATE '2024-06-01', DATE '2024-06-01', 77, DATE '2024-06-03', DATE '2024-06-16', 14, 1);"
            "INSERT INTO ZpCorr(KeyCorr, Name, MainSpr, MainCode) VALUES (55, 'Петрова', 2, NULL);"
            "INSERT INTO ZpZdn(KeyZdn, EmpCode, NuCode, CalcMY, RepMY, ClcID, BegDate, EndDate, pPrc, PayRec, Place)"
            " VALUES (802, 1, 300, DATE '2024-02-01', DATE '2024-02-01', 77, DATE '2024-02-01', DATE '2024-12-31', 25,"
            " 55, 1)"));
    }
};
