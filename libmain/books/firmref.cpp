/*
 * Defines the firm book and keeps the code of the current firm for the whole program. The code
 * comes from the settings when a firm record is created while it is still 0, or on a call of
 * LoadCurFirmCode. SetCurFirmCode stores it and passes it to ApplyFirmToWorkstation, which reads
 * the firm through LoadFirmAttrs and copies two names to the workstation. Setting the code does
 * not save it: that takes SaveCurFirmCode.
 */
#include "libmain/books/firmref.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/books/bankrefs.h"
#include "libmain/books/railrefs.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/sqltext.h"

namespace {

const QString kFirmTable = QStringLiteral("Firm");
int curFirmCode = 0;
bool bankTableExists = false;

// Whether the connection has the bank table; a failing look-up answers no
// and is asked again by the next book.
void ProbeFirmTables(const QString& databaseName)
{
    // Only a code still 0 is loaded, so a firm already chosen in this run is not replaced by the
    // saved one.
    if (curFirmCode == 0)
        LoadCurFirmCode();
    try {
        QList<bool> exist(5);
        // The answers come in the order of the names: index 4 is LwBank, the only one used here.
        TablesExist({QStringLiteral("RefRWay"), QStringLiteral("RefRWS"), QStringLiteral("RefFirmRWS"),
                     QStringLiteral("RefCountry"), QStringLiteral("LwBank")},
                    exist, databaseName);
        bankTableExists = exist.value(4);
    } catch (const std::exception&) {
        bankTableExists = false;
    }
}

} // namespace

TFirmRec::TFirmRec(const QString& databaseName) : TTableRec(databaseName, kFirmTable, QStringLiteral("code"))
{}

TFirmRefClass::TFirmRefClass(TRefListClass* list) : TGrpRefClass(list)
{
    TreeFormClass = QStringLiteral("TGridTreePath");
    CardFormClass = QStringLiteral("TFormFrm");
    ListFormClass = QStringLiteral("TGridFirm");
    MultiSelect = true;
}

TTableRec* TFirmRefClass::CreateRec()
{
    ProbeFirmTables(GetDatabaseName());
    return new TFirmRec(GetDatabaseName());
}

void TFirmRefClass::SetupColumns()
{
    TGrpRefClass::SetupColumns();
    MapColumn(QStringLiteral("shifr"), QStringLiteral("shifr"));
    MapColumn(QStringLiteral("del"), QStringLiteral("del"));
    MapColumn(QStringLiteral("name"), QStringLiteral("name"));
    Alias = QStringLiteral("Frm");
}

TCustomRef* FirmRef()
{
    return CurRefOf(kFirmRefNumber);
}

int CurFirmCode()
{
    return curFirmCode;
}

void SetCurFirmCode(int code)
{
    if (code == curFirmCode)
        return;
    // Stored before it is applied: applying asks for the firm book, and a record created on the
    // way then finds a non-zero code and does not load it from the settings.
    curFirmCode = code;
    // With 0 there is no firm to read, and the names on the workstation stay as they are.
    if (code != 0)
        ApplyFirmToWorkstation(code);
}

void ApplyFirmToWorkstation(int code)
{
    TVirtualArm* arm = Arm();
    if (!arm)
        return;
    TFirmAttr attr;
    // The present names go in first because LoadFirmAttrs replaces only what the firm has filled:
    // with head "A" and a blank FIO the workstation keeps "A".
    attr.FIO = arm->HeadName;
    attr.BuhFIO = arm->ChiefAccountantName;
    if (!LoadFirmAttrs(attr, code))
        return;
    if (!attr.FIO.isEmpty())
        arm->HeadName = attr.FIO;
    if (!attr.BuhFIO.isEmpty())
        arm->ChiefAccountantName = attr.BuhFIO;
}

bool LoadCurFirmCode()
{
    const TLwSqlIniFile* settings = ProgramSettings();
    const int code = settings ? settings->ReadInteger(QStringLiteral("boot"), QStringLiteral("CurFirmCode"), 0) : 0;
    SetCurFirmCode(code);
    return code != 0;
}

