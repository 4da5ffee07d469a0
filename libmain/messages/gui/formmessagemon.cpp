/*
 * Keeps a window with the message list of this run, an embedded pane for the chosen message and a
 * blinking tray icon for unread ones. A new message enters at NewMessageArrived, which picks the
 * monitor, the tray icon or a popup from MessageMonitorMode() and the popup kind. List rows hold
 * the message's Id and look the item up in GetMessageList() when they are chosen or saved. The
 * monitor is a single object made on demand; hiding or closing it also ends monitor mode, and the
 * next show rebuilds the list from the message list.
 */
#include "libmain/messages/gui/formmessagemon.h"

#include "libmain/messages/gui/formpopupmessage.h"
#include "libmain/messages/messagelist.h"
#include "libmain/messages/messection.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "platform/dialogs.h"

#include <QActionGroup>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeWidget>

namespace {

const QString kMonitorSection = QStringLiteral("MessageMonitor");
const QString kDirKey = QStringLiteral("Dir");
// Together with the 100 ms timer interval this makes one turn of the dot last 8 * 100 = 800 ms.
constexpr int kBlinkSteps = 8;

// One frame of the tray icon's circle: a dot that walks round a ring.
QIcon BlinkFrame(int step)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x2a, 0x6f, 0xb8));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(4, 8, 24, 16, 3, 3);
    p.setBrush(Qt::white);
    // A step is an eighth of a turn, 45 degrees. Step 0 puts the dot's centre at (21, 16) and step
    // 2 at (16, 21); y grows downwards, so the dot walks clockwise.
    const double angle = 2 * 3.14159265358979 * step / kBlinkSteps;
    p.drawEllipse(QPointF(16 + 5 * std::cos(angle), 16 + 5 * std::sin(angle)), 3, 3);
    return QIcon(pixmap);
}

} // namespace

// Returns a reference to the one flag, so callers both read it and assign through it. It starts
// false, which leaves new messages to the popup kind.
bool& MessageMonitorMode()
{
    static bool mode = false;
    return mode;
}

