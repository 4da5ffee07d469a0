/*
 * Runs the main window of a program: its menu bar, the start and end of the work session held by
 * the TCustomArm object, and the opening of reference books and child forms. Showing the window
 * queues StartArm, which runs the session once and, on success, restores the saved window size,
 * loads the skin and fills the reference menu. Menu entries are kept by object name in two maps,
 * so other code can find them through Item and Menu. Commands built by AddItem, and the opening of
 * a book, go through TLwApplication::RunCommand, which stops exceptions before they reach Qt.
 * Leaving goes through closeEvent, which can refuse at two points before the session is finished.
 */
#include "libmain/forms/custommainform.h"

#include "libmain/arm/customarm.h"
#include "libmain/comp/dmbmp.h"
#include "libmain/comp/gridtoolbarstyle.h"
#include "libmain/comp/lwskin.h"
#include "libmain/comp/lwtbitemref.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/forms/aboutbox.h"
#include "libmain/forms/formcmdinfo.h"
#include "libmain/forms/formdataset.h"
#include "libmain/forms/formlwstyle.h"
#include "libmain/forms/lwapplication.h"
#include "libmain/forms/lwformlist.h"
#include "libmain/forms/windowmenu.h"
#include "libmain/print/gui/gridppform.h"
#include "libmain/records/recsource.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"
#include "libmain/rights/usrrights.h"
#include "libmain/settings/gui/formsize.h"
#include "libmain/settings/programsettings.h"
#include "libmain/update/ftpupdate.h"
#include "libmain/update/versioncheck.h"
#include "libmain/util/msgbox.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include <algorithm>

// Builds the fixed menus only. The reference menu stays empty here because its books are listed
// after a successful start, in BuildRefMenu.
TCustomMainForm::TCustomMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    // The first main form created becomes the application's one; FinishArm later compares against
    // it, so a second main form cannot end the session.
    if (!ApplicationMainForm())
        SetApplicationMainForm(this);
    PlaceAtDefault();

    menuBar()->setObjectName(QStringLiteral("MenuBar"));
    nmfRef_ = menuBar()->addMenu(QStringLiteral("&Справочники"));
    nmfRef_->setObjectName(QStringLiteral("NMFRef"));
    QMenu* config = menuBar()->addMenu(QStringLiteral("Конфигурация"));
    config->setObjectName(QStringLiteral("NMFConfig"));
    config->menuAction()->setObjectName(QStringLiteral("NMFConfig"));
    QAction* style = config->addAction(QStringLiteral("Общий стиль..."));
    style->setObjectName(QStringLiteral("NMFFontPrnChg"));
    connect(style, &QAction::triggered, this, [] { ShowCommonStyleDialog(CommonToolBarStyle()); });
    QAction* gridPrint = config->addAction(QStringLiteral("Параметры печати таблиц"));
    gridPrint->setObjectName(QStringLiteral("NMFGridPP"));
    connect(gridPrint, &QAction::triggered, this, [this] { EditDefaultGridPrintParms(this); });
    // Called here for its place in the bar: the menu is made on the first call, so this puts it
    // between the configuration and help menus.
    WindowMenu();
    nHelp_ = menuBar()->addMenu(QStringLiteral("&Помощь"));
    nHelp_->setObjectName(QStringLiteral("nHelp"));
    nAbout_ = nHelp_->addAction(QStringLiteral("О программе"));
    nAbout_->setObjectName(QStringLiteral("nAbout"));
    connect(nAbout_, &QAction::triggered, this, [this] { ShowAbout(); });
    nFtpLoadExe_ = nHelp_->addAction(QStringLiteral("Обновить с FTP"));
    nFtpLoadExe_->setObjectName(QStringLiteral("NFtpLoadExe"));
    connect(nFtpLoadExe_, &QAction::triggered, this, [this] { LoadExeFromFtp(); });
    // The download is offered only where the local settings name a source.
    nFtpLoadExe_->setVisible(false);
    // The setting is read again at each opening of the menu, so a change in it shows without a
    // restart.
    connect(nHelp_, &QMenu::aboutToShow, this, [this] { nFtpLoadExe_->setVisible(IsFtpUpdateSet()); });
    nmfExit_ = menuBar()->addAction(QStringLiteral("Выход"));
    nmfExit_->setObjectName(QStringLiteral("NMFExit"));
    nmfExit_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F10));
    nmfExit_->setShortcutContext(Qt::ApplicationShortcut);
    // The action is also added to the window itself, so its shortcut does not depend on the menu
    // bar being visible.
    addAction(nmfExit_);
    connect(nmfExit_, &QAction::triggered, this, [this] { close(); });
}

