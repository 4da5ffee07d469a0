/*
 * Drives a page that links a master record to rows of a reference book through the table TblToTbl.
 * The fixture creates the master table and three ranks, Open configures and runs the page, and Add
 * and the key presses work it as a user would. Effects are checked in three places: the rows the
 * page lists, the link table itself, and the master's DefRank field, which holds the default link.
 */
#include "payroll/refs/gui/gridtttref.h"
#include "payroll/refs/refwithc.h"
#include "tests/libmain/refs/gui/reflistwindows.h"

#include <QToolBar>

namespace {

// A category (row 1 of table cathost, whose DefRank holds its default rank)
// linked to the ranks of the book on RefWithC.
class LinkPage : public RefListWindows {
protected:
    void SetUp() override
    {
        RefListWindows::SetUp();
        // The codes 11, 12 and 13 are fixed here because the tests compare them with DstId and
        // DefRank. A DefRank of 0 means that there is no default yet.
        admin.Exec(QStringLiteral("INSERT INTO RefWithC (Code, Type, Shifr, Name, Del) VALUES"
                                  " (11, 'Rank', 'Л', 'Лейтенант', 0), (12, 'Rank', 'К', 'Капитан', 0),"
                                  " (13, 'Rank', 'М', 'Майор', 0);"
                                  "CREATE TABLE cathost (id int PRIMARY KEY, name varchar(30), DefRank int);"
                                  "INSERT INTO cathost VALUES (1, 'Оперативный', 0), (2, 'Тыловой', 0)"));
        ranks = Book<TRefWithUC>(QStringLiteral("Rank"), QStringLiteral("Звания"));
        master = std::make_unique<TTableRec>(QStringLiteral("A"), QStringLiteral("cathost"), QStringLiteral("id"));
        ASSERT_TRUE(master->ReadByKey(1));
    }
    void TearDown() override
    {
        // The page was given a plain pointer to the master record, so it is destroyed first. Both
        // go before the base class takes down its own part.
        page.reset();
        master.reset();
        RefListWindows::TearDown();
    }
    // The page as its card sets it up: the master's ranks (or, with a
    // source book, the source rows linked to the master).
    TGridTTTRef* Open(bool defaults, TCustomRef* dst = nullptr, TCustomRef* src = nullptr)
    {
        page = std::make_unique<TGridTTTRef>();
        page->IsChild = true;
        // Without arguments the page links the master to the ranks. A test that passes a source
        // book turns the direction round and names the destination book itself.
        page->DstRef = dst ? dst : ranks;
        page->SrcRef = src;
        page->SrcTable = QStringLiteral("cathost");
        page->DefLink = defaults;
        page->DefField = QStringLiteral("DefRank");
        page->SetMasterRecord(master.get());
        page->SetMasterFieldName(QStringLiteral("id"));
        TActionSet ops;
        ops.set(kOpAdd);
        // Changing is allowed on purpose: the first test checks that the page hides that button
        // even so.
        ops.set(kOpChange);
        ops.set(kOpDelete);
        page->SetOperations(ops);
        // Execute comes after the settings above, since it needs the book at once: without one it
        // throws, as a later test shows.
        page->Execute();
        QApplication::processEvents();
        page->Grid()->setFocus();
        return page.get();
    }
    // The user picks the rank in the book's list and the page links it.
    void Add(const QString& shifr)
    {
        // The steps must be started before Insert is pressed. That key opens the modal list, and
        // keyClick does not return until the list is closed, so nothing after it could pick a row.
        ModalSteps user;
        user.Then(QStringLiteral("GridSpr"), [shifr](QWidget* w) {
            auto* l = static_cast<TGridSpr*>(w);
            ClickRow(l, shifr);
            QTest::keyClick(l->Grid(), Qt::Key_Return);
        });
        user.Start();
        QTest::keyClick(page->Grid(), Qt::Key_Insert);
        // The list has to open even when the picked rank is already linked; the duplicate is dealt
        // with after the choice.
        EXPECT_EQ(user.Done(), 1);
    }
    QStringList Listed(const QString& column = QStringLiteral("PrpName"))
    {
        QStringList out;
        TLwDataSet* data = page->GetDataSet();
        // Values are trimmed, so a row without the default mark gives an empty string and can be
        // compared with "*".
        for (int row = 0; row < data->RowCount(); ++row)
            out.append(data->RowValue(row, data->FieldIndex(column)).toString().trimmed());
        return out;
    }
    void ClickName(const QString& name)
    {
        const int row = int(Listed().indexOf(name));
        ASSERT_GE(row, 0);
        // No mouse is involved: the data set's current row and the grid's index are moved
        // together, and the column is kept. An unknown name gives row -1 and stops at the
        // assertion above.
        page->GetDataSet()->SetCurrentRow(row);
        page->Grid()->setCurrentIndex(page->Grid()->model()->index(row, page->Grid()->currentIndex().column()));
    }
    // The condition goes into the SQL text as it stands; the default "true" counts the whole
    // table.
    int Links(const QString& where = QStringLiteral("true"))
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM TblToTbl WHERE ") + where).toInt();
    }
    // This reads the record in memory and not the table, so it shows whether the page updated the
    // master it was given.
    int DefRank() { return master->FieldByName(QStringLiteral("DefRank"))->GetAsInteger(); }

    TCustomRef* ranks = nullptr;
    std::unique_ptr<TTableRec> master;
    std::unique_ptr<TGridTTTRef> page;
};

} // namespace

