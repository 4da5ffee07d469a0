/*
 * Checks who sees and who may change the payroll places, and what their card stores, by working
 * the list and card with clicks and keys and reading the tables back. Two books share the table
 * ZpPlace: one shows places of its own kind and can be edited, the other shows the places of all
 * kinds and offers no changes. Visibility depends on the branch rights in the database and editing
 * on the session's current branch, both kept outside the fixture; hence the reset calls around
 * changes to them. The users of a place are UsrSet rows with SprCode 229 and the place's key in
 * AtrCode.
 */
#include "libmain/filter/fltfield.h"
#include "libmain/refs/refreglist.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/couref.h"
#include "payroll/refs/gui/formrefusercode.h"
#include "payroll/refs/gui/zpplacewindows.h"
#include "payroll/refs/zpplace.h"
#include "platform/pg/pgconnection.h"
#include "tests/libmain/refs/gui/reflistwindows.h"
#include "tests/payroll/work/wagebookworkstation.h"
#include "tests/support/docholder.h"

#include <QAction>
#include <QListWidget>
#include <QSpinBox>

namespace {

// Places 1 (branch 5), 2 (branch 7) and a place of another kind; users
// ivanov (901) and petrov (902); the session's user works in branch 5 with
// rights listing branches 5 and 101: he sees every place, may change those
// of branch 5 only.
class PlaceWindows : public RefListWindows {
protected:
    void SetUp() override
    {
        RefListWindows::SetUp();
        // The branch choice of the list is bound to the branch book, which
        // the program registers at start.
        ResetUserPlaces();
        ResetCouNames();
        ResetCouRights();
        // The session's branch decides which rows may be changed and which branch a new place
        // gets.
        SetCurCou(5);
        // Place 3 differs from the others by its Type, so it tells the two books apart. The keys
        // are given explicitly, so setval moves the sequence to 3 and the next place gets 4.
        admin.Exec(
            QStringLiteral("INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Type, Reg, CalcMY) VALUES"
                           " (1, '01', 'Первое', 'ВАГЕБУК', 5, '2007-03-01'),"
                           " (2, '02', 'Второе', 'ВАГЕБУК', 7, '2008-12-01'),"
                           " (3, '03', 'Кадры', 'Кадры', 5, NULL);"
                           "SELECT setval(pg_get_serial_sequence('zpplace','keyplc'), 3);"
                           "INSERT INTO UsrList (UsrCode, UsrName, ShrName) VALUES"
                           " (901, 'ivanov', 'ivanov'), (902, 'petrov', 'petrov');"
                           "INSERT INTO UsrSet (SprCode, AtrCode, UsrName, UsrCode) VALUES (229, 1, 'ivanov', 901)"));
        // The header's Id is assigned by the database and returned at once, because both branch
        // rows below refer to it.
        const int hdr = Scalar(QStringLiteral("INSERT INTO CouHdrRights (UsrCode, Kind) VALUES (%1, 1) RETURNING Id")
                                   .arg(a->UserCode()))
                            .toInt();
        admin.Exec(QStringLiteral("INSERT INTO CouLstRights (HdrCode, CouCode) VALUES (%1, 5), (%1, 101)").arg(hdr));
        // The rights were also reset before these rows existed; doing it again makes sure the
        // lists opened later go by the new rows.
        ResetCouRights();
    }
    void TearDown() override
    {
        // The branch book was made by the list's filter, not by the fixture.
        list.reset();
        books.clear();
        a->RefList->Clear();
        RefListWindows::TearDown();
        // The branch and the rights are not members of the fixture, so they are put back here, or
        // the next test would start with branch 5.
        SetCurCou(0);
        ResetCouNames();
        ResetCouRights();
        ResetUserPlaces();
    }
    TGridSpr* Places(TCustomRef* book, std::unique_ptr<TGridSpr> grid)
    {
        return OpenList(book, nullptr, std::move(grid));
    }
    // Gives the codes of the place's users in ascending order, such as "901,902", or an empty
    // string when it has none, since string_agg over no rows is NULL.
    QString Grants(int place)
    {
        return Scalar(QStringLiteral("SELECT string_agg(UsrCode::text, ',' ORDER BY UsrCode) FROM UsrSet"
                                     " WHERE SprCode=229 AND AtrCode=%1")
                          .arg(place))
            .toString();
    }
    // Brings the user's mark to the wanted state, whatever it was before. A name that is not in
    // the list changes nothing, which then shows up in the stored grants.
    static void Check(TZpPlaceForm* card, const QString& user, bool on)
    {
        QListWidget* users = card->Users();
        for (int i = 0; i < users->count(); ++i)
            if (users->item(i)->text() == user) {
                const QRect r = users->visualItemRect(users->item(i));
                // The check box sits at the left of the line.
                users->setFocus();
                users->setCurrentItem(users->item(i));
                // Space flips the mark, so it is pressed only when the present state differs from
                // the wanted one.
                if ((users->item(i)->checkState() == Qt::Checked) != on)
                    QTest::keyClick(users, Qt::Key_Space);
                Q_UNUSED(r);
            }
    }
    static QStringList Checked(TZpPlaceForm* card)
    {
        QStringList out;
        for (int i = 0; i < card->Users()->count(); ++i)
            if (card->Users()->item(i)->checkState() == Qt::Checked)
                out << card->Users()->item(i)->text();
        return out;
    }
    WagebookWorkstation workstation_;
    TZpPlaceRef* PlaceBook()
    {
        // The first argument is the kind of place: the book shows rows whose Type equals it and
        // gives it to new ones.
        return Book<TZpPlaceRef>(QStringLiteral("ВАГЕБУК"), QStringLiteral("Список расчетных мест"));
    }
};

// Takes the display text of a column from the data set for each of its rows, in data set order; a
// month thus comes as "Март 2007" and not as a date.
QStringList Texts(TGridSpr* l, const QString& column)
{
    QStringList out;
    TLwDataSet* data = l->GetDataSet();
    for (int row = 0; row < data->RowCount(); ++row)
        out << data->RowText(row, data->FieldIndex(column));
    return out;
}

} // namespace

