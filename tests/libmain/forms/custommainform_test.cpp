/*
 * Runs the program's main window through its life: starting the workstation against a test
 * database, keeping child windows and reference lists, remembering its place, and closing. A test
 * sets a workstation as current, gives it the connection parameters and calls StartArm; close then
 * saves settings, ends the workstation and may be refused by the user or by a child window. Much
 * of this goes through global settings, hooks and registries, so they are put back afterwards,
 * often because they point at a test's local objects. Dialogs are recorded and answered in
 * advance, which lets the checks count what the user was told.
 */
#include "libmain/forms/custommainform.h"

#include "libmain/arm/armsection.h"
#include "libmain/arm/customarm.h"
#include "libmain/comp/lwskin.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/forms/lwapplication.h"
#include "libmain/forms/lwformlist.h"
#include "libmain/messages/messection.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/gridspr.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"
#include "libmain/refs/sprref.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/update/ftpupdate.h"
#include "libmain/update/versioncheck.h"
#include "platform/exception.h"
#include "tests/libmain/forms/testwindows.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testrole.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Gives each test its own database and recorded dialogs, and clears the program-wide state in
// TearDown. db is declared first and so is destroyed after the other members.
class MainFormTest : public ::testing::Test {
protected:
    TestDatabase db;
    RecordingDialogs dialogs;
    ScopedDialogs scope{dialogs};
    void SetUp() override
    {
        // The server evaluates user_name() itself, so the row fits whatever login the test
        // database uses.
        db.Connection().Exec(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName) VALUES (1, user_name())"));
        // The same id appears in the LwProgramLog and LwVersionLog rows that the tests count or
        // insert.
        ProgramId() = QStringLiteral("wgbk");
        VersionCheckOn() = true;
        InstallArmWindows();
    }
    void TearDown() override
    {
        ProgramId().clear();
        VersionCheckOn() = false;
        SetMainCaptionHook(nullptr);
        // Tests put lambdas here that refer to their own locals; a default object drops them
        // before the next test could call one.
        ArmServices() = TArmServices();
        FreeCurDatabase();
    }
};

TEST_F(MainFormTest, starts_the_workstation_once_and_finishes_it_on_close)
{
    TCustomArm arm({QStringLiteral("wagebook")});
    arm.SetCurrent();
    arm.GetDatabase()->SetConnectParams(db.Params());
    MainFormCaption() = QStringLiteral("Wagebook");
    TCustomMainForm form;
    form.show();
    ASSERT_TRUE(form.StartArm());
    EXPECT_TRUE(arm.Started);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Wagebook"));
    EXPECT_TRUE(form.StartArm()); // once only
    // A start adds a row to the program log, so a count of 1 after two calls shows that the second
    // one returned true without starting again.
    EXPECT_EQ(db.Connection()
                  .Exec(QStringLiteral("SELECT count(*) FROM LwProgramLog WHERE ProgID = 'wgbk'"))
                  .ValueAt(0, 0)
                  .toInt(),
              1);
    form.close();
    EXPECT_FALSE(arm.Started);
}

TEST_F(MainFormTest, a_program_with_skins_puts_on_the_users_skin_when_it_starts)
{
    QTemporaryDir dir;
    const QString sheet = QStringLiteral("QMainWindow { background: rgb(1, 2, 3); }");
    QFile qss(dir.filePath(QStringLiteral("blue.qss")));
    ASSERT_TRUE(qss.open(QIODevice::WriteOnly));
    qss.write(sheet.toUtf8());
    // Closed at once so that the text is on disk before the program reads the sheet.
    qss.close();
    TLwIniFile user(dir.filePath(QStringLiteral("prog.usr")));
    user.WriteString(QStringLiteral("Skin"), QStringLiteral("FileName"), qss.fileName());
    SetUserSettings(&user);
    // Taken before skins are enabled, as the value the application must return to.
    const QString before = qApp->styleSheet();
    SetSkinsEnabled(true);
    {
        TCustomArm arm({QStringLiteral("wagebook")});
        arm.SetCurrent();
        arm.GetDatabase()->SetConnectParams(db.Params());
        TCustomMainForm form;
        form.show();
        // Checked with EXPECT rather than ASSERT: leaving the test here would skip the lines below
        // that switch skins off and let go of the local settings file.
        const bool started = form.StartArm();
        EXPECT_TRUE(started);
        EXPECT_EQ(qApp->styleSheet(), sheet);
        form.close();
    }
    SetSkinsEnabled(false);
    SetUserSettings(nullptr);
    EXPECT_EQ(qApp->styleSheet(), before) << "the skin goes with the main window";
}

