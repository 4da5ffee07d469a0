#include "admin/gui/formmain.h"

#include "admin/admarm.h"
#include "admin/gui/backupcommands.h"
#include "admin/gui/dbstructcommands.h"
#include "admin/gui/formlinkini.h"
#include "admin/gui/gridini.h"
#include "admin/gui/gridlocked.h"
#include "admin/gui/gridlwlogs.h"
#include "admin/gui/gridsessions.h"
#include "admin/gui/gridwordpar.h"
#include "admin/gui/mdiwindowlist.h"
#include "admin/gui/movecommands.h"
#include "admin/gui/refscommands.h"
#include "admin/gui/servicecommands.h"
#include "admin/gui/usersmenu.h"
#include "libmain/data/datasource.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/forms/formdataset.h"
#include "libmain/forms/gridalias.h"
#include "libmain/forms/gridcustomdataset.h"
#include "libmain/forms/lwapplication.h"
#include "libmain/forms/lwformlist.h"
#include "libmain/messages/messection.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"
#include "libmain/sqlexec/gui/formsqlexec.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QDockWidget>
#include <QEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// The books the menu opens by number.
const struct {
    const char* item;
    int number;
} kRefItems[] = {{"ngSysUsers", 96}, {"NUsers", 98},  {"nDefIni", 99},
                 {"nDefCmp", 100},   {"NGPlcRef", 9}, {"nSqlRef", 90}};

// Hides a child window's frame with the window and shows it with it: a list
// closed into hiding (kept for reuse) leaves no empty frame behind.
class TFrameOfChild : public QObject {
public:
    TFrameOfChild(QWidget* child, QMdiSubWindow* frame) : QObject(frame), frame_(frame)
    {
        child->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && !frame_->isHidden())
            frame_->hide();
        else if (event->type() == QEvent::Show && frame_->isHidden())
            frame_->show();
        return QObject::eventFilter(watched, event);
    }

private:
    QMdiSubWindow* frame_;
};

} // namespace

TAdmMessageHooks& AdmMessageHooks()
{
    static TAdmMessageHooks hooks;
    return hooks;
}

TUnattendedBackup& UnattendedBackupHook()
{
    static TUnattendedBackup hook;
    return hook;
}

TFormMain::TFormMain(QWidget* parent) : TCustomMainForm(parent)
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Администратор"));
    // A menu item chosen again opens a second window of its kind.
    NewInstance = true;
    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName(QStringLiteral("MDIArea"));
    setCentralWidget(mdiArea_);
    // The open windows are listed under the frame, where a click brings one
    // forward however many cover it.
    auto* dock = new QDockWidget(QStringLiteral("Окна"), this);
    dock->setObjectName(QStringLiteral("WindowListDock"));
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    // The list needs no title of its own: an empty bar of no height.
    auto* noTitle = new QWidget(dock);
    noTitle->setFixedSize(0, 0);
    dock->setTitleBarWidget(noTitle);
    windowList_ = new TMdiWindowList(mdiArea_, dock);
    dock->setWidget(windowList_);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("StatusPanel0"));
    statusBar()->addWidget(status_, 1);
    if (TCustomArm* arm = GetCustomArm())
        switches_ = ParseBackupSwitches(arm->Arguments());
    BuildMenus();
    BindOwnCommands();
}

TFormMain::~TFormMain()
{
    // The list goes before the frame's windows, so that their closing does
    // not reach it half destroyed.
    delete windowList_;
    FreeLinkIniForm();
}

QAction* TFormMain::Item(const QString& name) const
{
    return items_.value(name);
}

QMenu* TFormMain::Menu(const QString& name) const
{
    return menus_.value(name);
}

