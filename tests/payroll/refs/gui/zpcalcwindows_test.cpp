/*
 * Checks the list and the card of payroll calculations, their links to a child calculation and an
 * expense item, and the marking of calculations already closed for an employee. Links are TblToTbl
 * rows that run from a calculation (SrcID) to a child (DstTbl 'ZpCalcs') or an expense item
 * (DstTbl 'ZpShz'), so a child is recognised by being the target of such a row. Tests open the
 * card through Change, act on it with keys, and then compare the stored links, usually as one
 * string from Links. The closed calculations are state of the book itself, set before a choice and
 * reset after it.
 */
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/db/lwquery.h"
#include "payroll/refs/gui/formrefusercode.h"
#include "payroll/refs/gui/zpcalcwindows.h"
#include "payroll/refs/zpcalcsref.h"
#include "tests/libmain/refs/gui/reflistwindows.h"

#include <QAction>
#include <QColor>
#include <QComboBox>
#include <QLabel>

namespace {

// Calculations 1 "Основной" with child 2 "Аванс" and expense item
// "Зарплата", 3 "Премия" and 4 "Отпускные" without links; employee 7 has
// calculation 1 closed in March 2024 (its payment sheet holds him) and 3
// only calculated.
class CalcWindows : public RefListWindows {
protected:
    void SetUp() override
    {
        RefListWindows::SetUp();
        // The explicit IDs do not advance the sequence, so setval moves it to 4 and the next
        // calculation gets 5. In ZpClcEmp the last value tells the cases apart: 5 and 6 are
        // payment sheets, 0 means that none holds the employee.
        admin.Exec(QStringLiteral(
            "INSERT INTO ZpCalcs (ID, Shifr, Name, Del) VALUES (1, '01', 'Основной', 0), (2, '02', 'Аванс', 0),"
            " (3, '03', 'Премия', 0), (4, '04', 'Отпускные', 0);"
            "SELECT setval(pg_get_serial_sequence('zpcalcs','id'), 4);"
            "INSERT INTO ZpShz (ID, Shifr, Name) VALUES (1, '1', 'Зарплата'), (2, '2', 'Премии');"
            "INSERT INTO TblToTbl (SrcTbl, SrcID, DstTbl, DstID) VALUES ('ZpCalcs', 1, 'ZpCalcs', 2),"
            " ('ZpCalcs', 1, 'ZpShz', 1);"
            "INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES (7, '2024-03-01', 1, 5),"
            " (7, '2024-03-01', 3, 0), (7, '2024-04-01', 4, 6)"));
        book = Book<TZpCalcsRef>(QStringLiteral("Расчеты"), QStringLiteral("Расчеты"));
    }
    TGridSpr* Calcs() { return OpenList(book, nullptr, std::make_unique<TGridCalc>()); }
    // Gives the links of a calculation in a fixed order, such as "ZpCalcs:2,ZpShz:1" for
    // calculation 1. With no links string_agg yields NULL, which becomes an empty string.
    QString Links(int calc)
    {
        return Scalar(QStringLiteral("SELECT string_agg(DstTbl || ':' || DstID, ',' ORDER BY DstTbl, DstID)"
                                     " FROM TblToTbl WHERE SrcTbl='ZpCalcs' AND SrcID=%1")
                          .arg(calc))
            .toString();
    }
    // Walks to the entry with arrow keys, as a user would, so the box's own change handling runs.
    // The box must be enabled and accept the keys, because the loops end when the index is
    // reached. An empty text picks the blank entry.
    static void Pick(QComboBox* box, const QString& text)
    {
        box->setFocus();
        const int index = box->findText(text);
        // A failed ASSERT leaves just this helper; the calling step goes on with the old choice.
        ASSERT_GE(index, 0) << text.toStdString();
        while (box->currentIndex() < index)
            QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() > index)
            QTest::keyClick(box, Qt::Key_Up);
    }
    static QStringList Items(QComboBox* box)
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }
    // Opens the card of the row in change mode and runs the step in it.
    void Change(TGridSpr* l, const QString& shifr, const std::function<void(TFormZpCalc*)>& step)
    {
        ClickRow(l, shifr);
        ModalSteps user;
        // Capturing by reference is enough here: the card opens and closes within the key click
        // below, while step is still alive.
        user.Then(QStringLiteral("FormZpCalc"), [&](QWidget* w) { step(static_cast<TFormZpCalc*>(w)); });
        user.Start();
        QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(user.Done(), 1);
    }
    // For a card that a refused save has left open; after a successful save it does nothing.
    static void Close(QWidget* card)
    {
        if (card->isVisible())
            QTest::keyClick(card, Qt::Key_Escape);
    }

    // Set by SetUp and shared by the list and the tests, which also keep the closed calculations
    // in it.
    TZpCalcsRef* book = nullptr;
};

} // namespace

