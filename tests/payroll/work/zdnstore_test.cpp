/*
 * Runs the task store against the fixture's database: reading rows for a list, deleting marked
 * tasks, changing dates and looking up codes and employees. The deletion tests follow one path:
 * Rows reads the state a list would hold, a prepared answer goes into dialogs_, DeleteMarkedTasks
 * runs, and then the recorded messages and the remaining keys are compared. The answer has to be
 * set before the call, since the question is asked inside it. Rows read earlier are a snapshot,
 * which one test uses to let the database change behind the list.
 */
#include "payroll/work/zdnstore.h"

#include "libmain/db/lwquery.h"
#include "libmain/records/fldrec.h"
#include "payroll/refs/zptablerecs.h"
#include "tests/payroll/work/taskdata.h"

#include <gtest/gtest.h>

namespace {

class TaskStore : public TaskDataTest {
protected:
    // The rows as a list of March shows them.
    QList<TZdnRowState> Rows(const QList<int>& keys)
    {
        TLwQuery query(QStringLiteral("PayDb"));
        QStringList list;
        for (int key : keys)
            list.append(QString::number(key));
        // Sorting by KeyZdn lets a test address rows by position whatever order it named the keys
        // in. At least one key is needed, as PostgreSQL rejects an empty IN (); tests without
        // marks therefore pass {} to DeleteMarkedTasks directly.
        query.SetSql(ZdnRowsSql(QStringLiteral("Zdn.KeyZdn IN (") + list.join(u',') + u')', QStringLiteral("KeyZdn")));
        query.Open();
        QList<TZdnRowState> rows;
        for (query.First(); !query.Eof(); query.Next())
            rows.append(ZdnRowStateOf(query));
        return rows;
    }
    // Only the place is set here; the other members keep their defaults, and a test for another
    // month switches CurrentPeriod off on its own copy.
    TZdnEditContext March()
    {
        TZdnEditContext context;
        context.ChecksPlace = true;
        context.CurPlace = 1;
        return context;
    }
    // One string with all remaining keys shows in a single comparison both what was deleted and
    // what was spared.
    QString Keys() { return Scalar(QStringLiteral("SELECT string_agg(KeyZdn::text, ',' ORDER BY KeyZdn) FROM ZpZdn")); }
    void SetUp() override
    {
        TaskDataTest::SetUp();
        query = std::make_unique<TLwQuery>(QStringLiteral("PayDb"));
    }
    // Made once the fixture's database is there.
    std::unique_ptr<TLwQuery> query;
};

} // namespace

TEST_F(TaskStore, the_rows_carry_the_closing_sheet_and_the_parent_calculation)
{
    // The deletion and date tests below rely on these four rows: 1 is open, 2 is closed by sheet
    // 7, 3 is a virtual task of a child calculation, and 4 belongs to place 2.
    const QList<TZdnRowState> rows = Rows({1, 2, 3, 4});
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].VedCode, 0);
    EXPECT_EQ(rows[1].VedCode, 7);
    EXPECT_EQ(rows[2].ParentCalc, 1);
    EXPECT_EQ(rows[2].ZdPrz, 8);
    EXPECT_EQ(rows[3].Place, 2);
    EXPECT_EQ(rows[3].Reg, 5);
}

TEST_F(TaskStore, deleting_two_marked_rows_asks_then_says_how_many_went)
{
    // Task 6 is a second open row of place 1, so that two of the marked rows can really be
    // deleted.
    Exec(QStringLiteral("INSERT INTO ZpZdn(KeyZdn, EmpCode, NuCode, CalcMY, ClcID, Place) VALUES"
                        " (6, 6, 101, DATE '2024-03-01', 1, 1)"));
    dialogs_.AnswerMessage(mrYes);
    EXPECT_TRUE(DeleteMarkedTasks(query.get(), Rows({1, 6}), Rows({1}).first(), March()));
    const QList<DialogCall>& calls = dialogs_.Calls();
    // The first call is the question and the second the report, so the user sees two messages for
    // one deletion.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].text, QStringLiteral("Отмечено записей: 2.\nУдалить их?"));
    EXPECT_EQ(calls[0].caption, QStringLiteral("Удаление отмеченных"));
    EXPECT_EQ(calls[0].buttons, TMsgDlgButtons(mbYes | mbNo));
    EXPECT_EQ(calls[1].text, QStringLiteral("Удалено заданий: 2"));
    EXPECT_EQ(Keys(), QStringLiteral("2,3,4,5"));
}