void TFormMain::BuildMenus()
{
    menus_.insert(QStringLiteral("NMFRef"), RefMenu());
    items_.insert(QStringLiteral("NMFRef"), RefMenu()->menuAction());
    QMenu* config = findChild<QMenu*>(QStringLiteral("NMFConfig"));
    menus_.insert(QStringLiteral("NMFConfig"), config);
    items_.insert(QStringLiteral("NMFConfig"), config->menuAction());
    // The program's menus stand before the books, "Утилиты" between the books
    // and the configuration.
    QAction* before = RefMenu()->menuAction();
    for (const TAdmMenuEntry& entry : AdmMenuTable()) {
        if (entry.Menu.isEmpty()) {
            if (menus_.contains(entry.Name))
                continue;
            auto* menu = new QMenu(entry.Caption, this);
            menu->setObjectName(entry.Name);
            menu->menuAction()->setObjectName(entry.Name);
            menu->setToolTipsVisible(true);
            menus_.insert(entry.Name, menu);
            items_.insert(entry.Name, menu->menuAction());
            menuBar()->insertAction(entry.Name == QLatin1String("nUtil") ? config->menuAction() : before,
                                    menu->menuAction());
            continue;
        }
        QMenu* menu = menus_.value(entry.Menu);
        QAction* item = entry.Caption.isEmpty() ? menu->addSeparator() : menu->addAction(entry.Caption);
        item->setObjectName(entry.Name);
        items_.insert(entry.Name, item);
        if (entry.Caption.isEmpty())
            continue;
        menu->setToolTipsVisible(true);
        item->setEnabled(false);
        item->setToolTip(entry.Reason);
        // A menu command: what it throws ends at this edge, not in Qt's own code.
        connect(item, &QAction::triggered, this, [this, name = entry.Name] {
            if (const auto command = commands_.value(name))
                TLwApplication::RunCommand(command);
        });
    }
    menuBar()->insertAction(HelpMenu()->menuAction(), WindowMenu()->menuAction());
    for (const char* name : {"ngSysLogins", "ngSysUsers", "NUsers"})
        Item(QString::fromLatin1(name))->setProperty("imageIndex", 59);
}

void TFormMain::BindCommand(const QString& name, std::function<void()> command)
{
    QAction* item = Item(name);
    if (!item)
        return;
    commands_.insert(name, std::move(command));
    item->setEnabled(true);
    item->setToolTip(QString());
}

void TFormMain::BindOwnCommands()
{
    BindCommand(QStringLiteral("nAliases"), [] {
        QString alias;
        EditAliases(alias);
    });
    BindCommand(QStringLiteral("nSqlExec"), [] { ShowSqlConsole(QString(), QString(), true); });
    BindCommand(QStringLiteral("NProcesses"), [this] { OpenChild(FormClassOf<TProcessListGrid>()); });
    BindCommand(QStringLiteral("ngrunprograms"), [this] { OpenChild(FormClassOf<TGridRunPrograms>()); });
    BindCommand(QStringLiteral("nLock"), [] { ShowLocks(); });
    BindCommand(QStringLiteral("NGLwEvents"), [this] { OpenChild(FormClassOf<TGridLwEvents>()); });
    BindCommand(QStringLiteral("NGLwVersions"), [this] { OpenChild(FormClassOf<TGridLwVersions>()); });
    BindCommand(QStringLiteral("nglwprograms"), [this] { OpenChild(FormClassOf<TGridLwPrograms>()); });
    BindCommand(QStringLiteral("NGIni"), [this] { OpenChild(FormClassOf<TGridIni>()); });
    BindCommand(QStringLiteral("nLinkIni"), [this] { ShowLinkIni(this); });
    BindCommand(QStringLiteral("nValIni"), [this] { ShowIniValues(); });
    BindBackupCommands(*this);
    BindServiceCommands(*this);
    BindDbStructCommands(*this);
    BindMoveCommands(*this);
    BindRefCommands(*this);
    const TAdmMessageHooks& messages = AdmMessageHooks();
    if (messages.OpenSystemMessages)
        BindCommand(QStringLiteral("NMesSystem"), [this] { AdmMessageHooks().OpenSystemMessages(this); });
    if (messages.OpenMessages)
        BindCommand(QStringLiteral("NMessages"), [this] { AdmMessageHooks().OpenMessages(this); });
    for (const auto& ref : kRefItems) {
        const QString name = QString::fromLatin1(ref.item);
        if (!RefRegList().FindByNumber(ref.number)) {
            Item(name)->setToolTip(
                QStringLiteral("Справочник с номером %1 не зарегистрирован в программе").arg(ref.number));
            continue;
        }
        const int number = ref.number;
        BindCommand(name, [this, number] {
            const int full = TCustomRef::kAccessDelete;
            if (number == 98)
                OpenRefNumber(number, UsersAccessLevel());
            else
                OpenRefNumber(number, IsServerAdmin() ? full : -1);
        });
    }
    BindUsersAndRights(*this);
}

