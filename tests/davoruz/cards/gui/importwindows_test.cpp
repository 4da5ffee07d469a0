/*
 * Checks the windows that bring payroll results into tax cards: the import for a whole place with
 * its list of people lacking a card, the import into one card, and the reconciliation list. Each
 * test starts from the same rows and an opened main form. Since the windows are dialogs, a
 * ModalDriver is set up first and answers them while the call that opened them is still running.
 * Results are then read back from the card lines in the database and from the messages shown.
 */
#include "davoruz/cards/gui/formperiod.h"
#include "davoruz/cards/gui/gridcheckimport.h"
#include "davoruz/cards/gui/gridempwithoutcards.h"
#include "davoruz/cards/payrollimport.h"
#include "libmain/comp/monthyearedit.h"
#include "tests/davoruz/core/gui/incstart.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/shots.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

namespace {

// The payroll place 1 of the start (branch 1, March 2026): Петров (10) has
// a card of 2026, Сидоров (30) only one of 2025; both have February results
// of the income's payroll code.
class ImportWindowsTest : public IncStartTest {
protected:
    // The rows are inserted before the main form opens. ZpEmp ties a payroll employee to a person
    // by MainSpr and MainCode (501 to 10, 502 to 30), and ZpRez points to the income type through
    // code 101.
    void SetUp() override
    {
        IncStartTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO IncTypes (Kind, Shifr, Name, Code) VALUES (0, '2000', 'Заработная плата', 101);"
            "INSERT INTO ZpEmp (KeyEmp, MainSpr, MainCode, Place, TabNum, Fio) VALUES"
            " (501, 1, 10, 1, '17', 'Петров Петр Петрович'), (502, 1, 30, 1, '18', 'Сидоров Олег Ильич');"
            "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, Place) VALUES"
            " (501, 101, '2026-02-01', '2026-02-01', 1234567.89, 1), (502, 101, '2026-02-01', '2026-02-01', 300, 1);"
            "INSERT INTO IncCards (CardKey, iYear, Place, MainSpr, MainCode, CardNum, iFamily) VALUES"
            " (901, 2026, 1, 1, 10, 1, 'Петров'), (902, 2025, 1, 1, 30, 4, 'Сидоров')"));
        // Answers the window that comes up while the form opens. It is local to SetUp, so it is
        // gone before a test creates a driver of its own.
        ModalDriver choice([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); });
        ASSERT_TRUE(Open());
    }
    // Gives the 2026 lines as month:sum pairs in month order, for example "2:1234567.89".
    // string_agg over no rows is NULL, so a person without lines, or without a card of 2026, gives
    // an empty string.
    QString Lines(const QString& family)
    {
        return Scalar(QStringLiteral("SELECT string_agg(l.iMonth || ':' || l.LstSum::numeric(19,2), ' ' ORDER BY"
                                     " l.iMonth) FROM IncLst l JOIN IncCards c ON c.CardKey=l.CardCode"
                                     " WHERE c.iYear=2026 AND c.iFamily='%1'")
                          .arg(family));
    }
};

TEST_F(ImportWindowsTest, the_clerk_imports_from_the_menu_and_makes_the_missing_card_from_the_list)
{
    QAction* item = form_->Item(QStringLiteral("nWgbkImport"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isVisible());
    QStringList seen;
    QStringList names;
    // One callback serves both windows in turn and tells them apart by type. The titles gathered
    // in seen prove afterwards that both came up, and in which order.
    ModalDriver clerk([&](QDialog& dialog) {
        if (auto* params = qobject_cast<TImpZpForm*>(&dialog)) {
            seen << params->windowTitle();
            EXPECT_EQ(params->EMY()->GetMonth(), 3);
            EXPECT_EQ(params->EMY()->GetYear(), 2026);
            EXPECT_FALSE(params->ChkAllCou()->isEnabled());
            // The box is clicked on and off again: this shows that it reacts, while the import
            // still runs with it cleared.
            QTest::mouseClick(params->ChkAllPlace(), Qt::LeftButton);
            EXPECT_TRUE(params->ChkAllPlace()->isChecked());
            QTest::mouseClick(params->ChkAllPlace(), Qt::LeftButton);
            Shot(*params, "impzpform");
            QTest::keyClick(params, Qt::Key_Return);
        } else if (auto* list = qobject_cast<TGridEmpWithoutCards*>(&dialog)) {
            seen << list->windowTitle();
            // Texts are copied now because the list is closed before they are compared. Column 2
            // holds the person and column 0 the place.
            for (int row = 0; row < list->Grid()->rowCount(); ++row)
                names << list->Grid()->item(row, 2)->text() + u'/' + list->Grid()->item(row, 0)->text();
            Shot(*list, "gridempwithoutcards");
            // Create comes first, so that the missing card exists when Select lets the import go
            // on.
            QTest::mouseClick(list->BtnCreate(), Qt::LeftButton);
            QTest::mouseClick(list->BtnSelect(), Qt::LeftButton);
        } else {
            // An unforeseen window is rejected as well as reported, since leaving it open would
            // keep the trigger below from returning.
            ADD_FAILURE() << "unexpected window " << dialog.objectName().toStdString();
            dialog.reject();
        }
    });
    item->trigger();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Импорт данных из вагебука"),
                                 QStringLiteral("Импорт данных из \"Вагебука\"")}));
    // Only Сидоров is listed: his card is of 2025, while Петров already has one for 2026.
    EXPECT_EQ(names, QStringList{QStringLiteral("Сидоров Олег Ильич/Центральный")});
    // March stands in the window, yet the February results arrive, and under their own month 2.
    EXPECT_EQ(Lines(QStringLiteral("Петров")), QStringLiteral("2:1234567.89"));
    EXPECT_EQ(Lines(QStringLiteral("Сидоров")), QStringLiteral("2:300.00"));
    // One line into each of the two cards, the one made from the list too.
    EXPECT_EQ(dialogs_.MessageTexts().last(),
              QStringLiteral("Операция выполнена успешно.\nИмпортировано строк: 2, карточек: 2."));
}

