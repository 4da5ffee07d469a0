/*
 * Keeps the messages received in this run and the user's choice of how popups show them.
 * AddMessage passes an arrival to the filter, drops an empty one and appends the rest; windows
 * then fetch items by place or ask for the newest unshown one. Both sides take the same lock, but
 * the items themselves are changed outside it. The popup kind lives in the program settings and is
 * checked when read, against the list's AllowSkip.
 */
#include "libmain/messages/messagelist.h"

#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"

#include <QMutexLocker>

namespace {

const QString kPopupSection = QStringLiteral("PopupMessage");
const QString kShowTypeKey = QStringLiteral("ShowType");

} // namespace

bool TMessageList::AddMessage(const TReceivedMessage& message)
{
    // The filter may act on the list's other members: it runs unlocked.
    if (OnFilter && OnFilter(message))
        return false;
    QMutexLocker guard(&lock_);
    if (message.RegDate.IsZero() && message.Sender.isEmpty() && message.Message.isEmpty())
        return false;
    auto item = std::make_shared<TMessageItem>();
    // The size before the append is the new item's place: the first message gets Id 0 and shows as
    // number 1.
    item->Id = int(items_.size());
    item->Arm = message.Arm;
    item->Sender = message.Sender;
    item->RegDate = message.RegDate;
    item->Subject = message.Subject;
    item->Message = message.Message;
    items_.append(item);
    return true;
}

int TMessageList::Count() const
{
    QMutexLocker guard(&lock_);
    return int(items_.size());
}

TMessageItem* TMessageList::ItemAt(int index) const
{
    QMutexLocker guard(&lock_);
    return index >= 0 && index < items_.size() ? items_.at(index).get() : nullptr;
}

TMessageItem* TMessageList::LastUnread() const
{
    QMutexLocker guard(&lock_);
    for (qsizetype i = items_.size() - 1; i >= 0; --i)
        if (!items_.at(i)->Shown)
            return items_.at(i).get();
    return nullptr;
}

// Destroys the items, so pointers from ItemAt, Last or LastUnread must not be kept across it;
// numbering starts again from 0.
void TMessageList::Clear()
{
    QMutexLocker guard(&lock_);
    items_.clear();
}

TMessageList& GetMessageList()
{
    static TMessageList list;
    return list;
}

// A stored 7 gives PopupNormal; so does a stored 2 without AllowSkip, though the setting itself
// stays 2.
int GetPopupShowType()
{
    const TLwSqlIniFile* ini = ProgramSettings();
    if (!ini)
        return PopupNormal;
    const int kind = ini->ReadInteger(kPopupSection, kShowTypeKey, PopupNormal);
    if (kind < PopupNormal || kind > PopupHidden)
        return PopupNormal;
    if (kind == PopupHidden && !GetMessageList().AllowSkip)
        return PopupNormal;
    return kind;
}

void SetPopupShowType(int kind)
{
    IniWriteIntegerDef(kPopupSection, kShowTypeKey, kind, PopupNormal);
}

QStringList PopupShowTypeCaptions()
{
    return {QStringLiteral("Показывать как обычно"), QStringLiteral("Всегда наверху"), QStringLiteral("Не показывать")};
}

QString MessageDateTimeText(TDateTime value)
{
    if (value.IsZero())
        return QString();
    return value.ToQDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}
