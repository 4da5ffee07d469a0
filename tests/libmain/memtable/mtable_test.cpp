/*
 * Checks the in-memory table: its CSV form, sorting, searching, positions, editing, moving and
 * copying of rows, and blob streams. The fixture opens one table with a column of each stored
 * kind, and tests fill it by the cycle Append or Edit, SetValue, Post. CSV goes through a QBuffer,
 * either as text to compare or on into a second table with the same fields. Failures are expected
 * as EMTableError, and where its message matters the whole text is compared.
 */
#include "libmain/memtable/lwmultiselect.h"
#include "libmain/memtable/mtable.h"
#include "platform/variant.h"
#include "tests/support/casenames.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// A table of people with a column of each kind the system stores.
class MTableFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Define(table);
        table.Open();
    }

    // Static, so that a test can give a second table the same fields. The order matters to the CSV
    // checks: Name is the first column and Note the last one written, as the blob Pic is left out.
    static void Define(TMTable& t)
    {
        t.AddField("Name", ftString, 40);
        t.AddField("Qty", ftInteger);
        t.AddField("Price", ftCurrency);
        t.AddField("Born", ftDate);
        t.AddField("Active", ftBoolean);
        t.AddField("Rate", ftFloat);
        t.AddField("Note", ftMemo);
        t.AddField("Pic", ftBlob);
    }

    // Without a quantity, Qty is set from an invalid QVariant and stays null.
    static void Add(TMTable& t, const QVariant& name, const QVariant& qty = QVariant())
    {
        t.Append();
        t.FieldByName("Name").SetValue(name);
        t.FieldByName("Qty").SetValue(qty);
        t.Post();
    }

    // Reads one field of all rows in their present order. A null appears as "<null>", which tells
    // it from an empty text. The walk leaves the table at its end, so a test that cares about the
    // position checks it before or sets it again after.
    QStringList Column(const QString& field)
    {
        QStringList out;
        for (table.First(); !table.Eof(); table.Next())
            out.append(table.FieldByName(field).IsNull() ? QStringLiteral("<null>")
                                                         : table.FieldByName(field).AsString());
        return out;
    }

    // Latin-1 turns each byte into one character, which is right for the ASCII texts compared
    // here. Cyrillic would not come out readable, so the code page test looks at the raw bytes
    // instead.
    QString CsvOf(TMTable& t, int options = csvDataFields)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(t.SaveToStream(buffer, options));
        return QString::fromLatin1(buffer.data());
    }

    // Adds the rows to those already in the fixture's table. The data is set before the buffer is
    // opened, because QBuffer refuses setData while it is open.
    void Load(const QByteArray& bytes)
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        table.LoadFromStream(buffer);
    }

    // Turns the exception into a text that can be compared. A load that succeeds gives the marker
    // instead, so a missing error shows up as a plain mismatch. Rows read before the error stay in
    // the table.
    QString LoadError(const QByteArray& bytes)
    {
        try {
            Load(bytes);
        } catch (const EMTableError& e) {
            return e.Message();
        }
        return QStringLiteral("<no error>");
    }

    TMTable table;
};

// The two values go into the first and the last CSV column, so each is tried both before a comma
// and before the line end.
struct RoundTripCase {
    const char* what;
    QVariant name;
    QVariant note;
};

// The case as CTest lists it.
void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.what;
}

class MTableCsvRoundTrip : public MTableFixture, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(MTableCsvRoundTrip, reads_back_what_it_wrote)
{
    const RoundTripCase& c = GetParam();
    table.Append();
    table.FieldByName("Name").SetValue(c.name);
    // The other columns hold the same values in all cases: a negative number, an amount with four
    // decimals, a date, a true flag, and 0.1, which has no exact binary form and must still come
    // back equal.
    table.FieldByName("Qty").SetValue(-42);
    table.FieldByName("Price").SetValue(QVariant::fromValue(Currency::Parse("-1234.5678")));
    table.FieldByName("Born").SetValue(QVariant::fromValue(TDateTime::FromDate(1975, 2, 28)));
    table.FieldByName("Active").SetValue(true);
    table.FieldByName("Rate").SetValue(0.1);
    table.FieldByName("Note").SetValue(c.note);
    table.Post();

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(table.SaveToStream(buffer, csvDataFields));
    TMTable copy;
    Define(copy);
    copy.Open();
    // Opening the buffer again for reading puts its position back to the start; the bytes written
    // stay in it.
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    ASSERT_TRUE(copy.LoadFromStream(buffer));

