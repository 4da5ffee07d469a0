/*
 * Exercises the list and the card of individuals in both table layouts, with the name in three
 * columns or in a single FIO column. The fixture seeds two persons; each test opens the list,
 * drives the card by keyboard through WithCard, and then reads the tables back to see what was
 * saved. Changing the layout in mid-test works only if the session's loaded books are cleared
 * before the book is asked for again.
 */
#include "libmain/books/flatref.h"
#include "libmain/books/gui/flatwindows.h"
#include "tests/libmain/books/gui/commonbooksupport.h"

#include <QTabWidget>

namespace {

// Persons in the three-column layout: Петров without a patronymic and
// Иванов with all three names; users 901 (the session's login) and 902.
class Individuals : public CommonBookWindows {
protected:
    // One person has no patronymic, which tests how a name is composed around a NULL. setval
    // matches the explicit keys, so a person added through the card gets key 3 and does not
    // collide.
    void SetUp() override
    {
        CommonBookWindows::SetUp();
        admin.Exec(QStringLiteral(
            "INSERT INTO Flat (KeyCnt, NumCnt, Family, Name, Patronymic, del, Path, FlgGrp, Address, Passport, Phone)"
            " VALUES (1, '001', 'Петров', 'Пётр', NULL, 0, '\\', ' ', 'ул. Ленина, 1', '5001 123456', '223344'),"
            " (2, '002', 'Иванов', 'Иван', 'Иванович', 0, '\\', ' ', NULL, NULL, NULL);"
            "SELECT setval(pg_get_serial_sequence('flat','keycnt'), 2)"));
    }
    TGridFlat* OpenPersons()
    {
        auto made = std::make_unique<TGridFlat>();
        auto* persons = made.get();
        OpenList(BookNo(kFlatRefNumber), nullptr, std::move(made));
        return persons;
    }
    // Counts the history of all persons, so a row written for the wrong one shows up too.
    int HistoryRows() { return Scalar(QStringLiteral("SELECT COUNT(*) FROM FlatHistory")).toInt(); }
};

} // namespace

// The list shows the composed name under the Family column, and the missing patronymic leaves no
// trailing space. FindByName takes the same composed form, returns 1 for the single match and
// leaves Rec standing on that person, key 2.
TEST_F(Individuals, the_three_column_layout_lists_and_finds_the_composed_name)
{
    auto* book = dynamic_cast<TFlaTRefClass*>(BookNo(kFlatRefNumber));
    ASSERT_NE(book, nullptr);
    EXPECT_FALSE(book->HasFIO);
    EXPECT_EQ(book->GetNameTitle(), QStringLiteral("Ф.И.О."));
    TGridFlat* l = OpenPersons();
    EXPECT_EQ(Shown(l, QStringLiteral("Family")),
              (QStringList{QStringLiteral("Петров Пётр"), QStringLiteral("Иванов Иван Иванович")}));
    EXPECT_EQ(Shown(l, QStringLiteral("Address")).first(), QStringLiteral("ул. Ленина, 1"));
    EXPECT_EQ(book->FindByName(QStringLiteral("Иванов Иван Иванович"), false), 1);
    EXPECT_EQ(book->Rec->FieldByName(QStringLiteral("KeyCnt"))->GetAsInteger(), 2);
}

TEST_F(Individuals, a_person_is_added_through_the_card_with_his_three_names)
{
    TGridFlat* l = OpenPersons();
    WithCard(l, Qt::Key_Insert, Qt::NoModifier, QStringLiteral("FormFlat"), [](QWidget* w) {
        auto* card = static_cast<TFormFlat*>(w);
        EXPECT_TRUE(card->EName1()->isVisible());
        EXPECT_TRUE(card->Pages()->isTabVisible(1)); // "История"
        Type(card->EShifr(), QStringLiteral("003"));
        Type(card->EName(), QStringLiteral("Сидоров"));
        Type(card->EName1(), QStringLiteral("Сидор"));
        Type(card->EName2(), QStringLiteral("Сидорович"));
        Type(Child<QLineEdit>(card, "ePassport"), QStringLiteral("5002 654321"));
        PressOk(card);
    });
    // The new row is looked up by its code, and the joined string shows in one comparison that
    // each name went to its own column.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', Family, Name, Patronymic, Passport) FROM Flat"
                                    " WHERE NumCnt='003'"))
                  .toString(),
              QStringLiteral("Сидоров|Сидор|Сидорович|5002 654321"));
}