TEST_F(ImportWindowsTest, closing_the_list_of_people_without_cards_stops_the_import)
{
    ModalDriver clerk([&](QDialog& dialog) {
        if (qobject_cast<TImpZpForm*>(&dialog))
            QTest::mouseClick(qobject_cast<TImpZpForm*>(&dialog)->BtnRun(), Qt::LeftButton);
        else if (auto* list = qobject_cast<TGridEmpWithoutCards*>(&dialog))
            QTest::keyClick(list, Qt::Key_Escape);
    });
    form_->Item(QStringLiteral("nWgbkImport"))->trigger();
    // Петров has a card and could have been imported, so no lines for him means the import is not
    // done in part.
    EXPECT_EQ(Lines(QStringLiteral("Петров")), QString());
    // The one card is 901 from SetUp; none was made for Сидоров.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM IncCards WHERE iYear=2026")), QStringLiteral("1"));
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Произошла ошибка. Попробуйте повторить операцию."));
}

TEST_F(ImportWindowsTest, the_card_import_lets_the_clerk_choose_the_month_but_not_the_year)
{
    // A March result is added so that the choice of month can be seen: if March were imported too,
    // the lines would also contain "3:5.00".
    Exec(QStringLiteral("INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, Place) VALUES"
                        " (501, 101, '2026-03-01', '2026-03-01', 5, 1)"));
    int minYear = 0, maxYear = 0;
    ModalDriver clerk([&](QDialog& dialog) {
        auto* period = qobject_cast<TPeriodForm*>(&dialog);
        ASSERT_NE(period, nullptr);
        EXPECT_EQ(period->windowTitle(), QStringLiteral("Выберите расчетный период"));
        // Equal limits are what pin the year. They are kept in outer variables because the window
        // is closed by the time they are compared.
        minYear = period->EMY()->MinYear();
        maxYear = period->EMY()->MaxYear();
        period->EMY()->MonthEdit()->setFocus();
        // Pressed in the month's own editor, as a clerk would do; this moves the choice to
        // February.
        QTest::keyClick(period->EMY()->MonthEdit(), Qt::Key_Up);
        Shot(*period, "periodform");
        QTest::keyClick(period, Qt::Key_Return);
    });
    // Returns after the driver has accepted the period window, so the lines can be read at once.
    ASSERT_TRUE(ImportCardFromPayroll(901, 2026, 1, 10));
    EXPECT_EQ(minYear, 2026);
    EXPECT_EQ(maxYear, 2026);
    EXPECT_EQ(Lines(QStringLiteral("Петров")), QStringLiteral("2:1234567.89")) << "imported to February";
}

// "Сверка данных с "Вагебуком"" asks the month and opens the
// reconciliation of it.
TEST_F(ImportWindowsTest, the_reconciliation_item_asks_the_month_and_opens_the_list)
{
    ModalDriver clerk([](QDialog& dialog) {
        // ASSERT in a lambda leaves only the lambda, hence the separate count of runs after the
        // item is triggered.
        ASSERT_TRUE(qobject_cast<TPeriodForm*>(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    QAction* item = form_->Item(QStringLiteral("nChkImp"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    QApplication::processEvents();
    EXPECT_EQ(clerk.Runs(), 1);
    // The list is looked for among the main form's children; the size is asserted first because
    // first() needs a non-empty list.
    const QList<TGridCheckImport*> lists = form_->findChildren<TGridCheckImport*>();
    ASSERT_EQ(lists.size(), 1);
    // The period was accepted unchanged, so the title must carry the starting month, March 2026.
    EXPECT_EQ(lists.first()->windowTitle(), QStringLiteral("Сверка с данными \"Вагебука\" Март 2026г."));
}

} // namespace
