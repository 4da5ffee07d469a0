/*
 * Drives the work calendar card and its dialogs as a user would, against a real database, and
 * checks both the cells shown and the rows stored. A calendar's template fills a year of day
 * norms, the year's holidays and minimum wages are shared by all calendars, and the card holds
 * edits to all of these until F2 saves them or F10 drops them. The fixture keeps two sessions, A
 * and B, each with its own registry of calendars, so that two users can meet on one year. Open
 * makes a card on either session. Dialogs are modal, so a test queues their steps with ModalSteps
 * before it clicks the button that opens them.
 */
#include "libmain/comp/listoperations.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/gui/formzpclnd.h"
#include "payroll/refs/gui/zpclnddialogs.h"
#include "payroll/refs/gui/zpdaygrid.h"
#include "payroll/refs/zpallclndr.h"
#include "tests/libmain/db/twoconnections.h"
#include "tests/support/docholder.h"
#include "tests/support/modalsteps.h"
#include "tests/support/typetext.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace {

// Calendar "ПЯТИД" (five days of 8:12, two days off) in a database whose
// year 2007 has the holidays 1 January and 23 February and a minimum wage
// of 4330 in January; the calculation month is March 2007.
class CalendarCard : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        // The calculation month is shared by the whole program, so the old value is kept for
        // TearDown. March 2007 makes 2007 the year a card opens on.
        savedCalcMY = ZpCurrent().CurCalcMY;
        ZpCurrent().CurCalcMY = TDateTime::FromDate(2007, 3, 1);
        // The seven template days repeat through the year: five of 8 hours 12 minutes and two off.
        id = admin
                 .Exec(QStringLiteral("INSERT INTO ZpHClnd (Shifr, Name, Mask) VALUES"
                                      " ('ПЯТИД', 'Пятидневка', '8:12;8:12;8:12;8:12;8:12;0;0') RETURNING ID"))
                 .ValueAt(0, 0)
                 .toInt();
        // A second calendar lets two users edit different calendars, each under its own lock, and
        // still meet on the holidays of the same year.
        other = admin
                    .Exec(QStringLiteral("INSERT INTO ZpHClnd (Shifr, Name, Mask) VALUES"
                                         " ('СУТКИ', 'Сутки', '24;0;0') RETURNING ID"))
                    .ValueAt(0, 0)
                    .toInt();
        // A holiday is stored as month * 65536 + day: 65537 is 1 January and 131095 is 2 * 65536 +
        // 23, so 23 February. Only the January wage is given.
        admin.Exec(QStringLiteral("INSERT INTO ZpHoliday (cYear, days, minzp1) VALUES (2007, '65537,131095', 4330)"));
        registryA = std::make_unique<TZpAllClndr>(QStringLiteral("A"));
        // Read after the insert above, or the registry would not know the year 2007 just written.
        registryA->ReloadHolidays();
        UseB();
        registryB = std::make_unique<TZpAllClndr>(QStringLiteral("B"));
        registryB->ReloadHolidays();
    }
    void TearDown() override
    {
        // A card left open is cancelled, so its lock goes with it.
        for (const auto& card : cards)
            if (card->isVisible())
                QTest::keyClick(card.get(), Qt::Key_F10);
        // Cards were given plain pointers to records and registries, so they go first and the
        // registries after them.
        cards.clear();
        records.clear();
        registryA.reset();
        registryB.reset();
        ZpCurrent().CurCalcMY = savedCalcMY;
        TwoConnections::TearDown();
    }

    // The card of a calendar opened by the user of session A or B.
    TFormZpClnd* Open(int calendar, int mode = kOpChange, const QString& session = QStringLiteral("A"))
    {
        // Calendar 0 stands for a new one, so no record is read. The record and the card are owned
        // by the fixture's vectors; the returned pointer stays good until TearDown, even when a
        // later Open makes the vectors grow, because they hold the objects by unique_ptr.
        records.push_back(std::make_unique<TTableRec>(session, QStringLiteral("ZpHClnd"), QStringLiteral("ID")));
        TTableRec* rec = records.back().get();
        if (calendar != 0) {
            EXPECT_TRUE(rec->ReadByKey(calendar));
        }
        cards.push_back(
            std::make_unique<TFormZpClnd>(session == QStringLiteral("A") ? registryA.get() : registryB.get()));
        TFormZpClnd* card = cards.back().get();
        // InitCard gives up by throwing EAbort. The caller then gets null and has to check it,
        // while the hidden card stays in the vector until TearDown.
        try {
            card->InitCard(mode, rec);
        } catch (const EAbort&) {
            return nullptr;
        }
        card->show();
        // Lets the grid be laid out, since later clicks take their position from the cells'
        // rectangles.
        QApplication::processEvents();
        return card;
    }
    static QString Cell(TFormZpClnd* card, int row, int column)
    {
        // Row and column count from 0, so in the layout by date row 8 of column 0 is 9 January. A
        // cell without an item reads the same as an empty one.
        QTableWidgetItem* item = card->Grid()->item(row, column);
        return item ? item->text() : QString();
    }
    static bool Red(TFormZpClnd* card, int row, int column)
    {
        // Unlike Cell this needs an item at the position and must not be asked about one that has
        // none.
        return card->Grid()->item(row, column)->background().color() == QColor(Qt::red);
    }
    // Clicks a day cell and types into it as into the grid, then Enter.
    static void TypeInCell(TZpDayGrid* grid, int row, int column, const QString& text)
    {
        // An ASSERT in here ends this helper and not the test that called it, so a test goes on
        // after such a failure.
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        ASSERT_EQ(grid->currentRow(), row);
        // The first character goes to the grid, which opens an editor on it, and the rest goes to
        // that editor: for 9:30 the grid gets 9 and the editor :30.
        TypeText(grid, text.left(1));
        QLineEdit* editor = nullptr;
        for (QLineEdit* open : grid->viewport()->findChildren<QLineEdit*>())
            if (open->isVisible())
                editor = open;
        ASSERT_NE(editor, nullptr);
        TypeText(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        // The closed editor goes now, so the next one is the only one.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    static void Click(QWidget* w, const char* name)
    {
        // Buttons are found by object name below the given window, so a renamed button fails here
        // with its name in the message.
        auto* button = w->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void PressOk(QWidget* card) { QTest::keyClick(card, Qt::Key_F2); }
    // The dialog the user got, as its own class; a dialog of another class
    // fails the test and is closed so that nothing waits on it.
    template <class Dialog>
    static Dialog* As(QWidget* w)
    {
        auto* dialog = qobject_cast<Dialog*>(w);
        if (!dialog) {
            // The failure is recorded and the window rejected, which ends its modal loop. The
            // caller gets null and has to return at once.
            ADD_FAILURE() << "unexpected dialog class: " << w->metaObject()->className();
            if (auto* modal = qobject_cast<QDialog*>(w))
                modal->reject();
        }
        return dialog;
    }
    static void Retype(QLineEdit* edit, const QString& text)
    {
        // Select, delete, type: with an empty text this leaves the field cleared by keys, as a
        // user would do it.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        TypeText(edit, text);
    }
    QString Stored(const QString& sql) { return admin.Exec(sql).TextAt(0, 0); }
    QString StoredDay(int calendar, int year, int month, int day)
    {
        // PostgreSQL arrays start at 1, so the day number is the index itself. Numbers come out
        // without padding, 7 hours as 7:0. The four arguments fill calendar, year, month and day,
        // the day in both places.
        return Stored(QStringLiteral("SELECT Hours[%4] || ':' || Mins[%4] FROM ZpLClnd WHERE HdrCode=%1 AND cYear=%2"
                                     " AND cMonth=%3")
                          .arg(calendar)
                          .arg(year)
                          .arg(month)
                          .arg(day));
    }

    int id = 0;
    int other = 0;
    TDateTime savedCalcMY;
    std::unique_ptr<TZpAllClndr> registryA;
    std::unique_ptr<TZpAllClndr> registryB;
    std::vector<std::unique_ptr<TTableRec>> records;
    // Declared last, so that cards would be destroyed before the records and registries they point
    // to, the same order TearDown keeps.
    std::vector<std::unique_ptr<TFormZpClnd>> cards;
};

} // namespace

// No ZpLClnd rows exist yet, so every norm seen here is worked out from the template and the
// holidays.
TEST_F(CalendarCard, a_calendar_without_months_shows_the_calculation_year_from_its_template)
{
    TFormZpClnd* card = Open(id);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->ECurYear()->value(), 2007);
    // The year can be moved one step either way from the calculation year.
    EXPECT_EQ(card->ECurYear()->minimum(), 2006);
    EXPECT_EQ(card->ECurYear()->maximum(), 2008);
    EXPECT_EQ(card->findChild<QLineEdit*>(QStringLiteral("eMask"))->text(),
              QStringLiteral("8:12;8:12;8:12;8:12;8:12;0;0"));
    TZpDayGrid* grid = card->Grid();
    ASSERT_EQ(grid->rowCount(), 31);
    ASSERT_EQ(grid->columnCount(), 12);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Январь"));
    // 9 January 2007 is a Tuesday, the 7th a Sunday; 23 February a holiday.
    EXPECT_EQ(Cell(card, 8, 0), QStringLiteral("вт| 08:12"));
    EXPECT_EQ(Cell(card, 6, 0), QStringLiteral("вс| 00:00"));
    EXPECT_TRUE(Red(card, 6, 0));
    EXPECT_FALSE(Red(card, 8, 0));
    // Row 22 of column 1 is 23 February, red as a holiday although it falls on a Friday.
    EXPECT_TRUE(Red(card, 22, 1));
    EXPECT_EQ(Cell(card, 27, 1), QStringLiteral("ср| 08:12"));
    EXPECT_TRUE(Cell(card, 28, 1).isEmpty());
    // 29 February does not exist in 2007: its cell has an item but no text, and it cannot be
    // selected.
    EXPECT_FALSE(grid->item(28, 1)->flags() & Qt::ItemIsSelectable);
}

