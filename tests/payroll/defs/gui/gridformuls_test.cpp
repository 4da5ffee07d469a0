/*
 * Tests the grid that lists the formulas of a payroll code, working it by keyboard and checking
 * the table through the separate admin connection. Open configures and runs a list for an owner
 * and a kind, or for a master record; Rows turns the grid into text, and GridKey sends the key
 * that opens a formula card. That card is modal, so a ModalDriver with its callback is prepared
 * before the key is sent.
 */
#include "libmain/records/fldrec.h"
#include "payroll/calc/gui/formcalc.h"
#include "payroll/defs/gui/formforml.h"
#include "payroll/defs/gui/gridformuls.h"
#include "payroll/refs/zpnurec.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/calc/calculatorfixture.h"

#include "libmain/comp/lwdbgrid.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// The formula list of a code on user A's connection; code 100 has a second
// formula for category 20 with dates, code 200 and a batch formula (kind
// 11) of owner 100 stand beside them.
class FormulaList : public CalculatorFixture {
protected:
    void SetUp() override
    {
        CalculatorFixture::SetUp();
        // The second formula gives no kind and is still listed under kind 0, while the third is
        // set to kind 11 and must stay out of that list.
        admin.ExecBatch(QStringLiteral(
            "INSERT INTO RefWithC(Code,Name,Type) VALUES(20,'Рабочие','Kat');"
            "INSERT INTO ZpFrms(NuCode,Kat,BegDate,EndDate,Body) VALUES(100,20,'2024-01-01','2024-12-31','РЕЗ=2;');"
            "INSERT INTO ZpFrms(NuCode,cType,Body) VALUES(100,11,'РЕЗ=3;');"));
    }
    void TearDown() override
    {
        // The list goes first, while the connection it reads through still exists; the fixture is
        // torn down last.
        list.reset();
        FreeHintData();
        FreeCalcForm();
        CalculatorFixture::TearDown();
    }
    // On a code's card when master is given: the list follows its code.
    TGridFormuls& Open(int owner, int kind, TTableRec* master = nullptr)
    {
        // A repeated call replaces the previous list. The owner, kind, master and rights are set
        // before Execute, which fills the grid.
        list = std::make_unique<TGridFormuls>();
        list->OwnerKey = owner;
        list->Kind = kind;
        if (master) {
            list->SetMasterRecord(master);
            list->SetMasterFieldName(QStringLiteral("Code"));
        }
        list->IsChild = true;
        // Every action is allowed, so that Insert and Delete are not turned down for lack of
        // rights.
        TActionSet all;
        all.set();
        list->SetRights(all);
        list->Execute();
        QApplication::processEvents();
        return *list;
    }
    // Each row as "category|calculation|subdivision|group|payment|begins|ends".
    QStringList Rows()
    {
        QStringList out;
        QAbstractItemModel* model = list->Grid()->model();
        // Empty cells are kept, so a formula without dates ends in two bare separators: five
        // selectors, then "||".
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column)
                cells << model->data(model->index(row, column)).toString().trimmed();
            out << cells.join(u'|');
        }
        return out;
    }
    void GridKey(Qt::Key key)
    {
        // Focus takes effect only in the active window, and without it focusWidget() can be null.
        // The key goes to the widget that really holds the focus, which need not be the grid
        // object itself.
        QApplication::setActiveWindow(list.get());
        list->Grid()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), key);
        QApplication::processEvents();
    }
    // Types the text into the card and saves it with F2.
    static ModalDriver::Drive TypeAndSave(const QString& text)
    {
        // The text is captured by value, because the callback runs after this function has
        // returned. The cast is unchecked, so use it only where the dialog is a formula card.
        return [text](QDialog& d) {
            auto& card = static_cast<TFormForml&>(d);
            QApplication::setActiveWindow(&card);
            card.Editor()->setFocus();
            card.Editor()->selectAll();
            QTest::keyClick(card.Editor(), Qt::Key_Delete);
            TypeText(card.Editor(), text);
            QTest::keyClick(&card, Qt::Key_F2);
        };
    }

    std::unique_ptr<TGridFormuls> list;
};

} // namespace

