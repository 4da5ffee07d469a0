#include "payroll/calc/gui/calcsetform.h"

#include "payroll/calc/zpcalculator.h"
#include "payroll/calc/zpsysdata.h"
#include "payroll/defs/nuparamlist.h"
#include "tests/payroll/paydatabase.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

class CalcSetFormTest : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        Exec(QStringLiteral("INSERT INTO ZpIniFile(Section,Name,Value) VALUES"
                            " ('Глобальные переменные','Бонус','премия за квартал');"));
        calc = std::make_unique<TZpCalculator>();
    }
    void TearDown() override
    {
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
    int Row(QListWidget* list, const QString& text)
    {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().compare(text, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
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
    dialogs_.AnswerInput(QStringLiteral("  бонус "));
    Click(form, "BtnAddVar");
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Данная переменная уже есть"));
    EXPECT_EQ(vars->count(), before);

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
    auto* info = form.findChild<QPlainTextEdit*>(QStringLiteral("eInfoVar"));
    // Typed as the keyboard sends Cyrillic: a key event with its text.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("долг"));
    QApplication::sendEvent(info, &typed);
    const int system = Row(vars, QStringLiteral("ТипОтпуска"));
    ASSERT_GE(system, 0) << "system variables are listed";
    vars->setCurrentRow(system);
    EXPECT_FALSE(form.findChild<QPushButton*>(QStringLiteral("BtnDelVar"))->isEnabled());
    EXPECT_TRUE(info->isReadOnly());
    Click(form, "BtnOk");
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Name || '=' || COALESCE(Value,''), ';' ORDER BY Name)"
                                    " FROM ZpIniFile WHERE Section='Глобальные переменные'")),
              QStringLiteral("Бонус=премия за квартал;Остаток=долг"));
}

TEST_F(CalcSetFormTest, an_element_a_code_uses_cannot_be_deleted)
{
    Exec(QStringLiteral("INSERT INTO ZpNu(Code,NuType,Name,ZdFmt) VALUES (100,1,'Оклад',256),(200,1,'Премия',0)"));
    TCalcSetForm form(*calc, true, true);
    form.show();
    QListWidget* third = List(form, "eListP3");
    const int sum = Row(third, QStringLiteral("сумма"));
    ASSERT_GE(sum, 1);
    ASSERT_EQ(third->item(sum)->data(Qt::UserRole).toInt(), 1);
    third->setCurrentRow(sum);
    dialogs_.AnswerMessage(mrYes);
    Click(form, "BtnDelPar");
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Параметр 'сумма' задействован в кодах:\r\n100"));
    EXPECT_GE(Row(third, QStringLiteral("сумма")), 0);
    form.reject();
}
