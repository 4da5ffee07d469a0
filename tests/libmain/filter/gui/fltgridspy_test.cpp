#include "libmain/filter/gui/fltgridspy.h"

#include "tests/libmain/filter/gui/fltbookfixture.h"

namespace {

// Alt+I on the grid of FltBookGrid, with the program's spy list listening.
class FilterSpy : public FltBookGrid {
protected:
    void SetUp() override
    {
        FltBookGrid::SetUp();
        InstallFltGridSpy();
        SpyList().Install();
    }
    void TearDown() override
    {
        // Undone in reverse order: the list stops listening before the base fixture takes its
        // objects down.
        SpyList().Uninstall();
        FltBookGrid::TearDown();
    }
    void AltI()
    {
        // The key goes to the focused widget, as a user's would, so the editor inside the grid
        // must lead the spy to its grid.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_I, Qt::AltModifier);
    }
};

} // namespace

TEST_F(FilterSpy, alt_i_on_the_grid_shows_the_condition_that_the_server_runs)
{
    GoTo(QStringLiteral("Налог..."));
    ASSERT_EQ(QApplication::focusWidget(), grid->Editor()) << "the user types in the value editor";
    tax->SetRowText(0, QStringLiteral("B,C"));
    AltI();
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    const QString shown = dialogs.MessageTexts().first();
    EXPECT_EQ(shown, QStringLiteral("(Tax IN (2,3))"));
    // Running the shown text as a WHERE clause proves that it is complete SQL and not just a
    // readable description.
    const PgResult rows = admin.Exec(QStringLiteral("SELECT count(*) FROM emp WHERE ") + shown);
    EXPECT_EQ(rows.ValueAt(0, 0).toInt(), 3);
}

TEST_F(FilterSpy, without_a_condition_alt_i_offers_nothing_and_a_late_run_says_so)
{
    GoTo(QStringLiteral("Налог..."));
    AltI();
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());

    tax->SetRowText(0, QStringLiteral("B"));
    auto* spy = qobject_cast<TFltGridSpy*>(SpyList().FindSpy(QStringLiteral("FltGridSpy")));
    ASSERT_NE(spy, nullptr);
    EXPECT_EQ(TFltGridSpy::GridOf(grid->Editor()), grid.get());
    QList<TSpyItem> items;
    SpyList().FillPopup(grid->Editor(), Qt::Key_I);
    spy->GetItems(Qt::Key_I, items);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().Caption, QStringLiteral("Filter"));
    // The item was offered while a condition existed; switching the field off before Execute()
    // makes the spy meet an empty filter at run time.
    tax->SetIsOn(false);
    spy->Execute(items.first().Data);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Фильтр не выбран")});
}
