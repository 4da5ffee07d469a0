/*
 * Shows a folder tree beside a message grid and keeps both in step with the counts of a message
 * section. Choosing a folder makes the grid reread; a grid refresh recounts the section and
 * rebuilds the tree. News from the section arrives through its Notifier and may bring the window
 * forward with a question. The free functions at the end share a single window, created on first
 * need and tracked by one static pointer.
 */
#include "libmain/messages/gui/formmessagelist.h"

#include "libmain/comp/listoperations.h"
#include "libmain/messages/gui/gridplmessage.h"
#include "libmain/messages/messection.h"
#include "platform/dialogs.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kFolderRole = Qt::UserRole + 1;

// The QPointer becomes null when the window is destroyed, by whatever route, and the next request
// then builds a new one.
QPointer<TFormMessageList>& TheMessageList()
{
    static QPointer<TFormMessageList> window;
    return window;
}

} // namespace

TMessageListOptions& MessageListOptions()
{
    static TMessageListOptions options;
    return options;
}

TFormMessageList::TFormMessageList(TMesSection* section, QWidget* parent)
    : TChildFormAvto(parent), section_(section), alive_(std::make_shared<bool>(true))
{
    setObjectName(QStringLiteral("FormMessageList"));
    SetBaseCaption(QStringLiteral("Список сообщений"));
    FixedCaptions = true;
    DbBound = false;
    CloseAction = 1;
    SetMode(kOpView);
    auto* layout = new QHBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Horizontal, Body());
    layout->addWidget(splitter_);
    tabs_ = new QTabWidget(splitter_);
    tabs_->setObjectName(QStringLiteral("TabFolders"));
    tabs_->setTabPosition(QTabWidget::South);
    tabs_->tabBar()->hide();
    // Created without a parent; addTab below hands it to the tab widget, which then owns it.
    tree_ = new QTreeWidget();
    tree_->setObjectName(QStringLiteral("TreeFolders"));
    tree_->setHeaderHidden(true);
    tabs_->addTab(tree_, QStringLiteral("Все"));
    auto* right = new QWidget(splitter_);
    right->setObjectName(QStringLiteral("PanelList"));
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    list_ = new TGridPlMessage();
    list_->SetDatabase(section_ ? section_->Database() : nullptr);
    list_->SetFolder(MesIncoming);
    list_->Dock(right);
    rightLayout->addWidget(list_);
    list_->InitFilter();
    // The recount comes first because the tree prints the section's counts.
    list_->OnRefreshed = [this] {
        if (section_)
            section_->RefreshCounts();
        RefreshTree();
    };
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({230, 900});
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { SelectFolder(item); });
    if (section_) {
        // The section keeps this subscriber after the window has gone. The weak pointer then fails
        // to lock, and the captured window pointer is not used.
        std::weak_ptr<bool> alive = alive_;
        section_->Notifier.append([this, alive](const QString& id) {
            if (alive.lock())
                Notified(id);
        });
    }
    resize(1150, 560);
}

TFormMessageList::~TFormMessageList()
{
    // Expires the subscriber's weak pointer at the start of destruction, before the members go.
    alive_.reset();
}

QString TFormMessageList::GetBaseCaption() const
{
    return QStringLiteral("Список сообщений");
}

void TFormMessageList::UpdateButtons()
{
    TChildFormAvto::UpdateButtons();
    BtnOk()->hide();
}

void TFormMessageList::FormShow()
{
    TChildFormAvto::FormShow();
    PanelBtn()->hide();
    // The list is loaded on the first showing only; later ones just rebuild the tree.
    if (!listOpened_) {
        listOpened_ = true;
        list_->Execute();
    }
    RefreshTree();
}

void TFormMessageList::RefreshTree()
{
    if (tabs_->currentIndex() == 0)
        BuildFolderTree();
}

// Returns null when the folder has no node, as when the tree is still empty for lack of counts.
QTreeWidgetItem* TFormMessageList::FindFolder(int folder) const
{
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if ((*it)->data(0, kFolderRole).toInt() == folder)
            return *it;
    return nullptr;
}

