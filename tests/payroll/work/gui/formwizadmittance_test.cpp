/*
 * Plays the hiring wizard from the order list to the database and checks with SQL what was
 * written. A test stores its script in play, then StepByStep clicks the button; the click returns
 * only after the modal wizard has closed, so the script runs inside it, called by the driver. The
 * wizard pointer is set for that time only, and a wizard still open when the script ends is
 * rejected. Answers to message boxes are queued in dialogs_ before the key press that raises them,
 * and other dialogs are served by the handlers in nested. What follows StepByStep sees the final
 * state.
 */
#include "payroll/work/gui/formwizadmittance.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwinifile.h"
#include "payroll/work/gui/griddocs.h"
#include "payroll/work/gui/gridemp.h"
#include "payroll/work/gui/gridzdn.h"
#include "payroll/work/gui/przeditgrid.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/work/gui/wizardplay.h"
#include "tests/payroll/work/hiringdata.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QWizardPage>

namespace {

// The clerk of place 1 opens "Приказы о приеме на работу" and hires person
// 700 with "Пошаговый ввод"; the wizard is played by the test.
class WizAdmittanceTest : public HiringDataTest {
protected:
    void SetUp() override
    {
        HiringDataTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings.get());
        // Rank 40 is linked to category 21 through TblToTbl. The tests count on this link:
        // choosing the rank must replace the category typed before it.
        Exec(QStringLiteral(
            "INSERT INTO RefWithC (Code, UsrCode, Name, Shifr, Path, Type) VALUES"
            " (40, 40, 'Лейтенант', 'Л', '\\', 'RANK'), (13, 13, 'Дежурные', 'Д', '\\', 'ZPGROUPS'),"
            " (21, 21, 'Офицеры', 'О', '\\', 'KATEG');"
            "INSERT INTO TblToTbl (SrcTbl, SrcId, DstTbl, DstId) VALUES ('RefWithC', 40, 'RefWithC', 21)"));
        // Runs while a dialog is open, for the wizard as well as for dialogs opened from it, so
        // calls can nest: AddVacation inside play leads back here for its two dialogs.
        driver = std::make_unique<ModalDriver>([this](QDialog& dialog) {
            opened.append(dialog.objectName());
            if (auto* step = qobject_cast<TFormWizAdmittance*>(&dialog)) {
                wizard = step;
                // Set before play, so the script finds the roles of the fixture in place from the
                // first step on.
                wizard->Hiring().Roles = roles;
                if (play)
                    play();
            } else if (auto inner = nested.take(dialog.objectName())) {
                // take removed the handler from the hash, so it serves one opening; a second
                // opening needs it put in again. For an unknown name take gives an empty function
                // and the dialog is just closed.
                inner(dialog);
            }
            // An ASSERT that fails in play only leaves the lambda. Closing the dialog here lets
            // the click that opened it return, so the test fails instead of hanging.
            if (dialog.isVisible() && dialog.result() == 0)
                dialog.reject();
            // Only the wizard's own call clears the pointer; a nested dialog that ends must leave
            // it for the rest of the script.
            if (&dialog == wizard)
                wizard = nullptr;
        });
    }
    void TearDown() override
    {
        list.reset();
        driver.reset();
        // The settings are registered by raw pointer, so they are unregistered before the object
        // is destroyed.
        SetUserSettings(nullptr);
        settings.reset();
        HiringDataTest::TearDown();
    }
    void OpenList()
    {
        list = std::make_unique<TGridDocs>();
        list->IsChild = true;
        // Kind 1 is the hiring order: the tests find the same number in ZpDocs.Kind.
        list->SetKind(1);
        list->Execute();
        list->show();
        QApplication::processEvents();
    }
    // play must be set before this call. A failed ASSERT returns from this function only, and the
    // test then goes on to its own checks.
    void StepByStep()
    {
        QWidget* tool = list->ButtonBar()->widgetForAction(list->BtnStep());
        ASSERT_TRUE(tool && tool->isVisible());
        QTest::mouseClick(tool, Qt::LeftButton);
        QApplication::processEvents();
    }
    template <class T = QLineEdit>
    T* Find(const char* name)
    {
        // Searches all pages, so a field of another step is found as well. A wrong name fails with
        // that name and gives null, which a caller that uses the result directly does not check.
        T* w = wizard->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Type(const char* name, const QString& text) { TypeInto(wizard, name, text); }
    // Picks the line of the drop-down list with the arrow keys, as a clerk
    // does, and leaves the list with Tab.
    void Choose(const char* name, const QString& text)
    {
        auto* box = Find<QComboBox>(name);
        if (!box)
            return;
        box->setFocus();
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        // One press moves one line, and there are at most as many presses as lines, so a list that
        // ignores the keys cannot hold the loop forever.
        for (int step = box->count(); step > 0 && box->currentIndex() != index; --step)
            QTest::keyClick(box, box->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(box, Qt::Key_Tab);
        QApplication::processEvents();
    }
    void Press(QWizard::WizardButton which) { PressWizardButton(wizard, which); }
    int Step() const { return wizard->currentId(); }
    // Fills the current step as the clerk does and moves on; false when the
    // wizard stayed.
    bool FillAndNext()
    {
        // Remembered before Next is pressed: the step staying the same is the only sign of a
        // refusal the caller gets.
        const int step = Step();
        switch (step) {
        case TFormWizAdmittance::StepOrder:
            Type("eRegNum", QStringLiteral("15-л"));
            Type("eRegDate", QStringLiteral("28.02.2024"));
            Type("eBegDate", QStringLiteral("01.03.2024"));
            Type("eComm", QStringLiteral("Прием Смирнова"));
            break;
        case TFormWizAdmittance::StepEmployee: {
            auto* tabNum = Find<QComboBox>("eTabNum");
            tabNum->setFocus();
            // Leaving the field with Tab makes the wizard look the person up: 7001 brings the name
            // Смирнов Павел Олегович.
            TypeText(tabNum->lineEdit(), person);
            QTest::keyClick(tabNum->lineEdit(), Qt::Key_Tab);
            // The rank typed below replaces this 12 with 21, so 21 is what the employee's card
            // must hold in the end.
            Type("eKat", QStringLiteral("12"));
            Type("eOklad", QStringLiteral("12500"));
            Type("eRank", QStringLiteral("40"));
            break;
        }
        case TFormWizAdmittance::StepTaxCard:
            if (!status.isEmpty())
                Choose("eStatus", status);
            Type("eStNom", snils);
            Type("eDocNum", QStringLiteral("45 02 123456"));
            Type("eCity", QStringLiteral("Тверь"));
            Type("eStreet", QStringLiteral("Ленина"));
            Type("eBldNum", QStringLiteral("5"));
            break;
        case TFormWizAdmittance::StepCard:
            // The template depends on the subdivision: with 11 the wizard finds template 3, with
            // 12 template 1.
            Type("ePodr", QStringLiteral("11"));
            Type("eGrpCode", QStringLiteral("14"));
            Type("eBud", QStringLiteral("15"));
            Type("eClndr", QStringLiteral("2"));
            break;
        // The steps of characteristics and tasks are accepted as the template filled them.
        default:
            break;
        }
        Press(QWizard::NextButton);
        return Step() != step;
    }
    // Fills the steps left and answers "Да" on the last one.
    void FillToTheEndAndConfirm()
    {
        // The steps are numbered in their order, so the comparison works. Each round must move on;
        // a refused step ends the loop through the ASSERT instead of repeating it.
        while (Step() < TFormWizAdmittance::StepFinish)
            ASSERT_TRUE(FillAndNext());
        // Queued first, because the question opens and is answered while the Finish button is
        // still being handled.
        dialogs_.AnswerMessage(mrYes);
        Press(QWizard::FinishButton);
    }
    // On the tasks step: "Добавить", the vacation code 500 in "Основной"
    // to 5 March, from the day of hiring as the card proposes.
    void AddVacation()
    {
        // Both handlers are put in before the click on the button, since the two dialogs open
        // during it: first the choice of the code, then the card of the task.
        nested[QStringLiteral("FormSel")] = [](QDialog& dialog) {
            auto* codes = dialog.findChild<QComboBox*>(QStringLiteral("NUCode"));
            ASSERT_NE(codes, nullptr);
            codes->setCurrentIndex(codes->findData(500));
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
        };
        nested[QStringLiteral("FormZdn")] = [](QDialog& card) {
            auto* begin = card.findChild<QLineEdit*>(QStringLiteral("eBegDate"));
            ASSERT_NE(begin, nullptr);
            EXPECT_EQ(begin->text(), QStringLiteral("01.03.2024"));
            auto* clc = card.findChild<QComboBox*>(QStringLiteral("eClc"));
            clc->setCurrentIndex(clc->findText(QStringLiteral("Основной")));
            auto* end = card.findChild<QLineEdit*>(QStringLiteral("eEndDate"));
            ModalDriver::Retype(end, QStringLiteral("05032024"));
            // Tab takes the focus off the date, so the typed value is accepted before OK is
            // clicked.
            ModalDriver::Key(Qt::Key_Tab);
            QTest::mouseClick(card.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
        };
        TGridEmpZdn* tasks = wizard->Tasks();
        QWidget* add = tasks->ButtonBar()->widgetForAction(tasks->Button(QStringLiteral("BtnAdd")));
        ASSERT_TRUE(add && add->isEnabled());
        QTest::mouseClick(add, Qt::LeftButton);
        QApplication::processEvents();
    }
    // The codes of the tasks written for the hired person, each with
    // whether it carries the order's key.
    QString WrittenTasks()
    {
        // The highest keys stand for the newest order and the newest card of person 700. A task
        // tied to that order reads 101:true, one tied to another order 101:false.
        return Row(QStringLiteral(
            "SELECT string_agg(NuCode || ':' || (OrdCode=(SELECT max(ID) FROM ZpDocs))::text, ','"
            " ORDER BY NuCode) FROM ZpZdn WHERE EmpCode=(SELECT max(KeyEmp) FROM ZpEmp WHERE MainCode=700)"));
    }
    QString Row(const QString& sql) { return Scalar(sql); }
    int Count(const char* table, const char* where = "TRUE")
    {
        return Scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2")
                          .arg(QString::fromLatin1(table), QString::fromLatin1(where)))
            .toInt();
    }

    // Declared before the settings, so the directory with their file is removed after them.
    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> settings;
    std::unique_ptr<ModalDriver> driver;
    std::unique_ptr<TGridDocs> list;
    // Null except while play runs; checks that need the wizard belong in the script, and their
    // results are carried out in locals.
    TFormWizAdmittance* wizard = nullptr;
    // The scripts capture locals of the test by reference. That holds because StepByStep does not
    // return before the script is over.
    std::function<void()> play;
    // Dialogs opened from the wizard, by name.
    QHash<QString, std::function<void(QDialog&)>> nested;
    // Names in the order of opening; message boxes are not expected here, they go to dialogs_.
    QStringList opened;
    // The personnel number typed on the employee step. Tests change it before that step is filled.
    QString person = QStringLiteral("7001");
    // 95 is the right check number: the nine digits times 9 down to 1 give 9+8+14+12+15+12+12+8+5
    // = 95. The same number ending in 96 is therefore questioned.
    QString snils = QStringLiteral("112-233-445 95");
    // The line chosen in the tax card's "Статус"; empty: the one shown.
    QString status;
};

} // namespace

TEST_F(WizAdmittanceTest, a_clerk_hires_step_by_step_and_all_is_written_only_when_he_confirms)
{
    // A task an earlier order of this session left behind.
    TLwQuery mine(QStringLiteral("PayDb"));
    PrepareTmpZdnTable(mine);
    // Code 900 is in no template, so if it shows up among the tasks or in ZpZdn, the wizard has
    // taken over rows it did not gather itself.
    RunQueryLines(
        &mine, false,
        {QStringLiteral("INSERT INTO TmpZdnTable (EmpCode, NuCode, CalcMY) VALUES (0, 900, DATE '2024-03-01')")});
    // One more than the right check number, to raise the question on the tax card step.
    snils = QStringLiteral("112-233-445 96");
    QStringList titles;
    int przRows = -1;
    QList<int> taskCodes;
    // Starts at -1, so a script that stopped early cannot pass for the expected 0.
    int writtenBeforeFinish = -1;
    play = [&] {
        for (int id : wizard->pageIds())
            titles << wizard->page(id)->title();
        EXPECT_FALSE(wizard->button(QWizard::BackButton)->isVisible());
        // These two calls fill the order and the employee, which leaves the wizard on the tax
        // card.
        ASSERT_TRUE(FillAndNext());
        ASSERT_TRUE(FillAndNext());
        EXPECT_EQ(Find<QLineEdit>("eFio")->text(), QStringLiteral("Смирнов Павел Олегович"));
        // The rank brings its category.
        EXPECT_EQ(wizard->Emp().FieldByName(QStringLiteral("Kat"))->GetAsInteger(), 21);
        // A wrong check number is asked about; "Да" keeps the step.
        dialogs_.AnswerMessage(mrYes);
        EXPECT_FALSE(FillAndNext());
        EXPECT_EQ(Step(), TFormWizAdmittance::StepTaxCard);
        snils = QStringLiteral("112-233-445 95");
        ASSERT_TRUE(FillAndNext());
        ASSERT_TRUE(FillAndNext());
        // The template is known once the card step is left, as its fields choose it.
        EXPECT_EQ(wizard->TemplateId(), 3);
        przRows = wizard->PrzGrid()->RowCount();
        ASSERT_TRUE(FillAndNext());
        TLwDataSet* rows = wizard->Tasks()->GetDataSet();
        for (int r = 0; r < rows->RowCount(); ++r)
            taskCodes << rows->RowValue(r, rows->FieldIndex(QStringLiteral("NuCode"))).toInt();
        ASSERT_TRUE(FillAndNext());
        EXPECT_EQ(Step(), TFormWizAdmittance::StepFinish);
        // One sum is enough: an order, an employee or a tax card written too early would each make
        // it more than 0.
        writtenBeforeFinish = Count("ZpDocs") + Count("ZpEmp", "MainCode=700") + Count("IncCards", "MainCode=700");
        // "Нет" keeps the wizard open with nothing written; "Да" writes.
        dialogs_.AnswerMessage(mrNo);
        Press(QWizard::FinishButton);
        EXPECT_TRUE(wizard->isVisible());
        EXPECT_EQ(Count("ZpDocs"), 0);
        dialogs_.AnswerMessage(mrYes);
        Press(QWizard::FinishButton);
    };
    OpenList();
    StepByStep();
    // Exactly one entry: the wizard opened once and raised no other dialog on the way.
    ASSERT_EQ(opened, QStringList{QStringLiteral("FormWizAdmittance")});
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Шаг № 1"), QStringLiteral("Шаг № 2"), QStringLiteral("Шаг № 3"),
                                   QStringLiteral("Шаг № 4"), QStringLiteral("Шаг № 5"), QStringLiteral("Шаг № 6"),
                                   QStringLiteral("Шаг № 7")}));
    EXPECT_EQ(writtenBeforeFinish, 0);
    EXPECT_EQ(przRows, 3);
    EXPECT_EQ(taskCodes, (QList<int>{101, 102}));
    const QStringList asked = dialogs_.MessageTexts();
    EXPECT_TRUE(asked.contains(QStringLiteral("Контрольное число Страхового номера не совпадает с расчитанным. "
                                              "Желаете исправить?")));
    EXPECT_TRUE(asked.contains(QStringLiteral("Если вы уверены в правильности введенных данных нажмите \"Да\"")));

    const QString ord = Row(QStringLiteral("SELECT ID FROM ZpDocs"));
    EXPECT_EQ(
        Row(QStringLiteral("SELECT concat_ws('|', Kind, RegNum, RegDate, BegDate, Comm, Place, CalcMY) FROM ZpDocs")),
        QStringLiteral("1|15-л|2024-02-28|2024-03-01|Прием Смирнова|1|2024-03-01"));
    const QString key = Row(QStringLiteral("SELECT KeyEmp FROM ZpEmp WHERE MainCode=700"));
    // The category is 21, brought by the rank, and not the 12 that was typed.
    EXPECT_EQ(Row(QStringLiteral("SELECT concat_ws('|', TabNum, Fio, Place, Podr, Kat, GrpCode, Bud, Clndr, BegDate)"
                                 " FROM ZpEmp WHERE KeyEmp=")
                  + key),
              QStringLiteral("7001|Смирнов Павел Олегович|1|11|21|14|15|2|2024-03-01"));
    // 58 follows 57, the highest number of the year in the fixture. EmpCode ties the tax card to
    // the employee's card written in the same hiring.
    EXPECT_EQ(
        Row(QStringLiteral("SELECT concat_ws('|', CardNum, StNom, DocNum, EmpCode) FROM IncCards WHERE MainCode=700")),
        QStringLiteral("58|112-233-445 95|45 02 123456|") + key);
    EXPECT_EQ(Row(QStringLiteral(
                  "SELECT concat_ws('|', City, Street, BldNum, PostAddress COLLATE \"C.utf8\" LIKE '%Тверь%Ленина%5%')"
                  " FROM IncCards WHERE MainCode=700")),
              QStringLiteral("Тверь|Ленина|5|t"));
    // Each value must carry the key of the new order, which exists only after the order itself is
    // written.
    EXPECT_EQ(Row(QStringLiteral("SELECT string_agg(DefCode || ':' || (OrdCode=%1)::text, ',' ORDER BY DefCode)"
                                 " FROM ZpValPrz WHERE RecCode=%2")
                      .arg(ord, key)),
              QStringLiteral("1:true,3:true,5:true,6:true"));
    EXPECT_EQ(Row(QStringLiteral("SELECT string_agg(NuCode || ':' || (OrdCode=%1)::text, ',' ORDER BY NuCode)"
                                 " FROM ZpZdn WHERE EmpCode=%2")
                      .arg(ord, key)),
              QStringLiteral("101:true,102:true"));
    // The leftover task of the earlier order went nowhere.
    EXPECT_EQ(Count("ZpZdn", "NuCode=900"), 0);
    // The group typed on the card step is remembered in the user's settings.
    EXPECT_EQ(settings->ReadInteger(QStringLiteral("FormWizAdmittance"), QStringLiteral("LastGroup"), 0), 14);
    // The list shows the new order, and the employee list the new card.
    EXPECT_EQ(list->GetDataSet()->RowCount(), 1);
    TGridEmp employees;
    // A second list, opened after the hiring, so its rows are read anew from the database.
    employees.IsChild = true;
    employees.Execute();
    QStringList numbers;
    QAbstractItemModel* model = employees.Grid()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        numbers << model->data(model->index(row, 0)).toString().trimmed();
    EXPECT_TRUE(numbers.contains(QStringLiteral("7001"))) << numbers.join(u',').toStdString();
}

