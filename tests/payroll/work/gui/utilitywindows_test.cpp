/*
 * Runs the utilities of the main window's menu as a clerk or an administrator would:
 * recalculations by a stored SQL text, the check of unclosed calculations, the move to the next
 * month and the default months. A test prepares rows and texts, sets up a driver that plays the
 * modal windows, triggers the menu item and then reads the tables. The stored texts write to the
 * table UtilLog, which shows what was run, with which values and in what order. The driver and the
 * prepared answers must be in place before the trigger, as the windows are played inside it.
 */
#include "libmain/comp/monthyearedit.h"
#include "libmain/sqlmon/gui/sqledit.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zprights.h"
#include "payroll/refs/coubranches.h"
#include "payroll/work/gui/formrecalcesn.h"
#include "payroll/work/gui/formstoredsql.h"
#include "payroll/work/gui/formzpdef.h"
#include "payroll/work/gui/mainform.h"
#include "payroll/work/gui/utilitycommands.h"
#include "payroll/work/monthtransition.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/work/wgbkstart.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

// Cuts the date to year and month, so the day the editor holds does not matter.
QString Month(const TMonthYearEdit* edit)
{
    return edit->GetDate().ToQDate().toString(QStringLiteral("yyyy-MM"));
}

// The rows a report window shows, "cell/cell" each.
QStringList ReportRows(QDialog& report)
{
    QStringList rows;
    auto* grid = report.findChild<QTableWidget*>(QStringLiteral("GridReport"));
    // A report without its grid gives an empty list. Each cell must hold an item, as its text is
    // read without a check.
    for (int r = 0; grid && r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c)
            cells << grid->item(r, c)->text();
        rows << cells.join(u'/');
    }
    return rows;
}

// A clerk of place 1 in March 2024 at the main window of the program with
// its utilities. Employees 1 and 2 work at place 1, employee 3 at place 2;
// each has a tax result (code 1200) in January and an accumulator (code
// 100) that reached 10 there. Calculation 1 of employee 1 in March is
// closed by a sheet, calculation 2 of employee 2 is not.
class UtilityWindows : public WgbkStartTest {
protected:
    void SetUp() override
    {
        WgbkStartTest::SetUp();
        // Employee 3 has the same January results as the other two but belongs to place 2, so he
        // shows whether a run keeps to the place. The rights on UtilLog include its sequence,
        // because an insert draws the Id from it.
        db_.Connection().Exec(QStringLiteral(
            "INSERT INTO ZpNu (Code, NuType, Prz, Name) VALUES (100, 1, 4, 'Накопитель'), (1200, 2, 0, 'ЕСН'),"
            " (1, 1, 0, 'Оклад');"
            "INSERT INTO ZpEmp (KeyEmp, Fio, Place) VALUES (1, 'Орлов П.А.', 1), (2, 'Белова О.Ю.', 1),"
            " (3, 'Седов И.И.', 2);"
            "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID) VALUES"
            " (1, 1200, '2024-01-01', '2024-01-01', 1, 0), (2, 1200, '2024-01-01', '2024-01-01', 1, 0),"
            " (3, 1200, '2024-01-01', '2024-01-01', 1, 0), (1, 100, '2024-01-01', '2024-01-01', 10, 0),"
            " (2, 100, '2024-01-01', '2024-01-01', 10, 0), (3, 100, '2024-01-01', '2024-01-01', 10, 0),"
            " (1, 1, '2024-03-01', '2024-03-01', 500, 1);"
            "INSERT INTO ZpZdn (EmpCode, NuCode, CalcMY, RepMY, pSum, ClcID) VALUES"
            " (2, 1, '2024-03-01', '2024-03-01', 700, 2);"
            "INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES (1, '2024-03-01', 1, 5);"
            "CREATE TABLE UtilLog (Id serial, Txt text); GRANT ALL ON UtilLog, UtilLog_id_seq TO PUBLIC"));
        Remember(1);
        PrepareArm();
        form_ = std::make_unique<TMainForm>();
        ASSERT_TRUE(form_->StartArm());
        // Taken after the start, so it is the branch the program really works at. Tests may move
        // to the head branch, and TearDown brings this one back.
        previousCou_ = CurCou();
    }
    void TearDown() override
    {
        SetCurCou(previousCou_);
        // The closed year is kept outside the fixture; reset so that a year set by one test does
        // not open the way in the next.
        ZpGodEsnClose() = 0;
        if (form_) {
            form_->FinishArm();
            form_.reset();
        }
        WgbkStartTest::TearDown();
    }
    // Stores a text under the code of its utility: -1 for the tax recalculation, -2 for the main
    // income and -3 for the check of calculations. The body is quoted because the texts contain
    // apostrophes themselves.
    void StoreSql(int code, const QString& body)
    {
        db_.Connection().Exec(QStringLiteral("INSERT INTO ZpFrms (NuCode, cType, Body) VALUES (%1, 0, %2)")
                                  .arg(code)
                                  .arg(PgQuoteLiteral(body)));
    }
    // The head branch closed the year: written to the settings as the
    // started program keeps them, the organisation's common section among
    // them.
    void SetClosedYear(int year)
    {
        TLwSqlIniFile* ini = ProgramSettings();
        ASSERT_NE(ini, nullptr);
        ini->WriteInteger(QStringLiteral("Общая"), QStringLiteral("ZpGodEsnClose"), year);
    }
    // What the stored texts have written, in the order of writing; an empty string when nothing
    // ran.
    QString Log()
    {
        return Scalar(QStringLiteral("SELECT COALESCE(string_agg(Txt, ' | ' ORDER BY Id), '') FROM UtilLog"));
    }
    // The user presses "Выполнить"; the messages it brought.
    QStringList Execute(TFormStoredSql& form)
    {
        // Cleared first, so the result holds the messages of this press alone. An empty list means
        // that the form had nothing to object to.
        dialogs_.Clear();
        QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
        QApplication::processEvents();
        return dialogs_.MessageTexts();
    }

