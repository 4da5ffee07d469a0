/*
 * Checks one set of dataset behaviours on two implementations, a query on the server and a table
 * in memory. The fixture builds a closed dataset of the kind under test, Fill opens it with the
 * same five people, and the tests then use the common interface alone. Data sources attached to it
 * pass its signals to a counter, which shows what a listener hears and when. Two smaller groups
 * follow, one for texts and sizes that come from the query itself and one for the default display
 * text of each value type.
 */
#include "libmain/data/dataset.h"

#include "libmain/data/datasource.h"
#include "libmain/memtable/mtable.h"
#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/variant.h"
#include "tests/libmain/db/twoconnections.h"
#include "tests/support/casenames.h"

#include <memory>

namespace {

// The same five people, once as rows of the server, once in memory, so that
// each behaviour of the dataset face is checked on both implementations.
enum class Kind { Query, MemTable };

// The case as CTest lists it.
void PrintTo(Kind kind, std::ostream* os)
{
    *os << (kind == Kind::Query ? "query" : "memtable");
}

struct Person {
    int id;
    int part;
    const char* name;
    const char* amount;
    int year;
};

// Ids run from 1 to 5, so the row at position i has id i + 1. Ids 2 and 4 share a name that
// differs only in the case of its first letter, and sit in different parts, which lets Locate be
// tried with and without case.
const Person kPeople[] = {
    {1, 1, "Иванов", "100.5", 1970}, {2, 1, "Петров", "0", 1980},        {3, 2, "Сидоров", "-7.25", 1990},
    {4, 2, "петров", "12", 2000},    {5, 3, "Кузнецов", "3.0001", 2010},
};

// Counts what a data source passed on.
struct Heard {
    int opened = 0;
    int closed = 0;
    int scrolled = 0;
    int changed = 0;
    int replaced = 0;

    // The slots write through a pointer to this object and have no context object to end the
    // connections, so the counter must stay in place as long as the source can emit.
    void Listen(TLwDataSource& source)
    {
        QObject::connect(&source, &TLwDataSource::opened, [this] { ++opened; });
        QObject::connect(&source, &TLwDataSource::closed, [this] { ++closed; });
        QObject::connect(&source, &TLwDataSource::scrolled, [this] { ++scrolled; });
        QObject::connect(&source, &TLwDataSource::dataChanged, [this] { ++changed; });
        QObject::connect(&source, &TLwDataSource::dataSetReplaced, [this] { ++replaced; });
    }
};

// Holds the dataset under test through its base class. After SetUp exactly one of query_ and
// table_ is set; both are plain pointers to the object that ds owns, kept for the steps that
// differ by kind. Tests call Fill themselves, so that they can attach listeners or disable
// controls before the dataset opens.
class DataSetFace : public TwoConnections, public ::testing::WithParamInterface<Kind> {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        if (GetParam() == Kind::Query) {
            admin.Exec(QStringLiteral("CREATE TABLE people (id integer, part integer, name varchar(20) COLLATE ci, "
                                      "amount numeric(19,4), born date)"));
            for (const Person& p : kPeople)
                admin.Exec(QStringLiteral("INSERT INTO people VALUES (%1, %2, '%3', %4, '%5-06-15')")
                               .arg(p.id)
                               .arg(p.part)
                               .arg(QString::fromUtf8(p.name), QString::fromLatin1(p.amount))
                               .arg(p.year));
            auto query = std::make_unique<TLwQuery>(QStringLiteral("A"));
            query->SetSqlText(QStringLiteral("SELECT id, part, name, amount, born FROM people ORDER BY id"));
            // The pointer is taken before the move, which leaves the local one empty.
            query_ = query.get();
            ds = std::move(query);
        } else {
            auto table = std::make_unique<TMTable>();
            table->AddField(QStringLiteral("id"), ftInteger);
            table->AddField(QStringLiteral("part"), ftInteger);
            table->AddField(QStringLiteral("name"), ftString, 20);
            table->AddField(QStringLiteral("amount"), ftCurrency);
            table->AddField(QStringLiteral("born"), ftDate);
            table_ = table.get();
            ds = std::move(table);
        }
    }
    void TearDown() override
    {
        // The dataset goes first, while the connections that a query works on still exist.
        ds.reset();
        TwoConnections::TearDown();
    }