TEST_F(FormulaList, shows_the_formulas_of_its_owner_and_kind_with_the_selectors_named)
{
    // The row without a category shows "all" for each selector, and category 20 is shown by its
    // name. The stored 2024-01-01 is displayed as 01.01.2024.
    Open(100, 0);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Формулы"));
    EXPECT_EQ(Rows(), (QStringList{"все|все|все|все|все||", "Рабочие|все|все|все|все|01.01.2024|31.12.2024"}));
    Open(100, 11);
    EXPECT_EQ(Rows(), QStringList{"все|все|все|все|все||"});
}

TEST_F(FormulaList, a_formula_added_from_the_list_belongs_to_its_owner_and_kind)
{
    // Owner 5 has no formulas of kind 11, so the row found later can only come from this
    // insertion.
    Open(5, 11);
    ASSERT_TRUE(Rows().isEmpty());
    ModalDriver driver(TypeAndSave(QStringLiteral("НАЧАЛО РЕЗ = 7; КОНЕЦ")));
    GridKey(Qt::Key_Insert);
    EXPECT_EQ(driver.Runs(), 1);
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << dialogs.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT Body FROM ZpFrms WHERE NuCode=5 AND cType=11")).TextAt(0, 0),
              QStringLiteral("НАЧАЛО РЕЗ = 7; КОНЕЦ"));
    EXPECT_EQ(Rows().size(), 1);
}

TEST_F(FormulaList, enter_opens_the_formula_of_the_row_and_the_change_reaches_the_table)
{
    Open(200, 0);
    ASSERT_EQ(Rows().size(), 1);
    ModalDriver driver(TypeAndSave(QStringLiteral("НАЧАЛО РЕЗ = _100 * 0.2; КОНЕЦ")));
    GridKey(Qt::Key_Return);
    EXPECT_EQ(driver.Runs(), 1);
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT Body FROM ZpFrms WHERE NuCode=200")).TextAt(0, 0),
              QStringLiteral("НАЧАЛО РЕЗ = _100 * 0.2; КОНЕЦ"));
}

TEST_F(FormulaList, on_a_code_card_the_list_follows_the_cards_code_and_the_card_names_it)
{
    TZpNuRec code(QStringLiteral("A"));
    code.FieldByName(QStringLiteral("Code"))->SetAsInteger(200);
    ASSERT_TRUE(code.Read());
    // The owner passed is 0, so the single row found must come from the Code field of the master
    // record, which is 200.
    Open(0, 0, &code);
    ASSERT_EQ(Rows().size(), 1);
    QString caption;
    ModalDriver driver([&](QDialog& d) {
        caption = d.windowTitle();
        d.reject();
    });
    GridKey(Qt::Key_Return);
    EXPECT_EQ(driver.Runs(), 1);
    EXPECT_TRUE(caption.startsWith(QStringLiteral("Формула : Налог 200"))) << caption.toStdString();
}

TEST_F(FormulaList, delete_removes_the_formula_of_the_row_through_its_card)
{
    // The body is made unreadable on purpose, to show that deleting does not depend on the text
    // being correct.
    admin.Exec(QStringLiteral("UPDATE ZpFrms SET Body='НАЧАЛО РЕЗ = ; КОНЕЦ' WHERE NuCode=200"));
    Open(200, 0);
    ASSERT_EQ(Rows().size(), 1);
    // Answers yes to the questions asked on the way, so the deletion is not held up by a message
    // box.
    dialogs.SetDefaultMessageAnswer(mrYes);
    ModalDriver driver([](QDialog& d) {
        QApplication::setActiveWindow(&d);
        // The Delete key only opens the card; it is F2 in that card that carries out the deletion.
        QTest::keyClick(&d, Qt::Key_F2);
    });
    GridKey(Qt::Key_Delete);
    EXPECT_EQ(driver.Runs(), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpFrms WHERE NuCode=200")), 0)
        << "a text that does not read is no reason to keep it";
    EXPECT_TRUE(Rows().isEmpty());
}
