/*
 * Drives the books that users define for themselves through real windows: a key opens a definition
 * card from the list, a ModalSteps script fills it, and the outcome is read back by SQL and from
 * the menu. A definition is a RefWithC row of type 'userref'; 2050 plus its UsrCode gives the book
 * number, and UsrSet rows with SprCode 248 name the users granted it. A script has to be started
 * before the key that opens its card, because that key click returns after the card is closed.
 */
#include "libmain/refs/refreglist.h"
#include "payroll/refs/gui/formrefusercode.h"
#include "payroll/refs/gui/userrefwindows.h"
#include "payroll/refs/userrefs.h"
#include "tests/libmain/refs/gui/reflistwindows.h"
#include "tests/payroll/work/wagebookworkstation.h"

#include <QMenu>
#include <QTreeWidget>

#include <thread>

namespace {

// Users ivanov (901) and petrov (902); the book of books 248 over the real
// server, its list window and the books' menu of a main window.
class UserBooks : public RefListWindows {
protected:
    void SetUp() override
    {
        RefListWindows::SetUp();
        admin.Exec(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, ShrName) VALUES"
                                  " (901, 'Иванов И.И.', 'ivanov'), (902, 'Петров П.П.', 'petrov')"));
        opened.clear();
        // The callback records the number carried by the chosen item, so a test can tell which
        // book a click would open.
        GetUserRefList().BuildMenu(&menu, [this](QAction* item) { opened << item->data().toInt(); });
    }
    void TearDown() override
    {
        // The list window is released before the books are cleared, because it was opened on one
        // of them.
        list.reset();
        GetUserRefList().Clear();
        a->RefList->Clear();
        RefListWindows::TearDown();
    }
    TGridSpr* Definitions()
    {
        return OpenList(a->RefList->RefByNumber(kUserRefNumber), nullptr, std::make_unique<TGridUserRef_>());
    }
    // Writes a definition by SQL, past the card, and leaves the menu as it was. The code serves as
    // both Shifr and UsrCode, so code 5 is found in the list as "5" and becomes book 2055.
    void AddDefinition(int code, const QString& name, const QString& grantedTo = QString())
    {
        admin.Exec(QStringLiteral("INSERT INTO RefWithC (Shifr, Name, Del, Type, UsrCode) VALUES ('%1', '%2', 0, "
                                  "'userref', %3)")
                       .arg(QString::number(code), name, QString::number(code)));
        // The grant is selected from the row just written because AtrCode holds the definition's
        // own Code, which the insert above does not supply, and not its UsrCode.
        if (!grantedTo.isEmpty())
            admin.Exec(QStringLiteral("INSERT INTO UsrSet (SprCode, AtrCode, UsrName) SELECT 248, Code, '%1' FROM "
                                      "RefWithC WHERE Type='userref' AND UsrCode=%2")
                           .arg(grantedTo, QString::number(code)));
    }
    // Finds the user by his short name in the second column. Space flips the mark, so a second
    // call for the same user would take it off; an unknown name changes nothing.
    static void Tick(TFormUserRef* card, const QString& shortName)
    {
        QTreeWidget* users = card->LvUsers();
        for (int i = 0; i < users->topLevelItemCount(); ++i)
            if (users->topLevelItem(i)->text(1) == shortName) {
                users->setFocus();
                users->setCurrentItem(users->topLevelItem(i));
                QTest::keyClick(users, Qt::Key_Space);
            }
    }
    QStringList MenuItems() const
    {
        // The menu may hold other entries, so the items are filtered by class. The object name
        // carries the book number and the text its caption, as in "NRef2050=Надбавки".
        QStringList items;
        for (QAction* action : menu.actions())
            if (qobject_cast<TUserRefMenuItem*>(action))
                items << action->objectName() + u'=' + action->text();
        return items;
    }
    // A new definition typed into the card and saved with F2; the card is
    // closed with F10 when the save was refused.
    ModalSteps::Action NewDefinition(const QString& shifr, const QString& name, const QString& user = QString())
    {
        // Captures by value, since the step runs later, when the card opens and the caller's
        // temporary strings are gone.
        return [=](QWidget* w) {
            auto* card = static_cast<TFormUserRef*>(w);
            Type(card->EShifr(), shifr);
            Type(card->EName(), name);
            if (!user.isEmpty())
                Tick(card, user);
            // Without the F10 after a refusal the modal card would stay open and the Insert that
            // opened it would not return.
            PressOk(card);
            if (card->isVisible())
                QTest::keyClick(card, Qt::Key_F10);
        };
    }

    WagebookWorkstation workstation_;
    QMenu menu;
    QList<int> opened;
};

} // namespace

