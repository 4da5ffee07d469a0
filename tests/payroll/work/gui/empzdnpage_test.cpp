/*
 * Drives the task grid of one employee as a page inside a card, from opening it to a finished
 * calculation. The fixture loads employee 6, hosts the page in a one-tab card and lends it to the
 * base fixture's list pointer, while the card stays the owner; so that pointer has to be released,
 * not reset, before another window takes its place. One test checks which buttons a viewed card
 * leaves enabled. The other enters three tasks through dialogs, changes one in the place's list
 * and compares the calculated results with sums worked out by hand.
 */
#include "tests/payroll/work/gui/zdnwindows.h"

#include "libmain/forms/childformavto.h"
#include "libmain/records/fldrec.h"
#include "payroll/calc/gui/formcalc.h"
#include "payroll/calc/zpcalculator.h"
#include "payroll/refs/zptablerecs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A card of an employee with the task page alone, as the employee card
// hosts it.
class EmpHostCard : public TChildFormAvto {
public:
    EmpHostCard()
    {
        setObjectName(QStringLiteral("EmpHostCard"));
        auto* layout = new QVBoxLayout(Body());
        auto* pages = new QTabWidget(Body());
        // The tab starts as an empty widget, and its count has to agree with PageCount, which
        // answers 1.
        pages->addTab(new QWidget(pages), QStringLiteral("Задание"));
        layout->addWidget(pages);
        SetPageControl(pages);
    }
    int PageCount() const override { return 1; }
    TPageFormClass PageFormClass(int) const override { return EmpZdnPageClass(); }
    QString PageKeyField(int) const override { return QStringLiteral("KeyEmp"); }
};

// The clerk's month: codes 101 (salary: 10 roubles per percent), 102 (a
// bonus of the sum given) and 500 (vacation: 100 roubles a day) in that
// order of calculation.
class EmpTaskPage : public TaskWindowsTest {
protected:
    void SetUp() override
    {
        TaskWindowsTest::SetUp();
        Exec(QStringLiteral("INSERT INTO ZpRange(Num, RzCode, ZdCodes) VALUES (1, 101, ''), (2, 102, ''), (3, 500, '');"
                            "INSERT INTO ZpFrms(NuCode, Body) VALUES (101, 'НАЧАЛО РЕЗ = ПП * 10; КОНЕЦ'),"
                            " (102, 'НАЧАЛО РЕЗ = ПС; КОНЕЦ'), (500, 'НАЧАЛО РЕЗ = ПД * 100; КОНЕЦ')"));
        emp = std::make_unique<TZpEmpRec>(QStringLiteral("PayDb"));
        ASSERT_TRUE(emp->ReadByKey(6));
    }
    void TearDown() override
    {
        // The page belongs to the card.
        if (list && list.get() == page_)
            (void)list.release();
        // The card goes before emp, because it was opened with a raw pointer to that record.
        card.reset();
        emp.reset();
        FreeCalcForm();
        TaskWindowsTest::TearDown();
    }
    TGridEmpZdn* OpenPage(int mode)
    {
        card = std::make_unique<EmpHostCard>();
        card->OpenWith(mode, emp.get());
        card->show();
        QWidget* form = card->GetPageForm(0);
        // The page gets the same record and mode as the card; that is how a viewed card ends up
        // with a page that only looks.
        card->SetupPageForm(form, 0, emp.get(), mode);
        QApplication::processEvents();
        auto* page = qobject_cast<TGridEmpZdn*>(form);
        (void)list.release();
        // The pointer was released above rather than reset, since a page it held would belong to a
        // card. From here list and card both point to the page, which is why TearDown compares
        // list with page_.
        list.reset(page);
        page_ = page;
        return page;
    }
    void AddTask(const QString& code, std::function<void(QDialog&)> fill)
    {
        // Both steps are queued before BtnAdd is pressed, in the order the dialogs appear: first
        // the choice of code, then the task itself. The fill step must close its dialog, as the
        // callers do with Ok.
        Step(QStringLiteral("FormSel"), [code](QDialog& dialog) {
            auto* codes = Child<QComboBox>(dialog, "NUCode");
            // The code is looked up as an int in the item data; a code that is not there gives
            // index -1 and leaves nothing chosen.
            codes->setCurrentIndex(codes->findData(code.toInt()));
            QTest::mouseClick(static_cast<TChildFormAvto&>(dialog).BtnOk(), Qt::LeftButton);
        });
        Step(QStringLiteral("FormZdn"), std::move(fill));
        Press("BtnAdd");
    }
    static void Fill(QDialog& card, const char* name, const QString& text)
    {
        ModalDriver::Retype(Child<QLineEdit>(card, name), text);
        // Tab takes the focus off the editor, so whatever reacts to the end of editing runs before
        // the next step.
        ModalDriver::Key(Qt::Key_Tab);
    }
    static void ChooseCalc(QDialog& card, const QString& name)
    {
        auto* clc = Child<QComboBox>(card, "eClc");
        clc->setCurrentIndex(clc->findText(name));
    }
    static void Ok(QDialog& card) { QTest::mouseClick(static_cast<TChildFormAvto&>(card).BtnOk(), Qt::LeftButton); }

