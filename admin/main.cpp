#include "libmain/arm/customarm.h"
#include "libmain/forms/custommainform.h"
#include "libmain/forms/programstart.h"

int main(int argc, char** argv)
{
    TProgramSetup setup;
    setup.ApplicationName = QStringLiteral("gatehouse");
    setup.Caption = QStringLiteral("Gatehouse");
    setup.ProgramId = QStringLiteral("Gatehouse");
    setup.VersionCheck = false; // it keeps the minimum versions of the others
    setup.CreateArm = [](const QStringList& args) { return std::make_unique<TCustomArm>(args); };
    setup.CreateMainForm = [] { return std::make_unique<TCustomMainForm>(); };
    return RunProgram(argc, argv, setup);
}
