/*
 * Registers, by name, the menu commands and the window factories of the definitions.
 * RegisterDefinitionCommands ends by calling RegisterDefinitionWindows, so one call is enough for
 * both.
 */
#include "payroll/defs/gui/defscommands.h"

#include "libmain/refs/gui/refwindows.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/defs/gui/formnu.h"
#include "payroll/defs/gui/formroleset.h"
#include "payroll/defs/gui/gridsums.h"
#include "payroll/defs/gui/nugrid.h"

void RegisterDefinitionCommands()
{
    RegisterPayrollCommand(QStringLiteral("nSLst"), [](QWidget*) { ShowSummationLists(false); });
    RegisterPayrollCommand(QStringLiteral("NPrzSet"), [](QWidget*) { EditPrzRoles(); });
    RegisterPayrollCommand(QStringLiteral("NNUSet"), [](QWidget*) { EditNuRoles(); });
    RegisterDefinitionWindows();
}

void RegisterDefinitionWindows()
{
    // The written return type turns the new window into a base-class pointer; without it the
    // lambda would return TNUGrid*.
    RegisterRefListClass(QStringLiteral("TNUGrid"), [](QWidget* owner) -> TFormDataSet* { return new TNUGrid(owner); });
    RegisterRefCardClass(QStringLiteral("TFormNU"), [](QWidget* owner) -> TFormRef* { return new TFormNU(owner); });
}
