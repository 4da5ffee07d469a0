#include "davoruz/certs/gui/certcommands.h"
#include "davoruz/certs/gui/griddocs.h"
#include "davoruz/xml/incprotocol.h"
#include "libmain/comp/lwdbgrid.h"
#include "tests/davoruz/core/gui/incstart.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/shots.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

// The clerk of the income place "Доходы школ" (place 2) opens the
// certificates from the main window's menu.
class CertMenuTest : public IncStartTest {
protected:
    void SetUp() override
    {
        IncStartTest::SetUp();
        RegisterCertCommands();
        Exec(QStringLiteral("INSERT INTO IncDocs (FlgDir, iYear, NumReg, Place, iFamily, iName) VALUES"
                            " (0, 2026, 1, 2, 'Исходящая', 'Справка'), (1, 2026, 2, 2, 'Входящая', 'Справка'),"
                            " (0, 2026, 3, 1, 'Другое', 'Место')"));
    }
    void TearDown() override
    {
        davoruz::UnregisterIncCommand(QStringLiteral("nDocsOut"));
        davoruz::UnregisterIncCommand(QStringLiteral("nDocsIn"));
        SetProtocolWindow(nullptr);
        IncStartTest::TearDown();
    }
};

TEST_F(CertMenuTest, outgoing_and_incoming_open_their_lists_of_the_current_place_once_each)
{
    ini_->WriteInteger(QStringLiteral("ПараметрыПользователя"), QStringLiteral("РасчетноеМесто"), 2);
    {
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
    EXPECT_FALSE(lists.last()->MenuItem(QStringLiteral("nTaxEqual"))->isVisible());
}

} // namespace
