/*
 * Drives the window of branch rights with keys, as an administrator would, and then reads the
 * tables to see what was kept. Each test opens the list, queues its steps for the card in
 * ModalSteps and presses the key that opens it; the steps run while the card is open, and Done
 * tells how many were carried out. The starting data is one right with Id 1, which lists branch 5,
 * so its list tells whether a card saved anything.
 */
#include "libmain/books/usrref.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/lwfldreflookup.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/couref.h"
#include "payroll/refs/gui/courights.h"
#include "tests/libmain/refs/gui/reflistwindows.h"
#include "tests/payroll/work/wagebookworkstation.h"
#include "tests/support/docholder.h"
#include "tests/support/shots.h"

#include <QTabWidget>

namespace {

// Users ivanov (901, whose right lists branch 5) and petrov (902, no right
// yet); the books of users and branches registered as the program does.
class CouRights : public RefListWindows {
protected:
    // The right is inserted with a fixed Id, which does not move the sequence. Without setval the
    // next generated Id would be 1 again and clash with it.
    void SetUp() override
    {
        RefListWindows::SetUp();
        admin.Exec(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, ShrName, Comm, Del) VALUES"
                                  " (901, 'ivanov', 'ivanov', 'Иванов', 0), (902, 'petrov', 'petrov', 'Петров', 1);"
                                  "INSERT INTO CouHdrRights (Id, UsrCode, Kind) VALUES (1, 901, 1);"
                                  "SELECT setval(pg_get_serial_sequence('couhdrrights','id'), 1);"
                                  "INSERT INTO CouLstRights (HdrCode, CouCode) VALUES (1, 5)"));
    }
    // The window goes first, while the books and the connections it works with still exist; the
    // base class is torn down last.
    void TearDown() override
    {
        rights.reset();
        a->RefList->Clear();
        ResetCouRights();
        RefListWindows::TearDown();
    }
    // The fixture keeps the window and the caller gets a plain pointer, valid until TearDown or
    // the next call.
    TGridCouHdrRights* OpenRights()
    {
        rights = std::make_unique<TGridCouHdrRights>();
        rights->IsChild = true;
        rights->Execute();
        QApplication::processEvents();
        rights->Grid()->setFocus();
        return rights.get();
    }
    // Reads the rows of the data set, not the grid. With text set it gives what is displayed, such
    // as "по списку", otherwise the stored value; both are trimmed.
    static QStringList Column(TFormDataSet* l, const QString& field, bool text = false)
    {
        QStringList values;
        TLwDataSet* data = l->GetDataSet();
        const int index = data->FieldIndex(field);
        for (int row = 0; row < data->RowCount(); ++row)
            values << (text ? data->RowText(row, index) : data->RowValue(row, index).toString()).trimmed();
        return values;
    }
    // The branches listed for the right.
    QString Listed(int hdr)
    {
        return Scalar(QStringLiteral("SELECT string_agg(CouCode::text, ',' ORDER BY CouCode) FROM CouLstRights"
                                     " WHERE HdrCode=%1")
                          .arg(hdr))
            .toString();
    }
    // The page of the card, its grid on the branch's row.
    static TGridCouLstRights* Page(QWidget* card, int cou)
    {
        auto* form = static_cast<TFormCouHdrRights*>(card);
        form->Pages()->setCurrentIndex(0);
        QApplication::processEvents();
        auto* page = card->findChild<TGridCouLstRights*>();
        EXPECT_NE(page, nullptr);
        const int row = int(Column(page, QStringLiteral("Id")).indexOf(QString::number(cou)));
        EXPECT_GE(row, 0);
        page->GetDataSet()->SetCurrentRow(row);
        page->Grid()->setCurrentIndex(page->Grid()->model()->index(row, 1));
        page->Grid()->setFocus();
        return page;
    }
    WagebookWorkstation workstation_;
    std::unique_ptr<TGridCouHdrRights> rights;
};

} // namespace

TEST_F(CouRights, the_list_names_the_kinds_and_draws_deleted_users_bold)
{
    // Petrov is marked deleted in UsrList, and this right brings him into the list as row 1.
    admin.Exec(QStringLiteral("INSERT INTO CouHdrRights (UsrCode, Kind) VALUES (902, 2)"));
    TGridCouHdrRights* l = OpenRights();
    EXPECT_EQ(Column(l, QStringLiteral("UsrName")), (QStringList{QStringLiteral("Иванов"), QStringLiteral("Петров")}));
    EXPECT_EQ(Column(l, QStringLiteral("Kind"), true),
              (QStringList{QStringLiteral("по списку"), QStringLiteral("ко всем")}));
    QFont font;
    l->Grid()->OnRowFont(1, font);
    EXPECT_TRUE(font.bold());
    // The same font object is passed on, still bold from the row before, so the handler has to
    // clear bold for a user who is not deleted.
    l->Grid()->OnRowFont(0, font);
    EXPECT_FALSE(font.bold());
    // The kind reads as text, from the left.
    const QModelIndex kind = l->Grid()->model()->index(0, 1);
    EXPECT_EQ(kind.data(Qt::DisplayRole).toString(), QStringLiteral("по списку"));
    EXPECT_TRUE(kind.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);
}