TEST_F(CalendarCard, february_2008_has_29_days_and_the_weekday_layout_of_2007_has_37_rows)
{
    TFormZpClnd* card = Open(id);
    ASSERT_NE(card, nullptr);
    card->ECurYear()->setFocus();
    QTest::keyClick(card->ECurYear(), Qt::Key_Up);
    ASSERT_EQ(card->ECurYear()->value(), 2008);
    EXPECT_EQ(Cell(card, 28, 1), QStringLiteral("пт| 08:12"));
    EXPECT_TRUE(Cell(card, 29, 1).isEmpty());
    EXPECT_TRUE(Cell(card, 30, 1).isEmpty());

    // Back to 2007, because the rows counted below belong to that year.
    QTest::keyClick(card->ECurYear(), Qt::Key_Down);
    auto* shType = card->findChild<QPushButton*>(QStringLiteral("BtnShType"));
    // The button names the layout it would switch to: weekdays while the rows are dates, dates
    // once the rows are weekdays.
    EXPECT_EQ(shType->text(), QStringLiteral("пн. вт. ср. чт...."));
    QTest::mouseClick(shType, Qt::LeftButton);
    EXPECT_EQ(shType->text(), QStringLiteral("01,02,03,04..."));
    // July 2007 begins on a Sunday and has 31 days: 7 + 31 - 1 rows.
    EXPECT_EQ(card->Grid()->rowCount(), 37);
    EXPECT_EQ(card->Grid()->verticalHeaderItem(0)->text(), QStringLiteral("пн"));
    // The weekday headings repeat every seven rows, so row 35 is a Monday again and row 36 a
    // Tuesday.
    EXPECT_EQ(card->Grid()->verticalHeaderItem(35)->text(), QStringLiteral("пн"));
    EXPECT_EQ(card->Grid()->verticalHeaderItem(36)->text(), QStringLiteral("вт"));
    // A Sunday start puts 1 July in row 6, so day d stands in row d + 5 and the 31st in row 36.
    // The rows above the first day stay empty.
    EXPECT_EQ(Cell(card, 6, 6), QStringLiteral("01| 00:00"));
    EXPECT_EQ(Cell(card, 36, 6), QStringLiteral("31| 08:12"));
    EXPECT_TRUE(Cell(card, 5, 6).isEmpty());
    // 1 January 2007 is a Monday: the first row is selected.
    EXPECT_EQ(card->Grid()->currentRow(), 0);
    // Typed behind the day number as behind the weekday letters.
    TypeInCell(card->Grid(), 1, 0, QStringLiteral("6:45"));
    EXPECT_EQ(Cell(card, 1, 0), QStringLiteral("02| 06:45"));
    // Row 1 of January is Tuesday the 2nd here, so the typed 45 minutes must arrive in the norm of
    // day 2.
    EXPECT_EQ(card->ShownYear()->Norm(2).Mins, 45);
}

