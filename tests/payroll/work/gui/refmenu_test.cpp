#include "libmain/forms/custommainform.h"
#include "libmain/refs/books/commonbooks.h"
#include "libmain/refs/books/gui/sbdwindows.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/refs/refnumbers.h"
#include "libmain/refs/refreglist.h"
#include "payroll/refs/couref.h"
#include "payroll/work/gui/mainform.h"
#include "tests/libmain/refs/refregsnapshot.h"
#include "tests/payroll/work/wgbkstart.h"

#include <QMenu>

namespace {

// The main window with the common books registered as the program
// registers them; the registrations are taken back afterwards.
class RefMenu : public WgbkStartTest {
protected:
    void SetUp() override
    {
        WgbkStartTest::SetUp();
        for (int number : kBooks)
            ASSERT_EQ(RefRegList().FindByNumber(number), nullptr) << number;
        registered = std::make_unique<TRefRegSnapshot>();
        RegisterCommonRefs();
        AttachCommonRefClasses();
        RegisterCommonBooks();
        RegisterCouRef();
        InstallRefWindows();
        RegisterCommonBookWindows();
    }
    void TearDown() override
    {
        if (form_) {
            form_->FinishArm();
            form_.reset();
        }
        EndStart();
        if (registered)
            registered->Restore();
        WgbkStartTest::TearDown();
    }
    static constexpr int kBooks[] = {1, 14, 301, 39, 40, 304, 305, 303, 103, 108, 109, 98, 799};
    std::unique_ptr<TMainForm> form_;
    std::unique_ptr<TRefRegSnapshot> registered;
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
        ASSERT_NE(item, nullptr) << number;
        EXPECT_TRUE(item->isVisible()) << number;
        captions << item->text();
    }
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Юридические лица"), QStringLiteral("Банки"), QStringLiteral("Страны"),
                                     QStringLiteral("Органы Федерального казначейства"),
                                     QStringLiteral("Бюджетополучатели"), QStringLiteral("Железные дороги"),
                                     QStringLiteral("Отделения ж/д"), QStringLiteral("ЖД станции"), QStringLiteral("Улицы"),
                                     QStringLiteral("Населенные пункты"), QStringLiteral("Районы"),
                                     QStringLiteral("Пользователи"), QStringLiteral("RUZ")}));
}
