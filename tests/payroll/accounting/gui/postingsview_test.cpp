/*
 * Tests the window that shows one or two lists of postings, each for its own debit account. Two
 * postings go into the database, a drill-down object is built per account, and the window is
 * opened on them while a callback copies its state into a plain struct. The checks then run on
 * that struct after the call that showed the window has returned, so its starting values are what
 * remains when no window opened.
 */
#include "payroll/accounting/gui/postingsview.h"

#include "libmain/data/dataset.h"
#include "payroll/accounting/gui/postingsums.h"
#include "tests/payroll/accounting/gui/accwindowsfixture.h"
#include "tests/support/shots.h"

#include <QSplitter>

namespace {

// The posting view over two postings of March 2024: one to 401.20.5, one to
// 101.1.
class PostingsView : public AccWindows {
protected:
    void SetUp() override
    {
        AccWindows::SetUp();
        // Both dates lie inside the 1 to 31 March range set by Drill, so the debit account alone
        // decides which list a row lands in.
        Exec(QStringLiteral("INSERT INTO BUHPROV (Plan_Id, DateDoc, DateReg, Deb, Cre, SumPrv, BudCode, Reg, DebReg,"
                            " CreReg) VALUES ('ПЛАН','2024-03-01','2024-03-01','401.20.5','302.11',100,1,5,5,5),"
                            " ('ПЛАН','2024-03-02','2024-03-02','101.1','302.11',7,1,5,5,5)"));
    }
    std::unique_ptr<TGridProvDblClick> Drill(const QString& debit)
    {
        auto drill = std::make_unique<TGridProvDblClick>();
        drill->RegDateFrom = TDateTime::FromDate(2024, 3, 1);
        drill->RegDateTo = TDateTime::FromDate(2024, 3, 31);
        drill->DebAcc = debit;
        return drill;
    }
    // What the view showed while it was up.
    struct Seen {
        QString caption;
        bool upper = false;
        bool lower = false;
        // Starts at -1 because 0 is a real result: a lone list gives a handle width of 0, while no
        // window at all leaves -1.
        int handle = -1;
        int upperRows = -1;
        int lowerRows = -1;
        int lowerHeight = 0;
        int viewHeight = 0;
    };
    Seen Show(TGridProvDblClick* upper, TGridProvDblClick* lower)
    {
        Seen seen;
        int views = 0;
        // Set up before ShowPostingsView is called, since the handler has to read the panels while
        // the window is still up.
        Drive([&](QDialog& d) {
            auto* view = qobject_cast<TFormViewProv*>(&d);
            ASSERT_NE(view, nullptr);
            ++views;
            seen.caption = view->windowTitle();
            seen.upper = view->UpperPanel()->isVisible();
            seen.lower = view->LowerPanel()->isVisible();
            seen.handle = view->Splitter()->handleWidth();
            const auto rows = [](QWidget* panel) {
                auto* list = panel->findChild<TGridProvBySum*>();
                return list && list->GetDataSet() ? list->GetDataSet()->RowCount() : -1;
            };
            seen.upperRows = rows(view->UpperPanel());
            seen.lowerRows = rows(view->LowerPanel());
            seen.lowerHeight = view->LowerPanel()->height();
            seen.viewHeight = view->height();
            Shot(*view, "formviewprov");
        });
        ShowPostingsView(upper, QStringLiteral("Анализ: Дебет 401"), lower, QStringLiteral("Кредит 101"));
        // Zero views must pass too, for the call without lists.
        EXPECT_LE(views, 1);
        return seen;
    }
};

} // namespace

TEST_F(PostingsView, two_lists_stand_one_above_the_other_under_one_caption)
{
    auto upper = Drill(QStringLiteral("401"));
    auto lower = Drill(QStringLiteral("101"));
    const Seen seen = Show(upper.get(), lower.get());
    EXPECT_EQ(seen.caption, QStringLiteral("Анализ: Дебет 401 сверху  - Кредит 101 снизу "));
    EXPECT_TRUE(seen.upper);
    EXPECT_TRUE(seen.lower);
    EXPECT_GT(seen.handle, 0);
    // Account 401 takes in 401.20.5 and 101 takes in 101.1, so each list gets one of the two
    // postings.
    EXPECT_EQ(seen.upperRows, 1);
    EXPECT_EQ(seen.lowerRows, 1);
    // The lists went with the window.
    EXPECT_EQ(upper->List(), nullptr);
    EXPECT_EQ(lower->List(), nullptr);
}

TEST_F(PostingsView, a_lower_list_alone_fills_the_window)
{
    auto lower = Drill(QStringLiteral("101"));
    const Seen seen = Show(nullptr, lower.get());
    EXPECT_EQ(seen.caption, QStringLiteral("Кредит 101"));
    EXPECT_FALSE(seen.upper);
    EXPECT_TRUE(seen.lower);
    EXPECT_EQ(seen.handle, 0);
    EXPECT_EQ(seen.lowerRows, 1);
    // Leaves two pixels of slack between the panel and the window around it.
    EXPECT_GE(seen.lowerHeight, seen.viewHeight - 2);
}

TEST_F(PostingsView, without_lists_nothing_opens)
{
    const Seen seen = Show(nullptr, nullptr);
    EXPECT_TRUE(seen.caption.isEmpty());
    // Still the starting value, so the handler measured no splitter.
    EXPECT_EQ(seen.handle, -1);
}
