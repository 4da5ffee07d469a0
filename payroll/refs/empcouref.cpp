/*
 * Puts branch-aware classes behind the employee and responsible-person books and builds the SQL
 * condition that limits employees by branch. Both classes get their editor behaviour from one
 * shared maker, which learns from a flag which book is asking; until a maker is set, they fall
 * back to the common employee book's behaviour.
 */
#include "payroll/refs/empcouref.h"

#include "libmain/refs/refclass.h"
#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"
#include "payroll/refs/coubranches.h"

namespace {

TEmpCouEventerMaker& EmpEventerMaker()
{
    // A function-local static is built on first use, so the maker can be set during start-up
    // whatever the order of other statics.
    static TEmpCouEventerMaker maker;
    return maker;
}

} // namespace

TEmpCouRef::TEmpCouRef(TRefListClass* list) : TEmpRefClass(list)
{
    CardFormClass = QStringLiteral("TFormEmpCou");
    ListFormClass = QStringLiteral("TGridEmpCou");
}

QObject* TEmpCouRef::CreateEventer(QObject* editor)
{
    return EmpEventerMaker() ? EmpEventerMaker()(editor, false) : TEmpRefClass::CreateEventer(editor);
}

TMolCouRef::TMolCouRef(TRefListClass* list) : TEmpCouRef(list)
{
    IsMOL = 1;
}

void TMolCouRef::GetAllowedActions(TActionSet& actions) const
{
    // The persons are the employees: the employee book's rights hold.
    TCustomRef* employees = List() ? List()->RefByNumber(kEmpRefNumber) : nullptr;
    // The inequality stops endless recursion should this very book be found under the employee
    // number.
    if (employees && employees != this)
        employees->GetAllowedActions(actions);
    else
        TEmpCouRef::GetAllowedActions(actions);
}

QObject* TMolCouRef::CreateEventer(QObject* editor)
{
    return EmpEventerMaker() ? EmpEventerMaker()(editor, true) : TEmpRefClass::CreateEventer(editor);
}

void SetEmpCouEventerMaker(TEmpCouEventerMaker maker)
{
    EmpEventerMaker() = std::move(maker);
}

QString EmpBranchCond(const QString& aliasPrefix)
{
    const int cou = CurCou();
    if (cou == kRegionHeadCou)
        return QString();
    if (cou == kCityHeadCou)
        return aliasPrefix + QStringLiteral("Reg BETWEEN 1 AND 20");
    // With the prefix "E." and branch 7 this gives "E.Reg=7".
    return aliasPrefix + QStringLiteral("Reg=") + QString::number(cou);
}

void RegisterEmpCouRefs()
{
    TRefRegList& registry = RefRegList();
    if (!registry.FindByNumber(kEmpRefNumber))
        RegisterEmpRefs();
    registry.SetRefClass(RefClassOf<TEmpCouRef>(), kEmpRefNumber);
    registry.SetRefClass(RefClassOf<TMolCouRef>(), kMolRefNumber);
}
