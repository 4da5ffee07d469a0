/*
 * Plays a clerk's mouse and keyboard in the list of payroll codes and in the card behind its
 * buttons, then compares the windows with the rows of IncDocSet. Open must come first, since the
 * other steps work on list_. Click starts a button whose modal card is played by a ModalDriver, so
 * the driver has to exist before the click. The driver's lambda stores what it saw in locals of
 * the test, which are checked once the click has returned.
 */
#include "davoruz/certs/docset.h"
#include "davoruz/certs/gui/griddocsset.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/data/dataset.h"
#include "tests/davoruz/certs/docsetfixture.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

namespace {

using davoruz::TFormDocsSet;
using davoruz::TGridDocsSet;
using davoruz::TGridIncDocSetLst;

// The clerk who sets up which payroll code receives the figures of incoming
// certificates.
class DocSetWindowsTest : public DocSetDatabaseTest {
protected:
    void TearDown() override
    {
        // The window goes first, while what the base fixture set up still stands.
        list_.reset();
        DocSetDatabaseTest::TearDown();
    }
    void Open()
    {
        list_ = std::make_unique<TGridDocsSet>();
        list_->IsChild = true;
        list_->Execute();
        list_->show();
        QApplication::processEvents();
    }
    void Click(const char* button)
    {
        // A failed ASSERT leaves just this helper and the test runs on, so callers check the
        // effect of the click themselves, for example with Runs().
        QAction* action = list_->Button(QString::fromLatin1(button));
        ASSERT_NE(action, nullptr) << button;
        ASSERT_TRUE(action->isEnabled() && action->isVisible()) << button << action->isEnabled();
        QTest::mouseClick(list_->ButtonBar()->widgetForAction(action), Qt::LeftButton);
        QApplication::processEvents();
    }
    static TGridIncDocSetLst* Page(TFormDocsSet& card, int index)
    {
        // The tab is turned to before its form is asked for. The result is null where the page
        // holds no TGridIncDocSetLst, so Tick asserts the pointer first.
        card.Pages()->setCurrentIndex(index);
        QApplication::processEvents();
        return qobject_cast<TGridIncDocSetLst*>(card.ExistingPageForm(index));
    }
    // Clicks the tick of the row with the code.
    static void Tick(TGridIncDocSetLst* page, const QString& shifr)
    {
        ASSERT_NE(page, nullptr);
        QAbstractItemModel* model = page->Grid()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->data(model->index(row, 1)).toString().trimmed() == shifr) {
                // Column 0 holds the tick and column 1 the code. visualRect is in viewport
                // coordinates, hence the click on the viewport, and the row has to be in view
                // because nothing scrolls to it.
                const QRect cell = page->Grid()->visualRect(model->index(row, 0));
                QTest::mouseClick(page->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
                QApplication::processEvents();
                return;
            }
        FAIL() << "no row " << shifr.toStdString();
    }
    // The box spans the page: the click goes to its square.
    static void ClickBox(QCheckBox* box)
    {
        // QCheckBox reacts on its square and text, so a click at the centre of a wide box could
        // miss.
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
        QApplication::processEvents();
    }
    static QString Ticks(TGridIncDocSetLst* page)
    {
        QStringList ticked;
        QAbstractItemModel* model = page->Grid()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->data(model->index(row, 0), Qt::CheckStateRole).toInt() == Qt::Checked)
                ticked << model->data(model->index(row, 1)).toString().trimmed();
        return ticked.join(u' ');
    }
    QString Settings()
    {
        // Gives one NuCode/Kind/IncCode group per row, sorted so that texts can be compared. An
        // empty table makes string_agg NULL, which the first test expects to read as an empty
        // string.
        return Scalar(QStringLiteral("SELECT string_agg(NuCode || '/' || Kind || '/' || IncCode, ' '"
                                     " ORDER BY NuCode, Kind, IncCode) FROM IncDocSet"));
    }

    std::unique_ptr<TGridDocsSet> list_;
};