TEST_F(WizAdmittanceTest, the_tax_card_keeps_the_status_shown_and_the_new_card_is_the_main_one)
{
    QString shown;
    play = [&] {
        while (Step() < TFormWizAdmittance::StepTaxCard)
            ASSERT_TRUE(FillAndNext());
        shown = Find<QComboBox>("eStatus")->currentText();
        Shot(*wizard, QStringLiteral("admittance-taxcard"));
        FillToTheEndAndConfirm();
    };
    OpenList();
    StepByStep();
    EXPECT_EQ(shown, QStringLiteral("Резидент"));
    // The status was never touched, as the field status is empty: the line shown must be stored
    // too, Резидент as 1.
    EXPECT_EQ(Row(QStringLiteral("SELECT Status FROM IncCards WHERE MainCode=700")), QStringLiteral("1"));
    EXPECT_EQ(Row(QStringLiteral("SELECT FlgMain FROM ZpEmp WHERE MainCode=700")), QStringLiteral("1"));
}

TEST_F(WizAdmittanceTest, a_non_resident_chosen_on_the_tax_card_is_written_as_status_2)
{
    status = QStringLiteral("Нерезидент");
    play = [&] { FillToTheEndAndConfirm(); };
    OpenList();
    StepByStep();
    EXPECT_EQ(Row(QStringLiteral("SELECT Status FROM IncCards WHERE MainCode=700")), QStringLiteral("2"));
}

