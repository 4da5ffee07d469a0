#pragma once

#include "platform/datetime.h"

#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>

// A system message as the listener reads it from the server.
struct TReceivedMessage {
    TDateTime RegDate;
    QString Sender; // the sender's name as the server gives it
    QString Arm;    // the sender's workstation label
    QString Subject;
    QString Message;
};
Q_DECLARE_METATYPE(TReceivedMessage)

// A message received in this program run. Its number as the user sees it is
// its place in the list plus 1.
struct TMessageItem {
    int Id = 0; // place in the list
    QString Arm;
    QString Sender;
    TDateTime RegDate;
    QString Subject;
    QString Message;
    bool Shown = false; // shown in a popup or in the monitor's pane
    int Number() const { return Id + 1; }
};

// The messages received in this program run, in arrival order. One per
// program (GetMessageList); used by the main thread.
class TMessageList {
public:
    // True: the message is not listed (the message section turns
    // notifications into updates of its folders).
    using Filter = std::function<bool(const TReceivedMessage&)>;

    // Lists the message unless the filter takes it or it is empty (no date,
    // no sender and no text); true when listed.
    bool AddMessage(const TReceivedMessage& message);
    int Count() const;
    // nullptr outside 0 .. Count()-1. Items live as long as the list.
    TMessageItem* ItemAt(int index) const;
    TMessageItem* Last() const { return ItemAt(Count() - 1); }
    // The newest item not shown yet; nullptr when every one was shown.
    TMessageItem* LastUnread() const;
    void Clear();

    // The user may choose not to see popups ("Не показывать").
    bool AllowSkip = false;
    Filter OnFilter;

private:
    mutable QMutex lock_;
    QList<std::shared_ptr<TMessageItem>> items_;
};

TMessageList& GetMessageList();

// How popups appear; kept in the program settings, "PopupMessage"/"ShowType".
enum TPopupShowType { PopupNormal = 0, PopupOnTop = 1, PopupHidden = 2 };
// 0 without program settings, and 0 instead of 2 unless AllowSkip.
int GetPopupShowType();
// Writes the kind (the key is removed for 0).
void SetPopupShowType(int kind);
// Captions of the kinds in their order.
QStringList PopupShowTypeCaptions();

// Date and time as the message windows show them: "dd.mm.yyyy hh:nn:ss".
QString MessageDateTimeText(TDateTime value);
