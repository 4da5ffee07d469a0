#include "libmain/forms/programstart.h"
#include "libmain/settings/programsettings.h"
#include "payroll/calc/gui/calcsetform.h"
#include "payroll/defs/gui/defscommands.h"
#include "payroll/refs/gui/formrefusercode.h"
#include "payroll/refs/payrollrefs.h"
#include "payroll/work/gui/formseldefault.h"
#include "payroll/work/gui/mainform.h"
#include "payroll/work/gui/payrollcommands.h"
#include "payroll/work/wgbkarm.h"

int main(int argc, char** argv)
{
    RegisterPayrollRefs();
    RegisterPayrollRefWindows();
    InstallCurrentValuesDialog();
    RegisterPayrollCommand(QStringLiteral("nCalcSet"), [](QWidget*) { ShowCalcSettings(); });
    RegisterDefinitionCommands();
    // The program's defaults, which the settings may still override: Enter
    // moves on, a click selects the text, filter periods move on their own.
    GlbOptions().GlbControlEnterAsTab = true;
    GlbOptions().GlbControlSelectOnClick = true;
    GlbOptions().VarFltSynchroDates = false;
    TProgramSetup setup;
    setup.ApplicationName = QStringLiteral("wagebook");
    setup.Caption = QStringLiteral("Wagebook");
    setup.ProgramId = QStringLiteral("wgbk");
    setup.VersionCheck = true;
    setup.CreateArm = [](const QStringList& args) { return std::make_unique<TWgbkArm>(args); };
    setup.CreateMainForm = [] { return std::make_unique<TMainForm>(); };
    return RunProgram(argc, argv, setup);
}