TEST_F(WizAdmittanceTest, cancelling_at_any_step_leaves_no_order_employee_tax_card_task_or_value)
{
    // One full run for each step, filled up to the stop and then cancelled. The tables are checked
    // after every run, so a leftover is reported with its step by SCOPED_TRACE.
    for (int stop = TFormWizAdmittance::StepOrder; stop <= TFormWizAdmittance::StepFinish; ++stop) {
        SCOPED_TRACE(stop);
        play = [&] {
            while (Step() < stop)
                ASSERT_TRUE(FillAndNext());
            // F10 on the odd steps, the "Отказ" button on the others.
            if (stop % 2)
                QTest::keyClick(wizard, Qt::Key_F10);
            else
                Press(QWizard::CancelButton);
            EXPECT_FALSE(wizard->isVisible());
        };
        // The list is opened in the first round and kept, so later rounds also show that it can
        // start the wizard again after a cancel.
        if (!list)
            OpenList();
        StepByStep();
        EXPECT_EQ(Count("ZpDocs"), 0);
        EXPECT_EQ(Count("ZpEmp", "MainCode=700"), 0);
        EXPECT_EQ(Count("IncCards", "MainCode=700"), 0);
        // Tasks with keys above 100 are those written during a test; the fixture's own stay out of
        // the count.
        EXPECT_EQ(Count("ZpZdn", "KeyZdn>100"), 0);
        EXPECT_EQ(Count("ZpValPrz"), 0);
    }
    // Seven steps, seven runs, one wizard each and no other dialog.
    EXPECT_EQ(opened.size(), 7);
}

