/*
 * Exercises a keyed collection without a database by handing it rows directly. A row goes into
 * FieldList, AddItem has the factory make an item, and the item copies its key and name from the
 * row. Searches then run over the keys, by halves while Sorted is set and item by item otherwise,
 * so sorted rows must be added in key order. Integer keys are stored as padded text to fit the
 * same search.
 */
#include "libmain/containers/datacollection.h"

#include "platform/exception.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

class NamedItem : public TDataItem {
public:
    QString Name;
    void ReadFields(const QVariantList& FieldList) override
    {
        Key = FieldList.value(0).toString();
        Name = FieldList.value(1).toString();
    }
};

class NamedCollection : public TDataCollection {
public:
    NamedCollection() : TDataCollection([] { return std::make_unique<NamedItem>(); }) { FieldNames = "Code;Name"; }
    void AddRow(const QString& key, const QString& name)
    {
        FieldList = {key, name};
        AddItem();
    }
};

class TDataCollectionFind : public testing::Test {
protected:
    void SetUp() override
    {
        // The keys are listed in order without regard to case, Latin before Cyrillic, because
        // AddRow appends and doesn't sort.
        for (const char* key : {"alpha", "Beta", "delta", "Gamma", "Омега", "омега2"})
            coll.AddRow(QString::fromUtf8(key), QString::fromUtf8(key) + "!");
    }
    NamedCollection coll;
};

TEST_F(TDataCollectionFind, items_read_their_fields_from_the_row)
{
    auto* item = static_cast<NamedItem*>(coll.GetItem(1));
    EXPECT_EQ(item->Key, QString("Beta"));
    EXPECT_EQ(item->Name, QString("Beta!"));
}

TEST_F(TDataCollectionFind, finds_every_key_in_any_letter_case_by_binary_search)
{
    const char* keys[] = {"ALPHA", "beta", "Delta", "gamma", "ОМЕГА", "Омега2"};
    for (int i = 0; i < 6; ++i) {
        int index = -2;
        // Clearing the remembered index keeps one search from helping the next and shows that Find
        // sets it again.
        coll.LastIndex = -1;
        EXPECT_TRUE(coll.Find(QString::fromUtf8(keys[i]), index)) << keys[i];
        EXPECT_EQ(index, i);
        EXPECT_EQ(coll.LastIndex, i);
    }
}

TEST_F(TDataCollectionFind, misses_report_false_with_no_index)
{
    int index = 0;
    EXPECT_FALSE(coll.Find("beta2", index));
    // A miss overwrites the caller's index, here 0, with -1.
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(coll.Find("", index));
    EXPECT_FALSE(coll.Find("zzz", index));
}

TEST_F(TDataCollectionFind, unsorted_collections_search_every_item)
{
    coll.Sorted = false;
    // "aaa" lands at the end, after the Cyrillic keys, where a binary search would not look; the
    // full scan finds it at 6.
    coll.AddRow("aaa", "");
    int index = -1;
    EXPECT_TRUE(coll.Find("AAA", index));
    EXPECT_EQ(index, 6);
}

TEST_F(TDataCollectionFind, a_stale_last_index_is_ignored)
{
    // Only indexes 0 to 5 exist, so Find must check the remembered one before using it.
    coll.LastIndex = 42;
    int index = -1;
    EXPECT_TRUE(coll.Find("delta", index));
    EXPECT_EQ(index, 2);
    coll.Clear();
    EXPECT_EQ(coll.LastIndex, -1);
    EXPECT_FALSE(coll.Find("delta", index));
}

TEST(TDataCollection, finds_integer_keys_in_number_order)
{
    NamedCollection coll;
    for (int n : {2, 10, 300, 4000}) {
        NamedItem item;
        // Padding makes text order match number order; unpadded, "10" would sort before "2".
        item.SetKeyInt(n);
        coll.AddRow(item.Key, QString());
    }
    EXPECT_EQ(coll.GetItem(0)->Key, QString("0000000002"));
    int index = -1;
    EXPECT_TRUE(coll.FindInt(300, index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(coll.FindInt(3, index));
    EXPECT_EQ(coll.GetItem(3)->GetKeyInt(), 4000);
}

TEST(TDataItem, integer_keys_have_ten_digits_after_the_sign)
{
    const struct {
        // Ten digits are enough for the largest int, and the minus sign comes on top of them.
        int n;
        const char* key;
    } cases[] = {
        {0, "0000000000"},          {7, "0000000007"},           {-5, "-0000000005"},
        {1234567890, "1234567890"}, {INT_MAX, "2147483647"},     {-1000000000, "-1000000000"},
        {INT_MIN, "-2147483648"},   {-999999999, "-0999999999"},
    };
    for (const auto& c : cases) {
        TDataItem item;
        item.SetKeyInt(c.n);
        EXPECT_EQ(item.Key, QString::fromLatin1(c.key)) << c.n;
        EXPECT_EQ(item.GetKeyInt(), c.n);
    }
}

TEST(TDataItem, integer_key_of_a_non_number_raises)
{
    TDataItem item;
    item.Key = "12a";
    EXPECT_THROW(item.GetKeyInt(), Exception);
    item.SetKeyInt(-5);
    EXPECT_EQ(item.GetKeyInt(), -5);
}

} // namespace
