/*
 * Drives the column settings dialog against a real document list and checks that each edit reaches
 * the list's grid without a separate apply step. The dialog's table holds one row per grid column
 * in grid order, so row 1 of the table and column 1 of the grid are the same column, name. Tests
 * call OpenDialog first, act on the dialog through its cells, buttons or mouse, then read the
 * outcome from the list with GridFields. Both windows must be alive throughout, as the dialog
 * works on the list it was given.
 */
#include "libmain/forms/gridcolsset.h"

#include "libmain/comp/gridtemplate.h"
#include "libmain/memtable/mtable.h"
#include "tests/libmain/forms/doctools.h"
#include "tests/libmain/forms/listwindow.h"
#include "tests/support/colorpick.h"
#include "tests/support/modalrunnerfor.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace {

// The column dialog over the standard list of documents.
class ColumnDialog : public DocToolsTest {
protected:
    void SetUp() override
    {
        DocToolsTest::SetUp();
        Open();
    }
    void TearDown() override
    {
        // The dialog was handed a plain pointer to the list window, so it goes before the base
        // fixture winds down.
        dialog.reset();
        DocToolsTest::TearDown();
    }
    void OpenDialog()
    {
        dialog = std::make_unique<TGridColsSet>();
        // As a child window the dialog stays open after Execute returns, which lets the test carry
        // on and drive it.
        dialog->IsChild = true;
        dialog->SetListWindow(list.get());
        dialog->Execute();
        QApplication::processEvents();
        dialog->Grid()->setFocus();
    }
    int ColumnOf(const QString& fieldName) const
    {
        ILwDBGrid* grid = dialog->GetGrid();
        for (int i = 0; i < grid->GetColumnCount(); ++i)
            if (grid->GetColumnFieldName(grid->GetColumn(i)) == fieldName)
                return i;
        // GoTo passes this -1 on unchecked, so a misspelt field name shows up there as a wrong
        // column.
        return -1;
    }
    void GoTo(int row, const QString& fieldName)
    {
        dialog->MTable()->SetCurrentRow(row);
        dialog->Grid()->SetCurrentColumn(ColumnOf(fieldName));
    }
    // Types a width into the row's width cell and presses Enter.
    void EnterWidth(int row, const QString& width)
    {
        GoTo(row, QStringLiteral("ColWidth"));
        QTest::keyClick(dialog->Grid(), Qt::Key_F2);
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_TRUE(dialog->Editor()->isVisible());
        // The old width is selected so that typing replaces it; otherwise the digits would join
        // those already in the editor.
        dialog->Editor()->selectAll();
        TypeText(dialog->Editor(), width);
        QTest::keyClick(dialog->Editor(), Qt::Key_Return);
        QApplication::processEvents();
    }
    QStringList GridFields() const
    {
        // Reads the list's grid, not the dialog's, from left to right, and tags hidden columns:
        // with name hidden the result is id, name(h), summa.
        QStringList fields;
        ILwDBGrid* grid = list->GetGrid();
        for (int i = 0; i < grid->GetColumnCount(); ++i)
            fields << grid->GetColumnFieldName(grid->GetColumn(i))
                          + (grid->GetColumnVisible(grid->GetColumn(i)) ? QString() : QStringLiteral("(h)"));
        return fields;
    }

    std::unique_ptr<TGridColsSet> dialog;
};

TEST_F(ColumnDialog, lists_the_columns_of_the_grid_with_their_state)
{
    OpenDialog();
    ILwDBGrid* grid = list->GetGrid();
    TMTable* table = dialog->MTable();
    ASSERT_EQ(table->RowCount(), 3);
    EXPECT_EQ(table->RowValue(1, table->FieldIndex(QStringLiteral("Caption"))).toString(), QStringLiteral("Название"));
    EXPECT_EQ(table->RowValue(1, table->FieldIndex(QStringLiteral("Mark"))).toString(), QStringLiteral("*"));
    EXPECT_EQ(table->RowValue(1, table->FieldIndex(QStringLiteral("ColWidth"))).toInt(),
              grid->GetColumnWidth(grid->GetColumn(1)));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Настройка колонок"));
    EXPECT_FALSE(dialog->Button(QStringLiteral("BtnSelect"))->isVisible()) << "nothing to apply";
}