TEST_F(WizAdmittanceTest, the_first_tax_card_of_a_year_gets_number_1)
{
    Exec(QStringLiteral("DELETE FROM IncCards WHERE iYear=2024"));
    play = [&] {
        // The number is proposed as soon as the wizard opens. With no cards in 2024 there is no
        // highest number to add to, and counting must begin at 1.
        EXPECT_EQ(wizard->Card().FieldByName(QStringLiteral("CardNum"))->GetAsInteger(), 1);
        FillToTheEndAndConfirm();
    };
    OpenList();
    StepByStep();
    EXPECT_EQ(Row(QStringLiteral("SELECT CardNum FROM IncCards WHERE MainCode=700")), QStringLiteral("1"));
}

TEST_F(WizAdmittanceTest, an_employee_without_a_rank_needs_a_birthday_and_a_wrong_service_is_refused)
{
    play = [&] {
        ASSERT_TRUE(FillAndNext());
        auto* type = Find<QComboBox>("eType");
        // The second type has no rank, so the panel with the rank disappears and the birthday
        // becomes required.
        type->setCurrentIndex(1);
        EXPECT_FALSE(Find<QWidget>("pRank")->isVisible());
        EXPECT_FALSE(FillAndNext());
        // dialogs_ is not cleared in this script, so the second refusal below is read at index 1.
        EXPECT_EQ(dialogs_.MessageTexts().value(0), QStringLiteral("Обязательная дата"));
        Type("eBirthDay", QStringLiteral("12.05.1990"));
        // 13 months, more than a year can have; 051005 below is 5 years, 10 months and 5 days.
        Type("eYMD", QStringLiteral("051305"));
        Type("eYMDDate", QStringLiteral("01.03.2024"));
        EXPECT_FALSE(FillAndNext());
        EXPECT_EQ(dialogs_.MessageTexts().value(1), QStringLiteral("Неправильное значение выслуги!"));
        Type("eYMD", QStringLiteral("051005"));
        EXPECT_TRUE(FillAndNext());
        // 01.03.2024 less 5 years and 10 months is 01.05.2018, and 5 days less is 26.04.2018.
        // Taking the days off first would give 25.04.2018, so the order of the subtraction
        // matters.
        EXPECT_EQ(wizard->Hiring().ServiceStart, TDateTime::FromDate(2018, 4, 26));
    };
    OpenList();
    StepByStep();
    // The script ends with the wizard open and the driver rejects it, so no order may exist.
    EXPECT_EQ(Count("ZpDocs"), 0);
}