    // Leaves either kind open on the first of five rows. The query only has to run, since SetUp
    // has inserted its rows; the table gets them here one by one. Appending moves the cursor, so
    // First brings it back to id 1.
    void Fill()
    {
        if (query_) {
            RunQuery(query_, true);
            return;
        }
        table_->Open();
        for (const Person& p : kPeople) {
            table_->Append();
            table_->FieldByName(QStringLiteral("id")).SetValue(p.id);
            table_->FieldByName(QStringLiteral("part")).SetValue(p.part);
            table_->FieldByName(QStringLiteral("name")).SetValue(QString::fromUtf8(p.name));
            table_->FieldByName(QStringLiteral("amount")).SetValue(QVariant::fromValue(Currency::Parse(p.amount)));
            table_->FieldByName(QStringLiteral("born"))
                .SetValue(QVariant::fromValue(TDateTime::FromDate(p.year, 6, 15)));
            table_->Post();
        }
        table_->First();
    }
    int Id() const { return ds->FieldValue(QStringLiteral("id")).toInt(); }
    // Walks the dataset from first to last and returns the ids seen. It moves the cursor, which
    // ends past the last row, so a test that cares about the position must set it again.
    QList<int> Visit()
    {
        QList<int> ids;
        for (ds->First(); !ds->Eof(); ds->Next())
            ids << Id();
        return ids;
    }
    void KeepEvenIds()
    {
        // The filter receives the dataset and reads the row being judged through it. Of ids 1 to 5
        // it accepts 2 and 4; SetFiltered puts it into effect.
        ds->SetRecordFilter([](const TLwDataSet& d) { return d.FieldValue(QStringLiteral("id")).toInt() % 2 == 0; });
        ds->SetFiltered(true);
    }

    std::unique_ptr<TLwDataSet> ds;
    TLwQuery* query_ = nullptr;
    TMTable* table_ = nullptr;
};

TEST_P(DataSetFace, reads_any_row_in_place_without_moving_the_current_row)
{
    Fill();
    ASSERT_EQ(ds->RowCount(), 5);
    ASSERT_EQ(ds->FieldCount(), 5);
    // The upper-case spelling shows that columns are found in any letter case, while FieldName
    // returns the name as it was declared.
    const int name = ds->FieldIndex(QStringLiteral("NAME"));
    const int amount = ds->FieldIndex(QStringLiteral("amount"));
    const int born = ds->FieldIndex(QStringLiteral("born"));
    EXPECT_EQ(ds->FieldIndex(QStringLiteral("nothing")), -1);
    EXPECT_EQ(ds->FieldName(name), QStringLiteral("name"));
    EXPECT_EQ(ds->FieldDataType(0), ftInteger);
    EXPECT_EQ(ds->FieldDataType(amount), ftCurrency);
    EXPECT_EQ(ds->FieldDataType(born), ftDate);
    EXPECT_EQ(ds->FieldSize(name), 20);
    // An integer column has size 0; the name column above reports its declared 20.
    EXPECT_EQ(ds->FieldSize(0), 0);

    EXPECT_EQ(ds->RowValue(2, name).toString(), QString::fromUtf8("Сидоров"));
    EXPECT_EQ(ds->RowValue(2, amount).value<Currency>(), Currency::Parse("-7.25"));
    // The column keeps four decimals, but the text drops the trailing zeros.
    EXPECT_EQ(ds->RowText(2, amount), QStringLiteral("-7.25"));
    EXPECT_EQ(ds->RowText(4, born), QStringLiteral("15.06.2010"));
    EXPECT_EQ(ds->CurrentRow(), 0); // reading moved nothing
    EXPECT_EQ(Id(), 1);

    // a grid that asks with a stale count reads nothing
    EXPECT_FALSE(ds->RowValue(5, name).isValid());
    EXPECT_FALSE(ds->RowValue(-1, name).isValid());
    EXPECT_TRUE(ds->RowText(7, name).isEmpty());
    // There are five columns, so index 9 is treated like a row out of range: an invalid value, no
    // exception.
    EXPECT_FALSE(ds->RowValue(0, 9).isValid());
}

TEST_P(DataSetFace, a_closed_dataset_has_no_rows_and_no_current_row)
{
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(ds->RowCount(), 0);
    EXPECT_EQ(ds->CurrentRow(), -1);
    EXPECT_FALSE(ds->GetBookmark().has_value());
    // The same answers must come back after a dataset has held rows and been closed.
    Fill();
    ds->Close();
    EXPECT_EQ(ds->RowCount(), 0);
    EXPECT_EQ(ds->CurrentRow(), -1);
}