    std::unique_ptr<TMainForm> form_;
    int previousCou_ = 0;
};

} // namespace

TEST_F(UtilityWindows, the_tax_recalculation_refuses_a_closed_or_unknown_year_and_a_missing_text)
{
    // At the head branch the closed year is the user's to set.
    SetCurCou(GetHeadCouCode());
    ModalDriver driver([this](QDialog& d) {
        // A cast to a reference throws if a different window opened, so the checks cannot go on
        // over the wrong form.
        auto& f = dynamic_cast<TFormRecalcEsn&>(d);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Пересчет ЕСН"));
        // The range is preset from January of the year up to the current month, March.
        EXPECT_EQ(Month(f.EMinMY()), QStringLiteral("2024-01"));
        EXPECT_EQ(Month(f.EMaxMY()), QStringLiteral("2024-03"));
        EXPECT_TRUE(f.CbByPlace()->isChecked());
        EXPECT_TRUE(f.EZpGodEsnClose()->isEnabled());
        EXPECT_EQ(f.EZpGodEsnClose()->text(), QString());
        // The conditions are met one after another, each leading to the next refusal: no year at
        // all, then a year that is closed, then no text.
        EXPECT_EQ(Execute(f), QStringList{QStringLiteral("Не задан последний закрытый год\r\nВведите его в поле"
                                                         " \"Последний закрытый год пересчета ЕСН\" этого окна"
                                                         " (поле открыто головному филиалу и базе одного"
                                                         " расчетного центра).")});
        ModalDriver::Retype(f.EZpGodEsnClose(), QStringLiteral("2024"));
        // The range lies in 2024, so 2024 as the last closed year covers it, while 2023 lets the
        // run come as far as looking for its text.
        EXPECT_EQ(Execute(f), QStringList{QStringLiteral("2024 год уже закрыт")});
        ModalDriver::Retype(f.EZpGodEsnClose(), QStringLiteral("2023"));
        EXPECT_EQ(Execute(f), QStringList{QStringLiteral("Нет запроса\r\nЗапрос пересчета задает администратор в этом"
                                                         " окне: \"Утилиты\" > \"Редактировать SQL\".")});
        // A refusal leaves the window open for a correction, so it has to be cancelled here.
        EXPECT_TRUE(f.isVisible());
        QTest::mouseClick(f.BtnCancel(), Qt::LeftButton);
    });
    form_->Item(QStringLiteral("NRecalcEsn"))->trigger();
    EXPECT_EQ(driver.Runs(), 1);
    // Nothing ran; the year typed is kept for everybody.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpZdn WHERE NuCode=100")), QStringLiteral("0"));
    EXPECT_EQ(ini_->ReadInteger(QStringLiteral("Общая"), QStringLiteral("ZpGodEsnClose"), 0), 2023);
}

