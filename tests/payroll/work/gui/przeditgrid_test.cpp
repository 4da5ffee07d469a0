/*
 * Drives the grid that proposes an order's characteristic values for one employee, in its three
 * modes: insert, change and stop. Load() builds the grid over a table view from template 7, the
 * tests edit cells through the grid's methods or through real keys and clicks, and Save() runs the
 * inserts the grid produces. The stored rows are then read back with Values() or plain queries.
 * The grid and its view are replaced together, the grid going first.
 */
#include "payroll/work/gui/przeditgrid.h"

#include "libmain/comp/dateedit.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/memtable/mtable.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "tests/payroll/work/gui/przdata.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// The order's characteristic page of one employee: a grid of a mode over
// template 7 for order 60 (begins 15.03.2024).
class PrzEditGridTest : public PrzDataTest {
protected:
    // The grid is attached to the view, so it goes first; both are gone before the base fixture
    // takes its data down.
    void TearDown() override
    {
        grid.reset();
        view.reset();
        PrzDataTest::TearDown();
    }
    // Gives a fresh grid and view on each call, so a test may load several modes in turn. The old
    // grid is dropped first because assigning the new view destroys the one it is attached to.
    TPrzEditGrid& Load(int mode, int emp)
    {
        grid.reset();
        view = std::make_unique<QTableView>();
        view->setObjectName(QStringLiteral("ViewPrz"));
        view->resize(600, 300);
        grid = std::make_unique<TPrzEditGrid>(mode);
        grid->Attach(view.get());
        // The two records are filled by hand, not read from the tables: the employee has just his
        // key and the order its beginning, 15.03.2024, which the grid proposes as the date of the
        // lines.
        TTableRec employee(QStringLiteral("PayDb"), QStringLiteral("ZpEmp"), QStringLiteral("KeyEmp"));
        employee.FieldByName(QStringLiteral("KeyEmp"))->SetAsInteger(emp);
        TTableRec order(QStringLiteral("PayDb"), QStringLiteral("ZpDocs"), QStringLiteral("ID"));
        order.FieldByName(QStringLiteral("BegDate"))->SetAsDateTime(TDateTime::FromDate(2024, 3, 15));
        grid->LoadTemplateLines(7, employee, order);
        view->show();
        // The in-place editor needs an active window to get the keys. The result of the wait is
        // dropped, so a timeout alone does not fail the test.
        view->activateWindow();
        (void)QTest::qWaitForWindowActive(view.get());
        return *grid;
    }
    QStringList Names()
    {
        QStringList names;
        for (int row = 0; row < grid->RowCount(); ++row)
            names << grid->CellText(row, 0);
        return names;
    }
    // Gives -1 when the grid does not list the name.
    int RowOf(const QString& name) { return int(Names().indexOf(name)); }
    // Reads the text through the view's model, as the user sees it. Column 1 is the beginning date
    // and column 2, the default, the value.
    QString Shown(const QString& name, int column = 2)
    {
        return view->model()->index(RowOf(name), column).data().toString();
    }
    // Opens the in-place editor of a cell as the user does with F2.
    QWidget* EditCell(const QString& name, int column)
    {
        // The click makes the cell current, F2 opens its editor and the events are processed so
        // that the editor exists when it is looked up. The result is null if none opened, so
        // callers check it.
        const QModelIndex index = view->model()->index(RowOf(name), column);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
        QTest::keyClick(view.get(), Qt::Key_F2);
        QApplication::processEvents();
        return view->findChild<QLineEdit*>(QStringLiteral("CellEdit"));
    }
    // Writes what the grid holds as order 60 and says how many rows it wrote.
    int Save()
    {
        QStringList lines;
        // The grid only adds SQL lines to the list; nothing is stored until the query below runs.
        // No lines means that no value was worth writing.
        grid->AddValueInserts(lines, 60);
        if (lines.isEmpty())
            return 0;
        TLwQuery query(QStringLiteral("PayDb"));
        query.SetSql(lines);
        RunQuery(&query, false);
        // Counts what is stored for order 60, so a second save in one test would count the rows of
        // the first as well.
        return Count(QStringLiteral("SELECT COUNT(*) FROM ZpValPrz WHERE OrdCode=60"));
    }

    // Declared before the grid, so that even without TearDown the grid is destroyed first.
    std::unique_ptr<QTableView> view;
    std::unique_ptr<TPrzEditGrid> grid;
};

} // namespace

