/*
 * Runs calculations and batch evaluations through the calculation window and checks its
 * visibility, buttons, listing and stored results. A test adds employees and tasks, prepares the
 * window with a list of keys and shows it, which starts the run; the helpers then process events
 * until the count of finished runs grows. The window is shared, so tests reach the same one
 * through EnsureCalcForm and the fixture frees it at the end. Interruptions come from a timer that
 * watches the progress while the helper waits.
 */
#include "payroll/calc/gui/formcalc.h"

#include "libmain/db/runquery.h"
#include "tests/payroll/calc/calculatorfixture.h"

#include <QScopeGuard>
#include <QThread>

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <mutex>

namespace {

class FormCalcTest : public CalculatorFixture {
protected:
    void SetUp() override
    {
        CalculatorFixture::SetUp();
        TZpCalculator& calc = GetCalculator();
        // One worker makes the employees come in the order of the keys, on which the tests of
        // interruption depend. A test that wants more changes this before its run.
        calc.CalcMonth = March;
        calc.Place = 1;
        calc.Workers = 1;
    }
    void TearDown() override
    {
        // The window is freed before the base fixture takes down what the calculation uses.
        FreeCalcForm();
        CalculatorFixture::TearDown();
    }

    // Shows the window for a run of the keys as the program does, without
    // waiting on it modally, and lets the run finish.
    TFormCalc& ShowRun(const std::vector<int>& keys)
    {
        TFormCalc& form = EnsureCalcForm();
        form.SetRun(TFormCalc::KeyList, keys, 1);
        // The count is taken before show(), so a run that finishes at once is still noticed.
        // SetRun alone does not start anything.
        const int before = form.RunsFinished();
        form.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.RunsFinished() > before; }, 60000));
        return form;
    }
    template <typename T>
    T* Find(TFormCalc& form, const char* name)
    {
        return form.findChild<T*>(QString::fromLatin1(name));
    }
};

} // namespace

TEST_F(FormCalcTest, a_run_without_messages_closes_its_window)
{
    AddEmployee(7);
    AddTask({.emp = 7, .code = 100, .pSum = 10000.55});
    EXPECT_EQ(RunCalcForKeys({7}, 1), 1);
    EXPECT_FALSE(EnsureCalcForm().isVisible());
    // 13 % of 10000.55 is 1300.07, but the tax is kept in whole units as 1300.00. The remainder is
    // 10000.55 - 1300.00 = 8700.55.
    EXPECT_EQ(Results(7), (QStringList{"100=10000.55", "200=1300.00", "300=8700.55"}));
}

TEST_F(FormCalcTest, a_run_with_messages_stays_open_to_be_read_and_saved)
{
    // The expression after the equals sign is absent, so code 200 cannot be read and the run has a
    // message to show.
    Formula(200, QStringLiteral("НАЧАЛО РЕЗ = ; КОНЕЦ"));
    AddEmployee(7);
    AddTask({.emp = 7, .code = 100, .pSum = 100});
    TFormCalc& form = ShowRun({7});
    // A run without messages closes its window by a posted call: none came.
    QApplication::processEvents();
    EXPECT_TRUE(form.isVisible());
    auto* cancel = Find<QPushButton>(form, "BtnCancel");
    auto* save = Find<QToolButton>(form, "BtnSave");
    EXPECT_EQ(cancel->text(), QStringLiteral("Закрыть"));
    EXPECT_TRUE(save->isVisible());
    EXPECT_TRUE(Find<QPlainTextEdit>(form, "RList")
                    ->toPlainText()
                    .startsWith(QStringLiteral("Таб.№ 7, код=200: Ошибка в формуле НУ 200:")));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("listing.txt"));
    // The file name has to be ready before the click, which opens the file dialog and saves before
    // it returns.
    dialogs.AnswerFile(path);
    QTest::mouseClick(save, Qt::LeftButton);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is read as UTF-8 with CR LF between lines; empty parts are dropped, so a line end
    // at the close of the file adds no extra line.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2) << "a formula error spans two lines";
    // The first line is compared by its end, which leaves open what precedes the error text in the
    // file.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("Ошибка в формуле НУ 200:")));

    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(FormCalcTest, interrupting_a_run_of_three_keeps_the_third_employees_old_results)
{
    ThreeEmployeesTheLastSlow();
    TFormCalc& form = EnsureCalcForm();
    auto* cancel = Find<QPushButton>(form, "BtnCancel");
    QTimer watch;
    bool clicked = false;
    // The handler runs while ShowRun processes events. It clicks once only, when two employees are
    // written and the run is still going, that is, during the slow third one. A second click would
    // meet a button that may already mean closing.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!clicked && form.Calculator().WrittenCount() == 2 && form.Running()) {
            clicked = true;
            EXPECT_EQ(cancel->text(), QStringLiteral("Прервать"));
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
    });
    watch.start(5);
    ShowRun({7, 8, 9});
    watch.stop();
    // Without this check a run that ended before the click would not be told from an interrupted
    // one.
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(cancel->text(), QStringLiteral("Закрыть"));
    EXPECT_TRUE(Find<QPlainTextEdit>(form, "RList")->toPlainText().endsWith(QStringLiteral("Расчет прерван")));
    EXPECT_EQ(Results(8), (QStringList{"100=100.00", "200=13.00", "300=87.00"}));
    // Employee 9 keeps the old 100=77.00 and its mark, with no partly written new results, while
    // employee 8, finished before the click, has new ones.
    EXPECT_EQ(Results(9), QStringList{QStringLiteral("100=77.00")});
    EXPECT_EQ(Marks(9), 1);
    form.close();
}