// History records real changes only: OK on an untouched card adds no row, while a new address adds
// one that holds the address as it was before.
TEST_F(Individuals, saving_unchanged_writes_nothing_and_a_change_leaves_its_history)
{
    TGridFlat* l = OpenPersons();
    ClickRow(l, QStringLiteral("001"), QStringLiteral("numcnt"));
    WithCard(l, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("FormFlat"), [](QWidget* w) { PressOk(w); });
    EXPECT_EQ(HistoryRows(), 0);

    ClickRow(l, QStringLiteral("001"), QStringLiteral("numcnt"));
    WithCard(l, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("FormFlat"), [](QWidget* w) {
        Type(Child<QLineEdit>(w, "EAddress"), QStringLiteral("ул. Мира, 7"));
        PressOk(w);
    });
    ASSERT_EQ(HistoryRows(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Address FROM FlatHistory")).toString(), QStringLiteral("ул. Ленина, 1"));

    // The card's history page shows the row with the composed name.
    ClickRow(l, QStringLiteral("001"), QStringLiteral("numcnt"));
    QStringList shown;
    WithCard(l, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("FormFlat"), [&](QWidget* w) {
        auto* card = static_cast<TFormFlat*>(w);
        // The history page is brought up and its events are processed before the rows of its grid
        // are read.
        card->Pages()->setCurrentIndex(1);
        QApplication::processEvents();
        auto* history = card->findChild<TGridFlatHistory*>();
        EXPECT_NE(history, nullptr);
        // A failed EXPECT_ does not leave the lambda, so a missing grid or data set is skipped
        // here. shown then stays empty and the comparison after the card fails.
        if (history && history->GetDataSet())
            for (int row = 0; row < history->GetDataSet()->RowCount(); ++row)
                shown << history->GetDataSet()->RowText(row, history->GetDataSet()->FieldIndex(QStringLiteral("FIO")))
                      << history->GetDataSet()->RowText(row,
                                                        history->GetDataSet()->FieldIndex(QStringLiteral("Address")));
        // Closes the card without saving, as this visit only reads.
        QTest::keyClick(card, Qt::Key_F10);
    });
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Петров Пётр"), QStringLiteral("ул. Ленина, 1")}));
}

TEST_F(Individuals, the_one_name_layout_shows_one_editor_and_no_history_page_without_its_table)
{
    // The trigger goes before the table and before the UPDATE, so that filling FIO cannot fire it.
    // FIO is composed while the three columns still exist.
    admin.Exec(QStringLiteral("DROP TRIGGER Flat_History ON Flat; DROP TABLE FlatHistory;"
                              "ALTER TABLE Flat ADD COLUMN FIO varchar(100);"
                              "UPDATE Flat SET FIO = concat_ws(' ', Family, Name, Patronymic);"
                              "ALTER TABLE Flat DROP COLUMN Family CASCADE, DROP COLUMN Name, DROP COLUMN Patronymic"));
    // Without this the session could go on using the book it loaded for the three columns, and
    // HasFIO would not reflect the change.
    a->RefList->Clear();
    auto* book = dynamic_cast<TFlaTRefClass*>(BookNo(kFlatRefNumber));
    ASSERT_NE(book, nullptr);
    EXPECT_TRUE(book->HasFIO);
    TGridFlat* l = OpenPersons();
    EXPECT_EQ(Shown(l, QStringLiteral("FIO")).last(), QStringLiteral("Иванов Иван Иванович"));
    ClickRow(l, QStringLiteral("001"), QStringLiteral("numcnt"));
    // Both flags start out opposite to the expected value, so they also fail if the card never
    // opens.
    bool oneEditor = false;
    bool historyShown = true;
    WithCard(l, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("FormFlat"), [&](QWidget* w) {
        auto* card = static_cast<TFormFlat*>(w);
        // Read while the card is open, since the editors of a closed card are not visible.
        oneEditor = card->EName()->isVisible() && !card->EName1()->isVisible() && !card->EName2()->isVisible();
        historyShown = card->Pages()->isTabVisible(1);
        Type(card->EName(), QStringLiteral("Петров Пётр Петрович"));
        PressOk(card);
    });
    EXPECT_TRUE(oneEditor);
    EXPECT_FALSE(historyShown);
    // The save must also succeed with the history table gone, and the full name goes into FIO as
    // typed.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT FIO FROM Flat WHERE KeyCnt=1")).toString(),
              QStringLiteral("Петров Пётр Петрович"));
}