void TFormMain::OpenRefNumber(int number, int accessLevel)
{
    TCustomRef* book = RefByNumber(number);
    if (!book) {
        ShowMessage(QStringLiteral("Справочник с номером ") + QString::number(number) + QStringLiteral(" не найден!"));
        return;
    }
    if (accessLevel >= 0)
        book->Access = accessLevel;
    if (book->GetAccess() == TCustomRef::kAccessNone) {
        ShowMessage(QStringLiteral("Нет доступа к справочнику \"") + book->GetCaption() + u'"');
        return;
    }
    OpenRef(book, 0);
}

int TFormMain::UsersAccessLevel()
{
    TLwDatabase* db = CurDatabase();
    if (!db || !db->UsrExist)
        return TCustomRef::kAccessView;
    if (IsServerAdmin())
        return TCustomRef::kAccessDelete;
    // The two permissions of a user's row, where the list keeps them.
    const bool canModify = ColumnExists(QString(), QStringLiteral("UsrList"), QStringLiteral("CanModify"));
    const bool manageRights = ColumnExists(QString(), QStringLiteral("UsrList"), QStringLiteral("ManageRights"));
    if (!canModify && !manageRights)
        return TCustomRef::kAccessView;
    TLwQuery query;
    query.SetSql({QStringLiteral("SELECT ")
                      + (canModify ? QStringLiteral("COALESCE(CanModify,0)") : QStringLiteral("0")) + u','
                      + (manageRights ? QStringLiteral("COALESCE(ManageRights,0)") : QStringLiteral("0")),
                  QStringLiteral("FROM UsrList WHERE UsrCode=:code")});
    query.SetParam(QStringLiteral("code"), db->UsrCode);
    if (!TryRunQuery(&query, true) || query.IsEmpty())
        return TCustomRef::kAccessView;
    if (query.Field(0).AsInteger() != 0)
        return TCustomRef::kAccessDelete;
    return query.Field(1).AsInteger() != 0 ? TCustomRef::kAccessChange : TCustomRef::kAccessView;
}

QWidget* TFormMain::OpenChild(const TLwFormClass& formClass)
{
    QWidget* form = nullptr;
    FindOrCreateChild(formClass, form);
    auto* list = qobject_cast<TFormDataSet*>(form);
    if (!list)
        return form;
    // A child of the frame, freed when it closes.
    list->IsChild = true;
    list->CloseAction = 2;
    // The frame is narrower than the columns the lists ask for: each column
    // takes the room its title and its rows need, measured again whenever
    // the list opens (a filter changed shows other rows).
    if (auto* grid = qobject_cast<TGridCustomDataSet*>(list)) {
        grid->AutoWidthWanted = true;
        // A text cut short would say less than the list holds: a column
        // wider than the frame is scrolled to instead.
        grid->SetMaxColumnWidth(0);
    }
    const QSize size = list->size();
    QMdiSubWindow* frame = mdiArea_->addSubWindow(list);
    if (auto* grid = qobject_cast<TGridCustomDataSet*>(list)) {
        // The rows are measured once they are there; the frame then takes
        // the room the columns need.
        connect(grid->DataSource(), &TLwDataSource::opened, grid, [this, grid, frame] {
            QTimer::singleShot(0, grid, [this, grid, frame] {
                grid->AutoWidthColumns();
                WidenToColumns(*grid, *frame);
            });
        });
    }
    frame->setAttribute(Qt::WA_DeleteOnClose);
    // A list opens at the size it asks for, but never larger than the frame
    // shows: a part beyond the frame's edge, its last buttons among it,
    // could not be reached.
    QSize wanted = frame->sizeHint().expandedTo(size);
    if (const QSize room = mdiArea_->viewport()->size(); mdiArea_->isVisible() && !room.isEmpty())
        wanted = wanted.boundedTo(room);
    frame->resize(wanted);
    connect(list, &QObject::destroyed, frame, &QObject::deleteLater);
    new TFrameOfChild(list, frame);
    list->Execute();
    frame->show();
    mdiArea_->setActiveSubWindow(frame);
    return list;
}

