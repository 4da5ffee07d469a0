/*
 * Checks the parser that splits a one-line field declaration into name, type, width and decimals,
 * and the registry that fills records from a settings file. The parser cases are two tables of
 * texts, one with the expected parts and one with the exact message of the exception, each run on
 * a fresh parser. The registry test shows that values arrive when the settings file is set, not
 * when a record is added.
 */
#include "libmain/records/fielddecl.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/fldsrec.h"
#include "platform/exception.h"
#include "platform/inifile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct DeclCase {
    const char* text;
    const char* name;
    TFieldType type;
    int width;
    int decimals;
};

// Width and decimals are 0 when the text gives none. Quotes stay part of the name, type words
// match in either case, and text after the closing bracket is ignored: "  Sum numeric( 15 , 2 )
// trailing" gives Sum, 15 and 2.
const DeclCase kGood[] = {
    {"Summa MONEY", "Summa", ftCurrency, 0, 0},
    {"Name VARCHAR (40)", "Name", ftString, 40, 0},
    {"Kurs FLOAT(12,4)", "Kurs", ftFloat, 12, 4},
    {"Kurs FLOAT(12)", "Kurs", ftFloat, 12, 0},
    {"\"My Field\" INT", "\"My Field\"", ftInteger, 0, 0},
    {"  Sum numeric( 15 , 2 ) trailing", "Sum", ftBCD, 15, 2},
    {"Flag bool", "Flag", ftBoolean, 0, 0},
    {"Код smallint", "Код", ftSmallint, 0, 0},
    {"Id UNIQUEIDENTIFIER", "Id", ftGuid, 0, 0},
    {"Raw varbinary(8)", "Raw", ftVarBytes, 8, 0},
    {"Dt smalldatetime", "Dt", ftDateTime, 0, 0},
};

struct BadCase {
    const char* text;
    const char* message;
};

// Neighbouring cases tell close failures apart: an empty text is not the same error as one of
// blanks only, and empty brackets lack a width while "(5,)" lacks the decimals.
const BadCase kBad[] = {
    {"", "Пустая строка"},
    {"   ", "Нет имени"},
    {"1Code INT", "Имя начинается с буквы"},
    {"Code TEXT", "Нет типа TEXT"},
    {"Code CHAR(10", "Нет закрывающей круглой скобки"},
    {"Code", "Нет типа"},
    {"Code ", "Нет типа"},
    {"Code 5", "Тип начинается с буквы"},
    {"Code CHAR()", "Не определена ширина"},
    {"Code FLOAT(5,)", "Не определено кол-во десятичных знаков"},
    {"\"Code INT", "Нет закрывающей кавычки (\")"},
    {"\"Co\"de INT", "Кавычка (\") недопустима в имени"},
};

} // namespace

TEST(FldParser, reads_name_type_width_and_decimals)
{
    for (const DeclCase& c : kGood) {
        TFldParser p;
        ASSERT_TRUE(p.Parse(QString::fromUtf8(c.text))) << c.text;
        EXPECT_EQ(p.Name, QString::fromUtf8(c.name)) << c.text;
        EXPECT_EQ(p.FieldType, c.type) << c.text;
        EXPECT_EQ(p.Width, c.width) << c.text;
        EXPECT_EQ(p.Decimals, c.decimals) << c.text;
    }
}

TEST(FldParser, refuses_bad_declarations_with_their_messages)
{
    for (const BadCase& c : kBad) {
        TFldParser p;
        try {
            p.Parse(QString::fromUtf8(c.text));
            // Reached only if Parse did not throw; the failure is recorded and the loop goes on to
            // the remaining cases.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message)) << c.text;
        }
    }
}

TEST(IniRec, loads_registered_records_from_the_section_of_their_table_when_settings_arrive)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("p.ini")));
    ini.WriteString(QStringLiteral("Calc"), QStringLiteral("Rate"), QStringLiteral("13"));
    TIniRec registry;
    auto* rec = new TFldsRec();
    rec->SetTableName(QStringLiteral("Calc"));
    CreateFldRec(rec, ftInteger, QStringLiteral("Rate"));
    registry.Add(rec);
    // Adding the record reads nothing yet, so the field still gives 0 although the file already
    // holds 13 under "Calc", the record's table name.
    EXPECT_EQ(rec->FieldByName(QStringLiteral("Rate"))->GetAsInteger(), 0);
    registry.SetIniFile(&ini);
    EXPECT_EQ(rec->FieldByName(QStringLiteral("Rate"))->GetAsInteger(), 13);
    EXPECT_EQ(registry.Count(), 1);
}
