/*
 * Drives the list of chosen records that a reference field shows in its properties window, and
 * checks that edits made there reach the rest of the filter. OpenList fills the field and brings
 * the window up; the tests then send Delete, Insert or a closing key to the list's grid. The list,
 * the field's own selection and the ids found by the filter are read separately, so a change that
 * stops halfway is noticed. In the test data A gives ids 1 and 5, B gives 2 and 6, C gives 3.
 */
#include "libmain/filter/gui/gridfltref.h"

#include "libmain/comp/lwdbgrid.h"
#include "tests/libmain/filter/gui/fltbookfixture.h"
#include "tests/libmain/filter/gui/formfltrowdriver.h"

namespace {

// The list of the taxes chosen on the line "Налог...", in its properties
// window.
class ChosenTaxes : public FltBookGrid, public FormFltRowDriver {
protected:
    // Returns null after a recorded failure when the window has no list, so callers assert on the
    // result before using it.
    TGridFltRef_* OpenList(const QString& chosen)
    {
        tax->SetRowText(0, chosen);
        GoTo(QStringLiteral("Налог..."));
        OpenProperties(grid.get());
        TGridFltRef_* list = form->GridRef();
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
        TLwDataSet* rows = list->GetDataSet();
        // The grid's model is compared with the data set first, so the values read from the data
        // set below stand for what the grid shows.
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

    // Row 0 is A, so Delete leaves C: ids 1 and 5 drop out and 3 stays.
    list->GetDataSet()->SetCurrentRow(0);
    QTest::keyClick(list->Grid(), Qt::Key_Delete);
    EXPECT_EQ(Listed(list), QStringList{QStringLiteral("C")});
    EXPECT_EQ(FieldRecords(), 1);
    EXPECT_EQ(tax->SelectedName(), QStringLiteral("(C)Пошлина"));
    EXPECT_EQ(grid->Editor()->text(), QStringLiteral("(C)Пошлина")) << "the value cell follows";
    EXPECT_EQ(Ids(), QList<int>{3});

    // The current row is not set again, so the first deletion must have left it on C. Emptying the
    // list turns the field off and all six ids return, including 4, which none of A, B and C
    // gives.
    QTest::keyClick(list->Grid(), Qt::Key_Delete);
    EXPECT_TRUE(Listed(list).isEmpty());
    EXPECT_FALSE(tax->IsOn()) << "nothing left to choose by";
    EXPECT_FALSE(Control<QCheckBox>("EIsOn")->isChecked());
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
    EXPECT_EQ(tax->GetCondition(), QStringLiteral("Tax IN (1,2)"));
    EXPECT_EQ(Ids(), (QList<int>{1, 2, 5, 6}));

    UserChooses(QStringLiteral("A"));
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    EXPECT_EQ(Listed(list), (QStringList{QStringLiteral("A"), QStringLiteral("B")})) << "A is listed already";

    UserChooses(QString());
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    // The third Insert counts as a choice too, though it brings no record.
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
        // A fresh QDialog already reads Rejected, so Accepted is put in beforehand; Rejected
        // afterwards then has to come from the key.
        form->setResult(QDialog::Accepted);
        QTest::keyClick(list->Grid(), key);
        EXPECT_FALSE(form->isVisible()) << key;
        EXPECT_EQ(form->result(), QDialog::Rejected) << key;
        EXPECT_FALSE(list->isHidden()) << "the list stays in its window";
        EXPECT_EQ(FieldRecords(), 2);
    }
}
