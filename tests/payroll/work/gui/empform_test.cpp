/*
 * Plays a clerk's work on one employee card and checks the messages it raises and the rows it
 * leaves in the database. Open reads employee 1 into rec, hands rec to a new card and shows it in
 * the wanted mode; the tests then type and click in its editors. The answer to a message is queued
 * in dialogs before the click that raises it, and the texts are read back through Messages. The
 * current place and month, the branch, the rights and the last page are shared by the whole
 * program, so TearDown puts them back or resets them.
 */
#include "payroll/work/gui/empform.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldmemoedit.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/records/fldrec.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "payroll/calc/gui/formcalc.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zprights.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/gui/empnotes.h"
#include "payroll/work/gui/formchgemp.h"
#include "payroll/work/gui/gridempbase.h"
#include "payroll/work/gui/gridemprec.h"
#include "payroll/work/gui/gridempres.h"
#include "tests/payroll/calc/calculatorfixture.h"
#include "tests/support/docholder.h"
#include "tests/support/typetext.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// Employee 1 (person 100 of the employees book), place 1 of branch 5, in
// subdivision 10 since 2020, with a tax card of 2024; the calculation month
// is March 2024. Calculation 1 has a salary task for employee 2.
class EmpFormTest : public CalculatorFixture {
protected:
    void SetUp() override
    {
        CalculatorFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings.get());
        // The tax card points both at person 100 (MainCode) and at employee 1 (EmpCode). That link
        // is what the transfer, the deletion and the change of the person's data find later.
        admin.ExecBatch(QStringLiteral(
            "UPDATE ZpPlace SET Shifr='01', Name='Больница', Reg=5 WHERE KeyPlc=1;"
            "INSERT INTO ZpCalcs (ID, Shifr, Name) VALUES (1, '1', 'Основной'), (2, '2', 'Аванс');"
            "INSERT INTO Employee (keyemp, tabnum, family, Name, Patronymic, SbdCode) VALUES"
            " (100, '11', 'Иванов', 'Иван', 'Иванович', 10);"
            "INSERT INTO ZpEmp (KeyEmp, MainSpr, MainCode, TabNum, Fio, Sex, Place, Podr, Kat, Clndr, BegDate) VALUES"
            " (1, 3, 100, '11', 'Иванов Иван Иванович', 'М', 1, 10, 5, 1, DATE '2020-01-01');"
            "INSERT INTO IncCards (iYear, MainSpr, MainCode, EmpCode, iFamily) VALUES (2024, 3, 100, 1, 'Иванов');"
            "INSERT INTO subdivision (keysbd, shifr, name, path) VALUES (10, '10', 'Хирургия', '\\')"));
        // The state is copied before the assignments below change it; TearDown writes these copies
        // back for the next test.
        saved = ZpCurrent();
        savedCou = CurCou();
        ZpCurrent().CurPlaceCode = 1;
        ZpCurrent().CurCalcMY = March;
        SetCurCou(5);
        // The rights start from their defaults with just the right to run calculations added. A
        // test that needs another right sets it before opening its card.
        ZpRights() = TZpRights();
        ZpRights().SetValue(TZpRights::CalcRun, true);
    }
    void TearDown() override
    {
        // hide() sends no close event, so a card that refuses to close can still be taken down.
        // The card goes before rec, because InitCard was given a plain pointer to that record.
        if (card)
            card->hide();
        card.reset();
        rec.reset();
        // A runner set by a test captures that test's local variables by reference, so it must not
        // stay for a later dialog.
        SetModalRunner(nullptr);
        FreeCalcForm();
        ZpRights() = TZpRights();
        // The last page is static and would otherwise carry over into the card of the next test.
        TEmpForm::LastPage() = -1;
        ZpCurrent() = saved;
        SetCurCou(savedCou);
        SetUserSettings(nullptr);
        settings.reset();
        CalculatorFixture::TearDown();
    }
    TEmpForm* Open(int mode, int key = 1)
    {
        // Replacing rec destroys the record an earlier card was given. A test that opens a second
        // card therefore resets the first one before calling this again.
        rec = std::make_unique<TZpEmpRec>(GetCurDatabaseName());
        // EXPECT is used because ASSERT does not compile in a function that returns a value.
        EXPECT_TRUE(rec->ReadByKey(key));
        card = std::make_unique<TEmpForm>();
        card->InitCard(mode, rec.get());
        card->show();
        QApplication::processEvents();
        return card.get();
    }
    template <typename T>
    T* Find(const char* name)
    {
        // A missing child is reported here and null is still returned, so a caller that
        // dereferences the result at once stops there.
        T* w = card->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void TypeInto(QWidget* edit, const QString& text)
    {
        // Ctrl+A and Delete empty the editor first, so an empty text leaves it cleared. The keys
        // pass through the editor's own handlers, as they do for a user.
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        TypeText(edit, text);
    }
    void ClickOk()
    {
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
        QApplication::processEvents();
    }
    QStringList Messages() const
    {
        // The texts come in the order of the calls and pile up until dialogs.Clear(), which is why
        // most checks look at the last one.
        QStringList out;
        for (const DialogCall& call : dialogs.Calls())
            out << call.text;
        return out;
    }
    QString Value(const QString& sql) { return admin.Exec(sql).TextAt(0, 0); }

    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> settings;
    std::unique_ptr<TZpEmpRec> rec;
    std::unique_ptr<TEmpForm> card;
    TZpCurrentState saved;
    int savedCou = 0;
};

} // namespace

