/*
 * Exercises the reference books of incomes and deductions, opened from the main window's menu with
 * the lists and cards a clerk uses. A test calls Start to get past the place choice, OpenBook to
 * reach a list, and then queues a ModalSteps script for the card before pressing the key that
 * opens it, because that key press returns after the card is closed. Helpers read the list's data
 * set, the card's tick list or the tables, so the tests can compare what is shown with what is
 * stored. Several tests also ask IncCatalogue, which has to know a new entry without a restart.
 */
#include "davoruz/core/gui/increfwindows.h"

#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/increfs.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/data/dataset.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/gridspr.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/refs/reflist.h"
#include "tests/davoruz/core/gui/incstart.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/modalsteps.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QTest>

namespace {

// The main window on the payroll place; incomes 2000 and 2010, deductions
// 103, 104 and 501 (each from a month), income 2000 allowing deduction 103.
class IncBooksTest : public IncStartTest {
protected:
    void SetUp() override
    {
        IncStartTest::SetUp();
        // The keys are given by hand so that tests can refer to them, for example 5203 for
        // deduction 501. The sequence is then moved to 6000, and the next card saved gets 6001 and
        // cannot run into them. Kind 0 marks the incomes and 2 the deductions; the last row allows
        // deduction 5201 (103) for income 5101 (2000).
        Exec(QStringLiteral(
            "INSERT INTO IncTypes (IncKey, Shifr, Name, Kind, SubKind, RegDate) OVERRIDING SYSTEM VALUE VALUES"
            " (5101, '2000', 'Заработная плата', 0, NULL, NULL), (5102, '2010', 'Договоры ГПХ', 0, NULL, NULL),"
            " (5201, '103', 'На ребенка', 2, 1, '2026-01-01'), (5202, '104', 'На второго ребенка', 2, 1, '2026-01-01'),"
            " (5203, '501', 'Подарки', 2, 5, '2025-03-01');"
            "SELECT setval(pg_get_serial_sequence('inctypes', 'inckey'), 6000);"
            "INSERT INTO IncTypeLst (HdrCode, Code) VALUES (5101, 5201)"));
    }
    void Start()
    {
        // Enter accepts whichever place the choice has preselected; the driver is needed just for
        // the length of Open.
        ModalDriver choice([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); });
        ASSERT_TRUE(Open());
    }
    // The book's list, opened from the main window's books menu.
    template <class List>
    List* OpenBook(int number)
    {
        QAction* item = form_->FindRefItem(number);
        // A missing item is reported with its number, and the caller gets a null pointer, which
        // the tests check before going on.
        EXPECT_NE(item, nullptr) << number;
        if (!item)
            return nullptr;
        item->trigger();
        QApplication::processEvents();
        // Triggering the item does not hand back the window, so it is looked for among the
        // top-level ones by type. The visibility test passes over lists that are closed but still
        // exist.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* list = qobject_cast<List*>(w); list && list->isVisible()) {
                // The keys sent later, such as Insert and Enter, are meant for the grid, so it
                // gets the focus.
                list->Grid()->setFocus();
                return list;
            }
        ADD_FAILURE() << "no list of book " << number;
        return nullptr;
    }
    // Reads the data set behind the grid and not the painted cells, so the order is that of the
    // rows. Values are trimmed, because a column may be padded with spaces.
    static QStringList Shown(TGridSpr* list, const QString& column)
    {
        QStringList values;
        TLwDataSet* data = list->GetDataSet();
        const int index = data->FieldIndex(column);
        for (int row = 0; row < data->RowCount(); ++row)
            values << data->RowValue(row, index).toString().trimmed();
        return values;
    }
    static void GoTo(TGridSpr* list, const QString& shifr)
    {
        // A code that is not in the list gives -1 and fails on the next line. With 2000 and 2010
        // shown, 2010 gives row 1.
        const int row = int(Shown(list, QStringLiteral("Shifr")).indexOf(shifr));
        ASSERT_GE(row, 0) << shifr.toStdString();
        list->GetDataSet()->SetCurrentRow(row);
    }
    static QStringList Headers(TGridSpr* list)
    {
        QStringList headers;
        QAbstractItemModel* model = list->Grid()->model();
        for (int column = 0; column < model->columnCount(); ++column)
            if (!list->Grid()->isColumnHidden(column))
                headers << model->headerData(column, Qt::Horizontal).toString();
        return headers;
    }
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        // The old text is selected and deleted first, so typing replaces it and does not add to
        // it.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        TypeText(edit, text);
    }
    // The codes of the deductions allowed for the income, in order.
    QString Allowed(const QString& income)
    {
        // The condition on Inc.Kind is needed because a deduction may have the same code as an
        // income. The codes come joined by commas in ascending order, such as "103,104".
        return Scalar(QStringLiteral("SELECT string_agg(Ded.Shifr, ',' ORDER BY Ded.Shifr) FROM IncTypeLst Lst"
                                     " JOIN IncTypes Inc ON Inc.IncKey=Lst.HdrCode JOIN IncTypes Ded ON"
                                     " Ded.IncKey=Lst.Code WHERE Inc.Shifr='%1' AND Inc.Kind=0")
                          .arg(income));
    }
    // Ticks the deduction with Space on the card's page.
    static void Tick(TFormIncRef& card, const QString& shifr)
    {
        TGridIncTypeLst* list = card.DedList();
        for (int row = 0; row < list->rowCount(); ++row)
            if (list->item(row, 1)->text() == shifr) {
                // Space acts on the current cell of the focused list, so both are set first.
                // Column 0 holds the tick and column 1 the code. The key toggles: on a ticked
                // deduction it takes the tick away.
                list->setFocus();
                list->setCurrentCell(row, 0);
                QTest::keyClick(list, Qt::Key_Space);
                return;
            }
        ADD_FAILURE() << "no deduction " << shifr.toStdString();
    }
    // Looks just at the rows now listed, so both switches of the card should be on if the full set
    // of ticks is wanted.
    static QStringList Ticked(TFormIncRef& card)
    {
        QStringList codes;
        TGridIncTypeLst* list = card.DedList();
        for (int row = 0; row < list->rowCount(); ++row)
            if (list->item(row, 0)->checkState() == Qt::Checked)
                codes << list->item(row, 1)->text();
        return codes;
    }
};