void TFormMessageList::BuildFolderTree()
{
    // Clearing and reselecting would otherwise fire currentItemChanged and reread the list. As a
    // list refresh rebuilds the tree in turn, that could go round in circles.
    const QSignalBlocker quiet(tree_);
    // Read before clear() deletes the items. With nothing selected, CurrentFolder says which node
    // to choose.
    const int chosen = tree_->currentItem() ? tree_->currentItem()->data(0, kFolderRole).toInt() : CurrentFolder;
    tree_->clear();
    if (!section_ || !section_->CountsLoaded)
        return;
    const TMesCounts& c = section_->Counts;
    auto node = [](QTreeWidgetItem* item, const QString& text, int folder) {
        item->setText(0, text);
        item->setData(0, kFolderRole, folder);
        item->setToolTip(0, text);
        return item;
    };
    // The caption brings its own opening bracket: "Исходящие (" with 12 messages, 3 of them
    // unread, becomes "Исходящие (12 / 3)".
    auto pair = [&c](const QString& caption, int folder) {
        return caption + QString::number(c.All[folder]) + QStringLiteral(" / ") + QString::number(c.Unread[folder])
               + u')';
    };
    // The first letter of "Bходящие" is a Latin B, as the programs have
    // always shown it.
    auto* all = node(new QTreeWidgetItem(tree_), QStringLiteral("Общий список"), 0);
    node(new QTreeWidgetItem(all), pair(QStringLiteral("Bходящие ("), MesIncoming), MesIncoming);
    node(new QTreeWidgetItem(all), pair(QStringLiteral("Исходящие ("), MesOutgoing), MesOutgoing);
    node(new QTreeWidgetItem(all), QStringLiteral("Непрочитанные (%1)").arg(c.Unread[MesIncoming]), MesUnread);
    node(new QTreeWidgetItem(all), QStringLiteral("Предварительные (%1)").arg(c.All[MesPreliminary]), MesPreliminary);
    auto* awaiting = node(new QTreeWidgetItem(tree_), pair(QStringLiteral("Требующие ответа ("), MesAwaitingGroup),
                          MesAwaitingGroup);
    node(new QTreeWidgetItem(awaiting), pair(QStringLiteral("Bходящие ("), MesIncomingAwaiting), MesIncomingAwaiting);
    node(new QTreeWidgetItem(awaiting), pair(QStringLiteral("Исходящие ("), MesOutgoingAwaiting), MesOutgoingAwaiting);
    tree_->expandAll();
    if (QTreeWidgetItem* item = FindFolder(chosen))
        tree_->setCurrentItem(item);
}

void TFormMessageList::SelectFolder(QTreeWidgetItem* node)
{
    // A selection made while the window is hidden does not load the list.
    if (!node || !isVisible())
        return;
    // Only child nodes name the folder to load; a top-level node loads CurrentFolder.
    const int folder = node->parent() ? node->data(0, kFolderRole).toInt() : CurrentFolder;
    list_->SetFolder(folder);
    list_->Reread();
}

void TFormMessageList::RefreshAll()
{
    RefreshTree();
    list_->Reread();
}

void TFormMessageList::ShowUnread()
{
    // Set for the length of this call: a tree built meanwhile without a selection picks the unread
    // folder, and so does SelectFolder on a top-level node. It returns to MesIncoming at the end.
    CurrentFolder = MesUnread;
    list_->SetFolder(MesUnread);
    if (!isVisible())
        ShowMessageList();
    {
        // The signal is held back so that the list is reread once, by the direct SelectFolder call
        // below. That call also works when the folder was already current and no signal would
        // come.
        const QSignalBlocker quiet(tree_);
        if (QTreeWidgetItem* item = FindFolder(MesUnread))
            tree_->setCurrentItem(item);
    }
    if (tabs_->currentIndex() == 0)
        SelectFolder(tree_->currentItem());
    CurrentFolder = MesIncoming;
}

bool TFormMessageList::ShowMessageList(const QString& question)
{
    // The question is skipped when the user already has this window in front.
    const bool active = isVisible() && isActiveWindow();
    if (!question.isEmpty() && MessageListOptions().AskBeforeShowingNew && !active
        && Dialogs().MessageDlg(question, TMsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        return false;
    if (isVisible()) {
        RefreshAll();
        if (isMinimized())
            showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
    return true;
}

bool TFormMessageList::OpenUnreadMessages()
{
    // Set before ShowUnread, which rereads the list, so the grid has the option by the time it
    // loads.
    list_->OpenUnread = MessageListOptions().OpenForNewMessages;
    ShowUnread();
    return true;
}

// An empty id, no new unread mail or a "no" to the question all end in a plain tree refresh.
void TFormMessageList::Notified(const QString& messageId)
{
    // The section counted the folders anew before it told its subscribers:
    // it knows whether unread mail came that it did not know before.
    if (!messageId.isEmpty() && section_ && section_->NewUnread
        && ShowMessageList(QStringLiteral("Есть новые сообщения! Посмотрим?"))) {
        OpenUnreadMessages();
        return;
    }
    RefreshTree();
}

// The section and owner count only when the window is created; later calls get the existing window
// whatever they pass.
TFormMessageList* MessageListWindow(TMesSection* section, QWidget* owner)
{
    QPointer<TFormMessageList>& window = TheMessageList();
    if (!window) {
        TMesSection* s = section ? section : GetMesSection();
        // Without loaded counts the first tree would come up empty.
        if (s && !s->CountsLoaded)
            s->RefreshCounts();
        window = new TFormMessageList(s, owner);
        // A widget with a parent is normally drawn inside it; the flag makes this one a separate
        // window that still belongs to its owner.
        if (owner)
            window->setWindowFlag(Qt::Window, true);
    }
    return window;
}

bool AskShowNewMessages(TMesSection* section)
{
    if (!section || !section->NewUnread)
        return false;
    // Cleared before the question, so a refusal is not followed by the same question on the next
    // call.
    section->NewUnread = false;
    TFormMessageList* window = MessageListWindow(section);
    // With asking on, agreement just shows the window; with it off, the unread folder is opened at
    // once.
    if (MessageListOptions().AskBeforeShowingNew)
        return window->ShowMessageList(QStringLiteral("Есть новые сообщения! Посмотрим?"));
    return window->OpenUnreadMessages();
}

void FreeMessageListWindow()
{
    // Does nothing when there is no window, since deleting a null pointer is allowed.
    delete TheMessageList().data();
}

void ShowMessageFolders()
{
    if (TFormMessageList* window = MessageListWindow())
        window->ShowMessageList();
}