// With no definitions in the table the code is 0, hence book 2050. The test asks for no menu
// refresh, so the new item can come from the save alone.
TEST_F(UserBooks, the_first_definition_makes_book_2050_with_its_users_and_the_menu_shows_it_at_once)
{
    EXPECT_EQ(MenuItems(), QStringList{});
    TGridSpr* l = Definitions();
    ModalSteps user;
    user.Then(QStringLiteral("FormUserRef"),
              NewDefinition(QStringLiteral("ДОП"), QStringLiteral("Надбавки"), QStringLiteral("petrov")));
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    ASSERT_EQ(user.Done(), 1);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{});
    // The left join keeps a definition that has no grants, so a single row here means one
    // definition with at most one grant.
    const PgResult r = admin.Exec(QStringLiteral("SELECT d.UsrCode, s.UsrName, s.UsrCode FROM RefWithC d LEFT JOIN "
                                                 "UsrSet s ON s.SprCode=248 AND s.AtrCode=d.Code"
                                                 " WHERE d.Type='userref'"));
    ASSERT_EQ(r.RowCount(), 1);
    EXPECT_EQ(r.ValueAt(0, 0).toInt(), 0);
    EXPECT_EQ(r.ValueAt(0, 1).toString(), QStringLiteral("petrov"));
    // The card was ticked by short name, yet the grant also carries the code that UsrList has for
    // that user.
    EXPECT_EQ(r.ValueAt(0, 2).toInt(), 902);

    EXPECT_EQ(MenuItems(), QStringList{QStringLiteral("NRef2050=Надбавки")});
    TCustomRef* book = a->RefList->FindByNumber(2050);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->Name, QStringLiteral("UR_2050"));
    EXPECT_EQ(book->GetCaption(), QStringLiteral("Надбавки"));
    EXPECT_EQ(book->GetAccess(), TCustomRef::kAccessView) << "the session's user is not given the book";
    menu.actions().last()->trigger();
    EXPECT_EQ(opened, QList<int>{2050});
}

// Codes 0 to 22 are taken, which leaves one: the first card gets 23 and the second is refused, 24
// being the number of codes from 0 to 23.
TEST_F(UserBooks, codes_run_up_to_23_and_the_next_definition_is_refused_with_the_real_limit)
{
    for (int code = 0; code <= 22; ++code)
        AddDefinition(code, QStringLiteral("Книга %1").arg(code));
    // Code 30 lies above the users' range and must not count: if the next code were the highest
    // plus one, the first card would get 31.
    AddDefinition(30, QStringLiteral("Системная"));
    TGridSpr* l = Definitions();
    ModalSteps user;
    user.Then(QStringLiteral("FormUserRef"), NewDefinition(QStringLiteral("П23"), QStringLiteral("Последняя")))
        .Then(QStringLiteral("FormUserRef"), NewDefinition(QStringLiteral("П24"), QStringLiteral("Лишняя")));
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    ASSERT_EQ(user.Done(), 2);
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT UsrCode FROM RefWithC WHERE Shifr='П23'")).ValueAt(0, 0).toInt(), 23);
    EXPECT_EQ(dialogs.MessageTexts(),
              QStringList{QStringLiteral("Превышено максимальное количество справочников : 24")});
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT COUNT(*) FROM RefWithC WHERE Shifr='П24'")).ValueAt(0, 0).toInt(), 0);
}

// Both definitions are granted to user 901, so the grant count shows whether a deletion took the
// grants along.
TEST_F(UserBooks, a_system_definition_cannot_be_deleted_and_a_users_one_goes_with_its_grants)
{
    AddDefinition(30, QStringLiteral("Системная"), QStringLiteral("ivanov"));
    AddDefinition(5, QStringLiteral("Своя"), QStringLiteral("ivanov"));
    TGridSpr* l = Definitions();
    for (const auto& [shifr, deleted] :
         {std::pair{QStringLiteral("30"), false}, std::pair{QStringLiteral("5"), true}}) {
        SCOPED_TRACE(shifr.toStdString());
        // Without this the refusal for 30 would still be listed when the round for 5 expects no
        // messages.
        dialogs.Clear();
        ClickRow(l, shifr);
        ModalSteps user;
        // The Delete key shows the card as a confirmation; OK either carries the deletion out or
        // leaves the card open after the refusal.
        user.Then(QStringLiteral("FormUserRef"), [](QWidget* w) {
            PressOk(w);
            if (w->isVisible())
                QTest::keyClick(w, Qt::Key_F10);
        });
        user.Start();
        QTest::keyClick(l->Grid(), Qt::Key_Delete);
        ASSERT_EQ(user.Done(), 1);
        // A deleted definition keeps its row with Del set to 1, while its UsrSet rows are really
        // removed, so both are checked.
        const PgResult r = admin.Exec(
            QStringLiteral("SELECT d.Del, (SELECT COUNT(*) FROM UsrSet s WHERE s.SprCode=248 AND s.AtrCode=d.Code)"
                           " FROM RefWithC d WHERE d.Shifr='%1'")
                .arg(shifr));
        EXPECT_EQ(r.ValueAt(0, 0).toInt(), deleted ? 1 : 0);
        EXPECT_EQ(r.ValueAt(0, 1).toInt(), deleted ? 0 : 1);
        if (deleted)
            EXPECT_EQ(dialogs.MessageTexts(), QStringList{});
        else
            EXPECT_EQ(dialogs.MessageTexts(),
                      QStringList{QStringLiteral("Справочник системный!\r\nУдаление запрещено!")});
    }
    EXPECT_EQ(MenuItems(), QStringList{QStringLiteral("NRef2080=Системная")}) << "the menu lost the deleted book";
}

