/*
 * Drives the main window as a clerk does, by triggering its menu items, and checks which windows
 * open. Dialogs are modal, so a ModalDriver must exist before the call that opens one; its
 * callback answers the dialog while that call is still waiting.
 */
#include "davoruz/cards/gui/formperiod.h"
#include "davoruz/core/incrights.h"
#include "davoruz/reports/gui/esnrptwindows.h"
#include "tests/davoruz/core/gui/incstart.h"
#include "tests/libmain/forms/modaldriver.h"

#include <QApplication>
#include <QTest>

namespace {

// The clerk opens the unified social tax reports from the main window.
class EsnMenuTest : public IncStartTest {};

TEST_F(EsnMenuTest, the_monthly_item_opens_its_list_once_and_the_quarterly_item_asks_the_period)
{
    {
        ModalDriver user([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); });
        ASSERT_TRUE(Open());
    }
    form_->show();
    QApplication::processEvents();
    QAction* months = form_->Item(QStringLiteral("nEsnRptByMonth"));
    ASSERT_TRUE(months->isEnabled());
    months->trigger();
    // The second trigger must find the window the first one opened, or there would be two lists
    // below.
    months->trigger();
    QApplication::processEvents();
    const QList<davoruz::TGridEsnRptMonth*> lists = form_->findChildren<davoruz::TGridEsnRptMonth*>();
    ASSERT_EQ(lists.size(), 1) << "the open list is brought forward";
    EXPECT_EQ(lists.first()->windowTitle(), QStringLiteral("Расчеты авансовых платежей по ЕСН (по месяцам)"));

    QStringList seen;
    ModalDriver clerk([&](QDialog& dialog) {
        seen << QString::fromLatin1(dialog.metaObject()->className());
        if (auto* quarter = qobject_cast<davoruz::TFormEsnRptQuarter*>(&dialog))
            seen << quarter->windowTitle();
        // Enter accepts the period so that the quarterly form follows; Escape closes that form,
        // which lets the trigger below return.
        QTest::keyClick(&dialog, qobject_cast<TPeriodForm*>(&dialog) ? Qt::Key_Return : Qt::Key_Escape);
    });
    form_->Item(QStringLiteral("nEsnRptByQuarter"))->trigger();
    QApplication::processEvents();
    ASSERT_EQ(seen.size(), 3) << seen.join(u'|').toStdString();
    EXPECT_EQ(seen.at(0), QStringLiteral("TPeriodForm"));
    EXPECT_EQ(seen.at(1), QStringLiteral("davoruz::TFormEsnRptQuarter"));
    EXPECT_TRUE(seen.at(2).startsWith(QStringLiteral("Расчет авансовых платежей по ЕСН "))) << seen.at(2).toStdString();
}

} // namespace
