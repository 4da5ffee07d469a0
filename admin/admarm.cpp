#include "admin/admarm.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/messages/messection.h"

TAdmArm::TAdmArm(const QStringList& arguments) : TCustomArm(arguments)
{}

bool TAdmArm::Start()
{
    SetArmLabel(QString::fromUtf16(kAdmProgramId));
    return TCustomArm::Start();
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