TEST_F(WizAdmittanceTest, a_task_the_clerk_adds_on_the_tasks_step_is_written_with_the_order)
{
    int shown = 0;
    play = [&] {
        while (Step() < TFormWizAdmittance::StepTasks)
            ASSERT_TRUE(FillAndNext());
        TGridEmpZdn* tasks = wizard->Tasks();
        // The grid must be the wizard's own kind, TAdmZdnGrid, reached here through its base
        // class.
        EXPECT_NE(dynamic_cast<TAdmZdnGrid*>(tasks), nullptr);
        AddVacation();
        // Two tasks from the template and the one just added.
        shown = tasks->GetDataSet()->RowCount();
        // Nothing reaches the task table before the clerk confirms.
        EXPECT_EQ(Count("ZpZdn", "KeyZdn>100"), 0);
        ASSERT_TRUE(FillAndNext());
        dialogs_.AnswerMessage(mrYes);
        Press(QWizard::FinishButton);
    };
    OpenList();
    StepByStep();
    EXPECT_EQ(shown, 3) << opened.join(u',').toStdString() << " / " << dialogs_.MessageTexts().join(u'|').toStdString();
    const QString key = Row(QStringLiteral("SELECT KeyEmp FROM ZpEmp WHERE MainCode=700"));
    EXPECT_EQ(Row(QStringLiteral("SELECT string_agg(NuCode || ':' || (OrdCode=(SELECT ID FROM ZpDocs))::text, ','"
                                 " ORDER BY NuCode) FROM ZpZdn WHERE EmpCode=")
                  + key),
              QStringLiteral("101:true,102:true,500:true"));
    // Subdivision 11 and budget 15 were typed on the card step only; the task must take them from
    // there.
    EXPECT_EQ(Row(QStringLiteral("SELECT concat_ws('|', BegDate, EndDate, Podr, Bud) FROM ZpZdn WHERE NuCode=500")),
              QStringLiteral("2024-03-01|2024-03-05|11|15"));
}