TEST_F(UtilityWindows, the_tax_recalculation_recarries_the_places_accumulators_then_runs_the_stored_text)
{
    SetClosedYear(2023);
    // An organisation of several branches: branch 1 is not its head.
    db_.Connection().Exec(QStringLiteral("INSERT INTO RkcRegion (Code, Name) VALUES (2, 'Второй')"));
    // The text logs the values put into it: <#COU> is the branch, the two months bound the range
    // and <#EmpWhere> adds the condition on employees. All three employees have a tax result in
    // January, so the condition alone decides who appears in the log.
    StoreSql(-1, QStringLiteral(
                     "INSERT INTO UtilLog (Txt) SELECT 'RUZ <#COU>: ' || string_agg(DISTINCT Emp.KeyEmp::text, ',')"
                     " FROM ZpEmp Emp JOIN ZpRez Rez ON Rez.EmpCode=Emp.KeyEmp"
                     " WHERE Rez.NuCode=1200 AND Rez.CalcMY BETWEEN <#MinMY> AND <#MaxMY> <#EmpWhere>"));
    ModalDriver driver([this](QDialog& d) {
        auto& f = dynamic_cast<TFormRecalcEsn&>(d);
        // Only the head branch edits the branch and the closed year.
        EXPECT_FALSE(f.EReg()->isEnabled());
        EXPECT_FALSE(f.EZpGodEsnClose()->isEnabled());
        EXPECT_EQ(f.EZpGodEsnClose()->text(), QStringLiteral("2023"));
        // No message and a closed window together mean that the run succeeded.
        EXPECT_TRUE(Execute(f).isEmpty()) << dialogs_.MessageTexts().join(u'|').toStdString();
        EXPECT_FALSE(f.isVisible());
    });
    form_->Item(QStringLiteral("NRecalcEsn"))->trigger();
    // Branch 1, and employees 1 and 2 of place 1; employee 3 is kept out by his place.
    EXPECT_EQ(Log(), QStringLiteral("RUZ 1: 1,2"));
    // January's sums went on month by month into April, for place 1 only.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(EmpCode || ':' || pSum, ',' ORDER BY EmpCode) FROM ZpZdn"
                                    " WHERE NuCode=100 AND CalcMY='2024-04-01'")),
              QStringLiteral("1:10,2:10"));

    // An administrator recalculates one employee, the place aside.
    ASSERT_TRUE(TFormStoredSql::IsAdmin());
    // Removes the traces of the first run, so that the checks below see the second one alone.
    db_.Connection().Exec(QStringLiteral("DELETE FROM UtilLog; DELETE FROM ZpZdn WHERE NuCode=100"));
    // The same driver goes on with a new scenario for the next opening.
    driver.SetDrive([this](QDialog& d) {
        auto& f = dynamic_cast<TFormRecalcEsn&>(d);
        ASSERT_TRUE(f.EEmp()->isVisibleTo(&f));
        // The point lies near the corner, over the box itself: a check box answers to clicks on
        // its box and caption, and the middle of a wide one may be beside both.
        QTest::mouseClick(f.CbByPlace(), Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_FALSE(f.ByPlace());
        ModalDriver::Retype(f.EEmp(), QStringLiteral("2"));
        // Leaving the field looks up the employee, after which the label shows the name.
        ModalDriver::Key(Qt::Key_Tab);
        EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("lEmpName"))->text(), QStringLiteral("Белова О.Ю."));
        EXPECT_TRUE(Execute(f).isEmpty());
    });
    form_->Item(QStringLiteral("NRecalcEsn"))->trigger();
    // The place no longer counts and the condition names employee 2 alone, in the text as well as
    // in the accumulators carried on below.
    EXPECT_EQ(Log(), QStringLiteral("RUZ 1: 2"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(EmpCode || ':' || pSum, ',' ORDER BY EmpCode) FROM ZpZdn"
                                    " WHERE NuCode=100 AND CalcMY='2024-04-01'")),
              QStringLiteral("2:10"));
}

