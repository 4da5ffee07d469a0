/*
 * Starts the payroll main window over a test workstation and checks both what the user sees and
 * what is stored. Tables, rights and remembered values that a start depends on have to be in place
 * before Open, which builds the window and starts it. Tests that compare several starts call
 * CloseForm between them, and TearDown closes the last one. Modal dialogs block the code that
 * opens them, so their answers are installed first, through a ModalDriver, a modal runner or a
 * hook. The database and the program's global values are shared by the starts within a test, which
 * is why some rounds clear them.
 */
#include "payroll/work/gui/mainform.h"

#include "libmain/comp/statusitem.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/forms/childformavto.h"
#include "libmain/forms/lwformlist.h"
#include "libmain/forms/sqlstreditform.h"
#include "libmain/messages/gui/formmessagemon.h"
#include "libmain/messages/gui/formpopupmessage.h"
#include "libmain/messages/messagethread.h"
#include "libmain/messages/messection.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "payroll/calc/gui/formcalc.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/defs/zpmainlists.h"
#include "payroll/work/gui/formseldefault.h"
#include "payroll/work/svodsheets.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/forms/typeparameter.h"
#include "tests/payroll/work/gui/closemainform.h"
#include "tests/payroll/work/wgbkstart.h"
#include "tests/support/docholder.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/shots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>

