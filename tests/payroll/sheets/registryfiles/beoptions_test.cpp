/*
 * Checks how the options for saving a registry to a text file are parsed, formatted and stored.
 * The parameterised cases give column values and sums straight to TBEOptions without a database,
 * while the BEOptionsStore tests run Load and Save against the sections BEColumns, BEOptions and
 * BETitStr of ZpIniFile. Both ways share one rule: a column width out of range is refused by
 * ApplyStoredColumn and by Load with the same wording. Tests that save read back into a fresh
 * object, so that what they compare can only have come from the table.
 */
#include "payroll/sheets/registryfiles/beoptions.h"
#include "tests/payroll/paydatabase.h"
#include "tests/support/casenames.h"

#include "platform/exception.h"

namespace {

using BEOptionsStore = PayrollDatabaseTest;

// The stored text is "visible;width;start;order", and its tail may be missing. The other fields
// are what the column must hold afterwards, defaults included.
struct ColumnCase {
    const char* stored;
    bool visible;
    int width;
    int start;
    int order;
};

// GoogleTest finds this overload through the namespace of its argument and prints a case by its
// stored text, so it has to stay in the same namespace as ColumnCase.
void PrintTo(const ColumnCase& c, std::ostream* os)
{
    *os << c.stored;
}

class StoredColumnValue : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(StoredColumnValue, sets_what_it_holds_and_keeps_the_defaults_of_the_rest)
{
    const ColumnCase& c = GetParam();
    TBEOptions options;
    // A reference into options: the call below changes the column in place, and whatever the
    // stored text leaves out keeps the value the constructor gave it.
    TBEColumn& fio = options.Column(QStringLiteral("FIO"));
    TBEOptions::ApplyStoredColumn(fio, QString::fromUtf8(c.stored));
    EXPECT_EQ(fio.Visible, c.visible);
    EXPECT_EQ(fio.Width, c.width);
    EXPECT_EQ(fio.Start, c.start);
    EXPECT_EQ(fio.Order, c.order);
}

// The first two cases show the defaults of this column: width 33, start 17, order 2. The word is
// compared with regard to case, so "TRUE" does not make the column visible. The last two cases set
// all four parts, zero included.
INSTANTIATE_TEST_SUITE_P(Cases, StoredColumnValue,
                         ::testing::Values(ColumnCase{"true;33", true, 33, 17, 2}, ColumnCase{"TRUE", false, 33, 17, 2},
                                           ColumnCase{"false;40;5;0", false, 40, 5, 0},
                                           ColumnCase{"true;20;0;4", true, 20, 0, 4}),
                         PrintedCaseName());

// A number followed by other characters is not cut down to its digits: "3a" throws and is not read
// as width 3.
TEST(StoredColumnValue, that_is_not_a_whole_number_fails_the_load)
{
    TBEOptions options;
    EXPECT_THROW(TBEOptions::ApplyStoredColumn(options.Column(QStringLiteral("FIO")), QStringLiteral("true;3a")),
                 Exception);
}

// The sum is written with a point whatever the separators are; text is what FormatSum must make of
// it with the two separators given.
struct SumCase {
    const char* decimal;
    const char* thousands;
    const char* sum;
    const char* text;
};

void PrintTo(const SumCase& c, std::ostream* os)
{
    *os << c.sum << " dec " << c.decimal << " th " << c.thousands;
}

class FormattedSum : public ::testing::TestWithParam<SumCase> {};

TEST_P(FormattedSum, follows_the_picture_of_the_separators)
{
    const SumCase& c = GetParam();
    TBEOptions options;
    options.DecimalSeparator = QString::fromUtf8(c.decimal);
    options.ThousandSeparator = QString::fromUtf8(c.thousands);
    const QString text = options.FormatSum(Currency::Parse(QString::fromUtf8(c.sum)));
    EXPECT_EQ(text, QString::fromUtf8(c.text));
    // What is written reads back as the sum to the kopeck.
    EXPECT_EQ(options.ParseSum(text), Currency::Parse(QString::fromUtf8(c.text)
                                                          .remove(QString::fromUtf8(c.thousands))
                                                          .replace(QString::fromUtf8(c.decimal), QStringLiteral("."))));
}

// Sums always show two decimals, and half a kopeck goes up: 250.505 gives 250.51. Digits are
// grouped by three from the right, so 1234567.5 becomes "1 234 567,50", while 999 is too short for
// a separator and an empty separator leaves 1500 unbroken.
INSTANTIATE_TEST_SUITE_P(Cases, FormattedSum,
                         ::testing::Values(SumCase{".", "", "1500", "1500.00"}, SumCase{".", "", "0", "0.00"},
                                           SumCase{".", "", "250.505", "250.51"}, SumCase{".", "", "-12.3", "-12.30"},
                                           SumCase{",", " ", "1234567.5", "1 234 567,50"},
                                           SumCase{",", " ", "1234.5", "1 234,50"}, SumCase{",", " ", "999", "999,00"},
                                           SumCase{".", "'", "1234567", "1'234'567.00"}),
                         PrintedCaseName());

// At most two groups of three are split off: 1234567890 gives 890, then 567, and the remaining
// 1234 stays in one piece.
TEST(FormattedSum, past_nine_digits_keeps_the_leading_digits_together)
{
    TBEOptions options;
    options.ThousandSeparator = QStringLiteral(" ");
    EXPECT_EQ(options.FormatSum(Currency::Parse(QStringLiteral("1234567890"))), QStringLiteral("1234 567 890.00"));
}

TEST(FormattedSum, three_decimals_drop_trailing_zeros)
{
    // With no decimals left the point goes too, so a whole sum reads "1500" and not "1500.".
    EXPECT_EQ(FormatSum3(Currency::Parse(QStringLiteral("1500"))), QStringLiteral("1500"));
    EXPECT_EQ(FormatSum3(Currency::Parse(QStringLiteral("250.5"))), QStringLiteral("250.5"));
    // Half of the last decimal goes up: 0.0005 becomes 0.001, where cutting would leave nothing of
    // the sum.
    EXPECT_EQ(FormatSum3(Currency::Parse(QStringLiteral("0.0005"))), QStringLiteral("0.001"));
}

TEST_F(BEOptionsStore, an_empty_database_gives_the_defaults)
{
    TBEOptions options;
    options.Load();
    const QList<TBEColumn> visible = options.OrderedVisibleColumns();
    // An assert and not an expectation, because the lines below index into the list and would run
    // past its end if it were shorter.
    ASSERT_EQ(visible.size(), 2);
    EXPECT_EQ(visible[0].Name, QStringLiteral("Account"));
    EXPECT_EQ(visible[0].Start, 50);
    EXPECT_EQ(visible[1].Name, QStringLiteral("BankSum"));
    EXPECT_EQ(visible[1].Start, 66);
    EXPECT_EQ(visible[1].Width, 14);
    EXPECT_TRUE(visible[1].RightAligned);
    EXPECT_EQ(options.DecimalSeparator, QStringLiteral("."));
}

TEST_F(BEOptionsStore, stored_rows_are_read_as_the_sections_give_them)
{
    // The second title line is inserted before the first and their IntVal values run the other
    // way, so the order read back cannot be mere order of insertion.
    Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value, IntVal) VALUES"
                        " ('BEColumns', 'FIO', 'true;33', NULL), ('BEColumns', 'RecNo', 'TRUE;4;1;0', NULL),"
                        " ('BEOptions', 'DecimalSeparator', '', NULL), ('BEOptions', 'TotalStr', 'ИТОГО', NULL),"
                        " ('BEOptions', 'TotalProp', '1', NULL),"
                        " ('BETitStr', 'Второй:', 'B', 1), ('BETitStr', 'Первый:', 'A=x', 0)"));
    TBEOptions options;
    options.Load();
    const TBEColumn& fio = options.Column(QStringLiteral("FIO"));
    EXPECT_TRUE(fio.Visible);
    EXPECT_EQ(fio.Width, 33);
    // The stored text ends after the width, so start and order are still the defaults.
    EXPECT_EQ(fio.Start, 17);
    EXPECT_EQ(fio.Order, 2);
    EXPECT_FALSE(options.Column(QStringLiteral("RecNo")).Visible);
    // An empty stored decimal separator is read as the default point; otherwise roubles and
    // kopecks would run together.
    EXPECT_EQ(options.DecimalSeparator, QStringLiteral("."));
    EXPECT_EQ(options.TotalStr, QStringLiteral("ИТОГО"));
    EXPECT_TRUE(options.TotalProp);
    ASSERT_EQ(options.TitleLines.size(), 2);
    // The row with IntVal 0 comes first. The "=" inside its value is kept as part of the text and
    // does not divide it.
    EXPECT_EQ(options.TitleLines[0].first, QStringLiteral("Первый:"));
    EXPECT_EQ(options.TitleLines[0].second, QStringLiteral("A=x"));
    EXPECT_EQ(options.TitleLines[1].first, QStringLiteral("Второй:"));
}