TEST_P(DataSetFace, the_source_hears_open_moves_changes_and_close)
{
    TLwDataSource source(ds.get());
    Heard heard;
    heard.Listen(source);
    Fill();
    EXPECT_EQ(heard.opened, 1);
    // Opening may bring moves and changes of its own, so the counts start again from zero before
    // the moves under test.
    heard.scrolled = 0;
    heard.changed = 0;
    ds->SetCurrentRow(3);
    EXPECT_EQ(ds->CurrentRow(), 3);
    EXPECT_EQ(Id(), 4);
    EXPECT_EQ(heard.scrolled, 1);
    ds->Next();
    EXPECT_EQ(heard.scrolled, 2);
    ds->SetCurrentRow(99); // clamped to the last row
    EXPECT_EQ(Id(), 5);

    ds->DataChanged();
    EXPECT_EQ(heard.changed, 1);

    ds->Close();
    EXPECT_EQ(heard.closed, 1);
}

TEST_P(DataSetFace, disabled_controls_hear_nothing_until_one_change_at_the_last_enable)
{
    TLwDataSource source(ds.get());
    Heard heard;
    heard.Listen(source);
    // Calls nest: after two disables, the first enable still leaves one level, so the source stays
    // silent.
    ds->DisableControls();
    ds->DisableControls();
    Fill();
    ds->Next();
    ds->Next();
    ds->EnableControls();
    EXPECT_EQ(heard.opened + heard.scrolled + heard.changed, 0);
    // The open and both moves are folded into one change signal, and none of them is replayed by
    // itself.
    ds->EnableControls();
    EXPECT_EQ(heard.opened + heard.scrolled, 0);
    EXPECT_EQ(heard.changed, 1);
    ds->EnableControls(); // one too many is harmless
    EXPECT_EQ(heard.changed, 1);
    EXPECT_FALSE(ds->ControlsDisabled());
}

TEST_P(DataSetFace, a_disabled_source_passes_nothing_and_catches_up_when_enabled)
{
    TLwDataSource source(ds.get());
    Heard heard;
    heard.Listen(source);
    // This switches off one source only, whereas DisableControls works on the dataset and so
    // silences whatever listens to it.
    source.SetEnabled(false);
    Fill();
    ds->Next();
    EXPECT_EQ(heard.opened + heard.scrolled + heard.changed, 0);
    // The source missed both the open and the move; a single change tells its listeners to read
    // everything again.
    source.SetEnabled(true);
    EXPECT_EQ(heard.changed, 1);
}

TEST_P(DataSetFace, a_source_forgets_a_dataset_that_is_destroyed)
{
    TLwDataSource source(ds.get());
    Heard heard;
    heard.Listen(source);
    // The source holds a dataset it doesn't own. When that is destroyed the source has to drop the
    // pointer and announce the replacement, and HasRows must work without a dataset.
    ds.reset();
    EXPECT_EQ(source.DataSet(), nullptr);
    EXPECT_EQ(heard.replaced, 1);
    EXPECT_FALSE(source.HasRows());
}

TEST_P(DataSetFace, locates_by_one_or_two_key_fields)
{
    Fill();
    EXPECT_TRUE(ds->Locate(QStringLiteral("id"), 3, 0));
    EXPECT_EQ(ds->CurrentRow(), 2);
    // numbers compare by value whatever their type
    EXPECT_TRUE(ds->Locate(QStringLiteral("id"), qlonglong(5), 0));
    EXPECT_EQ(Id(), 5);

    // Without options the case counts: part 2 with the lower-case name is id 4. Both key fields
    // have to match in the same row.
    EXPECT_TRUE(ds->Locate(QStringLiteral("part;name"), QVariantList{2, QString::fromUtf8("петров")}, 0));
    EXPECT_EQ(Id(), 4);
    // With the case ignored, the name alone would fit ids 2 and 4; part 1 settles on id 2.
    EXPECT_TRUE(
        ds->Locate(QStringLiteral("part;name"), QVariantList{1, QString::fromUtf8("ПЕТРОВ")}, loCaseInsensitive));
    EXPECT_EQ(Id(), 2);

    // not found: the cursor stays
    EXPECT_FALSE(
        ds->Locate(QStringLiteral("part;name"), QVariantList{3, QString::fromUtf8("Петров")}, loCaseInsensitive));
    EXPECT_EQ(Id(), 2);
    EXPECT_THROW(ds->Locate(QStringLiteral("nothing"), 1, 0), Exception);
    // Two names need a list of two values, so a single value raises, as an unknown field does.
    EXPECT_THROW(ds->Locate(QStringLiteral("part;name"), 1, 0), Exception);
}

