/*
 * Checks the window that ties the records a branch brought, staged in CouReference, to the head
 * records of the same book in Reference. NewCouId in a staged row holds the code of its head
 * record, and 0 or null means not tied. The fixture makes branch 7 current and opens the window;
 * the tests pick rows by their old name, trigger a toolbar action and read the links back from the
 * database. The current branch is state outside the window, so the fixture saves it and puts it
 * back.
 */
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/gui/gridcouchgref.h"
#include "tests/libmain/refs/gui/reflistwindows.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/recordingdialogs.h"

#include <QAction>
#include <QToolBar>

namespace {

// Book "test" in the shared table with two head records; branch 7 brought
// three records (one already tied to head record 1), branch 9 one.
class CouConsolidation : public RefListWindows {
protected:
    void SetUp() override
    {
        RefListWindows::SetUp();
        savedCou = CurCou();
        // Must come before the window is executed, because the list shows the rows of the current
        // branch.
        SetCurCou(7);
        // Code 11 occurs in branches 7 and 9, so a staged row is identified by code and Cou
        // together. Row 12 has a link of 0 and row 13 a null one, which covers both forms of "not
        // tied". Row 14 belongs to another type and must not appear in this book.
        admin.Exec(QStringLiteral(
            "INSERT INTO Reference (code, type, shifr, name, del) VALUES"
            " (1, 'test', '01', 'Бухгалтерия', 0), (2, 'test', '02', 'Склад', 0);"
            "CREATE TABLE CouReference (code integer, type varchar(30), shifr varchar(20), name varchar(150),"
            " del smallint, Cou integer, NewCouId integer);"
            "GRANT ALL ON CouReference TO lw_users;"
            "INSERT INTO CouReference VALUES"
            " (11, 'test', '01', 'Бухгалтерия филиала', 0, 7, 1),"
            " (12, 'test', '05', 'Гараж', 0, 7, 0),"
            " (13, 'test', '06', 'Котельная', 0, 7, NULL),"
            " (11, 'test', '01', 'Чужая', 0, 9, 0),"
            " (14, 'other', '01', 'Другой справочник', 0, 7, 0)"));
        book = Book<TTestSprRef>(QStringLiteral("test"), QStringLiteral("Отделы"));
        window = std::make_unique<TGridCouChgRef>();
        window->IsChild = true;
        window->SetBook(book);
        window->SetOperations(window->GetOperations() | ActionSetOf({kOpAdd, kOpChange, kOpCopy}));
        window->Execute();
        QApplication::processEvents();
    }
    // The window goes first, while its branch is still current and the base fixture still exists.
    void TearDown() override
    {
        window.reset();
        SetCurCou(savedCou);
        RefListWindows::TearDown();
    }
    QStringList Column(const QString& field)
    {
        QStringList out;
        TLwDataSet* data = window->GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row)
            out << data->RowText(row, data->FieldIndex(field)).trimmed();
        return out;
    }
    // Finds the row by its position in the data set and uses the same number in the grid, so both
    // must be in the same order. An ASSERT that fails here leaves this helper but not the calling
    // test.
    void ClickStaged(const QString& oldName, bool mark = false)
    {
        const int row = int(Column(QStringLiteral("OldName")).indexOf(oldName));
        ASSERT_GE(row, 0) << oldName.toStdString();
        TLwDBGrid* grid = window->Grid();
        const QModelIndex index = grid->model()->index(row, 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, mark ? Qt::ControlModifier : Qt::NoModifier,
                          grid->visualRect(index).center());
        // If Ctrl+click moved to the row without marking it, the mark is set directly, so the copy
        // tests do not depend on how the grid treats that click.
        if (mark && !grid->IsRowMarked(row))
            grid->SetCurrentRowMarked(true);
        QApplication::processEvents();
    }
    void Press(const char* button)
    {
        QAction* action = window->Button(QString::fromLatin1(button));
        ASSERT_NE(action, nullptr) << button;
        action->trigger();
        QApplication::processEvents();
    }
    // Returns 0 for both a null link and a stored 0. The branch is part of the search because
    // codes repeat between branches.
    int Tie(int code, int cou = 7)
    {
        return Scalar(QStringLiteral("SELECT COALESCE(NewCouId,0) FROM CouReference WHERE code=%1 AND Cou=%2")
                          .arg(code)
                          .arg(cou))
            .toInt();
    }
    int savedCou = 0;
    TTestSprRef* book = nullptr;
    std::unique_ptr<TGridCouChgRef> window;
};

} // namespace

TEST_F(CouConsolidation, the_window_shows_the_branchs_staged_rows_beside_their_head_records)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Отделы (Сведение)"));
    EXPECT_EQ(Column(QStringLiteral("OldName")), (QStringList{QStringLiteral("Бухгалтерия филиала"),
                                                              QStringLiteral("Гараж"), QStringLiteral("Котельная")}));
    EXPECT_EQ(Column(QStringLiteral("NewName")), (QStringList{QStringLiteral("Бухгалтерия"), QString(), QString()}));
    // A name differing from the head one, or a row not tied, is marked.
    EXPECT_EQ(Column(QStringLiteral("NotEqual")),
              (QStringList{QStringLiteral("*"), QStringLiteral("*"), QStringLiteral("*")}));
}

