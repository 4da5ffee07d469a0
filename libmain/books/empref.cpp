/*
 * Fits the employee books to the columns a database really has. SetupColumns probes the record and
 * sets flags, and ActiveCond, LookupByShifr and EmpLookupCond later go by what it found, so it has
 * to run before them. The book of responsible persons reuses all of this and takes its rights from
 * the employee book. The table-number switch and the eventer maker are shared by the whole
 * program.
 */
#include "libmain/books/empref.h"

#include "libmain/records/fldrec.h"
#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"
#include "libmain/rights/usrrights.h"
#include "libmain/util/sqltext.h"

namespace {

const QString kEmpTable = QStringLiteral("Employee");
TEmpEventerMaker empEventerMaker;

bool RecHas(const TTableRec* rec, const QString& column)
{
    return rec && rec->FindField(column);
}

} // namespace

TEmpRefRec::TEmpRefRec(const QString& databaseName) : TTableRec(databaseName, kEmpTable)
{
    if (FindField(QStringLiteral("keyemp")))
        SetKeys(QStringLiteral("keyemp"), QStringLiteral("keyemp"));
    else if (FindField(QStringLiteral("ID")))
        SetKeys(QStringLiteral("ID"), QString());
}

bool& EmpUsesTabNum()
{
    static bool uses = true;
    return uses;
}

TEmpRefClass::TEmpRefClass(TRefListClass* list) : TPersonRefClass(list)
{
    TreeFormClass = QStringLiteral("TGridTreePath");
    CardFormClass = QStringLiteral("TFormEmp");
    ListFormClass = QStringLiteral("TGridEmpRef");
    MultiSelect = true;
}

void TEmpRefClass::ReadRights(TUsrRights& rights)
{
    TPersonRefClass::ReadRights(rights);
    // Cleared first, so that a user without this right does not keep the actions read before.
    OutsideActions.reset();
    if (const TUsrRight* right =
            rights.FindRight(QStringLiteral("Справочники"), QStringLiteral("Сторонние сотрудники")))
        OutsideActions = RightToActions(right);
}

TTableRec* TEmpRefClass::CreateRec()
{
    return new TEmpRefRec(GetDatabaseName());
}

void TEmpRefClass::SetupColumns()
{
    TPersonRefClass::SetupColumns();
    MapColumn(QStringLiteral("del"), QStringLiteral("del"));
    HasFlgRsp = RecHas(Rec.get(), QStringLiteral("FlgRsp"));
    HasWhoseType = RecHas(Rec.get(), QStringLiteral("WhoseType"));
    MapPersonName();
    if (RecHas(Rec.get(), QStringLiteral("tabnum"))) {
        MapColumn(QStringLiteral("shifr"), QStringLiteral("tabnum"));
        SetColumnCaption(QStringLiteral("shifr"), QStringLiteral("Таб.номер"));
    } else {
        // The switch is shared, so one book without the column turns table numbers off for the
        // other employee books too; nothing in this unit turns it on again.
        EmpUsesTabNum() = false;
    }
    Alias = QStringLiteral("emp");
}

void TEmpRefClass::ActiveCond(QString& text) const
{
    TPersonRefClass::ActiveCond(text);
    // A NULL WhoseType counts as 0, an own employee, so old rows without a kind stay in the list.
    if (HasWhoseType)
        AppendAnd(text, QStringLiteral("COALESCE(") + AliasPrefix() + QStringLiteral("WhoseType,0)=0"));
}

bool TEmpRefClass::LookupByShifr() const
{
    return EmpUsesTabNum() && HasColumn(QStringLiteral("shifr"));
}

QObject* TEmpRefClass::CreateEventer(QObject* editor)
{
    // Until a maker is installed there is no behaviour object and the caller gets null.
    return empEventerMaker ? empEventerMaker(editor) : nullptr;
}

void SetEmpEventerMaker(TEmpEventerMaker maker)
{
    empEventerMaker = std::move(maker);
}

TMOLRefClass::TMOLRefClass(TRefListClass* list) : TEmpRefClass(list)
{
    IsMOL = 1;
}

void TMOLRefClass::GetAllowedActions(TActionSet& actions) const
{
    // The two books are one table: their rights coincide.
    TCustomRef* employees = List() ? List()->RefByNumber(kEmpRefNumber) : nullptr;
    // The check against this keeps the call from going round for ever; without an employee book
    // the inherited rights apply.
    if (employees && employees != this)
        employees->GetAllowedActions(actions);
    else
        TEmpRefClass::GetAllowedActions(actions);
}

QString EmpLookupCond(const TCustomRef& book)
{
    const auto* emp = dynamic_cast<const TEmpRefClass*>(&book);
    // Three things must hold: an employee book, a FlgRsp column, and IsMOL as the TMOLRefClass
    // constructor sets it. Otherwise the condition is empty and the look-up is not narrowed.
    if (emp && emp->HasFlgRsp && emp->IsMOL)
        return book.AliasPrefix() + QStringLiteral("FlgRsp=1");
    return QString();
}

TCustomRef* EmpRef()
{
    static TCustomRef* book = nullptr;
    CachedRef(CurRefList(), book, kEmpRefNumber);
    return book;
}

void RegisterEmpRefs()
{
    TRefRegList& registry = RefRegList();
    registry.Register(kEmpRefNumber, kEmpTable, QStringLiteral("Сотрудники"));
    registry.SetRefClass(RefClassOf<TEmpRefClass>(), kEmpRefNumber);
    registry.Register(kMolRefNumber, QStringLiteral("MOL"), QStringLiteral("Материально-ответственные лица"));
    registry.SetRefClass(RefClassOf<TMOLRefClass>(), kMolRefNumber);
}
