/*
 * Works the list of payroll results with mouse and keys: its period, summing, filter, and the
 * adding, deleting and moving of results. The checks follow the result keys shown, the rows of
 * ZpRez and the mark that each employee's calculation has for a month. That mark has to follow the
 * results: it appears with the first, moves with them and goes with the last. Cards and the filter
 * window are answered by a handler, which must be set with Step before the button or action that
 * opens them.
 */
#include "libmain/comp/monthyearedit.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/filter/fltfield.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/work/gui/formres.h"
#include "payroll/work/gui/gridres.h"
#include "tests/payroll/work/gui/fltlines.h"
#include "tests/payroll/work/gui/reswindows.h"
#include "tests/support/docholder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

namespace {

using GridResTest = ResultWindowTest<TGridRes>;

// In a line edit the old text is selected first, so that typing replaces it. Tab then takes the
// focus away, which ends the input as it does for a clerk.
void Type(QWidget* edit, const QString& text)
{
    edit->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        line->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
}

// Moves the month part of the editor one month back or forth, as the
// arrow keys do.
void StepMonth(TMonthYearEdit* edit, Qt::Key key)
{
    // Up goes to the earlier month and Down to the later, as in a drop-down list: from March, Up
    // gives February.
    QTest::keyClick(edit->MonthEdit(), key);
    QApplication::processEvents();
}

} // namespace

TEST_F(GridResTest, the_list_shows_the_payslip_results_of_the_place_and_month_with_the_tasks_sums)
{
    Open();
    // Employee 7 works at another place, code 102 is not in the payslip.
    EXPECT_EQ(Shown(), (QList<int>{1, 2, 3}));
    // A transfer shows its task's fixed sum, not the task's third parameter.
    EXPECT_EQ(Column("pSum"), (QStringList{"", "", "250"}));
    QTest::mouseClick(list->CbPrint(), Qt::LeftButton);
    // Ticking the box adds result 5, the one whose code is not in the payslip.
    EXPECT_EQ(Shown(), (QList<int>{1, 2, 5, 3}));
}

// Results 1 and 2 are of one employee, code and months: the list keeps
// them in the order they were written, though the server, having rewritten
// result 1, reads it after 2.
TEST_F(GridResTest, results_the_order_leaves_equal_come_in_the_order_they_were_written)
{
    Exec(QStringLiteral("UPDATE ZpRez SET Rez=1000 WHERE KeyRez=1"));
    Open();
    EXPECT_EQ(Shown(), (QList<int>{1, 2, 3}));
    // Now result 2 is the one rewritten last, so the order is checked with either of the two
    // rewritten after the other.
    Exec(QStringLiteral("UPDATE ZpRez SET Rez=500 WHERE KeyRez=2"));
    list->Reopen();
    EXPECT_EQ(Shown(), (QList<int>{1, 2, 3}));
}

TEST_F(GridResTest, summing_makes_one_row_of_a_code_employee_month_and_calculation_and_disables_view)
{
    Open();
    ClickKey(2);
    EXPECT_TRUE(Enabled("BtnView"));
    QTest::mouseClick(list->CbSum(), Qt::LeftButton);
    // Results 1 and 2 fall into one row of 1500 for number 11; result 3 has nothing to join and
    // stays at 200.
    EXPECT_EQ(Column("TabNum"), (QStringList{"11", "41"}));
    EXPECT_EQ(Column("Rez").size(), 2);
    EXPECT_DOUBLE_EQ(Column("Rez").at(0).toDouble(), 1500);
    EXPECT_DOUBLE_EQ(Column("Rez").at(1).toDouble(), 200);
    ClickRow(0);
    // A summed row can stand for several results, so there is no single one to view or to move.
    EXPECT_FALSE(Enabled("BtnView"));
    EXPECT_FALSE(list->NChgEmp()->isEnabled());
    // A summed list has no tasks to take a pack from.
    list->AskFilter();
    EXPECT_TRUE(list->FltPac()->UsrReadOnly);
    QTest::mouseClick(list->CbSum(), Qt::LeftButton);
    EXPECT_EQ(Shown(), (QList<int>{1, 2, 3}));
    ClickKey(1);
    EXPECT_TRUE(Enabled("BtnView"));
}

