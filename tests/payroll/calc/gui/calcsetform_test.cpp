/*
 * Drives the calculator's settings window through its widgets and checks what is shown and what
 * reaches the database. Each test builds the window on a calculator over a prepared database,
 * finds widgets by object name, changes them and presses the save button. Answers to message and
 * input boxes are prepared before the click that raises them, while the modal element editor is
 * operated by a timer started before that click. The tests then compare the stored rows, which
 * must stay unchanged until the settings are saved.
 */
#include "payroll/calc/gui/calcsetform.h"

#include "payroll/calc/zpcalculator.h"
#include "payroll/calc/zpinisettings.h"
#include "payroll/calc/zpsysdata.h"
#include "payroll/core/nuparamlist.h"
#include "tests/payroll/paydatabase.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

class CalcSetFormTest : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        // A user variable exists before the calculator is created, so a window has one to show and
        // a new name can collide with it.
        Exec(QStringLiteral("INSERT INTO ZpIniFile(Section,Name,Value) VALUES"
                            " ('Глобальные переменные','Бонус','премия за квартал');"));
        calc = std::make_unique<TZpCalculator>();
    }
    void TearDown() override
    {
        // The calculator goes first, while the database it works on is still there.
        calc.reset();
        PayrollDatabaseTest::TearDown();
    }
    QListWidget* List(TCalcSetForm& form, const char* name)
    {
        return form.findChild<QListWidget*>(QString::fromLatin1(name));
    }
    void Click(TCalcSetForm& form, const char* name)
    {
        QTest::mouseClick(form.findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
    }
    // Compares without regard to case and gives -1 when no row has the text, so callers check the
    // row before they use it.
    int Row(QListWidget* list, const QString& text)
    {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().compare(text, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    // Runs what the user does in the element editor once it comes up as
    // the modal window; the poll is queued, so the test never blocks on it.
    void WhenElementEditorOpens(std::function<void(QWidget*)> action)
    {
        // The application owns the timer, so it is cleaned up even if the editor never opens.
        auto* poll = new QTimer(qApp);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, action] {
            QWidget* w = QApplication::activeModalWidget();
            // Other modal windows are left alone and polling goes on until the element editor
            // itself is active.
            if (!w || w->objectName() != QStringLiteral("SetParNUForm"))
                return;
            // Stopping before the action is queued makes it run once only. The queued call is tied
            // to the editor and runs from its event loop after this timer handler has returned, so
            // the action may close the editor.
            poll->stop();
            poll->deleteLater();
            QMetaObject::invokeMethod(
                w, [w, action] { action(w); }, Qt::QueuedConnection);
        });
        poll->start();
    }
    // Typed as the keyboard sends Cyrillic: a key event with its text.
    static void Type(QWidget* w, const QString& text)
    {
        w->setFocus();
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(w, &typed);
    }
    // Puts the whole table into one text in a fixed order, so that two states can be compared as
    // strings. A row reads like "0:5:Вахта:вхт:работа вахтой"; an empty table gives an empty text
    // instead of NULL.
    QString Pars()
    {
        return Scalar(
            QStringLiteral("SELECT COALESCE(string_agg(ParNum || ':' || ParIndex || ':' || Title || ':' || Suff"
                           " || ':' || COALESCE(Comm,''), ';' ORDER BY ParNum, ParIndex), '') FROM ZpNuPars"));
    }

    std::unique_ptr<TZpCalculator> calc;
};

} // namespace

TEST_F(CalcSetFormTest, a_variable_name_is_taken_once)
{
    TCalcSetForm form(*calc, false, true);
    form.show();
    QListWidget* vars = List(form, "eListVar");
    ASSERT_GE(Row(vars, QStringLiteral("Бонус")), 0);
    const int before = vars->count();
    // The typed name differs from the stored one in blanks and case only, so it has to be refused
    // as a duplicate of Бонус.
    dialogs_.AnswerInput(QStringLiteral("  бонус "));
    Click(form, "BtnAddVar");
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Данная переменная уже есть"));
    EXPECT_EQ(vars->count(), before);

    // The blanks around a new name are cut off, and the new row becomes the current one.
    dialogs_.AnswerInput(QStringLiteral(" Остаток "));
    Click(form, "BtnAddVar");
    EXPECT_EQ(vars->count(), before + 1);
    EXPECT_EQ(vars->currentItem()->text(), QStringLiteral("Остаток"));
}