// A database of one accounting centre has no head branch above it: its
// clerk keeps the closed year, or no month of it could ever move on.
TEST_F(UtilityWindows, the_clerk_of_the_one_accounting_centre_keeps_the_closed_year)
{
    // The condition this test rests on: the sole region is the current branch. A second row in
    // RkcRegion would lock the field, as in the test above.
    ASSERT_EQ(Scalar(QStringLiteral("SELECT string_agg(Code::text, ',') FROM RkcRegion")), QString::number(CurCou()));
    ModalDriver driver([this](QDialog& d) {
        auto& f = dynamic_cast<TFormRecalcEsn&>(d);
        EXPECT_TRUE(f.EZpGodEsnClose()->isEnabled());
        ModalDriver::Retype(f.EZpGodEsnClose(), QStringLiteral("2023"));
        // The year was accepted, so what is refused is the missing text and nothing before it.
        EXPECT_EQ(Execute(f), QStringList{QStringLiteral("Нет запроса\r\nЗапрос пересчета задает администратор в этом"
                                                         " окне: \"Утилиты\" > \"Редактировать SQL\".")});
        QTest::mouseClick(f.BtnCancel(), Qt::LeftButton);
    });
    form_->Item(QStringLiteral("NRecalcEsn"))->trigger();
    EXPECT_EQ(driver.Runs(), 1);
    // The year is kept although the run was refused and the window cancelled.
    EXPECT_EQ(ini_->ReadInteger(QStringLiteral("Общая"), QStringLiteral("ZpGodEsnClose"), 0), 2023);
}

TEST_F(UtilityWindows, the_administrator_edits_the_stored_text_in_the_console_and_sees_it_expanded)
{
    StoreSql(-2, QStringLiteral("SELECT 1"));
    QString shown;
    // One function plays three windows that open inside each other: the form, the console it opens
    // for editing and the window with the expanded text. It is entered again while the outer call
    // waits, so it first finds out which window it was given.
    ModalDriver driver([&](QDialog& d) {
        if (auto* console = qobject_cast<TFormStoredSqlConsole*>(&d)) {
            EXPECT_EQ(console->eSql()->toPlainText(), QStringLiteral("SELECT 1"));
            EXPECT_EQ(console->eSql()->toolTip(), QStringLiteral("Параметры: <#MinMY>, <#MaxMY>"));
            console->eSql()->setFocus();
            // Ctrl+End puts the cursor behind the stored text, so the typing extends it.
            QTest::keyClick(console->eSql(), Qt::Key_End, Qt::ControlModifier);
            ModalDriver::Type(QStringLiteral(" WHERE <#MinMY> = <#MaxMY>"));
            // Cancel keeps the console open with the edit; No drops it.
            dialogs_.AnswerMessage(mrCancel);
            console->close();
            EXPECT_TRUE(console->isVisible());
            EXPECT_EQ(dialogs_.Calls().last().text, QStringLiteral("Запрос изменился! Сохранить?"));
            EXPECT_EQ(dialogs_.Calls().last().caption, QStringLiteral("Пересчет Основного дохода"));
            // Yes saves the text and lets the console close.
            dialogs_.AnswerMessage(mrYes);
            console->close();
            EXPECT_FALSE(console->isVisible());
            return;
        }
        if (auto* console = qobject_cast<TformSqlExec*>(&d)) {
            // The expanded text is just read; rejecting the window leaves it unexecuted.
            shown = console->eSql()->toPlainText();
            console->reject();
            return;
        }
        auto& f = dynamic_cast<TFormRecalcOsnDox&>(d);
        EXPECT_TRUE(f.MenuBar()->isVisibleTo(&f));
        f.EditSqlItem()->trigger();
        // The form has the edited text at once, without being opened anew.
        EXPECT_EQ(f.SqlBody(), QStringLiteral("SELECT 1 WHERE <#MinMY> = <#MaxMY>"));
        f.ShowSqlItem()->trigger();
        QTest::mouseClick(f.BtnCancel(), Qt::LeftButton);
    });
    form_->Item(QStringLiteral("NRecalcOsnDox"))->trigger();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Body FROM ZpFrms WHERE NuCode=-2")),
              QStringLiteral("SELECT 1 WHERE <#MinMY> = <#MaxMY>"));
    // The existing row was changed; a second one under the same code would be found here.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpFrms WHERE NuCode=-2")), QStringLiteral("1"));
    // The text with the window's months in place.
    EXPECT_EQ(shown, QStringLiteral("SELECT 1 WHERE '03/01/2024' = '03/01/2024'"));
}