namespace {

class MainFormTest : public WgbkStartTest {
protected:
    void TearDown() override
    {
        // Some tests have closed the form themselves, so this call may come with no form open.
        CloseForm();
        WgbkStartTest::TearDown();
    }
    void CloseForm()
    {
        // The window is closed before the start is ended. After both steps a test can call Open
        // again.
        CloseMainForm(form_);
        EndStart();
    }
    // The main window over a workstation started by it, as the program does.
    TMainForm& Open(QStringList switches = {})
    {
        // The switches are handed over before the form exists, since the form's start takes place
        // over what is prepared here.
        PrepareArm(std::move(switches));
        form_ = std::make_unique<TMainForm>();
        // A failed start is only recorded, because the ASSERT macros return without a value and
        // cannot be used in a method that returns a reference.
        EXPECT_TRUE(form_->StartArm());
        return *form_;
    }
    // The name must belong to an existing label, as the result of the search is used directly. The
    // text is the label's full one, which may be more than fits on the screen.
    QString Text(const char* name) { return form_->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    // False stands for a missing item as well as a hidden one. The visibility is the action's own
    // property, so the main window need not be shown for it.
    bool Shown(const char* name)
    {
        QAction* item = form_->Item(QString::fromLatin1(name));
        return item && item->isVisible();
    }

    std::unique_ptr<TMainForm> form_;
};

TEST_F(MainFormTest, the_status_bar_shows_a_fresh_users_current_values)
{
    // Only the place is remembered, which is why the calculation and the department read as not
    // defined below while the place has its name.
    Remember(1);
    TMainForm& form = Open();
    EXPECT_EQ(Text("ECurClc"), QStringLiteral("Расчет: Не определен"));
    EXPECT_EQ(Text("ePodr"), QStringLiteral("Подр.: Не определено"));
    EXPECT_EQ(Text("ECalcMY"), QStringLiteral("Период: Март 2024"));
    EXPECT_EQ(Text("EShuser"), QStringLiteral("Пользователь: kassir"));
    EXPECT_EQ(Text("EPlace"), QStringLiteral("Место: Главная касса"));
    EXPECT_EQ(Text("PMess"), QStringLiteral("Филиал-1 (Центральный)"));
    EXPECT_FALSE(form.findChild<QToolBar*>(QStringLiteral("ButtonBar"))->isEnabled());
}

TEST_F(MainFormTest, at_the_default_size_every_status_item_is_in_sight_and_reads_as_text)
{
    // Long names make the items compete for the width. They are written before the start so that
    // the form reads them.
    db_.Connection().Exec(
        QStringLiteral("UPDATE ZpPlace SET Name='Централизованная бухгалтерия управления образования' WHERE KeyPlc=1;"
                       "UPDATE ZpCalcs SET Name='Основной расчет заработной платы' WHERE ID=1"));
    Remember(1, 1, 100);
    TMainForm& form = Open();
    form.resize(1024, 768);
    form.show();
    QApplication::processEvents();
    auto* bar = form.findChild<QToolBar*>(QStringLiteral("ButtonBar"));
    ASSERT_NE(bar, nullptr);
    // The items stand in one strip that takes the bar's width.
    auto* strip = bar->findChild<TStatusStrip*>(QStringLiteral("StatusStrip"));
    ASSERT_NE(strip, nullptr);
    // With a bar 1000 pixels wide the strip has to take at least 750.
    EXPECT_GE(strip->width(), bar->width() * 3 / 4);
    EXPECT_FALSE(bar->isEnabled()) << "the bar only shows values";
    for (const char* name : {"ECurClc", "ePodr", "ECalcMY", "EShuser", "EPlace"}) {
        SCOPED_TRACE(name);
        auto* item = form.findChild<TStatusItem*>(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isVisible());
        // A widget pushed beyond its parent's edge still counts as visible, so its rectangle is
        // also compared with the bar's.
        const QRect inBar(item->mapTo(bar, QPoint(0, 0)), item->size());
        EXPECT_TRUE(bar->rect().contains(inBar)) << "pushed out of the bar";
        // Its caption and the start of its value can be read, in the text's colour.
        const QString caption = item->text().section(u' ', 0, 0);
        EXPECT_TRUE(item->ShownText().startsWith(caption + u' ')) << item->ShownText().toStdString();
        // At least three characters of the value must remain after the caption and the space.
        // "Место:" has 6 characters, so more than 9 are needed: 6, the space and 3 of the value.
        EXPECT_GT(item->ShownText().size(), caption.size() + 3) << item->ShownText().toStdString();
        // Drawn in the text's colour, not the faint one of a disabled bar.
        const QImage drawn = item->grab().toImage();
        // Starts at white and keeps the darkest grey found. One pixel below 0x60, that is 96 of
        // 255, is enough, so smoothed letter edges do not matter.
        int darkest = 255;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                darkest = std::min(darkest, qGray(drawn.pixel(x, y)));
        EXPECT_LT(darkest, 0x60);
    }
    Shot(form, "mainform-1024");
}

TEST_F(MainFormTest, choosing_current_values_from_the_menu_changes_the_status_bar_and_the_settings)
{
    // Gives the user place 3 besides place 1. Place 2 is not among the granted ones, so a single
    // Down in the dialog goes from 1 to 3, the number expected in the settings at the end.
    db_.Connection().Exec(QStringLiteral("INSERT INTO UsrSet (SprCode, AtrCode, UsrName) VALUES (229, 3, 'kassir')"));
    Remember(1);
    TMainForm& form = Open();
    bool shown = false;
    // The program's own dialog as the user meets it, answered with the
    // keyboard and the mouse.
    SelectCurrentValuesHook() = previousValuesDialog_;
    // The runner takes the place of the dialog's modal loop: it shows the dialog, operates it,
    // hides it and returns its result to the caller.
    const TModalRunner previous = SetModalRunnerFor<TFormSelDefault>([&](TFormSelDefault& dialog) {
        dialog.show();
        shown = true;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Текущие значения"));
        EXPECT_EQ(dialog.PlaceBox()->currentText(), QStringLiteral("Главная касса"));
        EXPECT_EQ(dialog.PlaceBox()->count(), 3); // none, and the two granted places
        QTest::keyClick(dialog.PlaceBox(), Qt::Key_Down);
        QTest::keyClick(dialog.CalcBox(), Qt::Key_Down);
        QTest::keyClick(dialog.PodrBox(), Qt::Key_Down);
        // The click is aimed at the box's left edge, where the mark is. The centre of a wide check
        // box can lie outside the part that reacts to the mouse.
        QTest::mouseClick(dialog.SelectAlwaysBox(), Qt::LeftButton, {}, QPoint(4, 4));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
        dialog.hide();
        return dialog.result();
    });
    form.Item(QStringLiteral("nSelCurClc"))->trigger();
    // Restored before the first assertion that can leave the test, because the runner refers to
    // local variables that end with it.
    SetModalRunner(previous);
    ASSERT_TRUE(shown);
    EXPECT_EQ(Text("EPlace"), QStringLiteral("Место: Вторая"));
    // No key was sent to a period field, so the new month came with the other choices.
    EXPECT_EQ(Text("ECalcMY"), QStringLiteral("Период: Апрель 2024"));
    EXPECT_EQ(Text("ECurClc"), QStringLiteral("Расчет: Основной"));
    EXPECT_EQ(Text("ePodr"), QStringLiteral("Подр.: Управление"));
    EXPECT_EQ(ini_->ReadInteger(QStringLiteral("ПараметрыПользователя"), QStringLiteral("РасчетноеМесто"), 0), 3);
    // The default given here is the opposite of the expected value, so a setting that was never
    // written fails the check. The 0 in the line above serves the same purpose.
    EXPECT_FALSE(usr_->ReadBool(QStringLiteral("ПараметрыПользователя"), QStringLiteral("ZpSelectDefaultAll"), true));
}

TEST_F(MainFormTest, cancelling_the_current_values_from_the_menu_changes_nothing)
{
    Remember(1);
    TMainForm& form = Open();
    SelectCurrentValuesHook() = previousValuesDialog_;
    int shown = 0;
    const TModalRunner previous = SetModalRunnerFor<TFormSelDefault>([&](TFormSelDefault& dialog) {
        ++shown;
        dialog.show();
        // The place is changed before Escape, so a dialog that applied its choices at once would
        // be caught by the checks below.
        QTest::keyClick(dialog.PlaceBox(), Qt::Key_Down);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.hide();
        return dialog.result();
    });
    form.Item(QStringLiteral("nSelCurClc"))->trigger();
    SetModalRunner(previous);
    // Without this count the test would also pass if the menu item opened nothing, since nothing
    // would have changed then.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Text("EPlace"), QStringLiteral("Место: Главная касса"));
    EXPECT_EQ(ini_->ReadInteger(QStringLiteral("ПараметрыПользователя"), QStringLiteral("РасчетноеМесто"), 0), 1);
}

TEST_F(MainFormTest, the_period_close_and_the_branch_imports_follow_the_branch_and_the_import_right)
{
    struct Case {
        int branch;
        bool importRight;
        bool closeShown;
        QStringList added; // after "Импорт данных", in order
    };
    // The last two cases differ only in the right: without it branch 100 loses both imports but
    // keeps the period close, which therefore depends on the branch alone. Branch 1 has the right
    // and still gets neither.
    const Case cases[] = {
        {1, true, false, {}},
        {20, true, true, {QStringLiteral("Импорт данных из RUZ")}},
        {100, true, true, {QStringLiteral("Загрузка УВО из EXCEL"), QStringLiteral("Импорт данных из RUZ")}},
        {100, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.branch);
        SCOPED_TRACE(c.importRight);
        // The rounds share one database, so the rights granted in the round before are removed
        // first.
        db_.Connection().Exec(QStringLiteral("UPDATE RkcRegion SET Code=%1; DELETE FROM UsrRights;").arg(c.branch));
        Grant("Восстановление системных настр");
        if (c.importRight)
            Grant("Импорт RUZ");
        TMainForm& form = Open();
        EXPECT_EQ(Shown("nCloseCalcMY"), c.closeShown);
        EXPECT_EQ(form.Item(QStringLiteral("nCloseCalcMY"))->text(), QStringLiteral("Закрытие периода "));
        const QList<QAction*> items = form.Menu(QStringLiteral("NSettings"))->actions();
        const qsizetype import = items.indexOf(form.Item(QStringLiteral("NImport")));
        QStringList added;
        // Collects the texts between the import item and the Excel reports item. If the latter
        // were absent, the rest of the menu would be collected and the comparison would fail.
        for (qsizetype i = import + 1;
             i < items.size() && items[i]->text() != QStringLiteral("Настройка Excel отчетов"); ++i)
            added << items[i]->text();
        EXPECT_EQ(added, c.added);
        CloseForm();
    }
}

TEST_F(MainFormTest, items_behind_rights_show_only_with_them)
{
    // With an empty default, and nothing granted to the user, the bank export has no right to show
    // by. The second half sets the default to "Просмотр", and that alone brings the item back.
    db_.Connection().Exec(QStringLiteral("UPDATE DefRights SET DefVal='' WHERE Name='Перевод на пласт. карточки'"));
    Open();
    EXPECT_FALSE(Shown("nBankExport"));
    EXPECT_FALSE(Shown("nSaveSets"));
    EXPECT_FALSE(Shown("NExportDate"));
    EXPECT_FALSE(Shown("nRestoreSets"));
    EXPECT_FALSE(Shown("NImport"));
    EXPECT_FALSE(Shown("BtnChgCOU"));
    // The form is started anew so that its items are set up under the changed rights.
    CloseForm();

    db_.Connection().Exec(
        QStringLiteral("UPDATE DefRights SET DefVal='Просмотр' WHERE Name='Перевод на пласт. карточки'"));
    Grant("Сохранение системных настроек");
    Grant("Изменение доступов к RUZ");
    Open();
    EXPECT_TRUE(Shown("nBankExport"));
    EXPECT_TRUE(Shown("nSaveSets"));
    EXPECT_TRUE(Shown("NExportDate"));
    // Saving was granted but restoring was not, which shows that the two items follow separate
    // rights.
    EXPECT_FALSE(Shown("nRestoreSets"));
    EXPECT_TRUE(Shown("BtnChgCOU"));
}

TEST_F(MainFormTest, the_menu_bar_holds_the_payroll_menus_and_items_without_a_window_stay_disabled)
{
    TMainForm& form = Open();
    QStringList bar;
    // Hidden menus are skipped and the mnemonic marks removed, so the list reads as the user sees
    // it.
    for (QAction* a : form.menuBar()->actions())
        if (a->isVisible())
            bar << a->text().remove(u'&');
    // The accounting is there for the administrator, whom its right lets in.
    EXPECT_EQ(bar.mid(0, 9),
              (QStringList{QStringLiteral("Картотека"), QStringLiteral("Приказы"), QStringLiteral("Задания"),
                           QStringLiteral("Ведомости"), QStringLiteral("Результаты"), QStringLiteral("Бухгалтерия"),
                           QStringLiteral("Отчеты"), QStringLiteral("Справочники"), QStringLiteral("Настройка")}));
    // The framework's configuration items close the payroll's settings menu.
    EXPECT_FALSE(bar.contains(QStringLiteral("Конфигурация")));
    // Only the message items, when the database has messages, follow them.
    QStringList settings;
    for (QAction* a : form.Menu(QStringLiteral("NSettings"))->actions())
        settings << a->text();
    const qsizetype style = settings.indexOf(QStringLiteral("Общий стиль..."));
    // A missing item would give -1, and the next check would then look at the first entry of the
    // menu instead of the one after the style.
    ASSERT_GE(style, 0);
    EXPECT_EQ(settings.value(style + 1), QStringLiteral("Параметры печати таблиц"));
    // Separators have no text, so an empty entry is accepted along with the two message items.
    for (const QString& after : settings.mid(style + 2))
        EXPECT_TRUE(after.isEmpty() || after == QStringLiteral("Сообщения")
                    || after == QStringLiteral("Системные сообщения"))
            << after.toStdString();
    // Batch input has no window in this program.
    EXPECT_FALSE(form.Item(QStringLiteral("nPackZdn"))->isEnabled());
    EXPECT_EQ(form.Item(QStringLiteral("nPackZdn"))->text(), QStringLiteral("Ввод пачкой"));
    EXPECT_TRUE(form.Item(QStringLiteral("nAllZdn"))->isEnabled());
    EXPECT_EQ(form.Item(QStringLiteral("nAllZdn"))->text(), QStringLiteral("Список заданий"));
    EXPECT_TRUE(form.Item(QStringLiteral("nSelCurClc"))->isEnabled());
    EXPECT_TRUE(form.Item(QStringLiteral("nLstNu"))->isEnabled());
    EXPECT_TRUE(Shown("nBuh"));
    EXPECT_FALSE(Shown("NHelpProg"));
}

// The calculation places and the users who work in each are the
// administrator's: "Справочники" ends with their books for him only.
TEST_F(MainFormTest, the_places_books_close_the_reference_menu_of_an_administrator_only)
{
    TMainForm& form = Open();
    TLwDatabase* db = CurDatabase();
    ASSERT_TRUE(db && db->IsAdmin);
    QList<int> numbers;
    form.GetRefNumbers(form.RefMenu(), numbers);
    EXPECT_EQ(numbers.mid(numbers.size() - 3), (QList<int>{0, 229, 1404}));
    // The flag is changed on the open database, without a new start, because GetRefNumbers takes
    // it into account at each call. It is set back before the checks, so a failure cannot leave it
    // changed.
    db->IsAdmin = false;
    numbers.clear();
    form.GetRefNumbers(form.RefMenu(), numbers);
    db->IsAdmin = true;
    EXPECT_FALSE(numbers.contains(229));
    EXPECT_FALSE(numbers.contains(1404));
    // A book open to both kinds of user must still be listed; otherwise an empty list would
    // satisfy the two checks above.
    EXPECT_TRUE(numbers.contains(10));
}

TEST_F(MainFormTest, a_window_registered_for_an_item_opens_from_it)
{
    QStringList opened;
    // Has to exist before the item is triggered, since the trigger does not return until the
    // dialog is closed. The dialog's object name tells which window was opened.
    ModalDriver driver([&](QDialog& dialog) {
        opened << dialog.objectName();
        dialog.reject();
    });
    TMainForm& form = Open();
    EXPECT_TRUE(form.Item(QStringLiteral("nCalcSet"))->isEnabled());
    form.Item(QStringLiteral("nCalcSet"))->trigger();
    EXPECT_EQ(opened, QStringList{QStringLiteral("CalcSetForm")});
    // The settings are those of the calculator the program keeps.
    FreeCalcForm();
}

TEST_F(MainFormTest, the_close_of_a_period_stores_the_month_the_user_picks)
{
    // Branch 20 is one of those that have the period close.
    db_.Connection().Exec(QStringLiteral("UPDATE RkcRegion SET Code=20"));
    TMainForm& form = Open();
    auto previous = AskCloseMonthHook();
    TDateTime offered;
    // The argument is both input and output: it arrives with the month stored so far, and the
    // value left in it is taken when the answer is true.
    AskCloseMonthHook() = [&](TDateTime& month) {
        offered = month;
        month = TDateTime::FromDate(2024, 1, 1);
        return true;
    };
    // Set after the start, so that the month offered is this one and not a value read while
    // starting.
    ZpCalcMYClose() = TDateTime::FromDate(2023, 12, 1).Value();
    form.Item(QStringLiteral("nCloseCalcMY"))->trigger();
    // The hook refers to the local variable offered and must not outlive this test.
    AskCloseMonthHook() = previous;
    EXPECT_EQ(offered, TDateTime::FromDate(2023, 12, 1));
    // The new month has to reach both the value in memory and the settings file.
    EXPECT_EQ(ZpCalcMYClose(), TDateTime::FromDate(2024, 1, 1).Value());
    EXPECT_EQ(ini_->ReadDate(QStringLiteral("Общая"), QStringLiteral("ZpCalcMYClose"), TDateTime()),
              TDateTime::FromDate(2024, 1, 1));
    // This value belongs to the program and not to the fixture, so it is cleared for the tests
    // that follow.
    ZpCalcMYClose() = 0;
}

TEST_F(MainFormTest, switch_m_opens_windows_as_children_of_the_main_window)
{
    // Any window class the form list knows will do.
    const TLwFormClass childClass = FormClassOf<QLabel>();
    {
        TMainForm& form = Open();
        EXPECT_FALSE(form.IsMultiWindow());
        EXPECT_TRUE(form.findChild<QToolBar*>(QStringLiteral("MDIBar"))->isHidden());
        CloseForm();
    }
    TMainForm& form = Open({QStringLiteral("/m")});
    ASSERT_TRUE(form.IsMultiWindow());
    // The form is never shown in this test, so isVisible would be false for the bar in either
    // mode. isHidden tells whether the bar itself was hidden.
    EXPECT_FALSE(form.findChild<QToolBar*>(QStringLiteral("MDIBar"))->isHidden());
    QWidget* child = form.OpenChild(childClass);
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(form.MdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(form.MdiArea()->subWindowList()[0]->widget(), child);
    // Asked again, the same window comes back.
    EXPECT_EQ(form.OpenChild(childClass), child);
    // The count proves that no second window was added next to the one returned.
    EXPECT_EQ(form.MdiArea()->subWindowList().size(), 1);
    // The child opened through the form list is closed through it, before the main window goes.
    GetFormList()->CloseOwnedForms(&form);
}

TEST_F(MainFormTest, the_message_items_follow_the_messaging_objects_of_the_database_and_the_right)
{
    struct Case {
        const char* objects; // created before the start
        bool mail;
        bool system;
    };
    const Case cases[] = {
        // The schema's messaging objects, without the user's right to send
        // system messages: the mail only.
        {"", true, false},
        {"INSERT INTO DefRights (Name, Path, Kind, IsGrp) VALUES ('Сообщения', NULL, 0, 1);"
         "INSERT INTO DefRights (Name, Path, Kind, VarLst, DefVal, IsGrp)"
         " VALUES ('Отправлять системные сообщения', 'Сообщения', 1, 'Нет;Да', 'Да', 0)",
         true, true},
        // Without the message reader there is no listener and no item, even
        // with the mail tables.
        {"DROP FUNCTION LwReadMessage(int, int)", false, false},
    };
    // The changes add up, as the database is not reset between rounds. In the third round the
    // right from the second is still there and only the reader function is gone, yet both items
    // must be missing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objects);
        if (*c.objects)
            db_.Connection().Exec(QString::fromUtf8(c.objects));
        TMainForm& form = Open();
        QMenu* settings = form.Menu(QStringLiteral("NSettings"));
        const QList<QAction*> items = settings->actions();
        QAction* mail = form.Item(QStringLiteral("NMessages"));
        QAction* system = form.Item(QStringLiteral("NMesSystem"));
        EXPECT_EQ(mail != nullptr, c.mail);
        EXPECT_EQ(system != nullptr, c.system);
        if (mail) {
            EXPECT_EQ(mail->text(), QStringLiteral("Сообщения"));
            // The messages close the menu, after a separator, and open the
            // program's message folders.
            EXPECT_TRUE(items.at(items.indexOf(mail) - 1)->isSeparator());
            EXPECT_TRUE(mail->isEnabled());
        }
        if (system) {
            EXPECT_EQ(system->text(), QStringLiteral("Системные сообщения"));
            // When both items are present, the system messages come after the mail.
            EXPECT_EQ(items.last(), system);
        }
        CloseForm();
    }
}

TEST_F(MainFormTest, a_running_wagebook_shows_a_message_sent_to_its_user_and_ends_its_wait_when_it_closes)
{
    Open();
    const TMesSection* section = GetMesSection();
    ASSERT_NE(section, nullptr);
    ASSERT_NE(section->Listener(), nullptr);
    // One limit of 60 seconds covers both waits together, so the second has only what the first
    // has left.
    QDeadlineTimer deadline(60000);
    // Events have to be processed while waiting, because the popup is created in this thread. The
    // condition is tested once more at the end, so a change that came just as the time ran out
    // still counts.
    auto waitFor = [&](const std::function<bool()>& condition) {
        while (!condition() && !deadline.hasExpired()) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
        }
        return condition();
    };
    // The message below is addressed by this identifier, so nothing can be sent before the
    // listener has one.
    ASSERT_TRUE(waitFor([&] { return !section->Listener()->WaitId().isEmpty(); }));
    EXPECT_EQ(db_.Connection().Exec(QStringLiteral("SELECT ARM FROM LwMessageWait")).TextAt(0, 0),
              QStringLiteral("wgbk"));
    db_.Connection().ExecParams(QStringLiteral("SELECT LwSendMessage($1, 1, 'gate', 'Проверка', 'Закройте программу')"),
                                {section->Listener()->WaitId()});
    // Looks the popup up afresh at each call and returns null when none is visible. The cast on
    // the last line gives both returns the same type, which the deduced return type requires.
    auto popup = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFormPopupMessage*>(w); p && p->isVisible())
                return p;
        return static_cast<TFormPopupMessage*>(nullptr);
    };
    ASSERT_TRUE(waitFor([&] { return popup() != nullptr; }));
    EXPECT_EQ(popup()->findChild<QLabel*>(QStringLiteral("LArm"))->text(), QStringLiteral("gate"));
    EXPECT_EQ(popup()->findChild<QPlainTextEdit*>(QStringLiteral("eMess"))->toPlainText(),
              QStringLiteral("Закройте программу"));
    // The popup is a window of its own and not a child of the main form, so it is removed here.
    delete popup();
    FreeMessageMonitor();
    CloseForm();
    // A row left behind would show that closing the program did not end its wait.
    EXPECT_EQ(db_.Connection().Exec(QStringLiteral("SELECT count(*) FROM LwMessageWait")).ValueAt(0, 0).toInt(), 0);
}