// Starting from branch 5 alone, one press adds 7 and another removes 5, which leaves "7" after
// saving.
TEST_F(CouRights, branches_are_listed_and_unlisted_with_space_while_the_card_edits)
{
    TGridCouHdrRights* l = OpenRights();
    ModalSteps user;
    QStringList marks;
    user.Then(QStringLiteral("FormCouHdrRights"), [&](QWidget* w) {
        TGridCouLstRights* page = Page(w, 7);
        EXPECT_EQ(page->GetDataSet()->RowCount(), 36);
        QTest::keyClick(page->Grid(), Qt::Key_Space);
        // Fetching the page again moves the current row from 7 to 5, so the second press acts on
        // the branch that was already listed.
        page = Page(w, 5);
        // "Изменение" shows check boxes, ticked for the branches listed.
        const QModelIndex change = page->Grid()->model()->index(page->GetDataSet()->CurrentRow(), 1);
        EXPECT_EQ(page->Grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Изменение"));
        EXPECT_EQ(change.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
        EXPECT_TRUE(change.data(Qt::DisplayRole).toString().isEmpty()) << "a box, not a star";
        Shot(*w, "courights");
        QTest::keyClick(page->Grid(), Qt::Key_Space);
        // Taken after both presses: the star stands only at branch 7, since 5 has just lost its
        // mark.
        marks = Column(page, QStringLiteral("Chg"));
        EXPECT_EQ(page->Grid()
                      ->model()
                      ->index(page->GetDataSet()->CurrentRow(), 1)
                      .data(Qt::CheckStateRole)
                      .value<Qt::CheckState>(),
                  Qt::Unchecked);
        // F2 saves and closes the card; the table is read only afterwards.
        QTest::keyClick(w, Qt::Key_F2);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(user.Done(), 1);
    EXPECT_EQ(Listed(1), QStringLiteral("7"));
    EXPECT_EQ(marks.count(QStringLiteral("*")), 1);
}

// Ctrl+F3 opens the card for viewing. Neither the key nor a direct call of ToggleCurrent, which
// returns false, may change the list.
TEST_F(CouRights, a_viewed_card_changes_no_branch)
{
    TGridCouHdrRights* l = OpenRights();
    ModalSteps user;
    user.Then(QStringLiteral("FormCouHdrRights"), [&](QWidget* w) {
        TGridCouLstRights* page = Page(w, 7);
        QTest::keyClick(page->Grid(), Qt::Key_Space);
        EXPECT_FALSE(page->ToggleCurrent());
        QTest::keyClick(w, Qt::Key_Escape);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_F3, Qt::ControlModifier);
    EXPECT_EQ(user.Done(), 1);
    EXPECT_EQ(Listed(1), QStringLiteral("5"));
}

TEST_F(CouRights, a_new_right_names_its_user_and_kind)
{
    admin.Exec(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, ShrName, Comm, Del) VALUES"
                              " (903, 'sidorov', 'sidorov', 'Сидоров', 0)"));
    TGridCouHdrRights* l = OpenRights();
    ModalSteps user;
    QStringList kinds;
    user.Then(QStringLiteral("FormCouHdrRights"), [&](QWidget* w) {
        auto* card = static_cast<TFormCouHdrRights*>(w);
        // The names are collected here and compared after the card has closed.
        for (int i = 0; i < card->EKind()->count(); ++i)
            kinds << card->EKind()->itemText(i);
        Type(card->EUsrCode(), QStringLiteral("sidorov"));
        // Leaving the look-up with Tab makes it take the typed login as a user before the kind is
        // chosen.
        QTest::keyClick(card->EUsrCode(), Qt::Key_Tab);
        card->EKind()->setFocus();
        // Three presses end on the last of the three kinds, "ко всем", which is stored as 2.
        QTest::keyClick(card->EKind(), Qt::Key_Down);
        QTest::keyClick(card->EKind(), Qt::Key_Down);
        QTest::keyClick(card->EKind(), Qt::Key_Down);
        QTest::keyClick(w, Qt::Key_F2);
        // If F2 did not close the card, its modal loop would keep the test waiting. F10 ends it,
        // and the messages shown so far go into the failure.
        if (w->isVisible()) {
            ADD_FAILURE() << "the card stays open: " << dialogs.MessageTexts().join(u'|').toStdString();
            QTest::keyClick(w, Qt::Key_F10);
        }
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    EXPECT_EQ(user.Done(), 1);
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("к своему"), QStringLiteral("по списку"), QStringLiteral("ко всем")}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Kind FROM CouHdrRights WHERE UsrCode=903")).toInt(), 2);
}

TEST_F(CouRights, a_right_another_administrator_holds_opens_for_viewing_with_his_name_and_changes_nothing)
{
    // Another administrator's card holds ivanov's right.
    // He administers the database: the rights' cards are his to lock, and
    // he has no right of his own to show in the list.
    DocHolder holder(admin, db.Params(), QStringLiteral("petrov"));
    holder.BecomeAdministrator(admin);
    admin.ExecParams(QStringLiteral("DELETE FROM CouHdrRights WHERE UsrCode = LwLoginUsrCode($1)"), {holder.Login()});
    // The key "1" is the Id of ivanov's right, the same record that the list opens below.
    holder.Lock(QStringLiteral("CouHdrRights"), QStringLiteral("1"), QStringLiteral("АДМ-2"));
    TGridCouHdrRights* l = OpenRights();
    // The answer is prepared before the card is opened, because the message about the lock appears
    // during the opening.
    dialogs.AnswerMessage(mrYes);
    ModalSteps user;
    user.Then(QStringLiteral("FormCouHdrRights"), [&](QWidget* w) {
        TGridCouLstRights* page = Page(w, 7);
        QTest::keyClick(page->Grid(), Qt::Key_Space);
        QTest::keyClick(w, Qt::Key_Escape);
    });
    user.Start();
    // This is the key for editing, yet the card comes up for viewing, so the press of Space leaves
    // the list at "5".
    QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(user.Done(), 1);
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs.MessageTexts().first().contains(QStringLiteral("petrov")))
        << dialogs.MessageTexts().first().toStdString();
    EXPECT_EQ(Listed(1), QStringLiteral("5"));
}
