/*
 * Checks the books of ranks and categories, which share the table RefWithC, and the links between
 * them, which are rows of TblToTbl with the rank as source and the category as destination. The
 * links are added and deleted on the rank card and read back from the category card, so both ends
 * of the same row are covered. SetUp inserts the records with fixed codes and looks up both books,
 * and the tests refer to the records by those codes. Windows are served by ModalSteps, which must
 * be started before the key or call that opens them.
 */
#include "libmain/refs/reflist.h"
#include "payroll/refs/gui/formrefusercode.h"
#include "payroll/refs/gui/gridrefusercode.h"
#include "payroll/refs/gui/rankforms.h"
#include "payroll/refs/rankrefs.h"
#include "tests/libmain/refs/gui/reflistwindows.h"

#include <QTabWidget>

namespace {

// Ranks Л and К, the category group G with the categories О (operational)
// and Т (rear), all in RefWithC.
class RankCards : public RefListWindows {
protected:
    void SetUp() override
    {
        RefListWindows::SetUp();
        // The categories have NULL and a blank in FlgGrp, so both ways of not being a group are
        // present next to the group's asterisk. The user codes of the ranks run against their
        // codes: К is 12 with user code 1, Л is 11 with user code 2.
        admin.Exec(
            QStringLiteral("INSERT INTO RefWithC (Code, Type, Shifr, Name, Del, UsrCode, FlgGrp) VALUES"
                           " (11, 'Rank', 'Л', 'Лейтенант', 0, 2, NULL), (12, 'Rank', 'К', 'Капитан', 0, 1, NULL),"
                           " (20, 'kateg', 'G', 'Группа', 0, 9, '*'),"
                           " (21, 'kateg', 'О', 'Оперативный', 0, 1, NULL),"
                           " (22, 'kateg', 'Т', 'Тыловой', 0, 2, ' ')"));
        // Both pointers are borrowed from RefList and are good only until TearDown clears it.
        ranks = a->RefList->RefByNumber(kRankRefNumber);
        kats = a->RefList->RefByNumber(kKatRefNumber);
    }
    static QStringList PageNames(QWidget* card)
    {
        // Reads the data set behind the card's first grid of linked records, so the names come in
        // the order the page holds them.
        auto* page = card->findChild<TGridTTTRef*>();
        QStringList out;
        // A card without such a grid gives an empty list, which fails the caller's comparison
        // instead of crashing the step.
        if (!page)
            return out;
        TLwDataSet* data = page->GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row)
            out << data->RowValue(row, data->FieldIndex(QStringLiteral("PrpName"))).toString().trimmed();
        return out;
    }
    int Links(const QString& where)
    {
        // The condition is put into the statement as written, so a caller can count by either end
        // of a link or by both.
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM TblToTbl WHERE ") + where).toInt();
    }
    TCustomRef* ranks = nullptr;
    TCustomRef* kats = nullptr;
    void TearDown() override
    {
        // Windows go first, then the books, then the list that ranks and kats were taken from, and
        // the base fixture last.
        list.reset();
        books.clear();
        a->RefList->Clear();
        RefListWindows::TearDown();
    }
};

} // namespace

TEST_F(RankCards, the_category_book_lists_no_groups_and_opens_for_viewing_only)
{
    ASSERT_NE(kats, nullptr);
    TGridSpr* l = OpenList(kats);
    EXPECT_EQ(Shown(l, QStringLiteral("Shifr")), (QStringList{QStringLiteral("О"), QStringLiteral("Т")}))
        << Shown(l, QStringLiteral("Name")).join(u'|').toStdString();
    // The mode is passed in and may be rewritten: asking to change is answered with true, but the
    // mode comes back as viewing. A caller must therefore use the returned mode and not the one it
    // asked for.
    int mode = kOpChange;
    EXPECT_TRUE(kats->AllowedMode(mode));
    EXPECT_EQ(mode, kOpView);
    // Either a hidden or a disabled button will do; only one that is both visible and enabled
    // fails.
    EXPECT_FALSE(l->Button(QStringLiteral("BtnChange"))->isVisible()
                 && l->Button(QStringLiteral("BtnChange"))->isEnabled());
}

