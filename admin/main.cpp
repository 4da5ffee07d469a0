#include "libmain/arm/customarm.h"
#include "admin/mainform.h"
#include "libmain/forms/programstart.h"
#include "libmain/settings/aliasfile.h"

int main(int argc, char** argv)
{
    // The administrator keeps its own alias file beside its executable when
    // there is one.
    SetCustomerModes(QStringLiteral("LocalAliases"));
    TProgramSetup setup;
    setup.ApplicationName = QStringLiteral("gatehouse");
    setup.Caption = QStringLiteral("Gatehouse");
    setup.ProgramId = QStringLiteral("Gatehouse");
    setup.VersionCheck = false; // it keeps the minimum versions of the others
    setup.SkinsEnabled = true;
    setup.CreateArm = [](const QStringList& args) { return std::make_unique<TCustomArm>(args); };
    setup.CreateMainForm = [] { return std::make_unique<TGatehouseMainForm>(); };
    return RunProgram(argc, argv, setup);
}