TEST_F(GridResTest, the_period_editors_keep_a_range_forward_and_fall_back_to_one_month)
{
    Open();
    // "to" before "from": one month, that of "to".
    StepMonth(list->ETo(), Qt::Key_Up);
    // Both editors stood at March. "To" steps back to February and pulls "from" with it, leaving
    // result 6, the only one listed for that month.
    EXPECT_FALSE(list->RangeMode());
    EXPECT_EQ(list->PeriodFrom(), TDateTime::FromDate(2024, 2, 1));
    EXPECT_EQ(list->EFrom()->GetDate().ToQDate().month(), 2);
    EXPECT_EQ(Shown(), (QList<int>{6}));
    // "to" after "from": a range.
    StepMonth(list->ETo(), Qt::Key_Down);
    // "From" stayed at February, so the range is February to March and result 6 is listed among
    // those of March.
    EXPECT_TRUE(list->RangeMode());
    EXPECT_EQ(Shown(), (QList<int>{1, 2, 6, 3}));
    // "from" moved still before "to" keeps the range; at "to" it is one month.
    StepMonth(list->EFrom(), Qt::Key_Down);
    EXPECT_FALSE(list->RangeMode());
    EXPECT_EQ(list->PeriodTo(), TDateTime::FromDate(2024, 3, 1));
    EXPECT_EQ(Shown(), (QList<int>{1, 2, 3}));
}

TEST_F(GridResTest, rows_of_another_place_are_only_shown)
{
    Open();
    // The list opens narrowed to the current place; result 4, of another place, comes in only with
    // this field off.
    list->FltPlace()->SetIsOn(false);
    list->Reopen();
    ClickKey(4);
    EXPECT_TRUE(Enabled("BtnView"));
    EXPECT_FALSE(Enabled("BtnDelete"));
    EXPECT_FALSE(list->NChgEmp()->isEnabled());
    ClickKey(1);
    // The buttons follow the current row: back on a row of the own place, deleting is allowed
    // again in the same list.
    EXPECT_TRUE(Enabled("BtnDelete"));
}

namespace {

// The clerk types the personnel number, while the tables hold the employee's key, so a case needs
// both: number 51 is employee 8. A mark of "none" means that the calculation has no mark at all.
struct HandCase {
    const char* tabNum;
    int emp;
    const char* markBefore;
    const char* markAfter;
};

} // namespace

TEST_F(GridResTest, a_hand_result_marks_the_calculation_closed_only_where_it_had_no_mark_and_is_stamped)
{
    const HandCase cases[] = {
        {"51", 8, "none", "1"}, // no mark yet: closed, so that a run keeps it
        {"41", 6, "0", "0"},    // an open mark stays as it is
    };
    Open();
    for (const HandCase& c : cases) {
        SCOPED_TRACE(c.tabNum);
        EXPECT_EQ(Mark(c.emp, 1), QLatin1String(c.markBefore));
        Step(QStringLiteral("FormRes"), [&](QDialog& dialog) {
            auto& card = static_cast<TFormRes&>(dialog);
            Type(card.ENuCode(), QStringLiteral("101"));
            Type(card.EEmpCode(), QString::fromLatin1(c.tabNum));
            // The calculation is picked by its code, so the test does not depend on the wording or
            // order of the choices.
            card.EClc()->setCurrentIndex(card.EClc()->findData(1));
            Type(card.ERez(), QStringLiteral("123,45"));
            QTest::mouseClick(card.BtnOk(), Qt::LeftButton);
        });
        Press("BtnAdd");
        EXPECT_TRUE(opened.contains(QStringLiteral("FormRes")));
        // KeyRez>100 leaves out the results the fixture began with, such as result 3, which is
        // also of employee 6. The cast gives two decimals, and the two conditions come out as "t"
        // when they hold.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', NuCode, Rez::numeric(10,2), Calced, ClcID, CalcMY, Podr,"
                                        " UsrCode=%1, ChgDate IS NOT NULL) FROM ZpRez WHERE EmpCode=%2 AND KeyRez>100")
                             .arg(CurDatabase()->UserCode())
                             .arg(c.emp)),
                  QStringLiteral("101|123.45|1|1|2024-03-01|11|t|t"));
        EXPECT_EQ(Mark(c.emp, 1), QLatin1String(c.markAfter));
        EXPECT_EQ(LastResultEmp(), c.emp);
    }
}