    ASSERT_EQ(copy.RecordCount(), 1);
    copy.First();
    // The values themselves are compared and not their texts, so that a null is not judged by how
    // it reads as a string.
    EXPECT_EQ(copy.FieldByName("Name").Value(), table.FieldByName("Name").Value()) << c.what;
    EXPECT_EQ(copy.FieldByName("Note").Value(), table.FieldByName("Note").Value()) << c.what;
    EXPECT_EQ(copy.FieldByName("Qty").AsInteger(), -42);
    EXPECT_EQ(copy.FieldByName("Price").AsCurrency(), Currency::Parse("-1234.5678"));
    EXPECT_EQ(copy.FieldByName("Born").AsDateTime(), TDateTime::FromDate(1975, 2, 28));
    EXPECT_TRUE(copy.FieldByName("Active").AsBoolean());
    EXPECT_EQ(copy.FieldByName("Rate").AsFloat(), 0.1);
}

// In the case with quote and comma the value looks like two CSV columns by itself, and it must
// come back as one.
INSTANTIATE_TEST_SUITE_P(Values, MTableCsvRoundTrip,
                         ::testing::Values(RoundTripCase{"plain", "Smith", "note"},
                                           RoundTripCase{"comma in the last column", "Smith, John", "a,b"},
                                           RoundTripCase{"double quotes", "say \"hi\"", "\"quoted\""},
                                           RoundTripCase{"quote and comma", "\"a\",\"b\"", ","},
                                           RoundTripCase{"cyrillic", QString::fromUtf8("Ёлкин Пётр №5"),
                                                         QString::fromUtf8("ёж")},
                                           RoundTripCase{"null values", VarNull(), VarNull()}),
                         PrintedCaseName());

TEST_F(MTableFixture, csv_turns_line_breaks_inside_values_into_blanks)
{
    Add(table, "one");
    table.Edit();
    // The pair \r\n becomes one blank and not two, and a lone \n becomes one as well. The change
    // is one way: loading does not bring the breaks back.
    table.FieldByName("Note").SetValue("first\r\nsecond\nthird");
    table.Post();

    TMTable copy;
    Define(copy);
    copy.Open();
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    table.SaveToStream(buffer, csvDataFields);
    // The buffer stays open for both directions, so the position has to be moved back by hand
    // before reading.
    buffer.seek(0);
    copy.LoadFromStream(buffer);
    copy.First();
    EXPECT_EQ(copy.FieldByName("Note").AsString(), "first second third");
}

TEST_F(MTableFixture, csv_text_has_the_fixed_formats_and_crlf_line_ends)
{
    // The header line carries the display label, not the field name, and the comma in this label
    // forces quotes around it.
    table.FieldByName("Rate").SetDisplayLabel("Rate, %");
    table.Append();
    table.FieldByName("Name").SetValue("A");
    table.FieldByName("Qty").SetValue(7);
    table.FieldByName("Price").SetValue(QVariant::fromValue(Currency::Parse("12.50")));
    table.FieldByName("Born").SetValue(QVariant::fromValue(TDateTime::FromDate(2024, 3, 5)));
    table.FieldByName("Active").SetValue(false);
    table.FieldByName("Rate").SetValue(2.5);
    table.Post();
    Add(table, VarNull());

    // 12.50 loses its trailing zero, the date gets slashes and a time, false is 0 and a null is
    // nothing at all. With seven columns, a row of nulls is six commas.
    EXPECT_EQ(CsvOf(table), "Name,Qty,Price,Born,Active,\"Rate, %\",Note\r\n"
                            "A,7,12.5,05/03/2024 00:00:00,0,2.5,\r\n"
                            ",,,,,,\r\n");
}

TEST_F(MTableFixture, csv_options_choose_calculated_and_invisible_fields)
{
    TMTable t;
    t.AddField("Code", ftInteger);
    t.AddField("Hidden", ftInteger)->SetVisible(false);
    t.AddField("Twice", ftInteger, 0, TFieldKind::Calculated);
    // Twice is filled by this handler and not by the test: a Code of 3 gives 6.
    t.OnCalcFields = [](TMTable& m) { m.FieldByName("Twice").SetValue(m.FieldByName("Code").AsInteger() * 2); };
    t.Open();
    t.Append();
    t.FieldByName("Code").SetValue(3);
    t.FieldByName("Hidden").SetValue(9);
    t.Post();

    // csvDataFields alone takes the stored visible fields. Each further bit adds one kind: the
    // calculated field, or the invisible one with its 9.
    EXPECT_EQ(CsvOf(t, csvDataFields), "Code\r\n3\r\n");
    EXPECT_EQ(CsvOf(t, csvDataFields | csvCalcFields), "Code,Twice\r\n3,6\r\n");
    EXPECT_EQ(CsvOf(t, csvDataFields | csvInvisibleFields), "Code,Hidden\r\n3,9\r\n");
}

