#pragma once

#include "tests/payroll/work/taskdata.h"

// The absences of February and March 2024 over the tasks of taskdata.h
// (current month March 2024, place 1 of branch 5):
//   sick-leave codes 400 "Больничный" and 401 "Больничный ФСС" counted on the
//   five-day calendar 2 (ZpBolSet), vacation code 500 "Отпуск" (ZpOtpSet);
//   code 450 "Дни б/л" holds the paid days; calculation method 1 "М1".
// Documents:
//   201 employee 1, code 400, 4..8 March, calculated: 1000.50 for February
//       and 500 for March, 5 paid days; paid by sheets 11 and 12 of March;
//   202 employee 6, code 401, never calculated;
//   203 employee 8, code 400, of February: 300;
//   204 employee 1, vacation 500, 10 days: 2000;
//   205 employee 1, code 400, of January (before the default period).
class AbsenceDataTest : public TaskDataTest {
protected:
    void SetUp() override
    {
        TaskDataTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO ZpNu(Code, NuType, Name, Prz, ZdFmt) VALUES (400, 1, 'Больничный', 0, 17),"
            " (401, 1, 'Больничный ФСС', 0, 17), (450, 4, 'Дни б/л', 0, 0);"
            "INSERT INTO ZpBolSet(NuCode, Clnd) VALUES (400, 2), (401, 2);"
            "INSERT INTO RefWithC(Code, UsrCode, Name, Shifr, Type) VALUES (1, 1, 'Метод 1', 'М1', 'cMet');"
            "INSERT INTO ZpZdn(KeyZdn, EmpCode, NuCode, CalcMY, RepMY, ClcID, BegDate, EndDate, pPrc, PrcPost,"
            " pDays, Place, ZdPrz, Calced, GrpZdn) VALUES"
            " (201, 1, 400, DATE '2024-03-01', DATE '2024-03-01', 1, DATE '2024-03-04', DATE '2024-03-08', 100, 1,"
            "  5, 1, 0, 0, 0),"
            " (202, 6, 401, DATE '2024-03-01', DATE '2024-03-01', 1, DATE '2024-03-11', DATE '2024-03-12', 60, 1,"
            "  2, 1, 0, 0, 201),"
            " (203, 8, 400, DATE '2024-02-01', DATE '2024-02-01', 1, DATE '2024-02-05', DATE '2024-02-06', 100, 1,"
            "  2, 1, 0, 1, 0),"
            " (204, 1, 500, DATE '2024-03-01', DATE '2024-03-01', 1, DATE '2024-03-11', DATE '2024-03-22', 0, 0,"
            "  10, 1, 4, 0, 0),"
            " (205, 1, 400, DATE '2024-01-01', DATE '2024-01-01', 1, DATE '2024-01-09', DATE '2024-01-10', 100, 1,"
            "  2, 1, 0, 0, 0);"
            "UPDATE ZpZdn SET Podr=11, Kat=12, GrpCode=13 WHERE KeyZdn BETWEEN 201 AND 205;"
            "INSERT INTO ZpRez(NuCode, EmpCode, CalcMY, RepMY, ClcID, Rez, ZdCode, Place) VALUES"
            " (400, 1, DATE '2024-03-01', DATE '2024-02-01', 1, 1000.50, 201, 1),"
            " (400, 1, DATE '2024-03-01', DATE '2024-03-01', 1, 500, 201, 1),"
            " (450, 1, DATE '2024-03-01', DATE '2024-03-01', 1, 5, 201, 1),"
            " (400, 8, DATE '2024-02-01', DATE '2024-02-01', 1, 300, 203, 1),"
            " (500, 1, DATE '2024-03-01', DATE '2024-03-01', 1, 2000, 204, 1);"
            "INSERT INTO LSHPVed(VedKey, VedNum, VedDate, VedPer, ClcID) VALUES"
            " (11, '7', DATE '2024-03-25', DATE '2024-03-01', 1), (12, '8а', DATE '2024-03-28', DATE '2024-03-01', 1);"
            "INSERT INTO LSLPVed(VedCode, EmpCode) VALUES (11, 1), (12, 1);"));
    }
};