TEST_F(UtilityWindows, the_main_income_recalculation_runs_its_text_over_the_months_and_without_one_only_shows)
{
    // A user who may not write the text finds none: the window only shows.
    CurDatabase()->IsAdmin = false;
    ModalDriver driver([](QDialog& d) {
        auto& f = dynamic_cast<TFormRecalcOsnDox&>(d);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Пересчет Основного дохода (Нет SQL)"));
        // Without a text there is nothing to run, and a user who is no administrator gets no menu
        // to write one.
        EXPECT_FALSE(f.BtnOk()->isEnabled());
        EXPECT_FALSE(f.MenuBar()->isVisibleTo(&f));
        QTest::mouseClick(f.BtnCancel(), Qt::LeftButton);
    });
    form_->Item(QStringLiteral("NRecalcOsnDox"))->trigger();
    EXPECT_EQ(driver.Runs(), 1);

    // Covers three rules of the expansion: names are found in any case, as <#minmy> shows, an
    // unknown name such as <#Other> becomes empty, and a line with GO parts the text into
    // statements that are run in turn.
    StoreSql(-2, QStringLiteral("INSERT INTO UtilLog (Txt) VALUES (<#minmy> || '..' || <#MaxMY> || '<#Other>')\nGO\n"
                                "INSERT INTO UtilLog (Txt) VALUES ('второй')"));
    driver.SetDrive([this](QDialog& d) {
        auto& f = dynamic_cast<TFormRecalcOsnDox&>(d);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Пересчет Основного дохода"));
        // From January: the month list starts with an empty entry.
        f.EMinMY()->MonthEdit()->setFocus();
        QTest::keyClick(f.EMinMY()->MonthEdit(), Qt::Key_Home);
        QTest::keyClick(f.EMinMY()->MonthEdit(), Qt::Key_Down);
        EXPECT_EQ(Month(f.EMinMY()), QStringLiteral("2024-01"));
        EXPECT_TRUE(Execute(f).isEmpty()) << dialogs_.MessageTexts().join(u'|').toStdString();
        EXPECT_FALSE(f.isVisible());
    });
    form_->Item(QStringLiteral("NRecalcOsnDox"))->trigger();
    // The flag belongs to the current database object and not to the window, so it is set back by
    // hand.
    CurDatabase()->IsAdmin = true;
    // The first statement gives both months with nothing after them, the second its own word, in
    // that order.
    EXPECT_EQ(Log(), QStringLiteral("01/01/2024..03/01/2024 | второй"));
}