void TFormMain::WidenToColumns(TGridCustomDataSet& list, QMdiSubWindow& frame)
{
    if (QLayout* layout = list.layout())
        layout->activate();
    const int missing = list.WidthShortOfColumns();
    if (missing <= 0 || frame.isMaximized() || frame.isMinimized())
        return;
    // Where the frame has no room beside the list, the main window grows
    // toward the screen's width, never past it, and stays on the screen.
    int room = mdiArea_->viewport()->width() - frame.x();
    const int beyond = frame.width() + missing - room;
    if (const QScreen* shown = screen(); beyond > 0 && shown && !isMaximized() && !isFullScreen()) {
        const QRect available = shown->availableGeometry();
        const int border = frameGeometry().width() - width();
        const int wider = std::min(width() + beyond, available.width() - border);
        if (wider > width()) {
            room += wider - width();
            resize(wider, height());
            if (const int past = frameGeometry().right() - available.right(); past > 0)
                move(pos().x() - past, pos().y());
        }
    }
    frame.resize(std::min(frame.width() + missing, room), frame.height());
}

void TFormMain::ShowIniValues()
{
    // One window for the run: chosen again, it comes forward on the
    // installation it holds.
    if (iniValues_) {
        iniValues_->RefreshInstallations();
        if (auto* frame = qobject_cast<QMdiSubWindow*>(iniValues_->parentWidget()))
            mdiArea_->setActiveSubWindow(frame);
        return;
    }
    iniValues_ = qobject_cast<TFormGValIni*>(OpenChild(FormClassOf<TFormGValIni>()));
    if (iniValues_)
        iniValues_->RefreshInstallations();
}

bool TFormMain::IsServerAdmin() const
{
    if (const TAdmArm* arm = GetAdmArm())
        return arm->IsAdmin;
    const TLwDatabase* db = CurDatabase();
    return db && db->IsAdmin;
}

void TFormMain::GetRefNumbers(QMenu* menu, QList<int>& numbers)
{
    // The administrator's books are the items of its own menu.
    Q_UNUSED(menu);
    Q_UNUSED(numbers);
}

void TFormMain::BuildRefMenu()
{
    if (switches_.BackUp)
        return;
    TCustomMainForm::BuildRefMenu();
    UpdateMenus();
}

void TFormMain::AfterStart()
{
    TCustomMainForm::AfterStart();
    if (!switches_.BackUp) {
        if (IsServerAdmin())
            ClearDeadBackupRuns();
        return;
    }
    // The unattended backup: nobody waits at the screen, the program ends
    // with the backup's status and builds no menu.
    QApplication::processEvents();
    if (UnattendedBackupHook()) {
        exitCode_ = UnattendedBackupHook()(switches_);
    } else {
        std::fputs(
            QStringLiteral("Резервное копирование не входит в эту сборку программы.\n").toLocal8Bit().constData(),
            stderr);
        exitCode_ = 3;
    }
    const int code = exitCode_;
    QTimer::singleShot(0, qApp, [code] { QApplication::exit(code); });
}

void TFormMain::UpdateMenus()
{
    TLwDatabase* db = CurDatabase();
    if (!db)
        return;
    facts_ = ReadAdmMenuFacts(*db);
    facts_.Admin = IsServerAdmin();
    if (const TMesSection* messages = GetMesSection()) {
        facts_.Popup = messages->ListenerAvailable;
        facts_.Mail = messages->MailAvailable;
    }
    status_->setText(AdmStatusText(db->AliasName(), db->ServerName, db->DbName));
    for (const TAdmMenuEntry& entry : AdmMenuTable())
        if (QAction* item = Item(entry.Name))
            item->setVisible(entry.Visible(facts_));
    // The templates' menu: one item a registered template, none without.
    FillWordMenu(Menu(QStringLiteral("NWord")), db->DatabaseName(),
                 [this](int agrId, const QString& name) { OpenWordTemplate(agrId, name); });
}

TGridWordPar* TFormMain::OpenWordTemplate(int agrId, const QString& name)
{
    // One window a template: an open one comes forward.
    for (QMdiSubWindow* frame : mdiArea_->subWindowList())
        if (auto* list = qobject_cast<TGridWordPar*>(frame->widget()); list && list->AgrId() == agrId) {
            mdiArea_->setActiveSubWindow(frame);
            return list;
        }
    auto* list = qobject_cast<TGridWordPar*>(OpenChild(FormClassOf<TGridWordPar>()));
    if (list) {
        list->SetTemplate(agrId, name);
        list->Reopen();
    }
    return list;
}
