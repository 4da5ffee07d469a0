/*
 * Takes a program of the suite from its setup record to the event loop and back down. RunProgram
 * creates the application object, InstallProgram fills the program-wide registries and switches,
 * and RunWorkstation then builds the workstation and the main window over them. The order matters:
 * the windows rely on the application object and are created after the switches are set. Teardown
 * runs backwards, with the window and the workstation gone before the current database is freed.
 */
#include "libmain/start/programstart.h"

#include "libmain/arm/customarm.h"
#include "libmain/books/commonbooks.h"
#include "libmain/books/gui/sbdwindows.h"
#include "libmain/comp/lwskin.h"
#include "libmain/comp/lwspylist.h"
#include "libmain/comp/lwstyle.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/gui/fltcalendar.h"
#include "libmain/filter/gui/fltgridspy.h"
#include "libmain/forms/custommainform.h"
#include "libmain/forms/formlog.h"
#include "libmain/forms/formsqlcall.h"
#include "libmain/forms/frameworkspies.h"
#include "libmain/forms/gridfltref.h"
#include "libmain/forms/gridmessage.h"
#include "libmain/forms/gridtools.h"
#include "libmain/forms/loginservices.h"
#include "libmain/forms/lwapplication.h"
#include "libmain/forms/messageform.h"
#include "libmain/print/gui/previewform.h"
#include "libmain/print/xlreports/gui/xleditor.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/refs/refnumbers.h"
#include "libmain/sqlexec/gui/formfieldstable.h"
#include "libmain/sqlexec/gui/sqltoolspies.h"
#include "libmain/sqlmon/gui/sqlmonform.h"
#include "libmain/update/versioninfo.h"
#include "platform/gui/qtdialogs.h"

int RunProgram(int argc, char** argv, const TProgramSetup& setup)
{
    // Qt needs the application object before any widget is created, and arguments() below reads
    // the command line from it.
    TLwApplication app(argc, argv);
    InstallProgram(setup);
    const int code = RunWorkstation(setup, TLwApplication::arguments());
    FreeCurDatabase();
    return code;
}

void InstallProgram(const TProgramSetup& setup)
{
    TLwApplication::setApplicationName(setup.ApplicationName);
    // Standard buttons and dialogs speak the program's language.
    LoadQtTranslations();
    InstallQtDialogs();
    InstallWaitWindow();
    InstallProgressWindow();
    InstallSqlErrorWindow();
    InstallPreviewWindow();
    InstallProtocolWindow();
    InstallXLReportEditor();
    InstallArmWindows();
    InstallLoginServices();
    InstallSqlMonitorWindow();
    RegisterFltFields();
    InstallFltCalendar();
    InstallFltSelectionList();
    RegisterCommonRefs();
    AttachCommonRefClasses();
    RegisterCommonBooks();
    InstallRefWindows();
    RegisterCommonBookWindows();
    // Optional, unlike CreateArm and CreateMainForm, which RunWorkstation calls unchecked; calling
    // an empty std::function throws std::bad_function_call.
    if (setup.RegisterOwnBooks)
        setup.RegisterOwnBooks();
    InstallFrameworkSpies();
    InstallSqlToolSpies();
    InstallScriptFieldsDialog();
    InstallFltGridSpy();
    SetProductName(setup.Caption);
    ProgramId() = setup.ProgramId;
    VersionCheckOn() = setup.VersionCheck;
    MainFormCaption() = setup.Caption;
    ApplyProgramSwitches(setup);
}

void ApplyProgramSwitches(const TProgramSetup& setup)
{
    SetGridOwnMarking(setup.GridOwnMarking);
    SetGridCellTips(setup.GridCellTips);
    SetSkinsEnabled(setup.SkinsEnabled);
    SetScaleEnabled(setup.ScaleEnabled);
}

int RunWorkstation(const TProgramSetup& setup, const QStringList& arguments)
{
    std::unique_ptr<TCustomArm> arm = setup.CreateArm(arguments);
    // Made current before the help switch is handled and before the main window is created, so
    // code run from there on already finds this workstation.
    arm->SetCurrent();
    if (arm->GetArmLabel().isEmpty())
        arm->SetArmLabel(setup.ApplicationName);
    // Help asked for is an answer, not a failed start: no main window and
    // no database behind it.
    if (arm->ShowCmdHelp())
        return 0;
    std::unique_ptr<TCustomMainForm> window = setup.CreateMainForm();
    window->setWindowTitle(setup.Caption);
    // The diagnostic keys work from the end of a successful start.
    QObject::connect(window.get(), &TCustomMainForm::startFinished, [](bool ok) {
        if (ok)
            SpyList().Install();
    });
    window->show();
    const int code = TLwApplication::exec();
    // The window goes first because it was created over the current workstation. Both are
    // destroyed here, while the application object in RunProgram still exists.
    window.reset();
    arm.reset();
    return code;
}