TEST_F(IncBooksTest, the_books_menu_opens_the_incomes_the_deductions_and_the_income_places)
{
    // The type is written in mixed case on purpose, to show that letter case does not keep a place
    // out of the income program's list.
    Exec(QStringLiteral("INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Type, Reg) VALUES"
                        " (7, '07', 'Доходы филиала', 'Davoruz', 1)"));
    Start();
    const struct {
        int number;
        const char* caption;
        const char* shown;
    } cases[] = {{246, "Виды доходов", "2000,2010"},
                 {247, "Виды вычетов", "103,104,501"},
                 // Only the income program's own places, of any letter case.
                 {237, "Список расчетных мест", "02,07"}};
    for (const auto& c : cases) {
        QAction* item = form_->FindRefItem(c.number);
        ASSERT_NE(item, nullptr) << c.number;
        // The menu text may contain the "&" that marks an access key, so it is removed before
        // comparing.
        EXPECT_EQ(item->text().remove(u'&'), QString::fromUtf8(c.caption));
        item->trigger();
        QApplication::processEvents();
        TGridSpr* list = nullptr;
        // The book's number is compared too, because other lists may be of the same base type.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* l = qobject_cast<TGridSpr*>(w); l && l->isVisible() && l->GetRef()->Number == c.number)
                list = l;
        ASSERT_NE(list, nullptr) << c.number;
        QStringList shown = Shown(list, QStringLiteral("Shifr"));
        // Sorted here, so the test is about which rows are listed and not about their order.
        shown.sort();
        EXPECT_EQ(shown.join(u','), QString::fromUtf8(c.shown)) << c.number;
        // Closed before the next book is opened, so that each round starts without the previous
        // list.
        list->close();
        QApplication::processEvents();
    }
}