TEST_F(UtilityWindows, the_check_of_unclosed_calculations_stores_its_default_text_and_lists_each_calculation)
{
    // Makes sure that no text is there, so the one found at the end was stored by the utility
    // itself, and that for a user who is no administrator.
    ASSERT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpFrms WHERE NuCode=-3")), QStringLiteral("0"));
    CurDatabase()->IsAdmin = false;
    QStringList report;
    QString reportTitle;
    ModalDriver driver([&](QDialog& d) {
        // The report opens while the form is still executing, so it comes to the same function and
        // must be told apart by its name before the cast below.
        if (d.objectName() == QLatin1String("FormRowsReport")) {
            reportTitle = d.windowTitle();
            report = ReportRows(d);
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("BtnClose")), Qt::LeftButton);
            return;
        }
        auto& f = dynamic_cast<TFormChkClc&>(d);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Проверка незакрытых расчетов"));
        EXPECT_EQ(Month(f.EMY()), QStringLiteral("2024-03"));
        EXPECT_EQ(f.EPlace()->currentText(), QStringLiteral("Главная касса"));
        EXPECT_TRUE(Execute(f).isEmpty()) << dialogs_.MessageTexts().join(u'|').toStdString();
        EXPECT_FALSE(f.isVisible());
    });
    form_->Item(QStringLiteral("nChkClc"))->trigger();
    CurDatabase()->IsAdmin = true;
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Body FROM ZpFrms WHERE NuCode=-3")), CheckCalcsDefaultSql());
    EXPECT_EQ(reportTitle, QStringLiteral("Список расчетов"));
    // Each calculation gets one row: number 2 has a task of employee 2 and no closing mark, number
    // 1 was closed by sheet 5.
    EXPECT_EQ(report, (QStringList{QStringLiteral("Дополнительный/не закрыт"), QStringLiteral("Основной/закрыт")}));
}

TEST_F(UtilityWindows, the_move_to_the_next_month_asks_the_tax_recalculation_and_goes_on_only_after_it)
{
    // Closes the one calculation the fixture leaves open, so that the tax recalculation is the
    // only obstacle to the move.
    db_.Connection().Exec(QStringLiteral("INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES"
                                         " (2, '2024-03-01', 2, 6)"));
    SetClosedYear(2023);
    StoreSql(-1, QStringLiteral("INSERT INTO UtilLog (Txt) SELECT string_agg(Emp.KeyEmp::text, ',' ORDER BY Emp.KeyEmp)"
                                " FROM ZpEmp Emp WHERE <#MinMY> <= <#MaxMY>"));
    QStringList reports;
    // Chooses how the tax window is left: cancelled on the first move, run on the second.
    bool run = false;
    ModalDriver driver([&](QDialog& d) {
        if (d.objectName() == QLatin1String("FormRowsReport")) {
            reports << d.windowTitle() + u':' + ReportRows(d).join(u',');
            d.reject();
            return;
        }
        auto& f = dynamic_cast<TFormRecalcEsn&>(d);
        EXPECT_TRUE(f.CbByPlace()->isChecked());
        if (run)
            QTest::mouseClick(f.BtnOk(), Qt::LeftButton);
        else
            QTest::mouseClick(f.BtnCancel(), Qt::LeftButton);
    });
    // Prepares a Yes for the question asked first, triggers the move and returns the messages
    // after that question, which mid(1) cuts off.
    const auto move = [this] {
        dialogs_.Clear();
        dialogs_.AnswerMessage(mrYes);
        form_->Item(QStringLiteral("nNewPeriod"))->trigger();
        return dialogs_.MessageTexts().mid(1);
    };
    // Left without the recalculation, the month stays; every calculation is
    // closed, so the clerk is told what is missing, not shown an empty list
    // of unclosed calculations.
    EXPECT_EQ(move(), QStringList{QStringLiteral("Операция недопустима.\nПересчет ЕСН не выполнен.")});
    EXPECT_EQ(reports, QStringList());
    // The current month of place 1 is unchanged, and the empty log shows that the text did not run
    // either.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT to_char(CalcMY, 'YYYY-MM') FROM ZpPlace WHERE KeyPlc=1")),
              QStringLiteral("2024-03"));
    EXPECT_EQ(Log(), QString());

    run = true;
    EXPECT_EQ(move(), QStringList{QStringLiteral("Операция выполнена успешно.")});
    // Preset to the current place.
    EXPECT_EQ(Log(), QStringLiteral("1,2"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT to_char(CalcMY, 'YYYY-MM') FROM ZpPlace WHERE KeyPlc=1")),
              QStringLiteral("2024-04"));
    // One tax window for each of the two moves, and no report beside them.
    EXPECT_EQ(driver.Runs(), 2);
}