void TCustomMainForm::PlaceAtDefault()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    QRect frame(QPoint(), DefaultSize(available));
    frame.moveCenter(available.center());
    setGeometry(frame);
}

// Takes nine tenths of the screen, held between 640x480 and 1000x700. An area of 1024x768 gives
// 921x691; one of 1920x1040 gives 1000x700. The lower bound wins on a tiny screen, so the result
// can be larger than the area passed in.
QSize TCustomMainForm::DefaultSize(const QRect& available)
{
    const int width = std::max(640, std::min(1000, available.width() * 9 / 10));
    const int height = std::max(480, std::min(700, available.height() * 9 / 10));
    return {width, height};
}

TCustomMainForm::~TCustomMainForm()
{
    // Undone from the last to the first: when one source was chained twice, the later entry holds
    // the first wrapper as its previous handler, and only this order ends with the original one.
    // The sources are kept as plain pointers, so they must outlive the window.
    for (auto it = chained_.rbegin(); it != chained_.rend(); ++it)
        it->source->OnRecordChanged = it->previous;
}

// Adds a handler behind the one the source already has instead of replacing it. The old handler is
// captured by value for the call and also stored for the destructor, which puts it back.
void TCustomMainForm::ChainRecordChanged(TRecSource& source, const std::function<void(TRecSource*, TFldRec*)>& handler)
{
    std::function<void(TRecSource*, TFldRec*)> previous = source.OnRecordChanged;
    chained_.append({&source, previous});
    source.OnRecordChanged = [previous, handler](TRecSource* sender, TFldRec* field) {
        if (previous)
            previous(sender, field);
        handler(sender, field);
    };
}

// Without a parent the menu belongs to the window but is not shown anywhere until the caller
// places it.
QMenu* TCustomMainForm::AddMenu(QMenu* parent, const QString& name, const QString& caption)
{
    QMenu* menu = parent ? parent->addMenu(caption) : new QMenu(caption, this);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    menus_.insert(name, menu);
    // The menu's own action is stored as an item too, so Item(name) finds a submenu's entry as
    // well as a plain command.
    items_.insert(name, menu->menuAction());
    return menu;
}

// An item given no action is passed to RunItem when triggered, so one handler can serve many
// items. A name used again replaces the earlier entry in the map, though the earlier action still
// exists.
QAction* TCustomMainForm::AddItem(QMenu* menu, const QString& name, const QString& caption,
                                  const std::function<void()>& action)
{
    QAction* item = menu ? menu->addAction(caption) : new QAction(caption, this);
    item->setObjectName(name);
    items_.insert(name, item);
    // A menu command: what it throws ends at this edge, not in Qt's own code.
    if (action)
        connect(item, &QAction::triggered, this, [action] { TLwApplication::RunCommand(action); });
    else
        connect(item, &QAction::triggered, this, [this, item] { TLwApplication::RunCommand([&] { RunItem(item); }); });
    return item;
}

QAction* TCustomMainForm::InsertItem(QMenu* menu, QAction* before, const QString& name, const QString& caption)
{
    // Created without a menu, since adding it to one would append it at the end; insertAction then
    // sets the position. A null before appends the item.
    QAction* item = AddItem(nullptr, name, caption);
    menu->insertAction(before, item);
    return item;
}

void TCustomMainForm::RegisterItem(QAction* item)
{
    // The object name is the key, so it has to be set before this call.
    items_.insert(item->objectName(), item);
}

void TCustomMainForm::RegisterMenu(const QString& name, QMenu* menu)
{
    menus_.insert(name, menu);
    items_.insert(name, menu->menuAction());
}

QAction* TCustomMainForm::Item(const QString& name) const
{
    return items_.value(name);
}

QMenu* TCustomMainForm::Menu(const QString& name) const
{
    return menus_.value(name);
}

