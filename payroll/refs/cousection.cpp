/*
 * Ties the current branch to the user's rights. Init subscribes FindCurrentCou to the rights
 * object, and each notification clears the branch, drops the cached names and searches again; Init
 * then refuses the start when the branch is still 0.
 */
#include "payroll/refs/cousection.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/records/tablerec.h"
#include "libmain/rights/usrrights.h"
#include "payroll/refs/coubranches.h"
#include "platform/dialogs.h"

TCouSection::TCouSection()
{
    Rec().SetTableName(QStringLiteral("LwIniFile"));
    SectionColumn = QStringLiteral("Section");
    KeyColumn = QStringLiteral("Name");
    ValueColumns = QStringLiteral("Value");
}

// The rights object was given a pointer to this section, so the handler must be taken off before
// the section goes.
TCouSection::~TCouSection()
{
    if (notified_)
        notified_->RemoveNotify(&TCouSection::FindCurrentCou, this);
}

int TCouSection::CurCou() const
{
    return ::CurCou();
}

void TCouSection::FindCurrentCou(TUsrRights& rights)
{
    // Cleared first so that a search that throws does not leave the former user's branch in force.
    SetCurCou(0);
    // The names are read from the database the user has just connected to.
    ResetCouNames();
    SetCurCou(FindCurrentCouCode(&rights, GetDatabaseName()));
}

bool TCouSection::Init()
{
    if (!TRecArmSection::Init())
        return false;
    SetCurCou(0);
    TLwDatabase* db = Database();
    if (db && db->Rights) {
        notified_ = db->Rights.get();
        // Runs at once when the rights are loaded already.
        notified_->AddNotify(&TCouSection::FindCurrentCou, this);
    }
    // Without active rights there is no right to search, so the search is made here without them,
    // which leaves RkcRegion as the source.
    if (::CurCou() == 0 && !(db && db->Rights && db->Rights->Active())) {
        ResetCouNames();
        SetCurCou(FindCurrentCouCode(nullptr, GetDatabaseName()));
    }
    if (::CurCou() != 0)
        return true;
    ShowError(QStringLiteral("У вас в доступах не проставлен текущий RUZ.\nОбратитесь к сисадмину!"));
    return false;
}

TCouSection* GetCouSection()
{
    TVirtualArm* arm = Arm();
    if (!arm)
        throw Exception(QStringLiteral("Секция Cou не найдена"));
    auto* section = dynamic_cast<TCouSection*>(arm->SectionByName(QStringLiteral("Cou")));
    if (!section)
        throw Exception(QStringLiteral("Секция Cou не найдена"));
    return section;
}

void RegisterCouSection()
{
    if (!FindRegSection(QStringLiteral("Cou")))
        RegisterArmSection<TCouSection>(QStringLiteral("Cou"), QStringLiteral("RUZ"));
}
