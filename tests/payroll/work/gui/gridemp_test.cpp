/*
 * Checks which employees the list lets through: by place and working period when it opens, then by
 * its filter fields, the filter window, the current values, and in which order. The fixture builds
 * a fresh list for each Open() on cards put into the database by InsertEmpCards. A filter changed
 * in code takes effect with Reopen(), after which the grid's model is read. The place, the branch
 * and the user settings are process-wide state, so the fixture sets them before the list is built
 * and puts them back afterwards.
 */
#include "payroll/work/gui/gridemp.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltselectvalue.h"
#include "libmain/filter/fltstring.h"
#include "libmain/filter/gui/fltform.h"
#include "libmain/filter/gui/fltgrid.h"
#include "libmain/filter/gui/fltgridrow.h"
#include "libmain/filter/gui/fltinplace.h"
#include "libmain/settings/lwinifile.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/work/currentvalues.h"
#include "tests/payroll/work/empcards.h"
#include "tests/support/modalsteps.h"
#include "tests/support/typetext.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The employee list of a clerk of branch 5 whose current place is place 1.
class GridEmpTest : public PayrollDatabaseTest {
protected:
    // The settings go to a file in a temporary directory. The place and branch are set before a
    // list is built, since its filters depend on them.
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        InsertEmpCards([this](const QString& sql) { Exec(sql); });
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings.get());
        savedPlace = ZpCurrent().CurPlaceCode;
        savedCou = CurCou();
        ZpCurrent().CurPlaceCode = 1;
        SetCurCou(5);
    }
    // The order matters: the list goes while its settings are still in place, and
    // SetUserSettings(nullptr) withdraws the raw pointer before settings frees the object.
    void TearDown() override
    {
        list.reset();
        ZpCurrent().CurPlaceCode = savedPlace;
        SetCurCou(savedCou);
        SetUserSettings(nullptr);
        settings.reset();
        PayrollDatabaseTest::TearDown();
    }
    // The fixture owns the list; the returned pointer dies with the next Open() or with
    // TearDown(). Events are processed so that the grid is up to date before it is read.
    TGridEmp* Open()
    {
        list = std::make_unique<TGridEmp>();
        list->IsChild = true;
        list->Execute();
        list->show();
        QApplication::processEvents();
        return list.get();
    }
    // The personnel numbers the grid shows, top to bottom.
    QStringList Shown()
    {
        QStringList out;
        QAbstractItemModel* model = list->Grid()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            out.append(model->data(model->index(row, 0)).toString().trimmed());
        // Sorted as text, so the tests compare which cards are shown whatever their row order; the
        // sort test reads the model itself.
        out.sort();
        return out;
    }
    void SetDubl(const QString& answer)
    {
        list->FltDubl()->SetRowText(0, answer);
        list->FltDubl()->SetIsOn(true);
        list->Reopen();
        QApplication::processEvents();
    }

    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> settings;
    std::unique_ptr<TGridEmp> list;
    int savedPlace = 0;
    int savedCou = 0;
};

} // namespace

TEST_F(GridEmpTest, opens_on_the_cards_of_the_place_that_work_today)
{
    Open();
    // Not the dismissed card 21, the empty card 22, the card 31 hired next
    // month, the card 42 of the other place or the dismissed card 52.
    EXPECT_EQ(Shown(), (QStringList{"11", "12", "41", "51"}));
    EXPECT_TRUE(list->windowTitle().startsWith(QStringLiteral("Список работников. ")));
}

TEST_F(GridEmpTest, the_period_field_alone_lets_dismissed_and_empty_cards_through_when_switched_off)
{
    Open();
    // The dismissed and empty filters go first, which lets in just card 22; switching the period
    // off then adds 21, 31 and 52. Card 42 stays out, as the place filter is still on.
    list->FltDismissed()->SetIsOn(false);
    list->FltEmpty()->SetIsOn(false);
    list->Reopen();
    QApplication::processEvents();
    // Card 21 was dismissed before today, so the period still hides it.
    EXPECT_EQ(Shown(), (QStringList{"11", "12", "22", "41", "51"}));
    list->FltBegDate()->SetIsOn(false);
    list->Reopen();
    QApplication::processEvents();
    EXPECT_EQ(Shown(), (QStringList{"11", "12", "21", "22", "31", "41", "51", "52"}));
}

TEST_F(GridEmpTest, duplicate_cards_are_those_of_persons_with_another_working_card_of_the_place)
{
    Open();
    SetDubl(QStringLiteral("Да"));
    // Person 400's other card is of another place, person 500's is dismissed.
    EXPECT_EQ(Shown(), (QStringList{"11", "12"}));
    // The two answers split the opening list: 11 and 12 on one side, 41 and 51 on the other.
    SetDubl(QStringLiteral("Нет"));
    EXPECT_EQ(Shown(), (QStringList{"41", "51"}));
}

TEST_F(GridEmpTest, only_a_user_of_the_head_branch_may_change_the_place_filter)
{
    Open();
    EXPECT_TRUE(list->FltPlace()->UsrReadOnly);
    EXPECT_EQ(list->FltCou(), nullptr);
    // The branch has to change before the second list is constructed: its place filter is read
    // straight after the constructor, as head is neither executed nor shown.
    SetCurCou(kCityHeadCou);
    TGridEmp head;
    EXPECT_FALSE(head.FltPlace()->UsrReadOnly);
}