TEST_F(MainFormTest, a_program_below_the_mandatory_minimum_does_not_start)
{
    db.Connection().Exec(QStringLiteral("INSERT INTO LwVersionLog (ProgID, MajorVersion, MinorVersion, Release, Build, "
                                        "CheckP) VALUES ('wgbk', 99, 0, 0, 0, 1)"));
    TCustomArm arm({QStringLiteral("wagebook")});
    arm.SetCurrent();
    arm.GetDatabase()->SetConnectParams(db.Params());
    TCustomMainForm form;
    EXPECT_FALSE(form.StartArm());
    EXPECT_FALSE(arm.Started);
    ASSERT_EQ(dialogs.Calls().size(), 1);
    EXPECT_TRUE(dialogs.Calls()[0].text.startsWith(QStringLiteral("Минимальная правильная версия: 99.0 (Сборка 0.0)")));
    EXPECT_TRUE(dialogs.Calls()[0].text.endsWith(QStringLiteral("Продолжение работы невозможно")));
    // The refusal has to come before the start is logged, so the log stays empty.
    EXPECT_EQ(db.Connection().Exec(QStringLiteral("SELECT count(*) FROM LwProgramLog")).ValueAt(0, 0).toInt(), 0);
}

TEST(MainFormWindows, child_windows_are_found_again_listed_under_windows_and_closed_with_the_main_window)
{
    auto form = std::make_unique<TCustomMainForm>();
    form->setWindowTitle(QStringLiteral("Главное окно"));
    form->show();
    EXPECT_EQ(ApplicationMainForm(), form.get());
    QWidget* child = nullptr;
    // Returns true when it makes a window and false when it finds one. The class together with the
    // number 12 identifies it, so the same pair asked for again yields the same pointer.
    ASSERT_TRUE(form->FindOrCreateChild(FormClassOf<testwindows::TCardForm>(), child, 12));
    // The test owns the window and resets it before the main form at the end; the order of the two
    // resets should stay.
    std::unique_ptr<QWidget> owned(child);
    QWidget* again = nullptr;
    EXPECT_FALSE(form->FindOrCreateChild(FormClassOf<testwindows::TCardForm>(), again, 12));
    EXPECT_EQ(again, child);
    auto* card = static_cast<testwindows::TCardForm*>(child);
    card->setWindowTitle(QStringLiteral("Карточка"));
    card->show();

    QMenu* menu = form->WindowMenu();
    EXPECT_EQ(form->menuBar()->findChild<QMenu*>(QStringLiteral("NMNWindows")), menu);
    // popup makes Qt emit aboutToShow without blocking, and by then the open windows must be
    // listed. Hiding the menu afterwards keeps it out of the way of the close.
    menu->popup(QPoint(0, 0));
    menu->hide();
    EXPECT_EQ(menu->actions().last()->text(), QStringLiteral("&1 Карточка"));

    // One child that refuses to close must keep the main window and itself open. Once it agrees,
    // the same call closes both.
    card->Refuse = true;
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(card->isVisible());
    card->Refuse = false;
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(card->isVisible());
    owned.reset();
    form.reset();
    EXPECT_EQ(ApplicationMainForm(), nullptr);
}

TEST(MainFormSize, a_first_start_fits_the_screen_within_sensible_bounds)
{
    // The results fit nine tenths of the area, held between 640x480 and 1000x700. 1920x1040 would
    // give 1728x936 and is cut to the upper bound, 800x600 gives 720x540, and 600x400 would give
    // 540x360 and is raised to the lower bound, larger than the screen.
    EXPECT_EQ(TCustomMainForm::DefaultSize(QRect(0, 0, 1920, 1040)), QSize(1000, 700));
    EXPECT_EQ(TCustomMainForm::DefaultSize(QRect(0, 0, 800, 600)), QSize(720, 540));
    EXPECT_EQ(TCustomMainForm::DefaultSize(QRect(0, 0, 600, 400)), QSize(640, 480));
}

