/*
 * Lays text filters, row counts and per-field display text over four rows fetched from the test
 * database, and checks which rows remain and where the cursor stands. The fixture runs its query
 * anew before each test; a test then sets a filter or handler and walks the query or reads its
 * record number. Filter, handlers and cursor belong to the query, so within a test each step
 * starts from the state the last one left. Items of the quick filter are held apart, in the list
 * LwFilterItems gives, and are looked up by query.
 */
#include "libmain/db/quickfilter.h"

#include "libmain/db/queryutils.h"
#include "libmain/util/numbers.h"
#include "tests/libmain/db/twoconnections.h"

namespace {

class QuickFilter : public TwoConnections {
protected:
    // The base SetUp has to come first, since it makes qa. ORDER BY Id makes record number and Id
    // agree, which the RecNo checks rely on. Row 3 is lower-case with a non-breaking space in
    // front and a blank behind, so it passes only a match that ignores case.
    void SetUp() override
    {
        TwoConnections::SetUp();
        RunQueryLines(
            qa.get(), true,
            {QStringLiteral("SELECT * FROM (VALUES (1, 'Иванов', 'склад'), (2, 'Петров', 'бухгалтерия'),"
                            " (3, U&'\\00A0 иванова ', 'касса'), (4, 'Сидоров', 'Склад №2')) v(Id, Family, Dept)"
                            " ORDER BY Id")});
    }
    // Walks with First, Next and Eof, so it yields just the rows the filter lets through, and
    // leaves the cursor past the last of them. A test that cares about the position must set it
    // again afterwards.
    QList<int> Ids()
    {
        QList<int> ids;
        for (qa->First(); !qa->Eof(); qa->Next())
            ids << qa->FieldByName(QStringLiteral("Id")).AsInteger();
        return ids;
    }
};

TEST_F(QuickFilter, filters_rows_by_text_contained_in_one_of_the_fields)
{
    struct Case {
        const char* text;
        const char* fields;
        QList<int> ids;
    };
    // "склад" over Family;Dept finds row 1 by "склад" and row 4 by "Склад №2", hence {1, 4}; "ров"
    // finds Петров and Сидоров, and the blanks around " Family ; " do no harm.
    const Case cases[] = {
        {"иван", "Family", {1, 3}}, // upper-cased, non-breaking space and blanks trimmed, contains
        {"ИВАНОВА", "Family", {3}},         {"склад", "Family;Dept", {1, 4}}, // any listed field
        {"склад", "Dept;Missing", {1, 4}},  // a missing field among others is left out
        {"склад", "Missing", {1, 2, 3, 4}}, // the only field listed and missing: every row
        {"ров", " Family ; ", {2, 4}},      {"нет такого", "Family", {}},
        {" ", "Family", {1, 2, 3, 4}}, // a single blank removes the filter
        {"", "Family", {1, 2, 3, 4}},
    };
    // The filter of one case is still on when the next is set, so the loop also shows that a new
    // text replaces the old one instead of narrowing it.
    for (const Case& c : cases) {
        SetQuickFilter(QString::fromUtf8(c.text), QString::fromUtf8(c.fields), qa.get());
        EXPECT_EQ(Ids(), c.ids) << c.text << " in " << c.fields;
        EXPECT_EQ(CountFilteredRecords(qa.get()), c.ids.size()) << c.text;
    }
    // The last case had an empty text: flag and predicate are both gone from the query, yet its
    // item stays in the list and remembers the field names.
    EXPECT_FALSE(qa->Filtered());
    EXPECT_FALSE(qa->OnFilterRecord);
    EXPECT_EQ(LwFilterItems().FindItem(qa.get())->FieldNames, QStringLiteral("Family"));
}

TEST_F(QuickFilter, stays_on_the_current_row_when_it_passes_else_goes_to_the_first)
{
    // Row 4 has "Склад №2" and passes, so the cursor stays. Its RecNo remains 4 though only two
    // rows pass: record numbers count the unfiltered rows.
    qa->SetRecNo(4);
    SetQuickFilter(QStringLiteral("склад"), QStringLiteral("Dept"), qa.get());
    EXPECT_EQ(qa->RecNo(), 4);
    qa->SetRecNo(4);
    SetQuickFilter(QStringLiteral("иван"), QStringLiteral("Family"), qa.get());
    EXPECT_EQ(qa->RecNo(), 1);
    // Under "иван" the next row after 1 is 3, as Петров is skipped; taking the filter off must not
    // move the cursor from there.
    qa->Next();
    SetQuickFilter(QStringLiteral(" "), QStringLiteral("Family"), qa.get());
    EXPECT_EQ(qa->RecNo(), 3);
}

TEST_F(QuickFilter, matches_the_display_text_of_a_field)
{
    // The stored value of Id is a bare number, so "КОД-2" can match only if the filter reads the
    // text this handler makes, and ignores case in it.
    qa->SetOnGetText(QStringLiteral("Id"), [](const TLwField& f, QString& text, bool) {
        text = QStringLiteral("код-%1").arg(f.AsInteger());
    });
    SetQuickFilter(QStringLiteral("КОД-2"), QStringLiteral("Id"), qa.get());
    EXPECT_EQ(Ids(), (QList<int>{2}));
}

TEST_F(QuickFilter, leaves_a_query_filtered_by_other_means_alone)
{
    // This predicate is put on the query directly, without a filter item. It leaves rows 3 and 4,
    // whereas "иван" would leave 1 and 3, so the result tells which of the two is in force.
    auto accept = [](const TLwQuery& q) { return q.FieldByName(QStringLiteral("Id")).AsInteger() > 2; };
    qa->OnFilterRecord = accept;
    qa->SetFiltered(true);
    SetQuickFilter(QStringLiteral("иван"), QStringLiteral("Family"), qa.get());
    EXPECT_EQ(Ids(), (QList<int>{3, 4}));
    EXPECT_EQ(LwFilterItems().FindItem(qa.get()), nullptr);
    // A null query has to be accepted; the call passes by returning.
    SetQuickFilter(QStringLiteral("иван"), QStringLiteral("Family"), nullptr);
}

TEST_F(QuickFilter, clears_the_text_on_close_and_the_item_goes_with_its_query)
{
    // The list is shared beyond this test, so counts are compared with the one found here and not
    // with zero.
    const int before = LwFilterItems().Count();
    SetQuickFilter(QStringLiteral("петр"), QStringLiteral("Family"), qa.get());
    TLwFilterItem* item = LwFilterItems().FindItem(qa.get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->FilterText, QStringLiteral("ПЕТР"));
    qa->Close();
    // Closing empties the text but keeps the item, so the pointer is still valid here. It dangles
    // once qa is reset below.
    EXPECT_TRUE(item->FilterText.isEmpty());
    qa->Open();
    EXPECT_EQ(Ids(), (QList<int>{1, 2, 3, 4})); // still filtered, by an empty text
    EXPECT_EQ(LwFilterItems().Count(), before + 1);
    qa.reset();
    EXPECT_EQ(LwFilterItems().Count(), before);

    SetQuickFilter(QStringLiteral("a"), QStringLiteral("Family"), qb.get());
    LwFilterItems().Remove(LwFilterItems().FindItem(qb.get()));
    EXPECT_FALSE(qb->Filtered()); // the query keeps no predicate of a freed item
    EXPECT_FALSE(qb->OnFilterRecord);
}

TEST_F(QuickFilter, counting_puts_the_position_back_also_after_an_error)
{
    EXPECT_EQ(CountFilteredRecords(nullptr), 0);
    EXPECT_EQ(CountFilteredRecords(qa.get()), 4);
    qa->SetRecNo(2);
    // The error comes at row 4, the last one, when counting has already moved the cursor away from
    // row 2.
    qa->OnFilterRecord = [](const TLwQuery& q) {
        if (q.FieldByName(QStringLiteral("Id")).AsInteger() == 4)
            throw Exception(QStringLiteral("bad row"));
        return true;
    };
    qa->SetFiltered(true);
    // Set again once the filter is on, so that the check below does not depend on where switching
    // it on left the cursor.
    qa->SetRecNo(2);
    EXPECT_THROW(CountFilteredRecords(qa.get()), Exception);
    EXPECT_EQ(qa->RecNo(), 2);
    qa->Close();
    // A closed query counts as 0, even with the throwing predicate still attached.
    EXPECT_EQ(CountFilteredRecords(qa.get()), 0);
}

// The text arrives already filled with the field's own value and is changed in place.
class UpperName : public TFieldGetText {
protected:
    void DoGetText(const TLwField&, QString& text, bool) override { text = text.toUpper(); }
};

TEST_F(QuickFilter, field_get_text_rewrites_the_listed_fields_until_it_moves)
{
    UpperName upper;
    upper.SetFieldNames(QStringLiteral("Family;Missing"));
    upper.SetDataSet(qa.get());
    EXPECT_EQ(qa->FieldByName(QStringLiteral("Family")).DisplayText(), QStringLiteral("ИВАНОВ"));
    EXPECT_EQ(qa->FieldByName(QStringLiteral("Dept")).DisplayText(), QStringLiteral("склад"));
    QString own;
    // Gives the field's text without the rewriting by upper: "Иванов", where DisplayText shows
    // "ИВАНОВ".
    CallFieldGetText(qa->FieldByName(QStringLiteral("Family")), own, true);
    EXPECT_EQ(own, QStringLiteral("Иванов"));

    qa->Close();
    qa->Open();
    EXPECT_EQ(qa->FieldByName(QStringLiteral("Family")).DisplayText(), QStringLiteral("ИВАНОВ"));

    // Moving to another query takes the handler off the first; when the second query is destroyed,
    // upper drops its pointer to it.
    upper.SetDataSet(qb.get());
    EXPECT_EQ(qa->FieldByName(QStringLiteral("Family")).DisplayText(), QStringLiteral("Иванов"));
    qb.reset();
    EXPECT_EQ(upper.DataSet(), nullptr);
}

TEST_F(QuickFilter, money_columns_show_the_display_format)
{
    RunQueryLines(
        qa.get(), true,
        {QStringLiteral("SELECT 1234.5::numeric(19,4) AS Sum, 0::numeric(19,4) AS Zero, NULL::numeric(19,4) AS Nul,"
                        " 2.5::numeric(10,2) AS Rate, 1.5::float8 AS F, 7 AS N")});
    // The server folds unquoted column names to lower case, so the names are compared ignoring
    // case. Only numeric(19,4) counts as currency; Rate and F, at 3 and 4, are floats, and the
    // integer N is neither.
    const QStringList money{QStringLiteral("Sum"), QStringLiteral("Zero"), QStringLiteral("Nul")};
    for (int i = 0; i < qa->FieldCount(); ++i) {
        EXPECT_EQ(IsCurrencyField(qa->Field(i)), money.contains(qa->FieldName(i), Qt::CaseInsensitive)) << i;
        EXPECT_EQ(IsFloatField(qa->Field(i)), i == 3 || i == 4) << i;
    }
    // Only currency columns take the format: Sum becomes "1234,50", while Rate keeps its plain
    // text.
    SetCurrencyDisplayFormat(*qa, QStringLiteral("0.00"));
    EXPECT_EQ(qa->FieldByName(QStringLiteral("Sum")).DisplayText(), QStringLiteral("1234,50"));
    EXPECT_EQ(qa->FieldByName(QStringLiteral("Rate")).DisplayText(),
              qa->FieldByName(QStringLiteral("Rate")).AsString());
    SetCurrencyDisplayFormat(*qa);
    EXPECT_EQ(qa->FieldByName(QStringLiteral("Sum")).DisplayText(), FormatDisplayNumber(FormatMoneyDisplay(), 1234.5));
    // Under the default format a zero shows as one blank and a null as nothing, so the two stay
    // distinguishable.
    EXPECT_EQ(qa->FieldByName(QStringLiteral("Zero")).DisplayText(), QStringLiteral(" "));
    EXPECT_EQ(qa->FieldByName(QStringLiteral("Nul")).DisplayText(), QString());
    QString edit;
    // With false as the last argument the handler gives the text for editing, which is the
    // unformatted value.
    qa->OnGetText(QStringLiteral("Sum"))(qa->FieldByName(QStringLiteral("Sum")), edit, false);
    EXPECT_EQ(edit, qa->FieldByName(QStringLiteral("Sum")).AsString());
}

} // namespace