TEST_F(GridResTest, the_mark_goes_with_the_last_result_of_the_calculation)
{
    // Answers yes to a confirmation, should deleting ask for one.
    dialogs_.SetDefaultMessageAnswer(mrYes);
    Open();
    const auto deleteRow = [this](int key) {
        ClickKey(key);
        // Deleting goes through the result's card: BtnDelete opens it and its OK button confirms.
        Step(QStringLiteral("FormRes"),
             [](QDialog& dialog) { QTest::mouseClick(static_cast<TFormRes&>(dialog).BtnOk(), Qt::LeftButton); });
        Press("BtnDelete");
    };
    deleteRow(2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE KeyRez=2")), 0);
    // Result 1 still belongs to the same calculation, so the mark stays.
    EXPECT_EQ(Mark(1, 1), QStringLiteral("0"));
    deleteRow(1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE EmpCode=1 AND ClcID=1")), 0);
    // Employee 1 still has result 5, but that is of calculation 2 and does not keep the mark of
    // calculation 1.
    EXPECT_EQ(Mark(1, 1), QStringLiteral("none"));
}

TEST_F(GridResTest, the_card_shows_the_task_and_who_changed_the_result)
{
    // User 77 may already be in the list, hence ON CONFLICT. The update fixes the user and the
    // time that the card has to show.
    Exec(QStringLiteral("INSERT INTO UsrList(UsrCode, UsrName) VALUES (77, 'kassir') ON CONFLICT DO NOTHING;"
                        "UPDATE ZpRez SET UsrCode=77, ChgDate=TIMESTAMP '2024-03-05 10:00' WHERE KeyRez=3"));
    Open();
    ClickKey(3);
    QString task, par3, user, title3;
    // Starts as true, so that the last check fails if the card never opens.
    bool enabled = true;
    Step(QStringLiteral("FormRes"), [&](QDialog& dialog) {
        auto& card = static_cast<TFormRes&>(dialog);
        // The texts are copied out while the card is open and compared after it has closed.
        task = card.findChild<QLabel*>(QStringLiteral("lZdnCode"))->text();
        par3 = card.findChild<QLabel*>(QStringLiteral("ePar3"))->text();
        title3 = card.findChild<QLabel*>(QStringLiteral("lPar3"))->text();
        user = card.LUser()->text();
        enabled = card.ERez()->isEnabled();
        dialog.reject();
    });
    Press("BtnView");
    EXPECT_EQ(task, QStringLiteral("300"));
    // The same fixed sum that the list has in its pSum column for this result.
    EXPECT_EQ(par3, QStringLiteral("250"));
    EXPECT_FALSE(title3.isEmpty());
    EXPECT_TRUE(user.startsWith(QStringLiteral("05.03.2024"))) << user.toStdString();
    EXPECT_FALSE(enabled);
}

namespace {

// Moves the current row's result (with the marked ones) to the employee of
// the personnel number.
void MoveTo(GridResTest& test, const QString& tabNum)
{
    // Only prepares the answer; the caller then triggers the action. The number is captured by
    // value because the handler runs after this function has returned, when the caller's temporary
    // string is gone.
    test.Step(QStringLiteral("FormChgRes"), [tabNum](QDialog& dialog) {
        auto& chg = static_cast<TFormChgRes&>(dialog);
        Type(chg.EEmpCode(), tabNum);
        dialog.accept();
    });
}

} // namespace

TEST_F(GridResTest, moving_results_carries_them_whole_with_their_calculation_mark)
{
    // Employee 8 gets a Podr and Kat of his own, so that the moved results can be seen to take
    // them over. The February mark of employee 1 is there to show that only the month moved from
    // is touched.
    Exec(QStringLiteral("UPDATE ZpEmp SET Podr=21, Kat=22 WHERE KeyEmp=8;"
                        "INSERT INTO ZpClcEmp(EmpCode, CalcMY, ClcID, VedCode) VALUES (1, DATE '2024-02-01', 1, 0)"));
    Open();
    ClickKey(1);
    // Result 1 is marked and result 2 is merely current; the move takes both.
    list->Grid()->SetCurrentRowMarked(true);
    ClickKey(2);
    MoveTo(*this, QStringLiteral("51"));
    list->NChgEmp()->trigger();
    QApplication::processEvents();
    // The keys stay 1 and 2: the same rows change employee, and no copies are written.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(concat_ws('|', KeyRez, EmpCode, Podr, Kat), ',' ORDER BY KeyRez)"
                                    " FROM ZpRez WHERE KeyRez IN (1,2)")),
              QStringLiteral("1|8|21|22,2|8|21|22"));
    // The calculation of employee 1 has no result left: its mark moved.
    EXPECT_EQ(Mark(1, 1), QStringLiteral("none"));
    EXPECT_EQ(Mark(8, 1), QStringLiteral("0"));
    // A calculation of another month that moved nothing keeps its mark.
    EXPECT_EQ(Mark(1, 1, "2024-02-01"), QStringLiteral("0"));
    EXPECT_EQ(Column("TabNum"), (QStringList{"41", "51", "51"}));
}