TEST_F(MainFormTest, the_summary_sheets_menu_lists_the_sheets_not_deleted_and_reads_them_again_after_their_book)
{
    TMainForm& form = Open();
    QMenu* svod = form.Menu(QStringLiteral("nSvod"));
    ASSERT_NE(svod, nullptr);
    // With no sheets in the table the menu itself is hidden.
    EXPECT_FALSE(svod->menuAction()->isVisible());
    // The rows come after the start, so the menu can learn of them only by reading the table
    // again. NULL and 0 both mean not deleted, while 1 keeps sheet 2 out. The expected order, 1
    // and then 3, is neither the order of insertion nor that of the names.
    db_.Connection().Exec(QStringLiteral("INSERT INTO ZpHSvod (ID, Name, Del) VALUES"
                                         " (3, 'По кодам', 0), (1, 'По подразделениям', NULL), (2, 'Старая', 1)"));
    // Opening the sheets' book from its item: the user closes its list.
    QTimer closer;
    // The book's list is modal and holds up OpenRef. The timer keeps firing inside that modal
    // loop, every 20 milliseconds, and closes whichever window is active there.
    closer.setInterval(20);
    int closed = 0;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            ++closed;
            w->close();
        }
    });
    closer.start();
    TCustomRef* book = RefByNumber(TSvodRef::kNumber);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->GetCaption(), QStringLiteral("Сводные ведомости"));
    form.OpenRef(book, 0);
    closer.stop();
    QStringList listed;
    for (QAction* sheet : svod->actions()) {
        listed << sheet->text();
        // Each sheet opens in its run window.
        EXPECT_TRUE(sheet->isEnabled());
    }
    EXPECT_EQ(listed, (QStringList{QStringLiteral("По подразделениям"), QStringLiteral("По кодам")}));
    EXPECT_TRUE(svod->menuAction()->isVisible());
    EXPECT_EQ(svod->title(), QStringLiteral("Сводные ведомости"));
}