TEST_F(UtilityWindows, an_unclosed_calculation_is_listed_by_employee_and_calculation)
{
    QStringList reports;
    // Whatever window opens is noted with its title and rows, so the single entry expected below
    // also shows that the tax recalculation was not offered.
    ModalDriver driver([&](QDialog& d) {
        reports << d.windowTitle() + u':' + ReportRows(d).join(u',');
        d.reject();
    });
    dialogs_.AnswerMessage(mrYes);
    form_->Item(QStringLiteral("nNewPeriod"))->trigger();
    // The fixture's task of employee 2 in calculation 2 has no closing mark, while calculation 1
    // of employee 1 is closed and is not listed.
    EXPECT_EQ(reports, QStringList{QStringLiteral("Список незакрытых расчетов:Белова О.Ю./Дополнительный")});
}

TEST_F(UtilityWindows, the_default_months_are_typed_as_numbers_and_only_with_the_right_to_set_up_calculations)
{
    ASSERT_TRUE(form_->Item(QStringLiteral("NZpDef"))->isVisible());
    // The rights are shared between tests, so the old value is kept and set back at the end.
    const bool right = ZpRights().GetCalcSettings();
    ZpRights().SetValue(TZpRights::CalcSettings, true);
    ModalDriver driver([this](QDialog& d) {
        auto& f = dynamic_cast<TFormZpDef&>(d);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Значения по умолчанию"));
        // Nothing is stored yet, so both fields show the default of 12.
        EXPECT_EQ(f.EBolMonthCnt()->text(), QStringLiteral("12"));
        EXPECT_EQ(f.EOtpMonthCnt()->text(), QStringLiteral("12"));
        // Letters count as 0.
        ModalDriver::Retype(f.EBolMonthCnt(), QStringLiteral("abc"));
        // The spaces around the number are dropped, and 6 is stored.
        ModalDriver::Retype(f.EOtpMonthCnt(), QStringLiteral(" 6 "));
        QTest::mouseClick(f.BtnOk(), Qt::LeftButton);
        EXPECT_FALSE(f.isVisible());
    });
    form_->Item(QStringLiteral("NZpDef"))->trigger();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Name || '=' || Value, ',' ORDER BY Name) FROM ZpIniFile"
                                    " WHERE Section='CalcOtherCfg'")),
              QStringLiteral("BolMonthCnt=0,OtpMonthCnt=6"));
    // The section the program reads gives the new value at once, without a restart.
    EXPECT_EQ(GetZpRepSection()->GetOtpMonthCnt(), 6);

    // Without the right the values are only seen.
    ZpRights().SetValue(TZpRights::CalcSettings, false);
    driver.SetDrive([](QDialog& d) {
        auto& f = dynamic_cast<TFormZpDef&>(d);
        EXPECT_EQ(f.EOtpMonthCnt()->text(), QStringLiteral("6"));
        // The values can be read but not changed, and with no OK button the window is left by
        // Cancel.
        EXPECT_TRUE(f.EOtpMonthCnt()->isReadOnly());
        EXPECT_FALSE(f.BtnOk()->isVisible());
        QTest::mouseClick(f.BtnCancel(), Qt::LeftButton);
    });
    form_->Item(QStringLiteral("NZpDef"))->trigger();
    ZpRights().SetValue(TZpRights::CalcSettings, right);
}