// Runs the session at most once; later calls return the stored result. A session that something
// else already started counts as success, but the steps after login are then not repeated here.
bool TCustomMainForm::StartArm()
{
    if (startTried_)
        return started_;
    // Set before Run, which may process events: a show event or a nested call during the login
    // then cannot start a second run, and such a call gets false.
    startTried_ = true;
    TCustomArm* arm = GetCustomArm();
    if (!arm || arm->Started) {
        started_ = arm != nullptr;
        return started_;
    }
    // Installed before Run so that errors during the start already reach the session object. The
    // object is looked up at each call rather than captured, so the handler holds no pointer that
    // could go stale.
    TLwApplication::SetExceptionHandler([](const std::exception& e) {
        if (TCustomArm* a = GetCustomArm())
            a->HandleException(e);
    });
    started_ = arm->Run();
    if (!started_) {
        TLwApplication::SetExceptionHandler(nullptr);
        // Posted rather than called directly, because QApplication::exit has no effect while the
        // event loop is not yet running.
        QTimer::singleShot(0, qApp, [] { QApplication::exit(1); });
    } else {
        // The user's settings exist only after the login.
        LoadFormSize(this, QString());
        // Must follow LoadFormSize, since it judges the geometry just restored.
        KeepOnScreen();
        // The user's skin, where the program uses skins.
        if (SkinsEnabled() && !skin_) {
            skin_ = new TLwSkin(this);
            skin_->LoadSkin();
        }
        AfterStart();
        BuildRefMenu();
    }
    emit startFinished(started_);
    return started_;
}

void TCustomMainForm::AfterStart()
{
    // The database information window lists the reference books' rights.
    if (TLwVirtualDatabase* db = CurDatabase();
        db && db->Rights && !db->Rights->Groups.contains(QStringLiteral("Справочники")))
        db->Rights->Groups.append(QStringLiteral("Справочники"));
}

// Does nothing for a session that is not started or for a window that is not the application's
// main form.
void TCustomMainForm::FinishArm()
{
    TCustomArm* arm = GetCustomArm();
    if (arm && arm->Started && ApplicationMainForm() == this)
        arm->Finish();
}

void TCustomMainForm::BuildRefMenu()
{
    QList<int> numbers;
    GetRefNumbers(nmfRef_, numbers);
    AddRefItems(nmfRef_, numbers);
}

// Number 0 stands for a separator. For other numbers the registry is asked first and the current
// reference list second; a number known to neither is left out without a message.
void TCustomMainForm::AddRefItems(QMenu* menu, const QList<int>& numbers)
{
    for (int number : numbers) {
        if (number == 0) {
            menu->addSeparator();
            continue;
        }
        QString name;
        QString caption;
        if (const TRefRegItem* item = RefRegList().FindByNumber(number))
            caption = item->Caption;
        else if (!GetRefNameCaption(CurRefList(), number, name, caption))
            continue;
        menu->addAction(CreateRefItem(caption, number));
    }
}

TLwTBItemRef* TCustomMainForm::CreateRefItem(const QString& caption, int number)
{
    auto* item = new TLwTBItemRef(caption, number, this);
    item->setObjectName(QStringLiteral("NRef%1").arg(number));
    connect(item, &QAction::triggered, this, [this, item] { OpenRefItem(item); });
    return item;
}

void TCustomMainForm::OpenRef(TCustomRef* book, int style)
{
    if (book)
        book->EditCurrent(this, style);
}

void TCustomMainForm::OpenRefItem(QAction* item)
{
    if (!item || item->menu())
        return;
    // An entry whose book is missing or not accessible is hidden after the first attempt, so the
    // user is told once.
    if (!OpenRefNumber(item->data().toInt()))
        item->setVisible(false);
}

// Returns whether the book was found and may be opened, not whether the work in it succeeded.
bool TCustomMainForm::OpenRefNumber(int number)
{
    bool opened = false;
    // A command: what opening the book throws ends at this edge.
    TLwApplication::RunCommand([&] {
        TCustomRef* book = RefByNumber(number);
        if (!book) {
            ShowMessage(QStringLiteral("Справочник с номером ") + QString::number(number)
                        + QStringLiteral(" не найден!"));
            return;
        }
        if (book->GetAccess() == TCustomRef::kAccessNone) {
            ShowMessage(QStringLiteral("Нет доступа к справочнику \"") + book->GetCaption() + u'"');
            return;
        }
        // Set before OpenRef: an exception from the book's window then still counts as opened, and
        // the menu entry stays visible.
        opened = true;
        OpenRef(book, 0);
    });
    return opened;
}

// Looks at the direct entries of one menu, not into its submenus; null means the reference menu.
// The type check comes first because a separator or ordinary action without data would read as
// number 0.
QAction* TCustomMainForm::FindRefItem(int number, QMenu* menu) const
{
    for (QAction* item : (menu ? menu : nmfRef_)->actions())
        if (qobject_cast<TLwTBItemRef*>(item) && item->data().toInt() == number)
            return item;
    return nullptr;
}