TEST_F(UserBooks, a_granted_user_may_change_the_values_and_the_others_only_view_them)
{
    const QString me = a->GetShortUserName();
    AddDefinition(1, QStringLiteral("Моя"), me);
    AddDefinition(2, QStringLiteral("Чужая"), QStringLiteral("ivanov"));
    // The definitions came by SQL, so the books have to be rebuilt by hand before they can be
    // counted.
    GetUserRefList().RefreshMenu();
    ASSERT_EQ(GetUserRefList().Count(), 2);
    EXPECT_EQ(GetUserRefList().Book(0)->Number, 2051);
    EXPECT_EQ(GetUserRefList().Book(0)->GetAccess(), TCustomRef::kAccessDelete);
    EXPECT_EQ(GetUserRefList().Book(1)->GetAccess(), TCustomRef::kAccessView);

    // The values of a book are rows of its own type.
    admin.Exec(QStringLiteral("INSERT INTO RefWithC (Shifr, Name, Del, Type, UsrCode) VALUES"
                              " ('1', 'Значение', 0, 'UR_2051', 1), ('1', 'Другое', 0, 'UR_2052', 1)"));
    // Both values have Shifr '1' and UsrCode 1, so it is the type, UR_2051 or UR_2052, that
    // decides which book shows which row.
    TGridSpr* l = OpenList(GetUserRefList().Book(0));
    EXPECT_EQ(Shown(l, QStringLiteral("Name")), QStringList{QStringLiteral("Значение")});
    EXPECT_TRUE(l->Button(QStringLiteral("BtnAdd"))->isEnabled());
    list.reset();
    l = OpenList(GetUserRefList().Book(1));
    EXPECT_EQ(Shown(l, QStringLiteral("Name")), QStringList{QStringLiteral("Другое")});
    // A hidden button passes as well as a disabled one; the check fails when the user could really
    // press it.
    EXPECT_FALSE(l->Button(QStringLiteral("BtnAdd"))->isEnabled() && l->Button(QStringLiteral("BtnAdd"))->isVisible());
}

TEST_F(UserBooks, two_users_adding_books_at_once_get_two_codes)
{
    // The other user is writing his definition: he holds the next code
    // until he commits, shortly after this user presses OK.
    b->StartTransaction();
    // The code is taken inside the second connection's open transaction; with no definitions yet
    // it is 0.
    const int otherCode = TakeUserRefCode(*qb);
    RunQueryLines(qb.get(), false,
                  {QStringLiteral("INSERT INTO RefWithC (Shifr, Name, Del, Type, UsrCode) VALUES ('Б', 'Книга Б', 0, "
                                  "'userref', ")
                   + QString::number(otherCode) + u')'});
    qb->Close();
    // The commit comes from another thread because this one may be waiting inside the save for it.
    // If the card took longer than 400 ms, the commit would come first and the codes would be the
    // same.
    std::thread other([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        b->Commit();
    });
    TGridSpr* l = Definitions();
    ModalSteps user;
    user.Then(QStringLiteral("FormUserRef"), NewDefinition(QStringLiteral("А"), QStringLiteral("Книга А")));
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    // Joined before the next ASSERT, since a failed one leaves the function, and destroying a
    // joinable std::thread terminates the program.
    other.join();
    ASSERT_EQ(user.Done(), 1);
    EXPECT_EQ(otherCode, 0);
    const PgResult r =
        admin.Exec(QStringLiteral("SELECT Shifr, UsrCode FROM RefWithC WHERE Type='userref' ORDER BY UsrCode"));
    ASSERT_EQ(r.RowCount(), 2);
    EXPECT_EQ(r.ValueAt(0, 0).toString(), QStringLiteral("Б"));
    EXPECT_EQ(r.ValueAt(1, 0).toString(), QStringLiteral("А"));
    EXPECT_EQ(r.ValueAt(1, 1).toInt(), 1);
    // The other user's book appears too, so the refresh after the save picks up committed
    // definitions and not just the new one.
    EXPECT_EQ(MenuItems(), (QStringList{QStringLiteral("NRef2050=Книга Б"), QStringLiteral("NRef2051=Книга А")}));
}