TEST_F(MainFormTest, the_main_window_opens_centred_at_first_and_where_the_user_left_it_later)
{
    QTemporaryDir dir;
    // One settings object serves all the runs; it is what carries the window's place from one to
    // the next.
    TLwIniFile user(dir.filePath(QStringLiteral("wagebook.usr")));
    SetUserSettings(&user);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // One run of the program: the window started, looked at, moved, closed.
    auto run = [&](const std::function<void(TCustomMainForm&)>& act) {
        TCustomArm arm({QStringLiteral("wagebook")});
        arm.SetCurrent();
        arm.GetDatabase()->SetConnectParams(db.Params());
        TCustomMainForm form;
        form.show();
        // A failed ASSERT in a lambda leaves just the lambda, so the test goes on to the next run.
        ASSERT_TRUE(form.StartArm());
        act(form);
        form.close();
        // The connection is dropped after each run, so the next one connects anew as a separately
        // started program would.
        FreeCurDatabase();
    };
    QRect placed;
    run([&](TCustomMainForm& form) {
        EXPECT_EQ(form.size(), TCustomMainForm::DefaultSize(available));
        EXPECT_EQ(form.geometry().center(), available.center());
        form.setGeometry(available.x() + 40, available.y() + 30, 700, 500);
        // Read back after the move instead of assuming the requested numbers, since the platform
        // may adjust them.
        placed = form.geometry();
    });
    run([&](TCustomMainForm& form) {
        EXPECT_EQ(form.geometry(), placed);
        // A place shrunk to nothing is not taken back.
        form.setGeometry(available.x(), available.y(), 200, 100);
    });
    // The 200x100 left by the run before is ignored and the default size is used again.
    run([&](TCustomMainForm& form) { EXPECT_EQ(form.size(), TCustomMainForm::DefaultSize(available)); });
    SetUserSettings(nullptr);
}

// A main window that offers a book with its class, a registered book
// without one, a separator and a number nobody knows.
class TBooksMainForm : public TCustomMainForm {
public:
    // The test's numbers follow those of the base class. 0 turns into the separator and 9903,
    // which is not registered, gets no item, so the menu ends up with three entries.
    void GetRefNumbers(QMenu* menu, QList<int>& numbers) override
    {
        TCustomMainForm::GetRefNumbers(menu, numbers);
        numbers << 9901 << 0 << 9902 << 9903;
    }
    void OpenRef(TCustomRef* book, int style) override
    {
        // Thrown before the base class does anything, so a failed command leaves no list window
        // behind.
        if (!failure.isEmpty())
            throw Exception(failure);
        TCustomMainForm::OpenRef(book, style);
    }
    // What opening a book throws, when not empty.
    QString failure;
};

// Starts a main window whose menu offers two registered books, one of them with two records to
// show. TearDown undoes this from the outside in: windows, workstation, registrations, then the
// base fixture.
class MainFormBooks : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        RefRegList().Register(9901, QStringLiteral("TstTax"), QStringLiteral("Тестовые налоги"));
        RefRegList().SetRefClass(RefClassOf<TSprRef>(), 9901);
        // No class is set for 9902, which is the case the refusal test depends on.
        RefRegList().Register(9902, QStringLiteral("TstNone"), QStringLiteral("Без класса"));
        db.Connection().Exec(
            QStringLiteral("INSERT INTO reference (code, type, shifr, name, del) VALUES"
                           " (1, 'TstTax', 'N1', 'Налог один', 0), (2, 'TstTax', 'N2', 'Налог два', 0)"));
        InstallRefWindows();
        arm = std::make_unique<TCustomArm>(QStringList{QStringLiteral("wagebook")});
        arm->SetCurrent();
        arm->GetDatabase()->SetConnectParams(db.Params());
        form = std::make_unique<TBooksMainForm>();
        form->show();
        ASSERT_TRUE(form->StartArm());
    }
    void TearDown() override
    {
        // A test may have left the question switched on, and the close below must not be held up
        // by it.
        GlbOptions().GlbMainAskOnExit = false;
        if (form)
            form->close();
        form.reset();
        // The lists the menu opened stay for reuse until the program ends.
        if (TLwFormList* list = GetFormList())
            list->FreeApplicationForms();
        // The workstation goes after the main window and the lists that were opened over it, and
        // the registrations are taken back once it is gone.
        arm.reset();
        RefRegList().Unregister(9901);
        RefRegList().Unregister(9902);
        // The choice of a row goes back to no window, as the process began:
        // a later test would otherwise meet a real modal list.
        SetRefSelectWindow(nullptr);
        MainFormTest::TearDown();
    }
    // Separators have no text worth comparing, so they are given as a dash to keep their place in
    // the order visible.
    QStringList MenuTexts()
    {
        QStringList texts;
        for (QAction* a : form->RefMenu()->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }
    // Finds a list by looking through the application's top-level windows. Closed lists are kept
    // for reuse, so a hidden one does not count; null means that none is showing.
    TGridSpr* OpenList()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* list = qobject_cast<TGridSpr*>(w); list && list->isVisible())
                return list;
        return nullptr;
    }

    std::unique_ptr<TCustomArm> arm;
    std::unique_ptr<TBooksMainForm> form;
};