// The columns are read as parallel lists and matched through the position of the Shifr, so the
// test does not depend on the sort order.
TEST_F(CalcWindows, the_list_shows_each_calculation_with_its_child_and_expense_item)
{
    TGridSpr* l = Calcs();
    const QStringList shifrs = Shown(l);
    const QStringList children = Shown(l, QStringLiteral("ChildName"));
    const QStringList items = Shown(l, QStringLiteral("ShzName"));
    ASSERT_EQ(shifrs.size(), 4);
    EXPECT_EQ(children.at(shifrs.indexOf(QStringLiteral("01"))), QStringLiteral("Аванс"));
    EXPECT_EQ(items.at(shifrs.indexOf(QStringLiteral("01"))), QStringLiteral("Зарплата"));
    EXPECT_EQ(children.at(shifrs.indexOf(QStringLiteral("03"))), QString());
}

// For employee 7 March gives 1 but not 3, whose VedCode is 0, and April gives 4; employee 8 has no
// rows and gets an empty list.
TEST_F(CalcWindows, the_closed_calculations_are_those_of_the_employees_payment_sheets_in_the_month)
{
    TLwQuery query(QStringLiteral("A"));
    EXPECT_EQ(GetClosedCalcs(query, 7, TDateTime::FromDate(2024, 3, 1)), QList<int>{1});
    EXPECT_EQ(GetClosedCalcs(query, 7, TDateTime::FromDate(2024, 4, 1)), QList<int>{4});
    EXPECT_EQ(GetClosedCalcs(query, 8, TDateTime::FromDate(2024, 3, 1)), QList<int>{});
}

TEST_F(CalcWindows, a_closed_calculation_is_red_and_bold_and_cannot_be_chosen)
{
    TLwQuery query(QStringLiteral("A"));
    book->SetClosedCalcs(GetClosedCalcs(query, 7, TDateTime::FromDate(2024, 3, 1)));
    ModalSteps user;
    // The flags start at the opposite of what is expected, so a step that did not run, or did not
    // set them, fails the test.
    bool closedChoosable = true, openChoosable = false, bold = false;
    QColor closedColor, openColor;
    user.Then(QStringLiteral("GridCalc"), [&](QWidget* w) {
        auto* l = static_cast<TGridCalc*>(w);
        QAction* select = l->FindActionByOperation(kOpSelect);
        ClickRow(l, QStringLiteral("01"));
        closedChoosable = select->isEnabled();
        QFont font;
        // The row handlers are called directly with a blank font and colour, which shows what they
        // set without examining pixels.
        l->Grid()->OnRowFont(RowOf(l, QStringLiteral("01")), font);
        bold = font.bold();
        l->Grid()->OnRowColor(RowOf(l, QStringLiteral("01")), closedColor);
        ClickRow(l, QStringLiteral("03"));
        l->Grid()->OnRowColor(RowOf(l, QStringLiteral("03")), openColor);
        openChoosable = select->isEnabled();
        // Return on the open calculation makes the choice and ends Select, which has been waiting
        // on this window.
        QTest::keyClick(l->Grid(), Qt::Key_Return);
    });
    user.Start();
    QVariant code = 0;
    QString shifr, name;
    // Select opens the window itself and blocks until it closes, so the script was started before
    // it. It returns the chosen ID, here 3, in code.
    ASSERT_TRUE(book->Select(code, shifr, nullptr, 0, false, true, name));
    EXPECT_FALSE(closedChoosable);
    EXPECT_TRUE(bold);
    EXPECT_EQ(closedColor, QColor(Qt::red));
    // An untouched QColor is invalid, so this proves that the handler left the open row's colour
    // alone.
    EXPECT_FALSE(openColor.isValid());
    EXPECT_TRUE(openChoosable);
    EXPECT_EQ(code.toInt(), 3);
    EXPECT_EQ(name, QStringLiteral("Премия"));
    // The marks stay in the book after the choice until they are reset.
    book->ResetClosedCalcs();
    EXPECT_FALSE(book->IsClosed(1));
}

// Calculation 2 is the target of a link from 1, so its card uses the child field to show the
// parent and disables it.
TEST_F(CalcWindows, a_child_shows_its_parent_and_saving_it_changes_only_its_expense_item)
{
    TGridSpr* l = Calcs();
    QString caption, shown;
    bool childEditable = true;
    Change(l, QStringLiteral("02"), [&](TFormZpCalc* card) {
        caption = card->LCalcCode()->text();
        shown = card->EChildCode()->currentText();
        childEditable = card->EChildCode()->isEnabled();
        Pick(card->EShzCode(), QStringLiteral("Премии"));
        PressOk(card);
    });
    EXPECT_EQ(caption, QStringLiteral("Родительский расчет"));
    EXPECT_EQ(shown, QStringLiteral("Основной"));
    EXPECT_FALSE(childEditable);
    // No "ZpCalcs:1" may appear here: the parent shown in the field must not be saved as a child,
    // or 1 and 2 would be linked both ways.
    EXPECT_EQ(Links(2), QStringLiteral("ZpShz:2"));
    EXPECT_EQ(Links(1), QStringLiteral("ZpCalcs:2,ZpShz:1"));
}