TFormMessageMon::TFormMessageMon(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FormMessageMon"));
    setWindowTitle(QStringLiteral("Монитор сообщений"));
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("ListView"));
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setHeaderLabels({QStringLiteral("№"), QStringLiteral("АРМ"), QStringLiteral("От кого"),
                            QStringLiteral("Тема"), QStringLiteral("Дата"), QStringLiteral("Время")});
    // One width for each of the six header labels above; the array, the labels, the loop bound and
    // the values in AddListItem have to change together.
    const int widths[] = {40, 100, 200, 200, 80, 60};
    for (int i = 0; i < 6; ++i)
        list_->setColumnWidth(i, widths[i]);
    // Made without a parent because addWidget below hands it to the splitter, which then deletes
    // it with the window.
    pane_ = new TFormPopupMessage;
    pane_->SetEmbedded();
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(list_);
    splitter->addWidget(pane_);
    setCentralWidget(splitter);
    resize(700, 480);

    QMenu* file = menuBar()->addMenu(QStringLiteral("Файл"));
    file->setObjectName(QStringLiteral("NFile"));
    QAction* save = file->addAction(QStringLiteral("Сохранить ..."), this, &TFormMessageMon::SaveOne);
    save->setObjectName(QStringLiteral("NSave"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    QAction* saveAll = file->addAction(QStringLiteral("Сохранить все ..."), this, &TFormMessageMon::SaveAll);
    saveAll->setObjectName(QStringLiteral("NSaveAll"));
    saveAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    QMenu* popups = menuBar()->addMenu(QStringLiteral("Всплывающие сообщения"));
    popups->setObjectName(QStringLiteral("NPopups"));
    kinds_ = new QActionGroup(this);
    const QStringList captions = PopupShowTypeCaptions();
    // The position in the captions is the popup kind itself. It is kept as the action's data for
    // LoadSettings, and showEvent finds an action by that position, so no other action may be put
    // in between.
    for (int kind = 0; kind < captions.size(); ++kind) {
        QAction* a = popups->addAction(captions.at(kind));
        a->setObjectName(QStringLiteral("NShowType%1").arg(kind));
        a->setCheckable(true);
        a->setData(kind);
        kinds_->addAction(a);
        // Connected to triggered, which setChecked does not emit, so ticking the current kind in
        // LoadSettings does not store the setting again.
        connect(a, &QAction::triggered, this, [kind] { SetPopupShowType(kind); });
    }
    QAction* quit = menuBar()->addAction(QStringLiteral("Выход"), this, &QWidget::close);
    quit->setObjectName(QStringLiteral("NExit"));

    // A click on the row that is already current emits no currentItemChanged, so the click is
    // handled as well and shows the message again. The tray icon is refreshed after the message is
    // shown, so that it reflects the state showing has left.
    connect(list_, &QTreeWidget::itemClicked, this, [this] {
        RowChosen();
        UpdateTrayIcon();
    });
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] {
        RowChosen();
        UpdateTrayIcon();
    });

    blink_ = new QTimer(this);
    blink_->setInterval(100);
    connect(blink_, &QTimer::timeout, this, [this] {
        blinkStep_ = (blinkStep_ + 1) % kBlinkSteps;
        if (tray_)
            tray_->setIcon(BlinkFrame(blinkStep_));
    });
    // Without a system tray tray_ stays null, and UpdateTrayIcon shows the window instead. The
    // icon made here stays invisible until UpdateTrayIcon finds an unread message.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(BlinkFrame(0), this);
        tray_->setToolTip(QStringLiteral("Есть непрочтенные сообщения"));
        // The tray icon does not take ownership of its context menu, so the menu gets this window
        // as its parent.
        auto* menu = new QMenu(this);
        menu->addAction(QStringLiteral("Последнее непрочтенное сообщение"), this, &TFormMessageMon::ShowLastUnread);
        menu->addAction(QStringLiteral("Монитор сообщений"), this, [] { ToggleMessageMonitor(); });
        tray_->setContextMenu(menu);
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                ShowLastUnread();
        });
    }
}

TFormMessageMon::~TFormMessageMon() = default;

// Ticks the action of the stored popup kind and reads the folder where the save dialog starts.
// With no program settings the folder is empty.
void TFormMessageMon::LoadSettings()
{
    const int kind = GetPopupShowType();
    for (QAction* a : kinds_->actions())
        a->setChecked(a->data().toInt() == kind);
    const TLwSqlIniFile* ini = ProgramSettings();
    lastFolder_ = ini ? ini->ReadString(kMonitorSection, kDirKey, QString()) : QString();
}

void TFormMessageMon::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    kinds_->actions().at(PopupHidden)->setVisible(GetMessageList().AllowSkip);
    // Messages that came while the window was hidden may have gone to popups or just to the tray
    // icon without a row, so the list is filled anew on show.
    Rebuild();
    LoadSettings();
}

// Turns monitor mode off, so that later messages are routed by the popup kind again, and stores
// the folder of the last save. GetMessageMonitor clears WA_DeleteOnClose, so its window outlives
// the close and can be shown again.
void TFormMessageMon::closeEvent(QCloseEvent* event)
{
    MessageMonitorMode() = false;
    IniWriteStringDef(kMonitorSection, kDirKey, lastFolder_, QString());
    QMainWindow::closeEvent(event);
}

void TFormMessageMon::Rebuild()
{
    // Clearing the list and setting the current row would otherwise run the selection handlers
    // halfway through the rebuild. With signals blocked, the pane has to be filled by the explicit
    // ShowInPane calls below.
    const QSignalBlocker quiet(list_);
    list_->clear();
    const TMessageList& messages = GetMessageList();
    for (int i = 0; i < messages.Count(); ++i)
        AddListItem(messages.ItemAt(i));
    if (list_->topLevelItemCount() > 0) {
        QTreeWidgetItem* last = list_->topLevelItem(list_->topLevelItemCount() - 1);
        list_->setCurrentItem(last);
        list_->scrollToItem(last);
        ShowInPane(messages.ItemAt(last->data(0, Qt::UserRole).toInt()));
    } else {
        // An empty list also clears current_, which makes SaveOne do nothing.
        ShowInPane(nullptr);
    }
}