TEST_F(PrzEditGridTest, each_mode_lists_the_template_characteristics_the_employee_has_or_has_not)
{
    // Employee 1 holds "Оклад", "Совместитель" and a stopped "Стаж";
    // employee 6 holds nothing. A value begun after March does not count.
    Exec(QStringLiteral(
        "INSERT INTO ZpValPrz (DefCode, RecCode, Spr, BegDate, StrVal) VALUES (4, 1, 3, DATE '2024-04-01', 'x')"));
    // Mode 1 lists what the employee has not, modes 2 and 3 what he has. "Примечание" stays in the
    // first case although a value was just added, since that begins on 1 April. For employee 6
    // mode 2 leaves an empty grid.
    struct Case {
        int mode;
        int emp;
        QStringList names;
    } cases[] = {
        {1, 1, {"Аттестация", "Примечание", "Звание"}},
        {2, 1, {"Оклад", "Совместитель", "Стаж"}},
        {3, 1, {"Оклад", "Совместитель", "Стаж"}},
        {1, 6, {"Оклад", "Аттестация", "Совместитель", "Примечание", "Стаж", "Звание"}},
        {2, 6, {}},
    };
    for (const Case& c : cases) {
        Load(c.mode, c.emp);
        EXPECT_EQ(Names(), c.names) << c.mode << " " << c.emp;
    }
    // The stop grid offers "Нет" for each; the change grid the template's values.
    Load(3, 1);
    EXPECT_EQ(Shown("Оклад"), QStringLiteral("Нет"));
    EXPECT_EQ(Shown("Оклад", 1), QStringLiteral("15.03.2024"));
    Load(2, 1);
    EXPECT_EQ(Shown("Оклад"), QStringLiteral("15000,5"));
    // The template gives 01.01.2000 as the start: up to 15.03.2024 that makes 24 years, 2 months
    // and 14 days. The first 14 characters end at "на", so the date after it is not compared.
    EXPECT_EQ(Shown("Стаж").left(14), QStringLiteral("24л 02м 14д на"));
}

TEST_F(PrzEditGridTest, the_insert_grid_proposes_values_of_every_format_and_a_length_of_service_empty)
{
    // Employee 6 holds nothing, so mode 1 lists all six characteristics. The template has a start
    // date for "Стаж" too, but unlike the change grid this one leaves the cell empty.
    Load(1, 6);
    EXPECT_EQ(Shown("Оклад"), QStringLiteral("15000,5"));
    EXPECT_EQ(Shown("Аттестация"), QStringLiteral("15.01.2024"));
    EXPECT_EQ(Shown("Совместитель"), QStringLiteral("Нет"));
    EXPECT_EQ(Shown("Примечание"), QString());
    EXPECT_EQ(Shown("Стаж"), QString());
    // The template refers to the entry by its Code 501, while the cell shows the name with its
    // UsrCode, 12.
    EXPECT_EQ(Shown("Звание"), QStringLiteral("Капитан (12)"));
}

TEST_F(PrzEditGridTest, only_lines_holding_a_value_are_written_and_a_no_is_a_value)
{
    Load(1, 6);
    // The empty text and the empty length of service are left out; the
    // number 0 too.
    grid->StoreText(RowOf(QStringLiteral("Оклад")), 2, QStringLiteral("0"));
    // Of six lines three remain: the date, the yes/no and the book entry.
    EXPECT_EQ(Save(), 3);
    EXPECT_EQ(Values(2, 6), QStringLiteral("15.03.2024=15.01.2024"));
    // "Нет" is stored as the number 0 in IntVal and still counts as a value, unlike the 0 of a
    // number line.
    EXPECT_EQ(Values(3, 6), QStringLiteral("15.03.2024=Нет"));
    EXPECT_EQ(Values(6, 6), QStringLiteral("15.03.2024=Капитан (12)"));
    EXPECT_EQ(Values(1, 6), QString());
    // The book entry carries the format 5 and book 400 of its definition, and the order it was
    // saved for.
    EXPECT_EQ(Scalar(QStringLiteral(
                  "SELECT concat_ws('|', Spr, Fmt, SysNo, OrdCode) FROM ZpValPrz WHERE DefCode=6 AND RecCode=6")),
              QStringLiteral("3|5|400|60"));
}

TEST_F(PrzEditGridTest, a_number_keeps_every_decimal_typed)
{
    Load(1, 6);
    grid->StoreText(RowOf(QStringLiteral("Оклад")), 2, QStringLiteral("1,2345"));
    Save();
    // Typed with a comma, stored with a point; four decimals show that nothing is rounded to two.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NumVal FROM ZpValPrz WHERE DefCode=1 AND RecCode=6")),
              QStringLiteral("1.2345"));
}