TEST_F(CalendarCard, a_typed_day_norm_is_kept_a_letter_is_refused_and_the_year_is_saved)
{
    TFormZpClnd* card = Open(id);
    ASSERT_NE(card, nullptr);
    // Row 8 is 9 January. The cell shows the weekday in front of the norm, yet just the norm is
    // typed.
    TypeInCell(card->Grid(), 8, 0, QStringLiteral("9:30"));
    EXPECT_EQ(Cell(card, 8, 0), QStringLiteral("вт| 09:30"));
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << dialogs.MessageTexts().join(u'|').toStdString();

    TypeInCell(card->Grid(), 9, 0, QStringLiteral("а"));
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Неверный ввод: \"ср| а\"")});
    EXPECT_EQ(Cell(card, 9, 0), QStringLiteral("ср| 08:12"));
    // Well formed but beyond 24 hours: it brings a second message and the cell keeps its 08:12.
    TypeInCell(card->Grid(), 9, 0, QStringLiteral("25:00"));
    EXPECT_EQ(dialogs.MessageTexts().size(), 2);
    EXPECT_EQ(Cell(card, 9, 0), QStringLiteral("ср| 08:12"));

    PressOk(card);
    EXPECT_FALSE(card->isVisible());
    EXPECT_EQ(StoredDay(id, 2007, 1, 9), QStringLiteral("9:30"));
    EXPECT_EQ(StoredDay(id, 2007, 1, 10), QStringLiteral("8:12"));
    // One changed day is enough to store the whole year, one row for each month.
    EXPECT_EQ(Stored(QStringLiteral("SELECT count(*) FROM ZpLClnd WHERE HdrCode=%1").arg(id)), QStringLiteral("12"));
}