TEST_F(BEOptionsStore, saved_options_read_back_whole_with_hostile_texts)
{
    // The quote would end an SQL literal if the text were pasted in unescaped, and the semicolon
    // is also the divider inside stored column values.
    const QString hostile = QStringLiteral("O'Brien \\ ; -- Итог");
    TBEOptions options;
    options.DecimalSeparator = QStringLiteral(",");
    options.ThousandSeparator = QStringLiteral(" ");
    options.DefaultFolder = QStringLiteral("/tmp/Реестры");
    options.TotalStr = hostile;
    options.TotalProp = true;
    // The second line has a null value. QString compares null and empty as equal, so the check
    // further down holds whichever of the two the load gives.
    options.TitleLines = {{hostile, QStringLiteral("значение'1")}, {QStringLiteral("Дата:"), QString()}};
    options.Column(QStringLiteral("FIO")).Visible = true;
    options.Column(QStringLiteral("FIO")).Order = 0;
    options.Column(QStringLiteral("RecNo")).Order = 2;
    options.Column(QStringLiteral("BankSum")).Width = 20;
    options.Save();

    TBEOptions back;
    back.Load();
    EXPECT_EQ(back.DecimalSeparator, options.DecimalSeparator);
    EXPECT_EQ(back.ThousandSeparator, options.ThousandSeparator);
    EXPECT_EQ(back.DefaultFolder, options.DefaultFolder);
    EXPECT_EQ(back.TotalStr, hostile);
    EXPECT_TRUE(back.TotalProp);
    EXPECT_EQ(back.TitleLines, options.TitleLines);
    // Goes through the hidden columns as well and finds each by name, so a setting lost for a
    // column that is not shown is noticed too.
    for (const TBEColumn& c : options.Columns) {
        const TBEColumn& b = back.Column(c.Name);
        EXPECT_EQ(b.Visible, c.Visible) << c.Name.toStdString();
        EXPECT_EQ(b.Width, c.Width) << c.Name.toStdString();
        EXPECT_EQ(b.Start, c.Start) << c.Name.toStdString();
        EXPECT_EQ(b.Order, c.Order) << c.Name.toStdString();
    }
    // All four parts are written, even those left at their defaults: width 33 and start 17 were
    // never touched here, only visibility and order.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Value FROM ZpIniFile WHERE Section='BEColumns' AND Name='FIO'")),
              QStringLiteral("true;33;17;0"));

    // Switching the words line off removes its key.
    back.TotalProp = false;
    back.Save();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpIniFile WHERE Section='BEOptions' AND Name='TotalProp'")),
              QStringLiteral("0"));
}

