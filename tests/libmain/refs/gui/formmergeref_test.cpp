/*
 * Drives the merge dialog by keyboard against real rows of the reference table. Execute takes the
 * receiver's code and the duplicates' codes and fills a grid with a row per field and a band per
 * record. Ticks move a field to another band, and F2 asks for consent before the receiver is
 * written. The tests read the choice back through Choices() and the outcome through Rows(), so
 * both the dialog and the database are checked.
 */
#include "libmain/refs/gui/formmergeref.h"

#include "tests/libmain/refs/gui/refwindowsupport.h"

#include <QLabel>
#include <QTableWidget>

namespace {

// The merge of the taxes' shifr and name; a column the record lacks is not
// offered.
class TTaxMerge : public TFormMergeRef {
public:
    using TFormMergeRef::TFormMergeRef;
    // Read at each call of GetMergeFields, so a test can switch the fields off between two runs of
    // the same dialog.
    bool offer = true;

protected:
    void GetMergeFields(QStringList& fields) override
    {
        fields.clear();
        if (offer)
            fields << QStringLiteral("shifr=Шифр") << QStringLiteral("name=Наименование")
                   << QStringLiteral("nosuch=Нет такого");
    }
};

// Taxes A (the receiver), B and C (the duplicates), D aside.
class MergeRefWindow : public RefWindows {
protected:
    void SetUp() override
    {
        RefWindows::SetUp();
        AddRow(1, QStringLiteral("Tax"), QStringLiteral("A"), QStringLiteral("Первый"));
        AddRow(2, QStringLiteral("Tax"), QStringLiteral("B"), QStringLiteral("Второй"));
        AddRow(3, QStringLiteral("Tax"), QStringLiteral("C"), QStringLiteral("Третий"));
        AddRow(4, QStringLiteral("Tax"), QStringLiteral("D"), QStringLiteral("Четвертый"));
        book = Book<TSprRef>(QStringLiteral("Tax"), QStringLiteral("Налоги"));
        dialog = std::make_unique<TTaxMerge>();
        dialog->SetMode(kOpChange);
        dialog->SetRef(book);
    }
    void TearDown() override
    {
        // The dialog was given the book in SetUp, so it is destroyed before the base fixture tears
        // down.
        dialog.reset();
        RefWindows::TearDown();
    }
    QString Rows()
    {
        // ORDER BY code keeps the string stable after an UPDATE, which may change the order in
        // which the server returns the rows.
        return Scalar(QStringLiteral("SELECT string_agg(shifr || ':' || name, ',' ORDER BY code) FROM reference"))
            .toString();
    }
    // The user moves to the cell and ticks it with the space bar.
    void Tick(int row, int band)
    {
        // Column 0 holds the field's caption, so band 0, the receiver, is column 1 and band 2 is
        // column 3.
        QTableWidget* grid = dialog->Grid();
        grid->setFocus();
        grid->setCurrentCell(row, 1 + band);
        QTest::keyClick(grid->viewport(), Qt::Key_Space);
    }
    TCustomRef* book = nullptr;
    std::unique_ptr<TTaxMerge> dialog;
};

} // namespace

TEST_F(MergeRefWindow, shows_one_row_per_offered_field_with_the_receivers_check_and_the_values_of_each_band)
{
    dialog->show();
    dialog->Execute(1, {2, 3});
    QTableWidget* grid = dialog->Grid();
    // Three fields are offered, but the record has no nosuch, which leaves 2 rows; the caption,
    // the receiver and two duplicates make 4 columns.
    ASSERT_EQ(grid->rowCount(), 2);
    ASSERT_EQ(grid->columnCount(), 4);
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Приемник"));
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), QStringLiteral("B"));
    EXPECT_EQ(grid->horizontalHeaderItem(3)->text(), QStringLiteral("C"));
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("Наименование"));
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("Первый"));
    EXPECT_EQ(grid->item(1, 3)->text(), QStringLiteral("Третий"));
    EXPECT_EQ(dialog->SelCode()->text(), QStringLiteral("A"));
    // One entry per row: the number of the chosen band, 0 being the receiver.
    EXPECT_EQ(dialog->Choices(), (QList<int>{0, 0}));
    EXPECT_EQ(dialog->BtnOk()->text(), QStringLiteral("Объединить"));
}

TEST_F(MergeRefWindow, each_row_keeps_exactly_one_check_and_the_receivers_cannot_be_cleared_alone)
{
    dialog->show();
    dialog->Execute(1, {2, 3});
    Tick(1, 1);
    EXPECT_EQ(dialog->Choices(), (QList<int>{0, 1}));
    Tick(1, 2);
    EXPECT_EQ(dialog->Choices(), (QList<int>{0, 2}));
    Tick(1, 2); // unticking the chosen one gives the field back to the receiver
    EXPECT_EQ(dialog->Choices(), (QList<int>{0, 0}));
    // The receiver's own check is already set; pressing space on it must not leave the row without
    // a choice.
    Tick(0, 0);
    EXPECT_EQ(dialog->Choices(), (QList<int>{0, 0}));
    for (int row = 0; row < 2; ++row) {
        int checked = 0;
        for (int column = 1; column < 4; ++column)
            checked += dialog->Grid()->item(row, column)->checkState() == Qt::Checked;
        EXPECT_EQ(checked, 1) << row;
    }
}

TEST_F(MergeRefWindow, merging_asks_first_and_writes_only_the_fields_moved_off_the_receiver)
{
    dialog->show();
    dialog->Execute(1, {2, 3});
    Tick(1, 2);
    dialogs.AnswerMessage(mrNo);
    QTest::keyClick(dialog.get(), Qt::Key_F2);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Rows(), QStringLiteral("A:Первый,B:Второй,C:Третий,D:Четвертый"));
    ASSERT_FALSE(dialogs.Calls().isEmpty());
    // The receiver counts too: 1 and {2, 3} make 3 records.
    EXPECT_EQ(dialogs.Calls().last().text, QStringLiteral("Объединить 3 записей в одну?"));
    EXPECT_EQ(dialogs.Calls().last().caption, QStringLiteral("Корректировка"));

    dialogs.AnswerMessage(mrYes);
    QTest::keyClick(dialog.get(), Qt::Key_F2);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Band 2 is C, so A's name becomes Третий; the shifr was left on band 0 and stays A, and the
    // rows of B and C are as before.
    EXPECT_EQ(Rows(), QStringLiteral("A:Третий,B:Второй,C:Третий,D:Четвертый"));
}

TEST_F(MergeRefWindow, cancelling_or_offering_no_fields_changes_nothing)
{
    dialog->show();
    dialog->Execute(1, {2, 3});
    Tick(0, 1);
    QTest::keyClick(dialog.get(), Qt::Key_F10);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(Rows(), QStringLiteral("A:Первый,B:Второй,C:Третий,D:Четвертый"));

    dialog->offer = false;
    dialog->show();
    dialog->Execute(1, {2});
    EXPECT_EQ(dialog->Grid()->rowCount(), 0);
    // Even with a yes waiting, nothing may be written when there is no field to merge.
    dialogs.AnswerMessage(mrYes);
    QTest::keyClick(dialog.get(), Qt::Key_F2);
    EXPECT_EQ(Rows(), QStringLiteral("A:Первый,B:Второй,C:Третий,D:Четвертый"));
}