TEST_F(CalendarCard, a_new_calendar_is_saved_with_its_upper_case_code_and_the_shown_year)
{
    TFormZpClnd* card = Open(0, kOpAdd);
    ASSERT_NE(card, nullptr);
    auto* shifr = card->findChild<QLineEdit*>(QStringLiteral("eShifr"));
    // Typed in lower case, so the capitals have to come from the field itself.
    Retype(shifr, QStringLiteral("декада"));
    EXPECT_EQ(shifr->text(), QStringLiteral("ДЕКАДА"));
    Retype(card->findChild<QLineEdit*>(QStringLiteral("eName")), QStringLiteral("Десять дней"));
    EXPECT_EQ(card->findChild<QLineEdit*>(QStringLiteral("eMask"))->text(),
              QStringLiteral("8:12;8:12;8:12;8:12;8:12;0;0"));
    TypeInCell(card->Grid(), 1, 0, QStringLiteral("7:00"));
    PressOk(card);
    EXPECT_FALSE(card->isVisible());
    // The new key is not known to the test, so the row is found by its code and name and the days
    // are then read by that key.
    const QString added = Stored(QStringLiteral("SELECT ID FROM ZpHClnd WHERE Shifr='ДЕКАДА' AND Name='Десять дней'"));
    ASSERT_FALSE(added.isEmpty());
    EXPECT_EQ(StoredDay(added.toInt(), 2007, 1, 2), QStringLiteral("7:0"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT count(*) FROM ZpLClnd WHERE HdrCode=%1").arg(added)), QStringLiteral("12"));
}

TEST_F(CalendarCard, the_template_dialog_refuses_empty_and_unreadable_texts_and_refills_the_year)
{
    TFormZpClnd* card = Open(id);
    ASSERT_NE(card, nullptr);
    QStringList afterRefusals;
    bool stayedOpen = false;
    int position = 0;
    ModalSteps user;
    user.Then(QStringLiteral("FormAskFDay"), [&](QWidget* w) {
        auto* dialog = As<TFormAskFDay>(w);
        if (!dialog)
            return;
        auto* mask = w->findChild<QLineEdit*>(QStringLiteral("eMask"));
        // Two refusals in a row, an empty text and then a word. After each the field must hold the
        // earlier template again and the dialog must stay open.
        Retype(mask, QString());
        Click(w, "BtnOk");
        afterRefusals << mask->text();
        Retype(mask, QStringLiteral("восемь"));
        Click(w, "BtnOk");
        afterRefusals << mask->text();
        stayedOpen = w->isVisible();
        Retype(mask, QStringLiteral("7;7;7;7;7;0;0"));
        auto* start = w->findChild<QComboBox*>(QStringLiteral("CbNum"));
        start->setFocus();
        // One Down moves the start from the first template day to the second, hence position 2.
        QTest::keyClick(start, Qt::Key_Down);
        position = dialog->Position();
        Click(w, "BtnOk");
    });
    user.Start();
    Click(card, "BtnMaskOffs");
    ASSERT_EQ(user.Done(), 1);
    EXPECT_EQ(dialogs.MessageTexts(),
              (QStringList{QStringLiteral("Шаблон не может быть пустым."),
                           QStringLiteral("Ошибка в формате шаблона.\r\nПравильный формат: <чч:мм;чч:мм;...чч:мм>.")}));
    EXPECT_EQ(afterRefusals, (QStringList{QStringLiteral("8:12;8:12;8:12;8:12;8:12;0;0"),
                                          QStringLiteral("8:12;8:12;8:12;8:12;8:12;0;0")}));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(card->findChild<QLineEdit*>(QStringLiteral("eMask"))->text(), QStringLiteral("7;7;7;7;7;0;0"));
    // 1 January stands on the second template day: the 6th is the first day off.
    EXPECT_EQ(Cell(card, 1, 0), QStringLiteral("вт| 07:00"));
    EXPECT_EQ(Cell(card, 4, 0), QStringLiteral("пт| 00:00"));
    EXPECT_EQ(Cell(card, 5, 0), QStringLiteral("сб| 00:00"));
    EXPECT_EQ(Cell(card, 6, 0), QStringLiteral("вс| 07:00"));

    PressOk(card);
    EXPECT_EQ(Stored(QStringLiteral("SELECT Mask FROM ZpHClnd WHERE ID=%1").arg(id)), QStringLiteral("7;7;7;7;7;0;0"));
    EXPECT_EQ(StoredDay(id, 2007, 1, 7), QStringLiteral("7:0"));
}

TEST_F(CalendarCard, a_holiday_added_through_the_list_is_shown_and_saved_and_a_cancel_drops_it)
{
    // The cancelled round comes first and must leave the holidays as seeded, which the confirmed
    // round then starts from.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        dialogs.Clear();
        TFormZpClnd* card = Open(id);
        ASSERT_NE(card, nullptr);
        QStringList lines;
        QString selected;
        int beeps = -1;
        int code = 0;
        QList<int> days;
        // The beeps are counted as a difference, so earlier ones do not matter.
        const int beepsBefore = dialogs.Beeps();
        ModalSteps user;
        user.Then(QStringLiteral("GridHolidays"),
                  [](QWidget* w) {
                      if (As<TGridHolidays>(w))
                          Click(w, "BtnAdd");
                  })
            .Then(QStringLiteral("FormHoliday"),
                  [&](QWidget* w) {
                      auto* dialog = As<TFormHoliday>(w);
                      if (!dialog)
                          return;
                      auto* month = w->findChild<QComboBox*>(QStringLiteral("CBMon"));
                      month->setFocus();
                      QTest::keyClick(month, Qt::Key_Down);
                      auto* day = w->findChild<QSpinBox*>(QStringLiteral("eDay"));
                      day->setFocus();
                      day->selectAll();
                      // 31 February is refused with a beep and the dialog stays open. The 12th
                      // typed next is accepted.
                      TypeText(day, QStringLiteral("31"));
                      Click(w, "ButOk");
                      beeps = dialogs.Beeps() - beepsBefore;
                      EXPECT_TRUE(w->isVisible());
                      day->selectAll();
                      TypeText(day, QStringLiteral("12"));
                      code = dialog->Code();
                      Click(w, "ButOk");
                  })
            .Then(QStringLiteral("GridHolidays"), [](QWidget* w) { Click(w, "BtnAdd"); })
            .Then(QStringLiteral("FormHoliday"),
                  [](QWidget* w) {
                      // A day already listed changes nothing.
                      auto* month = w->findChild<QComboBox*>(QStringLiteral("CBMon"));
                      month->setFocus();
                      QTest::keyClick(month, Qt::Key_Down);
                      auto* day = w->findChild<QSpinBox*>(QStringLiteral("eDay"));
                      day->setFocus();
                      day->selectAll();
                      TypeText(day, QStringLiteral("23"));
                      Click(w, "ButOk");
                  })
            .Then(QStringLiteral("GridHolidays"), [&](QWidget* w) {
                auto* list = w->findChild<QListWidget*>(QStringLiteral("LBDays"));
                for (int i = 0; i < list->count(); ++i)
                    lines << list->item(i)->text();
                // Adding the 23rd again left the list alone and the selection too, so the 12th
                // added before is still the current line.
                selected = list->currentItem()->text();
                if (auto* grid = As<TGridHolidays>(w))
                    days = grid->Days();
                Click(w, "BtnOk");
            });
        user.Start();
        Click(card, "BtnPraz");
        // Five windows in turn: the list, the day dialog, the list again, the dialog again and the
        // list for its OK.
        ASSERT_EQ(user.Done(), 5);
        EXPECT_EQ(beeps, 1);
        // 131072 + 12 = 131084, which lies between 65537 and 131095, so sorting the codes puts the
        // days in calendar order.
        EXPECT_EQ(code, 2 * 65536 + 12);
        EXPECT_EQ(days, (QList<int>{65537, 131084, 131095}));
        EXPECT_EQ(lines, (QStringList{QStringLiteral("01 января"), QStringLiteral("12 февраля"),
                                      QStringLiteral("23 февраля")}));
        EXPECT_EQ(selected, QStringLiteral("12 февраля"));
        // Row 11 of column 1 is 12 February: the card shows the new holiday before anything is
        // saved.
        EXPECT_TRUE(Red(card, 11, 1));
        if (confirm)
            PressOk(card);
        else
            QTest::keyClick(card, Qt::Key_F10);
        EXPECT_FALSE(card->isVisible());
        EXPECT_EQ(Stored(QStringLiteral("SELECT days FROM ZpHoliday WHERE cYear=2007")),
                  confirm ? QStringLiteral("65537,131084,131095") : QStringLiteral("65537,131095"));
        // The registry has to agree with the table: after a cancel it no longer holds the day the
        // dialog had added.
        EXPECT_EQ(registryA->GetHolidays(2007).GetCommaText(),
                  confirm ? QStringLiteral("65537,131084,131095") : QStringLiteral("65537,131095"));
    }
}

TEST_F(CalendarCard, a_deleted_holiday_is_no_longer_shown)
{
    TFormZpClnd* card = Open(id);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(Red(card, 22, 1));
    ModalSteps user;
    user.Then(QStringLiteral("GridHolidays"), [](QWidget* w) {
        auto* list = w->findChild<QListWidget*>(QStringLiteral("LBDays"));
        list->setCurrentRow(1);
        Click(w, "BtnDel");
        EXPECT_EQ(list->count(), 1);
        EXPECT_EQ(list->currentRow(), 0);
        Click(w, "BtnOk");
    });
    user.Start();
    Click(card, "BtnPraz");
    ASSERT_EQ(user.Done(), 1);
    // 23 February 2007 is an ordinary Friday once the holiday is gone.
    EXPECT_FALSE(Red(card, 22, 1));
    PressOk(card);
    EXPECT_EQ(Stored(QStringLiteral("SELECT days FROM ZpHoliday WHERE cYear=2007")), QStringLiteral("65537"));
}

TEST_F(CalendarCard, a_minimum_wage_shows_with_a_grouping_space_and_is_copied_and_saved)
{
    TFormZpClnd* card = Open(id);
    ASSERT_NE(card, nullptr);
    QString january;
    QString december;
    ModalSteps user;
    user.Then(QStringLiteral("FormMinZp"), [&](QWidget* w) {
        auto* dialog = As<TFormMinZp>(w);
        if (!dialog)
            return;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Минимальная оплата (2007г.)"));
        january = dialog->Edit(1)->text();
        auto* march = w->findChild<QLineEdit*>(QStringLiteral("F3"));
        EXPECT_EQ(march, dialog->Edit(3));
        Retype(march, QStringLiteral("5000"));
        // Copies the wage just typed for March into the months after it. December becomes 5000
        // while February, which lies before March, stays 0 in the stored row.
        Click(w, "BtnDn");
        december = dialog->Edit(12)->text();
        Click(w, "ButOk");
    });
    user.Start();
    Click(card, "BtnMinZp");
    ASSERT_EQ(user.Done(), 1);
    ASSERT_GE(january.size(), 5);
    // The grouping character is tested as any kind of space, so the text may hold a non-breaking
    // one. The 4 and the 330 are then compared around it.
    EXPECT_TRUE(january[1].isSpace()) << january.toStdString();
    EXPECT_TRUE(january.startsWith(u'4') && january.mid(2, 3) == QStringLiteral("330")) << january.toStdString();
    EXPECT_EQ(december, QStringLiteral("5000"));
    PressOk(card);
    EXPECT_EQ(Stored(QStringLiteral("SELECT minzp1 || '/' || minzp2 || '/' || minzp3 || '/' || minzp12 FROM ZpHoliday"
                                    " WHERE cYear=2007")),
              QStringLiteral("4330.0000/0.0000/5000.0000/5000.0000"));
}

TEST_F(CalendarCard, the_month_window_shows_the_month_and_recounts_its_norm_after_an_edit)
{
    TFormZpClnd* card = Open(id);
    ASSERT_NE(card, nullptr);
    // March: the column of the month chosen in the card.
    const QRect cell = card->Grid()->visualRect(card->Grid()->model()->index(0, 2));
    QTest::mouseClick(card->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QString caption, daysBefore, daysAfter, first, minZp;
    int rows = 0;
    ModalSteps user;
    user.Then(QStringLiteral("FormMonth"), [&](QWidget* w) {
        auto* month = static_cast<TFormMonth*>(w);
        caption = w->windowTitle();
        rows = month->Grid()->rowCount();
        // 1 March 2007 is a Thursday, so it stands in column 3 of the first week. Three empty
        // cells and 31 days make 34, hence the five rows.
        first = month->Grid()->item(0, 3)->text();
        minZp = w->findChild<QLineEdit*>(QStringLiteral("eMinZp"))->text();
        daysBefore = w->findChild<QLineEdit*>(QStringLiteral("eNrd"))->text();
        // Friday 2 March becomes a day off.
        TypeInCell(month->Grid(), 0, 4, QStringLiteral("0:0"));
        daysAfter = w->findChild<QLineEdit*>(QStringLiteral("eNrd"))->text();
        Click(w, "BtnClose");
    });
    user.Start();
    Click(card, "BtnView");
    ASSERT_EQ(user.Done(), 1);
    EXPECT_EQ(caption, QStringLiteral("Март 2007г."));
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(first, QStringLiteral("01| 08:12"));
    EXPECT_EQ(minZp.left(1), QStringLiteral("0"));
    // Compared as a difference: one working day turned into a day off lowers the count by one,
    // whatever it was.
    EXPECT_EQ(daysAfter.toInt(), daysBefore.toInt() - 1);
    // The edit made in the month window is seen in the card as well, where row 1 of column 2 is 2
    // March.
    EXPECT_EQ(Cell(card, 1, 2), QStringLiteral("пт| 00:00"));
}

TEST_F(CalendarCard, a_month_heading_click_tells_the_months_norm)
{
    TFormZpClnd* card = Open(id);
    ASSERT_NE(card, nullptr);
    QHeaderView* header = card->Grid()->horizontalHeader();
    // The middle of the second section, February, in viewport coordinates, which is what the mouse
    // click needs.
    const int x = header->sectionViewportPosition(1) + header->sectionSize(1) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, header->height() / 2));
    // February 2007: 20 working days, 23 February a holiday on a Friday.
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs.MessageTexts().first().startsWith(QStringLiteral("Норма дней: ")));
    EXPECT_TRUE(dialogs.MessageTexts().first().contains(QStringLiteral("\r\nНорма часов: ")));
    EXPECT_EQ(card->Grid()->currentColumn(), 1);
}