TEST_F(MainFormBooks, the_reference_menu_offers_the_known_books_and_opens_their_lists)
{
    EXPECT_EQ(MenuTexts(),
              (QStringList{QStringLiteral("Тестовые налоги"), QStringLiteral("-"), QStringLiteral("Без класса")}));
    form->FindRefItem(9901)->trigger();
    TGridSpr* list = OpenList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Тестовые налоги"));
    EXPECT_EQ(list->GetDataSet()->RowCount(), 2);
    // The same item comes back to the same window.
    form->FindRefItem(9901)->trigger();
    // Comparing pointers proves that the window was reused, where equal titles would not.
    EXPECT_EQ(OpenList(), list);
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
}

TEST_F(MainFormBooks, a_book_without_class_or_access_is_refused_once_and_its_item_hidden)
{
    form->FindRefItem(9902)->trigger();
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Справочник с номером 9902 не найден!")});
    EXPECT_FALSE(form->FindRefItem(9902)->isVisible());

    // The right is taken from the book object that the menu command will look up. The book has a
    // class and rows, so the missing access alone causes the refusal.
    RefByNumber(9901)->Access = TCustomRef::kAccessNone;
    form->FindRefItem(9901)->trigger();
    EXPECT_EQ(dialogs.MessageTexts().last(), QStringLiteral("Нет доступа к справочнику \"Тестовые налоги\""));
    EXPECT_FALSE(form->FindRefItem(9901)->isVisible());
    EXPECT_EQ(OpenList(), nullptr);
}

// Qt's dispatch is built without unwinding: an exception that crossed it
// from a menu command skipped its clean-up (a guard of QAction::activate
// leaked). The command's own edge ends it and the user reads the message.
TEST_F(MainFormBooks, a_book_that_fails_to_open_from_the_menu_is_told_and_nothing_crosses_the_dispatch)
{
    form->failure = QStringLiteral("Сервер не отвечает");
    QAction* item = form->FindRefItem(9901);
    ASSERT_NE(item, nullptr);
    EXPECT_NO_THROW(item->trigger());
    EXPECT_TRUE(dialogs.MessageTexts().join(u'|').contains(QStringLiteral("Сервер не отвечает")))
        << dialogs.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(OpenList(), nullptr);
    // The menu works on afterwards.
    form->failure.clear();
    // Unlike a refused book, one that failed to open keeps its item usable: the same action opens
    // the list once the cause is gone.
    item->trigger();
    EXPECT_NE(OpenList(), nullptr);
}

TEST_F(MainFormBooks, closing_asks_first_only_when_the_settings_say_so)
{
    GlbOptions().GlbMainAskOnExit = true;
    dialogs.AnswerMessage(mrNo);
    EXPECT_FALSE(form->close());
    ASSERT_EQ(dialogs.Calls().size(), 1);
    EXPECT_EQ(dialogs.Calls().at(0).text, QStringLiteral("Вы хотите выйти из программы?"));
    EXPECT_EQ(dialogs.Calls().at(0).caption, QStringLiteral("Выход"));
    // Answering No must leave the workstation running, not merely the window on screen.
    EXPECT_TRUE(arm->Started);
    dialogs.AnswerMessage(mrYes);
    // The menu's exit item takes the same road as close, and with Yes the window and the
    // workstation both end.
    form->ExitItem()->trigger();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(arm->Started);
}