TEST_P(DataSetFace, the_key_values_of_the_current_row_come_in_the_order_of_the_names)
{
    Fill();
    ds->SetCurrentRow(3);
    EXPECT_EQ(ds->FieldValues(QStringLiteral("id")).toInt(), 4);
    // One name gives the bare value, several give a list in the order asked for, here name before
    // part; the blank after the semicolon is ignored.
    const QVariantList key = ds->FieldValues(QStringLiteral("name; part")).toList();
    ASSERT_EQ(key.size(), 2);
    EXPECT_EQ(key[0].toString(), QString::fromUtf8("петров"));
    EXPECT_EQ(key[1].toInt(), 2);
    EXPECT_THROW(ds->FieldValue(QStringLiteral("nothing")), Exception);
}

TEST_P(DataSetFace, a_bookmark_brings_back_the_row)
{
    Fill();
    ds->SetCurrentRow(3);
    const TBookmark mark = ds->GetBookmark();
    ds->First();
    ds->GotoBookmark(mark);
    EXPECT_EQ(Id(), 4);
    // An empty bookmark is no error and leaves the cursor on id 4, while one that matches no row,
    // such as 17, throws.
    ds->GotoBookmark(std::nullopt);
    EXPECT_EQ(Id(), 4);
    EXPECT_ANY_THROW(ds->GotoBookmark(TBookmark(17)));
}

TEST_P(DataSetFace, the_bookmark_of_a_row_is_read_in_place_and_survives_the_record_filter)
{
    Fill();
    ds->SetCurrentRow(0);
    // Row positions count from 0, so position 3 is id 4.
    const TBookmark fourth = ds->RowBookmark(3);
    EXPECT_EQ(Id(), 1); // reading it did not move the cursor
    KeepEvenIds();
    // rows 2 and 4 are left: id 4 is now at position 1, id 3 is hidden
    EXPECT_EQ(ds->BookmarkRow(fourth), 1);
    // A bookmark taken under the filter leads back to the same visible position.
    EXPECT_EQ(ds->BookmarkRow(ds->RowBookmark(1)), 1);
    // Id 3 is hidden by the filter, so the filter goes off while its bookmark is taken at position
    // 2.
    ds->SetFiltered(false);
    const TBookmark third = ds->RowBookmark(2);
    KeepEvenIds();
    EXPECT_EQ(ds->BookmarkRow(third), -1);
    // Two rows are visible, so position 2 no longer exists and yields the empty bookmark, which in
    // turn leads to no row.
    EXPECT_EQ(ds->RowBookmark(2), TBookmark());
    EXPECT_EQ(ds->BookmarkRow(TBookmark()), -1);
    // The mark was taken before the filter was switched on, off and on again, and it still finds
    // id 4.
    ds->GotoBookmark(fourth);
    EXPECT_EQ(Id(), 4);
    ds->Close();
    EXPECT_EQ(ds->RowBookmark(0), TBookmark());
    EXPECT_EQ(ds->BookmarkRow(fourth), -1);
}

TEST_P(DataSetFace, the_record_filter_hides_rows_from_positions_moves_and_locate)
{
    Fill();
    TLwDataSource source(ds.get());
    Heard heard;
    heard.Listen(source);
    KeepEvenIds();
    // Setting the filter and switching it on may each signal a change, so the test asks for at
    // least one.
    EXPECT_GE(heard.changed, 1);
    EXPECT_EQ(ds->RowCount(), 2);
    EXPECT_EQ(ds->RowValue(1, 0).toInt(), 4);
    EXPECT_EQ(Id(), 2); // it stands on the first accepted row
    EXPECT_EQ(ds->CurrentRow(), 0);
    EXPECT_EQ(Visit(), (QList<int>{2, 4}));
    // Id 3 exists but is hidden, and Locate must not land on a hidden row.
    EXPECT_FALSE(ds->Locate(QStringLiteral("id"), 3, 0));
    EXPECT_TRUE(ds->Locate(QStringLiteral("id"), 4, 0));
    EXPECT_EQ(ds->CurrentRow(), 1);

    // Filtering is already on, so a new filter takes effect at once. With no accepted row left,
    // the dataset looks empty although it is open.
    ds->SetRecordFilter([](const TLwDataSet&) { return false; });
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_EQ(ds->RowCount(), 0);
    EXPECT_EQ(ds->CurrentRow(), -1);

    // Switching the filter off brings back all five rows, even though the last filter set accepts
    // none.
    ds->SetFiltered(false);
    EXPECT_EQ(ds->RowCount(), 5);
    EXPECT_EQ(Visit(), (QList<int>{1, 2, 3, 4, 5}));
}

