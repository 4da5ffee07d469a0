#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/messages/messagestore.h"

#include <QPointer>

#include <memory>

class QSplitter;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TGridPlMessage;
class TMesSection;

// Program-wide options of the message folders window.
struct TMessageListOptions {
    // Ask "Есть новые сообщения! Посмотрим?" before new mail opens the window.
    bool AskBeforeShowingNew = true;
    // New mail opens the unread messages one after another.
    bool OpenForNewMessages = false;
};
TMessageListOptions& MessageListOptions();

// "Список сообщений": the folder tree with its counters on the left and the
// message list of the chosen folder on the right. It hears of new mail from
// the message section (its counters are the section's) and closing only
// hides it, so it keeps hearing.
class TFormMessageList : public TChildFormAvto {
    Q_OBJECT

public:
    // The section whose counters and notifications the window follows.
    explicit TFormMessageList(TMesSection* section, QWidget* parent = nullptr);
    ~TFormMessageList() override;

    TMesSection* Section() const { return section_; }
    TGridPlMessage* List() const { return list_; }
    QTreeWidget* Tree() const { return tree_; }
    int CurrentFolder = MesIncoming;

    // The folder tree from the section's counters (empty while none are
    // loaded), the chosen folder kept.
    void BuildFolderTree();
    void RefreshTree();
    // The list of the node's folder (a root: the incoming folder).
    void SelectFolder(QTreeWidgetItem* node);
    void RefreshAll();
    // The unread folder, opened for new mail.
    void ShowUnread();
    // Shows the window or brings it forward; with a question, asks first
    // unless the options say not to or the window is already active.
    bool ShowMessageList(const QString& question = QString());
    // Opens the window on the unread folder; the list opens the unread
    // messages when the options say so.
    bool OpenUnreadMessages();
    // A notification of the section (which has just counted the folders):
    // with a message's identifier new unread mail is offered.
    void Notified(const QString& messageId);

    QString GetBaseCaption() const override;
    void UpdateButtons() override;

protected:
    void FormShow() override;

private:
    QTreeWidgetItem* FindFolder(int folder) const;

    TMesSection* section_;
    TGridPlMessage* list_;
    QTabWidget* tabs_;
    QTreeWidget* tree_;
    QSplitter* splitter_;
    bool listOpened_ = false;
    std::shared_ptr<bool> alive_;
};

// The program's one message folders window for the section (made hidden on
// first use; owned by owner, a window of its own, when one is given).
TFormMessageList* MessageListWindow(TMesSection* section = nullptr, QWidget* owner = nullptr);
// Unread mail that came before the program asked last: shows the folders
// window with the question "Есть новые сообщения! Посмотрим?" or, where the
// program opens new mail without asking, its unread messages. False when
// there was no new mail or the user declined.
bool AskShowNewMessages(TMesSection* section);
// Frees it (the program's end; tests).
void FreeMessageListWindow();
// Opens the program's message folders window (the menu item "Сообщения").
void ShowMessageFolders();