TEST_F(GridEmpTest, the_filter_narrows_the_list_by_the_employees_own_fields)
{
    Exec(QStringLiteral("UPDATE ZpEmp SET Sex='Ж' WHERE KeyEmp IN (4, 6)"));
    Open();
    TZpEmpFilter* employee = list->FltEmp();
    ASSERT_NE(employee, nullptr);
    EXPECT_TRUE(employee->FltEmpCode()->UsrReadOnly);
    struct Case {
        TFltField* field;
        const char* value;
        QStringList shown;
    };
    const Case cases[] = {
        {employee->FltFio(), "Кузн", {"41"}},
        {employee->FltTabNum(), "5", {"51"}},
        {employee->FltSex(), "Женский", {"41"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        c.field->SetRowText(0, QString::fromUtf8(c.value));
        c.field->SetIsOn(true);
        list->Reopen();
        QApplication::processEvents();
        EXPECT_EQ(Shown(), c.shown);
        // Filters that are on work together: with "Кузн" left on, the number "5" would have to fit
        // card 41 as well and the list would come out empty.
        c.field->SetIsOn(false);
    }
}

TEST_F(GridEmpTest, the_clerk_narrows_the_list_in_its_filter_window_by_the_employees_own_fields)
{
    Exec(QStringLiteral("UPDATE ZpEmp SET Sex='Ж' WHERE KeyEmp IN (4, 6)"));
    Open();
    struct Case {
        const char* title; // the line of the filter window
        const char* typed;
        QStringList shown;
    };
    const Case cases[] = {
        {"ФИО", "Кузн", {"41"}},
        {"Таб. номер", "5", {"51"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const QString title = QString::fromUtf8(c.title);
        bool found = false;
        // The steps are prepared and started before the key press, because Shift+F2 opens a modal
        // window and the key press returns after it has closed.
        ModalSteps user;
        user.Then(QStringLiteral("FltForm"), [&](QWidget* w) {
            auto* form = static_cast<TFltForm*>(w);
            TFltGrid* grid = form->Grid();
            for (int row = 0; row < grid->VisibleCount(); ++row)
                if (grid->VisibleRow(row)->Title().trimmed() == title) {
                    grid->SetCurrentLine(row);
                    found = true;
                }
            if (found) {
                TypeText(grid->Editor(), QString::fromUtf8(c.typed));
                QTest::keyClick(grid->Editor(), Qt::Key_Return);
            }
            // OK is pressed even when the line was not found, so the window closes and the test
            // reports the missing line instead of hanging.
            QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
        });
        user.Start();
        QTest::keyClick(list->Grid(), Qt::Key_F2, Qt::ShiftModifier);
        ASSERT_TRUE(user.Finished());
        QApplication::processEvents();
        EXPECT_TRUE(found) << "no line " << c.title << " in the filter window";
        EXPECT_EQ(Shown(), c.shown);
        // The next case starts from the whole list.
        for (TFltField* field : {list->FltEmp()->FltFio(), list->FltEmp()->FltTabNum()})
            field->SetIsOn(false);
        list->Reopen();
        QApplication::processEvents();
    }
}

TEST_F(GridEmpTest, current_values_chosen_from_the_list_give_it_their_place)
{
    Open();
    const auto saved = SelectCurrentValuesHook();
    // The hook is global and will hold a lambda that refers to the local asked, so it has to be
    // put back however the test ends.
    const auto restore = qScopeGuard([saved] { SelectCurrentValuesHook() = saved; });
    bool asked = false;
    // Takes the place of the dialog: changes the current place and answers true, as if the user
    // had made a choice. The list must then follow to place 2, where card 42 is.
    SelectCurrentValuesHook() = [&asked] {
        asked = true;
        ZpCurrent().CurPlaceCode = 2;
        return true;
    };
    QAction* item = list->findChild<QAction*>(QStringLiteral("nSelCurClc"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Текущие значения"));
    item->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(asked);
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("42")});
}

TEST_F(GridEmpTest, the_list_stands_in_the_staff_lists_order_and_offers_it_among_the_sorts)
{
    // Subdivision 10 has the lower key but comes second by code and name, so an order by key would
    // put 11 and 51 before 12.
    Exec(QStringLiteral("INSERT INTO subdivision (KeySbd, Shifr, Path, Name) VALUES"
                        " (10, 'Б', '\\', 'Бухгалтерия'), (20, 'А', '\\', 'Администрация');"
                        "UPDATE ZpEmp SET Podr=10 WHERE KeyEmp IN (1, 8);"
                        "UPDATE ZpEmp SET Podr=20 WHERE KeyEmp=2"));
    Open();
    QStringList shown;
    QAbstractItemModel* model = list->Grid()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        shown << model->data(model->index(row, 0)).toString().trimmed();
    // Without a subdivision first, then "Администрация", then "Бухгалтерия" by name.
    EXPECT_EQ(shown, (QStringList{"41", "12", "11", "51"}));
    QStringList items;
    list->FillOrderFromColumns(items);
    EXPECT_TRUE(items.contains(QStringLiteral("По штатному расписанию;") + TGridEmp::StaffOrder()));
}
