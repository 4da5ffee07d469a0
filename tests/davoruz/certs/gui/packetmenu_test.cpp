/*
 * Drives the packets item of the main window's menu from click to list. The setup stores
 * certificates of two places and with both values of FlgDir; the test opens the form with place 2
 * as the current one and picks the item twice. The form must then own a single list, set to the
 * year of the main parameters and holding one row.
 */
#include "davoruz/certs/gui/griddocpac.h"
#include "davoruz/core/incrights.h"
#include "libmain/util/protocol.h"
#include "tests/davoruz/core/gui/incstart.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/listclicks.h"

#include <QApplication>
#include <QSpinBox>
#include <QTest>

namespace {

// The clerk of the income place "Доходы школ" (place 2) opens the packets
// from the main window's menu.
class PacketMenuTest : public IncStartTest {
protected:
    void SetUp() override
    {
        IncStartTest::SetUp();
        // Only packet 3 qualifies, with two certificates: packet 4 lies in place 1 and packet 5
        // has FlgDir 1.
        Exec(QStringLiteral("INSERT INTO IncDocs (FlgDir, iYear, NumReg, Place, Packet, BasicInc) VALUES"
                            " (0, 2026, 1, 2, 3, 10), (0, 2026, 2, 2, 3, 20), (0, 2026, 3, 1, 4, 30),"
                            " (1, 2026, 4, 2, 5, 40)"));
    }
    void TearDown() override { IncStartTest::TearDown(); }
};

TEST_F(PacketMenuTest, the_packets_item_opens_the_outgoing_packets_of_the_current_place_once)
{
    ini_->WriteInteger(QStringLiteral("ПараметрыПользователя"), QStringLiteral("РасчетноеМесто"), 2);
    {
        // The driver must exist before Open() runs, because it answers the dialog raised inside
        // that call.
        ModalDriver user([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); });
        ASSERT_TRUE(Open());
    }
    IncRights().DocsLevel = 3;
    QAction* item = form_->Item(QStringLiteral("nPackets"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    // Events run between the clicks so that the second one meets a list already built.
    QApplication::processEvents();
    item->trigger();
    QApplication::processEvents();
    const QList<davoruz::TGridDocPac*> lists = form_->findChildren<davoruz::TGridDocPac*>();
    ASSERT_EQ(lists.size(), 1) << "the open list is brought forward";
    EXPECT_EQ(lists.first()->windowTitle(), QStringLiteral("Список пакетов"));
    EXPECT_EQ(lists.first()->YearEdit()->value(), IncMainParams().Year);
    const QStringList rows = ListRowTexts(*lists.first());
    ASSERT_EQ(rows.size(), 1) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows.first().startsWith(QStringLiteral("|3|0|2|"))) << rows.first().toStdString();
}

} // namespace
