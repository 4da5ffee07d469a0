#pragma once

#include "platform/datetime.h"

#include <QList>
#include <QString>
#include <QStringList>

class TLwDatabase;

// The messages kept in the database: system messages to running programs and
// mail-like messages in folders. Every function works on the given database
// (the workstation's when none is given) through the query wrapper; errors of
// the server leave as EQueryException.

// The database the functions work on: the given one, else the workstation's.
TLwDatabase* MesDatabase(TLwDatabase* db = nullptr);

// Who writes a message: the program's identifier (the executable's name
// when the program set none), the computer's name (at most 15 characters),
// the user's code and the session's login.
QString MesProgID();
QString MesCompName();
int MesUserCode(TLwDatabase* db = nullptr);
QString MesUserName(TLwDatabase* db = nullptr);

// Folder numbers of mail-like messages.
enum TMesFolder {
    MesIncoming = 1,
    MesUnread = 21,
    MesOutgoing = 2,
    MesPreliminary = 3,
    MesAwaitingGroup = 4,
    MesIncomingAwaiting = 5,
    MesOutgoingAwaiting = 6,
};
// Conditions over PlMessages aliased Ms (alias "" for none): sent by the user
// from this computer; addressed to this user, for any program or this one and
// any computer or this one; and a folder's.
QString MesSrcCondition(int userCode, const QString& alias);
QString MesDstCondition(const QString& alias, int userCode);
QString MesFolderCondition(int folder, int userCode);

// A mail-like message (a row of PlMessages).
struct TPlMessage {
    QString ID; // "{…}" once written
    QString ParentCode;
    QString GrpCode;
    TDateTime RegDate;
    int Kind = 0;
    int Status = 0; // 0 preliminary, 1 sent
    int SrcUsrCode = 0;
    QString SrcUsrName;
    QString SrcProgID;
    QString SrcCompName;
    int DstUsrCode = 0;
    QString DstUsrName;
    QString DstProgID;
    QString DstCompName;
    // The other recipients of the sending, codes and names in step.
    QList<int> DstCodes;
    QStringList DstNames;
    QString Subject;
    QString Body;
    int FlgReciept = 0;
    QString CodeReciept;
    int FlgRead = 0;
};

struct TMesRecipient {
    int Code = 0;
    QString Name;
};

// Posts a message to the recipients: one row each, all of one sending
// (GrpCode the first row's ID), in one transaction; each row's DstCodes and
// DstNames list the sending's other recipients; each recipient's running
// programs are told ("User Message", "GUID: {id}") when it commits. A given
// draft is sent as its first row. False, with nothing written, when a row
// cannot be written (the error is shown). The rows are answered in rows.
bool SendPlMessage(TPlMessage* draft, const QString& parentCode, const QString& subject,
                   const QList<TMesRecipient>& recipients, const QString& body, QList<TPlMessage>* rows = nullptr,
                   TLwDatabase* db = nullptr);
// Tells the recipient's running programs of the message; answers how many.
int NotifyRecipient(const QString& messageId, int recipientCode, int senderCode, TLwDatabase* db = nullptr);
// The answer to a message: a preliminary message to its sender.
TPlMessage PrepareReply(const TPlMessage& source, TLwDatabase* db = nullptr);
// Records that this user opened the message here (nothing for one's own
// message on one's own computer).
void LogMessageView(const QString& messageId, int senderCode, const QString& senderCompName, TLwDatabase* db = nullptr);
// Reads a message row; false when there is none the user may read.
bool ReadPlMessage(const QString& id, TPlMessage& out, TLwDatabase* db = nullptr);

// Counters of the folders: all and unread.
struct TMesCounts {
    int All[7] = {};
    int Unread[7] = {};
    QStringList UnreadIds; // sorted
};
TMesCounts CountMessages(TLwDatabase* db = nullptr);

// A user with his running programs' waits.
struct TUserItem {
    int UsrCode = 0;
    QString UsrName;
    QStringList MesIDs;
    bool OnLine = false;
};
// The users not deleted, by name, each with the waits of his live programs
// (lost waits are pruned first).
QList<TUserItem> LoadUsersList(TLwDatabase* db = nullptr);

// System messages. Answer the message's number / how many programs got it.
int SendSystemMessage(const QString& waitId, const QString& subject, const QString& text, TLwDatabase* db = nullptr);
// To every running program of every user: for an administrator or a user
// with the right "Отправлять системные сообщения".
int BroadcastSystemMessage(const QString& subject, const QString& text, TLwDatabase* db = nullptr);
// Removes the wait rows of programs that no longer run; answers how many.
int ClearDeadWaits(TLwDatabase* db = nullptr);
// Ends the server session of a lost listener (its own user or an
// administrator); false when the wait is gone.
bool EndListenerSession(const QString& waitId, TLwDatabase* db = nullptr);
