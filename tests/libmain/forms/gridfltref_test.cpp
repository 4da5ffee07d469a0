/*
 * Drives the list of chosen records in a filter field's properties window by key presses, and
 * checks that the list, the field and the filtered rows stay in step. OpenList fills the tax field
 * with shifrs, opens the window and hands back its list. The tests then press Delete, Insert,
 * Escape or F10 in the grid and compare Listed, FieldRecords and Ids. The last test follows the
 * list's columns across reopening and across two fields.
 */
#include "libmain/forms/gridfltref.h"

#include "libmain/comp/lwdbgrid.h"

#include "tests/libmain/filter/gui/fltbookfixture.h"
#include "tests/libmain/filter/gui/formfltrowdriver.h"
#include <QAction>
#include <QMenu>

namespace {

// The list of the taxes chosen on the line "Налог...", in its properties
// window.
class ChosenTaxes : public FltBookGrid, public FormFltRowDriver {
protected:
    // The function returns a value, so it can't use ASSERT. It records a failure and may return
    // null, which callers have to check before using the list.
    TGridFltRef_* OpenList(const QString& chosen)
    {
        tax->SetRowText(0, chosen);
        GoTo(QStringLiteral("Налог..."));
        OpenProperties(grid.get());
        auto* list = qobject_cast<TGridFltRef_*>(form->GridRef());
        EXPECT_NE(list, nullptr);
        if (list) {
            EXPECT_TRUE(list->isVisible());
            list->Grid()->setFocus();
        }
        return list;
    }
    // The shifrs the list shows, in order.
    static QStringList Listed(TGridFltRef_* list)
    {
        // The grid's model and the data set must agree on the number of rows, otherwise the shifrs
        // read below would not be what the grid shows.
        TLwDataSet* rows = list->GetDataSet();
        EXPECT_EQ(list->Grid()->model()->rowCount(), rows->RowCount());
        const int shifr = rows->FieldIndex(QStringLiteral("shifr"));
        QStringList shifrs;
        for (int row = 0; row < rows->RowCount(); ++row)
            shifrs << rows->RowValue(row, shifr).toString().trimmed();
        return shifrs;
    }
    // The records the field itself holds.
    int FieldRecords() const { return tax->Selection()->RecordCount(); }
};

} // namespace

TEST_F(ChosenTaxes, the_list_shows_the_chosen_records_and_deleting_one_narrows_the_filter)
{
    TGridFltRef_* list = OpenList(QStringLiteral("A,C"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Listed(list), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    EXPECT_EQ(Ids(), (QList<int>{1, 3, 5}));

    // Row 0 is A. With it gone the rows shrink from 1, 3, 5 to 3, so 1 and 5 were there for A and
    // 3 for C.
    list->GetDataSet()->SetCurrentRow(0);
    QTest::keyClick(list->Grid(), Qt::Key_Delete);
    EXPECT_EQ(Listed(list), QStringList{QStringLiteral("C")});
    EXPECT_EQ(FieldRecords(), 1);
    EXPECT_EQ(tax->SelectedName(), QStringLiteral("(C)Пошлина"));
    EXPECT_EQ(grid->Editor()->text(), QStringLiteral("(C)Пошлина")) << "the value cell follows";
    EXPECT_EQ(Ids(), QList<int>{3});

    // C is the one row left, so no row has to be made current before the second Delete.
    QTest::keyClick(list->Grid(), Qt::Key_Delete);
    EXPECT_TRUE(Listed(list).isEmpty());
    EXPECT_FALSE(tax->IsOn()) << "nothing left to choose by";
    EXPECT_FALSE(Control<QCheckBox>("EIsOn")->isChecked());
    // An emptied selection switches the condition off. It does not become a condition that matches
    // nothing, so six rows come back.
    EXPECT_EQ(Ids(), (QList<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(ChosenTaxes, adding_opens_the_book_and_the_chosen_record_joins_the_list_once)
{
    TGridFltRef_* list = OpenList(QStringLiteral("A"));
    ASSERT_NE(list, nullptr);
    UserChooses(QStringLiteral("B"));
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    EXPECT_EQ(choices, 1);
    EXPECT_EQ(Listed(list), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(FieldRecords(), 2);
    EXPECT_EQ(tax->SelectedName(), QStringLiteral("A,B"));
    // The list works with shifrs, but the condition is built from keys: A and B become 1 and 2.
    EXPECT_EQ(tax->GetCondition(), QStringLiteral("Tax IN (1,2)"));
    EXPECT_EQ(Ids(), (QList<int>{1, 2, 5, 6}));

    UserChooses(QStringLiteral("A"));
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    EXPECT_EQ(Listed(list), (QStringList{QStringLiteral("A"), QStringLiteral("B")})) << "A is listed already";

    // An empty choice still counts as an opening of the book, hence three choices, but adds no
    // record.
    UserChooses(QString());
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    EXPECT_EQ(choices, 3);
    EXPECT_EQ(Listed(list), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(FieldRecords(), 2);
    EXPECT_EQ(Ids(), (QList<int>{1, 2, 5, 6}));
}

TEST_F(ChosenTaxes, escape_and_f10_in_the_list_close_the_properties_window)
{
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_F10}) {
        TGridFltRef_* list = OpenList(QStringLiteral("A,C"));
        ASSERT_NE(list, nullptr);
        // Rejected is also the result a QDialog starts with. Setting Accepted first proves that
        // the key press changed it.
        form->setResult(QDialog::Accepted);
        QTest::keyClick(list->Grid(), key);
        EXPECT_FALSE(form->isVisible()) << key;
        EXPECT_EQ(form->result(), QDialog::Rejected) << key;
        // isHidden is asked because a child of a closed window is not visible even when nobody hid
        // it.
        EXPECT_FALSE(list->isHidden()) << "the list stays in its window";
        EXPECT_EQ(FieldRecords(), 2);
    }
}

TEST_F(ChosenTaxes, the_lists_columns_are_kept_per_field)
{
    const auto visibleColumns = [](TGridFltRef_* list) {
        QStringList names;
        TLwDBGrid* view = list->Grid();
        for (int column = 0; column < view->model()->columnCount(); ++column)
            if (!view->isColumnHidden(column))
                names << view->model()->headerData(column, Qt::Horizontal).toString();
        return names;
    };
    TGridFltRef_* list = OpenList(QStringLiteral("A,C"));
    ASSERT_NE(list, nullptr);
    const QStringList before = visibleColumns(list);
    // One column is about to be removed, and at least one has to remain.
    ASSERT_GE(before.size(), 2);
    const QModelIndex last = list->Grid()->model()->index(0, list->Grid()->model()->columnCount() - 1);
    // The menu action works on the current column, so the last one is made current first. Its
    // caption is before.last(), which the final check looks for.
    list->Grid()->setCurrentIndex(last);
    list->PopupMenu()->findChild<QAction*>(QStringLiteral("nDelCol"))->trigger();
    const QStringList narrowed = visibleColumns(list);
    ASSERT_EQ(narrowed.size(), before.size() - 1);
    QTest::keyClick(list->Grid(), Qt::Key_Escape);

    // The window was closed by Escape, so the narrowed set has to come from what was kept for this
    // field.
    EXPECT_EQ(visibleColumns(OpenList(QStringLiteral("A,C"))), narrowed);

    goods->SetRowText(0, QStringLiteral("A1"));
    GoTo(QStringLiteral("Товар..."));
    OpenProperties(grid.get());
    auto* shown = qobject_cast<TGridFltRef_*>(form->GridRef());
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(visibleColumns(shown).contains(before.last())) << "another field keeps its own columns";
}