TEST_F(TaskStore, rows_that_may_not_change_are_skipped_and_none_left_is_said)
{
    dialogs_.AnswerMessage(mrYes);
    // The closed row, the child's virtual task and the row of place 2.
    EXPECT_FALSE(DeleteMarkedTasks(query.get(), Rows({2, 3, 4}), Rows({1}).first(), March()));
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Нет заданий доступных для удаления"));
    EXPECT_EQ(Keys(), QStringLiteral("1,2,3,4,5"));

    // Clearing the dialogs separates the two halves. Now an open row is marked beside a closed
    // one: the closed one is passed over without stopping the other, and the report counts 1, not
    // the 2 that were marked.
    dialogs_.Clear();
    dialogs_.AnswerMessage(mrYes);
    EXPECT_TRUE(DeleteMarkedTasks(query.get(), Rows({1, 2}), Rows({1}).first(), March()));
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Удалено заданий: 1"));
    EXPECT_EQ(Keys(), QStringLiteral("2,3,4,5"));
}

TEST_F(TaskStore, one_marked_row_is_the_one_deleted_not_the_current_row)
{
    Exec(QStringLiteral("INSERT INTO ZpZdn(KeyZdn, EmpCode, NuCode, CalcMY, ClcID, Place) VALUES"
                        " (6, 6, 101, DATE '2024-03-01', 1, 1)"));
    dialogs_.AnswerMessage(mrYes);
    // The mark is on 6 while the current row is 1. Row 1 must survive, as marks take precedence
    // over the cursor.
    EXPECT_TRUE(DeleteMarkedTasks(query.get(), Rows({6}), Rows({1}).first(), March()));
    EXPECT_EQ(dialogs_.MessageTexts().first(), QStringLiteral("Отмечено записей: 1.\nУдалить их?"));
    EXPECT_EQ(Keys(), QStringLiteral("1,2,3,4,5"));
}

TEST_F(TaskStore, without_marks_the_current_row_goes_and_no_keeps_everything)
{
    dialogs_.AnswerMessage(mrNo);
    // An empty list of marks falls back to the current row. Answering no returns false and leaves
    // the table as it was; the same call answered yes removes row 1.
    EXPECT_FALSE(DeleteMarkedTasks(query.get(), {}, Rows({1}).first(), March()));
    EXPECT_EQ(Keys(), QStringLiteral("1,2,3,4,5"));
    dialogs_.AnswerMessage(mrYes);
    EXPECT_TRUE(DeleteMarkedTasks(query.get(), {}, Rows({1}).first(), March()));
    EXPECT_EQ(Keys(), QStringLiteral("2,3,4,5"));
}

TEST_F(TaskStore, a_row_whose_calculation_another_user_closed_meanwhile_is_kept)
{
    // This snapshot still says VedCode 0, so the row passes as open in the list. Only a look at
    // the database during the deletion can find sheet 9.
    const QList<TZdnRowState> rows = Rows({1});
    // Another user pays employee 1's main calculation after the list read it.
    Exec(QStringLiteral("UPDATE ZpClcEmp SET VedCode=9 WHERE EmpCode=1 AND ClcID=1"));
    dialogs_.AnswerMessage(mrYes);
    // The result is true although nothing was deleted, so a caller can't take true to mean that
    // rows went; the count is in the message.
    EXPECT_TRUE(DeleteMarkedTasks(query.get(), rows, rows.first(), March()));
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Удалено заданий: 0"));
    EXPECT_EQ(Keys(), QStringLiteral("1,2,3,4,5"));
}