// The application's cursors belong to the windows' thread: two threads
// pushing and popping them at once corrupt them. A run of two workers shows
// the wait cursor for the statements of the windows' thread only, and
// leaves the cursor as it found it.
TEST_F(FormCalcTest, a_run_of_two_workers_shows_the_wait_cursor_from_the_windows_thread_only)
{
    for (int emp = 7; emp <= 10; ++emp) {
        AddEmployee(emp);
        AddTask({.emp = emp, .code = 100, .pSum = 1000.0 * (emp - 6)});
    }
    // The handler can be called from several threads, so the lock guards the counters. They are
    // read without it only after the run has finished.
    std::mutex lock;
    int fromWindows = 0;
    int fromWorkers = 0;
    int depth = 0;
    const TSqlWaitCursor previous = SetSqlWaitCursor([&](bool busy) {
        const std::lock_guard guard(lock);
        // A call from a worker is counted and left before the cursor is touched, so a failure is
        // reported by the check below and does not disturb the cursor.
        if (QThread::currentThread() != QApplication::instance()->thread()) {
            ++fromWorkers;
            return;
        }
        ++fromWindows;
        // Each start adds 1 and each end takes 1 away, so a final 0 means that every cursor shown
        // was also removed.
        depth += busy ? 1 : -1;
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    // The handler refers to local variables, so the previous one is put back on every way out. The
    // guard is declared after those variables and therefore runs before they are destroyed.
    const auto restore = qScopeGuard([&] { SetSqlWaitCursor(previous); });
    TFormCalc& form = EnsureCalcForm();
    form.Calculator().Workers = 2;
    ShowRun({7, 8, 9, 10});
    // Two workers must really have started, or the 0 calls from workers would prove nothing.
    EXPECT_EQ(form.Calculator().WorkersStarted(), 2);
    EXPECT_EQ(fromWorkers, 0);
    EXPECT_GT(fromWindows, 0);
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Results(7), (QStringList{"100=1000.00", "200=130.00", "300=870.00"}));
    EXPECT_EQ(Results(8), (QStringList{"100=2000.00", "200=260.00", "300=1740.00"}));
    EXPECT_EQ(Results(9), (QStringList{"100=3000.00", "200=390.00", "300=2610.00"}));
    EXPECT_EQ(Results(10), (QStringList{"100=4000.00", "200=520.00", "300=3480.00"}));
}

TEST_F(FormCalcTest, a_selection_already_calculated_opens_no_window)
{
    AddEmployee(7);
    AddTask({.emp = 7, .code = 100, .pSum = 100});
    EXPECT_EQ(RunCalcForKeys({7}, 1), 1);
    // The first run has left the employee calculated, so this one finds nothing to do and still
    // answers true. The count of 1 below shows that no second record was added.
    EXPECT_TRUE(RunCalcForSelection(1, QStringLiteral("10"), false, false, false));
    EXPECT_FALSE(EnsureCalcForm().isVisible());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpClcEmp WHERE EmpCode=7")), 1);
}

namespace {

// The batch of the calculator fixture.
class FormCalcBatchTest : public FormCalcTest {
protected:
    void SetUp() override
    {
        FormCalcTest::SetUp();
        ThreeEmployeesForABatch();
    }
    // The run writes into the caller's vector, so the vector has to live until the run has
    // finished.
    TFormCalc& ShowBatch(const std::vector<int>& keys, std::vector<double>& values)
    {
        TFormCalc& form = EnsureCalcForm();
        form.SetBatch(keys, 11, values, 1, 100);
        const int before = form.RunsFinished();
        form.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.RunsFinished() > before; }, 60000));
        return form;
    }
};

} // namespace