void SaveCurFirmCode()
{
    if (TLwSqlIniFile* settings = ProgramSettings())
        settings->WriteInteger(QStringLiteral("boot"), QStringLiteral("CurFirmCode"), curFirmCode);
}

bool LoadFirmAttrs(TFirmAttr& attr, int code)
{
    attr.Code = code;
    TCustomRef* book = FirmRef();
    TTableRec* rec = book ? book->Rec.get() : nullptr;
    struct Column {
        const char* name;
        QString* value;
        bool* exists;
    };
    const Column columns[] = {{"Post", &attr.Post, &attr.HasPost},
                              {"FIO", &attr.FIO, &attr.HasFIO},
                              {"BuhDol", &attr.BuhDol, &attr.HasBuhDol},
                              {"BuhFIO", &attr.BuhFIO, &attr.HasBuhFIO},
                              {"KasFIO", &attr.KasFIO, &attr.HasKasFIO}};
    // The Has flags are set before the early returns, so they are filled even when the answer is
    // false for code 0 or an unknown firm.
    for (const Column& c : columns)
        *c.exists = rec && rec->FindField(QLatin1String(c.name));
    if (code == 0 || !rec)
        return false;
    TLwQuery query(rec->DatabaseName());
    // All columns are asked for, since naming one the table lacks would make the statement fail.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT *"), QStringLiteral("FROM ") + kFirmTable,
                   QStringLiteral("WHERE code=") + SqlInt(code)});
    if (query.IsEmpty())
        return false;
    for (const Column& c : columns) {
        if (!*c.exists)
            continue;
        // A stored value of blanks only counts as empty and leaves the caller's value in place.
        const QString stored = query.FieldByName(QLatin1String(c.name)).AsString().trimmed();
        if (!stored.isEmpty())
            *c.value = stored;
    }
    return true;
}

// A kind outside 0..2 gives an empty name rather than an error.
QString FirmKindName(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("Юр.лицо");
    case 1:
        return QStringLiteral("ПБОЮЛ");
    case 2:
        return QStringLiteral("Частное лицо");
    default:
        return QString();
    }
}

bool BankTableExists()
{
    // This is the answer of the last probe, so it is false until a firm record has been created.
    return bankTableExists;
}

void RegisterFirmRefs()
{
    // Each number gets its name and caption before its class is set; a book added here needs both
    // calls.
    TRefRegList& registry = RefRegList();
    registry.Register(kFirmRefNumber, kFirmTable, QStringLiteral("Юридические лица"));
    registry.Register(kCountryRefNumber, QStringLiteral("RefCountry"), QStringLiteral("Страны"));
    registry.Register(kRailwayRefNumber, QStringLiteral("RefRWay"), QStringLiteral("Железные дороги"));
    registry.Register(kRailDepRefNumber, QStringLiteral("RefRWDep"), QStringLiteral("Отделения ж/д"));
    registry.Register(kStationRefNumber, QStringLiteral("RefRWS"), QStringLiteral("ЖД станции"));
    registry.SetRefClass(RefClassOf<TFirmRefClass>(), kFirmRefNumber);
    registry.SetRefClass(RefClassOf<TRefCountry>(), kCountryRefNumber);
    registry.SetRefClass(RefClassOf<TRefRWay>(), kRailwayRefNumber);
    registry.SetRefClass(RefClassOf<TRefRWDep>(), kRailDepRefNumber);
    registry.SetRefClass(RefClassOf<TRefRWS>(), kStationRefNumber);
    registry.Register(kBankRefNumber, QStringLiteral("Bank"), QStringLiteral("Банки"));
    registry.SetRefClass(RefClassOf<TBankRef>(), kBankRefNumber);
    registry.Register(kOfkRefNumber, QStringLiteral("ТОФК"), QStringLiteral("Органы Федерального казначейства"));
    registry.SetRefClass(RefClassOf<TOFKRef>(), kOfkRefNumber);
    registry.Register(kBudRecRefNumber, QStringLiteral("BudRec"), QStringLiteral("Бюджетополучатели"));
    registry.SetRefClass(RefClassOf<TSprRef>(), kBudRecRefNumber);
}
