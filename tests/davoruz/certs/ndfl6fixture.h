#pragma once

#include "davoruz/certs/ndfl6calc.h"
#include "tests/davoruz/certs/certfixture.h"

// The payroll of February 2026 as the return reads it: income code 101 in
// the basic incomes, deduction code 601 in the standard deductions, income
// tax code 540; two places of branches 5 and 7; three payroll accounts, of
// which 1 and 3 are different persons sharing a MainCode. Employee 1 got
// 30000 of income, 1400 of deduction and 3900 of tax, closed by sheet
// "7" of place 1 that one payment order of 10.02 paid.
class Ndfl6DatabaseTest : public CertDatabaseTest {
protected:
    void SetUp() override
    {
        CertDatabaseTest::SetUp();
        income_ = AddType(0, QStringLiteral("2000b"), 101);
        deduction_ = AddType(2, QStringLiteral("126b"), 601);
        tax_ = AddType(4, QStringLiteral("НДФЛ"), 540);
        AddMember(GroupKey(QStringLiteral("SovIncSums")), income_);
        AddMember(GroupKey(QStringLiteral("StDeduct__")), deduction_);
        Exec(QStringLiteral(
            "INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg) VALUES (1, '01', 'Школа', 5), (2, '02', 'Сад', 7);"
            "INSERT INTO ZpEmp (KeyEmp, MainSpr, MainCode, TabNum, Fio, Place) OVERRIDING SYSTEM VALUE VALUES"
            " (1, 1, 10, '101', 'Иванов Иван Иванович', 1), (2, 1, 11, '102', 'Петров Петр Петрович', 1),"
            " (3, 2, 10, '103', 'Сидоров Сидор Сидорович', 2);"
            "SELECT setval(pg_get_serial_sequence('zpemp', 'keyemp'), 10);"));
        AddRez(1, 2, 101, "30000");
        AddRez(1, 2, 601, "1400");
        AddRez(1, 2, 540, "3900");
        sheet_ = AddSheet(2, 1, QStringLiteral("7"));
        AddOrder(sheet_, QStringLiteral("2026-02-10"));
        Exec(QStringLiteral(
                 "INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES (1, DATE '2026-02-01', 1, %1)")
                 .arg(sheet_));
    }
    void AddRez(int emp, int month, int code, const char* sum, int place = 1, int clc = 1, int repMonth = 0)
    {
        Exec(QStringLiteral("INSERT INTO ZpRez (EmpCode, CalcMY, RepMY, ClcID, NuCode, Rez, Place)"
                            " VALUES (%1, make_date(2026,%2,1), make_date(2026,%6,1), %5, %3, %4, %7)")
                 .arg(emp)
                 .arg(month)
                 .arg(code)
                 .arg(QString::fromLatin1(sum))
                 .arg(clc)
                 .arg(repMonth ? repMonth : month)
                 .arg(place));
    }
    int AddSheet(int month, int place, const QString& number, int clc = 1)
    {
        return Int(QStringLiteral("INSERT INTO LSHPVed (VedNum, VedDate, VedPer, ClcID, Place)"
                                  " VALUES (%1, make_date(2026,%2,9), make_date(2026,%2,1), %3, %4) RETURNING VedKey")
                       .arg(SqlQuoteStr(number))
                       .arg(month)
                       .arg(clc)
                       .arg(place));
    }
    void AddOrder(int sheet, const QString& date)
    {
        Exec(QStringLiteral("INSERT INTO LSLPlp (VedCode, Plp, DatePlp) VALUES (%1, '15', DATE %2)")
                 .arg(sheet)
                 .arg(SqlQuoteStr(date)));
    }
    // "Id Korr Cnt SumDox SumDed SumTax DateSend" of the month's records, by
    // Korr and branch (two branches' records share their Korr).
    QString Records(int month = 2)
    {
        return Scalar(
            QStringLiteral("SELECT string_agg(concat_ws(' ', ID, Korr, Cnt, SumDox::numeric(19,2),"
                           " SumDed::numeric(19,2), SumTax::numeric(19,2), DateSend), '; ' ORDER BY Korr, Reg)"
                           " FROM IncNdfl6 WHERE CalcMY=make_date(2026,%1,1)")
                .arg(month));
    }
    // "VedCode DateDox DateUd DatePer SumDox SumTax" of a record's lines.
    QString Lines(int id)
    {
        return Scalar(QStringLiteral("SELECT string_agg(concat_ws(' ', VedCode, to_char(DateDox,'DD.MM'),"
                                     " to_char(DateUd,'DD.MM'), to_char(DatePer,'DD.MM'), SumDox::numeric(19,2),"
                                     " SumTax::numeric(19,2)), '; ' ORDER BY ID) FROM IncNdfl6Lst WHERE HdrCode=%1")
                          .arg(id));
    }

    int income_ = 0, deduction_ = 0, tax_ = 0, sheet_ = 0;
};