void TFormMessageMon::AddListItem(TMessageItem* item)
{
    if (!item)
        return;
    const QDateTime at = item->RegDate.ToQDateTime();
    auto* row = new QTreeWidgetItem({QString::number(item->Number()), item->Arm, item->Sender, item->Subject,
                                     item->RegDate.IsZero() ? QString() : at.toString(QStringLiteral("dd.MM.yyyy")),
                                     item->RegDate.IsZero() ? QString() : at.toString(QStringLiteral("hh:mm:ss"))});
    // Rebuild walks ItemAt over the positions 0 to Count() - 1, while the rows pass this Id to the
    // same ItemAt. An item's Id therefore has to be its position in the message list.
    row->setData(0, Qt::UserRole, item->Id);
    list_->addTopLevelItem(row);
}

void TFormMessageMon::AddAndShow(TMessageItem* item)
{
    if (!item)
        return;
    const QSignalBlocker quiet(list_);
    AddListItem(item);
    QTreeWidgetItem* row = list_->topLevelItem(list_->topLevelItemCount() - 1);
    list_->setCurrentItem(row);
    list_->scrollToItem(row);
    ShowInPane(item);
}

void TFormMessageMon::ShowInPane(TMessageItem* item)
{
    current_ = item;
    pane_->ShowMessageItem(item);
}

void TFormMessageMon::RowChosen()
{
    if (QTreeWidgetItem* row = list_->currentItem())
        ShowInPane(GetMessageList().ItemAt(row->data(0, Qt::UserRole).toInt()));
}

// Asks the message list for its last unread message and sets the indicator to match, so it must be
// called after anything that may change what is unread. The blink timer runs just while the tray
// icon is visible.
void TFormMessageMon::UpdateTrayIcon()
{
    // The visibility test keeps a monitor that is already open from being shown again. Monitor
    // mode is left as it was, so a window opened this way gets its new rows through the
    // hidden-popup branch of NewMessageArrived.
    if (!tray_ && GetMessageList().LastUnread() && !isVisible()) {
        // A desktop without a tray: the monitor itself says that messages
        // wait, without taking the focus from the user's work.
        setAttribute(Qt::WA_ShowWithoutActivating);
        show();
    }
    trayOn_ = GetMessageList().LastUnread() != nullptr;
    if (tray_) {
        tray_->setVisible(trayOn_);
        if (trayOn_)
            blink_->start();
        else
            blink_->stop();
    }
}

// Shows the message where new ones currently go, in the monitor or in a popup. With nothing unread
// it just refreshes the indicator.
void TFormMessageMon::ShowLastUnread()
{
    TMessageItem* item = GetMessageList().LastUnread();
    if (item) {
        if (MessageMonitorMode())
            AddAndShow(item);
        else
            ShowPopupMessage(item);
    }
    UpdateTrayIcon();
}

QStringList TFormMessageMon::MessageLines(const TMessageItem& item)
{
    const QString at =
        item.RegDate.IsZero()
            ? QString()
            : item.RegDate.ToQDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + QLatin1Char(':');
    return {QStringLiteral("Сообщение № ") + QString::number(item.Number()),
            QStringLiteral("АРМ: ") + item.Arm,
            QStringLiteral("От: ") + item.Sender,
            QStringLiteral("Дата/Время: ") + at,
            QStringLiteral("Тема: ") + item.Subject,
            QStringLiteral("--- текст ---"),
            item.Message,
            QStringLiteral("--- текст ---")};
}