// Save is all or nothing. By the time the title insert is refused, the new TotalStr has already
// been written, and only undoing the whole save brings the old one back.
TEST_F(BEOptionsStore, a_save_that_fails_at_its_last_section_changes_nothing)
{
    TBEOptions first;
    first.TotalStr = QStringLiteral("Было");
    // Must run before the trigger exists, so that there is a saved state to fall back to.
    first.Save();
    // The title section is the last one written: make its insert fail.
    Exec(QStringLiteral(
        "CREATE FUNCTION bf_refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
        " IF NEW.Section = 'BETitStr' THEN RAISE EXCEPTION 'отказ'; END IF; RETURN NEW; END $$;"
        "CREATE TRIGGER bf_refuse BEFORE INSERT ON ZpIniFile FOR EACH ROW EXECUTE FUNCTION bf_refuse()"));
    TBEOptions second;
    second.TotalStr = QStringLiteral("Стало");
    // The title line is what sets the trigger off: with none, nothing would be inserted into that
    // section and the save would go through.
    second.TitleLines = {{QStringLiteral("Строка"), QStringLiteral("1")}};
    EXPECT_ANY_THROW(second.Save());
    TBEOptions back;
    back.Load();
    EXPECT_EQ(back.TotalStr, QStringLiteral("Было"));
}

} // namespace