TEST_F(GridResTest, moving_a_result_of_a_closed_calculation_is_refused_and_nothing_moves)
{
    Open();
    // Result 5 is listed only with this box ticked.
    QTest::mouseClick(list->CbPrint(), Qt::LeftButton);
    ClickKey(2);
    // Result 2 is of an open calculation and could move alone; together with result 5 it has to
    // stay, since one closed calculation refuses the whole set.
    list->Grid()->SetCurrentRowMarked(true);
    ClickKey(5); // "Аванс" of employee 1 is paid
    MoveTo(*this, QStringLiteral("51"));
    list->NChgEmp()->trigger();
    EXPECT_TRUE(Messages().last().contains(QStringLiteral("закрыт"))) << Messages().last().toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE EmpCode=8")), 0);
    // A refused move must not leave a mark behind for the employee who was to receive the results.
    EXPECT_EQ(Mark(8, 1), QStringLiteral("none"));
}

TEST_F(GridResTest, moving_waits_for_no_one_another_user_calculating_the_employee_refuses_it)
{
    Open();
    ClickKey(3);
    // The other user's run of employee 8 is writing its results.
    Exec(QStringLiteral("BEGIN"));
    // Number 51 is employee 8, so the lock is on the one who would receive the result. It is held
    // by the open transaction until the COMMIT below.
    Exec(QStringLiteral("SELECT LwWorkLock('ZpCalcEmp', 8)"));
    MoveTo(*this, QStringLiteral("51"));
    // The COMMIT comes only after this call returns, so a move that waited for the lock would hang
    // the test here.
    list->NChgEmp()->trigger();
    EXPECT_TRUE(Messages().last().contains(QStringLiteral("рассчитывается другим пользователем")));
    Exec(QStringLiteral("COMMIT"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT EmpCode FROM ZpRez WHERE KeyRez=3")), QStringLiteral("6"));
    // Once the run is over the move goes through.
    MoveTo(*this, QStringLiteral("51"));
    list->NChgEmp()->trigger();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT EmpCode FROM ZpRez WHERE KeyRez=3")), QStringLiteral("8"));
}

TEST_F(GridResTest, moving_is_refused_with_the_holders_name_while_another_user_edits_the_employee)
{
    Open();
    ClickKey(3);
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("petrov"));
    // Here the lock is on employee 6, from whom the result would be taken, and it is an edit lock
    // with a holder who can be named.
    holder.Lock(QStringLiteral("ZpEmp"), QStringLiteral("6"), QStringLiteral("КАДР-2"));
    MoveTo(*this, QStringLiteral("51"));
    list->NChgEmp()->trigger();
    EXPECT_TRUE(Messages().last().contains(QStringLiteral("petrov"))) << Messages().last().toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT EmpCode FROM ZpRez WHERE KeyRez=3")), QStringLiteral("6"));
}

TEST_F(GridResTest, a_result_another_user_has_open_is_not_deleted_and_the_holder_is_named)
{
    dialogs_.SetDefaultMessageAnswer(mrYes);
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("petrov"));
    holder.Lock(QStringLiteral("ZpRez"), QStringLiteral("2"), QStringLiteral("КАДР-2"));
    Open();
    ClickKey(2);
    // Stays at -1 if no card opens. The test accepts that as well as a card opened in another
    // mode; only a card in delete mode fails it.
    int mode = -1;
    Step(QStringLiteral("FormRes"), [&mode](QDialog& dialog) {
        auto& card = static_cast<TFormRes&>(dialog);
        mode = card.Mode();
        QTest::mouseClick(card.BtnOk(), Qt::LeftButton);
    });
    Press("BtnDelete");
    // Fatal, because first() may not be called on an empty list.
    ASSERT_FALSE(Messages().isEmpty());
    EXPECT_TRUE(Messages().first().contains(QStringLiteral("petrov"))) << Messages().first().toStdString();
    EXPECT_NE(mode, kOpDelete);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE KeyRez=2")), 1);
    // With the result still there, its calculation keeps the mark.
    EXPECT_EQ(Mark(1, 1), QStringLiteral("0"));
}