TEST_F(EmpFormTest, a_transfer_is_refused_until_a_value_changes_within_the_calculation_month)
{
    TEmpForm* form = Open(kOpTransfer);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Карточка работника (Перевод)"));
    EXPECT_EQ(form->BtnOk()->text(), QStringLiteral("Перевести"));
    EXPECT_TRUE(Find<QWidget>("PanelDateMove")->isVisible());
    EXPECT_EQ(form->EDateMove()->Date(), Today());

    // The transfer date alone does not count as a changed value: with nothing else edited, the
    // card asks for a change.
    TypeInto(form->EDateMove(), QStringLiteral("05.03.2024"));
    ClickOk();
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_EQ(Messages().last(), QStringLiteral("Для перевода необходимо изменить какой-нибудь параметр"));

    // The new end date gets past the first refusal. The date 05.03.2023 has the right month number
    // but the wrong year, so the check has to compare the year as well.
    TypeInto(Find<TDateEdit>("eEndDate"), QStringLiteral("31.03.2024"));
    TypeInto(form->EDateMove(), QStringLiteral("05.03.2023"));
    ClickOk();
    EXPECT_EQ(Messages().last(), QStringLiteral("Перевод возможен только в текущем расчетном периоде"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Value(QStringLiteral("SELECT count(*) FROM ZpEmpMove")), QStringLiteral("0"));
}

TEST_F(EmpFormTest, a_transfer_before_the_last_one_is_refused)
{
    // The earlier transfer is on 20 March and the new one on 19 March. Both lie in the calculation
    // month, so the order of the dates is what refuses it, and the count stays at 1.
    admin.Exec(QStringLiteral("INSERT INTO ZpEmpMove (KeyEmp, DateMove) VALUES (1, DATE '2024-03-20')"));
    TEmpForm* form = Open(kOpTransfer);
    TypeInto(Find<TDateEdit>("eEndDate"), QStringLiteral("31.03.2024"));
    TypeInto(form->EDateMove(), QStringLiteral("19.03.2024"));
    ClickOk();
    EXPECT_EQ(Messages().last(), QStringLiteral("Дата перевода не должна быть меньше дат предыдущих переводов"));
    EXPECT_EQ(Value(QStringLiteral("SELECT count(*) FROM ZpEmpMove")), QStringLiteral("1"));
}

TEST_F(EmpFormTest, a_transfer_with_a_new_start_date_writes_the_history_and_offers_the_tax_card)
{
    TEmpForm* form = Open(kOpTransfer);
    TypeInto(Find<TDateEdit>("eBegDate"), QStringLiteral("01.02.2021"));
    TypeInto(form->EDateMove(), QStringLiteral("05.03.2024"));
    // The answer has to wait in the queue before the click, since the question comes up while OK
    // is being handled.
    dialogs.AnswerMessage(mrYes);
    ClickOk();
    ASSERT_FALSE(Messages().isEmpty());
    EXPECT_EQ(Messages().last(), QStringLiteral("Изменилась дата поступления. Обновить налоговую карточку?"));
    EXPECT_EQ(dialogs.Calls().last().caption, QStringLiteral("Перевод работника"));
    EXPECT_FALSE(form->isVisible());
    // The history row keeps the start date from before the transfer, 2020-01-01, beside the date
    // of the move. With a count of 1, both max() values come from that same row.
    EXPECT_EQ(Value(QStringLiteral("SELECT count(*) || '/' || max(BegDate) || '/' || max(DateMove) FROM ZpEmpMove")),
              QStringLiteral("1/2020-01-01/2024-03-05"));
    EXPECT_EQ(Value(QStringLiteral("SELECT BegDate FROM ZpEmp WHERE KeyEmp=1")), QStringLiteral("2021-02-01"));
    // The tax card follows because the question was answered with yes.
    EXPECT_EQ(Value(QStringLiteral("SELECT BegDate FROM IncCards")), QStringLiteral("2021-02-01"));
}

TEST_F(EmpFormTest, deletion_names_what_refers_to_the_card_and_keeps_it)
{
    // This task and the tax card from SetUp are two separate obstacles. The refusal must list both
    // in one message, not stop at the first.
    AddTask({.emp = 1, .code = 100, .pSum = 100});
    TEmpForm* form = Open(kOpDelete);
    ClickOk();
    ASSERT_FALSE(Messages().isEmpty());
    EXPECT_EQ(Messages().last(), QStringLiteral("Удаление невозможно: \r\nЕсть ссылки на задания\r\n"
                                                "Есть ссылки на налоговую карточку"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Value(QStringLiteral("SELECT count(*) FROM ZpEmp WHERE KeyEmp=1")), QStringLiteral("1"));
}

TEST_F(EmpFormTest, calculate_without_tasks_says_so_and_saves_nothing)
{
    TEmpForm* form = Open(kOpChange);
    // The record now holds a value the database does not. If the button saved before looking for
    // tasks, 777 would turn up in ZpEmp; COALESCE turns the NULL expected there into an empty
    // text.
    rec->FieldByName(QStringLiteral("PersNum"))->SetAsString(QStringLiteral("777"));
    QTest::mouseClick(form->BtnCalc(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_EQ(Messages().first(), QStringLiteral("Нет заданий для расчета!"));
    EXPECT_EQ(Value(QStringLiteral("SELECT COALESCE(PersNum, '') FROM ZpEmp WHERE KeyEmp=1")), QString());
    EXPECT_FALSE(form->Posted());
}

TEST_F(EmpFormTest, calculate_offers_open_calculations_with_tasks_and_runs_the_chosen_one)
{
    // Calculation 3 is a child of 1, and calculation 4 is closed for this employee by sheet 12.
    // Calculation 2 gets no task, so of the four the menu should offer just number 1.
    admin.ExecBatch(
        QStringLiteral("INSERT INTO ZpCalcs (ID, Shifr, Name) VALUES (3, '3', 'Дочерний'), (4, '4', 'Закрытый');"
                       "INSERT INTO TblToTbl (SrcTbl, SrcId, DstTbl, DstId) VALUES ('ZpCalcs', 1, 'ZpCalcs', 3);"
                       "INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES (1, '2024-03-01', 4, 12)"));
    for (int clc : {1, 3, 4})
        AddTask({.emp = 1, .code = 100, .clc = clc, .pSum = 1000});
    TZpCalculator& calc = GetCalculator();
    calc.CalcMonth = March;
    calc.Place = 1;
    calc.Workers = 1;
    // The run window is modal: it is closed once its run has finished.
    QTimer closer;
    // The timer fires inside the event loop of the modal window, where the test's own code is
    // waiting. RunsFinished() > 0 keeps it from closing a window whose run has not begun yet.
    closer.setInterval(50);
    QObject::connect(&closer, &QTimer::timeout, [] {
        TFormCalc& run = EnsureCalcForm();
        if (run.isVisible() && !run.Running() && run.RunsFinished() > 0)
            run.close();
    });
    closer.start();
    TEmpForm* form = Open(kOpChange);
    form->BuildCalcMenu();
    ASSERT_EQ(form->CalcMenu()->actions().size(), 1);
    QAction* item = form->CalcMenu()->actions().first();
    EXPECT_EQ(item->text(), QStringLiteral("Основной"));
    item->trigger();
    QApplication::processEvents();
    // From the task of 1000 the run gives 130, which is 13 percent of it, and 870, which is 1000 -
    // 130. The listing is printed on failure, to show what the run reported.
    EXPECT_EQ(Results(1),
              (QStringList{QStringLiteral("100=1000.00"), QStringLiteral("200=130.00"), QStringLiteral("300=870.00")}))
        << EnsureCalcForm().ListingText().toStdString();
    // The child calculation has a task of its own for 1000, yet choosing its parent does not
    // calculate it.
    EXPECT_TRUE(Results(1, 3).isEmpty());
    // The choice is back at -1 after the run, so it does not linger on the card.
    EXPECT_EQ(form->ChosenCalc(), -1);
}

TEST_F(EmpFormTest, the_record_page_lists_the_cards_properties)
{
    Open(kOpView);
    auto* page = card->findChild<TGridEmpRec*>();
    ASSERT_NE(page, nullptr);
    QAbstractItemModel* model = page->Grid()->model();
    // Each row becomes "name=value" from the first two columns. The checks use contains(), so
    // neither the order nor further rows matter.
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row)
        rows << model->data(model->index(row, 0)).toString() + u'=' + model->data(model->index(row, 1)).toString();
    EXPECT_TRUE(rows.contains(QStringLiteral("Подразделение=Хирургия"))) << rows.join(u'|').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("Период работы=с 01/01/2020")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Пол=Мужской")));
}

TEST_F(EmpFormTest, the_persons_data_changes_in_the_card_the_book_and_the_tax_cards)
{
    TEmpForm* form = Open(kOpChange);
    QStringList seen;
    // The runner stands in for the modal run: it shows the dialog, works it and returns its result
    // as the outcome. The cast is unchecked and relies on BtnFio opening a TFormChgEmp.
    SetModalRunner([&seen, this](QDialog& dialog) {
        auto& chg = static_cast<TFormChgEmp&>(dialog);
        chg.show();
        seen << chg.windowTitle() << chg.EFio()->text();
        // The first OK is pressed with an empty number and must leave the dialog open, recorded as
        // "1". The same dialog is then filled in properly and accepted, so seen ends with three
        // entries: title, old name and that flag.
        TypeInto(chg.ETabNum(), QString());
        QTest::mouseClick(chg.BtnOk(), Qt::LeftButton);
        seen << QString::number(chg.isVisible());
        TypeInto(chg.ETabNum(), QStringLiteral("15"));
        TypeInto(chg.EFio(), QStringLiteral("Петрова Анна Ивановна"));
        QTest::mouseClick(chg.BtnOk(), Qt::LeftButton);
        return chg.result();
    });
    QTest::mouseClick(form->BtnFio(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0], QStringLiteral("Изменение данных о работнике"));
    EXPECT_EQ(seen[1], QStringLiteral("Иванов Иван Иванович"));
    EXPECT_EQ(seen[2], QStringLiteral("1")); // an empty personnel number is refused
    EXPECT_EQ(Value(QStringLiteral("SELECT TabNum || ' ' || Fio FROM ZpEmp WHERE KeyEmp=1")),
              QStringLiteral("15 Петрова Анна Ивановна"));
    // The name typed in one line is split for the employees book: the first word goes to family,
    // the second to Name.
    EXPECT_EQ(Value(QStringLiteral("SELECT tabnum || ' ' || family || ' ' || Name FROM Employee")),
              QStringLiteral("15 Петрова Анна"));
    EXPECT_EQ(Value(QStringLiteral("SELECT iFamily || ' ' || TabNum FROM IncCards")), QStringLiteral("Петрова 15"));
    EXPECT_TRUE(form->FioLine()->text().startsWith(QStringLiteral("Таб.№: 15    Петрова Анна Ивановна")));
    EXPECT_TRUE(form->Posted());
}

TEST_F(EmpFormTest, a_card_open_for_change_refuses_a_second_program_with_its_holder)
{
    // The card is built by hand because LockEnabled has to be set before InitCard, and Open leaves
    // no room for that.
    rec = std::make_unique<TZpEmpRec>(GetCurDatabaseName());
    rec->ReadByKey(1);
    card = std::make_unique<TEmpForm>();
    card->LockEnabled = true;
    card->InitCard(kOpChange, rec.get());
    card->show();
    ASSERT_TRUE(card->LockHeld());
    // Another program asks for the card as its framework does.
    DocHolder petrov(admin, db.Params(), QStringLiteral("petrov"));
    auto otherLocks = [&petrov] {
        // The answer is joined as holder/flag. "…/1" means the card is taken and names who has it;
        // "petrov/0" means the request succeeded and petrov is now the holder.
        const PgResult r = petrov.Lock(QStringLiteral("ZpEmp"), QStringLiteral("1"), QStringLiteral("КАДР-2"));
        return r.TextAt(0, 1) + u'/' + r.TextAt(0, 0);
    };
    EXPECT_EQ(otherLocks(), a->LoginName() + QStringLiteral("/1"));
    // OK ends the work on the card and must release its lock, so the same request goes through
    // right after it.
    ClickOk();
    EXPECT_EQ(otherLocks(), QStringLiteral("petrov/0"));
}

TEST_F(EmpFormTest, a_note_added_on_the_card_belongs_to_the_employee_and_is_dated_today)
{
    TEmpForm* form = Open(kOpChange);
    form->PageControl()->setCurrentIndex(TEmpForm::PageAdd);
    QApplication::processEvents();
    auto* notes = card->findChild<TGridEmpAdd*>();
    ASSERT_NE(notes, nullptr);
    // The action is looked up on the notes page, not on the whole card, because other pages may
    // have a BtnAdd as well.
    QWidget* add = notes->ButtonBar()->widgetForAction(notes->findChild<QAction*>(QStringLiteral("BtnAdd")));
    ASSERT_TRUE(add && add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    QApplication::processEvents();
    auto* note = qobject_cast<TFormEmpAdd*>(notes->CardForm());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->ERegDate()->Date(), Today());
    note->EComm()->setFocus();
    TypeText(note->EComm(), QStringLiteral("Справка о доходах выдана"));
    QTest::keyClick(note, Qt::Key_F2);
    QApplication::processEvents();
    // The date is compared inside the database, so the boolean shows up as "true" in the joined
    // text. The leading 1 is the employee the note was tied to without being typed.
    EXPECT_EQ(Value(QStringLiteral("SELECT EmpCode || '/' || (RegDate = CURRENT_DATE) || '/' || Comm FROM ZpEmpAdd")),
              QStringLiteral("1/true/Справка о доходах выдана"));
    EXPECT_EQ(notes->Grid()->model()->rowCount(), 1);
}

// The results' page is a page of one employee's month; its result is of a
// code of the pay slip, which the page shows from the start.
TEST_F(EmpFormTest, a_period_page_shows_the_cards_month_and_moves_it)
{
    // The single result belongs to February. The page therefore shows one row for that month and
    // none after the move to March.
    admin.ExecBatch(QStringLiteral("INSERT INTO ZpNu (Code, NuType, Prz, Name) VALUES (7, 1, 256, 'Премия');"
                                   "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID) VALUES"
                                   " (1, 7, DATE '2024-02-01', DATE '2024-02-01', 10, 1)"));
    TEmpForm* form = Open(kOpChange);
    // The month is set before the page is switched to, and the page must open with it instead of
    // the calculation month.
    form->CardPeriod = D(2024, 2, 1);
    ASSERT_TRUE(form->PageControl()->isTabVisible(TEmpForm::PageRes));
    form->PageControl()->setCurrentIndex(TEmpForm::PageRes);
    QApplication::processEvents();
    auto* page = card->findChild<TGridEmpRes*>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetPeriodDate(), D(2024, 2, 1));
    EXPECT_EQ(page->Grid()->model()->rowCount(), 1);
    QAction* add = page->findChild<QAction*>(QStringLiteral("BtnAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->isEnabled());
    // The user moves the page to March: the card keeps March.
    page->PeriodEdit()->MonthEdit()->setCurrentIndex(page->PeriodEdit()->MonthEdit()->currentIndex() + 1);
    QApplication::processEvents();
    EXPECT_EQ(form->CardPeriod, D(2024, 3, 1));
    EXPECT_EQ(page->Grid()->model()->rowCount(), 0);
}

TEST_F(EmpFormTest, the_previous_month_button_moves_the_employee_back_and_the_card_waits_for_the_return)
{
    // This March result must be gone once the employee is moved back to February.
    admin.Exec(QStringLiteral("INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID) VALUES"
                              " (1, 1, DATE '2024-03-01', DATE '2024-03-01', 10, 1)"));
    Open(kOpChange);
    // Without the right to change the period the buttons are not offered.
    EXPECT_FALSE(Find<QToolButton>("BtnPriorMonth")->isVisible());
    // The right is granted after the first card was built, so a new card is opened to see its
    // effect. The old one goes first because Open replaces the record it uses.
    card.reset();
    ZpRights().SetValue(TZpRights::PeriodChange, true);
    Open(kOpChange);
    // ListCalcMY stays at March while the button takes the current month to February. With the two
    // apart, the card refuses to close below.
    card->ListCalcMY = March;
    auto* back = Find<QToolButton>("BtnPriorMonth");
    ASSERT_TRUE(back->isVisible());
    EXPECT_TRUE(Find<QToolButton>("BtnNextMonth")->isVisible());
    EXPECT_EQ(back->toolTip(), QStringLiteral("Возврат к предыдущему месяцу"));
    dialogs.AnswerMessage(mrYes);
    QTest::mouseClick(back, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(ZpCurrent().CurCalcMY, TDateTime::FromDate(2024, 2, 1));
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE EmpCode=1")), QStringLiteral("0"));
    EXPECT_TRUE(card->windowTitle().contains(QStringLiteral("Расчетный период: ")))
        << card->windowTitle().toStdString();
    // The earlier messages are dropped so that the list checked below holds just the refusal to
    // close.
    dialogs.Clear();
    card->close();
    QApplication::processEvents();
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Необходим возврат в расчетный период")});
    // The month is put back by hand, as the test does not press the button for the next month; the
    // card is then taken down with both months equal again.
    ZpCurrent().CurCalcMY = March;
}
