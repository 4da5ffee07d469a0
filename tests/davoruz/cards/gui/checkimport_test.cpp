/*
 * Checks the list that compares payroll results with income card lines for one month, driving it
 * through its month dialog as a user would. The fixture seeds one income type, two employees, one
 * payroll result and one card line, and each test adds rows to create the differences it needs
 * before the list is opened. Opening runs the modal dialog under a scripted driver, after which
 * the grid is flattened to text rows and compared whole or by row. The database rows and the
 * global year and month parameters are shared state, set up before each test and cleared after it.
 */
#include "davoruz/cards/gui/formperiod.h"
#include "davoruz/cards/gui/gridcheckimport.h"
#include "davoruz/core/incarm.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/data/dataset.h"
#include "tests/davoruz/incdatabase.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/shots.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFont>
#include <QTest>
#include <QToolBar>

namespace {

// Payroll code 101 ("Оклад") feeds the income "2000"; Петров (1, 10) has a
// card of 2026 whose February agrees with the payroll; Сидоров (1, 20) has
// results but no card.
class CheckImportTest : public IncDatabaseTest {
protected:
    // The order matters: the income key goes into the SQL that follows, and AddLine writes both
    // income_ and card_ into its row, so the card has to be inserted before the line.
    void SetUp() override
    {
        IncDatabaseTest::SetUp();
        income_ = AddType(0, QStringLiteral("2000"), 101);
        // OVERRIDING SYSTEM VALUE lets the employees take the fixed keys 1 and 2, which the ZpRez
        // rows here and in the tests use as EmpCode.
        Exec(QStringLiteral("UPDATE IncTypes SET Name='Заработная плата' WHERE IncKey=%1;"
                            "INSERT INTO ZpNu (Code, Name) VALUES (101, 'Оклад') ON CONFLICT (Code) DO UPDATE"
                            " SET Name='Оклад';"
                            "INSERT INTO ZpEmp (KeyEmp, MainSpr, MainCode, TabNum, Fio) OVERRIDING SYSTEM VALUE VALUES"
                            " (1, 1, 10, '17', 'Петров Петр Петрович'), (2, 1, 20, '18', 'Сидоров Олег Ильич');"
                            "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez) VALUES"
                            " (1, 101, '2026-02-01', '2026-02-01', 1234567.89);")
                 .arg(income_));
        card_ = Int(QStringLiteral("INSERT INTO IncCards (iYear, MainSpr, MainCode, CardNum, TabNum, iFamily, iName,"
                                   " iPatronymic) VALUES (2026, 1, 10, 1, '17', 'Петров', 'Петр', 'Петрович')"
                                   " RETURNING CardKey"));
        AddLine(2, "1234567.89", 0);
        IncMainParams().Year = 2026;
        IncMainParams().Month = 2;
    }
    void TearDown() override
    {
        // The list goes before the base class tears down the database; the parameters are global,
        // so they return to their defaults lest the next test inherit 2026 and February.
        list_.reset();
        IncMainParams() = TIncMainPars();
        IncDatabaseTest::TearDown();
    }
    // The sum travels as text and lands in the SQL as written, so no binary rounding can create a
    // false difference of a kopeck.
    void AddLine(int month, const char* sum, int source)
    {
        Exec(QStringLiteral("INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum, SrcId) VALUES (%1,%2,%3,%4,%5)")
                 .arg(income_)
                 .arg(card_)
                 .arg(month)
                 .arg(QString::fromLatin1(sum))
                 .arg(source));
    }
    // The rows as the clerk reads them: "Таб№|ФИО|СумВагебук|СумДоходы", "*" before a bold row.
    QStringList Shown()
    {
        // No-break spaces become plain ones and the ends are trimmed, so expected strings can be
        // typed normally. An empty cell still leaves its separator: a person without a card sum
        // ends in "300,00|".
        QStringList rows;
        QAbstractItemModel* model = list_->Grid()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells << model->data(model->index(r, c)).toString().replace(QChar(0xA0), u' ').trimmed();
            QFont font;
            list_->Grid()->OnRowFont(r, font);
            rows << (font.bold() ? QStringLiteral("*") : QString()) + cells.join(u'|');
        }
        return rows;
    }
    // Opens the list, answering the month dialog with the key on the month
    // (none: the month proposed).
    void Open(Qt::Key key = Qt::Key_unknown)
    {
        // The driver must exist before Execute, which brings up the month dialog. An ASSERT inside
        // the lambda leaves only the lambda, not the test.
        ModalDriver clerk([key](QDialog& dialog) {
            auto* period = qobject_cast<TPeriodForm*>(&dialog);
            ASSERT_NE(period, nullptr);
            period->EMY()->MonthEdit()->setFocus();
            if (key != Qt::Key_unknown)
                QTest::keyClick(period->EMY()->MonthEdit(), key);
            QTest::keyClick(period, Qt::Key_Return);
        });
        // February is the month proposed, so Open() without a key yields February, while Key_Home
        // moves the selection to January before Return accepts it.
        list_ = std::make_unique<TGridCheckImport>(2026, 2);
        list_->IsChild = true;
        list_->Execute();
        list_->show();
        QApplication::processEvents();
    }