TEST_F(IncBooksTest, a_code_used_by_another_deduction_is_refused_and_a_code_of_an_income_is_not)
{
    Start();
    auto* list = OpenBook<TGridDedRef>(TIncDedRef::kNumber);
    ASSERT_NE(list, nullptr);
    // 103 belongs to a deduction already and is refused, 2000 belongs to an income and may be used
    // again, and 618 is new.
    const struct {
        const char* code;
        bool kept;
    } cases[] = {{"103", false}, {"2000", true}, {"618", true}};
    for (const auto& c : cases) {
        const QString code = QString::fromUtf8(c.code);
        // Messages pile up over the rounds, so the count so far marks where those of this round
        // begin.
        const int messages = int(dialogs_.MessageTexts().size());
        ModalSteps clerk;
        // Queued before Insert is pressed, since the card opens and closes within that key press.
        clerk.Then(QStringLiteral("FormDedRef"), [&](QWidget* w) {
            auto& dialog = *static_cast<QDialog*>(w);
            auto* card = qobject_cast<TFormDedRef*>(&dialog);
            ASSERT_NE(card, nullptr);
            Type(card->EShifr(), code);
            Type(card->EName(), QStringLiteral("Вычет ' \\ ; -- ") + code);
            QTest::keyClick(card, Qt::Key_F2);
            // A refused card stays open after F2 and has to be cancelled, or the key press that
            // opened it would not return.
            if (card->isVisible())
                QTest::keyClick(card, Qt::Key_Escape);
        });
        clerk.Start();
        QTest::keyClick(list->Grid(), Qt::Key_Insert);
        EXPECT_EQ(clerk.Done(), 1) << c.code;
        // One row is right in both outcomes: for 103 it is the deduction from the set-up, for 2000
        // and 618 the one just added.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM IncTypes WHERE Kind=2 AND Shifr='%1'").arg(code)),
                  QStringLiteral("1"))
            << c.code;
        if (c.kept) {
            EXPECT_EQ(Scalar(QStringLiteral("SELECT Name FROM IncTypes WHERE Kind=2 AND Shifr='%1'").arg(code)),
                      QStringLiteral("Вычет ' \\ ; -- ") + code);
        } else {
            // Told on leaving the code and again on OK.
            const QStringList told = dialogs_.MessageTexts().mid(messages);
            ASSERT_FALSE(told.isEmpty()) << c.code;
            for (const QString& text : told)
                EXPECT_EQ(text, QStringLiteral("Дублирование поля \"Код вычета\"!"));
        }
    }
    // The refused card must not have written its own name over the deduction that owned the code.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Name FROM IncTypes WHERE IncKey=5201")), QStringLiteral("На ребенка"));
}

TEST_F(IncBooksTest, of_two_users_adding_the_same_code_the_second_is_refused)
{
    Start();
    auto* list = OpenBook<TGridDedRef>(TIncDedRef::kNumber);
    ASSERT_NE(list, nullptr);
    // A connection of its own lets the colleague's row be committed while the clerk's card is
    // still open.
    PgConnection other;
    other.Open(db_.Params());
    ModalSteps clerk;
    clerk.Then(QStringLiteral("FormDedRef"), [&](QWidget* w) {
        auto& dialog = *static_cast<QDialog*>(w);
        auto& card = static_cast<TFormDedRef&>(dialog);
        Type(card.EShifr(), QStringLiteral("777"));
        Type(card.EName(), QStringLiteral("Мой вычет"));
        // Meanwhile the other user's card is saved with the same code.
        other.Exec(QStringLiteral("INSERT INTO IncTypes (Shifr, Name, Kind) VALUES ('777', 'Вычет коллеги', 2)"));
        // The code was free while it was being typed, so the refusal has to come from a check made
        // at the time of saving.
        QTest::keyClick(&card, Qt::Key_F2);
        EXPECT_TRUE(card.isVisible());
        QTest::keyClick(&card, Qt::Key_Escape);
    });
    clerk.Start();
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    ASSERT_EQ(clerk.Done(), 1);
    // value(0) gives an empty string when there was no message, so the check fails cleanly and
    // does not read past the end.
    EXPECT_EQ(dialogs_.MessageTexts().value(0), QStringLiteral("Дублирование поля \"Код вычета\"!"));
    // The names are joined, so a second row under the same code would show up as "Вычет коллеги"
    // with another name beside it.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Name, ',') FROM IncTypes WHERE Shifr='777'")),
              QStringLiteral("Вычет коллеги"));
    other.Close();
}