TEST_F(CalendarCard, a_calendar_another_program_holds_opens_for_viewing_only_with_the_holders_name)
{
    DocHolder holder(admin, db.Params(), QStringLiteral("petrov"));
    holder.Lock(QStringLiteral("ZpHClnd"), QStringLiteral("%1").arg(id), QStringLiteral("Другая программа"));
    // The question comes up inside Open, so the answer has to be waiting before the call.
    dialogs.AnswerMessage(mrYes);
    TFormZpClnd* card = Open(id);
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs.MessageTexts().first().contains(QStringLiteral("Пользователь: petrov")))
        << dialogs.MessageTexts().first().toStdString();
    EXPECT_EQ(card->Mode(), kOpView);
    // In view mode a typed character must open no editor. One may exist hidden, so visibility is
    // what is checked.
    TypeText(card->Grid(), QStringLiteral("5"));
    for (QLineEdit* open : card->Grid()->viewport()->findChildren<QLineEdit*>())
        EXPECT_FALSE(open->isVisible());
    QTest::keyClick(card, Qt::Key_F10);
    EXPECT_EQ(Stored(QStringLiteral("SELECT count(*) FROM ZpLClnd WHERE HdrCode=%1").arg(id)), QStringLiteral("0"));
}

TEST_F(CalendarCard, a_save_after_another_user_changed_the_same_holidays_is_refused_and_nothing_is_written)
{
    TFormZpClnd* mine = Open(id);
    // The two calendars differ, so neither lock stops the other user; what the cards share is the
    // row of holidays for 2007.
    TFormZpClnd* theirs = Open(other, kOpChange, QStringLiteral("B"));
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    auto deleteFirstHoliday = [](QWidget* w) {
        w->findChild<QListWidget*>(QStringLiteral("LBDays"))->setCurrentRow(0);
        // Their user removes 1 January and mine removes 23 February, both starting from the same
        // two days. Whoever saves second has an outdated starting point.
        Click(w, "BtnDel");
        Click(w, "BtnOk");
    };
    ModalSteps user;
    user.Then(QStringLiteral("GridHolidays"), deleteFirstHoliday);
    user.Start();
    Click(theirs, "BtnPraz");
    ModalSteps me;
    me.Then(QStringLiteral("GridHolidays"), [](QWidget* w) {
        w->findChild<QListWidget*>(QStringLiteral("LBDays"))->setCurrentRow(1);
        Click(w, "BtnDel");
        Click(w, "BtnOk");
    });
    me.Start();
    Click(mine, "BtnPraz");
    ASSERT_EQ(user.Done() + me.Done(), 2);
    // The name and one day are changed as well, so that the refusal can be seen to hold back all
    // three kinds of edit and not just the holidays.
    Retype(mine->findChild<QLineEdit*>(QStringLiteral("eName")), QStringLiteral("Новое имя"));
    TypeInCell(mine->Grid(), 8, 0, QStringLiteral("5:00"));

    // The order matters: this save comes first and succeeds, leaving 131095 alone, and the next
    // one has to be refused.
    PressOk(theirs);
    EXPECT_FALSE(theirs->isVisible());
    ASSERT_EQ(Stored(QStringLiteral("SELECT days FROM ZpHoliday WHERE cYear=2007")), QStringLiteral("131095"));

    dialogs.Clear();
    PressOk(mine);
    // The refused card stays open with its edits, so the user can decide what to do.
    EXPECT_TRUE(mine->isVisible());
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs.MessageTexts().first().startsWith(
        QStringLiteral("Праздничные дни или минимальная оплата 2007 года изменены другим пользователем")));
    // Neither the header nor the days nor the holidays of the refused save.
    EXPECT_EQ(Stored(QStringLiteral("SELECT Name FROM ZpHClnd WHERE ID=%1").arg(id)), QStringLiteral("Пятидневка"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT count(*) FROM ZpLClnd WHERE HdrCode=%1").arg(id)), QStringLiteral("0"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT days FROM ZpHoliday WHERE cYear=2007")), QStringLiteral("131095"));

    // Cancelling shows the other user's holidays.
    QTest::keyClick(mine, Qt::Key_F10);
    EXPECT_FALSE(mine->isVisible());
    EXPECT_EQ(registryA->GetHolidays(2007).GetCommaText(), QStringLiteral("131095"));
}