    int income_ = 0, card_ = 0;
    std::unique_ptr<TGridCheckImport> list_;
};

TEST_F(CheckImportTest, an_agreeing_month_shows_the_two_headings_and_no_differences)
{
    Open();
    ASSERT_TRUE(qobject_cast<TGridCheckImport*>(list_.get()));
    EXPECT_EQ(list_->windowTitle(), QStringLiteral("Сверка с данными \"Вагебука\" Февраль 2026г."));
    EXPECT_EQ(Shown(),
              (QStringList{QStringLiteral("*Вагебук:|101  Оклад||"), QStringLiteral("*Доходы:|Заработная плата||"),
                           QStringLiteral("|Различий не обнаружено||")}));
    Shot(*list_, "gridcheckimport");
}

// January: a result calculated in January for December of the year before
// counts; a person without a card shows no card sum; a correction on the
// card counts on the card's side.
TEST_F(CheckImportTest, differences_list_the_persons_with_their_two_sums)
{
    // The first row is chosen by its calculation month, January 2026, though it is for December
    // 2025. The third is the reverse: for December 2026 but calculated in January 2027, so it must
    // stay out of both months checked below.
    Exec(QStringLiteral("INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez) VALUES"
                        " (1, 101, '2026-01-01', '2025-12-01', 500), (2, 101, '2026-01-01', '2026-01-01', 300),"
                        " (1, 101, '2027-01-01', '2026-12-01', 999)"));
    // The two sources are summed: 400 + 50 gives the 450,00 set against the payroll's 500,00.
    AddLine(1, "400", 0);
    AddLine(1, "50", 1);
    Open(Qt::Key_Home);
    EXPECT_EQ(list_->windowTitle(), QStringLiteral("Сверка с данными \"Вагебука\" Январь 2026г."));
    EXPECT_EQ(Shown(),
              (QStringList{QStringLiteral("*Вагебук:|101  Оклад||"), QStringLiteral("*Доходы:|Заработная плата||"),
                           QStringLiteral("17|Петров Петр Петрович|500,00|450,00"),
                           QStringLiteral("18|Сидоров Олег Ильич|300,00|")}));
    // The month is asked again through the filter: December counts only
    // what was calculated in December.
    ModalDriver clerk([](QDialog& dialog) {
        auto* period = qobject_cast<TPeriodForm*>(&dialog);
        ASSERT_NE(period, nullptr);
        period->EMY()->MonthEdit()->setFocus();
        QTest::keyClick(period->EMY()->MonthEdit(), Qt::Key_End);
        QTest::keyClick(period, Qt::Key_Return);
    });
    // The click opens the dialog again, so the driver above has to be in place by then and stay
    // alive until the click has been handled.
    QAction* filter = list_->Button(QStringLiteral("BtnFilter"));
    ASSERT_NE(filter, nullptr);
    ASSERT_TRUE(filter->isEnabled());
    QTest::mouseClick(list_->ButtonBar()->widgetForAction(filter), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(list_->Month(), 12);
    // Had the 999 been counted by the month it is for, Петров would be listed here with no card
    // sum against it.
    EXPECT_EQ(Shown().last(), QStringLiteral("|Различий не обнаружено||"));
}

// A card line without any payroll result, of a person the payroll does not
// know, shows the card's name; cancelling the month opens nothing.
TEST_F(CheckImportTest, a_card_line_without_results_is_named_from_the_card_and_cancel_opens_nothing)
{
    // Person (5, 50) has no ZpEmp row, so the name can come only from the card's own three name
    // fields.
    const int other = Int(QStringLiteral("INSERT INTO IncCards (iYear, MainSpr, MainCode, CardNum, TabNum, iFamily,"
                                         " iName, iPatronymic) VALUES (2026, 5, 50, 2, '77', 'Орлова', 'Ольга',"
                                         " 'Олеговна') RETURNING CardKey"));
    Exec(QStringLiteral("INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum, SrcId) VALUES (%1,%2,2,75,0)")
             .arg(income_)
             .arg(other));
    Open();
    // The empty third cell, seen as the double bar, is the absent payroll sum.
    EXPECT_TRUE(Shown().contains(QStringLiteral("77|Орлова Ольга Олеговна||75,00")))
        << Shown().join(u'\n').toStdString();

    // The first list is destroyed before a second one is created, so the final check concerns only
    // the cancelled run.
    list_.reset();
    ModalDriver clerk([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    list_ = std::make_unique<TGridCheckImport>(2026, 2);
    list_->IsChild = true;
    list_->Execute();
    // Either outcome passes: no data set at all, or one that was never opened. The && keeps
    // Active() from being called on a null pointer.
    EXPECT_FALSE(list_->GetDataSet() && list_->GetDataSet()->Active());
}

} // namespace