TEST_F(IncBooksTest, a_deduction_added_in_the_book_is_in_the_catalogue_at_once_from_the_current_month)
{
    Start();
    // Asks the catalogue before the deduction exists, so that the later lookup would expose a list
    // kept from this first request.
    ASSERT_EQ(IncCatalogue()->List(kIncKindDeduction)->FindItem(QStringLiteral("618")), nullptr);
    auto* list = OpenBook<TGridDedRef>(TIncDedRef::kNumber);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(Headers(list).contains(QStringLiteral("Действует с")));
    // Deduction 501 is stored with 2025-03-01, and the list shows that date as a month and a year.
    EXPECT_TRUE(Shown(list, QStringLiteral("RegDateName")).contains(QStringLiteral("Март 2025")));
    QString shownMonth;
    ModalSteps clerk;
    clerk.Then(QStringLiteral("FormDedRef"), [&](QWidget* w) {
        auto& dialog = *static_cast<QDialog*>(w);
        auto& card = static_cast<TFormDedRef&>(dialog);
        EXPECT_TRUE(card.ERegDate()->isVisible());
        // Read before anything is typed, so it is the month the card proposes by itself.
        shownMonth = card.ERegDate()->MonthEdit()->currentText();
        Type(card.EShifr(), QStringLiteral("618"));
        Type(card.EName(), QStringLiteral("Имущественный"));
        card.ESubKind()->setFocus();
        // The position in the box is not the stored value: position 2 is saved as SubKind 3, as
        // the query below expects.
        card.ESubKind()->setCurrentIndex(2);
        Shot(card, "formdedref");
        QTest::keyClick(&card, Qt::Key_F2);
    });
    clerk.Start();
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    ASSERT_EQ(clerk.Done(), 1);
    EXPECT_FALSE(shownMonth.isEmpty());
    // Kind 2, SubKind 3, and true when the date is the first day of the current month. The
    // database's own date is used for the comparison.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Kind || '/' || SubKind || '/' || (RegDate = date_trunc('month',"
                                    " current_date)::date) FROM IncTypes WHERE Shifr='618'")),
              QStringLiteral("2/3/true"));
    const TIncTypeItem* added = IncCatalogue()->List(kIncKindDeduction)->FindItem(QStringLiteral("618"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Name, QStringLiteral("Имущественный"));
    Shot(*list, "griddedref");
}

// A catalogue that does not keep the month a deduction applies from.
class IncBooksWithoutMonth : public IncBooksTest {
protected:
    // The base has to run first, because its rows are inserted with RegDate. The column goes
    // before a test calls Start, so the window opens on a catalogue that lacks it; CASCADE also
    // drops what depends on the column.
    void SetUp() override
    {
        IncBooksTest::SetUp();
        Exec(QStringLiteral("ALTER TABLE IncTypes DROP COLUMN RegDate CASCADE"));
    }
};

TEST_F(IncBooksWithoutMonth, the_deductions_show_neither_the_month_column_nor_its_editor)
{
    Start();
    auto* list = OpenBook<TGridDedRef>(TIncDedRef::kNumber);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(Headers(list).contains(QStringLiteral("Действует с")));
    EXPECT_EQ(Shown(list, QStringLiteral("Shifr")),
              (QStringList{QStringLiteral("103"), QStringLiteral("104"), QStringLiteral("501")}));
    // Both start as true, so the false expected later must have been read from the card.
    bool labelShown = true, editorShown = true;
    ModalSteps clerk;
    clerk.Then(QStringLiteral("FormDedRef"), [&](QWidget* w) {
        auto& dialog = *static_cast<QDialog*>(w);
        auto& card = static_cast<TFormDedRef&>(dialog);
        labelShown = card.LRegDate()->isVisible();
        editorShown = card.ERegDate()->isVisible();
        Type(card.EShifr(), QStringLiteral("619"));
        Type(card.EName(), QStringLiteral("Без месяца"));
        QTest::keyClick(&card, Qt::Key_F2);
    });
    clerk.Start();
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    ASSERT_EQ(clerk.Done(), 1);
    EXPECT_FALSE(labelShown);
    EXPECT_FALSE(editorShown);
    // The card also has to save without the month, and the row is still marked as a deduction.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Kind FROM IncTypes WHERE Shifr='619'")), QStringLiteral("2"));
}

