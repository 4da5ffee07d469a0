#pragma once

#include <QString>

#include <functional>

// Employee 1 (Иванов), January and February 2024, with a December 2023
// result that another year owns:
//   101 salary (accrual)           Jan 10000, Feb 12003.85, Dec 2023 99999
//   150 aid (accrual, non-taxable) Feb 4000
//   160 bonus (accrual) in the list "with a minus"  Jan 1000
//   401 income besides the accruals                 Feb 100
//   301 standard deduction  Jan 1400, Feb 1400;  302 deduction before 2000 Feb 500
//   303 non-taxable before 2000 Jan 200;         201 tax withheld Jan 1118, Feb 1300
// Employee 2 (Петров): January 101 5000 and tax 650 (withheld as computed).
// Employee 3 (Сидорова): no results.
// Employee 4 (Орлов) belongs to place 2. The seven lists of "Отч_Налог"
// name the codes above.
inline void FillTaxYear(const std::function<void(const QString&)>& exec)
{
    exec(QStringLiteral(
        "INSERT INTO ZpNu (Code, NuType, Name) VALUES (101, 1, 'Оклад'), (150, 1, 'Матпомощь'), (160, 1, 'Премия'),"
        " (201, 2, 'НДФЛ'), (301, 5, 'Вычет'), (302, 5, 'Вычет до 2000'), (303, 5, 'Необлагаемые до 2000'),"
        " (401, 5, 'Доход');"
        "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place) VALUES (1, '1', 'Иванов', 1), (2, '2', 'Петров', 1),"
        " (3, '3', 'Сидорова', 1), (4, '4', 'Орлов', 2);"
        "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez) VALUES"
        " (1, 101, '2024-01-01', '2024-01-01', 10000), (1, 101, '2024-02-01', '2024-02-01', 12003.85),"
        " (1, 101, '2023-12-01', '2023-12-01', 99999), (1, 150, '2024-02-01', '2024-02-01', 4000),"
        " (1, 160, '2024-01-01', '2024-01-01', 1000), (1, 401, '2024-02-01', '2024-02-01', 100),"
        " (1, 301, '2024-01-01', '2024-01-01', 1400), (1, 301, '2024-02-01', '2024-02-01', 1400),"
        " (1, 302, '2024-02-01', '2024-02-01', 500), (1, 303, '2024-01-01', '2024-01-01', 200),"
        " (1, 201, '2024-01-01', '2024-01-01', 1118), (1, 201, '2024-02-01', '2024-02-01', 1300),"
        " (2, 101, '2024-01-01', '2024-01-01', 5000), (2, 201, '2024-01-01', '2024-01-01', 650),"
        " (4, 101, '2024-01-01', '2024-01-01', 7000);"
        "INSERT INTO ZpIniFile (Section, Name, Value) VALUES ('Отч_Налог', 'Отч_Доход', '401'),"
        " ('Отч_Налог', 'Отч_Доход_С_Минусом', '160'), ('Отч_Налог', 'Отч_Необлагаемые', '150'),"
        " ('Отч_Налог', 'Отч_Необлагаемые2000', '303'), ('Отч_Налог', 'Отч_Вычеты', ' 301 '),"
        " ('Отч_Налог', 'Отч_Вычеты2000', '302'), ('Отч_Налог', 'Отч_УдержанныыйНалог', '201')"));
}

// Counts the work tables of a tax report run left in any session.
inline QString TaxWorkTablesSql()
{
    return QStringLiteral("SELECT count(*) FROM pg_class WHERE relpersistence = 't'"
                          " AND relname IN ('rnu', 'rrep', 'rres', 'tmpemp')");
}
