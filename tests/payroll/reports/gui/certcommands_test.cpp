/*
 * Starts the payroll main form, opens the employee list from its menu and checks that the list's
 * print menu offers the certificates and that the sick-leave dialog opens for the right person.
 * The fixture adds one employee and prepares the clerk's start, while the test creates the form.
 * Teardown therefore has to finish and free the form before the start is undone.
 */
#include "payroll/reports/gui/certcommands.h"

#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/reports/gui/formcfgzpfobol.h"
#include "payroll/work/gui/gridempcard.h"
#include "payroll/work/gui/mainform.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/work/wgbkstart.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

namespace {

// A clerk of place 1 with the employee list open on employee 500.
class EmpCertMenu : public WgbkStartTest {
protected:
    void SetUp() override
    {
        WgbkStartTest::SetUp();
        // The employee key 500 and the person code 50 differ, so the dialog check below can tell
        // which of the two was handed on.
        db_.Connection().Exec(QStringLiteral(
            "INSERT INTO ZpEmp (KeyEmp, MainSpr, MainCode, TabNum, Fio, Place, BegDate, IsEmpty, Kat, GrpCode,"
            " Clndr, Bud) VALUES (500, 3, 50, '001', 'Орлов Пётр Андреевич', 1, DATE '2018-01-01', 0, 20, 0, 1, 1)"));
        Remember(1, 1);
    }
    void TearDown() override
    {
        // The form is null when a test stops before creating it.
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

// The list's "Печать" offers the certificates of the current employee; the
// sick-leave certificate's dialog opens for his person.
TEST_F(EmpCertMenu, the_print_menu_offers_the_certificates_of_the_current_employee)
{
    PrepareArm({QStringLiteral("f")});
    form_ = std::make_unique<TMainForm>();
    ASSERT_TRUE(form_->StartArm());
    form_->Item(QStringLiteral("nZpEmp"))->trigger();
    QApplication::processEvents();
    auto* list = form_->findChild<TGridEmpCard*>();
    ASSERT_NE(list, nullptr);
    auto* prints = list->MenuBar()->findChild<QMenu*>(QStringLiteral("nPrintsMenu"));
    ASSERT_NE(prints, nullptr);
    // Emitting the signal runs the handlers tied to the menu's opening without showing the menu.
    emit prints->aboutToShow();
    QStringList captions;
    for (QAction* action : prints->actions())
        captions << action->text();
    for (const char16_t* caption : {u"Справка о среднем заработке для б/л", u"Справка о заработной плате",
                                    u"Справка о среднем заработке", u"Карточка-справка"})
        EXPECT_TRUE(captions.contains(QString::fromUtf16(caption))) << captions.join(u'|').toStdString();
    auto* card = prints->findChild<QMenu*>(QStringLiteral("nSpravka"));
    ASSERT_NE(card, nullptr);
    QStringList kinds;
    for (QAction* action : card->actions())
        kinds << action->text();
    EXPECT_EQ(kinds.size(), 6) << kinds.join(u'|').toStdString();
    EXPECT_EQ(kinds.value(0), QStringLiteral("Печать"));
    EXPECT_EQ(kinds.value(1), QStringLiteral("Просмотр"));

    QAction* sick = list->MenuItem(QStringLiteral("nSrFoBol"));
    ASSERT_NE(sick, nullptr);
    EXPECT_TRUE(sick->isEnabled());
    int shown = 0;
    // The driver has to stand before the command is triggered. A failed ASSERT leaves only this
    // lambda, and a dialog that never opens runs none of its checks, which is why the openings are
    // counted.
    const ModalDriver driver([&](QDialog& dialog) {
        ++shown;
        auto* form = qobject_cast<TFormCfgZpFoBol*>(&dialog);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Rec()->FieldByName(QStringLiteral("MainCode"))->GetAsInteger(), 50);
        QTest::mouseClick(form->BtnCancel(), Qt::LeftButton);
    });
    sick->trigger();
    QApplication::processEvents();
    EXPECT_EQ(shown, 1);
}
