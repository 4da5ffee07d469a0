/*
 * Checks the database information window against two live sessions, A and B, and against the
 * registry of reference numbers. The fixture prepares B and the registry entries first and only
 * then builds the window over A, so the window finds them from the start. The tests switch pages,
 * databases and filter buttons, then read the result from widgets found by object name or from the
 * window's tables. The last test goes through ShowDbSpy instead, with a modal runner of its own.
 */
#include "libmain/sqlexec/gui/formdbspy.h"

#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/refs/refreglist.h"
#include "libmain/settings/lwinifile.h"
#include "tests/libmain/db/twoconnections.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Zero-based tab indexes in PageControl1; they have to follow the order of the pages in the
// window.
constexpr int kParams = 1;
constexpr int kRefReg = 2;

// The information window over sessions A and B; B connects with a password
// (the test server trusts the local user, so any password opens it).
class DbSpyWindow : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        ASSERT_TRUE(dir.isValid());
        userSettings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("u.usr")));
        SetUserSettings(userSettings.get());
        // B is closed while its parameters and password change, and the new values are used by the
        // Open below.
        b->Close();
        PgParams p = db.Params();
        p[QStringLiteral("application_name")] = QStringLiteral("spy-b");
        // The two passwords differ but share the word "secret", so one search of the page catches
        // a leak of either.
        p[QStringLiteral("password")] = QStringLiteral("alias-secret");
        b->SetConnectParams(p);
        b->SetPassword(QStringLiteral("login-secret"));
        b->Open();
        RefRegList().Register(9901, QStringLiteral("SpyWithClass"), QStringLiteral("С классом"));
        // The function yields null, yet having one set is enough for the entry to be listed as
        // having a class.
        RefRegList().SetRefClass([](TRefListClass*, const QString&, const QString&) { return nullptr; }, 9901);
        RefRegList().Register(9902, QStringLiteral("SpyNoClass"), QStringLiteral("Без класса"));
        window = std::make_unique<TFormDbSpy>();
        window->SetDatabase(a.get());
        window->OpenWith(4, nullptr);
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The window goes before the registry entries and the user settings it was built over.
        window.reset();
        // The registry is reached through a global function and outlives the test, so the numbers
        // are given back for the next SetUp.
        RefRegList().Unregister(9901);
        RefRegList().Unregister(9902);
        SetUserSettings(nullptr);
        TwoConnections::TearDown();
    }
    QString Params() const { return window->findChild<QPlainTextEdit*>(QStringLiteral("EParams"))->toPlainText(); }
    QTabWidget* Pages() const { return window->findChild<QTabWidget*>(QStringLiteral("PageControl1")); }
    // Reads the table afresh on each call, one element for each row in order, so an index in the
    // list is also a row number in MRefReg.
    QStringList RegIds()
    {
        QStringList ids;
        TMTable& t = window->MRefReg();
        for (int r = 0; r < t.RowCount(); ++r)
            ids << t.RowValue(r, 2).toString();
        return ids;
    }

    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> userSettings;
    std::unique_ptr<TFormDbSpy> window;
};

} // namespace

TEST_F(DbSpyWindow, shows_the_connection_facts_and_the_session_rows)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Database Info"));
    EXPECT_EQ(window->BtnCancel()->text(), QStringLiteral("Выход"));
    EXPECT_EQ(window->findChild<QComboBox*>(QStringLiteral("EDatabase"))->currentText(), QStringLiteral("A"));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("EConnected"))->text(), QStringLiteral("Да"));
    const QString server = window->findChild<QLabel*>(QStringLiteral("EServer"))->text();
    // The prefix accepts two-digit major versions from 10 to 19, such as "PostgreSQL 16". The
    // check after it makes sure the platform part, which version() adds after " on ", is cut off.
    EXPECT_TRUE(server.startsWith(QStringLiteral("PostgreSQL 1"))) << server.toStdString();
    EXPECT_FALSE(server.contains(QStringLiteral(" on "))) << server.toStdString();
    // In this table column 1 holds the key, column 2 the Russian caption and column 3 the value.
    // The row count is asserted first because the checks below address rows by fixed position.
    TMTable& facts = window->MLwDatabase();
    ASSERT_GE(facts.RowCount(), 20);
    EXPECT_EQ(facts.RowValue(0, 2).toString(), QStringLiteral("Алиас"));
    EXPECT_EQ(facts.RowValue(1, 2).toString(), QStringLiteral("Сервер"));
    EXPECT_TRUE(facts.RowValue(1, 3).toString().isEmpty());
    EXPECT_EQ(facts.RowValue(4, 1).toString(), QStringLiteral("DbName"));
    EXPECT_EQ(facts.RowValue(4, 3).toString(), db.Name());
    EXPECT_EQ(facts.RowValue(6, 3).toString(), a->LoginName());
}

