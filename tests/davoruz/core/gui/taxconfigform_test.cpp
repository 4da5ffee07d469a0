/*
 * Checks the window that changes a payroll code, and the books opened from the main window's
 * menus. Both fixtures start the main window first, answering the dialog that appears during Open
 * with Return. The tax tests then let a driver type a code while EditTaxCode runs, and compare
 * what the window showed with the code handed back. The book tests trigger menu actions and look
 * for the resulting lists among the application's top-level windows, since the lists are not modal
 * and no call returns them.
 */
#include "davoruz/core/gui/taxconfigform.h"

#include "davoruz/core/inccatalogue.h"
#include "libmain/books/commonbooks.h"
#include "libmain/books/gui/sbdwindows.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/forms/formdataset.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/gridspr.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/refs/refclass.h"
#include "libmain/refs/reflist.h"
#include "tests/davoruz/core/gui/incstart.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

// The main window started on the payroll place, with two payroll codes.
class TaxConfigTest : public IncStartTest {
protected:
    void SetUp() override
    {
        IncStartTest::SetUp();
        // The names differ, so the label beside the code shows which of the two codes the form has
        // looked up.
        Exec(QStringLiteral("INSERT INTO ZpNu (Code, NuType, Name) VALUES (300, 2, 'НДФЛ'), (301, 2, 'НДФЛ 35%')"));
        ModalDriver choice([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); });
        ASSERT_TRUE(Open());
    }
    // Plays the clerk of "Настройка налогов": reads what the window shows,
    // types the code into "Код Н/У", leaves it and closes with the key.
    std::unique_ptr<ModalDriver> TypeCode(const QString& code, Qt::Key close)
    {
        // The lambda copies code and close because it runs after TypeCode has returned, when its
        // parameters are gone. The driver is returned by pointer so that the caller keeps it alive
        // during the modal call.
        return std::make_unique<ModalDriver>([this, code, close](QDialog& dialog) {
            auto& form = static_cast<TFormTaxConfigRec&>(dialog);
            title_ = form.windowTitle();
            box_ = form.GbTax()->title();
            nameBefore_ = form.LNUName()->text();
            form.ENU()->setFocus();
            // Selecting the old text makes the typed digits replace it: 301 instead of digits
            // added to 300.
            form.ENU()->selectAll();
            TypeText(form.ENU(), code);
            // Tab moves the focus out of the field, and the name is read only after that, when the
            // typed code has been looked up.
            QTest::keyClick(form.ENU(), Qt::Key_Tab);
            nameAfter_ = form.LNUName()->text();
            Shot(form, "taxconfigform");
            QTest::keyClick(&form, close);
        });
    }
    QString title_, box_, nameBefore_, nameAfter_;
};

TEST_F(TaxConfigTest, the_clerk_chooses_another_payroll_code_and_the_catalogue_keeps_it)
{
    TIncType* figures = IncCatalogue()->List(kIncKindTaxFigure);
    const TIncTypeItem* tax = figures->FindItem(kKeyBasicTax);
    ASSERT_NE(tax, nullptr);
    const int incKey = tax->IncKey;
    // Puts a known code into the catalogue first, so the 301 found at the end can only come from
    // the second SaveCode.
    ASSERT_TRUE(figures->SaveCode(incKey, 300));
    int code = 300;
    auto clerk = TypeCode(QStringLiteral("301"), Qt::Key_F2);
    // The code goes in as 300 and comes back as 301 through the same variable; the catalogue is
    // updated by the separate SaveCode below.
    ASSERT_TRUE(EditTaxCode(code, QStringLiteral("Налог исчисленный"), QStringLiteral("Настройка налогов"), kOpChange));
    EXPECT_EQ(clerk->Runs(), 1);
    EXPECT_EQ(title_, QStringLiteral("Настройка налогов"));
    // The form puts a space on each side of the caption in the box title.
    EXPECT_EQ(box_, QStringLiteral(" Налог исчисленный "));
    EXPECT_EQ(nameBefore_, QStringLiteral("НДФЛ"));
    EXPECT_EQ(nameAfter_, QStringLiteral("НДФЛ 35%"));
    EXPECT_EQ(code, 301);
    ASSERT_TRUE(figures->SaveCode(incKey, code));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Code FROM IncTypes WHERE IncKey=%1").arg(incKey)), QStringLiteral("301"));
    // The item is looked up afresh, which checks the list in memory as well as the table row.
    EXPECT_EQ(figures->FindItem(kKeyBasicTax)->Code, 301);
}