TEST_F(IncBooksTest, ticks_of_allowed_deductions_are_written_with_the_card_and_never_in_view_or_on_cancel)
{
    Start();
    auto* list = OpenBook<TGridIncRef>(TIncIncRef::kNumber);
    ASSERT_NE(list, nullptr);
    // Both switches are needed before Tick and Ticked, because a deduction that is not listed can
    // be neither toggled nor counted.
    const auto both = [](TFormIncRef& card) {
        // Both switches on: every deduction is listed.
        card.EUnChecked()->setChecked(true);
        card.EChecked()->setChecked(true);
    };
    // Change: 104 ticked, 103 unticked; nothing is written before OK.
    QString beforeOk;
    QStringList shownTicks;
    {
        ModalSteps clerk;
        clerk.Then(QStringLiteral("FormIncRef"), [&](QWidget* w) {
            auto& dialog = *static_cast<QDialog*>(w);
            auto& card = static_cast<TFormIncRef&>(dialog);
            both(card);
            // Noted before any tick is changed: the card must open with the tick stored for the
            // income, 103.
            shownTicks = Ticked(card);
            Tick(card, QStringLiteral("104"));
            Tick(card, QStringLiteral("103"));
            // Read from the database while the card is still open. Two ticks have changed on the
            // page by now, yet the table must still say 103.
            beforeOk = Allowed(QStringLiteral("2000"));
            Shot(card, "formincref");
            QTest::keyClick(&card, Qt::Key_F2);
        });
        clerk.Start();
        // Enter opens the card of the current row, so the list is first moved to the income.
        GoTo(list, QStringLiteral("2000"));
        QTest::keyClick(list->Grid(), Qt::Key_Return);
        ASSERT_EQ(clerk.Done(), 1);
    }
    EXPECT_EQ(shownTicks, QStringList{QStringLiteral("103")});
    EXPECT_EQ(beforeOk, QStringLiteral("103"));
    // Both changes arrive together: 104 has been added and 103 removed.
    EXPECT_EQ(Allowed(QStringLiteral("2000")), QStringLiteral("104"));

    // Add, then cancel: neither the income nor its ticks stay.
    {
        ModalSteps clerk;
        clerk.Then(QStringLiteral("FormIncRef"), [&](QWidget* w) {
            auto& dialog = *static_cast<QDialog*>(w);
            auto& card = static_cast<TFormIncRef&>(dialog);
            both(card);
            Type(card.EShifr(), QStringLiteral("2300"));
            Tick(card, QStringLiteral("501"));
            QTest::keyClick(&card, Qt::Key_Escape);
            // The card may still be open after the first Escape, so a second one is sent in that
            // case.
            if (card.isVisible())
                QTest::keyClick(&card, Qt::Key_Escape);
        });
        clerk.Start();
        QTest::keyClick(list->Grid(), Qt::Key_Insert);
        ASSERT_EQ(clerk.Done(), 1);
    }
    // 5203 is the key of deduction 501, the one ticked on the cancelled card. No income allowed it
    // before, so a single row would be a leftover.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM IncTypeLst WHERE Code=5203")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM IncTypes WHERE Shifr='2300'")), QStringLiteral("0"));

    // Add, then OK: the new income with its tick, in one go.
    {
        ModalSteps clerk;
        clerk.Then(QStringLiteral("FormIncRef"), [&](QWidget* w) {
            auto& dialog = *static_cast<QDialog*>(w);
            auto& card = static_cast<TFormIncRef&>(dialog);
            both(card);
            Type(card.EShifr(), QStringLiteral("2300"));
            Type(card.EName(), QStringLiteral("Подарки сотрудникам"));
            // The income has no row of its own yet, so its tick can be written no earlier than the
            // card itself.
            Tick(card, QStringLiteral("501"));
            QTest::keyClick(&card, Qt::Key_F2);
        });
        clerk.Start();
        QTest::keyClick(list->Grid(), Qt::Key_Insert);
        ASSERT_EQ(clerk.Done(), 1);
    }
    EXPECT_EQ(Allowed(QStringLiteral("2300")), QStringLiteral("501"));
    // The new income has to be in the catalogue too, not just in the table.
    EXPECT_NE(IncCatalogue()->List(kIncKindIncome)->FindItem(QStringLiteral("2300")), nullptr);

    // View (a clerk who may only look): Space changes nothing on the page or
    // in the database.
    list->SetRights(TActionSet().set(kOpView));
    QStringList viewTicks;
    {
        ModalSteps clerk;
        clerk.Then(QStringLiteral("FormIncRef"), [&](QWidget* w) {
            auto& dialog = *static_cast<QDialog*>(w);
            auto& card = static_cast<TFormIncRef&>(dialog);
            // The same Enter that opened the card for change earlier now opens it for view,
            // because the rights of the list were reduced.
            EXPECT_EQ(card.Mode(), kOpView);
            both(card);
            // Outside view mode this would add a tick, as 103 is unticked by now, so a list of
            // just 104 proves that Space had no effect.
            Tick(card, QStringLiteral("103"));
            viewTicks = Ticked(card);
            QTest::keyClick(&card, Qt::Key_Escape);
        });
        clerk.Start();
        GoTo(list, QStringLiteral("2000"));
        QTest::keyClick(list->Grid(), Qt::Key_Return);
        ASSERT_EQ(clerk.Done(), 1);
    }
    EXPECT_EQ(viewTicks, QStringList{QStringLiteral("104")});
    EXPECT_EQ(Allowed(QStringLiteral("2000")), QStringLiteral("104"));
}