TEST_F(MainFormTest, the_calculation_item_calculates_the_places_employees_in_the_chosen_calculation)
{
    // Two employees have the same code and calculation but different places, 1 and 2. The formula
    // passes on the sum of the task, so employee 7 should get 500, and a result of 900 would mean
    // that employee 8 was calculated too.
    db_.Connection().Exec(QStringLiteral(
        "INSERT INTO ZpHClnd (ID, Shifr, Name) VALUES (1, 'П', 'Пятидневка');"
        "INSERT INTO ZpNu (Code, NuType, Name, cRound) VALUES (100, 1, 'Оклад', 2);"
        "INSERT INTO ZpRange (Num, RzCode, ZdCodes) VALUES (1, 100, '');"
        "INSERT INTO ZpFrms (NuCode, Body) VALUES (100, 'НАЧАЛО РЕЗ = ПС; КОНЕЦ');"
        "INSERT INTO ZpEmp (KeyEmp, MainSpr, MainCode, TabNum, Fio, Place, Podr, Clndr) VALUES"
        " (7, 3, 7, '7', 'Иванов', 1, 100, 1), (8, 3, 8, '8', 'Петров', 2, 100, 1);"
        "INSERT INTO ZpZdn (EmpCode, NuCode, CalcMY, RepMY, ClcID, pSum, Place) VALUES"
        " (7, 100, '2024-03-01', '2024-03-01', 1, 500, 1), (8, 100, '2024-03-01', '2024-03-01', 1, 900, 2)"));
    Grant("Запуск расчета");
    Remember(1);
    {
        TMainForm& form = Open();
        QAction* calc = form.Item(QStringLiteral("nCalcPlace"));
        ASSERT_NE(calc, nullptr);
        EXPECT_TRUE(calc->isVisible());
        EXPECT_EQ(calc->text(), QStringLiteral("Рассчитать работников"));
        // No current calculation: the dialog asks for one; without it
        // nothing is calculated.
        ModalDriver driver([&](QDialog& dialog) {
            auto* card = qobject_cast<TChildFormAvto*>(&dialog);
            ASSERT_NE(card, nullptr);
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Рассчитать работников"));
            // OK without a calculation must leave the dialog open and give the message. Cancel
            // then ends it, as the trigger would not return otherwise.
            QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
            EXPECT_TRUE(dialog.isVisible());
            QTest::mouseClick(card->BtnCancel(), Qt::LeftButton);
        });
        calc->trigger();
        ASSERT_EQ(dialogs_.Calls().size(), 1u);
        EXPECT_EQ(dialogs_.Calls()[0].text, QStringLiteral("Не заполнено поле \"Расчет\""));
        // Proves that the refused attempt left no results that the second half could mistake for
        // its own.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpRez")), QStringLiteral("0"));
        CloseForm();
    }
    // The second number is the calculation, which was missing in the first half, so the dialog now
    // accepts OK.
    Remember(1, 1);
    TMainForm& form = Open();
    ModalDriver driver([&](QDialog& dialog) {
        auto* card = qobject_cast<TChildFormAvto*>(&dialog);
        ASSERT_NE(card, nullptr);
        auto* all = dialog.findChild<QRadioButton*>(QStringLiteral("rbRange3"));
        ASSERT_NE(all, nullptr);
        // The click is aimed at the round mark at the left edge, since the centre of a wide button
        // may not react.
        QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(4, 4));
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
    });
    form.Item(QStringLiteral("nCalcPlace"))->trigger();
    FreeCalcForm();
    // Employee 8 works at another place.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(EmpCode || '=' || Rez::numeric(12,2), ',') FROM ZpRez")),
              QStringLiteral("7=500.00"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpClcEmp WHERE EmpCode=7 AND ClcID=1")), QStringLiteral("1"));
}

