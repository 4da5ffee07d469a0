#include "admin/admarm.h"

#include "admin/admcmdline.h"
#include "libmain/arm/helpswitch.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/messages/messection.h"

TAdmArm::TAdmArm(const QStringList& arguments) : TCustomArm(arguments)
{}

bool TAdmArm::Start()
{
    SetArmLabel(QString::fromUtf16(kAdmProgramId));
    return TCustomArm::Start();
}

bool TAdmArm::ShowCmdHelp()
{
    if (!AsksForHelp(*this))
        return false;
    // The backup's words are written without "/" or "-": they follow the
    // framework's switches, before the closing line.
    QStringList lines = CmdInfoLines();
    lines.insert(qMax(0, lines.size() - 2), QString());
    for (const QString& line : BackupSwitchesHelp())
        lines.insert(lines.size() - 2, line);
    if (ArmServices().ShowCmdInfo)
        ArmServices().ShowCmdInfo(*this, lines);
    return true;
}

bool TAdmArm::Connect()
{
    TLwDatabase* db = GetArmDatabase();
    // The administrator registers the users: he must get in before he is one.
    db->ErrOnNoUsr = false;
    if (!TCustomArm::Connect())
        return false;
    IsAdmin = db->IsAdmin;
    return true;
}

void TAdmArm::CreateSections()
{
    RegisterMesSection();
    TCustomArm::CreateSections();
}

TAdmArm* GetAdmArm()
{
    return dynamic_cast<TAdmArm*>(GetCustomArm());
}
