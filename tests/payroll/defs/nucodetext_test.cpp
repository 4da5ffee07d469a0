/*
 * Covers the rules for code lists typed as text: parsing, the length limit, dropping codes that
 * may not be used, and the query behind the selection dialog. The first three work on plain values
 * and a dictionary built in memory, while the query runs against test tables. An allowed list and
 * a set of types can both restrict the codes, but the filter and the query combine them
 * differently.
 */
#include "payroll/defs/nucodetext.h"

#include "libmain/db/lwquery.h"
#include "payroll/calc/zpnulist.h"
#include "tests/payroll/paydatabase.h"

#include <gtest/gtest.h>

#include <gmock/gmock.h>

TEST(NuCodeText, a_code_field_reads_only_comma_lists_of_integers)
{
    struct Case {
        const char* text;
        bool ok;
        QList<int> codes;
    };
    // Empty or blank text is valid and means no codes. A list with one bad part is refused as a
    // whole: "1,abc" yields no codes, not even the 1.
    const Case cases[] = {
        {"", true, {}},     {"   ", true, {}},   {"100", true, {100}}, {"200, 100 ,150", true, {200, 100, 150}},
        {"1;2", false, {}}, {"1,,2", false, {}}, {"1,abc", false, {}}, {"1 2", false, {}},
    };
    for (const Case& c : cases) {
        // Prefilled so that the comparison proves the parser empties the list, on failure as well.
        QList<int> codes{999};
        EXPECT_EQ(ParseNuCodeText(QString::fromUtf8(c.text), codes), c.ok) << c.text;
        // Element by element: Qt compares two empty lists with memcmp of a
        // null pointer, which the sanitizer run refuses.
        EXPECT_THAT(codes, ::testing::ElementsAreArray(c.codes)) << c.text;
    }
    EXPECT_EQ(BadNuCodeTextMessage(QStringLiteral("1;2")),
              QStringLiteral("Неверно задан список: '1;2'. \r\nНужно перечислить коды через запятую."));
}

TEST(NuCodeText, a_selection_of_512_characters_or_more_is_refused)
{
    // The limit counts characters, not codes: 511 is the longest text accepted.
    EXPECT_TRUE(NuCodeTextLengthRefusal(QString(511, u'1')).isEmpty());
    EXPECT_EQ(NuCodeTextLengthRefusal(QString(512, u'1')),
              QStringLiteral("Слишком много кодов.\r\nРазбейте список на два."));
}

TEST(NuCodeText, codes_that_are_missing_or_not_allowed_are_dropped)
{
    TZpNuList dictionary;
    dictionary.AddCode(100, NuType::Accrual);
    dictionary.AddCode(200, NuType::Deduction);
    dictionary.AddCode(300, NuType::Transfer);
    dictionary.AddCode(400, NuType::Other);
    dictionary.AddCode(500, NuType::System);
    // Out of order on purpose, since the kept codes must follow the typed order. Code 999 is
    // missing from the dictionary and drops out in every case.
    const QList<int> typed{500, 100, 999, 200, 400, 300};
    struct Case {
        const char* what;
        const char* allowed;
        TNuTypeSet types;
        QList<int> kept;
    };
    // A set of 0 does not mean "nothing" but types 1 to 4, which leaves out the system code 500.
    // In the last case 200 and 500 stay although neither is an accrual, because a given list
    // replaces the type check.
    const Case cases[] = {
        {"no set: types 1 to 4", "", 0, {100, 200, 400, 300}},
        {"accruals only", "", NuTypeBit(NuType::Accrual), {100}},
        {"accruals and others", "", NuTypeBit(NuType::Accrual) | NuTypeBit(NuType::Other), {100, 400}},
        {"every type", "", AllNuTypes, {500, 100, 200, 400, 300}},
        {"an allowed list wins over the types", "200,500", NuTypeBit(NuType::Accrual), {500, 200}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RetainAllowedNuCodes(typed, dictionary, QString::fromUtf8(c.allowed), c.types), c.kept) << c.what;
}

using NuCodeSelectSqlTest = PayrollDatabaseTest;

TEST_F(NuCodeSelectSqlTest, the_dialog_lists_the_codes_of_the_types_and_the_allowed_list_in_code_order)
{
    Exec(QStringLiteral("INSERT INTO ZpNu(Code,NuType,Name) VALUES (300,3,'П'),(100,1,'Оклад'),(200,2,'Налог'),"
                        "(150,1,'Премия'),(500,5,'Сист'),(400,4,'Прочее')"));
    struct Case {
        const char* what;
        const char* allowed;
        TNuTypeSet types;
        QList<int> listed;
    };
    // Here the list and the types both apply: of "150,200" only 150 is an accrual, so 200 is left
    // out. RetainAllowedNuCodes would keep it.
    const Case cases[] = {
        {"no set", "", 0, {100, 150, 200, 300, 400}},
        {"every type", "", AllNuTypes, {100, 150, 200, 300, 400, 500}},
        {"accruals", "", NuTypeBit(NuType::Accrual), {100, 150}},
        {"accruals within a list", "150,200", NuTypeBit(NuType::Accrual), {150}},
    };
    for (const Case& c : cases) {
        TLwQuery query;
        query.SetSql(NuCodeSelectSql(QString::fromUtf8(c.allowed), c.types));
        query.Open();
        QList<int> listed;
        for (query.First(); !query.Eof(); query.Next())
            listed << query.Field(0).AsInteger();
        EXPECT_EQ(listed, c.listed) << c.what;
    }
}
