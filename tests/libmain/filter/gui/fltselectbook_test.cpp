#include "libmain/db/lwdatabaselist.h"
#include "tests/libmain/filter/gui/fltbookfixture.h"
#include "tests/support/typetext.h"

#include <QTest>

namespace {

// The tax line of FltBookGrid made again while no session serves the book
// (a filter built before the user logs on): the grid shows the new filter.
class LateTaxLine : public FltBookGrid {
protected:
    void MakeFilterWithoutSession()
    {
        grid.reset();
        filter = std::make_unique<TDBFlt>();
        TLwDatabase* session = SetCurDatabase(nullptr);
        tax = AddFltSelect(filter.get(), nullptr, 99, QString(), true, kTax, QStringLiteral("Tax"), QString(),
                           QStringLiteral("Налог"), QStringLiteral("FltTax"));
        EXPECT_EQ(tax->Ref(), nullptr);
        SetCurDatabase(session);
        grid = ShowFltGrid(filter.get(), QSize(500, 300));
    }
    // Types the text into the tax line as the user does and moves on.
    void TypeTax(const QString& text)
    {
        GoTo(QStringLiteral("Налог..."));
        TFltInplace* editor = grid->Editor();
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        TypeText(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
};

} // namespace

TEST_F(LateTaxLine, a_shifr_typed_once_the_session_serves_the_book_chooses_its_record)
{
    MakeFilterWithoutSession();
    TypeTax(QStringLiteral("B"));
    EXPECT_TRUE(tax->IsOn());
    EXPECT_EQ(tax->GetRowText(0), QStringLiteral("(B)Сбор"));
    EXPECT_EQ(Ids(), (QList<int>{2, 6}));
    EXPECT_EQ(choices, 0);
    // A second shifr later goes the same way.
    TypeTax(QStringLiteral("A,C"));
    EXPECT_EQ(Ids(), (QList<int>{1, 3, 5}));
}

TEST_F(LateTaxLine, the_field_takes_the_book_of_the_session_that_serves_it_now)
{
    MakeFilterWithoutSession();
    TCustomRef* first = tax->Ref();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(tax->Ref(), first);
    // The session's books go (as with a closed session); the field asks
    // again and finds the one made anew, never the one freed.
    a->RefList->Clear();
    TCustomRef* again = tax->Ref();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(a->RefList->FindByNumber(kTax), again);
    again->MultiSelect = true;
    TypeTax(QStringLiteral("C"));
    EXPECT_EQ(Ids(), (QList<int>{3}));
}