TEST_F(CalcSetFormTest, saving_writes_the_user_variables_only)
{
    TCalcSetForm form(*calc, false, true);
    form.show();
    QListWidget* vars = List(form, "eListVar");
    dialogs_.AnswerInput(QStringLiteral("Остаток"));
    Click(form, "BtnAddVar");
    // Adding the variable made it current, so the text typed here becomes the description of
    // Остаток.
    auto* info = form.findChild<QPlainTextEdit*>(QStringLiteral("eInfoVar"));
    // Typed as the keyboard sends Cyrillic: a key event with its text.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("долг"));
    QApplication::sendEvent(info, &typed);
    const int system = Row(vars, QStringLiteral("ТипОтпуска"));
    ASSERT_GE(system, 0) << "system variables are listed";
    // Moving to a system variable must lock both deletion and the description, and must not lose
    // the text just typed for the previous row. The query after saving shows that it was kept.
    vars->setCurrentRow(system);
    EXPECT_FALSE(form.findChild<QPushButton*>(QStringLiteral("BtnDelVar"))->isEnabled());
    EXPECT_TRUE(info->isReadOnly());
    Click(form, "BtnOk");
    EXPECT_FALSE(form.isVisible());
    // The whole section is read, not just the new row, so a system variable written by mistake
    // would appear in the text.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Name || '=' || COALESCE(Value,''), ';' ORDER BY Name)"
                                    " FROM ZpIniFile WHERE Section='Глобальные переменные'")),
              QStringLiteral("Бонус=премия за квартал;Остаток=долг"));
}

TEST_F(CalcSetFormTest, an_element_a_code_uses_cannot_be_deleted)
{
    // The two codes differ in ZdFmt, and only 100 uses the element сумма. The refusal therefore
    // has to name 100 and leave 200 out.
    Exec(QStringLiteral("INSERT INTO ZpNu(Code,NuType,Name,ZdFmt) VALUES (100,1,'Оклад',256),(200,1,'Премия',0)"));
    TCalcSetForm form(*calc, true, true);
    form.show();
    QListWidget* third = List(form, "eListP3");
    const int sum = Row(third, QStringLiteral("сумма"));
    ASSERT_GE(sum, 1);
    ASSERT_EQ(third->item(sum)->data(Qt::UserRole).toInt(), 1);
    third->setCurrentRow(sum);
    // Even when the user answers yes, the deletion has to be refused.
    dialogs_.AnswerMessage(mrYes);
    Click(form, "BtnDelPar");
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Параметр 'сумма' задействован в кодах:\r\n100"));
    EXPECT_GE(Row(third, QStringLiteral("сумма")), 0);
    form.reject();
}

TEST_F(CalcSetFormTest, a_typed_parameter_element_is_saved_with_the_settings_and_escape_changes_nothing)
{
    // The escaped pass comes first, so the query for Вахта can demand 0 rows in a database that no
    // pass has added to yet.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "saved" : "escaped");
        const QString before = Pars();
        TCalcSetForm form(*calc, true, true);
        form.show();
        QListWidget* first = List(form, "eListP1");
        const int rows = first->count();
        // The action is prepared before the click, because the click returns only after the modal
        // editor has closed.
        WhenElementEditorOpens([confirm](QWidget* editor) {
            EXPECT_NE(dynamic_cast<TSetParNUForm*>(editor), nullptr);
            EXPECT_EQ(editor->windowTitle(), QStringLiteral("Параметр задания кодов Н/У"));
            Type(editor->findChild<QLineEdit*>(QStringLiteral("eTitle")), QStringLiteral("Вахта"));
            Type(editor->findChild<QLineEdit*>(QStringLiteral("eSuff")), QStringLiteral("вхт"));
            Type(editor->findChild<QPlainTextEdit*>(QStringLiteral("eInfo")), QStringLiteral("работа вахтой"));
            if (confirm)
                QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
            else
                QTest::keyClick(editor, Qt::Key_Escape);
        });
        Click(form, "BtnAddPar");
        if (!confirm) {
            EXPECT_EQ(first->count(), rows);
            // The settings are saved even after the escape, which shows that the abandoned element
            // was not kept in memory to be written later.
            Click(form, "BtnOk");
            EXPECT_EQ(Pars(), before);
            EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpNuPars WHERE Title='Вахта'")).toInt(), 0);
            continue;
        }
        ASSERT_EQ(first->count(), rows + 1);
        EXPECT_EQ(first->currentItem()->text(), QStringLiteral("Вахта"));
        // The item carries the index under which the element is stored, so the saved row can be
        // found by it and not only by its title.
        const int index = first->currentItem()->data(Qt::UserRole).toInt();
        EXPECT_EQ(Pars(), before) << "nothing reaches the server before the settings are saved";
        Click(form, "BtnOk");
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(Scalar(QStringLiteral("SELECT Title || ':' || Suff || ':' || Comm FROM ZpNuPars"
                                        " WHERE ParNum=0 AND ParIndex=%1")
                             .arg(index)),
                  QStringLiteral("Вахта:вхт:работа вахтой"));
    }
}