TEST_F(TaxConfigTest, a_cancelled_window_leaves_the_code_as_it_was)
{
    int code = 300;
    auto clerk = TypeCode(QStringLiteral("301"), Qt::Key_Escape);
    EXPECT_FALSE(
        EditTaxCode(code, QStringLiteral("Налог исчисленный"), QStringLiteral("Настройка налогов"), kOpChange));
    // 301 was typed and the field was left before Escape, yet the caller's variable must still
    // hold 300.
    EXPECT_EQ(code, 300);
}

// The main window of the program with its books.
class PayrollBooksTest : public IncStartTest {
protected:
    void SetUp() override
    {
        IncStartTest::SetUp();
        ModalDriver choice([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); });
        ASSERT_TRUE(Open());
    }
};

TEST_F(PayrollBooksTest, persons_and_employees_open_from_the_menu_only_for_viewing_and_keep_their_access)
{
    for (int number : {2, 3}) {
        TCustomRef* book = RefByNumber(number);
        ASSERT_NE(book, nullptr) << number;
        const int access = book->GetAccess();
        // The book must start with more than view access, or the lowering checked below would
        // prove nothing.
        ASSERT_GT(access, int(TCustomRef::kAccessView)) << number;
        QAction* item = form_->FindRefItem(number);
        ASSERT_NE(item, nullptr) << number;
        item->trigger();
        // The list stays open beside the main window, view-only while it is open.
        TFormDataSet* list = nullptr;
        // Matching on the book as well as the window class keeps a list of another book from being
        // taken for this one.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* l = qobject_cast<TGridSpr*>(w); l && l->GetRef() == book && l->isVisible())
                list = l;
        ASSERT_NE(list, nullptr) << number;
        Shot(*list, number == 2 ? "incbook2" : "incbook3");
        EXPECT_FALSE(list->Rights().test(kOpAdd)) << number;
        EXPECT_FALSE(list->Rights().test(kOpChange)) << number;
        EXPECT_TRUE(list->Rights().test(kOpView)) << number;
        EXPECT_LE(book->GetAccess(), int(TCustomRef::kAccessView)) << number;
        // AllowedMode changes its argument: a request to change is granted, but comes back lowered
        // to viewing.
        int mode = kOpChange;
        EXPECT_TRUE(book->AllowedMode(mode));
        EXPECT_EQ(mode, kOpView) << "a change asked meanwhile opens the card for viewing";
        // Opened again from the menu while open: still view-only.
        item->trigger();
        EXPECT_LE(book->GetAccess(), int(TCustomRef::kAccessView)) << number;
        list->close();
        // Lets events left pending by the close run before the access is read again.
        QApplication::processEvents();
        EXPECT_EQ(book->GetAccess(), access) << number;
    }
}

TEST_F(PayrollBooksTest, every_book_of_the_books_menu_opens_its_list)
{
    QStringList opened, closed;
    QList<QAction*> items;
    // Flattens the menu by one level: an entry with a submenu is replaced by the submenu's own
    // actions.
    for (QAction* action : form_->RefMenu()->actions()) {
        if (action->menu())
            items << action->menu()->actions();
        else
            items << action;
    }
    for (QAction* item : items) {
        if (item->isSeparator() || !item->isVisible())
            continue;
        // The ampersand marks the keyboard shortcut and would spoil the comparison with the plain
        // captions below.
        const QString caption = item->text().remove(u'&');
        ASSERT_TRUE(item->isEnabled()) << caption.toStdString();
        item->trigger();
        QApplication::processEvents();
        bool found = false;
        // Each list found is closed at once, so the next menu item cannot pass because of a window
        // left over from this one.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* list = qobject_cast<TFormDataSet*>(w); list && list->isVisible()) {
                found = true;
                list->close();
            }
        QApplication::processEvents();
        (found ? opened : closed) << caption;
    }
    // Captions are gathered over the whole menu, so a failure names each book that showed no list,
    // not just the first.
    EXPECT_TRUE(closed.isEmpty()) << closed.join(u',').toStdString();
    EXPECT_TRUE(opened.contains(QStringLiteral("Виды доходов")));
    EXPECT_TRUE(opened.contains(QStringLiteral("Виды вычетов")));
}

} // namespace