// Puts an empty line before every message, the first included: two messages give 2 * (1 + 8) = 18
// entries.
QStringList TFormMessageMon::AllLines(const QList<TMessageItem*>& items)
{
    QStringList lines;
    for (const TMessageItem* item : items) {
        lines << QString();
        lines << MessageLines(*item);
    }
    return lines;
}

void TFormMessageMon::SaveLines(const QString& caption, const QStringList& lines)
{
    QString name = Dialogs().SaveFileName(caption, lastFolder_, QStringLiteral("Текстовый файл (*.txt)"));
    if (name.isEmpty())
        return;
    // A name such as "report" becomes "report.txt", while "report.log" keeps its own suffix.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".txt");
    // Remembered before the file is opened, so the next dialog starts in this folder even when
    // writing fails.
    lastFolder_ = QFileInfo(name).absolutePath();
    QFile file(name);
    // Opened without text mode, so lines end in a bare line feed on every platform. The flush
    // brings out errors that write() may have left in the buffer.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0 || !file.flush())
        ShowError(QStringLiteral("Не удалось записать файл %1: %2").arg(name, file.errorString()));
}

void TFormMessageMon::SaveOne()
{
    if (!current_)
        return;
    SaveLines(QStringLiteral("Сохранение сообщения"), MessageLines(*current_));
}

void TFormMessageMon::SaveAll()
{
    if (list_->topLevelItemCount() == 0)
        return;
    QList<TMessageItem*> items;
    // Goes through the rows in display order; a row whose message the list no longer returns is
    // skipped.
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        if (TMessageItem* item = GetMessageList().ItemAt(list_->topLevelItem(i)->data(0, Qt::UserRole).toInt()))
            items << item;
    SaveLines(QStringLiteral("Сохранение сообщений"), AllLines(items));
}

namespace {

// The QPointer becomes null when the window is deleted by whatever path, so GetMessageMonitor can
// tell that a new one is needed.
QPointer<TFormMessageMon>& Monitor()
{
    static QPointer<TFormMessageMon> monitor;
    return monitor;
}

} // namespace

void FreeMessageMonitor()
{
    delete Monitor().data();
    // A mode left on would make the next message create a fresh, hidden monitor and go there
    // unseen instead of into a popup.
    MessageMonitorMode() = false;
}

TFormMessageMon* GetMessageMonitor()
{
    QPointer<TFormMessageMon>& monitor = Monitor();
    if (!monitor) {
        monitor = new TFormMessageMon;
        monitor->setAttribute(Qt::WA_DeleteOnClose, false);
        // Owned by the application: freed with it.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, monitor.data(), &QObject::deleteLater);
        monitor->LoadSettings();
    }
    return monitor;
}

void ToggleMessageMonitor()
{
    try {
        TFormMessageMon* monitor = GetMessageMonitor();
        // A monitor that is visible but behind other windows is brought forward; it is hidden just
        // when it is the active window.
        if (monitor->isVisible() && monitor->isActiveWindow()) {
            monitor->hide();
            MessageMonitorMode() = false;
            return;
        }
        monitor->show();
        monitor->raise();
        monitor->activateWindow();
        MessageMonitorMode() = true;
    } catch (...) {
        // If the window could not be made or shown, messages must not be sent to it, so the mode
        // goes off before the error travels on.
        MessageMonitorMode() = false;
        throw;
    }
}

void NewMessageArrived(TMessageItem& item)
{
    if (MessageMonitorMode())
        GetMessageMonitor()->AddAndShow(&item);
    else if (GetPopupShowType() == PopupHidden) {
        // Creates the monitor even if nobody has opened it, because the tray icon belongs to it. A
        // row is added just to a visible window; a hidden one rebuilds its list in showEvent.
        TFormMessageMon* monitor = GetMessageMonitor();
        if (monitor->isVisible())
            monitor->AddListItem(&item);
        monitor->UpdateTrayIcon();
    } else
        ShowPopupMessage(&item);
}

void InstallMessageWindows()
{
    MessageShownHook() = [](TMessageItem& item) { NewMessageArrived(item); };
}