TEST_F(PrzEditGridTest, a_number_cell_takes_one_minus_and_one_comma_and_never_a_point)
{
    Load(1, 6);
    QWidget* editor = EditCell(QStringLiteral("Оклад"), 2);
    auto* edit = qobject_cast<QLineEdit*>(editor);
    ASSERT_TRUE(edit);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // The keys "-12,5" pass, then the second minus, the second comma and the point are refused, 3
    // passes and the letter is refused, which leaves "-12,53".
    QTest::keyClicks(edit, QStringLiteral("-12,5-,.3a"));
    EXPECT_EQ(edit->text(), QStringLiteral("-12,53"));
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Shown("Оклад"), QStringLiteral("-12,53"));
    // The cell's text and the field behind it are checked apart, as the inserts need the number
    // and not its text.
    EXPECT_DOUBLE_EQ(grid->Value(RowOf(QStringLiteral("Оклад")), QStringLiteral("NumVal")).toDouble(), -12.53);
    // A minus may stand anywhere, once.
    const int row = RowOf(QStringLiteral("Оклад"));
    EXPECT_TRUE(grid->AcceptsChar(row, QStringLiteral("12"), u'-'));
    EXPECT_FALSE(grid->AcceptsChar(row, QStringLiteral("1-2"), u'-'));
    // A length of service takes no typed characters, as it is entered on the value card; a text
    // takes a point, even a second one.
    EXPECT_FALSE(grid->AcceptsChar(RowOf(QStringLiteral("Стаж")), QString(), u'1'));
    EXPECT_TRUE(grid->AcceptsChar(RowOf(QStringLiteral("Примечание")), QStringLiteral("a.b"), u'.'));
}

TEST_F(PrzEditGridTest, a_yes_no_value_turns_over_on_a_double_click)
{
    Load(1, 6);
    const QModelIndex index = view->model()->index(RowOf(QStringLiteral("Совместитель")), 2);
    // The template's 0 shows as "Нет", so the first double click gives "Да" and the second brings
    // "Нет" back.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    QApplication::processEvents();
    EXPECT_EQ(Shown("Совместитель"), QStringLiteral("Да"));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    QApplication::processEvents();
    EXPECT_EQ(Shown("Совместитель"), QStringLiteral("Нет"));
}

TEST_F(PrzEditGridTest, a_value_that_does_not_read_is_refused_and_the_old_one_stays)
{
    Load(1, 6);
    // Each character of "12-3" passes the check made key by key, which lets one minus stand
    // anywhere, so the text is refused only when read as a whole.
    EXPECT_FALSE(grid->SetCellText(RowOf(QStringLiteral("Оклад")), 2, QStringLiteral("12-3")));
    EXPECT_EQ(dialogs_.MessageTexts().value(0), QStringLiteral("Ошибка сохранения значения."));
    EXPECT_EQ(Shown("Оклад"), QStringLiteral("15000,5"));
    EXPECT_FALSE(grid->SetCellText(RowOf(QStringLiteral("Оклад")), 1, QStringLiteral("32.13.2024")));
    EXPECT_EQ(Shown("Оклад", 1), QStringLiteral("15.03.2024"));
    EXPECT_TRUE(grid->SetCellText(RowOf(QStringLiteral("Оклад")), 1, QStringLiteral("01.04.2024")));
    EXPECT_EQ(Shown("Оклад", 1), QStringLiteral("01.04.2024"));
}

TEST_F(PrzEditGridTest, a_length_of_service_is_typed_on_the_value_card_and_written_as_its_start)
{
    Load(1, 6);
    // Registered before the cell's button is triggered, because the card is modal and is played
    // while the trigger runs. "050300" reads as 5 years, 3 months and 0 days.
    steps[QStringLiteral("FormValPrz")] = [](QDialog& card) {
        TypeLine(card, "eService", QStringLiteral("050300"));
        TypeLine(card, "eYMDDate", QStringLiteral("15032024"));
        QTest::mouseClick(card.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    };
    QWidget* editor = EditCell(QStringLiteral("Стаж"), 2);
    auto* edit = qobject_cast<QLineEdit*>(editor);
    ASSERT_TRUE(edit);
    QAction* button = edit->findChild<QAction*>(QStringLiteral("CellButton"));
    ASSERT_TRUE(button);
    button->trigger();
    EXPECT_EQ(opened, QStringList{QStringLiteral("FormValPrz")});
    EXPECT_EQ(edit->text(), QStringLiteral("05л 03м 00д на 15.03.2024"))
        << dialogs_.MessageTexts().join(u'|').toStdString();
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    Save();
    // DateVal holds the start, 15.03.2024 less 5 years and 3 months, which is 15.12.2018; YMDDate
    // keeps the date the length was counted to.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT concat_ws('|', DateVal, YMDDate) FROM ZpValPrz WHERE DefCode=5 AND RecCode=6")),
        QStringLiteral("2018-12-15|2024-03-15"));
    // The sequence stands at 100 after the fixture's rows, so generated IDs begin at 101 and a
    // lower one would mean that the row did not take its ID from there.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpValPrz WHERE RecCode=6 AND ID<100")), 0);
}

TEST_F(PrzEditGridTest, the_column_widths_are_kept_for_the_next_opening)
{
    Load(1, 6);
    view->setColumnWidth(0, 233);
    // The grid is dropped while its view still lives. The next Load makes a new view, so the width
    // 233 can come only from what was kept in between.
    grid.reset();
    Load(1, 6);
    EXPECT_EQ(view->columnWidth(0), 233);
}