TEST_F(CalendarCard, view_mode_lets_the_user_look_but_change_nothing)
{
    TFormZpClnd* card = Open(id, kOpView);
    ASSERT_NE(card, nullptr);
    // Both start as true, so a step that never ran could not pass for a disabled button.
    bool addEnabled = true, okEnabled = true;
    ModalSteps user;
    user.Then(QStringLiteral("GridHolidays"), [&](QWidget* w) {
        addEnabled = w->findChild<QPushButton*>(QStringLiteral("BtnAdd"))->isEnabled();
        okEnabled = w->findChild<QPushButton*>(QStringLiteral("BtnOk"))->isEnabled();
        Click(w, "BtnCancel");
    });
    user.Start();
    // The holidays can still be opened for looking, but the dialog then offers no way to add or
    // confirm.
    Click(card, "BtnPraz");
    ASSERT_EQ(user.Done(), 1);
    EXPECT_FALSE(addEnabled);
    EXPECT_FALSE(okEnabled);
    const QRect cell = card->Grid()->visualRect(card->Grid()->model()->index(8, 0));
    QTest::mouseClick(card->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    TypeText(card->Grid(), QStringLiteral("5"));
    for (QLineEdit* open : card->Grid()->viewport()->findChildren<QLineEdit*>())
        EXPECT_FALSE(open->isVisible());
    EXPECT_EQ(Cell(card, 8, 0), QStringLiteral("вт| 08:12"));
    QTest::keyClick(card, Qt::Key_F10);
}

// Each entry is read over a current norm of 8:12, and the parts left out keep their old value:
// "7:" gives 7:12 and "45" alone gives 8:45. Spaces around the numbers and the text after a
// semicolon are ignored, and an empty entry changes nothing. 24:00 still passes, while 12:60, a
// letter or a comma is refused with an exception.
TEST(ZpDayEntry, reads_hours_and_minutes_as_typed)
{
    struct Case {
        const char16_t* entry;
        int hours;
        int mins;
        bool ok;
    } cases[] = {
        {u"9:30", 9, 30, true},  {u" 09 : 05", 9, 5, true}, {u"7:", 7, 12, true},   {u"45", 8, 45, true},
        {u"30", 8, 30, true},    {u"6:15;99", 6, 15, true}, {u"", 8, 12, true},     {u"а", 8, 12, false},
        {u"24:00", 24, 0, true}, {u"12:60", 8, 12, false},  {u"8,5", 8, 12, false},
    };
    for (const Case& c : cases) {
        // ParseDayEntry takes both as input and output, so they are set anew for each case and no
        // result carries over to the next.
        int hours = 8;
        int mins = 12;
        const QString entry = QString::fromUtf16(c.entry);
        bool ok = true;
        try {
            ParseDayEntry(entry, hours, mins);
        } catch (const Exception&) {
            ok = false;
        }
        EXPECT_EQ(ok, c.ok) << entry.toStdString();
        if (ok) {
            EXPECT_EQ(QStringLiteral("%1:%2").arg(hours).arg(mins), QStringLiteral("%1:%2").arg(c.hours).arg(c.mins))
                << entry.toStdString();
        }
    }
}
