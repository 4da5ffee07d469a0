/*
 * Triggers menu items of the income main window and checks which certificate lists then appear
 * among the children of form_. The rows are inserted before a window opens, and the start dialog
 * is answered with Return by a ModalDriver that lives just for the Open() call. Each test triggers
 * one item twice and counts the lists by type, so a second copy of an open list would show up as a
 * wrong size.
 */
#include "davoruz/certs/gui/griddocs.h"
#include "davoruz/certs/gui/gridndfl6.h"
#include "davoruz/core/incrights.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/util/protocol.h"
#include "tests/davoruz/core/gui/incstart.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/shots.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QTest>

namespace {

// The clerk of the income place "Доходы школ" (place 2) opens the
// certificates from the main window's menu.
class CertMenuTest : public IncStartTest {
protected:
    void SetUp() override
    {
        IncStartTest::SetUp();
        // The third row belongs to place 1 and must stay out of both lists. With place 2 current,
        // each direction (FlgDir 0 and 1) has exactly one row left to show, which is why both
        // counts below are 1.
        Exec(QStringLiteral("INSERT INTO IncDocs (FlgDir, iYear, NumReg, Place, iFamily, iName) VALUES"
                            " (0, 2026, 1, 2, 'Исходящая', 'Справка'), (1, 2026, 2, 2, 'Входящая', 'Справка'),"
                            " (0, 2026, 3, 1, 'Другое', 'Место')"));
    }
    void TearDown() override { IncStartTest::TearDown(); }
};

TEST_F(CertMenuTest, outgoing_and_incoming_open_their_lists_of_the_current_place_once_each)
{
    // Has to be written before Open(), because the start takes the current place from here and the
    // expected rows belong to place 2.
    ini_->WriteInteger(QStringLiteral("ПараметрыПользователя"), QStringLiteral("РасчетноеМесто"), 2);
    {
        // The block ends the driver's life as soon as the start is over, so it does not answer
        // windows opened later from the menu.
        ModalDriver user([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); });
        ASSERT_TRUE(Open());
    }
    form_->resize(1000, 600);
    form_->show();
    QApplication::processEvents();
    QAction* out = form_->Item(QStringLiteral("nDocsOut"));
    ASSERT_TRUE(out->isEnabled());
    out->trigger();
    QApplication::processEvents();
    // The second trigger has to find the list opened by the first one; the count of 1 below fails
    // if it builds another.
    out->trigger();
    QApplication::processEvents();
    QList<davoruz::TGridDocs*> lists = form_->findChildren<davoruz::TGridDocs*>();
    ASSERT_EQ(lists.size(), 1) << "the open list is brought forward";
    EXPECT_EQ(lists.first()->windowTitle(), QStringLiteral("Справки о доходах - исходящие"));
    EXPECT_EQ(lists.first()->Grid()->model()->rowCount(), 1);
    Shot(*form_, QStringLiteral("incmain-docs"));
    form_->Item(QStringLiteral("nDocsIn"))->trigger();
    QApplication::processEvents();
    lists = form_->findChildren<davoruz::TGridDocs*>();
    ASSERT_EQ(lists.size(), 2);
    EXPECT_EQ(lists.last()->windowTitle(), QStringLiteral("Справки о доходах - входящие"));
    EXPECT_EQ(lists.last()->AllKeys().size(), 1);
    // The tax item belongs to outgoing certificates, so the incoming list hides it.
    EXPECT_FALSE(lists.last()->MenuItem(QStringLiteral("nTaxEqual"))->isVisible());
}

// "НДФЛ_6" opens the quarterly return's monthly list of the current year,
// once.
TEST_F(CertMenuTest, the_return_item_opens_its_monthly_list_once)
{
    {
        ModalDriver user([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); });
        ASSERT_TRUE(Open());
    }
    IncRights().EsnRptLevel = 2;
    QAction* item = form_->Item(QStringLiteral("nNdfl6"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    QApplication::processEvents();
    item->trigger();
    QApplication::processEvents();
    // The lists are searched by type below form_, so this count also proves that the list is a
    // child of the main window.
    const QList<davoruz::TGridNdfl6*> lists = form_->findChildren<davoruz::TGridNdfl6*>();
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists.first()->windowTitle(), QStringLiteral("НДФЛ 6 (по месяцам)"));
    EXPECT_EQ(lists.first()->YearSpinEdit()->value(), IncMainParams().Year);
}

} // namespace
