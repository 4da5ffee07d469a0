#include "libmain/forms/programstart.h"
#include "payroll/mainform.h"
#include "payroll/refs/gui/formrefusercode.h"
#include "payroll/refs/payrollrefs.h"
#include "payroll/wagebookarm.h"

int main(int argc, char** argv)
{
    RegisterPayrollRefs();
    RegisterPayrollRefWindows();
    TProgramSetup setup;
    setup.ApplicationName = QStringLiteral("wagebook");
    setup.Caption = QStringLiteral("Wagebook");
    setup.ProgramId = QStringLiteral("wgbk");
    setup.VersionCheck = true;
    setup.CreateArm = [](const QStringList& args) { return std::make_unique<TWagebookArm>(args); };
    setup.CreateMainForm = [] { return std::make_unique<TWagebookMainForm>(); };
    return RunProgram(argc, argv, setup);
}
