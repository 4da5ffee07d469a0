/*
 * Checks how a grid's rows leave it as clipboard text, as a padded text file and as a column sum.
 * The fixture fills a table, runs a query on it and connects a data source, a grid and a column
 * template to that query; the tests then call the export functions through the grid's interface.
 * Marked rows, when used, replace the full list and keep the order of marking in the clipboard
 * text. A NULL cell gives an empty text or adds nothing to a sum.
 */
#include "libmain/comp/gridexport.h"

#include "libmain/comp/gridtemplate.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/datasource.h"
#include "platform/codepage.h"
#include "tests/libmain/db/twoconnections.h"
#include "tests/support/casenames.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A grid with three columns (one hidden) over table emp of session A.
class GridExport : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        admin.Exec(QStringLiteral("CREATE TABLE emp (id integer PRIMARY KEY, name varchar(30), summa numeric(19,4), "
                                  "note varchar(30))"));
        admin.Exec(QStringLiteral("INSERT INTO emp VALUES (1, 'Андреев', 1234.5, '12,5 руб.'), "
                                  "(2, 'Бо', NULL, NULL), (3, 'Васильев', 0.25, '3 шт.')"));
        qa->SetSqlText(QStringLiteral("SELECT id, name, summa, note FROM emp ORDER BY id"));
        RunQuery(qa.get(), true);
        source = std::make_unique<TLwDataSource>(qa.get());
        grid = std::make_unique<TLwDBGrid>();
        grid->SetDataSource(source.get());
        templ.SetGrid(grid.get());
        // The id line ends in v: that column is absent from the clipboard text but is written to
        // the text file.
        templ.SetDefFields({QStringLiteral("Имя;name;10"), QStringLiteral("Код;id;5;v"),
                            QStringLiteral("Сумма;summa;10"), QStringLiteral("Примечание;note;10")});
    }
    void TearDown() override
    {
        // Things are taken apart in reverse order: the template lets go of the grid, the grid goes
        // before its source, and the source before the base class tears down the query.
        templ.SetGrid(nullptr);
        grid.reset();
        source.reset();
        TwoConnections::TearDown();
    }
    ILwDBGrid* Face() { return grid->GridInterface(); }
    void Mark(int row)
    {
        // Rows count from 0, and marking works on the current row, so the query is moved there
        // first.
        qa->SetCurrentRow(row);
        Face()->SetCurrentRowSelected(true);
    }

    std::unique_ptr<TLwDataSource> source;
    std::unique_ptr<TLwDBGrid> grid;
    TGridTemplate templ;
};

TEST_F(GridExport, clipboard_text_has_titles_and_rows_of_visible_columns)
{
    EXPECT_EQ(
        GridClipboardText(Face(), true, false),
        QStringLiteral("Имя\tСумма\tПримечание\r\nАндреев\t1234.5\t12,5 руб.\r\nБо\t\t\r\nВасильев\t0.25\t3 шт."));
}

TEST_F(GridExport, clipboard_text_of_marked_rows_follows_the_mark_order)
{
    // Row 2 is marked before row 0, so "Васильев" comes out ahead of "Андреев", against the order
    // of the query.
    Mark(2);
    Mark(0);
    EXPECT_EQ(GridClipboardText(Face(), false, true),
              QStringLiteral("Васильев\t0.25\t3 шт.\r\nАндреев\t1234.5\t12,5 руб."));
    CopyGridToClipboard(Face(), false, true);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Васильев\t0.25\t3 шт.\r\nАндреев\t1234.5\t12,5 руб."));
}

TEST_F(GridExport, text_file_pads_every_column_to_its_widest_text)
{
    // A width is the longer of the title and the widest cell: "Васильев" gives 8 and 1234.5 gives
    // 6, while "Код" and "Примечание" are set by their titles at 3 and 10. One space leads each
    // column.
    const QString expected = QStringLiteral("    Список\r\n"
                                            " Имя      Код Сумма  Примечание\r\n"
                                            " Андреев  1   1234.5 12,5 руб. \r\n"
                                            " Бо       2                    \r\n"
                                            " Васильев 3   0.25   3 шт.     \r\n");
    EXPECT_EQ(GridAsText(Face(), QStringLiteral("Список")), expected);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    dialogs.AnswerFile(path);
    ASSERT_TRUE(SaveGridAsText(Face(), QStringLiteral("Список"), dir.path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(FromCp1251(file.readAll()), expected);
}

TEST_F(GridExport, nothing_is_exported_from_an_empty_list)
{
    qa->SetSqlText(QStringLiteral("SELECT id, name, summa, note FROM emp WHERE id < 0"));
    RunQuery(qa.get(), true);
    EXPECT_TRUE(GridAsText(Face(), QStringLiteral("Список")).isEmpty());
    EXPECT_FALSE(SaveGridAsText(Face(), QStringLiteral("Список"), QString()));
    // The list is found empty before a file name is asked for.
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

struct SumCase {
    const char* name;
    const char* field;
    // An empty list marks no row, and the whole column is added.
    QList<int> marked;
    double sum;
};

// The case as CTest lists it.
void PrintTo(const SumCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

class GridColumnSumOf : public GridExport, public ::testing::WithParamInterface<SumCase> {};

TEST_P(GridColumnSumOf, adds_the_marked_or_all_cells)
{
    const SumCase& c = GetParam();
    qa->First();
    grid->SetCurrentColumn(Face()->GetColumnIndex(FindColumnByFieldName(Face(), QString::fromLatin1(c.field))));
    for (int row : c.marked)
        Mark(row);
    EXPECT_DOUBLE_EQ(GridColumnSum(Face()), c.sum);
}

// Marked rows 2 and 1 hold 0.25 and NULL, so the sum is 0.25. Over all notes, 12,5 and 3 are
// picked out of the text and give 15.5.
INSTANTIATE_TEST_SUITE_P(Cases, GridColumnSumOf,
                         ::testing::Values(SumCase{"money_all_rows", "summa", {}, 1234.75},
                                           SumCase{"money_marked_rows", "summa", {2, 1}, 0.25},
                                           SumCase{"numbers_written_in_text", "note", {}, 15.5},
                                           SumCase{"text_without_digits", "name", {}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SumNumbersInText, takes_runs_of_digits_and_commas)
{
    EXPECT_DOUBLE_EQ(SumNumbersInText(QStringLiteral("12,5 руб. и 3")), 15.5);
    // A run with two commas is no number and adds 0, not 6 or 1.2.
    EXPECT_DOUBLE_EQ(SumNumbersInText(QStringLiteral("1,2,3")), 0);
    EXPECT_DOUBLE_EQ(SumNumbersInText(QStringLiteral("нет")), 0);
}

} // namespace