    std::unique_ptr<TZpEmpRec> emp;
    std::unique_ptr<EmpHostCard> card;
    TGridEmpZdn* page_ = nullptr;
};

} // namespace

TEST_F(EmpTaskPage, the_page_shows_the_tasks_of_the_card_employee_and_only_looks_in_a_viewed_card)
{
    // Task 5 is moved into March 2024, and is then the one task the page shows.
    Exec(QStringLiteral("UPDATE ZpZdn SET CalcMY=DATE '2024-03-01' WHERE KeyZdn=5"));
    TGridEmpZdn* page = OpenPage(kOpView);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Shown(), QList<int>{5});
    ClickRow(5);
    EXPECT_FALSE(Enabled("BtnAdd"));
    EXPECT_FALSE(Enabled("BtnChange"));
    EXPECT_TRUE(Enabled("BtnView"));
}

TEST_F(EmpTaskPage, a_clerk_enters_three_tasks_changes_one_and_calculates_the_employee)
{
    OpenPage(kOpChange);
    // The add-task dialog knows the employee already: only the code is asked.
    AddTask(QStringLiteral("101"), [](QDialog& card) {
        ChooseCalc(card, QStringLiteral("Основной"));
        Fill(card, "ePPrc", QStringLiteral("150"));
        Ok(card);
    });
    AddTask(QStringLiteral("102"), [](QDialog& card) {
        Fill(card, "ePSum", QStringLiteral("2500"));
        Ok(card);
    });
    AddTask(QStringLiteral("500"), [](QDialog& card) {
        ChooseCalc(card, QStringLiteral("Основной"));
        // Dates are typed as day, month and year digits without separators: 11032024 is 11 March
        // 2024.
        Fill(card, "eBegDate", QStringLiteral("11032024"));
        Fill(card, "eEndDate", QStringLiteral("15032024"));
        Ok(card);
    });
    ASSERT_EQ(Shown().size(), 3);
    // Each part is code, days and calculation. 11 to 15 March counts both ends, hence 5 days for
    // code 500; code 102 was entered without choosing a calculation and is stored with 0.
    EXPECT_EQ(Scalar(QStringLiteral(
                  "SELECT string_agg(NuCode || ':' || COALESCE(pDays,0) || ':' || ClcID, ',' ORDER BY NuCode)"
                  " FROM ZpZdn WHERE EmpCode=6 AND CalcMY=DATE '2024-03-01'")),
              QStringLiteral("101:0:1,102:0:0,500:5:1"));

    // The salary goes up from 150 to 200 percent in the place's task list.
    const int salary = Scalar(QStringLiteral("SELECT KeyZdn FROM ZpZdn WHERE EmpCode=6 AND NuCode=101"
                                             " AND CalcMY=DATE '2024-03-01'"))
                           .toInt();
    (void)list.release();
    // The page was released first because the card still owns it; the window opened here belongs
    // to list, so the reset below may delete it.
    Open<TGridZdn>();
    TypeInto(salary, "pprc", QStringLiteral("200"));
    EXPECT_EQ(Row(QStringLiteral("pPrc"), salary), QStringLiteral("200"));
    list.reset();

    TZpCalculator& calc = GetCalculator();
    // The month and place are not arguments of RunCalcForEmp, so they are set on the calculator
    // before the run.
    calc.CalcMonth = TDateTime::FromDate(2024, 3, 1);
    calc.Place = 1;
    calc.Workers = 1;
    EXPECT_EQ(RunCalcForEmp(6, 1), 1);
    // 200 percent * 10 = 2000, the given sum 2500 stays as it is, and 5 days * 100 = 500. The
    // bonus stored with calculation 0 comes out under calculation 1 too.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(NuCode || '=' || Rez::numeric(12,2), ',' ORDER BY NuCode)"
                                    " FROM ZpRez WHERE EmpCode=6 AND CalcMY=DATE '2024-03-01' AND ClcID=1")),
              QStringLiteral("101=2000.00,102=2500.00,500=500.00"));
}
