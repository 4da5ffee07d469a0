/*
 * Checks how columns of an in-memory table are made from three sources: the fields of a record, a
 * calculated field given by name and type, and a list of definitions. A type that has no column
 * yields null or is passed over without an error, while a taken name or a second build from
 * definitions raises an exception. The field counts at the end of the tests show that a refused
 * request left no column behind.
 */
#include "libmain/records/datafields.h"

#include "libmain/memtable/mtable.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/fldsrec.h"
#include "platform/exception.h"

#include <gtest/gtest.h>

namespace {

TEST(DataFields, a_record_gives_data_fields_for_integers_texts_and_dates_only)
{
    TFldsRec rec;
    auto* name = static_cast<TFldString*>(CreateFldRec(&rec, ftString, QStringLiteral("Name")));
    name->SetSize(40);
    name->DisplayLabel = QStringLiteral("Фамилия");
    TFldRec* code = CreateFldRec(&rec, ftInteger, QStringLiteral("Code"));
    TFldRec* born = CreateFldRec(&rec, ftDateTime, QStringLiteral("Born"));
    TFldRec* sum = CreateFldRec(&rec, ftCurrency, QStringLiteral("Summa"));

    TMTable table;
    TMTableField* f = CreateDataField(*name, table);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->DataType(), ftString);
    EXPECT_EQ(f->Size(), 40);
    EXPECT_EQ(f->DisplayLabel(), QStringLiteral("Фамилия"));
    ASSERT_NE(CreateDataField(*code, table), nullptr);
    // Asked for as "code" though the record's field is "Code": the table finds its fields
    // regardless of case.
    EXPECT_EQ(table.FieldByName(QStringLiteral("code")).DataType(), ftInteger);
    ASSERT_NE(CreateDataField(*born, table), nullptr);
    EXPECT_EQ(table.FieldByName(QStringLiteral("Born")).DataType(), ftDateTime);
    EXPECT_EQ(CreateDataField(*sum, table), nullptr);
    EXPECT_EQ(table.FieldCount(), 3);
}

TEST(DataFields, a_calculated_field_joins_the_structure_and_a_taken_name_leaves_nothing)
{
    TMTable table;
    table.AddField(QStringLiteral("Code"), ftInteger);
    TMTableField* calc = AddCalcField(table, QStringLiteral("Total"), ftFloat);
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->FieldKind(), TFieldKind::Calculated);
    EXPECT_EQ(AddCalcField(table, QStringLiteral("X"), ftUnknown), nullptr);
    // "code" differs from the existing "Code" only in case and still counts as taken.
    EXPECT_THROW(AddCalcField(table, QStringLiteral("code"), ftInteger), Exception);
    EXPECT_EQ(table.FieldCount(), 2);
}

TEST(DataFields, fields_from_definitions_are_made_once_and_unknown_kinds_are_skipped)
{
    TMTable table;
    CreateFieldsFromDefs(table, {{QStringLiteral("Code"), ftInteger, 0, true},
                                 {QStringLiteral("Odd"), ftUnknown, 0, false},
                                 {QStringLiteral("Name"), ftString, 30, false}});
    ASSERT_EQ(table.FieldCount(), 2);
    // Index 1 is "Name": the skipped "Odd" leaves no gap between its neighbours.
    EXPECT_EQ(table.Field(1)->Size(), 30);
    try {
        // "Other" is a new name, yet the call is refused because the table already has fields.
        CreateFieldsFromDefs(table, {{QStringLiteral("Other"), ftInteger, 0, false}});
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Нельзя пересоздать поля в TDataSet!"));
    }
    EXPECT_EQ(table.FieldCount(), 2);
}

} // namespace