TEST_F(MTableFixture, csv_file_is_code_page_1251)
{
    Add(table, QString::fromUtf8("Жук"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    table.SaveToStream(buffer, csvDataFields);
    // The three letters take one byte each, where UTF-8 would need six in all. The comma shows
    // that the value ends right there.
    EXPECT_TRUE(buffer.data().contains(QByteArray("\xC6\xF3\xEA,")));
}

TEST_F(MTableFixture, csv_header_binds_columns_by_display_name_ignoring_case)
{
    // The first column matches no field and is skipped, and the other two bind whatever their
    // letter case. The second row has only two of the three columns, which is allowed: its Qty
    // stays null.
    Load("extra,NAME,qty\r\nx,Ann,5\r\ny,Bob\r\n");
    ASSERT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(Column("Name"), QStringList({"Ann", "Bob"}));
    EXPECT_EQ(Column("Qty"), QStringList({"5", "<null>"}));
}

// Holds bytes and not text, because the encoding and the line ends are what the cases vary. The
// name goes into the gtest name, so it may hold only letters, digits and underscores.
struct CsvFileCase {
    const char* name;
    QByteArray bytes;
};

// The case as CTest lists it.
void PrintTo(const CsvFileCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

class MTableCsvFiles : public MTableFixture, public ::testing::WithParamInterface<CsvFileCase> {};

TEST_P(MTableCsvFiles, load_every_row_and_column_whatever_the_editor_wrote)
{
    Load(GetParam().bytes);
    ASSERT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(Column("Name"), QStringList({QString::fromUtf8("Ёлкин"), "Bob"}));
    EXPECT_EQ(Column("Qty"), QStringList({"5", "7"}));
}

// The same two rows written five ways: in code page 1251 or UTF-8, with or without a byte order
// mark, and with CRLF, LF or CR alone as line end. The last case has no line end after its final
// row, which must be read all the same.
INSTANTIATE_TEST_SUITE_P(
    Files, MTableCsvFiles,
    ::testing::Values(CsvFileCase{"cp1251_crlf", "Name,Qty\r\n\xA8\xEB\xEA\xE8\xED,5\r\nBob,7\r\n"},
                      CsvFileCase{"utf8_with_bom",
                                  "\xEF\xBB\xBFName,Qty\r\n" + QString::fromUtf8("Ёлкин").toUtf8() + ",5\r\nBob,7\r\n"},
                      CsvFileCase{"utf8_lf", "Name,Qty\n" + QString::fromUtf8("Ёлкин").toUtf8() + ",5\nBob,7\n"},
                      CsvFileCase{"cr_alone", "Name,Qty\r\xA8\xEB\xEA\xE8\xED,5\rBob,7\r"},
                      CsvFileCase{"bom_and_cr_alone",
                                  "\xEF\xBB\xBFName,Qty\r" + QString::fromUtf8("Ёлкин").toUtf8() + ",5\rBob,7"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MTableLargeint, holds_all_64_bits_and_sorts_and_copies_them)
{
    TMTable t;
    t.AddField("Code", ftLargeint);
    t.AddField("Name", ftString, 20);
    t.Open();
    // The first code is 2^53 + 1, which a double cannot hold: a detour through one would turn the
    // final 3 into a 2. The third is above 2147483647; cut to 32 bits it would be -1294967296 and
    // sort before -5.
    for (qlonglong code : {9007199254740993LL, -5LL, 3000000000LL}) {
        t.Append();
        t.FieldByName("Code").SetValue(QVariant(code));
        // Name repeats the code as text, so the check after the sort shows that whole rows moved
        // and not just the key column.
        t.FieldByName("Name").SetValue(QString::number(code));
        t.Post();
    }
    t.First();
    EXPECT_EQ(t.FieldByName("Code").AsInteger(), 9007199254740993LL);
    EXPECT_EQ(t.FieldByName("Code").Value(), QVariant(qlonglong(9007199254740993LL)));
    // 1e30 is far beyond the 64-bit limit of about 9.2e18 and is refused rather than cut.
    EXPECT_THROW(t.FieldByName("Code").Coerce(1e30), EMTableError);

    t.SetIndexFields("Code");
    MTableSort(t);
    QStringList names;
    for (t.First(); !t.Eof(); t.Next())
        names.append(t.FieldByName("Name").AsString());
    EXPECT_EQ(names, QStringList({"-5", "3000000000", "9007199254740993"}));

    TLwMultiSelect selection;
    // The rows are taken after the sort, so the selection has to show them in sorted order.
    selection.Assign(t);
    QList<qint64> codes;
    for (selection.First(); !selection.Eof(); selection.Next())
        codes.append(selection.FieldByName("Code").AsInteger());
    EXPECT_EQ(codes, (QList<qint64>{-5, 3000000000LL, 9007199254740993LL}));
}

TEST_F(MTableFixture, csv_reading_keeps_the_current_position)
{
    Add(table, "first");
    Add(table, "second");
    table.First();
    Load("Name\r\nthird\r\n");
    // The loaded row went in behind the other two, yet the table still stands on the first one.
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_EQ(table.RecordCount(), 3);
}

struct CsvErrorCase {
    const char* text;
    const char* message;
};

// The case as CTest lists it.
void PrintTo(const CsvErrorCase& c, std::ostream* os)
{
    *os << c.message;
}

class MTableCsvErrors : public MTableFixture, public ::testing::WithParamInterface<CsvErrorCase> {};

TEST_P(MTableCsvErrors, refuse_bad_text_with_the_message)
{
    EXPECT_EQ(LoadError(GetParam().text), QString::fromUtf8(GetParam().message));
}

// Row numbers in the messages count data rows without the header: the blank line after A is row 2.
// An empty file and one with unknown headers give the same message, as neither binds a column.
// 99999999999 is a proper number but too large for the 32-bit Qty, "1,5" fails because the decimal
// sign is a point, and 31/02 because there is no such day.
INSTANTIATE_TEST_SUITE_P(
    Texts, MTableCsvErrors,
    ::testing::Values(
        CsvErrorCase{"Name,name\r\n", "Колонка \"name\" дублируется!"},
        CsvErrorCase{"Foo,Bar\r\nx,y\r\n", "Нет совпадения ни по одной колонке!"},
        CsvErrorCase{"", "Нет совпадения ни по одной колонке!"},
        CsvErrorCase{"Name\r\nA\r\n\r\nB\r\n", "Строка № 2 пустая"},
        CsvErrorCase{"Name,Qty\r\nA,1,extra\r\n", "Строка № 1. Количество колонок несовпадает с заданным"},
        CsvErrorCase{"Name\r\n\"open,x\r\n", "Ошибка формата CSV"},
        CsvErrorCase{"Name,Qty\r\nA,1\r\nB,x1\r\n",
                     "Ошибка формата CSV.\nКолонка \"Qty\", Строка № 2\nЗначение \"x1\" неверного формата"},
        CsvErrorCase{"Name,Qty\r\nA,99999999999\r\n",
                     "Ошибка формата CSV.\nКолонка \"Qty\", Строка № 1\nЗначение \"99999999999\" неверного формата"},
        CsvErrorCase{"Rate\r\n\"1,5\"\r\n",
                     "Ошибка формата CSV.\nКолонка \"Rate\", Строка № 1\nЗначение \"1,5\" неверного формата"},
        CsvErrorCase{"Price\r\nabc\r\n",
                     "Ошибка формата CSV.\nКолонка \"Price\", Строка № 1\nЗначение \"abc\" неверного формата"},
        CsvErrorCase{"Born\r\n31/02/2024 00:00:00\r\n",
                     "Ошибка формата CSV.\nКолонка \"Born\", Строка № 1\nЗначение \"31/02/2024 00:00:00\" неверного "
                     "формата"},
        CsvErrorCase{"Active\r\nyes\r\n",
                     "Ошибка формата CSV.\nКолонка \"Active\", Строка № 1\nЗначение \"yes\" неверного формата"}),
    PrintedCaseName());

TEST_F(MTableFixture, csv_error_keeps_the_rows_read_before_it)
{
    // The second row has already begun when its Qty is refused. That half-filled row is dropped
    // and the table is back in Browse, while row A stays.
    LoadError("Name,Qty\r\nA,1\r\nB,bad\r\n");
    EXPECT_EQ(table.State(), TDataSetState::Browse);
    EXPECT_EQ(Column("Name"), QStringList({"A"}));
}

TEST_F(MTableFixture, saving_in_an_unknown_format_leaves_the_file_alone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.csv");
    // The last argument is the format. Neither 1 nor 2 is accepted, and the refusal comes as false
    // and not as an exception.
    EXPECT_FALSE(table.SaveToFile(path, csvDataFields, 1));
    EXPECT_FALSE(QFile::exists(path));

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    // The refusal has to come before the file is opened for writing, since opening would already
    // empty it.
    EXPECT_FALSE(table.SaveToFile(path, csvDataFields, 2));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
    EXPECT_FALSE(table.LoadFromFile(path, 1));
}

TEST_F(MTableFixture, persistent_table_reads_on_open_and_writes_on_close)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("persist.csv");
    TMTable t;
    Define(t);
    t.SetPersistent(true);
    t.SetPersistentFile(path);
    // The file does not exist yet. That is no error for a persistent table: it opens empty.
    t.Open();
    EXPECT_TRUE(t.IsEmpty());
    Add(t, QString::fromUtf8("Иванов"), 1);
    Add(t, "Petrov", 2);
    t.Close();
    ASSERT_TRUE(QFile::exists(path));

    // The rows now come from the file alone. Had Close kept them in memory as well, there would be
    // four and not two.
    t.Open();
    ASSERT_EQ(t.RecordCount(), 2);
    // Adding had left the table on its second row; opening starts at the first.
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_EQ(t.FieldByName("Name").AsString(), QString::fromUtf8("Иванов"));
}

TEST_F(MTableFixture, persistent_table_that_cannot_write_stays_open_with_its_rows)
{
    TMTable t;
    Define(t);
    t.SetPersistent(true);
    t.SetPersistentFile("/nonexistent-dir/persist.csv");
    t.Open();
    Add(t, "kept");
    // The write fails because the directory is missing. Close must throw before it lets go of the
    // rows, otherwise the only copy of them would be lost.
    EXPECT_THROW(t.Close(), EMTableError);
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.RecordCount(), 1);
}

TEST_F(MTableFixture, sorts_by_several_fields_with_ties_in_insertion_order)
{
    Add(table, "b", 2);
    Add(table, "a", 2);
    Add(table, "c", 1);
    Add(table, "a", 1);
    Add(table, "d", 1);
    // The blank after the comma is not part of the field name.
    table.SetIndexFields("Qty, Name");
    MTableSort(table);
    // Qty decides first and Name within equal quantities: those with 1 give a, c, d and those with
    // 2 give a, b.
    EXPECT_EQ(Column("Name"), QStringList({"a", "c", "d", "a", "b"}));
    EXPECT_TRUE(table.IsIndexField(table.FieldByName("Qty")));
    EXPECT_FALSE(table.IsIndexField(table.FieldByName("Price")));
}

TEST_F(MTableFixture, case_insensitive_sort_keeps_letter_case_variants_together)
{
    for (const char* s : {"b", "A", "B", "a"})
        Add(table, s);
    table.SetIndexFields("Name");
    table.SetCaseInsensitiveSort(true);
    MTableSort(table);
    // Letters that differ only in case count as equal and keep the order in which they were added:
    // A came before a, and b before B. A plain comparison would put both capitals first.
    EXPECT_EQ(Column("Name"), QStringList({"A", "a", "b", "B"}));
}

TEST_F(MTableFixture, nulls_sort_first_and_descending_reverses_everything)
{
    Add(table, "x", 2);
    Add(table, "y", VarNull());
    Add(table, "z", 1);
    table.SetIndexFields("Qty");
    MTableSort(table);
    EXPECT_EQ(Column("Name"), QStringList({"y", "z", "x"}));
    table.SetDescendingSort(true);
    MTableSort(table);
    // Reversing includes the null, which moves from the first place to the last.
    EXPECT_EQ(Column("Name"), QStringList({"x", "z", "y"}));
}

TEST_F(MTableFixture, sort_keeps_the_record_number_not_the_row)
{
    Add(table, "c");
    Add(table, "a");
    Add(table, "b");
    // The table stands on c. The sort moves c to the third place, while the table stays at number
    // 1, where a is now.
    table.SetRecNo(1);
    table.SetIndexFields("Name");
    MTableSort(table);
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_EQ(table.FieldByName("Name").AsString(), "a");
}

TEST_F(MTableFixture, sort_refuses_a_field_that_cannot_be_an_index)
{
    Add(table, "a");
    // Name could be sorted by, Pic is a blob and cannot. The message names the field that is at
    // fault.
    table.SetIndexFields("Name,Pic");
    try {
        MTableSort(table);
        // FAIL records the failure and returns from the test, so it does not end up in the catch
        // below.
        FAIL();
    } catch (const EMTableError& e) {
        EXPECT_EQ(e.Message(), "Cant index on field Pic");
    }
}

TEST_F(MTableFixture, locate_compares_whole_values_with_optional_case_insensitivity)
{
    Add(table, QString::fromUtf8("Иванов"), 1);
    Add(table, QString::fromUtf8("Петров"), 2);
    Add(table, QString::fromUtf8("Петров"), 3);
    table.First();

    EXPECT_FALSE(table.Locate("Name", QString::fromUtf8("петров"), 0));
    // A search without a result leaves the table where it was.
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_TRUE(table.Locate("Name", QString::fromUtf8("петров"), loCaseInsensitive));
    EXPECT_EQ(table.RecNo(), 2);
    // The option for partial keys has no effect: the beginning of a name finds nothing even with
    // it set.
    EXPECT_FALSE(table.Locate("Name", QString::fromUtf8("Пет"), loCaseInsensitive | loPartialKey));
    EXPECT_EQ(table.RecNo(), 2);
    // Several fields are parted by a semicolon, and their values come as a list in the same order.
    // The quantity 3 picks the second of the two equal names.
    EXPECT_TRUE(table.Locate("Name;Qty", QVariantList{QString::fromUtf8("ПЕТРОВ"), 3}, loCaseInsensitive));
    EXPECT_EQ(table.RecNo(), 3);
}

TEST_F(MTableFixture, locate_finds_nulls_and_numbers_across_types)
{
    Add(table, "a", 5);
    Add(table, "b", VarNull());
    // A null key matches a field that is null.
    EXPECT_TRUE(table.Locate("Qty", VarNull(), 0));
    EXPECT_EQ(table.RecNo(), 2);
    // The key is a double and the field an integer; they are compared as numbers. The table stands
    // on row 2 and the match is in row 1, so the search does not start at the current row.
    EXPECT_TRUE(table.Locate("Qty", 5.0, 0));
    EXPECT_EQ(table.RecNo(), 1);
}

TEST_F(MTableFixture, record_numbers_and_bookmarks)
{
    // An empty table has record number 0 and no bookmark, while rows are numbered from 1.
    EXPECT_EQ(table.RecNo(), 0);
    EXPECT_FALSE(table.GetBookmark().has_value());
    Add(table, "a");
    Add(table, "b");
    Add(table, "c");
    // 0 lies before the first row and leads to it, with Bof set.
    table.SetRecNo(0);
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_TRUE(table.Bof());
    // A number beyond the last row is ignored: the table stays on row 1 and does not go to row 3.
    table.SetRecNo(7);
    EXPECT_EQ(table.RecNo(), 1);
    table.SetRecNo(3);
    const TBookmark mark = table.GetBookmark();
    table.First();
    table.GotoBookmark(mark);
    EXPECT_EQ(table.FieldByName("Name").AsString(), "c");
    try {
        // A bookmark to a row that is not there throws, unlike a record number out of range.
        table.GotoBookmark(5);
        FAIL();
    } catch (const EMTableError& e) {
        EXPECT_EQ(e.Message(), "Bookmark 5 not found(RecordCount=3)");
    }
}

TEST_F(MTableFixture, dates_read_as_text_in_day_month_year_order)
{
    table.Append();
    table.FieldByName("Born").SetValue(QDate(2024, 3, 5));
    // Blanks around a number are dropped. Other characters are refused, and so is 1.5, which is
    // not rounded to fit.
    table.FieldByName("Qty").SetValue(QString(" 12 "));
    // The text of a date has dots and no time, unlike the CSV form with slashes and 00:00:00.
    EXPECT_EQ(table.FieldByName("Born").AsString(), "05.03.2024");
    EXPECT_EQ(table.FieldByName("Born").AsDateTime(), TDateTime::FromDate(2024, 3, 5));
    EXPECT_EQ(table.FieldByName("Qty").AsInteger(), 12);
    EXPECT_THROW(table.FieldByName("Qty").SetValue(QString("12a")), EMTableError);
    EXPECT_THROW(table.FieldByName("Qty").SetValue(1.5), EMTableError);
}

TEST(MTable, compares_bookmarks_by_number_with_missing_ones_last)
{
    // 1 and 256 tell a comparison by number from one by bytes: in little-endian memory 256 begins
    // with a zero byte and would come before 1.
    EXPECT_EQ(TMTable::CompareBookmarks(1, 256), -1);
    EXPECT_EQ(TMTable::CompareBookmarks(256, 1), 1);
    EXPECT_EQ(TMTable::CompareBookmarks(4, 4), 0);
    // A missing bookmark counts as greater than a present one, whichever side it is on, and two
    // missing ones are equal.
    EXPECT_EQ(TMTable::CompareBookmarks(std::nullopt, 4), 1);
    EXPECT_EQ(TMTable::CompareBookmarks(4, std::nullopt), -1);
    EXPECT_EQ(TMTable::CompareBookmarks(std::nullopt, std::nullopt), 0);
}

TEST_F(MTableFixture, insert_goes_before_the_current_row_and_delete_keeps_the_place)
{
    Add(table, "a");
    Add(table, "c");
    table.Last();
    // The table stands on c, so the new row goes between a and c and becomes number 2.
    table.Insert();
    table.FieldByName("Name").SetValue("b");
    table.Post();
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_EQ(Column("Name"), QStringList({"a", "b", "c"}));
    table.SetRecNo(2);
    table.Delete();
    // The row after the deleted one moves up into its place and becomes the current one.
    EXPECT_EQ(table.FieldByName("Name").AsString(), "c");
    table.Edit();
    table.FieldByName("Name").SetValue("changed");
    // Cancel throws the edited value away, so the column still shows c.
    table.Cancel();
    EXPECT_EQ(Column("Name"), QStringList({"a", "c"}));
}

TEST_F(MTableFixture, writing_outside_edit_mode_and_to_read_only_tables_is_refused)
{
    Add(table, "a");
    // Post in Add has put the table back into Browse, where fields take no values.
    EXPECT_THROW(table.FieldByName("Name").SetValue("x"), EMTableError);
    table.SetReadOnly(true);
    EXPECT_THROW(table.Edit(), EMTableError);
    EXPECT_THROW(table.Append(), EMTableError);
}

TEST_F(MTableFixture, moves_rows_and_the_current_row)
{
    for (const char* s : {"a", "b", "c", "d"})
        Add(table, s);
    // MoveRecord counts from 0, so with four rows 3 is the last valid target and 4 is refused.
    EXPECT_FALSE(table.MoveRecord(0, 4));
    EXPECT_TRUE(table.MoveRecord(0, 3));
    EXPECT_EQ(Column("Name"), QStringList({"b", "c", "d", "a"}));

    // Record numbers count from 1, so this is c. The 10 goes past the end, and the row stops at
    // the last place.
    table.SetRecNo(2);
    EXPECT_TRUE(table.MoveCurrent(10, true));
    EXPECT_EQ(table.RecNo(), 4);
    EXPECT_EQ(table.FieldByName("Name").AsString(), "c");
    table.SetRecNo(1);
    // With false the table stays at number 1 and does not follow the moved row: b goes to the
    // second place and d becomes the current row. With true, above, the position went along with
    // c.
    EXPECT_TRUE(table.MoveCurrent(1, false));
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_EQ(Column("Name"), QStringList({"d", "b", "a", "c"}));
}

TEST_F(MTableFixture, copies_another_table_without_fields_that_hold_no_value)
{
    TMTable source;
    Define(source);
    source.AddField("Wide", ftWideString, 10);
    source.AddField("Any", ftVariant);
    source.AddField("Image", ftGraphic);
    source.Open();
    Add(source, "a", 1);
    Add(source, "b", 2);

    TMTable copy;
    // The copy was given no fields and was not opened: both the fields and the rows come from the
    // source. The wide string and variant fields are dropped on the way, while graphic and blob
    // fields are kept.
    copy.CopyFromTable(source);
    EXPECT_TRUE(source.Active());
    EXPECT_EQ(copy.FindField("Wide"), nullptr);
    EXPECT_EQ(copy.FindField("Any"), nullptr);
    EXPECT_NE(copy.FindField("Image"), nullptr);
    EXPECT_NE(copy.FindField("Pic"), nullptr);
    ASSERT_EQ(copy.RecordCount(), 2);
    EXPECT_EQ(copy.RecNo(), 1);
    EXPECT_EQ(copy.FieldByName("Name").AsString(), "a");

    // Copying a table onto itself must not clear the rows before they are read.
    copy.CopyFromTable(copy);
    EXPECT_EQ(copy.RecordCount(), 2);
}

TEST_F(MTableFixture, copy_rows_starts_at_the_current_row_and_stops_at_the_maximum)
{
    for (const char* s : {"a", "b", "c", "d"})
        Add(table, s);
    TMTable dest;
    // Fields are matched by name whatever the letter case. Other has no counterpart in the source
    // and stays null.
    dest.AddField("NAME", ftString, 1);
    dest.AddField("Other", ftInteger);
    dest.Open();
    table.SetRecNo(2);
    // From row 2 with a maximum of 2, b and c are copied: a lies before the start and d beyond the
    // limit. The result is the number of rows copied.
    EXPECT_EQ(CopyRows(table, dest, 2), 2);
    dest.First();
    EXPECT_EQ(dest.FieldByName("NAME").AsString(), "b");
    EXPECT_TRUE(dest.FieldByName("Other").IsNull());
}

TEST_F(MTableFixture, blob_stream_writes_into_the_edited_row)
{
    Add(table, "a");
    TMTableField& pic = table.FieldByName("Pic");
    // Opening a blob for writing needs edit mode, just as setting a value does.
    EXPECT_THROW(table.CreateBlobStream(pic, QIODevice::WriteOnly), EMTableError);
    table.Edit();
    {
        // The inner block destroys the stream before Post, so the writing is over when the row is
        // stored.
        auto stream = table.CreateBlobStream(pic, QIODevice::WriteOnly);
        stream->write("\x01\x02\x03", 3);
    }
    table.Post();
    EXPECT_EQ(pic.AsBytes(), QByteArray("\x01\x02\x03", 3));

    table.Edit();
    // The stream lives only to the end of this statement. Cancel then discards what it wrote, and
    // the three bytes posted before are still there.
    table.CreateBlobStream(pic, QIODevice::WriteOnly)->write("zz");
    table.Cancel();
    EXPECT_EQ(table.CreateBlobStream(pic, QIODevice::ReadOnly)->readAll(), QByteArray("\x01\x02\x03", 3));

    pic.SetReadOnly(true);
    table.Edit();
    try {
        // The row is in edit mode here, so it is the field's own read-only mark that refuses.
        // ReadWrite counts as writing.
        table.CreateBlobStream(pic, QIODevice::ReadWrite);
        FAIL();
    } catch (const EMTableError& e) {
        EXPECT_EQ(e.Message(), "Field Pic is readonly.");
    }
}

TEST_F(MTableFixture, blob_fields_are_not_written_as_csv)
{
    table.Append();
    table.FieldByName("Pic").SetValue(QByteArray("bin"));
    table.Post();
    // The column is missing from the header as well, even though the row holds a value for it.
    EXPECT_FALSE(CsvOf(table).contains("Pic"));
}

TEST_F(MTableFixture, filter_is_never_evaluated)
{
    Add(table, "a");
    EXPECT_TRUE(table.IsSequenced());
    // Switching the filter on changes what IsSequenced answers, but hides no row and leaves the
    // filter text empty.
    table.SetFiltered(true);
    EXPECT_FALSE(table.IsSequenced());
    EXPECT_TRUE(table.Filter().isEmpty());
    EXPECT_EQ(table.RecordCount(), 1);
}

TEST_F(MTableFixture, multi_select_assign_takes_rows_and_field_appearance)
{
    table.FieldByName("Name").SetDisplayLabel(QString::fromUtf8("Фамилия"));
    table.FieldByName("Qty").SetVisible(false);
    Add(table, "a");
    TLwMultiSelect select;
    // The selection is given no fields of its own beforehand; labels and visibility come over
    // together with the rows.
    select.Assign(table);
    EXPECT_EQ(select.FieldByName("Name").DisplayLabel(), QString::fromUtf8("Фамилия"));
    EXPECT_FALSE(select.FieldByName("Qty").Visible());
    EXPECT_EQ(select.RecordCount(), 1);
}

} // namespace