namespace {

// stored is given to ApplyStoredColumn; why is the part of the message that follows the opening
// common to all cases.
struct OutOfRange {
    const char* stored;
    const char* why;
};

// A width of two billion once padded every line of the file to gigabytes and
// overflowed the sum of the column positions.
TEST(StoredColumnValue, outside_what_the_editor_allows_is_refused_naming_the_column)
{
    // Most cases lie just past an edge, such as 1000 for the width and 10000 for the start.
    // 2147483647 still fits an int, so it parses as a whole number and only the range check can
    // stop it.
    const OutOfRange cases[] = {
        {"true;2147483647", "ширина колонки \"ФИО\" (2147483647) должна быть от 0 до 999"},
        {"true;1000", "ширина колонки \"ФИО\" (1000) должна быть от 0 до 999"},
        {"true;-1", "ширина колонки \"ФИО\" (-1) должна быть от 0 до 999"},
        {"true;33;10000", "позиция колонки \"ФИО\" (10000) должна быть от 0 до 9999"},
        {"true;33;-5", "позиция колонки \"ФИО\" (-5) должна быть от 0 до 9999"},
        {"true;33;17;-1", "очередность колонки \"ФИО\" (-1) должна быть от 0 до 2147483647"},
    };
    for (const OutOfRange& c : cases) {
        TBEOptions options;
        try {
            TBEOptions::ApplyStoredColumn(options.Column(QStringLiteral("FIO")), QString::fromLatin1(c.stored));
            // Reached only when nothing was thrown; without it a value wrongly taken would pass
            // unnoticed.
            ADD_FAILURE() << c.stored << " taken";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("Сохраненная настройка сохранения в файл повреждена: ") + QString::fromUtf8(c.why))
                << c.stored;
        }
    }
    // The edges of the range are taken.
    TBEOptions options;
    TBEColumn& fio = options.Column(QStringLiteral("FIO"));
    TBEOptions::ApplyStoredColumn(fio, QStringLiteral("true;999;9999;4"));
    EXPECT_EQ(fio.Width, 999);
    EXPECT_EQ(fio.Start, 9999);
    TBEOptions::ApplyStoredColumn(fio, QStringLiteral("false;0;0;0"));
    EXPECT_EQ(fio.Width, 0);
    EXPECT_EQ(fio.Start, 0);
}

TEST_F(BEOptionsStore, a_stored_option_out_of_range_fails_the_load_with_its_message)
{
    // Each entry is one VALUES row and the end of its message. The message names the column by its
    // caption, "Сумма", not by its key BankSum, and a separator longer than one character is
    // refused as a whole, not shortened.
    const std::pair<const char*, const char*> stored[] = {
        {"('BEColumns', 'BankSum', 'true;2147483647;66;4')",
         "ширина колонки \"Сумма\" (2147483647) должна быть от 0 до 999"},
        {"('BEOptions', 'DecimalSeparator', ',,')", "разделитель \",,\" должен быть одним знаком"},
        {"('BEOptions', 'ThousandSeparator', 'ab')", "разделитель \"ab\" должен быть одним знаком"},
    };
    for (const auto& [row, why] : stored) {
        // Clears the row of the previous round; if it stayed, its error could be reported in place
        // of the one under test.
        Exec(QStringLiteral("DELETE FROM ZpIniFile WHERE Section IN ('BEColumns', 'BEOptions', 'BETitStr')"));
        Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value) VALUES ") + QString::fromUtf8(row));
        TBEOptions options;
        try {
            options.Load();
            ADD_FAILURE() << row << " loaded";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("Сохраненная настройка сохранения в файл повреждена: ") + QString::fromUtf8(why));
        }
    }
}

} // namespace