TEST_F(UtilityWindows, the_default_months_of_two_users_do_not_overwrite_each_other_unseen)
{
    const bool right = ZpRights().GetCalcSettings();
    ZpRights().SetValue(TZpRights::CalcSettings, true);
    // The other user's changes are written straight to the table while the window is open, that is
    // after it has read its own values.
    ModalDriver driver([this](QDialog& d) {
        auto& f = dynamic_cast<TFormZpDef&>(d);
        // Meanwhile another user sets the vacation months to 9 and then the
        // sick-pay months to 3.
        db_.Connection().Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value) VALUES"
                                             " ('CalcOtherCfg', 'OtpMonthCnt', '9')"));
        // The window was opened on 12, and meanwhile 9 was stored. The user's 6 would replace a
        // value he has not seen, so the save is refused and names it.
        ModalDriver::Retype(f.EOtpMonthCnt(), QStringLiteral("6"));
        dialogs_.Clear();
        QTest::mouseClick(f.BtnOk(), Qt::LeftButton);
        EXPECT_EQ(dialogs_.MessageTexts(),
                  QStringList{QStringLiteral("\"Количество месяцев для расчета отпускных\" изменено другим "
                                             "пользователем: 9. Изменения не сохранены.")});
        EXPECT_TRUE(f.isVisible());
        // The field now shows the stored 9 instead of the typed 6, so the next save starts from a
        // value the user has seen.
        EXPECT_EQ(f.EOtpMonthCnt()->text(), QStringLiteral("9"));
        // The sick-pay months change behind the window too, but the user leaves that field alone.
        // The save writes just what he changed, so it passes.
        db_.Connection().Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value) VALUES"
                                             " ('CalcOtherCfg', 'BolMonthCnt', '3')"));
        // The user now changes the vacation months only.
        ModalDriver::Retype(f.EOtpMonthCnt(), QStringLiteral("10"));
        QTest::mouseClick(f.BtnOk(), Qt::LeftButton);
        EXPECT_FALSE(f.isVisible());
    });
    form_->Item(QStringLiteral("NZpDef"))->trigger();
    ZpRights().SetValue(TZpRights::CalcSettings, right);
    // The 3 of the other user has survived beside the 10 typed here; writing both fields would
    // have put the old 12 over it.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Name || '=' || Value, ',' ORDER BY Name) FROM ZpIniFile"
                                    " WHERE Section='CalcOtherCfg'")),
              QStringLiteral("BolMonthCnt=3,OtpMonthCnt=10"));
}

TEST_F(UtilityWindows, an_administrators_text_saved_meanwhile_by_another_is_not_overwritten_unseen)
{
    StoreSql(-2, QStringLiteral("SELECT 1"));
    // Plays the form and the console it opens. The other administrator's change falls between the
    // loading of the text and its saving.
    ModalDriver driver([&](QDialog& d) {
        if (auto* console = qobject_cast<TFormStoredSqlConsole*>(&d)) {
            // Another administrator stores his text while this one edits.
            db_.Connection().Exec(QStringLiteral("UPDATE ZpFrms SET Body='SELECT 2' WHERE NuCode=-2"));
            console->eSql()->setFocus();
            QTest::keyClick(console->eSql(), Qt::Key_End, Qt::ControlModifier);
            ModalDriver::Type(QStringLiteral(" + 1"));
            // Clears earlier messages, so that the question about saving is number 0 in the list
            // and the refusal number 1.
            dialogs_.Clear();
            dialogs_.AnswerMessage(mrYes);
            console->close();
            EXPECT_TRUE(console->isVisible());
            EXPECT_EQ(dialogs_.MessageTexts().value(1),
                      QStringLiteral("Текст запроса изменен другим пользователем. Изменения не сохранены."));
            // Yes was answered, yet the other text stands in the table and the console keeps the
            // user's own.
            EXPECT_EQ(Scalar(QStringLiteral("SELECT Body FROM ZpFrms WHERE NuCode=-2")), QStringLiteral("SELECT 2"));
            // Seen, the user may still replace it.
            dialogs_.AnswerMessage(mrYes);
            // The second Yes comes after the warning and is taken as a decision to replace the
            // text, so the console saves and closes.
            console->close();
            EXPECT_FALSE(console->isVisible());
            return;
        }
        auto& f = dynamic_cast<TFormRecalcOsnDox&>(d);
        f.EditSqlItem()->trigger();
        QTest::mouseClick(f.BtnCancel(), Qt::LeftButton);
    });
    form_->Item(QStringLiteral("NRecalcOsnDox"))->trigger();
    // "SELECT 1" was loaded and " + 1" typed behind it; nothing of the other administrator's
    // "SELECT 2" is mixed in.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Body FROM ZpFrms WHERE NuCode=-2")), QStringLiteral("SELECT 1 + 1"));
}
