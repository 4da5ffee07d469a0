/*
 * Runs a program from start to exit code. It creates the application object, installs the shared
 * services, copies the program's settings out of setup, then builds the arm and the main window
 * and stays in the event loop until it ends. The application object comes first because Qt widgets
 * cannot exist without it.
 */
#include "libmain/forms/programstart.h"

#include "libmain/arm/customarm.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/forms/custommainform.h"
#include "libmain/forms/formsqlcall.h"
#include "libmain/forms/loginservices.h"
#include "libmain/forms/lwapplication.h"
#include "libmain/update/versioninfo.h"
#include "platform/gui/qtdialogs.h"

int RunProgram(int argc, char** argv, const TProgramSetup& setup)
{
    TLwApplication app(argc, argv);
    TLwApplication::setApplicationName(setup.ApplicationName);
    InstallQtDialogs();
    InstallSqlErrorWindow();
    InstallArmWindows();
    InstallLoginServices();
    RegisterFltFields();
    SetProductName(setup.Caption);
    ProgramId() = setup.ProgramId;
    VersionCheckOn() = setup.VersionCheck;
    MainFormCaption() = setup.Caption;

    int code = 0;
    {
        std::unique_ptr<TCustomArm> arm = setup.CreateArm(TLwApplication::arguments());
        arm->SetCurrent();
        if (arm->GetArmLabel().isEmpty())
            arm->SetArmLabel(setup.ApplicationName);
        std::unique_ptr<TCustomMainForm> window = setup.CreateMainForm();
        window->setWindowTitle(setup.Caption);
        window->show();
        code = TLwApplication::exec();
        // The window is destroyed while the arm that was made current before it still exists; both
        // are gone before FreeCurDatabase.
        window.reset();
        arm.reset();
    }
    FreeCurDatabase();
    return code;
}
