// The containers that read an open query: integer arrays from a column,
// keyed collections from their own query, positions kept as text.
#include "libmain/containers/bookmarkstr.h"
#include "libmain/containers/datacollection.h"
#include "libmain/containers/intarray.h"

#include "platform/exception.h"
#include "tests/libmain/db/twoconnections.h"

namespace {

// Gives each test an open query over four rows, Code 10, 20, 30 and 40 in that order, standing on
// the first row.
class QueryContainers : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        // Each column serves a case: Grade loads as integers, Salary is numeric and gets refused,
        // and Big holds a NULL in the third row.
        admin.Exec(QStringLiteral("CREATE TABLE Emp (Code int, Name varchar(20) COLLATE ci, Grade int, "
                                  "Salary numeric(19,4), Big bigint)"));
        admin.Exec(QStringLiteral("INSERT INTO Emp VALUES (10, 'Зайцев', 3, 100, 5), (20, 'Антонов', 1, 200, 6), "
                                  "(30, 'Яковлев', 2, 300, NULL), (40, 'борисов', 5, 400, 8)"));
        qa->SetSql({QStringLiteral("SELECT * FROM Emp ORDER BY Code")});
        RunQuery(qa.get(), true);
    }
};

TEST_F(QueryContainers, a_text_position_goes_back_to_its_row_until_it_is_not_valid)
{
    qa->Next();
    qa->Next();
    // Two moves from the first row reach the third, so the text taken here stands for Code 30.
    const QString third = GetBookmarkStr(*qa);
    qa->First();
    EXPECT_TRUE(BookmarkValidStr(*qa, third));
    EXPECT_TRUE(GotoBookmarkStr(*qa, third));
    EXPECT_EQ(qa->FieldByName(QStringLiteral("Code")).AsInteger(), 30);
    // Positions count from 1, so with four rows "0" and "5" fall just outside; empty text and text
    // that is no number are refused as well.
    for (const QString& bad : {QString(), QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("x")}) {
        EXPECT_FALSE(BookmarkValidStr(*qa, bad)) << bad.toStdString();
        EXPECT_FALSE(GotoBookmarkStr(*qa, bad));
    }
    // A refused jump leaves the cursor where the last good one put it.
    EXPECT_EQ(qa->FieldByName(QStringLiteral("Code")).AsInteger(), 30);
    qa->Close();
    EXPECT_TRUE(GetBookmarkStr(*qa).isEmpty());
    EXPECT_FALSE(BookmarkValidStr(*qa, third));
}

TEST_F(QueryContainers, an_int_array_loads_a_column_of_every_row_or_of_the_marked_rows_and_keeps_the_position)
{
    qa->Next();
    TIntArray all;
    // The column is named Grade, so the field lookup has to ignore letter case.
    all.LoadFromDataSet(qa.get(), QStringLiteral("grade"));
    EXPECT_EQ(all.GetCommaText(), QStringLiteral("3,1,2,5"));
    // The load covers all four rows, including the one before the cursor, yet the cursor is still
    // on the second.
    EXPECT_EQ(qa->FieldByName(QStringLiteral("Code")).AsInteger(), 20);

    // The result follows the order of the marks, not of the rows: "4" gives 40 first, then "1"
    // gives 10.
    const QStringList marked{QStringLiteral("4"), QStringLiteral("1")};
    TIntArray some;
    some.LoadFromDataSet(qa.get(), QStringLiteral("Code"), &marked);
    EXPECT_EQ(some.GetCommaText(), QStringLiteral("40,10"));
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

TEST_F(QueryContainers, an_int_array_refuses_a_missing_or_non_integer_field_and_fails_on_null)
{
    TIntArray a;
    a.Add(7);
    a.LoadFromDataSet(qa.get(), QStringLiteral("Nope"));
    a.LoadFromDataSet(qa.get(), QStringLiteral("Salary"));
    // Refusals don't throw. A missing or non-integer field is reported in a dialog, a null dataset
    // adds no message, and the 7 stays in the array.
    a.LoadFromDataSet(nullptr, QStringLiteral("Code"));
    EXPECT_EQ(dialogs.MessageTexts(),
              (QStringList{QStringLiteral("Несуществующее поле Nope"), QStringLiteral("Нецелый тип поля Salary")}));
    EXPECT_EQ(a.GetCommaText(), QStringLiteral("7"));
    // This failure comes after the old items are gone, so the array ends up empty instead of
    // keeping the 7.
    EXPECT_THROW(a.LoadFromDataSet(qa.get(), QStringLiteral("Big")), Exception);
    EXPECT_EQ(a.Count(), 0);
}

class EmpItem : public TDataItem {
public:
    QString Name;
    void ReadFields(const QVariantList& FieldList) override
    {
        Key = FieldList.value(0).toString();
        Name = FieldList.value(1).toString();
    }
};

class EmpNames : public TDataCollection {
public:
    EmpNames() : TDataCollection([] { return std::make_unique<EmpItem>(); })
    {
        // The order of these names, not of the SELECT list, fills FieldList. Key therefore
        // receives the Name column and the item's Name receives Code, which is why finding
        // "БОРИСОВ" yields "40".
        FieldNames = QStringLiteral("Name; Code");
    }
    int Prepared = 0;
    void PrepareQuery() override
    {
        ++Prepared;
        // Sorting by the key column matters because Find searches by halves while the collection
        // is sorted.
        Query().SetSql({QStringLiteral("SELECT Code, Name FROM Emp ORDER BY Name")});
    }
};

TEST_F(QueryContainers, a_collection_loads_its_own_query_and_finds_names_in_any_case)
{
    EmpNames names;
    EXPECT_EQ(names.Query().DatabaseName(), QStringLiteral("A"));
    ASSERT_TRUE(names.Load());
    EXPECT_EQ(names.Prepared, 1);
    EXPECT_FALSE(names.Query().Active());
    ASSERT_EQ(names.Count(), 4);
    int index = -1;
    ASSERT_TRUE(names.Find(QStringLiteral("БОРИСОВ"), index));
    EXPECT_EQ(static_cast<EmpItem*>(names.GetItem(index))->Name, QStringLiteral("40"));
    EXPECT_FALSE(names.Find(QStringLiteral("Петров"), index));

    admin.Exec(QStringLiteral("DELETE FROM Emp WHERE Code > 20"));
    // A second load replaces the items, leaving 2 and not 6, and resets LastIndex, which the
    // earlier search had set.
    ASSERT_TRUE(names.Load());
    EXPECT_EQ(names.Count(), 2);
    EXPECT_EQ(names.LastIndex, -1);
}

TEST_F(QueryContainers, a_collection_whose_query_fails_passes_the_error_on_and_closes_the_query)
{
    EmpNames names;
    names.FieldNames = QStringLiteral("Name;NoSuchField");
    EXPECT_THROW(names.Load(), Exception);
    EXPECT_FALSE(names.Query().Active());
}

} // namespace