TEST_F(DbSpyWindow, the_params_page_never_shows_a_password_and_follows_the_database_chosen)
{
    Pages()->setCurrentIndex(kParams);
    const QString first = Params();
    // Shows that the page starts with A, so finding spy-b later proves that it followed the
    // choice.
    EXPECT_FALSE(first.contains(QStringLiteral("spy-b")));
    auto* chooser = window->findChild<QComboBox*>(QStringLiteral("EDatabase"));
    chooser->setCurrentIndex(chooser->findText(QStringLiteral("B")));
    // Setting the index from code does not emit the combo box's activated signal, which is kept
    // for the user's choices; the direct call runs the handler in any case.
    window->EDatabaseChange();
    const QString second = Params();
    EXPECT_TRUE(second.contains(QStringLiteral("application_name=spy-b")));
    // Compares whole lines: "password=" must stand with nothing after it, while a plain substring
    // search would also accept "password=x".
    EXPECT_TRUE(second.split(u'\n').contains(QStringLiteral("password=")));
    EXPECT_FALSE(second.contains(QStringLiteral("secret")));
}

TEST_F(DbSpyWindow, the_registry_page_lists_numbers_with_and_without_a_class_as_the_buttons_say)
{
    Pages()->setCurrentIndex(kRefReg);
    QApplication::processEvents();
    auto* reg = window->findChild<TGridRefReg_*>();
    ASSERT_NE(reg, nullptr);
    EXPECT_TRUE(RegIds().contains(QStringLiteral("SpyWithClass")));
    EXPECT_FALSE(RegIds().contains(QStringLiteral("SpyNoClass")));
    // The two buttons are independent toggles, with "present" on and "absent" off at the start.
    // This click turns the first off, so nothing is left; the next shows only entries without a
    // class, and the last brings back the full registry.
    reg->BtnPresent()->trigger();
    EXPECT_TRUE(RegIds().isEmpty());
    reg->BtnAbsent()->trigger();
    EXPECT_EQ(RegIds().contains(QStringLiteral("SpyNoClass")), true);
    EXPECT_FALSE(RegIds().contains(QStringLiteral("SpyWithClass")));
    const int row = RegIds().indexOf(QStringLiteral("SpyNoClass"));
    EXPECT_EQ(window->MRefReg().RowValue(row, 3).toString(), QStringLiteral("nil"));
    reg->BtnPresent()->trigger();
    EXPECT_EQ(RegIds().size(), RefRegList().Count());
    // Sorted by number.
    EXPECT_LT(RegIds().indexOf(QStringLiteral("SpyWithClass")), RegIds().indexOf(QStringLiteral("SpyNoClass")));
}

TEST_F(DbSpyWindow, escape_closes_the_window)
{
    // The window is only hidden; the fixture still owns it and destroys it in TearDown.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(DbSpyWindow, only_one_window_opens_at_a_time)
{
    int runs = 0;
    // Stands in for the modal loop, so its body runs while ShowDbSpy is still busy with A. Were
    // the inner call for B not refused, it would enter this runner again and runs would pass 1.
    // The fixture's own window, made without ShowDbSpy, does not count as open.
    const TModalRunner previous = SetModalRunner([&](QDialog& d) {
        ++runs;
        EXPECT_TRUE(DbSpyOpen());
        ShowDbSpy(b.get()); // refused while one is open
        EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("EDatabase"))->currentText(), QStringLiteral("A"));
        return 0;
    });
    ShowDbSpy(a.get());
    // Put back before the function ends, because the lambda refers to the local counter.
    SetModalRunner(previous);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(DbSpyOpen());
}
