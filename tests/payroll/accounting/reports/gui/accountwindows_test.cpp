/*
 * Drives the account report windows as a user would: the filter dialog is filled in, the report
 * opens, and its title, rows and drill-downs are read back. Execute runs the filter as a modal
 * dialog, so each test first sets up a ModalDriver whose function acts on the dialog once it is
 * up. An accepted filter is stored in the shared report context, which later windows and the
 * accounting menu start from; a refused one leaves the dialog open and the report closed.
 * Drill-down lists are modal too and are caught by a separate runner, set before the double click
 * that opens them.
 */
#include "payroll/accounting/reports/gui/accountwindows.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/data/dataset.h"
#include "payroll/accounting/gui/postingsums.h"
#include "payroll/core/payrollcommands.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/accounting/reports/gui/reportwindowsfixture.h"
#include "tests/support/listclicks.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/shots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <memory>

namespace {

class AccountWindows : public ReportWindows {
protected:
    // Finds a column by its field name, so that a test does not depend on the order of the
    // columns. A definition is a text split by semicolons with the field name as its second part;
    // case is ignored, and -1 means that there is no such column.
    static int Column(TAccReportWindow& window, const char* field)
    {
        QStringList defs;
        window.GetColumnDefs(defs);
        for (int i = 0; i < defs.size(); ++i)
            if (defs[i].section(u';', 1, 1).compare(QString::fromLatin1(field), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};

// The rows as the grid shows them, the digit groups' no-break spaces read
// as spaces.
template <class List>
QStringList Shown(List& list)
{
    QStringList rows = ListRowTexts(list);
    for (QString& row : rows)
        row.replace(QChar(0x00A0), u' ');
    return rows;
}

} // namespace

TEST_F(AccountWindows, OperationsByAccountShowTheBalanceRowsAroundThePostingsAsAccountantsReadThem)
{
    // The driver has to exist before Execute, which does not return until the filter dialog is
    // closed.
    ModalDriver driver([](QDialog& dialog) {
        ASSERT_NE(qobject_cast<TFormFltBase*>(&dialog), nullptr);
        TypePeriodAndAccount(dialog, QStringLiteral("101"));
        Apply();
    });
    auto window = std::make_unique<TGridProvAccMain>();
    window->IsChild = true;
    window->Execute();
    ASSERT_NE(qobject_cast<TGridProvAcc*>(window.get()), nullptr);
    ASSERT_TRUE(window->isVisible());
    // The title bar holds one line; the printed heading keeps its two.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Ведомость операций по счету 101 за февраль 2024 г."));
    EXPECT_EQ(window->GetPrintCaption(), QStringLiteral("Ведомость операций по счету 101\rза февраль 2024 г."));
    const QStringList rows = Shown(*window);
    // Eight rows are the opening balance, five postings, the turnover and the closing balance.
    ASSERT_EQ(rows.size(), 8) << rows.join(u'\n').toStdString();
    EXPECT_EQ(rows.first(), QStringLiteral("|||САЛЬДО НА НАЧАЛО ПЕРИОДА:||1 000,00|||"));
    EXPECT_EQ(rows[1],
              QStringLiteral("101.1|05.02.2024|1|Поступление|302.11.1|1 234 567,89||5 - Дзержинский|7 - Ленинский"));
    EXPECT_EQ(rows[6], QStringLiteral("|||ОБОРОТ ПО СЧЕТУ:||1 235 067,90|600,50||"));
    // The closing balance follows from the rows above: 1 000,00 + 1 235 067,90 - 600,50 = 1 235
    // 467,40.
    EXPECT_EQ(rows.last(), QStringLiteral("|||САЛЬДО НА КОНЕЦ ПЕРИОДА:||1 235 467,40|||"));
    // The main window's accepted filter is the context now.
    EXPECT_EQ(AccReportContext().BaseAcc, QStringLiteral("101"));
    EXPECT_EQ(AccReportContext().BegDate, TDateTime::FromDate(2024, 2, 1));
    Shot(*window, "accrep_provacc");

    // A posting's row opens that posting in the postings list.
    int listed = -1;
    // The runner stands in for the modal loop of the list: it shows the list, lets pending events
    // run, counts the records and closes it as if cancelled. If no list opens, listed stays at -1,
    // which cannot be mistaken for an empty list.
    SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& list) {
        EXPECT_NE(qobject_cast<TGridProvBySum*>(&list), nullptr);
        list.show();
        QApplication::processEvents();
        listed = list.GetRecordCount();
        return int(QDialog::Rejected);
    });
    // Row 0 is the opening balance, so row 1 is the first posting.
    DoubleClickCell(*window, 1, Column(*window, "comm"));
    EXPECT_EQ(listed, 1);
}

TEST_F(AccountWindows, AStartAfterTheEndIsRefusedAndTheWindowDoesNotOpen)
{
    QStringList shown;
    ModalDriver driver([&](QDialog& dialog) {
        TypePeriodAndAccount(dialog, QStringLiteral("101"));
        // The start is typed over after the helper, which fills in February; 1 March then lies
        // after the end of the period.
        ModalDriver::Retype(qobject_cast<TFormFltAcc*>(&dialog)->EDateBeg(), QStringLiteral("01.03.2024"));
        Apply();
        // The messages are collected while the dialog is still up, and its being visible after
        // Apply shows that the user can correct the date in place.
        shown << dialogs_.MessageTexts();
        EXPECT_TRUE(dialog.isVisible());
    });
    TGridProvAccMain window;
    window.IsChild = true;
    window.Execute();
    EXPECT_TRUE(shown.contains(QStringLiteral("Начальная дата больше конечной!"))) << shown.join(u'|').toStdString();
    EXPECT_FALSE(window.isVisible());
    // The context keeps what it had.
    EXPECT_NE(AccReportContext().BegDate, TDateTime::FromDate(2024, 3, 1));
}

TEST_F(AccountWindows, AGroupClearsTheBaseAccountWhichIsThenNotRequired)
{
    ModalDriver driver([](QDialog& dialog) {
        auto* filter = qobject_cast<TFormFltDayOborAcc*>(&dialog);
        ASSERT_NE(filter, nullptr);
        ASSERT_TRUE(filter->GroupRow()->isVisible());
        TypePeriodAndAccount(dialog, QStringLiteral("101"));
        ModalDriver::Retype(filter->ECurGrp(), QStringLiteral("Г1"));
        // The typed group takes effect when the field is left, so the Tab has to come before the
        // account is looked at.
        ModalDriver::Key(Qt::Key_Tab);
        EXPECT_EQ(filter->EAcc()->text(), QString());
        Apply();
    });
    TGridOborAccMain window(false);
    window.IsChild = true;
    window.Execute();
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Оборотная ведомость по счету Г1 за февраль 2024 г."));
    const QStringList rows = Shown(window);
    // The turnover is the one the operations window shows for account 101, reached here through
    // the group alone.
    EXPECT_TRUE(rows.contains(QStringLiteral("|ОБОРОТ ПО СЧЕТУ:|1 235 067,90|600,50")))
        << rows.join(u'\n').toStdString();
    EXPECT_EQ(AccReportContext().AccGroup, QStringLiteral("Г1"));
    EXPECT_EQ(AccReportContext().BaseAcc, QString());
}

TEST_F(AccountWindows, WithoutGroupTheBaseAccountIsRequired)
{
    QStringList shown;
    ModalDriver driver([&](QDialog& dialog) {
        // The period is valid and only the account is empty, and no group is given that could
        // stand in for it.
        TypePeriodAndAccount(dialog, QString());
        Apply();
        shown << dialogs_.MessageTexts();
        EXPECT_TRUE(dialog.isVisible());
    });
    TGridProvAccMain window;
    window.IsChild = true;
    window.Execute();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(shown.isEmpty());
}

TEST_F(AccountWindows, TheGroupRowIsHiddenWithoutAChartOf2011OrItsGroupTables)
{
    const char* const cases[] = {"DELETE FROM BuhPlanCfg", "ALTER TABLE BuhGrp RENAME TO BuhGrpGone",
                                 "ALTER TABLE BuhAccGrp RENAME TO BuhAccGrpGone"};
    for (const char* change : cases) {
        // Each change takes away one of the things the group row depends on: the kind of the
        // chart, the table of groups or the table that ties accounts to them.
        Exec(QString::fromLatin1(change));
        ResetBuhSchema();
        // The chart is cleared and set again after the schema reset, so that it is chosen anew
        // against the changed tables.
        SetBuhCurrentPlan(QString());
        SetBuhCurrentPlan(QStringLiteral("ПЛАН"));
        // Starts as true, so that the test fails if the dialog never comes up and nothing is read.
        bool visible = true;
        ModalDriver driver(
            [&](QDialog& dialog) { visible = qobject_cast<TFormFltAcc*>(&dialog)->GroupRow()->isVisible(); });
        TGridOborAccMain window(false);
        window.IsChild = true;
        window.Execute();
        EXPECT_FALSE(visible) << change;
        // Puts everything back for the next case. The same statements serve all three changes,
        // since the insert skips a row that exists and the renames skip a table that is not there.
        Exec(QStringLiteral("INSERT INTO BuhPlanCfg (Plan_Id, Kind) VALUES ('ПЛАН',2011) ON CONFLICT DO NOTHING"));
        Exec(QStringLiteral("ALTER TABLE IF EXISTS BuhGrpGone RENAME TO BuhGrp;"
                            "ALTER TABLE IF EXISTS BuhAccGrpGone RENAME TO BuhAccGrp"));
    }
}

TEST_F(AccountWindows, TheSourceBoxesMakeTheSetAndNoneTickedIsAllSources)
{
    const struct {
        const char* tick;
        QSet<int> expected;
        const char* turnover;
    } cases[] = {{nullptr, {}, "|ОБОРОТ ПО СЧЕТУ:|1 235 067,90|600,50"},
                 {"ESrcFinPD", {2}, "|ОБОРОТ ПО СЧЕТУ:|500,00|100,50"}};
    for (const auto& c : cases) {
        // Set anew for each case, because the filter accepted in the previous one has replaced it.
        // Sources 1 and 3 make sure that there are ticked boxes to clear.
        AccReportContext().SrcFin = {1, 3};
        ModalDriver driver([&](QDialog& dialog) {
            TypePeriodAndAccount(dialog, QStringLiteral("101"));
            // Clicking a ticked box clears it, so after this loop the set depends only on the box
            // named by the case.
            for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
                if (box->objectName().startsWith(QStringLiteral("ESrcFin")) && box->isChecked())
                    Tick(box);
            if (c.tick)
                Tick(dialog.findChild<QCheckBox*>(QString::fromLatin1(c.tick)));
            Apply();
        });
        TGridOborAccMain window(false);
        window.IsChild = true;
        window.Execute();
        EXPECT_EQ(AccReportContext().SrcFin, c.expected);
        // Source 2 accounts for 500,00 and 100,50 of the full turnover of 1 235 067,90 and 600,50;
        // with no box ticked the full amounts must come back.
        EXPECT_TRUE(Shown(window).contains(QString::fromUtf8(c.turnover))) << Shown(window).join(u'\n').toStdString();
    }
}

TEST_F(AccountWindows, TurnoverByBranchAndCbcShowsRuzAndCbcRowsUnderEachCorrespondentAndDrillsDown)
{
    ModalDriver driver([](QDialog& dialog) {
        auto* filter = qobject_cast<TFormFltDayOborAcc*>(&dialog);
        TypePeriodAndAccount(dialog, QStringLiteral("101"));
        // The clerk is not in the head RUZ: his RUZ stands and cannot change.
        EXPECT_FALSE(filter->EReg()->isEnabled());
        Tick(filter->EByCbc());
        Tick(filter->EByBranch());
        Apply();
    });
    TGridOborAccMain window(true);
    window.IsChild = true;
    window.Execute();
    ASSERT_TRUE(window.isVisible());
    const QStringList rows = Shown(window);
    // These rows are only looked for, in no particular order; the place of the row without a RUZ
    // under its correspondent is checked further down.
    const QStringList expected{
        "|САЛЬДО НА НАЧАЛО ПЕРИОДА:|1 000,00|",
        "1.302.11|Зарплата|1 234 567,89|",
        "7 - Ленинский||1 234 567,89|",
        "К1211||1 234 567,89|",
        "2.302.11|Премии|0,01|",
        "0 - RUZ не определен||0,01|",
        "К2||0,01|",
    };
    for (const QString& row : expected)
        EXPECT_TRUE(rows.contains(row)) << row.toStdString() << "\n" << rows.join(u'\n').toStdString();
    const int ruzZero = int(rows.indexOf(QStringLiteral("0 - RUZ не определен||0,01|")));
    // Stops here if the row is missing, because its index is used just below to reach the row
    // before it.
    ASSERT_GE(ruzZero, 0);
    EXPECT_EQ(rows[ruzZero - 1], QStringLiteral("2.302.11|Премии|0,01|"));
    // The row texts compared above have no leading spaces, so the indent that sets a RUZ row under
    // its correspondent is read from the model itself.
    EXPECT_TRUE(window.Grid()->model()->data(window.Grid()->model()->index(ruzZero, 0)).toString().startsWith(u' '));
    Shot(window, "accrep_oboracc");

    // The debit amount of the correspondent 302.11.1 opens its postings.
    int listed = -1;
    SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& list) {
        list.show();
        QApplication::processEvents();
        listed = list.GetRecordCount();
        return int(QDialog::Rejected);
    });
    // The row is looked up by its text and the column by its field. The clicked debit of 1 234
    // 567,89 comes from a single posting, hence one record.
    DoubleClickCell(window, int(rows.indexOf(QStringLiteral("1.302.11|Зарплата|1 234 567,89|"))),
                    Column(window, "debsum"));
    EXPECT_EQ(listed, 1);
}

TEST_F(AccountWindows, TheAccountingMenuOpensTheReportsFromTheContext)
{
    for (const char* item : {"nBuhProvAcc", "nBuhAccObor0", "nBuhAccObor1"}) {
        const TPayrollCommand* command = FindPayrollCommand(QString::fromLatin1(item));
        ASSERT_NE(command, nullptr) << item;
        QString account;
        // The account is read while the dialog exists, and rejecting it ends the command without
        // opening a report.
        ModalDriver driver([&](QDialog& dialog) {
            account = qobject_cast<TFormFltAcc*>(&dialog)->EAcc()->text();
            dialog.reject();
        });
        // Set before the command runs, since the filter takes its first values from the context
        // when it opens.
        AccReportContext().BaseAcc = QStringLiteral("302.11");
        (*command)(nullptr);
        EXPECT_EQ(account, QStringLiteral("302.11")) << item;
    }
}