TEST_F(IncBooksTest, the_switches_show_the_allowed_the_others_or_all_deductions)
{
    Start();
    auto* list = OpenBook<TGridIncRef>(TIncIncRef::kNumber);
    ASSERT_NE(list, nullptr);
    // The last case is the special one: with both switches off the card lists the same deductions
    // as with both on, and not an empty page.
    const struct {
        bool checked, unchecked;
        const char* shown;
    } cases[] = {
        {true, false, "103"}, {false, true, "104,501"}, {true, true, "103,104,501"}, {false, false, "103,104,501"}};
    QStringList seen;
    ModalSteps clerk;
    clerk.Then(QStringLiteral("FormIncRef"), [&](QWidget* w) {
        auto& dialog = *static_cast<QDialog*>(w);
        auto& card = static_cast<TFormIncRef&>(dialog);
        for (const auto& c : cases) {
            // The mouse, as the clerk sets them.
            for (auto [box, on] : {std::pair{card.EChecked(), c.checked}, std::pair{card.EUnChecked(), c.unchecked}})
                if (box->isChecked() != on)
                    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
            QStringList codes;
            // The rows are read after both switches are set, so a passing state between the two
            // clicks is not recorded.
            for (int row = 0; row < card.DedList()->rowCount(); ++row)
                codes << card.DedList()->item(row, 1)->text();
            seen << codes.join(u',');
        }
        QTest::keyClick(&card, Qt::Key_Escape);
    });
    clerk.Start();
    // Income 2000 allows 103 alone, which splits the three deductions into 103 on one side and 104
    // and 501 on the other.
    GoTo(list, QStringLiteral("2000"));
    QTest::keyClick(list->Grid(), Qt::Key_Return);
    ASSERT_EQ(clerk.Done(), 1);
    // value(i) gives an empty string for a case that was not recorded, so a script that broke off
    // early fails here by its index.
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(seen.value(i), QString::fromUtf8(cases[i].shown)) << i;
}

} // namespace