TEST_F(MainFormTest, the_calculation_item_needs_the_right_to_run_calculations)
{
    // Nothing is granted here, whereas the test above grants "Запуск расчета" before it opens the
    // form.
    Open();
    EXPECT_FALSE(Shown("nCalcPlace"));
}

TEST_F(MainFormTest, the_organisation_parameters_are_edited_for_the_places_branch_with_the_right_and_taken_at_once)
{
    // IntVal holds the branch. Place 1 belongs to branch 1, so "5401" is the value in use and
    // "7700" of branch 5 must survive the edit.
    db_.Connection().Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value, IntVal) VALUES"
                                         " ('ZpMainPars', 'ИНН', '5401', 1), ('ZpMainPars', 'ИНН', '7700', 5)"));
    Grant("Общая настройка");
    Remember(1);
    TMainForm& form = Open();
    ASSERT_EQ(ZpMainSettings().Value(QStringLiteral("ИНН")), QStringLiteral("5401"));
    QString title;
    bool okShown = false;
    ModalDriver user([&](QDialog& dialog) {
        // The cast is unchecked, so the item must open no other dialog while this driver is
        // active.
        auto& editor = static_cast<TSqlStrEditForm&>(dialog);
        title = editor.windowTitle();
        okShown = editor.BtnOk()->isVisible();
        // The branch is no yes/no mark: the names stand alone.
        TypeParameter(editor, QStringLiteral("ИНН"), QStringLiteral("5402"));
        QTest::keyClick(&editor, Qt::Key_F2);
    });
    QAction* item = form.Item(QStringLiteral("nGlbSets"));
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(user.Runs(), 1);
    EXPECT_EQ(title, QStringLiteral("Параметры предприятия"));
    EXPECT_TRUE(okShown);
    // The value is read without a new start, so the edit must have renewed the parameters in
    // memory as well as the table.
    EXPECT_EQ(ZpMainSettings().Value(QStringLiteral("ИНН")), QStringLiteral("5402"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(IntVal || ':' || Value, ',' ORDER BY IntVal) FROM ZpIniFile"
                                    " WHERE Section='ZpMainPars' AND Name='ИНН'")),
              QStringLiteral("1:5402,5:7700"));
    // The edit let go of the branch's parameters.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LwDocLocks")), QStringLiteral("0"));
}

