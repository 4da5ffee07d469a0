/*
 * Checks SumListShifrRefusal against one stored list: a case gives the shifr to test, the shifr
 * that was loaded and the refusal expected, which is empty when the shifr is accepted.
 */
#include "payroll/defs/sumlistshifr.h"

#include "tests/payroll/paydatabase.h"

using SumListShifr = PayrollDatabaseTest;

TEST_F(SumListShifr, a_new_shifr_must_be_unique_a_list_name_and_no_task_parameter)
{
    Exec(QStringLiteral("INSERT INTO ZpSLst(Shifr,Name,Codes) VALUES ('ОТП','Отпускные','100')"));
    struct Case {
        const char* shifr;
        const char* loaded;
        const char* refusal;
    };
    // The stored ОТП also refuses отп, so case is ignored; the last row passes because the loaded
    // отп is that same list.
    const Case cases[] = {
        {"ОТП", "", "Уже есть список с таким шифром."},
        {"отп", "БОЛ", "Уже есть список с таким шифром."},
        {"ПД", "", "Шифр совпадает с именем параметра Н/У"},
        {"1СП", "", "Шифр не может начинаться с цифры и символа \"_\""},
        {"_СП", "", "Шифр не может начинаться с цифры и символа \"_\""},
        {"БОЛ", "", ""},
        {"ОТП", "отп", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SumListShifrRefusal(QString::fromUtf8(c.shifr), QString::fromUtf8(c.loaded)),
                  QString::fromUtf8(c.refusal))
            << c.shifr;
}