TEST_F(WizAdmittanceTest, a_second_card_of_an_employee_takes_no_insurance_check_and_no_new_tax_card)
{
    // Her card at place 2: its number is free here.
    person = QStringLiteral("42");
    // All digits are zero, so their sum is 0 and 01 would be a wrong check number. That no
    // question appears shows the check is left out for this person.
    snils = QStringLiteral("000-000-000 01");
    bool mainCardChoosable = false;
    bool numberEditable = true;
    play = [&] {
        ASSERT_TRUE(FillAndNext());
        auto* source = Find<QComboBox>("eSource");
        source->setCurrentIndex(source->findData(226));
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand to make the wizard react.
        emit source->activated(source->currentIndex());
        mainCardChoosable = Find<QWidget>("eFlgMain")->isEnabled();
        numberEditable = Find<QWidget>("eStNom")->isEnabled();
        FillToTheEndAndConfirm();
    };
    OpenList();
    StepByStep();
    EXPECT_TRUE(mainCardChoosable);
    EXPECT_FALSE(numberEditable);
    EXPECT_FALSE(dialogs_.MessageTexts().contains(
        QStringLiteral("Контрольное число Страхового номера не совпадает с расчитанным. Желаете исправить?")));
    // Person 400 now has three cards, the new one not the main one, and
    // still no tax card of his own from the hiring.
    EXPECT_EQ(
        Row(QStringLiteral("SELECT concat_ws('|', count(*), sum(CASE WHEN KeyEmp>100 THEN COALESCE(FlgMain,0) END))"
                           " FROM ZpEmp WHERE MainSpr=3 AND MainCode=400")),
        QStringLiteral("3|0"));
    // The one he already had; the hiring must not add another for the same person.
    EXPECT_EQ(Count("IncCards", "MainCode=400"), 1);
}

