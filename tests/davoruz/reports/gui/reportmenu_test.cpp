/*
 * Triggers two items of the main window's reports menu and checks the window each one brings up.
 * SetUp opens the main window and then sets the report right. OpensOnce does the rest for one list
 * class: it compares the item's text, triggers it, and counts the windows of that class below the
 * form before and after a second trigger.
 */
#include "davoruz/reports/gui/pfrrptmonth.h"
#include "davoruz/reports/gui/rsvrptgui.h"
#include "tests/davoruz/core/gui/incstart.h"
#include "tests/libmain/forms/modaldriver.h"

#include <QAction>
#include <QTest>

namespace {

// The main window of a clerk allowed to view the monthly reports.
class ReportMenuTest : public IncStartTest {
protected:
    void SetUp() override
    {
        IncStartTest::SetUp();
        // The driver is local to SetUp, so it presses Return in the dialogs that come up while
        // Open() runs and is gone before the test body starts.
        ModalDriver choice([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); });
        ASSERT_TRUE(Open());
        IncRights().EsnRptLevel = 1;
    }
    template <class T>
    void OpensOnce(const char* name, const QString& item, const QString& caption)
    {
        QAction* action = form_->Item(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->text(), item);
        action->trigger();
        QApplication::processEvents();
        // findChildren searches the whole tree below the form, hidden windows included, so a
        // duplicate left invisible would still be counted.
        const QList<T*> lists = form_->findChildren<T*>();
        ASSERT_EQ(lists.size(), 1) << name;
        EXPECT_TRUE(lists.front()->isVisible());
        EXPECT_EQ(lists.front()->windowTitle(), caption);
        action->trigger();
        QApplication::processEvents();
        EXPECT_EQ(form_->findChildren<T*>().size(), 1) << "a second choice brings the open list forward";
    }
};

TEST_F(ReportMenuTest, the_reports_menu_opens_each_monthly_report_list_once)
{
    OpensOnce<TGridPfrRptMonth>("nPfrRptByMonth", QStringLiteral("Расчет с ПФР по месяцам до 2013 г"),
                                QStringLiteral("Расчеты платежей по ПФР (по месяцам)"));
    OpensOnce<TGridRsvRptMonth>("nRsvRptByMonth", QStringLiteral("Расчет РСВ по месяцам с 2014 г"),
                                QStringLiteral("Расчеты платежей по ПФР для 2014 г (по месяцам)"));
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty()) << dialogs_.MessageTexts().join(u'|').toStdString();
}

} // namespace