TEST_F(DocSetWindowsTest, a_new_code_is_chosen_once_its_ticks_are_written_at_once_and_cancel_keeps_them)
{
    Open();
    EXPECT_EQ(list_->GetDataSet()->RowCount(), 0);
    QStringList seen;
    ModalDriver clerk([&](QDialog& dialog) {
        auto* card = qobject_cast<TFormDocsSet*>(&dialog);
        ASSERT_NE(card, nullptr);
        TGridIncDocSetLst* incomes = Page(*card, 0);
        // Without a code a tick writes nothing and the totals stay unticked.
        Tick(incomes, QStringLiteral("2000"));
        Page(*card, 3);
        ClickBox(card->TotalBox(3));
        seen << QString::number(card->TotalBox(3)->isChecked()) << Settings();
        ASSERT_TRUE(card->ENuCode()->isEnabled());
        card->ENuCode()->setFocus();
        // The same tick of 2000 that wrote nothing before is repeated once the code is typed and
        // Tab has left the field.
        TypeText(card->ENuCode(), QStringLiteral("101"));
        QTest::keyClick(card->ENuCode(), Qt::Key_Tab);
        QApplication::processEvents();
        ASSERT_EQ(card->NuCode(), 101) << card->ENuCode()->text().toStdString();
        incomes = Page(*card, 0);
        Tick(incomes, QStringLiteral("2000"));
        seen << Ticks(incomes);
        EXPECT_FALSE(card->ENuCode()->isEnabled()) << "the code is locked after the first tick";
        Tick(Page(*card, 2), QStringLiteral("126"));
        Page(*card, 3);
        ClickBox(card->TotalBox(3));
        Shot(*card, "formdocsset");
        // Escape comes after the ticks, so the rows found below show that a tick is stored without
        // any confirmation.
        QTest::keyClick(card, Qt::Key_Escape);
    });
    Click("BtnAdd");
    ASSERT_EQ(clerk.Runs(), 1) << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(seen.mid(0, 2), (QStringList{QStringLiteral("0"), QString()}));
    EXPECT_EQ(seen.value(2), QStringLiteral("2000"));
    // Kind 0 comes from page 0, kind 2 from page 2, and the total box 3 is stored as kind 50 with
    // code -4. The clicks made before a code was typed left no row.
    EXPECT_EQ(Settings(), QStringLiteral("101/0/%1 101/2/%2 101/50/-4").arg(salary_).arg(child_))
        << dialogs_.MessageTexts().join(u'|').toStdString();
    ASSERT_EQ(list_->GetDataSet()->RowCount(), 1);
    EXPECT_EQ(list_->Grid()->model()->data(list_->Grid()->model()->index(0, 1)).toString(), QStringLiteral("Оклад"));
    Shot(*list_, "griddocsset");
}

TEST_F(DocSetWindowsTest, a_card_sees_what_another_clerk_ticked_and_delete_removes_every_kind)
{
    Setting(101, salary_, kDocSetIncome);
    Setting(101, kDocSetBasicInc, kDocSetTotal);
    Setting(205, child_, kDocSetStdDeduction);
    Open();
    // Three settings make two rows, because the list has one row per payroll code.
    ASSERT_EQ(list_->GetDataSet()->RowCount(), 2);
    QString ticks;
    bool firstTotal = false;
    ModalDriver clerk([&](QDialog& dialog) {
        auto* card = qobject_cast<TFormDocsSet*>(&dialog);
        ASSERT_NE(card, nullptr);
        EXPECT_FALSE(card->ENuCode()->isEnabled());
        firstTotal = card->TotalBox(0)->isChecked();
        TGridIncDocSetLst* incomes = Page(*card, 0);
        // Another clerk ticks 2760 while this card is open; this clerk's
        // tick of 2000 (an untick) shows both.
        Exec(QStringLiteral("INSERT INTO IncDocSet (NuCode, IncCode, Kind) VALUES (101, %1, 0)").arg(aid_));
        // 2000 was ticked by the setting above, so this click removes it, and 2760 can be seen
        // only if the grid rereads the table.
        Tick(incomes, QStringLiteral("2000"));
        ticks = Ticks(incomes);
        dialog.reject();
    });
    Click("BtnChange");
    EXPECT_TRUE(firstTotal);
    EXPECT_EQ(ticks, QStringLiteral("2760"));
    // F2 confirms the question. By now 101 has an income and a total left, two kinds that have to
    // go together, while 205 stays.
    clerk.SetDrive([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_F2); });
    Click("BtnDelete");
    EXPECT_EQ(Settings(), QStringLiteral("205/2/%1").arg(child_));
}

} // namespace