void TCustomMainForm::SetRefItemImage(int number, int imageIndex)
{
    if (QAction* item = FindRefItem(number))
        DMBmp().SetItemImage(item, imageIndex);
}

// The list form is tested first, so it runs through its own Execute whatever else it derives from.
// A plain window is only shown and gives 0, as does a form that could not be made.
int TCustomMainForm::ShowChild(const TLwFormClass& formClass, int key)
{
    QWidget* form = nullptr;
    FindOrCreateChild(formClass, form, key);
    if (auto* list = qobject_cast<TFormDataSet*>(form))
        return list->Execute();
    if (auto* dialog = qobject_cast<QDialog*>(form))
        return RunModal(*dialog);
    if (form)
        form->show();
    return 0;
}

void TCustomMainForm::ShowAbout()
{
    ShowAboutBox(this);
}

void TCustomMainForm::LoadExeFromFtp()
{
    try {
        // A false result ends the command quietly; only an exception is reported. After a
        // successful copy the window is closed through closeEvent, so the user can still decline
        // to leave.
        if (!UpdateExeFromFtp(ReadSelfUpdateSettings()))
            return;
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()));
        return;
    }
    ShowMessage(QStringLiteral("Программа успешно скопировалась.\r\nНужно будет запусть ее по новой"));
    close();
}

void TCustomMainForm::KeepOnScreen()
{
    // A place saved on a screen that is gone, or a window shrunk to nothing,
    // would leave the user without a usable window.
    const QRect frame = geometry();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect available = screen->availableGeometry();
        const QRect visible = available.intersected(frame);
        // One screen showing at least 200x100 of the window is enough. A 1000x700 window restored
        // at x 1800 on a single screen 1920 wide shows only 120 pixels across, so it goes back to
        // the default place.
        if (visible.width() >= 200 && visible.height() >= 100 && frame.width() >= 320 && frame.height() >= 240)
            return;
    }
    if (!isMaximized())
        PlaceAtDefault();
}

void TCustomMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Start once the window is on the screen, from the event loop.
    if (!startTried_)
        QTimer::singleShot(0, this, [this] { StartArm(); });
}

// Without a form list the result is false and form is left untouched, which is why ShowChild
// starts it as null.
bool TCustomMainForm::FindOrCreateChild(const TLwFormClass& formClass, QWidget*& form, int key)
{
    TLwFormList* list = GetFormList();
    return list && list->FindOrCreateForm(nullptr, formClass, key, this, NewInstance, form);
}

QMenu* TCustomMainForm::WindowMenu()
{
    if (!windowMenu_) {
        windowMenu_ = menuBar()->addMenu(QStringLiteral("Окна"));
        windowMenu_->setObjectName(QStringLiteral("NMNWindows"));
        AttachWindowMenu(windowMenu_, this);
    }
    return windowMenu_;
}

void TCustomMainForm::closeEvent(QCloseEvent* event)
{
    // Any answer but yes, including dismissing the question, keeps the program open.
    if (GlbOptions().GlbMainAskOnExit
        && Dialogs().MessageDlg(QStringLiteral("Вы хотите выйти из программы?"), TMsgDlgType::Confirmation,
                                mbYes | mbNo, QStringLiteral("Выход"))
               != mrYes) {
        event->ignore();
        return;
    }
    // Child forms are closed while the session still runs, because one of them may refuse and the
    // user must then be able to go on working.
    if (TLwFormList* list = GetFormList(); list && !list->CloseOwnedForms(this)) {
        event->ignore();
        return;
    }
    TCustomArm* arm = GetCustomArm();
    if (arm && arm->Started) {
        // The window's place is a convenience: a settings file that cannot
        // be written must not keep the program from closing.
        try {
            SaveFormSize(this, QString());
        } catch (const std::exception&) {
        }
        FinishArm();
    }
    event->accept();
}

void InstallArmWindows()
{
    ArmServices().ShowCmdInfo = [](TCustomArm& arm, const QStringList& lines) { ShowCmdInfo(lines, arm.Arguments()); };
    // The windows are searched for at each caption change, so the hook can be installed before a
    // main window exists.
    SetMainCaptionHook([](const QString& caption) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<TCustomMainForm*>(w))
                main->setWindowTitle(caption);
    });
}