TEST_F(MainFormBooks, without_the_setting_the_program_closes_without_a_question)
{
    // SetUp does not touch GlbMainAskOnExit, so this test counts on the option being off, as
    // TearDown leaves it.
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(dialogs.Calls().isEmpty());
    EXPECT_FALSE(arm->Started);
}

TEST_F(MainFormBooks, the_update_item_shows_only_with_a_download_source)
{
    SetFtpUpdateSettingsSource([] { return TFtpUpdateSettings(); });
    // Emitting the signal does what opening the menu would. The item's visibility is decided at
    // that moment, so replacing the source and emitting again is enough to change it.
    emit form->HelpMenu()->aboutToShow();
    EXPECT_FALSE(form->FtpLoadItem()->isVisible());
    SetFtpUpdateSettingsSource([] {
        TFtpUpdateSettings s;
        s.UpdateFromFile = QStringLiteral("/opt/lwsuite/wagebook");
        s.FtpHost = QStringLiteral("ftp.example.org");
        return s;
    });
    emit form->HelpMenu()->aboutToShow();
    EXPECT_TRUE(form->FtpLoadItem()->isVisible());
    SetFtpUpdateSettingsSource(nullptr);
}

} // namespace

// A program's main window adds its own menus and commands.
class TProgramMainForm : public TCustomMainForm {
public:
    using TCustomMainForm::AddItem;
    using TCustomMainForm::AddMenu;
};

TEST_F(MainFormTest, what_a_menu_command_throws_ends_at_the_menu_item)
{
    TProgramMainForm form;
    QMenu* menu = form.AddMenu(nullptr, QStringLiteral("NTest"), QStringLiteral("Проба"));
    QStringList handled;
    // The handler refers to the local list, so it has to be removed before the test ends.
    TLwApplication::SetExceptionHandler([&](const std::exception& e) { handled << QString::fromUtf8(e.what()); });
    QAction* failing = form.AddItem(menu, QStringLiteral("NFails"), QStringLiteral("Ошибка"),
                                    [] { throw Exception(QStringLiteral("Команда не выполнена")); });
    // EAbort is stopped at the item like the other exception but is not passed to the handler, so
    // one text is expected in the list.
    QAction* refused = form.AddItem(menu, QStringLiteral("NRefused"), QStringLiteral("Отказ"), [] { throw EAbort(); });
    EXPECT_NO_THROW(failing->trigger());
    EXPECT_NO_THROW(refused->trigger());
    TLwApplication::SetExceptionHandler(nullptr);
    EXPECT_EQ(handled, QStringList{QStringLiteral("Команда не выполнена")}) << "a refusal has said its word already";
}

namespace {

// A section of the user's own settings, written to the program's settings
// when he changed them, as the program's sections keep theirs.
class PrinterSection : public TCustomArmSection {
public:
    // Static because the section object is made through the registry from its class; the test
    // reads the log without holding the object.
    static inline QStringList log;
    void Save() override
    {
        ProgramSettings()->WriteString(QStringLiteral("Pay"), QStringLiteral("Printer"), QStringLiteral("Новый"));
    }
    // Logged so that the test can tell that Close still ran after Save had failed.
    void Close() override { log << QStringLiteral("Close"); }
};

} // namespace