namespace {

// The results list with the payroll's books: subdivisions 11 "A" and 12 "B"
// (result 3 is of "B"), calculations with their numbers as shifrs, and
// employee 6 dismissed in March.
class GridResFilter : public GridResTest {
protected:
    void SetUp() override
    {
        // The base comes first: the updates below change rows that it has put in.
        GridResTest::SetUp();
        Exec(FilterBooksRowsSql());
        Exec(QStringLiteral("UPDATE ZpRez SET Podr=12 WHERE KeyRez=3;"
                            "UPDATE ZpEmp SET EndDate=DATE '2024-03-20' WHERE KeyEmp=6;"));
    }
    // Each case starts from no filter the list kept.
    void FreshSettings(const char* name)
    {
        // The old list is closed before the settings are exchanged. Each name gives a settings
        // file of its own, so a filter kept by one case cannot reach the next.
        list.reset();
        settings = std::make_unique<TLwIniFile>(dir.filePath(QString::fromUtf8(name) + QStringLiteral(".usr")));
        SetUserSettings(settings.get());
    }
    WagebookFilterBooks books;
};

} // namespace

TEST_F(GridResFilter, a_clerk_narrows_the_results_by_code_calculation_subdivision_and_dismissal)
{
    struct Case {
        const char* what;
        // A function and not a pointer: each case opens a new list, and its filter fields exist
        // only from then on.
        std::function<TFltField*(TGridRes&)> field;
        const char* text;
        QList<int> shown;
    };
    // Employee 6, dismissed in March, has only result 3, so "Да" leaves that one and "Нет" the
    // other three. The calculation case needs result 5 in the list, which is why the box is ticked
    // in every case.
    const std::vector<Case> cases = {
        {"code", [](TGridRes& l) { return l.FltRes()->FltNu(); }, "300", {3}},
        {"calculation", [](TGridRes& l) { return l.FltRes()->FltCalc(); }, "2", {5}},
        {"subdivision", [](TGridRes& l) { return l.FltRes()->FltSbd(); }, "B", {3}},
        {"dismissed", [](TGridRes& l) { return l.FltEmp()->FltIsUv(); }, "Да", {3}},
        {"working", [](TGridRes& l) { return l.FltEmp()->FltIsUv(); }, "Нет", {1, 2, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshSettings(c.what);
        Open();
        QTest::mouseClick(list->CbPrint(), Qt::LeftButton);
        // The full list is checked first, so that a shorter one afterwards can only come from the
        // filter.
        ASSERT_EQ(Shown(), (QList<int>{1, 2, 5, 3}));
        Step(QStringLiteral("FltForm"), [&](QDialog& dialog) {
            auto& form = static_cast<TFltForm&>(dialog);
            // The field is asked for here, from the list that is open now.
            TypeIntoFltField(form, c.field(*list), QString::fromUtf8(c.text));
            QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
        });
        Press("BtnFilter");
        EXPECT_EQ(Shown(), c.shown);
    }
}
