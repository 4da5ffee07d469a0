#pragma once

#include "libmain/messages/messagestore.h"

#include <QList>
#include <QString>
#include <QStringList>

class TLwDatabase;

// The operations of the mail-like messages' windows: drafts, receipts,
// replies and forwards made from a list row, deleting, the unread run and
// the users on line. Every function works on the given database (the
// workstation's when none is given); values reach the server as parameters.

// Writes the user's draft (Status 0): inserts it when it has no ID yet (the
// ID is set), else updates the user's own draft of that ID. stamp: ChgDate
// is set to now. False (the error shown) when nothing was written.
bool SavePlDraft(TPlMessage& draft, bool stamp, TLwDatabase* db = nullptr);
// Whether two messages differ in a column the user edits (the ID aside).
bool PlMessagesDiffer(const TPlMessage& a, const TPlMessage& b);

// The receipt of a message: what the recipient's "Подтвердить" sends back to
// the sender.
enum class TConfirmResult { Sent, NotRecipient, AlreadyConfirmed, Failed };
// Sends the receipt of the message as its recipient (one row, the sender
// told once), in one transaction. A message the user already confirmed gets
// no second receipt, also when two programs of the user confirm at once.
TConfirmResult ConfirmPlMessage(const TPlMessage& message, TPlMessage* receipt = nullptr, TLwDatabase* db = nullptr);
// The receipt text: "Это сообщение является подтверждением получения
// сообщения.\r\nОригинал:\r\n" and the message's body.
QString ReceiptBody(const QString& body);
// Whether a receipt of the message sent by the recipient exists.
bool HasReceipt(const QString& messageId, int recipientCode, TLwDatabase* db = nullptr);
// The newest receipt of the message as the card shows it: "dd.mm.yy hh:nn
// Тема: <subject>", or "***" when there is none.
QString ReceiptLine(const QString& messageId, TLwDatabase* db = nullptr);

// A new draft from a list row: a plain copy, a reply or a forward. Every one
// gets "RE:" before the subject (a reply, made by PrepareReply first, thus
// twice), the row as its parent, the further recipients resolved again from
// the users by name (names no longer there drop out), and this user, program
// and computer as its sender. A forward has no main recipient.
enum class TPlCopyKind { Copy, Reply, Forward };
TPlMessage PlMessageCopy(const TPlMessage& row, TPlCopyKind kind, TLwDatabase* db = nullptr);

// Deletes the user's own drafts among the messages; the others are left as
// they are. Answers how many went (-1: the error was shown, nothing went).
int DeleteOwnDrafts(const QStringList& ids, TLwDatabase* db = nullptr);

// The unread run: the incoming messages of this user that are unread here
// (no view of this user, computer and program) and no receipts, oldest first.
QStringList UnreadIncomingIds(TLwDatabase* db = nullptr);

// The users and their listeners as the window "Пользователи" lists them:
// each user row is followed by the rows of his programs' waits. A wait whose
// server session has ended is lost (Lost, no session columns).
struct TOnlineRow {
    bool IsMess = false;
    int UsrCode = 0;
    QString LoginName;
    QString UsrName;
    QString WaitId;
    QString Arm;
    QString HostName;
    int Spid = 0;
    TDateTime LoginTime;
    int ConnectCount = 0;
    bool Lost = false;
};
// connectedOnly: only users with a live program listening. The statement
// gives the columns TreeKey, IsMess, UsrCode, loginame (user rows only),
// UsrName, AddressInfo, Arm, hostname, spid, LoginTime, ConnectCount, Lost.
QString OnlineRowsSql(bool connectedOnly);
QList<TOnlineRow> LoadOnlineRows(bool connectedOnly, TLwDatabase* db = nullptr);
// Removes the lost wait rows given and wakes their waits; live ones are
// never touched. Answers how many went.
int ClearLostWaits(const QStringList& waitIds, TLwDatabase* db = nullptr);
