/*
 * Extends the certificate fixture with payroll data for the tests of settings, tasks and the
 * configuration window. SetUp leaves one incoming certificate in doc_, and the helpers add its
 * lines, the employee and the settings by plain SQL, so a test builds its state without calling
 * the code under test.
 */
#pragma once

#include "tests/davoruz/certs/certfixture.h"

// The certificate catalogue with two payroll codes (101 salary, 205
// deduction) and an incoming certificate of the fixture's card whose person
// is employee MainSpr 3 / MainCode 42 of the payroll, hired in 2026.
class DocSetDatabaseTest : public CertDatabaseTest {
protected:
    // The base set-up must run first, since the certificate refers to card_.
    void SetUp() override
    {
        CertDatabaseTest::SetUp();
        Exec(QStringLiteral("INSERT INTO ZpNu (Code, NuType, Name) VALUES (101, 1, 'Оклад'), (205, 2, 'Вычет')"));
        doc_ = AddIncomingDoc();
    }
    // The sums fit together: 50000 less a deduction of 1400 is 48600, and 13 percent of that is
    // 6318. The withheld 6300 differs on purpose, so a mix-up of the two taxes would show.
    int AddIncomingDoc()
    {
        return Int(QStringLiteral("INSERT INTO IncDocs (FlgDir, iYear, NumReg, CardCode, iFamily, iName, iPatronymic,"
                                  " BasicInc, BasicTaxBase, TaxCalc, Tax) VALUES (1, 2026, 1, %1, 'Петрова', 'Анна',"
                                  " 'Сергеевна', 50000, 48600, 6318, 6300) RETURNING DocKey")
                       .arg(card_));
    }
    // The date is given as year-month-day text. Podr to Bud get five different digits, so a
    // swapped column can be seen.
    int AddEmployee(const char* hired)
    {
        return Int(QStringLiteral("INSERT INTO ZpEmp (MainSpr, MainCode, BegDate, Podr, Kat, GrpCode, VidOpl, Bud)"
                                  " VALUES (3, 42, DATE '%1', 4, 5, 6, 7, 8) RETURNING KeyEmp")
                       .arg(QString::fromLatin1(hired)));
    }
    // Works on doc_ only. A code of 0 is stored as NULL, so a line can carry an income, a
    // deduction or both.
    void AddDocLine(int kind, int month, int incCode, const char* sum, int dedCode, const char* dedSum)
    {
        Exec(QStringLiteral("INSERT INTO IncDocLst (DocCode, Kind, iMonth, IncCode, LstSum, DedCode, DedSum)"
                            " VALUES (%1, %2, %3, NULLIF(%4,0), %5, NULLIF(%6,0), %7)")
                 .arg(doc_)
                 .arg(kind)
                 .arg(month)
                 .arg(incCode)
                 .arg(QString::fromLatin1(sum))
                 .arg(dedCode)
                 .arg(QString::fromLatin1(dedSum)));
    }
    void Setting(int nuCode, int incCode, int kind)
    {
        Exec(QStringLiteral("INSERT INTO IncDocSet (NuCode, IncCode, Kind) VALUES (%1, %2, %3)")
                 .arg(nuCode)
                 .arg(incCode)
                 .arg(kind));
    }
    // "code:sum@month" of the certificate's tasks, by month and code.
    QString Tasks()
    {
        // The month sorts before the code, so 205 of March stands ahead of 101 of April.
        return Scalar(QStringLiteral("SELECT string_agg(NuCode || ':' || pSum || '@' || EXTRACT(MONTH FROM CalcMY),"
                                     " ' ' ORDER BY CalcMY, NuCode) FROM ZpZdn WHERE Pac_Id=-11 AND PacItem=%1")
                          .arg(doc_));
    }

    // Set once by SetUp. A further call of AddIncomingDoc returns its key but does not change this
    // one.
    int doc_ = 0;
};