TEST_F(TaskStore, new_dates_are_checked_and_stamped)
{
    const TDateTime first = TDateTime::FromDate(2024, 3, 1);
    const TDateTime tenth = TDateTime::FromDate(2024, 3, 10);
    // Four refusals follow, each for its own reason: reversed dates, the closed row 2, row 4 of
    // another place, and a month that is not current.
    EXPECT_FALSE(ChangeTaskDates(QStringLiteral("PayDb"), 1, tenth, first, March()));
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Дата окончания раньше даты начала"));
    EXPECT_FALSE(ChangeTaskDates(QStringLiteral("PayDb"), 2, first, tenth, March()));
    EXPECT_TRUE(dialogs_.MessageTexts().last().startsWith(QStringLiteral("Расчет работника закрыт")));
    EXPECT_FALSE(ChangeTaskDates(QStringLiteral("PayDb"), 4, first, tenth, March()));
    TZdnEditContext february = March();
    february.CurrentPeriod = false;
    EXPECT_FALSE(ChangeTaskDates(QStringLiteral("PayDb"), 1, first, tenth, february));
    // None of the refused calls may leave a trace, neither a start date nor a change stamp.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpZdn WHERE BegDate IS NOT NULL OR ChgDate IS NOT NULL")),
              QStringLiteral("0"));

    EXPECT_TRUE(ChangeTaskDates(QStringLiteral("PayDb"), 1, first, tenth, March()));
    // In SQL a NULL in any part makes the whole concatenation NULL, so this one comparison
    // requires both dates to be stored and the stamp to be set.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT BegDate || ' ' || EndDate || ' ' || (ChgDate IS NOT NULL)"
                                    " FROM ZpZdn WHERE KeyZdn=1")),
              QStringLiteral("2024-03-01 2024-03-10 true"));
}

TEST_F(TaskStore, only_codes_that_take_tasks_are_found)
{
    struct Case {
        int code;
        bool found;
        int nuType;
    };
    for (const Case& c :
         {Case{101, true, 1}, Case{300, true, 3}, Case{103, false, 0}, Case{900, false, 0}, Case{777, false, 0}}) {
        // The type starts at 0 and must still be 0 for a code that isn't found, so a refused code
        // leaves no type behind.
        int nuType = 0;
        QString name;
        EXPECT_EQ(FindTaskCode(c.code, nuType, name), c.found) << c.code;
        EXPECT_EQ(nuType, c.nuType) << c.code;
    }
}

TEST_F(TaskStore, a_new_task_takes_the_accounting_attributes_of_its_employee)
{
    TZpZdnRec task(QStringLiteral("PayDb"));
    ASSERT_TRUE(TakeEmpAttributes(task, 6));
    // The five values all differ, so an attribute copied into the wrong field would show up.
    EXPECT_EQ(task.FieldByName(QStringLiteral("Podr"))->GetAsInteger(), 11);
    EXPECT_EQ(task.FieldByName(QStringLiteral("Kat"))->GetAsInteger(), 12);
    EXPECT_EQ(task.FieldByName(QStringLiteral("GrpCode"))->GetAsInteger(), 13);
    EXPECT_EQ(task.FieldByName(QStringLiteral("VidOpl"))->GetAsInteger(), 14);
    EXPECT_EQ(task.FieldByName(QStringLiteral("Bud"))->GetAsInteger(), 15);
    EXPECT_FALSE(TakeEmpAttributes(task, 999));
}

TEST_F(TaskStore, an_employee_is_found_by_personnel_number_within_the_place)
{
    // The number is matched without its surrounding spaces, and place 0 finds the employee as
    // well. A number that matches nobody gives 0, not an error.
    EXPECT_EQ(FindEmpByTabNum(QStringLiteral("41"), 1), 6);
    EXPECT_EQ(FindEmpByTabNum(QStringLiteral(" 41 "), 0), 6);
    EXPECT_EQ(FindEmpByTabNum(QStringLiteral("42"), 1), 0);
    EXPECT_EQ(ClosedCalcs(1, TDateTime::FromDate(2024, 3, 1)), (QList<int>{2}));
}

TEST_F(TaskStore, grids_title_a_transfer_by_its_own_words_and_cards_by_the_format)
{
    // The array is reused for all three calls, so every call has to overwrite old titles: the last
    // one must replace "дн" with a dash and the dash with "сумма".
    QString titles[3];
    TaskParamTitles(1, 0x011, true, titles);
    EXPECT_EQ(titles[0], QStringLiteral("%"));
    EXPECT_EQ(titles[1], QStringLiteral("дни"));
    EXPECT_EQ(titles[2], QStringLiteral("-"));
    TaskParamTitles(1, 0x011, false, titles);
    EXPECT_EQ(titles[1], QStringLiteral("дн"));
    TaskParamTitles(3, 0, false, titles);
    EXPECT_EQ(titles[0], QStringLiteral("%"));
    EXPECT_EQ(titles[1], QStringLiteral("-"));
    EXPECT_EQ(titles[2], QStringLiteral("сумма"));
}
