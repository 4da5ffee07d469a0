/*
 * Follows a clerk from a finished calculation to the card of one result, using real mouse clicks
 * on the windows. The tasks are calculated first, then the menu command opens the list of results,
 * which the test finds among the top-level windows. Rows turns the list's data into strings, so
 * that the single and the summed view can be compared. The fixture changes the program-wide state,
 * rights and settings, and puts them back after the test.
 */
#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/settings/lwinifile.h"
#include "payroll/calc/gui/formcalc.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zprights.h"
#include "payroll/work/gui/empform.h"
#include "payroll/work/gui/formres.h"
#include "payroll/work/gui/gridres.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/calc/calculatorfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// A clerk of place 1 calculates subdivision 10 for March and looks at what
// came out, as the main menu opens the results.
class ClerkResultsTest : public CalculatorFixture {
protected:
    void SetUp() override
    {
        CalculatorFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings.get());
        // State and rights are shared by the whole program, so copies are taken before the changes
        // below and put back in TearDown.
        saved = ZpCurrent();
        savedRights = ZpRights();
        ZpCurrent().CurPlaceCode = 1;
        ZpCurrent().CurCalcMY = March;
        ZpRights().SetValue(TZpRights::ResultAdd, true);
        TZpCalculator& calc = GetCalculator();
        calc.CalcMonth = March;
        calc.Place = 1;
        calc.Workers = 1;
    }
    void TearDown() override
    {
        // The window goes first, while the rights and settings it was opened with are still in
        // place. If it has already been destroyed, the QPointer is null and the delete does
        // nothing.
        delete window.data();
        FreeCalcForm();
        ZpRights() = savedRights;
        ZpCurrent() = saved;
        // The program is given no settings here, because the object it points to dies with the
        // fixture.
        SetUserSettings(nullptr);
        CalculatorFixture::TearDown();
    }
    // Gives each row as number:code=sum, such as "7:100=50.00", read from the data set and not
    // from the painted grid.
    QStringList Rows()
    {
        QStringList out;
        TLwDataSet* rows = window->GetDataSet();
        for (int row = 0; row < rows->RowCount(); ++row)
            out << QStringLiteral("%1:%2=%3")
                       .arg(rows->RowValue(row, rows->FieldIndex(QStringLiteral("TabNum"))).toString().trimmed(),
                            rows->RowValue(row, rows->FieldIndex(QStringLiteral("NuCode"))).toString(),
                            QString::number(rows->RowValue(row, rows->FieldIndex(QStringLiteral("Rez"))).toDouble(),
                                            'f', 2));
        return out;
    }
    void Press(const char* name)
    {
        QAction* action = window->Button(QString::fromLatin1(name));
        // The click goes to the tool button and not to the action, so a button hidden from the
        // clerk fails the test. A failed ASSERT leaves only this helper, and the test goes on.
        QWidget* tool = window->ButtonBar()->widgetForAction(action);
        ASSERT_TRUE(tool && tool->isVisible()) << name;
        QTest::mouseClick(tool, Qt::LeftButton);
        QApplication::processEvents();
    }

    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> settings;
    TZpCurrentState saved;
    TZpRights savedRights;
    QPointer<TGridRes> window;
};

} // namespace

TEST_F(ClerkResultsTest, calculates_a_subdivision_opens_its_results_sums_them_by_code_and_opens_a_results_card)
{
    AddEmployee(7);
    AddEmployee(8);
    AddTask({.emp = 7, .code = 100, .pSum = 100});
    AddTask({.emp = 7, .code = 100, .pSum = 50, .ord = 1});
    AddTask({.emp = 8, .code = 100, .pSum = 1000});
    ASSERT_TRUE(RunCalcForSelection(1, QStringLiteral("10"), false, false, false));

    const TPayrollCommand* open = FindPayrollCommand(QStringLiteral("nAllRez"));
    ASSERT_NE(open, nullptr);
    (*open)(nullptr);
    // The command hands back no window, so the list is looked for among the top-level ones.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* list = qobject_cast<TGridRes*>(top))
            window = list;
    ASSERT_TRUE(window);
    window->show();
    QApplication::processEvents();
    // None of the codes is printed in the payslip: the clerk wants them all.
    QTest::mouseClick(window->CbPrint(), Qt::LeftButton);
    // The two tasks of code 100 give employee 7 two rows. Code 300 is what remains after code 200:
    // 100 + 50 - 20 = 130 and 1000 - 130 = 870.
    EXPECT_EQ(Rows(), (QStringList{"7:100=100.00", "7:100=50.00", "7:200=20.00", "7:300=130.00", "8:100=1000.00",
                                   "8:200=130.00", "8:300=870.00"}));

    QTest::mouseClick(window->CbSum(), Qt::LeftButton);
    EXPECT_EQ(Rows(), (QStringList{"7:100=150.00", "7:200=20.00", "7:300=130.00", "8:100=1000.00", "8:200=130.00",
                                   "8:300=870.00"}));
    // A summed row may stand for several results, as 150 does for 100 and 50, and the button for
    // the card is off in this view.
    EXPECT_FALSE(window->Button(QStringLiteral("BtnView"))->isEnabled());

    QTest::mouseClick(window->CbSum(), Qt::LeftButton);
    TLwDBGrid* grid = window->Grid();
    // Rows count from 0, so this is "8:100=1000.00". In the summed view the fifth row would be
    // "8:200=130.00", hence the click above that returns to single rows.
    const QModelIndex fifth = grid->model()->index(4, 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(fifth).center());
    QString sum, employee;
    bool taskShown = false;
    // The driver has to exist before the button is pressed, since the card is handled while it is
    // open. The values are copied out before reject, because the card is not at hand afterwards.
    ModalDriver driver([&](QDialog& dialog) {
        auto& card = static_cast<TFormRes&>(dialog);
        sum = card.ERez()->text();
        employee = card.EEmpCode()->text();
        taskShown = card.GbZdn()->isVisibleTo(&card);
        dialog.reject();
    });
    Press("BtnView");
    EXPECT_EQ(driver.Runs(), 1);
    // The card groups thousands with a no-break space and uses a decimal comma, unlike the strings
    // made by Rows.
    EXPECT_EQ(sum, QStringLiteral("1\u00A0000,00"));
    EXPECT_EQ(employee, QStringLiteral("8"));
    EXPECT_TRUE(taskShown);
}
