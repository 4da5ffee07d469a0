/*
 * Tests the base class of the employee lists through a small list of one employee's tasks for one
 * month. The month of the period field goes into the query and also decides which buttons are
 * enabled. The fixture sets the current calculation month to March 2024 and inserts one task for
 * each month from December 2023 to March 2024, so the rows tell which months were read.
 */
#include "payroll/work/gui/gridempbase.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/zptablerecs.h"
#include "tests/payroll/paydatabase.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolBar>

namespace {

// The tasks of employee 1 of one month, as the task lists show them.
class TaskMonthList : public TGridEmpBase {
public:
    TaskMonthList()
    {
        IsChild = true;
        SetKeyFieldName(QStringLiteral("KeyZdn"));
    }
    std::unique_ptr<TTableRec> CreateDataRecord() override { return std::make_unique<TZpZdnRec>(GetCurDatabaseName()); }
    // The base prepares first, so the SQL set here is the one that stays. The month is read anew
    // on every call, which lets a change of period bring other rows.
    void PrepareQuery() override
    {
        TGridEmpBase::PrepareQuery();
        qSelect()->SetSql({QStringLiteral("SELECT KeyZdn, EmpCode, NuCode, CalcMY FROM ZpZdn WHERE EmpCode=1"
                                          " AND CalcMY=")
                           + SqlDate(GetPeriodDate())});
    }
    void GetColumnDefs(QStringList& lines) override { lines = {QStringLiteral("Код;NuCode;6")}; }
};

class GridEmpBaseTest : public PayrollDatabaseTest {
protected:
    // The whole current state is copied before CurCalcMY is changed, and TearDown puts that copy
    // back. Only the February task has Calced=1, which the history test looks for as an asterisk.
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings.get());
        saved = ZpCurrent();
        ZpCurrent().CurCalcMY = TDateTime::FromDate(2024, 3, 1);
        Exec(
            QStringLiteral("INSERT INTO ZpNu (Code, NuType, Name) VALUES (100, 1, 'Оклад');"
                           "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place) VALUES (1, '11', 'Иванов Иван Иванович', 1);"
                           "INSERT INTO ZpCalcs (ID, Shifr, Name) VALUES (1, '1', 'Основной');"
                           "INSERT INTO ZpZdn (EmpCode, NuCode, CalcMY, RepMY, ClcID, Calced, pSum) VALUES"
                           " (1, 100, DATE '2023-12-01', DATE '2023-12-01', 1, 0, 10),"
                           " (1, 100, DATE '2024-01-01', DATE '2024-01-01', 1, 0, 20),"
                           " (1, 100, DATE '2024-02-01', DATE '2024-02-01', 1, 1, 30),"
                           " (1, 100, DATE '2024-03-01', DATE '2024-03-01', 1, 0, 40)"));
    }
    // The list goes first, while the settings and the current state it was built on are still
    // there; the settings pointer is withdrawn before its object is freed.
    void TearDown() override
    {
        list.reset();
        ZpCurrent() = saved;
        SetUserSettings(nullptr);
        settings.reset();
        PayrollDatabaseTest::TearDown();
    }
    TaskMonthList* Open()
    {
        list = std::make_unique<TaskMonthList>();
        TActionSet ops;
        for (int op : {kOpAdd, kOpCopy, kOpChange, kOpDelete, kOpView})
            ops.set(op);
        list->SetOperations(ops);
        list->Execute();
        list->show();
        QApplication::processEvents();
        return list.get();
    }
    // A missing action counts as disabled, so a false answer alone does not show that the button
    // exists.
    bool Enabled(const char* name)
    {
        auto* action = list->findChild<QAction*>(QString::fromLatin1(name));
        return action && action->isEnabled();
    }

    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> settings;
    std::unique_ptr<TaskMonthList> list;
    TZpCurrentState saved;
};

} // namespace

TEST_F(GridEmpBaseTest, rows_are_written_only_in_the_current_calculation_month)
{
    TaskMonthList* l = Open();
    EXPECT_EQ(l->GetPeriodDate(), TDateTime::FromDate(2024, 3, 1));
    EXPECT_TRUE(Enabled("BtnAdd"));
    std::vector<TDateTime> told;
    // Set after Open(), so told collects just the periods reported from here on.
    l->OnPeriodChange = [&told](QObject*, bool, TDateTime period) { told.push_back(period); };
    // The user picks the month before.
    l->PeriodEdit()->MonthEdit()->setCurrentIndex(l->PeriodEdit()->MonthEdit()->currentIndex() - 1);
    QApplication::processEvents();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), TDateTime::FromDate(2024, 2, 1));
    EXPECT_EQ(l->Grid()->model()->rowCount(), 1);
    for (const char* name : {"BtnAdd", "BtnCopy", "BtnChange", "BtnDelete"})
        EXPECT_FALSE(Enabled(name)) << name;
    EXPECT_TRUE(Enabled("BtnView"));
    // The month limit holds while the period field is in view: with its frame hidden the list is
    // still on February, yet changing is allowed again once UpdateMenus() has worked out the
    // buttons anew.
    l->PeriodFrame()->hide();
    l->UpdateMenus();
    EXPECT_TRUE(Enabled("BtnChange"));
}

TEST_F(GridEmpBaseTest, the_history_shows_the_code_across_months_up_to_the_whole_end_month)
{
    TaskMonthList* l = Open();
    // The new month is set and then announced with PeriodChanged(), so the grid holds the February
    // row from which the history takes the code and the name.
    l->SetPeriodDate(TDateTime::FromDate(2024, 2, 1));
    l->PeriodChanged();
    ASSERT_EQ(l->Grid()->model()->rowCount(), 1);
    QStringList sql;
    QStringList captions;
    QString title;
    l->BuildHistorySql(sql, captions, title);
    EXPECT_EQ(title, QStringLiteral("Задания с кодом 100. Иванов Иван Иванович"));
    // A QPointer turns null if the window is deleted, so the ASSERT does not look at a dangling
    // pointer.
    QPointer<QWidget> shown = l->ShowHistory();
    ASSERT_TRUE(shown) << (dialogs_.Calls().isEmpty() ? std::string() : dialogs_.Calls().last().text.toStdString());
    auto* history = qobject_cast<TGridEmpHistory*>(shown.data());
    ASSERT_NE(history, nullptr);
    // From January 2024 to February 2024, both whole: not December, not March.
    QAbstractItemModel* model = history->Grid()->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), QStringLiteral("Январь 2024"));
    EXPECT_EQ(model->data(model->index(1, 0)).toString(), QStringLiteral("Февраль 2024"));
    EXPECT_EQ(model->data(model->index(1, 4)).toString(), QStringLiteral("*"));
    history->close();
}
