/*
 * Drives the employee result page through its widgets and compares what the user sees, what the
 * message boxes say and what the database then holds. The fixture adds readers for the calculation
 * choice and the grid columns, and a Ctrl+click on the period panel. Tests that need the page call
 * Open with an employee's key first. Steps and answers for modal dialogs are queued before the
 * click or trigger that raises them.
 */
#include "payroll/core/payrollcommands.h"
#include "payroll/work/gui/empform.h"
#include "payroll/work/gui/gridempres.h"
#include "tests/payroll/work/gui/reswindows.h"

#include <QCheckBox>
#include <QComboBox>

#include <algorithm>

namespace {

// The result page of employee 1 in March 2024: results 1 and 2 of
// "Основной" and result 5 of the paid "Аванс".
class EmpResultPage : public ResultWindowTest<TGridEmpRes> {
protected:
    QStringList Choice()
    {
        QStringList items;
        for (int i = 0; i < list->EClc()->count(); ++i)
            items << list->EClc()->itemText(i);
        return items;
    }
    bool HasColumn(const char* field)
    {
        // A grid column keeps the index of its dataset field, so the name is turned into that
        // index and the columns are searched for it.
        const int index = list->GetDataSet()->FieldIndex(QString::fromLatin1(field));
        TLwDBGridModel* model = list->Grid()->GridModel();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->Column(c)->field == index)
                return true;
        return false;
    }
    // Ctrl+click on the period panel, as the hidden switch is used.
    void CtrlClickPeriod()
    {
        QTest::mouseClick(list->PeriodFrame(), Qt::LeftButton, Qt::ControlModifier, QPoint(2, 2));
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(EmpResultPage, the_page_shows_the_employees_results_and_the_calculations_with_the_paid_one_starred)
{
    Open(1);
    list->CheckBox()->setChecked(false);
    QList<int> keys = Shown();
    // Sorted because the order of the rows is not what is checked here.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (QList<int>{1, 2, 5}));
    EXPECT_EQ(Choice(), (QStringList{"[Все расчеты]", "*  Аванс", "Основной"}));
    EXPECT_TRUE(HasColumn("CalcName"));
    // Index 2 is "Основной" in the list checked above, so result 5 of "Аванс" drops out and the
    // CalcName column goes with it.
    list->EClc()->setCurrentIndex(2);
    QApplication::processEvents();
    keys = Shown();
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (QList<int>{1, 2}));
    EXPECT_FALSE(HasColumn("CalcName"));
    EXPECT_EQ(list->ChosenCalc(), 1);
}

TEST_F(EmpResultPage, the_hidden_switch_closes_and_opens_the_chosen_calculation_and_says_so)
{
    Open(1);
    list->CheckBox()->setChecked(false);
    // No calculation chosen.
    dialogs_.AnswerMessage(mrYes);
    CtrlClickPeriod();
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Ну нет такого расчета!"));
    list->EClc()->setCurrentIndex(list->EClc()->findData(1));
    QApplication::processEvents();
    dialogs_.AnswerMessage(mrYes);
    CtrlClickPeriod();
    // One confirmed click leaves two messages, the question and then the outcome, hence the last
    // but one here.
    EXPECT_EQ(dialogs_.MessageTexts().at(dialogs_.MessageTexts().size() - 2),
              QStringLiteral("Перезакрыть расчет \"Основной\""));
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Расчет закрыт"));
    EXPECT_EQ(Mark(1, 1), QStringLiteral("1"));
    // Closing adds the star to the name and keeps the calculation chosen, so the next click acts
    // on the same one and opens it.
    EXPECT_EQ(list->EClc()->currentText(), QStringLiteral("*  Основной"));
    dialogs_.AnswerMessage(mrYes);
    CtrlClickPeriod();
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Расчет открыт"));
    EXPECT_EQ(Mark(1, 1), QStringLiteral("0"));
}

TEST_F(EmpResultPage, the_hidden_switch_needs_the_right_to_run_calculations)
{
    ZpRights().SetValue(TZpRights::CalcRun, false);
    Open(6);
    list->EClc()->setCurrentIndex(list->EClc()->findData(1));
    QApplication::processEvents();
    dialogs_.AnswerMessage(mrYes);
    CtrlClickPeriod();
    // The last message is the refusal, and the mark stays "0" although a Yes was waiting.
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Нет права \"Запуск расчета\""));
    EXPECT_EQ(Mark(6, 1), QStringLiteral("0"));
}

TEST_F(EmpResultPage, the_employee_card_shows_the_page)
{
    TEmpForm card;
    EXPECT_TRUE(bool(card.PageFormClass(TEmpForm::PageRes)));
}

TEST_F(EmpResultPage, the_code_card_of_a_result_opens_only_to_be_looked_at)
{
    Open(1);
    list->CheckBox()->setChecked(false);
    ClickKey(1);
    // Starts as true so that the check at the end also fails when the card never opens.
    bool editable = true;
    QString name;
    Step(QStringLiteral("FormNU"), [&](QDialog& dialog) {
        auto& card = static_cast<TChildFormAvto&>(dialog);
        editable = card.Mode() != kOpView;
        name = dialog.windowTitle();
        dialog.reject();
    });
    list->NForml()->trigger();
    EXPECT_EQ(opened, QStringList{QStringLiteral("FormNU")});
    EXPECT_FALSE(editable);
}
