#include "payroll/accounting/reports/gui/mainbookwindow.h"

#include "libmain/comp/lwdbgrid.h"
#include "payroll/accounting/gui/postingsums.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/accounting/reports/gui/reportwindowsfixture.h"
#include "tests/support/listclicks.h"
#include "tests/support/shots.h"

#include <QCheckBox>

namespace {

// The fixture's postings in two journals: Ж1 the receipt and the transfer,
// Ж2 the posting of the other RUZ and the write-off; Ж3 has none in
// February.
class MainBookWindow : public ReportWindows {
protected:
    void SetUp() override
    {
        ReportWindows::SetUp();
        Exec(QStringLiteral("INSERT INTO BUHZHO (Id, Plan_Id, Shifr, Name) VALUES (11,'ПЛАН','Ж1','Касса'),"
                            " (21,'ПЛАН','Ж2','Расчеты'), (31,'ПЛАН','Ж3','Прочее');"
                            "UPDATE BUHPROV SET ZhoCode=11 WHERE NumDoc IN ('1','2');"
                            "UPDATE BUHPROV SET ZhoCode=21 WHERE NumDoc IN ('3','4');"
                            "UPDATE BUHPROV SET ZhoCode=31 WHERE NumDoc='0'"));
    }
};

} // namespace

TEST_F(MainBookWindow, JournalsWithTurnoverBecomeColumnPairsAndTheTotalClosesTheBook)
{
    ModalDriver driver([](QDialog& dialog) {
        ASSERT_NE(qobject_cast<TFormFltMBook*>(&dialog), nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Фильтр (Главная книга)"));
        TypePeriodAndAccount(dialog, QString());
        Apply();
    });
    TGridMainBook window;
    window.IsChild = true;
    window.Execute();
    ASSERT_NE(qobject_cast<TGridMainBook*>(&window), nullptr);
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Главная книга за февраль 2024 г."));
    EXPECT_EQ(Titles(window), (QStringList{"Счет", "Название счета", "Дб Нач.сальдо", "Кр Нач.сальдо", "Дб Ж1", "Кр Ж1",
                                           "Кр Ж2", "Дб Итого", "Кр Итого", "Дб Кон.сальдо", "Кр Кон.сальдо"}))
        << "Ж3 has no turnover in February; in the clerk's RUZ Ж2 only credits";
    const QStringList rows = ListRowTexts(window);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_TRUE(rows.first().startsWith(QStringLiteral("101|Основные средства|1\u00a0000,00|")))
        << rows.first().toStdString();
    EXPECT_TRUE(rows.last().startsWith(QStringLiteral("|ИТОГО|"))) << rows.last().toStdString();
    // The context keeps the period for the next report.
    EXPECT_EQ(AccReportContext().BegDate, TDateTime::FromDate(2024, 2, 1));
    window.resize(1200, 400);
    Shot(window, "accrep_mainbook");
}

TEST_F(MainBookWindow, TheRuzBreakdownKeepsWhatTheDialogShowedEvenWhenCancelled)
{
    ModalDriver driver([](QDialog& dialog) {
        auto* filter = qobject_cast<TFormFltMBook*>(&dialog);
        ASSERT_NE(filter, nullptr);
        Tick(filter->EByBranch());
        ModalDriver::Key(Qt::Key_Escape);
    });
    TGridMainBook window;
    window.IsChild = true;
    window.Execute();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.Options.ByBranch);
}

TEST_F(MainBookWindow, ADoubleClickOnAJournalAmountListsItsPostings)
{
    ModalDriver driver([](QDialog& dialog) {
        TypePeriodAndAccount(dialog, QStringLiteral("101"));
        Apply();
    });
    TGridMainBook window;
    window.IsChild = true;
    window.Execute();
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Главная книга за февраль 2024 г. по счету 101"));
    const int column = Titles(window).indexOf(QStringLiteral("Дб Ж1"));
    ASSERT_GE(column, 0);
    int listed = -1;
    SetListRunner([&](TFormDataSet& list) {
        EXPECT_NE(qobject_cast<TGridProvBySum*>(&list), nullptr);
        list.show();
        QApplication::processEvents();
        listed = list.GetRecordCount();
        return int(QDialog::Rejected);
    });
    DoubleClickCell(window, 0, column);
    // The clerk's RUZ is 5: the receipt and the transfer, both debiting 101.
    EXPECT_EQ(listed, 2);
}
