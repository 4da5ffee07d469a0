/*
 * Keeps the payment sheets' settings and the user's rights on them for the workstation. The
 * settings live in the section's record; loading or editing copies them into plain integers that
 * other code reads. Init subscribes to changes of rights and Close ends the subscription. The free
 * functions register the section with its book and document kind, install the settings window and
 * find the section again.
 */
#include "payroll/sheets/lssection.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/rights/usrright.h"
#include "libmain/rights/usrrights.h"
#include "payroll/accounting/buhtableids.h"
#include "payroll/sheets/lsrecords.h"
#include "platform/exception.h"

namespace {

// TakeValues pairs these names with its variables by position, so a new setting goes into both
// lists at the same place and the loop's bound grows with them.
const char* const kFields[] = {"MakeCode", "CheckCode", "NuCode", "SortedBy"};

TLsSettingsEditor& Editor()
{
    // Created on first use, so the editor can be installed at any moment of program start. It
    // stays empty until SetLsSettingsEditor is called.
    static TLsSettingsEditor editor;
    return editor;
}

} // namespace

TLSSection::TLSSection()
{
    Rec().SetTableName(QStringLiteral("ZpIniFile"));
    SectionColumn = QStringLiteral("Section");
    KeyColumn = QStringLiteral("Name");
    ValueColumns = QStringLiteral("Value");
}

TLSSection::~TLSSection()
{
    // The rights hold a pointer to this section as a handler, so it has to be removed before the
    // object goes.
    Close();
}

void TLSSection::DefineFields()
{
    // The "0" is the value a setting has when no stored row replaces it.
    for (const char* name : kFields)
        CreateFldRec(&Rec(), ftInteger, QString::fromLatin1(name))->SetAsText(QStringLiteral("0"));
}

bool TLSSection::Init()
{
    if (!TRecArmSection::Init())
        return false;
    TLwDatabase* db = Database();
    if (db && db->Rights) {
        // Remembered so that Close unsubscribes from the very object subscribed to here.
        notified_ = db->Rights.get();
        // Runs at once when the rights are read already.
        notified_->AddNotify(&TLSSection::ReadRights, this);
    }
    return true;
}

void TLSSection::Close()
{
    // Clearing the pointer makes a repeated call harmless, as when the destructor runs after an
    // explicit Close.
    if (notified_) {
        notified_->RemoveNotify(&TLSSection::ReadRights, this);
        notified_ = nullptr;
    }
}

bool TLSSection::Load()
{
    // The values are taken even when loading fails, so the integers match whatever the record then
    // holds.
    const bool ok = TRecArmSection::Load();
    TakeValues();
    return ok;
}

bool TLSSection::Edit()
{
    if (!Editor())
        return false;
    if (!Editor()(*this))
        return false;
    // Reached after OK only; a cancelled window, or none installed, leaves the integers and the
    // modified mark alone.
    TakeValues();
    SetModified(true);
    return true;
}

void TLSSection::TakeValues()
{
    int* values[] = {&MakeCode, &CheckCode, &NuCode, &SortedBy};
    for (int i = 0; i < 4; ++i) {
        const TFldRec* f = Rec().FindField(QString::fromLatin1(kFields[i]));
        *values[i] = f ? f->GetAsInteger() : 0;
    }
}

void TLSSection::ReadRights(TUsrRights& rights)
{
    const QString group = QStringLiteral("Вагебук");
    Rights = RightToActions(rights.FindRight(group, QStringLiteral("Платежные ведомости")));
    const TUsrRight* del = rights.FindRight(group, QStringLiteral("Удал. пл.вед. в закр.периоде"));
    // A right that is not found counts as refused.
    DeleteInClosedPeriod = del && del->GetAsBoolean();
}

bool TLSSection::HasSvodColumn()
{
    // -1 means not probed yet; 0 and 1 are the remembered answer.
    if (hasSvod_ < 0) {
        TLsHTable header(GetDatabaseName());
        hasSvod_ = header.FindField(QStringLiteral("Svod")) ? 1 : 0;
    }
    return hasSvod_ == 1;
}

void SetLsSettingsEditor(TLsSettingsEditor editor)
{
    Editor() = std::move(editor);
}

void RegisterLsSection()
{
    if (!FindRegSection(QStringLiteral("LS")))
        RegisterArmSection<TLSSection>(QStringLiteral("LS"), QStringLiteral("Платежные ведомости"));
    RegisterLsRef();
    // A sheet's postings name the sheet as their document (table id and
    // header LSHPVed): the postings lists and journals show its kind by
    // the sheet card's caption instead of the table's name.
    const QString sheet = QStringLiteral("LSHPVed");
    if (!BuhTableIds().Find(sheet))
        BuhTableIds().Add(sheet, sheet, sheet, QStringLiteral("Платежная ведомость"));
}

TLSSection* GetLsSection()
{
    TVirtualArm* arm = Arm();
    // A section registered under this name but of another class is treated like a missing one.
    auto* section = arm ? dynamic_cast<TLSSection*>(arm->SectionByName(QStringLiteral("LS"))) : nullptr;
    if (!section)
        throw Exception(QStringLiteral("Секция LS не найдена"));
    return section;
}