// Place 3 is absent because of its kind. Its month is NULL, but that case is not reached here.
TEST_F(PlaceWindows, the_list_shows_payroll_places_with_branch_and_month_in_russian)
{
    TGridSpr* l = Places(PlaceBook(), std::make_unique<TZpPlaceGrid>());
    EXPECT_EQ(Shown(l), (QStringList{QStringLiteral("01"), QStringLiteral("02")}));
    EXPECT_EQ(Texts(l, QStringLiteral("CalcMY")),
              (QStringList{QStringLiteral("Март 2007"), QStringLiteral("Декабрь 2008")}));
    EXPECT_EQ(Shown(l, QStringLiteral("RegName")),
              (QStringList{QStringLiteral("Дзержинский"), QStringLiteral("Ленинский")}));
}

TEST_F(PlaceWindows, a_branch_user_sees_the_places_of_his_branch_and_cannot_widen_the_choice)
{
    // With the rights rows gone the user is left with his own branch, so place 2 of branch 7
    // disappears. This has to happen before the list is opened.
    admin.Exec(QStringLiteral("DELETE FROM CouLstRights; DELETE FROM CouHdrRights"));
    ResetCouRights();
    TGridSpr* l = Places(PlaceBook(), std::make_unique<TZpPlaceGrid>());
    EXPECT_EQ(Shown(l), QStringList{QStringLiteral("01")});
    // The cast holds because the list was given a TZpPlaceGrid two lines above.
    auto* field = static_cast<TZpPlaceGrid*>(l)->CouField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->Name(), QStringLiteral("FltCou"));
    // The branch filter is there but locked, so the user cannot pick another branch to see more.
    EXPECT_TRUE(field->UsrReadOnly);
}