TEST_F(MainFormTest, the_organisation_parameters_are_only_read_without_the_right_or_while_another_user_edits_them)
{
    db_.Connection().Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value, IntVal) VALUES"
                                         " ('ZpMainPars', 'ИНН', '5401', 1)"));
    struct Case {
        bool right;
        bool otherHolds;
        int answer; // to "Открыть на просмотр?"
        int runs;
    };
    // Without the right the editor opens for reading and asks nothing. With the right, but with
    // the parameters held by another user, the question comes first: Yes opens them for reading
    // and No opens nothing, hence 0 runs.
    const Case cases[] = {{false, false, mrNone, 1}, {true, true, mrYes, 1}, {true, true, mrNo, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.right);
        SCOPED_TRACE(c.answer);
        // Rights and locks of the round before would otherwise decide the outcome of this one.
        db_.Connection().Exec(QStringLiteral("DELETE FROM UsrRights; DELETE FROM LwDocLocks"));
        if (c.right)
            Grant("Общая настройка");
        Remember(1);
        TMainForm& form = Open();
        std::optional<DocHolder> other;
        if (c.otherHolds) {
            other.emplace(db_.Connection(), db_.Params(), QStringLiteral("buhgalter"));
            // a clerk's session cannot lock the settings (their rows have no
            // such key): an administrator's can
            db_.Connection().Exec(QStringLiteral("GRANT lw_admins TO ") + PgQuoteIdent(other->Login()));
            const PgResult held = other->Lock(QStringLiteral("ZpIniFile"), QStringLiteral("ZpMainPars:1"),
                                              QStringLiteral("Другая программа"));
            // Zero means the other session got the lock. Without it the question would not be
            // asked, and the rest of the round would prove nothing.
            ASSERT_EQ(held.ValueAt(0, 0).toInt(), 0);
            dialogs_.AnswerMessage(c.answer);
        }
        // The recorded messages pile up over the rounds, so only the growth is compared.
        const qsizetype before = dialogs_.Calls().size();
        // Starts as true so that the check below fails if the editor never opened to set it.
        bool okShown = true;
        ModalDriver user([&](QDialog& dialog) {
            auto& editor = static_cast<TSqlStrEditForm&>(dialog);
            okShown = editor.BtnOk()->isVisible();
            // The save key is pressed although the editor is only for reading; the stored value is
            // compared afterwards to show that nothing was written.
            QTest::keyClick(&editor, Qt::Key_F2);
        });
        form.Item(QStringLiteral("nGlbSets"))->trigger();
        EXPECT_EQ(user.Runs(), c.runs);
        if (c.runs) {
            EXPECT_FALSE(okShown);
        }
        if (c.otherHolds) {
            ASSERT_EQ(dialogs_.Calls().size(), before + 1);
            EXPECT_TRUE(dialogs_.Calls().last().text.contains(QStringLiteral("buhgalter")))
                << dialogs_.Calls().last().text.toStdString();
            EXPECT_TRUE(dialogs_.Calls().last().text.contains(QStringLiteral("Открыть на просмотр?")));
            other->Close();
        }
        EXPECT_EQ(Scalar(QStringLiteral("SELECT Value FROM ZpIniFile WHERE Section='ZpMainPars' AND Name='ИНН'")),
                  QStringLiteral("5401"));
        CloseForm();
    }
}