TEST_F(ColumnDialog, hiding_a_column_hides_it_in_the_grid_at_once)
{
    OpenDialog();
    GoTo(1, QStringLiteral("Mark"));
    QTest::keyClick(dialog->Grid(), Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(GridFields(), (QStringList{"id", "name(h)", "summa"}));
    // The button follows the current row: name has just been hidden, so the button now offers to
    // show it.
    EXPECT_EQ(dialog->Button(QStringLiteral("BtnMark"))->text(), QStringLiteral("Показать"));
    EXPECT_EQ(dialog->Button(QStringLiteral("BtnMark"))->toolTip(), QStringLiteral("Показать колонку"));

    dialog->Button(QStringLiteral("BtnAll"))->trigger();
    EXPECT_EQ(GridFields(), (QStringList{"id", "name", "summa"}));
}

TEST_F(ColumnDialog, the_last_visible_column_cannot_be_hidden)
{
    OpenDialog();
    // Rows 0 and 1 hide id and name; by row 2 only summa is still visible, so the same key leaves
    // it alone.
    for (int row : {0, 1, 2}) {
        GoTo(row, QStringLiteral("Mark"));
        QTest::keyClick(dialog->Grid(), Qt::Key_Space);
    }
    QApplication::processEvents();
    EXPECT_EQ(GridFields(), (QStringList{"id(h)", "name(h)", "summa"}));
}

TEST_F(ColumnDialog, a_visible_column_refuses_width_zero_and_every_column_refuses_a_thousand)
{
    OpenDialog();
    // Row 0 is a visible column, for which 0 lies outside the allowed range.
    EnterWidth(0, QStringLiteral("0"));
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Ширина должна быть между 0 и 1000")});
    EXPECT_TRUE(dialog->Editor()->isVisible()) << "the row stays in edit";
    EXPECT_EQ(dialog->MTable()->State(), TDataSetState::Edit);
    // One Escape both drops the rejected text and takes the table from Edit back to Browse, which
    // the next steps need.
    QTest::keyClick(dialog->Editor(), Qt::Key_Escape);
    EXPECT_EQ(dialog->MTable()->State(), TDataSetState::Browse);

    GoTo(1, QStringLiteral("Mark"));
    QTest::keyClick(dialog->Grid(), Qt::Key_Space);
    EnterWidth(1, QStringLiteral("0"));
    // The count stays at the one message from the first refusal, so this zero was accepted.
    EXPECT_EQ(dialogs.MessageTexts().size(), 1) << "a hidden column may have width 0";
    EXPECT_EQ(dialog->MTable()->State(), TDataSetState::Browse);

    // The upper bound is exclusive and holds for hidden columns too: 1000 brings the second
    // message.
    EnterWidth(1, QStringLiteral("1000"));
    EXPECT_EQ(dialogs.MessageTexts().size(), 2);
    QTest::keyClick(dialog->Editor(), Qt::Key_Escape);
}

TEST_F(ColumnDialog, a_new_width_reaches_the_grid)
{
    OpenDialog();
    EnterWidth(2, QStringLiteral("123"));
    EXPECT_EQ(list->GetGrid()->GetColumnWidth(list->GetGrid()->GetColumn(2)), 123);
    EXPECT_EQ(list->Grid()->columnWidth(2), 123);
}

TEST_F(ColumnDialog, dragging_a_column_row_to_the_top_makes_it_the_first_grid_column)
{
    OpenDialog();
    QWidget* viewport = dialog->Grid()->viewport();
    auto centre = [&](int row) {
        // The point is worked out from the row number alone, so centre(0) means the top position
        // whichever column is listed there.
        return dialog->Grid()->visualRect(dialog->Grid()->model()->index(row, ColumnOf("Caption"))).center();
    };
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, centre(2));
    // The drag passes over row 1 on its way, as a real mouse would; moving summa from 2 to 0
    // pushes id and name down by one.
    QTest::mouseMove(viewport, centre(1));
    QTest::mouseMove(viewport, centre(0));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, centre(0));
    EXPECT_EQ(GridFields(), (QStringList{"summa", "id", "name"}));
}

TEST_F(ColumnDialog, a_colour_chosen_for_a_column_paints_it)
{
    // Set up before ChooseColor so that red is picked without a user; Shown then proves the choice
    // was asked for exactly once.
    ColorPicks picks(QColor(255, 0, 0));
    OpenDialog();
    GoTo(1, QStringLiteral("FonColor"));
    dialog->ChooseColor();
    QApplication::processEvents();
    EXPECT_EQ(picks.Shown(), 1);
    EXPECT_EQ(list->GetGrid()->GetColumnColor(list->GetGrid()->GetColumn(1)), clRed);
}

TEST_F(ColumnDialog, a_hidden_column_shows_its_remembered_width_capped_by_the_maximum)
{
    TColTemplate* t = list->GridTemplate()->FindTemplate(QStringLiteral("name"));
    ASSERT_NE(t, nullptr);
    list->GridTemplate()->HideColumn(1);
    // Set after the column is hidden, so 500 is the width remembered when the dialog opens.
    t->width = 500;
    list->GridTemplate()->MaxWidth = 30;
    OpenDialog();
    const int c = GridAvgCharWidth(list->GetGrid());
    // MaxWidth counts characters: with an average width of 7 pixels the cap is 30 * 7 = 210, below
    // 500. The expectation needs 30 * c under 500, so c may be at most 16.
    EXPECT_EQ(dialog->MTable()->RowValue(1, dialog->MTable()->FieldIndex(QStringLiteral("ColWidth"))).toInt(), 30 * c);
}

TEST_F(ColumnDialog, the_list_menu_opens_the_dialog_on_its_grid)
{
    const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([](TFormDataSet& form) {
        auto* cols = dynamic_cast<TGridColsSet*>(&form);
        EXPECT_NE(cols, nullptr);
        // EXPECT_NE does not stop the run, so the null pointer has to be turned away here before
        // it is used.
        if (!cols)
            return int(QDialog::Rejected);
        cols->MTable()->SetCurrentRow(0);
        cols->ToggleMark(cols->MTableMark()->Index());
        QApplication::processEvents();
        // The dialog ends as rejected, yet id stays hidden below, because the mark took effect
        // when it was toggled.
        return int(QDialog::Rejected);
    });
    list->PopupMenu()->findChild<QAction*>(QStringLiteral("nColsSet"))->trigger();
    SetModalRunner(previous);
    EXPECT_EQ(GridFields(), (QStringList{"id(h)", "name", "summa"}));
}

} // namespace
