/*
 * Checks which messaging objects the workstation's database has and keeps the answers as flags, so
 * callers read fields instead of querying again. Init does the probing, and the lookup at the end
 * reaches the section through the current workstation, which makes it depend on the section having
 * been added there.
 */
#include "libmain/arm/messection.h"

#include "libmain/arm/customarm.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/rights/usrright.h"
#include "libmain/rights/usrrights.h"
#include "libmain/util/sqltext.h"

const QString TMesSection::kName = QStringLiteral("MesSection");

namespace {

// Both sides are lowered, so the case of the name does not matter. COUNT(*) yields one row even
// when nothing matches, so Field(0) can be read without an emptiness test; overloads merely give a
// count above 1.
bool FunctionExists(TLwDatabase* db, const QString& name)
{
    TLwQuery q(db);
    q.SetSql({QStringLiteral("SELECT COUNT(*) FROM pg_proc WHERE lower(proname)=lower(") + SqlStr(name) +
              QStringLiteral(")")});
    RunQuery(&q, true);
    return q.Field(0).AsInteger() > 0;
}

} // namespace

bool TMesSection::Init()
{
    TLwDatabase* db = Database();
    const QString dbName = GetDatabaseName();
    ListenerAvailable =
        TableExists(QStringLiteral("LwMessageWait"), dbName) && FunctionExists(db, QStringLiteral("LwReadMessage"));
    // The && stops at a missing listener, so the mail tables are not looked up then.
    MailAvailable = ListenerAvailable && TableExists(QStringLiteral("PlMessages"), dbName) &&
                    ColumnExists(dbName, QStringLiteral("PlMessagesLog"), QStringLiteral("CompName"));
    // Cleared first, so a repeated Init does not keep an old true when the rights or this right
    // are absent.
    CanSendSystem = false;
    if (db && db->Rights)
        if (const TUsrRight* right =
                db->Rights->FindRight(QStringLiteral("Сообщения"), QStringLiteral("Отправлять системные сообщения")))
            CanSendSystem = right->GetAsBoolean();
    return true;
}

void RegisterMesSection()
{
    if (!FindRegSection(TMesSection::kName))
        RegisterArmSection<TMesSection>(TMesSection::kName, QStringLiteral("Сообщения"));
}

TMesSection* GetMesSection()
{
    // The cast also gives nullptr when the name belongs to a section of another class.
    TCustomArm* arm = GetCustomArm();
    return arm ? dynamic_cast<TMesSection*>(arm->FindSection(TMesSection::kName)) : nullptr;
}
