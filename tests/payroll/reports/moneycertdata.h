#pragma once

#include "libmain/arm/virtualarm.h"
#include "libmain/db/lwquery.h"
#include "libmain/records/fldrec.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zpsections.h"
#include "payroll/refs/zptablerecs.h"
#include "tests/payroll/core/zpsectionsstart.h"
#include "tests/payroll/paydatabase.h"

#include <memory>

// Money certificates over the real server:
//   employee 1 "Иванов Иван Иванович" of place 1, dismissed on 15.12.2023;
//   employee 2 "Петрова Анна Сергеевна" of place 1, working.
// Characteristics by role (section "Prz"): Rank 11 (a rank of book 257),
// OKL 12, YMD 13 (length of service), NadbZaSlozhPrc 14, NadbJurPrc 15,
// NadbZaGosTainuPrc 16, DoplZaClassPrc 17; code role AgePrc = code 1014.
//   employee 1: rank 501 "Капитан" (user code 12) since 01.06.2023 by order
//   60 "12-к" of 01.06.2023; salary 20000 from 01.01.2023 and 25000 from
//   15.12.2023 (the day of dismissal: not read); service counted from
//   10.03.2010 by order 61 "7-л" of 05.01.2023; complexity 10 %;
//   employee 2: rank 502 "Майор" (user code 14), salary 30000 from 2024,
//   class 5 %.
// Grade table "ТЗВАНИЕ": version of 01.01.2023 gives 1000 for user codes
// 10..13 and 1500 for 14..20, the version of 01.01.2024 1100 and 1600;
// table "ДРУГАЯ" 9999 for all.
// Codes: 101 "Оклад", 102 "Премия", 103 "Подъемные" (accruals), 201
// "Налог", 202 "Профвзносы" (deductions), 1014 the service percentage.
// Results of March 2024, employee 1: 101 25000, 102 5000 + -5000 (sums to
// zero), 103 7000, 201 3250, 202 300, 1014 25; employee 2: 101 30000.
class MoneyCertData : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        TVirtualArm& arm = Workstation();
        arm.SetCurrent();
        StartZpSections(arm, database_);
        for (const auto& [role, def] : {std::pair{"Rank", 11},
                                        {"OKL", 12},
                                        {"YMD", 13},
                                        {"NadbZaSlozhPrc", 14},
                                        {"NadbJurPrc", 15},
                                        {"NadbZaGosTainuPrc", 16},
                                        {"DoplZaClassPrc", 17}})
            GetPrzSection()->FieldByName(QString::fromLatin1(role))->SetAsInteger(def);
        GetNUSection()->FieldByName(QStringLiteral("AgePrc"))->SetAsInteger(1014);
        saved = ZpCurrent();
        ZpCurrent().CurCalcMY = TDateTime::FromDate(2024, 3, 1);
        ZpCurrent().CurPlaceCode = 1;
        Exec(QStringLiteral(
            "INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg, CalcMY) VALUES (1, '01', 'Отдел', 5, '2024-03-01');"
            "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place, Podr, Bud, PostCode, BirthDay, EndDate, PersNum)"
            " OVERRIDING SYSTEM VALUE VALUES"
            " (1, '101', 'Иванов Иван Иванович', 1, 0, 0, 0, '1980-02-03', '2023-12-15', 'А-123'),"
            " (2, '102', 'Петрова Анна Сергеевна', 1, 0, 0, 0, '1990-07-08', NULL, 'Б-7');"
            "SELECT setval(pg_get_serial_sequence('zpemp', 'keyemp'), 10);"
            "INSERT INTO RefWithC (Code, UsrCode, Name, Type) VALUES (501, 12, 'Капитан', 'Rank'),"
            " (502, 14, 'Майор', 'Rank');"
            "INSERT INTO ZpDefPrz (ID, Shifr, Name, Spr, Fmt, SysNo, Prz) VALUES"
            " (11, 'ЗВ', 'Звание', 3, 5, 257, 0), (12, 'ОКЛ', 'Оклад', 3, 0, NULL, 0),"
            " (13, 'ВЫСЛ', 'Выслуга', 3, 4, NULL, 0), (14, 'СЛОЖ', 'Сложность', 3, 0, NULL, 0),"
            " (15, 'ЮР', 'Юристам', 3, 0, NULL, 0), (16, 'ГТ', 'Гостайна', 3, 0, NULL, 0),"
            " (17, 'КЛ', 'Классность', 3, 0, NULL, 0);"
            "INSERT INTO ZpDocs (ID, Kind, RegNum, RegDate) VALUES (60, 6, '12-к', '2023-06-01'),"
            " (61, 6, '7-л', '2023-01-05');"
            "INSERT INTO ZpValPrz (DefCode, Spr, RecCode, BegDate, IntVal, NumVal, DateVal, YMDDate, OrdCode) VALUES"
            " (11, 3, 1, '2023-06-01', 501, NULL, NULL, NULL, 60),"
            " (12, 3, 1, '2023-01-01', NULL, 20000, NULL, NULL, NULL),"
            " (12, 3, 1, '2023-12-15', NULL, 25000, NULL, NULL, NULL),"
            " (13, 3, 1, '2023-01-05', NULL, NULL, '2010-03-10', NULL, 61),"
            " (14, 3, 1, '2023-01-01', NULL, 10, NULL, NULL, NULL),"
            " (11, 3, 2, '2024-01-01', 502, NULL, NULL, NULL, NULL),"
            " (12, 3, 2, '2024-01-01', NULL, 30000, NULL, NULL, NULL),"
            " (17, 3, 2, '2024-01-01', NULL, 5, NULL, NULL, NULL);"
            "INSERT INTO ZPHTab (ID, Shifr, Name, InpDate) OVERRIDING SYSTEM VALUE VALUES"
            " (1, 'ТЗВАНИЕ', 'Доплата за звание', '2023-01-01'), (2, 'ТЗВАНИЕ', 'Доплата за звание', '2024-01-01'),"
            " (3, 'ДРУГАЯ', 'Другая', '2020-01-01');"
            "INSERT INTO ZPLTab (HdrCode, MinSum, MaxSum, FixSum) VALUES (1, 10, 13, 1000), (1, 14, 20, 1500),"
            " (2, 10, 13, 1100), (2, 14, 20, 1600), (3, 0, 100, 9999);"
            "INSERT INTO ZpNu (Code, NuType, Name, Prz) VALUES (101, 1, 'Оклад', 0), (102, 1, 'Премия', 0),"
            " (103, 1, 'Подъемные', 0), (201, 2, 'Налог', 0), (202, 2, 'Профвзносы', 0), (1014, 4, 'Выслуга %', 0);"
            "INSERT INTO ZpRez (NuCode, EmpCode, CalcMY, RepMY, ClcID, Rez) VALUES"
            " (101, 1, '2024-03-01', '2024-03-01', 1, 25000), (102, 1, '2024-03-01', '2024-03-01', 1, 5000),"
            " (102, 1, '2024-03-01', '2024-03-01', 1, -5000), (103, 1, '2024-03-01', '2024-03-01', 1, 7000),"
            " (201, 1, '2024-03-01', '2024-03-01', 1, 3250), (202, 1, '2024-03-01', '2024-03-01', 1, 300),"
            " (1014, 1, '2024-03-01', '2024-03-01', 1, 25), (101, 2, '2024-03-01', '2024-03-01', 1, 30000),"
            " (101, 1, '2024-02-01', '2024-02-01', 1, 99999);"));
    }
    void TearDown() override
    {
        ZpCurrent() = saved;
        PayrollDatabaseTest::TearDown();
    }

    // A certificate of the employee for March 2024 dated regDate
    // ("YYYY-MM-DD" or NULL); its key.
    int AddCert(int emp, const QString& regDate)
    {
        return Scalar(QStringLiteral("INSERT INTO ZpDenAttHdr (RegNum, RegDate, CalcMY, EmpCode) VALUES"
                                     " ('1', %1, '2024-03-01', %2) RETURNING Id")
                          .arg(regDate == QLatin1String("NULL") ? regDate : u'\'' + regDate + u'\'')
                          .arg(emp))
            .toInt();
    }
    // The certificate's record as a card reads it.
    std::unique_ptr<TZpDenAttHdrRec> Read(int id)
    {
        auto rec = std::make_unique<TZpDenAttHdrRec>(QStringLiteral("PayDb"));
        EXPECT_TRUE(rec->ReadByKey(id));
        return rec;
    }
    // "code=sum" of the certificate's lines by code.
    QString Lines(int id)
    {
        return Scalar(
            QStringLiteral("SELECT string_agg(NuCode || '=' || AllSum::numeric(19,2), ';' ORDER BY NuCode, Id)"
                           " FROM ZpDenAttLst WHERE HdrCode=%1")
                .arg(id));
    }

    // The workstation the sections start on, with the books the
    // certificates read (the codes, the ranks, the simple books) registered.
    virtual TVirtualArm& Workstation() = 0;

    TZpCurrentState saved;
};
