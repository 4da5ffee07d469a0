/*
 * Tests three log lists of the administrator's program: program starts, minimum versions and
 * events. Each test inserts its rows by SQL, opens the program and then the list from the menu,
 * and compares the texts shown. The versions test also goes the other way: it fills in the card
 * for a new entry and reads the stored row back. That card is modal, so its steps are prepared and
 * started before the button is pressed.
 */
#include "admin/gui/formlwversions.h"
#include "admin/gui/gridlwlogs.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "tests/admin/gui/admstart.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/listclicks.h"
#include "tests/support/modalsteps.h"
#include "tests/support/shots.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

class LogListsTest : public AdmStartTest {
protected:
    // T has to be the window class that the menu item opens, since the new child window is looked
    // up by that type. The program must already be open.
    template <class T>
    T& OpenList(const char* item)
    {
        Choose(item);
        T* list = Child<T>();
        EXPECT_NE(list, nullptr);
        return *list;
    }
    // Gives one field's trimmed texts in row order, so a test can compare a whole column at once.
    QStringList Column(TFormDataSet& list, const char* field)
    {
        QStringList values;
        const TLwDataSet* data = list.GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row)
            values << data->RowText(row, data->FieldIndex(QLatin1String(field))).trimmed();
        return values;
    }
};

TEST_F(LogListsTest, the_last_starts_show_one_row_per_computer_and_every_start_on_a_click)
{
    // Three starts of one program on one computer, two of them at the same latest time. The list
    // must still come down to one row, and the test expects sidorov's, the second inserted of the
    // two.
    db_.Connection().Exec(
        QStringLiteral("INSERT INTO LwProgramLog (LastDate, ProgID, ProgName, CompName, UsrName, VerName) VALUES"
                       " ('2024-03-02 09:00', 'Wagebook', 'wagebook', 'БУХ-1', 'petrov', '1.0.0.2'),"
                       " ('2024-03-02 09:00', 'Wagebook', 'wagebook', 'БУХ-1', 'sidorov', '1.0.0.3'),"
                       " ('2024-03-01 08:00', 'Wagebook', 'wagebook', 'БУХ-1', 'ivanov', '1.0.0.1')"));
    Open();
    auto& list = OpenList<TGridLwPrograms>("nglwprograms");
    EXPECT_TRUE(list.LastItem()->isChecked());
    QStringList wagebook;
    // Other programs may have rows in this list too, so only those naming Wagebook are counted.
    for (const QString& row : ListRowTexts(list))
        if (row.contains(QStringLiteral("Wagebook")))
            wagebook << row;
    ASSERT_EQ(wagebook.size(), 1);
    EXPECT_TRUE(wagebook.first().contains(QStringLiteral("sidorov")));
    EXPECT_TRUE(wagebook.first().contains(QStringLiteral("02.03.2024")));
    list.resize(900, 300);
    Shot(list, "gatehouse-programs");
    // The switch is turned off, and the list reads itself again without a Reopen here: all three
    // starts appear.
    list.LastItem()->trigger();
    EXPECT_FALSE(list.LastItem()->isChecked());
    EXPECT_EQ(Column(list, "ProgId").count(QStringLiteral("Wagebook")), 3);
}

TEST_F(LogListsTest, a_new_minimum_version_is_entered_in_its_card_and_shown_whole)
{
    db_.Connection().Exec(QStringLiteral("INSERT INTO LwVersionLog (ProgID, MajorVersion, MinorVersion, Release, "
                                         "Build) VALUES ('Wagebook', 2, 0, 0, 151)"));
    Open();
    auto& list = OpenList<TGridLwVersions>("NGLwVersions");
    // The four numbers of the row are joined with dots: 2, 0, 0 and 151 give 2.0.0.151.
    EXPECT_EQ(Column(list, "VerStr"), QStringList{QStringLiteral("2.0.0.151")});
    ModalSteps steps;
    // The step waits for the card's window by name. It is cast to its class without a check, so
    // the name and the class must belong together.
    steps.Then(QStringLiteral("FormLwVersions"), [](QWidget* window) {
        auto& card = static_cast<TFormLwVersions&>(*window);
        EXPECT_EQ(card.BtnOk()->text(), QStringLiteral("Создать"));
        ModalDriver::Retype(card.EProgID(), QStringLiteral("Даворуз 'x'; --"));
        // Only the first and last parts are set. The stored 3.0.0.1024 then shows that the two
        // middle parts of a new card start at 0.
        card.EPart(0)->setValue(3);
        card.EPart(3)->setValue(1024);
        ModalDriver::Retype(card.EComm(), QStringLiteral("Новый отчет"));
        card.ECheckP()->click();
        QTest::mouseClick(card.BtnOk(), Qt::LeftButton);
    });
    steps.Start();
    PressListButton(list, "BtnAdd");
    // Fails if the card never came up, in which case the step would not have run.
    EXPECT_TRUE(steps.Finished());
    // Major version 3 picks out the new row, as the seeded one has 2. The last column compares
    // EventDate with yesterday's time, so "t" means that the date was filled in on saving although
    // the test never typed it.
    const PgResult row = db_.Connection().Exec(
        QStringLiteral("SELECT ProgID, concat_ws('.',MajorVersion,MinorVersion,Release,Build), Comm, CheckP, "
                       "EventDate > localtimestamp - interval '1 day' FROM LwVersionLog WHERE MajorVersion=3"));
    ASSERT_EQ(row.RowCount(), 1);
    EXPECT_EQ(row.TextAt(0, 0), QStringLiteral("Даворуз 'x'; --"));
    EXPECT_EQ(row.TextAt(0, 1), QStringLiteral("3.0.0.1024"));
    EXPECT_EQ(row.TextAt(0, 2), QStringLiteral("Новый отчет"));
    EXPECT_EQ(row.ValueAt(0, 3).toInt(), 1);
    EXPECT_EQ(row.TextAt(0, 4), QStringLiteral("t"));
    EXPECT_TRUE(Column(list, "VerStr").contains(QStringLiteral("3.0.0.1024")));
    // The tick stored as 1 is shown in the list as an asterisk.
    EXPECT_TRUE(Column(list, "CheckP").contains(QStringLiteral("*")));
    list.resize(900, 300);
    Shot(list, "gatehouse-versions");
}

TEST_F(LogListsTest, the_event_log_lists_its_rows)
{
    db_.Connection().Exec(QStringLiteral("INSERT INTO LwEventLog (LogID, TblName, EventDate, Comm, Usr, UsrName)"
                                         " VALUES ('СКРИПТ', 'ZpEmp', '2024-03-01', 'Обновление', 1, 'ivanov')"));
    Open();
    auto& list = OpenList<TGridLwEvents>("NGLwEvents");
    // Comparing the whole column also proves that the seeded event is the only row.
    EXPECT_EQ(Column(list, "Comm"), QStringList{QStringLiteral("Обновление")});
    // The date comes first in the row, written day first: 2024-03-01 becomes 01.03.2024.
    EXPECT_TRUE(ListRowTexts(list).value(0).startsWith(QStringLiteral("01.03.2024")));
}

} // namespace
