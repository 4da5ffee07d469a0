#include "libmain/arm/customarm.h"
#include "davoruz/mainform.h"
#include "libmain/forms/programstart.h"

int main(int argc, char** argv)
{
    TProgramSetup setup;
    setup.ApplicationName = QStringLiteral("davoruz");
    setup.Caption = QStringLiteral("Davoruz");
    setup.ProgramId = QStringLiteral("davoruz");
    setup.VersionCheck = true;
    setup.GridCellTips = false; // the income program's lists show no cell tips
    setup.SkinsEnabled = true;
    setup.CreateArm = [](const QStringList& args) { return std::make_unique<TCustomArm>(args); };
    setup.CreateMainForm = [] { return std::make_unique<TDavoruzMainForm>(); };
    return RunProgram(argc, argv, setup);
}
