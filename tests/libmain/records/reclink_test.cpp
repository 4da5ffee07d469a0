/*
 * Tests a field link that follows a record through a source, and the helpers that compare,
 * bulk-set and script records. A field change reaches the link's OnDataChange when the field is
 * the one it is bound to, and the source's OnRecordChanged for a field the link ignores. The
 * fixture wires record, source and link before each of its tests, so those start from a bound link
 * and a zero counter. The later tests use plain records without the fixture.
 */
#include "libmain/records/fldrec.h"
#include "libmain/records/rechelpers.h"
#include "libmain/records/reclink.h"
#include "libmain/records/recsource.h"
#include "libmain/records/tablerec.h"
#include "platform/variant.h"

#include <gtest/gtest.h>

namespace {

// Declaration order matters: members are destroyed in reverse, so the link goes first, then the
// source, then the records they point to.
struct LinkFixture : ::testing::Test {
    TTableRec rec;
    TTableRec other;
    TRecSource source;
    TFieldRecLink link;
    int changes = 0;

    void SetUp() override
    {
        rec.AddFields({QStringLiteral("A INT"), QStringLiteral("B VARCHAR(10)")});
        other.AddFields({QStringLiteral("A INT")});
        link.OnDataChange = [this](TFieldsRecLink*) { ++changes; };
        link.SetFieldName(QStringLiteral("A"));
        source.SetTableRec(&rec);
        link.SetRecSource(&source);
        // The handler is installed before the wiring, so notifications from binding may already be
        // counted; the reset lets tests expect exact numbers.
        changes = 0;
    }
};

} // namespace

TEST_F(LinkFixture, link_hears_only_its_own_field)
{
    EXPECT_EQ(link.Field(), rec.FindField(QStringLiteral("A")));
    rec.FieldByName(QStringLiteral("B"))->SetAsString(QStringLiteral("x"));
    EXPECT_EQ(changes, 0);
    rec.FieldByName(QStringLiteral("A"))->SetAsInteger(5);
    EXPECT_EQ(changes, 1);
}

TEST_F(LinkFixture, replacing_the_record_behind_the_source_rebinds_and_notifies)
{
    source.SetTableRec(&other);
    // At least one notification is required; how many the rebinding sends is left open.
    EXPECT_GE(changes, 1);
    EXPECT_EQ(link.Field(), other.FindField(QStringLiteral("A")));
    EXPECT_EQ(link.GetTableRec(), &other);
}

TEST_F(LinkFixture, renaming_a_slot_rebinds_only_for_another_name)
{
    link.SetFieldName(QStringLiteral("A"));
    // Setting the name the link already has must not notify, while the change to B below notifies
    // exactly once.
    EXPECT_EQ(changes, 0);
    link.SetFieldName(QStringLiteral("B"));
    EXPECT_EQ(link.Field(), rec.FindField(QStringLiteral("B")));
    EXPECT_EQ(changes, 1);
}

TEST_F(LinkFixture, link_with_a_source_ignores_its_own_record)
{
    link.SetTableRec(&other);
    EXPECT_EQ(link.GetTableRec(), &rec);
}

TEST_F(LinkFixture, source_event_follows_the_links_and_destroyed_record_detaches)
{
    TFldRec* heard = nullptr;
    source.OnRecordChanged = [&](TRecSource*, TFldRec* f) { heard = f; };
    rec.FieldByName(QStringLiteral("B"))->SetAsString(QStringLiteral("y"));
    EXPECT_EQ(heard, rec.FindField(QStringLiteral("B")));
    {
        // The inner block ends the record's life while the source still points to it; afterwards
        // both the source and the link must hold null instead of a dangling pointer.
        TTableRec temp;
        temp.AddFields({QStringLiteral("A INT")});
        source.SetTableRec(&temp);
    }
    EXPECT_EQ(source.TableRec(), nullptr);
    EXPECT_EQ(link.Field(), nullptr);
}

TEST_F(LinkFixture, flush_fires_update_only_when_a_change_is_pending)
{
    int updates = 0;
    link.OnUpdateData = [&](TFieldsRecLink*) { ++updates; };
    link.FlushChanges();
    EXPECT_EQ(updates, 0);
    // Pending is set by hand here; the flush must fire the update once and clear the flag itself.
    link.Pending = true;
    link.FlushChanges();
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(link.Pending);
}