INSTANTIATE_TEST_SUITE_P(Both, DataSetFace, ::testing::Values(Kind::Query, Kind::MemTable),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return info.param == Kind::Query ? std::string("query") : std::string("memtable");
                         });

// The query's own display-text handlers give the texts that lists show.
class QueryDataSet : public TwoConnections {};

TEST_F(QueryDataSet, row_text_goes_through_the_column_handler_on_the_row_asked)
{
    RunQueryLines(qa.get(), true,
                  {QStringLiteral("SELECT n AS id, n * 10 AS tens FROM generate_series(1, 3) n ORDER BY n")});
    // The handler is set under "TENS" for the column tens, so its name is matched in any case. It
    // reads the value through the field, which must therefore show the row asked for: position 2
    // has n = 3, giving 30, while the cursor stays on the first row.
    qa->SetOnGetText(QStringLiteral("TENS"),
                     [](const TLwField& f, QString& text, bool) { text = QStringLiteral("№") + f.AsString(); });
    EXPECT_EQ(qa->RowText(2, 1), QStringLiteral("№30"));
    EXPECT_EQ(qa->RowText(0, 0), QStringLiteral("1"));
    EXPECT_EQ(qa->CurrentRow(), 0);
    EXPECT_EQ(qa->FieldByName(QStringLiteral("id")).AsInteger(), 1);
}

TEST_F(QueryDataSet, text_columns_lose_their_trailing_blanks)
{
    // The server pads char(6), so "ab" arrives with four blanks. The value loses them, but the
    // field still reports its declared size of 6.
    RunQueryLines(qa.get(), true, {QStringLiteral("SELECT CAST('ab' AS char(6)) AS code")});
    EXPECT_EQ(qa->RowValue(0, 0).toString(), QStringLiteral("ab"));
    EXPECT_EQ(qa->FieldDataType(0), ftFixedChar);
    EXPECT_EQ(qa->FieldSize(0), 6);
}

// The name serves twice: as the suffix of the generated test and, through PrintTo, as its printed
// parameter. Suffixes must be unique within the suite and made of letters, digits and underscores.
struct TextCase {
    const char* name;
    QVariant value;
    TFieldType type;
    QString text;
};

// The case as CTest lists it.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

class DefaultText : public ::testing::TestWithParam<TextCase> {};

TEST_P(DefaultText, shows_values_as_lists_do)
{
    EXPECT_EQ(TLwDataSet::DefaultDisplayText(GetParam().value, GetParam().type), GetParam().text);
}

// Null and empty values both give an empty text, whatever the type. Adding 0.5 to a date means
// half a day, hence 12:00:00. Money drops its trailing zeros, so 1234.5000 becomes 1234.5, and the
// time keeps its leading zeros.
INSTANTIATE_TEST_SUITE_P(
    Values, DefaultText,
    ::testing::Values(TextCase{"null", VarNull(), ftString, QString()},
                      TextCase{"empty", QVariant(), ftInteger, QString()},
                      TextCase{"day", QVariant::fromValue(TDateTime::FromDate(2024, 2, 29)), ftDate, "29.02.2024"},
                      TextCase{"moment", QVariant::fromValue(TDateTime::FromDate(2024, 2, 29) + 0.5), ftDateTime,
                               "29.02.2024 12:00:00"},
                      TextCase{"time", QVariant::fromValue(TDateTime::FromTime(8, 5, 9)), ftTime, "08:05:09"},
                      TextCase{"money", QVariant::fromValue(Currency::Parse("1234.5000")), ftCurrency, "1234.5"},
                      TextCase{"float", QVariant(0.1), ftFloat, "0.1"},
                      TextCase{"yes", QVariant(true), ftBoolean, QString::fromUtf8("Да")},
                      TextCase{"text", QVariant(QStringLiteral("abc")), ftString, "abc"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

} // namespace