TEST_F(MainFormTest, settings_the_close_cannot_write_are_told_once_and_the_rest_of_the_close_is_done)
{
    // A separate server role is needed: rights can be taken from the clerk while the test's own
    // connection goes on reading the tables.
    TestRole clerk(db.Connection(), QStringLiteral("clerk"));
    db.Connection().ExecParams(
        QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, ShrName) VALUES (5, $1, 'clerk')"), {clerk.Name()});
    QTemporaryDir dir;
    TLwSqlIniFile ini(dir.filePath(QStringLiteral("wagebook.ini")));
    // Written before the settings have a database name. The last check finds this value in
    // LwSqlIniFile, so it gets there when the start makes the settings active.
    ini.WriteString(QStringLiteral("Pay"), QStringLiteral("Printer"), QStringLiteral("Прежний"));
    SetProgramSettings(&ini);
    // A destructor does the clean-up even if an ASSERT leaves the test early. undo is declared
    // after ini and so runs before ini is destroyed, while the global pointer to it still needs
    // clearing.
    struct Undo {
        ~Undo()
        {
            SetProgramSettings(nullptr);
            ClearArmSectionRegistry();
        }
    } undo;
    ArmServices().ActivateProgramSettings = [&](TLwDatabase& d) {
        // The settings must know their database before they are made active.
        ini.SetDatabaseName(d.DatabaseName());
        ini.SetActive(true);
    };
    ArmServices().SaveSessionSettings = [](TCustomArm&) { SaveSessionSettings(); };
    // The log is static and would still hold entries if the test were repeated in the same
    // process.
    PrinterSection::log.clear();
    // The user's own settings close before the messages' listener.
    RegisterArmSection<PrinterSection>(QStringLiteral("Pay"));
    RegisterMesSection();
    const auto count = [&](const QString& sql) { return db.Connection().Exec(sql).ValueAt(0, 0).toInt(); };
    // What the server does in its own time is waited for, to a bound no
    // loaded machine reaches.
    const auto waitFor = [](const std::function<bool()>& done) {
        const QDeadlineTimer deadline(60000);
        while (!done() && !deadline.hasExpired())
            QThread::msleep(10);
        // Asked once more after the loop, so a condition met just as the time runs out still
        // counts. The sleep handles no Qt events, so this suits things that move on without the
        // main thread's loop.
        return done();
    };
    {
        TCustomArm arm({QStringLiteral("wagebook")});
        arm.SetCurrent();
        // A copy of the parameters with the user replaced, so the workstation works under the
        // clerk's rights.
        PgParams params = db.Params();
        params[QStringLiteral("user")] = clerk.Name();
        arm.GetDatabase()->SetConnectParams(params);
        TCustomMainForm form;
        form.show();
        ASSERT_TRUE(form.StartArm());
        ASSERT_TRUE(ini.Active());
        // The listener waits for the user's messages in a session of its own.
        ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("SELECT count(*) FROM LwMessageWait")) == 1; }));
        const int listener = count(QStringLiteral("SELECT SPID FROM LwMessageWait"));
        // Confirms that the number belongs to a live session now; otherwise the count of 0 after
        // the close would prove nothing.
        ASSERT_EQ(count(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(listener)), 1);
        // Marks the section as changed, so that the close has something to save and runs into the
        // missing rights.
        arm.SectionByName(QStringLiteral("Pay"))->SetModified(true);
        // Meanwhile the settings table has been closed to the clerk.
        db.Connection().Exec(QStringLiteral("REVOKE INSERT, UPDATE, DELETE ON LwSqlIniFile FROM PUBLIC, lw_users"));
        // Declared outside because EXPECT_NO_THROW is a statement and cannot hand back what close
        // returned.
        bool closed = false;
        EXPECT_NO_THROW(closed = form.close());
        EXPECT_TRUE(closed);
        EXPECT_FALSE(arm.Started);
        // Every section closed: the listener's wait and session are gone.
        EXPECT_EQ(PrinterSection::log, QStringList{QStringLiteral("Close")});
        // The wait row must be gone as soon as close returns, while the server process may need a
        // moment longer to end and is therefore polled for.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM LwMessageWait")), 0);
        EXPECT_TRUE(waitFor([&] {
            return count(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(listener)) == 0;
        }));
    }
    // The failure is shown once, as the server said it, and the table keeps
    // what it had.
    ASSERT_EQ(dialogs.Calls().size(), 1) << dialogs.MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(dialogs.Calls()[0].type, TMsgDlgType::Error);
    // The table's name may stand in the message or in its detail, so the two are searched together
    // and without regard to case.
    const QString shown = dialogs.Calls()[0].text + dialogs.Calls()[0].detail;
    EXPECT_TRUE(shown.contains(QStringLiteral("lwsqlinifile"), Qt::CaseInsensitive)) << shown.toStdString();
    // The old value still being there shows that the failed save changed nothing in the table.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM LwSqlIniFile WHERE Section = 'Pay' AND Ident = 'Printer'"
                                   " AND Value = 'Прежний'")),
              1);
}