TEST_F(RankCards, a_category_linked_on_the_rank_card_is_listed_on_the_category_card)
{
    ASSERT_NE(ranks, nullptr);
    TGridSpr* l = OpenList(ranks, nullptr, std::make_unique<TGridRefUserCode>());
    ClickRow(l, QStringLiteral("К"));
    ModalSteps user;
    QString pageCaption;
    // The two steps are nested: the list of the second opens from the Insert pressed inside the
    // first, and the first goes on to OK after the choice.
    user.Then(QStringLiteral("FormRank"),
              [&](QWidget* card) {
                  auto* pages = card->findChild<QTabWidget*>(QStringLiteral("Pages"));
                  // Read before anything is clicked, so it is the page the card opens on.
                  pageCaption = pages->tabText(pages->currentIndex());
                  auto* page = card->findChild<TGridTTTRef*>();
                  ASSERT_NE(page, nullptr);
                  page->Grid()->setFocus();
                  // Insert opens the category list to choose from; once the
                  // choice is made the card is saved.
                  QTest::keyClick(page->Grid(), Qt::Key_Insert);
                  PressOk(card);
              })
        .Then(QStringLiteral("GridRefUserCode"), [](QWidget* w) {
            auto* kl = static_cast<TGridSpr*>(w);
            ClickRow(kl, QStringLiteral("Т"));
            QTest::keyClick(kl->Grid(), Qt::Key_Return);
        });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(user.Done(), 2);
    EXPECT_EQ(pageCaption, QStringLiteral("Категории"));
    // 12 is the rank К whose card was open, and 22 is the category Т chosen in the list.
    EXPECT_EQ(Links(QStringLiteral("SrcTbl='RefWithC' AND SrcId=12 AND DstTbl='RefWithC' AND DstId=22")), 1);

    // The category's page lists the rank, ranks in the order of their codes.
    admin.Exec(
        QStringLiteral("INSERT INTO TblToTbl (SrcTbl, SrcId, DstTbl, DstId) VALUES ('RefWithC', 11, 'RefWithC', 22)"));
    // EditRefCard below is given the book and no code, so the book has to stand on the category
    // first.
    ASSERT_TRUE(kats->LocateCode(22));
    QStringList listed;
    ModalSteps viewer;
    viewer.Then(QStringLiteral("FormKat"), [&](QWidget* card) {
        listed = PageNames(card);
        QTest::keyClick(card, Qt::Key_F10);
    });
    viewer.Start();
    EditRefCard(*kats, kOpView, nullptr);
    EXPECT_EQ(viewer.Done(), 1);
    // The codes that decide are the user codes, 1 for Капитан and 2 for Лейтенант. By Code, 11 and
    // 12, the two would come the other way round.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Капитан"), QStringLiteral("Лейтенант")}));
}

TEST_F(RankCards, the_rank_card_lists_its_categories_by_user_code_and_deletes_a_link)
{
    ASSERT_NE(ranks, nullptr);
    // Т before О by user code, the other way round by name and code.
    admin.Exec(QStringLiteral("UPDATE RefWithC SET UsrCode=3 WHERE Code=21;"
                              "INSERT INTO TblToTbl (SrcTbl, SrcId, DstTbl, DstId) VALUES"
                              " ('RefWithC', 11, 'RefWithC', 21), ('RefWithC', 11, 'RefWithC', 22),"
                              " ('RefWithC', 12, 'RefWithC', 22)"));
    TGridSpr* l = OpenList(ranks, nullptr, std::make_unique<TGridRefUserCode>());
    ClickRow(l, QStringLiteral("Л"));
    QStringList shifrs;
    QStringList names;
    QStringList after;
    // No grid can have -1 rows, so an unset value cannot pass for a real count.
    int gridRows = -1;
    ModalSteps user;
    user.Then(QStringLiteral("FormRank"), [&](QWidget* card) {
        auto* page = card->findChild<TGridTTTUsrCode*>();
        ASSERT_NE(page, nullptr);
        TLwDataSet* data = page->GetDataSet();
        const int column = data->FieldIndex(QStringLiteral("PrpShifr"));
        for (int row = 0; row < data->RowCount(); ++row)
            shifrs << data->RowValue(row, column).toString().trimmed();
        names = PageNames(card);
        // Taken from the grid's model as well as from the data set, to show that the grid displays
        // as many rows as the data holds.
        gridRows = page->Grid()->model()->rowCount();
        const int row = int(shifrs.indexOf(QStringLiteral("Т")));
        // indexOf gives -1 for a missing category, and the number is used as a row below.
        ASSERT_GE(row, 0);
        int shown = 0;
        // The click needs a cell that is on screen, and a hidden column has none, so the first
        // visible column is used.
        while (page->Grid()->isColumnHidden(shown))
            ++shown;
        const QRect cell = page->Grid()->visualRect(page->Grid()->model()->index(row, shown));
        // visualRect works in viewport coordinates, so the click goes to the viewport and not to
        // the grid itself.
        QTest::mouseClick(page->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        // Confirms that the click has moved the data set to Т, because Delete acts on the current
        // row.
        ASSERT_EQ(data->CurrentRow(), row);
        // The answer must be ready beforehand: the question comes up while the Delete key press is
        // still being handled.
        dialogs.AnswerMessage(mrYes);
        QTest::keyClick(page->Grid(), Qt::Key_Delete);
        // Read before OK, so it shows that the page drops the row at once and not only when the
        // card is opened again.
        after = PageNames(card);
        PressOk(card);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(user.Done(), 1);
    // After the update Т has user code 2 and О has 3. By name Оперативный would precede Тыловой,
    // and by code 21 would precede 22.
    EXPECT_EQ(shifrs, (QStringList{QStringLiteral("Т"), QStringLiteral("О")}));
    EXPECT_EQ(names, (QStringList{QStringLiteral("Тыловой"), QStringLiteral("Оперативный")}));
    EXPECT_EQ(gridRows, 2);
    EXPECT_EQ(after, QStringList{QStringLiteral("Оперативный")});
    EXPECT_EQ(Links(QStringLiteral("SrcId=11 AND DstId=22")), 0);
    EXPECT_EQ(Links(QStringLiteral("SrcId=11 AND DstId=21")), 1);
    // The other rank's link to the same category stays.
    EXPECT_EQ(Links(QStringLiteral("SrcId=12 AND DstId=22")), 1);
}
