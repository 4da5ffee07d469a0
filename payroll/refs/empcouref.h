#pragma once

#include "libmain/books/empref.h"

// The employee book (3) as the payroll program serves it: every person
// belongs to a branch (column Reg); lists and cards show it, a new person
// gets the user's branch, look-ups keep to the user's branch.
class TEmpCouRef : public TEmpRefClass {
public:
    explicit TEmpCouRef(TRefListClass* list);
    QObject* CreateEventer(QObject* editor) override;
};

// The materially responsible persons (23) with their branch, under the
// rights of the employee book.
class TMolCouRef : public TEmpCouRef {
public:
    explicit TMolCouRef(TRefListClass* list);
    void GetAllowedActions(TActionSet& actions) const override;
    QObject* CreateEventer(QObject* editor) override;
};

// The look-up behaviour objects are made by the window layer.
using TEmpCouEventerMaker = std::function<QObject*(QObject* editor, bool mol)>;
void SetEmpCouEventerMaker(TEmpCouEventerMaker maker);

// The branch condition of employee look-ups: the city head (20) sees
// branches 1 to 20, the region head (100) every branch, any other user his
// own. Empty when nothing limits.
QString EmpBranchCond(const QString& aliasPrefix);

// Puts the branch-aware classes in the place of the common employee and
// responsible-person books; the common books must be registered first.
void RegisterEmpCouRefs();