// Calculation 3 has no parent, so the same field now offers a child and its label changes
// accordingly.
TEST_F(CalcWindows, the_child_lookup_never_offers_the_calculation_itself_and_a_child_is_linked_on_ok)
{
    TGridSpr* l = Calcs();
    QStringList offered;
    QString caption;
    Change(l, QStringLiteral("03"), [&](TFormZpCalc* card) {
        caption = card->LCalcCode()->text();
        offered = Items(card->EChildCode());
        Pick(card->EChildCode(), QStringLiteral("Отпускные"));
        PressOk(card);
    });
    EXPECT_EQ(caption, QStringLiteral("Дочерний расчет"));
    EXPECT_FALSE(offered.contains(QStringLiteral("Премия")));
    EXPECT_TRUE(offered.contains(QStringLiteral("Отпускные")));
    EXPECT_EQ(Links(3), QStringLiteral("ZpCalcs:4"));
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
}

// Calculation 2 already belongs to 1. The expense item picked with it would be valid alone, so an
// empty Links(3) shows that the refusal covers both links.
TEST_F(CalcWindows, a_calculation_that_already_has_a_parent_is_refused_as_a_child_and_nothing_is_written)
{
    TGridSpr* l = Calcs();
    Change(l, QStringLiteral("03"), [&](TFormZpCalc* card) {
        Pick(card->EChildCode(), QStringLiteral("Аванс"));
        Pick(card->EShzCode(), QStringLiteral("Премии"));
        PressOk(card);
        EXPECT_TRUE(card->isVisible()) << "the card stays open";
        // The modal card has to be closed here, or the key click in Change would not return.
        Close(card);
    });
    EXPECT_EQ(dialogs.MessageTexts(),
              QStringList{QStringLiteral("Расчет \"Аванс\" уже является дочерним для расчета \"Основной\".")});
    EXPECT_EQ(Links(3), QString());
}

// The other parent appears after the child was picked, so a check made while picking would miss
// it; it has to be made at the save.
TEST_F(CalcWindows, a_parent_given_by_another_user_while_the_card_is_open_refuses_the_save_whole)
{
    TGridSpr* l = Calcs();
    Change(l, QStringLiteral("03"), [&](TFormZpCalc* card) {
        Pick(card->EChildCode(), QStringLiteral("Отпускные"));
        Type(card->EName(), QStringLiteral("Премия годовая"));
        // Another user makes "Отпускные" the child of "Основной" meanwhile.
        admin.Exec(
            QStringLiteral("INSERT INTO TblToTbl (SrcTbl, SrcID, DstTbl, DstID) VALUES ('ZpCalcs', 2, 'ZpCalcs', 4)"));
        PressOk(card);
        Close(card);
    });
    // The message names calculation 2 as the parent, since that is the SrcID of the row written
    // meanwhile.
    EXPECT_EQ(dialogs.MessageTexts(),
              QStringList{QStringLiteral("Расчет \"Отпускные\" уже является дочерним для расчета \"Аванс\".")});
    EXPECT_EQ(Links(3), QString());
    // The name was typed into the same card, and its old value shows that the calculation's own
    // row was not saved either.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Name FROM ZpCalcs WHERE ID=3")).toString(), QStringLiteral("Премия"));
}

TEST_F(CalcWindows, emptying_the_child_and_the_expense_item_removes_both_links)
{
    TGridSpr* l = Calcs();
    Change(l, QStringLiteral("01"), [&](TFormZpCalc* card) {
        EXPECT_EQ(card->EChildCode()->currentText(), QStringLiteral("Аванс"));
        EXPECT_EQ(card->EShzCode()->currentText(), QStringLiteral("Зарплата"));
        Pick(card->EChildCode(), QString());
        Pick(card->EShzCode(), QString());
        PressOk(card);
    });
    EXPECT_EQ(Links(1), QString());
    // The list is still the window opened at the start, so the blank also shows that it was reread
    // after the save.
    EXPECT_EQ(Shown(l, QStringLiteral("ChildName")).at(Shown(l).indexOf(QStringLiteral("01"))), QString());
}

TEST_F(CalcWindows, a_new_calculation_is_saved_with_its_links)
{
    TGridSpr* l = Calcs();
    ModalSteps user;
    user.Then(QStringLiteral("FormZpCalc"), [&](QWidget* w) {
        auto* card = static_cast<TFormZpCalc*>(w);
        Type(card->EShifr(), QStringLiteral("05"));
        Type(card->EName(), QStringLiteral("Межрасчет"));
        Pick(card->EChildCode(), QStringLiteral("Отпускные"));
        Pick(card->EShzCode(), QStringLiteral("Зарплата"));
        PressOk(card);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    EXPECT_EQ(user.Done(), 1);
    // The links can be written only under the key given at the insert, so it is read back by
    // Shifr; 0 would mean that no row was saved.
    const int key = Scalar(QStringLiteral("SELECT ID FROM ZpCalcs WHERE Shifr='05'")).toInt();
    ASSERT_NE(key, 0);
    EXPECT_EQ(Links(key), QStringLiteral("ZpCalcs:4,ZpShz:1"));
}
