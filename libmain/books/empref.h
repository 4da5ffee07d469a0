#pragma once

#include "libmain/books/personref.h"
#include "libmain/records/tablerec.h"

#include <functional>

inline constexpr int kEmpRefNumber = 3;
inline constexpr int kMolRefNumber = 23;

// The record of the table Employee, keyed by keyemp where the table has it,
// else by ID.
class TEmpRefRec : public TTableRec {
public:
    explicit TEmpRefRec(const QString& databaseName);
};

// The organisation's employees (book 3). The table's layout differs
// between databases: one name column FIO or the three family, Name and
// Patronymic; a table number or none; the responsible-person flag; the
// kind (own employee or outside person). The book adapts to what it finds.
class TEmpRefClass : public TPersonRefClass {
public:
    explicit TEmpRefClass(TRefListClass* list);

    bool HasFlgRsp = false;
    bool HasWhoseType = false;
    int IsMOL = 0;
    // What the user may do with outside persons (WhoseType 1): the right
    // "Справочники" / "Сторонние сотрудники" where the rights have it.
    TActionSet OutsideActions;

    void ReadRights(TUsrRights& rights) override;
    TTableRec* CreateRec() override;
    void SetupColumns() override;
    void ActiveCond(QString& text) const override;
    bool LookupByShifr() const override;
    QObject* CreateEventer(QObject* editor) override;
};

// The materially responsible persons (book 23): the employees flagged
// FlgRsp, with the rights of the employee book.
class TMOLRefClass : public TEmpRefClass {
public:
    explicit TMOLRefClass(TRefListClass* list);
    void GetAllowedActions(TActionSet& actions) const override;
};

// Whether employees are chosen by table number; off once a book finds no
// table-number column.
bool& EmpUsesTabNum();

// The condition of a look-up of the book: a МОЛ look-up offers only the
// responsible persons.
QString EmpLookupCond(const TCustomRef& book);

// The behaviour object of employee look-ups is made by the window layer,
// which installs its maker at start.
using TEmpEventerMaker = std::function<QObject*(QObject* editor)>;
void SetEmpEventerMaker(TEmpEventerMaker maker);

// The employee book of the current database; kept once found.
TCustomRef* EmpRef();

void RegisterEmpRefs();
