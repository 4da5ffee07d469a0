/*
 * Takes a lock on a packet of certificates in the database for the life of the object. The
 * constructor makes one attempt and reports a refusal through its state, so the caller has to
 * check Held() before touching the packet.
 */
#include "davoruz/xml/packetlock.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/db/doclocks.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"

namespace {

const QString kPacketLockTable = QStringLiteral("IncDocs.Packet");

} // namespace

TPacketLock::TPacketLock(int packet) : id_(QString::number(packet))
{
    TLwQuery query;
    QString user;
    QString workstation;
    if (TVirtualArm* arm = Arm()) {
        user = arm->GetLoginName();
        workstation = arm->GetArmLabel();
    } else {
        workstation = CurArmLabel();
    }
    if (user.isEmpty())
        user = query.Database()->LoginName();
    TDateTime date;
    // The user and workstation go in as this clerk's; after ldLockedByOther the same variables
    // name the holder in the message.
    const TLockDocResult result =
        LockDoc(&query, kPacketLockTable, id_, QStringLiteral("Пакет справок №") + id_, true, user, workstation, date);
    held_ = result == ldNotLocked;
    if (result == ldLockedByOther)
        refusal_ = QStringLiteral("Пакет №%1 сейчас обрабатывает %2 (%3) с %4")
                       .arg(id_, user, workstation, date.ToQDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm")));
    else if (!held_)
        refusal_ = QStringLiteral("Пакет №%1 не удалось заблокировать").arg(id_);
}

TPacketLock::~TPacketLock()
{
    // A refused object has no lock of its own to give back.
    if (!held_)
        return;
    TLwQuery query;
    UnlockDoc(&query, kPacketLockTable, id_);
}