TEST(RecordsDiffer, compares_listed_all_or_unlisted_fields_and_skips_missing_ones)
{
    TTableRec a, b;
    a.AddFields({QStringLiteral("X INT"), QStringLiteral("Y INT"), QStringLiteral("Z INT")});
    b.AddFields({QStringLiteral("X INT"), QStringLiteral("Y INT")});
    a.FieldByName(QStringLiteral("Z"))->SetAsInteger(9);
    // Z is 9 in a but absent from b, so it is skipped and the result is 0.
    EXPECT_EQ(RecordsDiffer(a, b, QString(), true), 0);
    a.FieldByName(QStringLiteral("Y"))->SetAsInteger(1);
    EXPECT_EQ(RecordsDiffer(a, b, QStringLiteral("X"), true), 0);
    EXPECT_EQ(RecordsDiffer(a, b, QStringLiteral("X, Y"), true), 1);
    // With false the list names the fields to leave out: Y differs but is excluded, X is equal and
    // Z is missing from b, which gives 0.
    EXPECT_EQ(RecordsDiffer(a, b, QStringLiteral("Y"), false), 0);
    EXPECT_EQ(RecordsDiffer(a, b, QString(), true), 1);
}

TEST(TableRecHelpers, field_values_by_name_lists)
{
    TTableRec r;
    r.AddFields({QStringLiteral("A INT"), QStringLiteral("B VARCHAR(5)"), QStringLiteral("A INT"), QString()});
    // Four definitions leave two fields: the repeated A and the empty string add nothing.
    EXPECT_EQ(r.Count(), 2);
    // Names are trimmed around the separator and paired with values by position, so " B " gets
    // "x"; the value 4 meant for Missing is dropped without an error.
    r.SetFieldValues(QStringLiteral("A; B ;Missing"), QStringLiteral(";"), QVariantList{3, QStringLiteral("x"), 4});
    QVariantList v = r.GetFieldValues(QStringLiteral("B;A;Missing"), QStringLiteral(";")).toList();
    ASSERT_EQ(v.size(), 3);
    EXPECT_EQ(v[0].toString(), QStringLiteral("x"));
    EXPECT_EQ(v[1].toInt(), 3);
    // An unknown name keeps its place in the result as a null, so positions still match the names
    // asked for.
    EXPECT_TRUE(VarIsNull(v[2]));
    EXPECT_TRUE(VarIsNull(r.GetFieldValues(QString(), QStringLiteral(";"))));
    // One null in place of a list clears the fields.
    r.SetFieldValues(QStringLiteral("A;B"), QStringLiteral(";"), VarNull());
    EXPECT_TRUE(r.FieldByName(QStringLiteral("A"))->IsNull());
}

TEST(TableScripts, script_a_record_in_postgresql_types_with_default_table_name)
{
    TTableRec r;
    r.AddFields({QStringLiteral("Code INT"), QStringLiteral("Name VARCHAR(30)"), QStringLiteral("Sum MONEY"),
                 QStringLiteral("Day DATETIME")});
    QStringList lines;
    ASSERT_TRUE(CreateTableScript(r, QString(), lines));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("CREATE TABLE \"table_\"("), QStringLiteral("  \"code\"\tint\tNULL,"),
                                  QStringLiteral("  \"name\"\tvarchar(30) COLLATE ci\tNULL,"),
                                  QStringLiteral("  \"sum\"\tnumeric(19,4)\tNULL,"),
                                  QStringLiteral("  \"day\"\ttimestamp\tNULL"), QStringLiteral(")")}));
    ASSERT_TRUE(InsertColumnsScript(r, QStringLiteral("T"), lines));
    // The lines equal the insert script alone, so the earlier CREATE text was replaced, not
    // appended to. Four columns leave three commas between empty values.
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("INSERT INTO \"t\""), QStringLiteral("(\"code\",\"name\",\"sum\",\"day\")"),
                           QStringLiteral("VALUES"), QStringLiteral("(,,,)")}));
    TTableRec empty;
    EXPECT_FALSE(CreateTableScript(empty, QString(), lines));
}