TEST_F(CouConsolidation, tying_a_row_to_a_chosen_head_record_sets_its_link)
{
    ClickStaged(QStringLiteral("Гараж"));
    ModalSteps user;
    user.Then(QStringLiteral("GridSpr"), [](QWidget* w) {
        auto* l = static_cast<TGridSpr*>(w);
        RefListWindows::ClickRow(l, QStringLiteral("02"));
        QTest::keyClick(l->Grid(), Qt::Key_Return);
    });
    // The steps must be waiting before the button is pressed: the action opens a modal list, and
    // Press does not return until a row has been chosen there.
    user.Start();
    Press("BtnChange");
    EXPECT_EQ(user.Done(), 1);
    EXPECT_EQ(Tie(12), 2);
    EXPECT_EQ(Column(QStringLiteral("NewName")).at(1), QStringLiteral("Склад"));
    // Nothing else moved.
    EXPECT_EQ(Tie(11), 1);
    EXPECT_EQ(Tie(11, 9), 0);
}

TEST_F(CouConsolidation, copying_the_marked_rows_makes_head_records_and_skips_tied_ones)
{
    RecordingDialogs dialogs;
    // Messages go to dialogs while seam lives. dialogs is declared first and so outlives it.
    ScopedDialogs seam(dialogs);
    ClickStaged(QStringLiteral("Бухгалтерия филиала"), true);
    ClickStaged(QStringLiteral("Гараж"), true);
    ClickStaged(QStringLiteral("Котельная"), true);
    Press("BtnCopy");
    EXPECT_EQ(Tie(11), 1);
    const int garage = Tie(12);
    const int boiler = Tie(13);
    // The seeded head records have codes 1 and 2, so a code above 2 proves that a new record was
    // made.
    ASSERT_GT(garage, 2);
    ASSERT_GT(boiler, 2);
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT name || '|' || type || '|' || del FROM Reference WHERE code=%1").arg(garage))
            .toString(),
        QStringLiteral("Гараж|test|0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Reference WHERE type='test'")).toInt(), 4);
    ASSERT_FALSE(dialogs.MessageTexts().isEmpty());
    // The row that was already tied counts as done: two records are created, one is skipped, and
    // the total is still 3 of 3.
    EXPECT_EQ(dialogs.MessageTexts().last(), QStringLiteral("Сведено записей: 3 из 3"));
}

// The constraint accepts the links already stored (1, 0 and null) but refuses any code from 3 up,
// which is what a new head record gets. The insert into Reference can therefore succeed while the
// link fails, and the two must be undone together.
TEST_F(CouConsolidation, a_tie_that_fails_leaves_no_head_record_behind)
{
    RecordingDialogs dialogs;
    ScopedDialogs seam(dialogs);
    // The staged row cannot take the link: the new head record goes too.
    admin.Exec(
        QStringLiteral("ALTER TABLE CouReference ADD CONSTRAINT no_links CHECK (NewCouId IS NULL OR NewCouId < 3)"));
    ClickStaged(QStringLiteral("Гараж"), true);
    ClickStaged(QStringLiteral("Котельная"), true);
    Press("BtnCopy");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Reference WHERE type='test'")).toInt(), 2);
    EXPECT_EQ(Tie(12), 0);
    ASSERT_FALSE(dialogs.MessageTexts().isEmpty());
    // Only the beginning is compared; the error text that follows the record's name is left open.
    EXPECT_TRUE(
        dialogs.MessageTexts().last().startsWith(QStringLiteral("Сведено записей: 0 из 2\nНе сведены:\nГараж: ")))
        << dialogs.MessageTexts().last().toStdString();
}

TEST_F(CouConsolidation, a_row_another_clerk_tied_after_the_list_was_read_is_not_copied_again)
{
    RecordingDialogs dialogs;
    ScopedDialogs seam(dialogs);
    ClickStaged(QStringLiteral("Гараж"), true);
    ClickStaged(QStringLiteral("Котельная"), true);
    // The other clerk copied "Гараж" while this list was open.
    admin.Exec(
        QStringLiteral("INSERT INTO Reference (code, type, shifr, name, del) VALUES (50, 'test', '05', 'Гараж', 0);"
                       "UPDATE CouReference SET NewCouId=50 WHERE code=12 AND Cou=7"));
    // The window still holds "Гараж" as not tied, so the copy must look at the link in the
    // database and not at the list it read earlier.
    Press("BtnCopy");
    EXPECT_EQ(Tie(12), 50);
    // A refused row must not stop the ones after it: "Котельная" still gets its head record.
    EXPECT_GT(Tie(13), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Reference WHERE type='test' AND name='Гараж'")).toInt(), 1);
    ASSERT_FALSE(dialogs.MessageTexts().isEmpty());
    EXPECT_EQ(dialogs.MessageTexts().last(),
              QStringLiteral("Сведено записей: 1 из 2\nНе сведены:\nГараж: запись уже сведена другим пользователем"));
}

TEST_F(CouConsolidation, the_run_for_a_branch_puts_the_users_branch_back_even_after_an_error)
{
    window.reset();
    int shownFor = 0;
    // Takes the place of showing the window: it notes the branch in force at that moment and then
    // throws, so the branch has to be restored on the error path.
    const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet&) -> int {
        shownFor = CurCou();
        throw Exception(QStringLiteral("сбой"));
    });
    EXPECT_THROW(ShowCouChgRef(book, ActionSetOf({kOpChange}), 9), Exception);
    // EXPECT_THROW catches the exception, so this line is reached. The replaced runner refers to a
    // local of this test and must not outlive it.
    SetModalRunner(previous);
    EXPECT_EQ(shownFor, 9);
    EXPECT_EQ(CurCou(), 7);
}