TEST_F(FormCalcBatchTest, a_batch_shows_who_has_no_formula_and_gives_the_others_their_values)
{
    std::vector<double> values;
    TFormCalc& form = ShowBatch({7, 8, 9}, values);
    // A run without messages closes its window by a posted call: none came.
    QApplication::processEvents();
    // The values stand in the order of the keys, and an employee without a formula keeps 0 at its
    // place, so 300 still belongs to employee 9. The message does not make the batch fail: its
    // result is 1.
    EXPECT_EQ(values, (std::vector<double>{100, 0, 300}));
    EXPECT_EQ(form.Result(), 1);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(Find<QPlainTextEdit>(form, "RList")
                    ->toPlainText()
                    .startsWith(QStringLiteral("Таб.№ 8, код=100: Не найдена формула для категории")));
    // A batch only hands its values back; it stores neither results nor a record of the
    // calculation for the month.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE CalcMY='2024-03-01'")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpClcEmp WHERE CalcMY='2024-03-01'")), 0);
    auto* cancel = Find<QPushButton>(form, "BtnCancel");
    EXPECT_EQ(cancel->text(), QStringLiteral("Закрыть"));
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(FormCalcBatchTest, an_empty_batch_says_so)
{
    // The vector starts with one element, so finding it empty afterwards shows that the batch
    // cleared it.
    std::vector<double> values{1};
    TFormCalc& form = ShowBatch({}, values);
    // A run without messages closes its window by a posted call: none came.
    QApplication::processEvents();
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(Find<QPlainTextEdit>(form, "RList")->toPlainText(),
              QStringLiteral("Список сотрудников для расчётов пуст."));
    form.close();
}

TEST_F(FormCalcBatchTest, a_batch_without_messages_closes_its_window_and_answers_true)
{
    std::vector<double> values;
    // The keys are given out of order to show that the values follow them: 300 for employee 9
    // comes before 100 for employee 7.
    EXPECT_TRUE(RunBatchEvaluation({9, 7}, 11, values, 1, 100));
    EXPECT_EQ(values, (std::vector<double>{300, 100}));
    EXPECT_FALSE(EnsureCalcForm().isVisible());
}

TEST_F(FormCalcBatchTest, a_formula_that_does_not_read_fails_the_batch)
{
    admin.Exec(QStringLiteral("UPDATE ZpFrms SET Body='НАЧАЛО РЕЗ = ; КОНЕЦ' WHERE cType=11"));
    std::vector<double> values;
    TFormCalc& form = ShowBatch({7}, values);
    // A formula that cannot be read spoils the batch as a whole, so the result is 0, unlike the
    // case of one employee without a formula.
    EXPECT_EQ(form.Result(), 0);
    EXPECT_TRUE(Find<QPlainTextEdit>(form, "RList")->toPlainText().contains(QStringLiteral("Ошибка в формуле :")));
    form.close();
}

TEST_F(FormCalcBatchTest, interrupting_a_batch_keeps_the_values_already_evaluated)
{
    // The loop adds 0 many times, so it leaves the value alone and only makes each evaluation long
    // enough for the timer to act between the first employee and the last.
    admin.Exec(QStringLiteral("UPDATE ZpFrms SET Body='НАЧАЛО РЕЗ = СумПр(1,[100]); ПОВТОРИТЬ (900000) НАЧАЛО "
                              "РЕЗ = РЕЗ + 0; КОНЕЦ КОНЕЦ' WHERE cType=11"));
    // All employees get the same category, so that a 0 for employee 8 comes from the interruption
    // and not from a category without a formula.
    admin.Exec(QStringLiteral("UPDATE ZpEmp SET Kat=20"));
    TFormCalc& form = EnsureCalcForm();
    auto* cancel = Find<QPushButton>(form, "BtnCancel");
    QTimer watch;
    bool clicked = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!clicked && form.Calculator().WrittenCount() == 1 && form.Running()) {
            clicked = true;
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
    });
    watch.start(1);
    std::vector<double> values;
    ShowBatch({7, 8, 9}, values);
    watch.stop();
    EXPECT_TRUE(clicked);
    // The vector keeps a place for each key after the interruption: the first value is there, and
    // the two not evaluated stay 0.
    EXPECT_EQ(values, (std::vector<double>{100, 0, 0}));
    EXPECT_EQ(cancel->text(), QStringLiteral("Закрыть"));
    EXPECT_TRUE(Find<QPlainTextEdit>(form, "RList")->toPlainText().endsWith(QStringLiteral("Расчет прерван")));
    form.close();
}
