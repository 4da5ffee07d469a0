/*
 * Checks the list and card of the transfer documents against a real table: the fixture stores four
 * documents of three kinds, finds the book and opens its list in a grid. One test reads what the
 * grid shows, the other adds a document through the modal card and then looks both in the table
 * and in the list. The rows must be stored before the list is opened.
 */
#include "payroll/work/gui/prordwindows.h"

#include "libmain/comp/dateedit.h"
#include "payroll/work/gui/docseventer.h"
#include "payroll/work/prordref.h"
#include "tests/libmain/refs/gui/reflistwindows.h"

namespace {

// Transfer documents 1 "П-1" and 2 "П-2" (without a date) among a task
// input document and an order of the same table.
class TransferDocsBook : public RefListWindows {
protected:
    void SetUp() override
    {
        RefListWindows::SetUp();
        // Kind 10 is what the list must show; 21 and 4 must stay out. With the sequence moved to
        // 10 the next generated ID is 11, so ID>10 finds just the document added by a test.
        admin.Exec(QStringLiteral(
            "INSERT INTO ZpDocs (ID, Kind, RegNum, RegDate, Comm, Place) VALUES"
            " (1, 10, 'П-1', DATE '2024-03-15', 'Перечисление в банк', NULL),"
            " (2, 10, 'П-2', NULL, 'Алименты', NULL),"
            " (3, 21, '17', DATE '2024-03-05', 'Премии', 1), (4, 4, '12-к', DATE '2024-03-02', 'Увольнение', 1);"
            "SELECT setval(pg_get_serial_sequence('zpdocs', 'id'), 10);"));
        book = Book<TPrOrdRef>(QStringLiteral("PrOrd"), QStringLiteral("Документы по перечислениям"));
    }
    TGridSpr* List() { return OpenList(book, nullptr, std::make_unique<TGridPrOrd>()); }

    TPrOrdRef* book = nullptr;
};

} // namespace

TEST_F(TransferDocsBook, the_book_lists_only_the_transfer_documents_with_their_number_note_and_date)
{
    TGridSpr* l = List();
    EXPECT_EQ(Shown(l, QStringLiteral("RegNum")), (QStringList{QStringLiteral("П-1"), QStringLiteral("П-2")}));
    EXPECT_EQ(Shown(l, QStringLiteral("Comm")),
              (QStringList{QStringLiteral("Перечисление в банк"), QStringLiteral("Алименты")}));
    QStringList titles;
    // Hidden columns are passed over, so the titles are those a user can see.
    for (int c = 0; c < l->Grid()->model()->columnCount(); ++c)
        if (!l->Grid()->isColumnHidden(c))
            titles.append(l->Grid()->model()->headerData(c, Qt::Horizontal).toString());
    EXPECT_TRUE(titles.contains(QStringLiteral("№")) && titles.contains(QStringLiteral("Примечание"))
                && titles.contains(QStringLiteral("Дата")))
        << titles.join(u',').toStdString();
}

TEST_F(TransferDocsBook, a_document_added_in_the_book_is_a_transfer_document)
{
    TGridSpr* l = List();
    ModalSteps user;
    user.Then(QStringLiteral("FormPrOrd"), [&](QWidget* w) {
        auto* card = static_cast<TFormPrOrd*>(w);
        Type(card->EShifr(), QStringLiteral("П-3"));
        Type(card->ERegDate(), QStringLiteral("01042024"));
        // The apostrophe would end an SQL literal early if the text were stored unquoted.
        Type(card->EName(), QStringLiteral("Взносы O'Брайена"));
        PressOk(card);
    });
    // Started before Insert is pressed, so that the step is waiting when the card opens.
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    EXPECT_EQ(user.Done(), 1);
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT concat_ws('|', Kind, RegNum, RegDate, Comm) FROM ZpDocs WHERE ID>10")).toString(),
        QStringLiteral("10|П-3|2024-04-01|Взносы O'Брайена"));
    EXPECT_TRUE(Shown(l, QStringLiteral("RegNum")).contains(QStringLiteral("П-3")));
}
