/*
 * Starts the program's main window and checks the menu items through which the reference books are
 * reached. One fixture looks for the common books by their numbers, the other stores definitions
 * of users' own books first and then checks their items, numbers and access. Whatever the menu
 * depends on must be in the database before StartArm, and the window is finished before the start
 * is undone.
 */
#include "libmain/arm/virtualarm.h"
#include "libmain/books/commonbooks.h"
#include "libmain/books/gui/sbdwindows.h"
#include "libmain/forms/custommainform.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/refs/refnumbers.h"
#include "libmain/refs/refreglist.h"
#include "payroll/refs/couref.h"
#include "payroll/refs/gui/userrefwindows.h"
#include "payroll/refs/userrefs.h"
#include "payroll/work/gui/mainform.h"
#include "tests/payroll/work/wgbkstart.h"

#include <QMenu>

namespace {

// The main window over the common books the program registers.
class RefMenu : public WgbkStartTest {
protected:
    void TearDown() override
    {
        // A test that stopped before making the window leaves the pointer null. Otherwise the
        // window is finished and destroyed before EndStart takes away what it was started over.
        if (form_) {
            form_->FinishArm();
            form_.reset();
        }
        EndStart();
        WgbkStartTest::TearDown();
    }
    // The order matters: the captions are gathered in this order and compared as a list, so 14
    // answers to "Банки" and 799, the last, to "Филиалы".
    static constexpr int kBooks[] = {1, 14, 301, 39, 40, 304, 305, 303, 103, 108, 109, 98, 799};
    std::unique_ptr<TMainForm> form_;
};

} // namespace

TEST_F(RefMenu, each_common_book_has_its_item_under_the_reference_books)
{
    PrepareArm();
    form_ = std::make_unique<TMainForm>();
    ASSERT_TRUE(form_->StartArm());
    QStringList captions;
    for (int number : kBooks) {
        auto* item = form_->findChild<QAction*>(QStringLiteral("NRef%1").arg(number));
        // Stops the test at a missing item, since the lines below use the pointer.
        ASSERT_NE(item, nullptr) << number;
        EXPECT_TRUE(item->isVisible()) << number;
        captions << item->text();
    }
    EXPECT_EQ(captions,
              (QStringList{QStringLiteral("Юридические лица"), QStringLiteral("Банки"), QStringLiteral("Страны"),
                           QStringLiteral("Органы Федерального казначейства"), QStringLiteral("Бюджетополучатели"),
                           QStringLiteral("Железные дороги"), QStringLiteral("Отделения ж/д"),
                           QStringLiteral("ЖД станции"), QStringLiteral("Улицы"), QStringLiteral("Населенные пункты"),
                           QStringLiteral("Районы"), QStringLiteral("Пользователи"), QStringLiteral("Филиалы")}));
}

namespace {

// The started program's main window over the book of the users' own books.
class UserBooksMenu : public WgbkStartTest {
protected:
    void TearDown() override
    {
        // The list of user books is not a member of the fixture, so it is emptied here to keep
        // these books out of the next test.
        GetUserRefList().Clear();
        if (form_) {
            form_->FinishArm();
            form_.reset();
        }
        EndStart();
        WgbkStartTest::TearDown();
    }
    std::unique_ptr<TMainForm> form_;
};

} // namespace

TEST_F(UserBooksMenu, the_users_own_books_stand_under_the_reference_books_with_the_access_their_definition_gives)
{
    // Stored before the start, as the items checked here are made from these definitions.
    // "Удаленная" carries the deleted mark, and the row in UsrSet gives the user kassir access to
    // the book with UsrCode 3 alone.
    db_.Connection().Exec(QStringLiteral(
        "INSERT INTO RefWithC (Shifr, Name, Del, Type, UsrCode) VALUES ('Н', 'Надбавки', 0, 'userref', 3),"
        " ('С', 'Стипендии', 0, 'userref', 4), ('У', 'Удаленная', 1, 'userref', 5);"
        "INSERT INTO UsrSet (SprCode, AtrCode, UsrName) SELECT 248, Code, 'kassir' FROM RefWithC WHERE UsrCode=3"));
    PrepareArm();
    form_ = std::make_unique<TMainForm>();
    ASSERT_TRUE(form_->StartArm());
    QStringList items;
    // The menu holds other items as well; the cast keeps those of users' books.
    for (QAction* action : form_->RefMenu()->actions())
        if (qobject_cast<TUserRefMenuItem*>(action))
            items << action->objectName() + u'=' + action->text();
    // The book number is 2050 plus UsrCode: 3 gives 2053 and 4 gives 2054.
    EXPECT_EQ(items, (QStringList{QStringLiteral("NRef2053=Надбавки"), QStringLiteral("NRef2054=Стипендии")}));
    TCustomRef* granted = Arm()->RefByNumber(2053);
    TCustomRef* other = Arm()->RefByNumber(2054);
    ASSERT_NE(granted, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(granted->Name, QStringLiteral("UR_2053"));
    // The book granted in UsrSet may be edited up to deletion, while the one without a grant can
    // just be viewed.
    EXPECT_EQ(granted->GetAccess(), TCustomRef::kAccessDelete);
    EXPECT_EQ(other->GetAccess(), TCustomRef::kAccessView);
    EXPECT_EQ(Arm()->RefByNumber(2055), nullptr) << "a definition marked deleted makes no book";
}