TEST_F(LinkPage, offers_adding_and_deleting_only)
{
    TGridTTTRef* p = Open(true);
    EXPECT_TRUE(p->Button(QStringLiteral("BtnAdd"))->isVisible());
    EXPECT_TRUE(p->Button(QStringLiteral("BtnDelete"))->isVisible());
    EXPECT_FALSE(p->Button(QStringLiteral("BtnChange"))->isVisible());
    EXPECT_TRUE(p->BtnDef()->isVisible());
    EXPECT_TRUE(p->ButtonBar()->isVisible());
    TActionSet viewOnly;
    viewOnly.set(kOpView);
    // Taking the rights away from a running page must hide the bar and the default action at once,
    // without another Execute.
    p->SetOperations(viewOnly);
    EXPECT_FALSE(p->ButtonBar()->isVisible());
    EXPECT_FALSE(p->BtnDef()->isVisible());
}

TEST_F(LinkPage, the_first_link_becomes_the_default_and_a_link_is_added_once)
{
    Open(true);
    // The captain (12) is linked first and becomes the default. Linking him again leaves one row,
    // and adding the lieutenant (11) does not move the default; only the explicit action below
    // does.
    Add(QStringLiteral("К"));
    EXPECT_EQ(Listed(), QStringList{QStringLiteral("Капитан")});
    EXPECT_EQ(Listed(QStringLiteral("IsDef")), QStringList{QStringLiteral("*")});
    EXPECT_EQ(DefRank(), 12);
    EXPECT_EQ(Links(QStringLiteral("SrcTbl='cathost' AND SrcId=1 AND DstTbl='RefWithC' AND DstId=12")), 1);
    Add(QStringLiteral("К"));
    EXPECT_EQ(Links(), 1);
    Add(QStringLiteral("Л"));
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("Капитан"), QStringLiteral("Лейтенант")}));
    EXPECT_EQ(DefRank(), 12);
    // "По умолчанию" on the lieutenant.
    ClickName(QStringLiteral("Лейтенант"));
    page->BtnDef()->trigger();
    EXPECT_EQ(DefRank(), 11);
    EXPECT_EQ(Listed(QStringLiteral("IsDef")), (QStringList{QString(), QStringLiteral("*")}));
}

TEST_F(LinkPage, deleting_asks_and_the_default_link_clears_the_default)
{
    Open(true);
    Add(QStringLiteral("К"));
    Add(QStringLiteral("Л"));
    ASSERT_EQ(DefRank(), 12);
    ClickName(QStringLiteral("Лейтенант"));
    // The answer is queued before the key press, because the question is asked and answered while
    // the key is being handled.
    dialogs.AnswerMessage(mrYes);
    QTest::keyClick(page->Grid(), Qt::Key_Delete);
    ASSERT_FALSE(dialogs.Calls().isEmpty());
    EXPECT_EQ(dialogs.Calls().last().text, QStringLiteral("Удалить позицию?"));
    EXPECT_EQ(dialogs.Calls().last().caption, QStringLiteral("Удаление"));
    EXPECT_EQ(Listed(), QStringList{QStringLiteral("Капитан")});
    // The deleted lieutenant was not the default, so 12 stays. Deleting the captain further down
    // brings the field back to 0.
    EXPECT_EQ(DefRank(), 12);

    ClickName(QStringLiteral("Капитан"));
    dialogs.AnswerMessage(mrNo);
    QTest::keyClick(page->Grid(), Qt::Key_Delete);
    EXPECT_EQ(Links(), 1);
    dialogs.AnswerMessage(mrYes);
    QTest::keyClick(page->Grid(), Qt::Key_Delete);
    EXPECT_EQ(Links(), 0);
    EXPECT_EQ(DefRank(), 0);
    EXPECT_TRUE(Listed().isEmpty());
}

TEST_F(LinkPage, with_a_source_book_the_master_is_the_destination)
{
    // Row 2 of cathost listed from the ranks' side: ranks link to it.
    admin.Exec(QStringLiteral("INSERT INTO TblToTbl (SrcTbl, SrcId, DstTbl, DstId) VALUES"
                              " ('RefWithC', 13, 'RefWithC', 1), ('RefWithC', 11, 'RefWithC', 1)"));
    // The roles are swapped: the ranks are now the source and the master's id stands in DstId.
    // Adding the captain therefore writes SrcId=12 and DstId=1.
    Open(false, Book<TRefWithUC>(QStringLiteral("kateg"), QStringLiteral("Категории")), ranks);
    // The major was inserted first but is listed second, so the list does not follow the order of
    // insertion.
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("Лейтенант"), QStringLiteral("Майор")}));
    EXPECT_FALSE(page->BtnDef()->isVisible());
    Add(QStringLiteral("К"));
    EXPECT_EQ(Links(QStringLiteral("SrcId=12 AND DstId=1")), 1);
    EXPECT_EQ(Listed().size(), 3);
}

TEST_F(LinkPage, a_page_without_a_book_says_so)
{
    TGridTTTRef p;
    try {
        p.Execute();
        // FAIL leaves the test by returning, not by throwing, so the handler below cannot swallow
        // it.
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Справочник не определен"));
    }
}

TEST_F(LinkPage, two_users_linking_the_same_rank_make_one_link)
{
    Open(false);
    // The link is written behind the page's back after it has been opened, so the page does not
    // list it yet. Adding the same rank must then end with the existing link shown and no second
    // row.
    RunQueryLines(
        qb.get(), false,
        {QStringLiteral("INSERT INTO TblToTbl (SrcTbl, SrcId, DstTbl, DstId) VALUES ('cathost', 1, 'RefWithC', 13)")});
    Add(QStringLiteral("М"));
    EXPECT_EQ(Links(), 1);
    EXPECT_EQ(Listed(), QStringList{QStringLiteral("Майор")});
}