TEST_F(WizAdmittanceTest, changing_only_the_post_on_the_card_step_keeps_what_the_template_gave)
{
    QString kept;
    // Holds the template found after the post was changed, not a number of lookups.
    int lookups = 0;
    play = [&] {
        while (Step() < TFormWizAdmittance::StepPrz)
            ASSERT_TRUE(FillAndNext());
        TPrzEditGrid* grid = wizard->PrzGrid();
        int row = 0;
        // The row is found by its caption, so the test does not depend on the order of the
        // characteristics.
        while (row < grid->RowCount() && grid->CellText(row, 0) != QStringLiteral("Надбавка"))
            ++row;
        ASSERT_LT(row, grid->RowCount());
        ASSERT_TRUE(grid->SetCellText(row, 2, QStringLiteral("25")));
        Press(QWizard::BackButton);
        ASSERT_EQ(Step(), TFormWizAdmittance::StepCard);
        // The post plays no part in choosing the template. If going on applied the template again,
        // the 25 typed above would be lost.
        Type("ePostCode", QStringLiteral("7"));
        Press(QWizard::NextButton);
        kept = grid->CellText(row, 2);
        lookups = wizard->TemplateId();
        // Another subdivision looks the template up again.
        Press(QWizard::BackButton);
        Type("ePodr", QStringLiteral("12"));
        Press(QWizard::NextButton);
        // The counterpart: subdivision 12 has a template of its own, so 3 must give way to 1.
        EXPECT_EQ(wizard->TemplateId(), 1);
    };
    OpenList();
    StepByStep();
    EXPECT_EQ(kept, QStringLiteral("25"));
    EXPECT_EQ(lookups, 3);
}

TEST_F(WizAdmittanceTest, two_clerks_finishing_at_once_get_tax_cards_58_and_59)
{
    int otherNumber = 0;
    play = [&] {
        while (Step() < TFormWizAdmittance::StepFinish)
            ASSERT_TRUE(FillAndNext());
        // The other clerk has taken his number and not yet committed when
        // this one confirms: this one waits for him instead of reading the
        // same highest number.
        otherNumber = OtherClerkHoldsTheNextCard();
        dialogs_.AnswerMessage(mrYes);
        Press(QWizard::FinishButton);
        // Joined only after the press. Joined earlier, the other clerk would have committed
        // already and the wizard would have nobody to wait for.
        otherCommit.join();
    };
    OpenList();
    StepByStep();
    EXPECT_EQ(otherNumber, 58);
    // Person 701 of the other clerk keeps 58 and person 700 gets 59; reading the highest number
    // without waiting would have given 58 twice.
    EXPECT_EQ(Row(QStringLiteral("SELECT string_agg(MainCode || ':' || CardNum, ',' ORDER BY CardNum) FROM IncCards"
                                 " WHERE iYear=2024 AND CardNum>57")),
              QStringLiteral("701:58,700:59"));
}

namespace {

// When the clerk's session dies: on the card step (before the template's
// tasks are gathered), on the tasks step after he added a task of his own,
// or on the last step. "Соединимся снова?" is answered "Да".
enum TLoss { OnCardStep, AfterOwnTask, OnLastStep };

// Adds only the parameter: the test body below runs once for each moment of loss, on a fresh
// fixture.
class AdmittanceReconnectTest : public WizAdmittanceTest, public ::testing::WithParamInterface<TLoss> {};

} // namespace

TEST_P(AdmittanceReconnectTest, the_gathered_tasks_are_written_with_the_order_after_the_connection_came_back)
{
    const TLoss loss = GetParam();
    // "Соединимся снова?" and the last step's question are answered "Да";
    // what the lost statements show is closed.
    dialogs_.SetDefaultMessageAnswer(mrYes);
    play = [&] {
        while (Step() < TFormWizAdmittance::StepCard)
            ASSERT_TRUE(FillAndNext());
        if (loss == OnCardStep)
            KillClerkSession();
        // The first statement after the loss asks; its error is shown and
        // the clerk goes on as he would.
        for (int tries = 0; Step() < TFormWizAdmittance::StepTasks && tries < 6; ++tries)
            FillAndNext();
        ASSERT_EQ(Step(), TFormWizAdmittance::StepTasks);
        if (loss == AfterOwnTask) {
            // This task came from no template and cannot be gathered a second time, so the wizard
            // itself has to bring it over to the new session.
            AddVacation();
            KillClerkSession();
        }
        ASSERT_TRUE(FillAndNext());
        if (loss == OnLastStep)
            KillClerkSession();
        // A press may be used up by the reconnect, so Finish is tried up to three times, until the
        // wizard closes.
        for (int tries = 0; wizard->isVisible() && tries < 3; ++tries)
            Press(QWizard::FinishButton);
        EXPECT_FALSE(wizard->isVisible());
    };
    OpenList();
    StepByStep();
    EXPECT_TRUE(dialogs_.MessageTexts().contains(QStringLiteral("Соединимся снова?")))
        << dialogs_.MessageTexts().join(u'|').toStdString();
    // Exactly one: repeated presses of Finish must not write the order twice.
    EXPECT_EQ(Count("ZpDocs"), 1);
    EXPECT_EQ(WrittenTasks(), loss == AfterOwnTask ? QStringLiteral("101:true,102:true,500:true")
                                                   : QStringLiteral("101:true,102:true"));
}

