/*
 * Drives the settings list through its own window against a test database. Rows are put in by SQL
 * before the window opens, and each test then opens the list from the menu, picks a row by its Id
 * and acts as a user would. The card that takes a new value is modal, so a driver that fills it in
 * must exist before the button is pressed. Saved values are read back from the table, apart from
 * the refresh test, which looks at what the list shows.
 */
#include "admin/gui/gridini.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "tests/admin/gui/admstart.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/listclicks.h"
#include "tests/support/shots.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

class GridIniTest : public AdmStartTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the insert below already uses db_.
        AdmStartTest::SetUp();
        // Row 9001 (Kind 0) holds the computer and file name, and rows 9002 to 9004 (Kind 2) are
        // values that point to it through FileId. OVERRIDING SYSTEM VALUE lets the insert give its
        // own numbers to an identity column, so tests can name rows by fixed Ids.
        db_.Connection().Exec(QStringLiteral(
            "INSERT INTO LwSqlIniFile (Id, Kind, FileId, Section, Ident) OVERRIDING SYSTEM VALUE VALUES"
            " (9001, 0, 0, 'БУХ-1', 'wagebook.ini');"
            "INSERT INTO LwSqlIniFile (Id, Kind, FileId, Section, Ident, Value) OVERRIDING SYSTEM VALUE VALUES"
            " (9002, 2, 9001, 'Печать', 'Принтер', 'HP'), (9003, 2, 9001, 'Печать', 'Поля', '10'),"
            " (9004, 2, 9001, 'Печать', 'Шрифт', 'Arial')"));
    }
    TGridIni& OpenList()
    {
        Open();
        Choose("NGIni");
        TGridIni* list = Child<TGridIni>();
        EXPECT_NE(list, nullptr);
        return *list;
    }
    // Scans the loaded rows for the Id and gives -1 when the list does not show it. That is a
    // valid answer too: the first test expects it for 9001.
    int RowOf(TGridIni& list, int id)
    {
        const TLwDataSet* data = list.GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row)
            if (data->RowValue(row, data->FieldIndex(QStringLiteral("Id"))).toInt() == id)
                return row;
        return -1;
    }
    // Reads the table, not the list, so it tells what was really saved.
    QString Value(int id)
    {
        return db_.Connection().Exec(QStringLiteral("SELECT Value FROM LwSqlIniFile WHERE Id=%1").arg(id)).TextAt(0, 0);
    }
    // The handler runs after this function has returned, so it keeps its own copy of value; a
    // captured reference could point to a string already gone.
    ModalDriver TypeValue(const QString& value)
    {
        return ModalDriver([value](QDialog& dialog) {
            auto& card = static_cast<TFormIniChgSel&>(dialog);
            ModalDriver::Retype(card.EValue(), value);
            QTest::mouseClick(card.BtnOk(), Qt::LeftButton);
        });
    }
};

TEST_F(GridIniTest, the_list_shows_value_rows_with_their_computer_and_file)
{
    TGridIni& list = OpenList();
    // The parent row is not listed by itself. Its computer and file appear as the first two
    // columns of the value rows.
    EXPECT_EQ(RowOf(list, 9001), -1);
    const int row = RowOf(list, 9002);
    ASSERT_GE(row, 0);
    EXPECT_TRUE(ListRowTexts(list).value(row).startsWith(QStringLiteral("БУХ-1|wagebook.ini|Печать|Принтер|HP")));
    list.resize(1000, 300);
    Shot(list, "gatehouse-ini");
}

TEST_F(GridIniTest, changing_marked_rows_without_marks_changes_only_the_current_row)
{
    TGridIni& list = OpenList();
    ClickListRow(list, RowOf(list, 9003));
    // The quote, backslash, semicolon and dashes would break or change a statement that had the
    // value pasted in as plain text, so the test expects it back unaltered.
    const QString value = QStringLiteral("O'Нил\\; --");
    {
        ModalDriver driver([value](QDialog& dialog) {
            auto& card = static_cast<TFormIniChgSel&>(dialog);
            // The card opens with the current row's old value, 10 for row 9003.
            EXPECT_EQ(card.EValue()->text(), QStringLiteral("10"));
            ModalDriver::Retype(card.EValue(), value);
            QTest::mouseClick(card.BtnOk(), Qt::LeftButton);
        });
        QTest::mouseClick(list.ButtonBar()->widgetForAction(list.BtnChgSel()), Qt::LeftButton);
        // One card was shown, not one for each listed row.
        EXPECT_EQ(driver.Runs(), 1);
    }
    EXPECT_EQ(Value(9003), value);
    EXPECT_EQ(Value(9002), QStringLiteral("HP"));
    EXPECT_EQ(Value(9004), QStringLiteral("Arial"));
}

TEST_F(GridIniTest, changing_marked_rows_gives_each_the_value_and_clears_the_marks)
{
    TGridIni& list = OpenList();
    ClickListRow(list, 0);
    // Each Shift+Down adds one mark, so two presses give the two marks asserted below.
    QTest::keyClick(list.Grid(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(list.Grid(), Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(list.Grid()->Marks().size(), 2);
    QStringList before;
    for (int id : {9002, 9003, 9004})
        before << Value(id);
    {
        ModalDriver driver = TypeValue(QStringLiteral("Общее"));
        list.BtnChgSel()->trigger();
    }
    // Two of the three seeded rows carry the new value. Counting them keeps the test free of the
    // order in which the list shows the rows.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*)::int FROM LwSqlIniFile WHERE Value='Общее'")), 2);
    EXPECT_TRUE(list.Grid()->Marks().isEmpty());
}

TEST_F(GridIniTest, a_cancelled_card_changes_nothing)
{
    TGridIni& list = OpenList();
    ClickListRow(list, RowOf(list, 9002));
    {
        ModalDriver driver; // cancels
        list.BtnChgSel()->trigger();
    }
    EXPECT_EQ(Value(9002), QStringLiteral("HP"));
}

TEST_F(GridIniTest, a_second_administrator_sees_the_first_ones_change_on_refresh)
{
    TGridIni& list = OpenList();
    // This update goes straight to the table, past the list, so the list has to be read again
    // before it can show Canon.
    db_.Connection().Exec(QStringLiteral("UPDATE LwSqlIniFile SET Value='Canon' WHERE Id=9002"));
    list.Reopen();
    const TLwDataSet* data = list.GetDataSet();
    EXPECT_EQ(data->RowText(RowOf(list, 9002), data->FieldIndex(QStringLiteral("Value"))).trimmed(),
              QStringLiteral("Canon"));
}

} // namespace