// Both places are visible thanks to the rights, yet the buttons follow the place's branch: 5
// equals the session's branch, 7 does not.
TEST_F(PlaceWindows, a_user_may_change_only_places_of_his_branch_unless_he_is_a_head)
{
    TGridSpr* l = Places(PlaceBook(), std::make_unique<TZpPlaceGrid>());
    ClickRow(l, QStringLiteral("01"));
    EXPECT_TRUE(l->Button(QStringLiteral("BtnChange"))->isEnabled());
    EXPECT_TRUE(l->Button(QStringLiteral("BtnDelete"))->isEnabled());
    ClickRow(l, QStringLiteral("02"));
    EXPECT_FALSE(l->Button(QStringLiteral("BtnChange"))->isEnabled());
    EXPECT_FALSE(l->Button(QStringLiteral("BtnDelete"))->isEnabled());
    // Branch 20 counts as a head here. Place 2 is already the current row, so the test goes to 01
    // and back to make the list work out its buttons again.
    SetCurCou(20);
    ClickRow(l, QStringLiteral("01"));
    ClickRow(l, QStringLiteral("02"));
    EXPECT_TRUE(l->Button(QStringLiteral("BtnChange"))->isEnabled());
}

// The ban is checked twice, in the set of actions the book allows and in the buttons of its
// window.
TEST_F(PlaceWindows, the_common_list_shows_every_kind_and_offers_no_changes)
{
    TCustomRef* common = Book<TCommonPlaceRef>(QStringLiteral("Common"), QStringLiteral("Общий список расчетных мест"));
    TActionSet allowed;
    common->GetAllowedActions(allowed);
    for (int op : {kOpAdd, kOpChange, kOpDelete, kOpCopy})
        EXPECT_FALSE(allowed.test(op)) << op;
    TGridSpr* l = Places(common, std::make_unique<TCommonPlaceGrid>());
    EXPECT_EQ(Shown(l), (QStringList{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")}));
    EXPECT_EQ(Shown(l, QStringLiteral("Type")).last(), QStringLiteral("Кадры"));
    EXPECT_FALSE(l->Button(QStringLiteral("BtnAdd"))->isVisible());
    EXPECT_FALSE(l->Button(QStringLiteral("BtnChange"))->isVisible());
    EXPECT_FALSE(l->Button(QStringLiteral("BtnDelete"))->isVisible());
}

// The stored users are replaced by the ticked ones: 901 is unticked and 902 ticked, so the grants
// go from "901" to "902" and not to "901,902".
TEST_F(PlaceWindows, the_card_rewrites_the_users_of_the_place_with_the_place)
{
    TGridSpr* l = Places(PlaceBook(), std::make_unique<TZpPlaceGrid>());
    ClickRow(l, QStringLiteral("01"));
    ModalSteps user;
    QStringList before;
    user.Then(QStringLiteral("ZpPlaceForm"), [&before](QWidget* w) {
        auto* card = static_cast<TZpPlaceForm*>(w);
        // Read before the marks are touched, to show that the card loaded the stored users.
        before = Checked(card);
        Type(card->EName(), QStringLiteral("Первое место"));
        card->EYear()->setValue(2009);
        Check(card, QStringLiteral("ivanov"), false);
        Check(card, QStringLiteral("petrov"), true);
        PressOk(card);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(user.Done(), 1);
    EXPECT_EQ(before, QStringList{QStringLiteral("ivanov")});
    EXPECT_EQ(Grants(1), QStringLiteral("902"));
    const PgResult r = admin.Exec(QStringLiteral("SELECT Name, CalcMY::text FROM ZpPlace WHERE KeyPlc=1"));
    EXPECT_EQ(r.ValueAt(0, 0).toString(), QStringLiteral("Первое место"));
    // Changing just the year keeps the month, so 2007-03-01 becomes 2009-03-01.
    EXPECT_EQ(r.ValueAt(0, 1).toString(), QStringLiteral("2009-03-01"));
}

// The step sets neither branch nor kind, so 5 has to come from the session's branch and the kind
// from the book.
TEST_F(PlaceWindows, a_new_place_starts_in_the_users_branch_with_its_users)
{
    TGridSpr* l = Places(PlaceBook(), std::make_unique<TZpPlaceGrid>());
    ModalSteps user;
    user.Then(QStringLiteral("ZpPlaceForm"), [](QWidget* w) {
        auto* card = static_cast<TZpPlaceForm*>(w);
        Type(card->EShifr(), QStringLiteral("04"));
        Type(card->EName(), QStringLiteral("Новое"));
        Check(card, QStringLiteral("ivanov"), true);
        PressOk(card);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    EXPECT_EQ(user.Done(), 1);
    const PgResult r = admin.Exec(QStringLiteral("SELECT KeyPlc, Reg, Type FROM ZpPlace WHERE Shifr='04'"));
    ASSERT_EQ(r.RowCount(), 1);
    EXPECT_EQ(r.ValueAt(0, 1).toInt(), 5);
    EXPECT_EQ(r.ValueAt(0, 2).toString(), QStringLiteral("ВАГЕБУК"));
    // The grant needs the key assigned at the insert, so finding it under the new KeyPlc shows
    // that the two were saved in the right order.
    EXPECT_EQ(Grants(r.ValueAt(0, 0).toInt()), QStringLiteral("901"));
}

// The place keeps its row and is marked with Del = 1, while its UsrSet rows are removed for good.
TEST_F(PlaceWindows, deleting_a_place_removes_its_users)
{
    TGridSpr* l = Places(PlaceBook(), std::make_unique<TZpPlaceGrid>());
    ClickRow(l, QStringLiteral("01"));
    ModalSteps user;
    user.Then(QStringLiteral("ZpPlaceForm"), PressOk);
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Delete);
    EXPECT_EQ(user.Done(), 1);
    EXPECT_EQ(Grants(1), QString());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Del FROM ZpPlace WHERE KeyPlc=1")).toInt(), 1);
}

TEST_F(PlaceWindows, a_place_another_program_holds_is_refused_with_the_holders_name_from_the_list_and_the_book)
{
    // The holder keeps the lock through both rounds and is declared outside the loop for that
    // reason.
    DocHolder holder(admin, db.Params(), QStringLiteral("petrov"));
    holder.Lock(QStringLiteral("ZpPlace"), QStringLiteral("1"), QStringLiteral("Другая программа"));
    for (const bool fromList : {true, false}) {
        SCOPED_TRACE(fromList ? "list" : "book");
        dialogs.Clear();
        // Starts as -1, so a card that did not open cannot pass for one in view mode.
        int mode = -1;
        ModalSteps user;
        user.Then(QStringLiteral("ZpPlaceForm"), [&mode](QWidget* w) {
            auto* card = static_cast<TZpPlaceForm*>(w);
            mode = card->Mode();
            Type(card->EName(), QStringLiteral("Чужая правка"));
            // The step types a name and presses OK even though the card should be for viewing, to
            // prove that nothing gets saved; F10 closes the card if OK left it open.
            PressOk(card);
            if (card->isVisible())
                QTest::keyClick(card, Qt::Key_F10);
        });
        user.Start();
        TZpPlaceRef* book = PlaceBook();
        if (fromList) {
            TGridSpr* l = Places(book, std::make_unique<TZpPlaceGrid>());
            ClickRow(l, QStringLiteral("01"));
            QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
        } else {
            // The answer to "Открыть на просмотр?".
            dialogs.AnswerMessage(mrYes);
            // EditRefCard works on the book's current record, so the book is placed on key 1
            // first. The answer was queued earlier because the question comes before the card.
            ASSERT_TRUE(book->LocateCode(1));
            EditRefCard(*book, kOpChange, nullptr);
        }
        EXPECT_EQ(user.Done(), 1);
        ASSERT_FALSE(dialogs.MessageTexts().isEmpty());
        // Only the holder's name is looked for, so the wording of the message may differ between
        // the two ways in.
        EXPECT_TRUE(dialogs.MessageTexts().first().contains(QStringLiteral("petrov")))
            << dialogs.MessageTexts().join(u'|').toStdString();
        EXPECT_EQ(mode, kOpView);
        // The old name in the table shows that the text typed into the card was not written.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT Name FROM ZpPlace WHERE KeyPlc=1")).toString(),
                  QStringLiteral("Первое"));
    }
}