INSTANTIATE_TEST_SUITE_P(Moments, AdmittanceReconnectTest, ::testing::Values(OnCardStep, AfterOwnTask, OnLastStep),
                         [](const ::testing::TestParamInfo<TLoss>& info) {
                             // GoogleTest puts this string into the test's name and accepts only
                             // letters, digits and underscores there.
                             return std::string(info.param == OnCardStep     ? "on_the_card_step"
                                                : info.param == AfterOwnTask ? "after_a_task_of_his_own"
                                                                             : "on_the_last_step");
                         });

TEST_F(WizAdmittanceTest, a_person_another_clerk_hired_meanwhile_is_refused_at_the_finish)
{
    play = [&] {
        while (Step() < TFormWizAdmittance::StepFinish)
            ASSERT_TRUE(FillAndNext());
        // Another clerk's hiring of the same person commits.
        Exec(QStringLiteral("INSERT INTO ZpDocs (Kind, RegNum, Place) VALUES (1, '16-л', 1);"
                            "INSERT INTO ZpEmp (MainSpr, MainCode, TabNum, Fio, Place, FlgMain)"
                            " VALUES (3, 700, '7001', 'Смирнов Павел Олегович', 1, 1)"));
        dialogs_.AnswerMessage(mrYes);
        // When the number was typed on the second step the person was still free, so only a check
        // at the finish can notice the other hiring.
        Press(QWizard::FinishButton);
        EXPECT_TRUE(wizard->isVisible());
        EXPECT_EQ(Step(), TFormWizAdmittance::StepFinish);
        Press(QWizard::CancelButton);
    };
    OpenList();
    StepByStep();
    EXPECT_TRUE(
        dialogs_.MessageTexts().contains(QStringLiteral("Смирнов Павел Олегович уже принят на работу: таб.№ 7001")))
        << dialogs_.MessageTexts().join(u'|').toStdString();
    // The one order and the one employee are those inserted in the script; the other tables stay
    // empty because that insert left them alone.
    EXPECT_EQ(Count("ZpDocs"), 1);
    EXPECT_EQ(Count("ZpEmp", "MainCode=700"), 1);
    EXPECT_EQ(Count("IncCards", "MainCode=700"), 0);
    EXPECT_EQ(Count("ZpZdn", "KeyZdn>100"), 0);
    EXPECT_EQ(Count("ZpValPrz"), 0);
}

TEST_F(WizAdmittanceTest, a_number_another_card_of_the_place_holds_is_refused_on_its_step_and_another_is_taken)
{
    QString refusedAt;
    play = [&] {
        ASSERT_TRUE(FillAndNext());
        auto* tabNum = Find<QComboBox>("eTabNum");
        tabNum->setFocus();
        // His own number goes in first, since it is what finds the person; the number typed after
        // it only replaces the one he is to get.
        TypeText(tabNum->lineEdit(), person);
        QTest::keyClick(tabNum->lineEdit(), Qt::Key_Tab);
        // The clerk gives him the number of Кузнецова's card of this place.
        tabNum->setFocus();
        tabNum->lineEdit()->selectAll();
        TypeText(tabNum->lineEdit(), QStringLiteral("41"));
        QTest::keyClick(tabNum->lineEdit(), Qt::Key_Tab);
        Type("eKat", QStringLiteral("12"));
        // Pressed directly: FillAndNext would type the number 7001 again and the clash would not
        // arise.
        Press(QWizard::NextButton);
        refusedAt = wizard->currentPage()->objectName();
        // Another number, free here.
        tabNum->setFocus();
        tabNum->lineEdit()->selectAll();
        // The field is emptied because FillAndNext types into it without selecting the old text.
        QTest::keyClick(tabNum->lineEdit(), Qt::Key_Delete);
        person = QStringLiteral("7005");
        FillToTheEndAndConfirm();
    };
    OpenList();
    StepByStep();
    EXPECT_EQ(refusedAt, QStringLiteral("TabEmp"));
    EXPECT_TRUE(dialogs_.MessageTexts().contains(QStringLiteral("Таб.№ 41 уже занят: Кузнецова Мария Ильинична")))
        << dialogs_.MessageTexts().join(u'|').toStdString();
    // The tax card must carry the new number too, and the name shows that changing the number did
    // not change the person.
    EXPECT_EQ(Row(QStringLiteral("SELECT concat_ws('|', e.TabNum, e.Fio, c.TabNum) FROM ZpEmp e"
                                 " JOIN IncCards c ON c.EmpCode=e.KeyEmp WHERE e.MainCode=700")),
              QStringLiteral("7005|Смирнов Павел Олегович|7005"));
}
