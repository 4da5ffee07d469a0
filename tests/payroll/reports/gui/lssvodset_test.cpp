/*
 * Plays the setup window of the columns of a summary by category, whose pages are lists over the
 * same table ZpRpt told apart by Type: 20 for accruals, 21 for deductions. The fixture writes
 * columns of both types; the tests read a page through the model of its grid and add a column
 * through the card by typed keys. A page's list is obtained with Page, which switches the tab
 * before it asks the form for the list.
 */
#include "payroll/reports/gui/lssvodset.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldlookup.h"
#include "libmain/comp/lwspeedbutton.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/paydatabase.h"
#include "tests/support/modalsteps.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

namespace {

// Two accrual columns (the second with no codes) and one deduction column.
class LSSvodSetWindow : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        // The accrual column number 2 is written before number 1, so a list in order of insertion
        // would fail the check of the order. The row of type 10 belongs to neither page and must
        // not show up.
        Exec(QStringLiteral("INSERT INTO ZpNu (Code, NuType, Name) VALUES (1, 1, 'Оклад'), (2, 1, 'Премия'),"
                            " (300, 2, 'НДФЛ');"
                            "INSERT INTO ZpRpt (Type, Kind, Name, Codes) VALUES (20, 2, 'Премии', ''),"
                            " (20, 1, 'Оклады', '1'), (21, 1, 'Налог', '300'), (10, 1, 'Группа', '3')"));
    }
    static QStringList Shown(TGridLSSvodSet* list, int column)
    {
        QStringList texts;
        QAbstractItemModel* model = list->Grid()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->data(model->index(row, column)).toString().trimmed();
        return texts;
    }
    // Replaces the editor's text key by key, as the user types it.
    static void Retype(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        TypeText(edit, text);
    }
    // Gives null when the page holds a form of another class, so the first use of a page is
    // followed by an assertion.
    TGridLSSvodSet* Page(TFormLSSvodSet& form, int index)
    {
        form.Pages()->setCurrentIndex(index);
        QApplication::processEvents();
        return qobject_cast<TGridLSSvodSet*>(form.GetPageForm(index));
    }
};

} // namespace

TEST_F(LSSvodSetWindow, each_page_lists_its_own_columns_by_number)
{
    TFormLSSvodSet form;
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Настройка свода по категориям"));
    EXPECT_EQ(form.Pages()->tabText(0), QStringLiteral("Начисления"));
    TGridLSSvodSet* accruals = Page(form, 0);
    ASSERT_NE(accruals, nullptr);
    EXPECT_EQ(accruals->Type(), 20);
    EXPECT_EQ(Shown(accruals, 1), (QStringList{QStringLiteral("Оклады"), QStringLiteral("Премии")}));
    TGridLSSvodSet* deductions = Page(form, 1);
    ASSERT_NE(deductions, nullptr);
    EXPECT_EQ(deductions->Type(), 21);
    EXPECT_EQ(Shown(deductions, 1), QStringList{QStringLiteral("Налог")});
    // The order of the columns is their number, and the list offers neither filter nor sorting.
    EXPECT_FALSE(deductions->GetOperations().test(kOpFilter));
    EXPECT_FALSE(deductions->GetOperations().test(kOpSort));
    EXPECT_TRUE(deductions->GetOperations().test(kOpAdd));
    Shot(form, "lssvodset");
}

TEST_F(LSSvodSetWindow, a_column_added_on_the_deductions_page_is_stored_as_a_deduction_column)
{
    TFormLSSvodSet form;
    form.show();
    TGridLSSvodSet* deductions = Page(form, 1);
    ASSERT_NE(deductions, nullptr);
    QString chooserCaption;
    // The second step runs inside the first: the click on the codes' button opens the chooser
    // while the card's step is still going on.
    ModalSteps user;
    user.Then(QStringLiteral("FormLSSvodItem"), [&](QWidget* w) {
        auto* card = static_cast<TFormLSSvodItem*>(w);
        Retype(card->EKind(), QStringLiteral("2"));
        // Quotes, a backslash, a semicolon and dashes have to reach both the chooser's caption and
        // the table unchanged.
        Retype(card->EName(), QStringLiteral("Алименты 'О''Нил' \\ ; --"));
        // The codes' button opens the choice of codes at once, named after
        // the column.
        QTest::mouseClick(card->ECodes()->Button(), Qt::LeftButton);
        // The chooser was rejected and gave no codes, so the code is typed by hand.
        Retype(card->ECodes(), QStringLiteral("300"));
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
    });
    user.Then(QStringLiteral("FormSelectNU"), [&](QWidget* w) {
        chooserCaption = w->windowTitle();
        static_cast<QDialog*>(w)->reject();
    });
    user.Start();
    deductions->Grid()->setFocus();
    QTest::keyClick(deductions->Grid(), Qt::Key_Insert);
    EXPECT_EQ(user.Done(), 2);
    EXPECT_EQ(chooserCaption,
              QStringLiteral("Настройка кодов НУ для включения в колонку \"Алименты 'О''Нил' \\ ; --\""));
    // The accruals already have a column number 2, 'Премии'; leaving out type 20 makes the added
    // row the single result.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Type || ':' || Kind || ':' || Name || ':' || Codes FROM ZpRpt"
                                    " WHERE Kind=2 AND Type<>20")),
              QStringLiteral("21:2:Алименты 'О''Нил' \\ ; --:300"));
    // One deduction column came from the fixture and one was added; the accruals keep the two they
    // had.
    EXPECT_EQ(Shown(deductions, 1).size(), 2);
    // The accruals page does not list it.
    EXPECT_EQ(Shown(Page(form, 0), 1).size(), 2);
}
