#pragma once

#include "libmain/forms/griddbgridview.h"
#include "libmain/messages/messagestore.h"

#include <functional>

class TFltField;
class TFltInteger;
class TFltSelectValue;
class TLwDatabase;

// "Сообщения": the mail-like messages of one folder. The message folders
// window chooses the folder and tells the list when to open the unread
// messages one after another. A draft is changed and deleted; a sent
// message is viewed, answered ("Ответить"), forwarded ("Переслать") or
// copied. Deleting takes the marked rows (the current one when none is
// marked) and deletes only the user's own drafts among them.
class TGridPlMessage : public TGridDBGridView {
    Q_OBJECT

public:
    explicit TGridPlMessage(QWidget* parent = nullptr);

    // The connection the list works on; the workstation's when none is given.
    void SetDatabase(TLwDatabase* db);
    TLwDatabase* Database() const;

    // The folder (TMesFolder); each folder keeps its own column layout.
    void SetFolder(int folder);
    int Folder() const { return folder_; }
    // Set just before a refresh: the refresh then shows every unread
    // incoming message in its card, oldest first; cleared after it.
    bool OpenUnread = false;
    // After every refresh (the folder counters follow the list).
    std::function<void()> OnRefreshed;

    QAction* BtnReply() const { return btnReply_; }
    QAction* BtnForward() const { return btnForward_; }
    TFltInteger* FltDays() const { return fltDays_; }
    TFltSelectValue* FltRec() const { return fltRec_; }

    // The message of the current row; false without rows.
    bool CurrentMessage(TPlMessage& message) const;
    // Whether the current row is an unread message of an incoming folder.
    bool CurrentUnread() const;

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    QString GetWhere() override;
    QString GetOrderBy() override;
    void UpdateMenus() override;
    void Reopen() override;
    bool ExecuteOperation(int code) override;
    // Runs the unread messages through their cards: each is shown (and so
    // logged as viewed) or stays unread. Answers how many were shown.
    int OpenUnreadMessages();
    // Reads the list again keeping the current row.
    void Reread();

private:
    bool IncomingFolder() const;
    void RowChanged();
    QStringList MarkedIds() const;
    bool DeleteMarked();
    QString RowText(const char* field) const;

    TLwDatabase* db_ = nullptr;
    int folder_ = -1;
    bool reply_ = false;
    bool forward_ = false;
    bool runningUnread_ = false;
    QAction* btnReply_;
    QAction* btnForward_;
    TFltInteger* fltDays_;
    TFltSelectValue* fltRec_;
};