TEST_F(MainFormTest, a_place_of_another_branch_brings_that_branchs_organisation_parameters)
{
    // The last row grants the user place 2, which lies in branch 5. Both branches have a value for
    // the same name, so the two can be told apart.
    db_.Connection().Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value, IntVal) VALUES"
                                         " ('ZpMainPars', 'ИНН', '5401', 1), ('ZpMainPars', 'ИНН', '7700', 5);"
                                         "INSERT INTO UsrSet (SprCode, AtrCode, UsrName) VALUES (229, 2, 'kassir')"));
    Remember(1);
    Open();
    ASSERT_EQ(ZpMainSettings().Value(QStringLiteral("ИНН")), QStringLiteral("5401"));
    // The place is changed through the user's defaults while the window is open, with no dialog
    // and no new start.
    GetUserDefaults().FieldByName(QStringLiteral("Place"))->SetAsText(QStringLiteral("2"));
    // Guards the next check: if the branch had not changed, the old parameters would be the right
    // ones.
    ASSERT_EQ(ZpCurrent().CurPlaceReg, 5);
    EXPECT_EQ(ZpMainSettings().Value(QStringLiteral("ИНН")), QStringLiteral("7700"));
    EXPECT_EQ(Text("EPlace"), QStringLiteral("Место: Филиал"));
}

} // namespace