TEST_F(CalcSetFormTest, the_limit_of_server_sessions_is_shown_and_kept_and_another_users_change_is_not_overwritten)
{
    // Joining all the values also shows duplicates: a second row for the setting would give "3,3"
    // instead of "3".
    const QString stored = QStringLiteral("SELECT string_agg(IntVal::text, ',') FROM ZpIniFile"
                                          " WHERE Section='НастройкаКалькулятора' AND Name='СеансовРасчета'");
    {
        // The inner block destroys this window before the next one opens, so the value 3 seen
        // there was loaded anew.
        TCalcSetForm form(*calc, false, true);
        form.show();
        auto* sessions = form.findChild<QSpinBox*>(QStringLiteral("eSessions"));
        ASSERT_NE(sessions, nullptr);
        EXPECT_EQ(sessions->value(), kDefaultCalcSessions) << "a database without the row shows the default";
        EXPECT_TRUE(form.findChild<QLabel*>(QStringLiteral("lCpus"))->text().contains(QString::number(UsableCpus())));
        sessions->setFocus();
        // Selecting the old number makes the typed digit replace it instead of being added to it.
        sessions->selectAll();
        QTest::keyClicks(sessions, QStringLiteral("3"));
        Click(form, "BtnOk");
        EXPECT_FALSE(form.isVisible());
    }
    EXPECT_EQ(Scalar(stored), QStringLiteral("3"));

    // Another user changes it while this window is open.
    TCalcSetForm form(*calc, false, true);
    form.show();
    auto* sessions = form.findChild<QSpinBox*>(QStringLiteral("eSessions"));
    EXPECT_EQ(sessions->value(), 3);
    // The row changes behind the open window, which still holds the 3 it loaded.
    Exec(QStringLiteral(
        "UPDATE ZpIniFile SET IntVal=6 WHERE Section='НастройкаКалькулятора' AND Name='СеансовРасчета'"));
    sessions->setFocus();
    sessions->selectAll();
    QTest::keyClicks(sessions, QStringLiteral("2"));
    // Saving has to notice that the stored value is no longer the 3 that was loaded. The 2 is then
    // not written, the message names the 6 found, and the window stays open.
    Click(form, "BtnOk");
    EXPECT_TRUE(form.isVisible());
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().last().contains(QStringLiteral("изменено другим пользователем (6)")))
        << dialogs_.MessageTexts().last().toStdString();
    EXPECT_EQ(Scalar(stored), QStringLiteral("6"));
}

TEST_F(CalcSetFormTest, a_user_without_the_right_sees_the_limit_and_cannot_change_it)
{
    Exec(QStringLiteral(
        "INSERT INTO ZpIniFile(Section,Name,IntVal) VALUES ('НастройкаКалькулятора','СеансовРасчета',5)"));
    // The third argument is false here and true in the other tests. The stored limit 5 is still
    // shown, but its field is disabled.
    TCalcSetForm form(*calc, false, false);
    form.show();
    auto* sessions = form.findChild<QSpinBox*>(QStringLiteral("eSessions"));
    EXPECT_EQ(sessions->value(), 5);
    EXPECT_FALSE(sessions->isEnabled());
}
