/*
 * Fills in the set-up that the start code runs, and also changes state outside it: the customer
 * modes and the hooks are set at once, during the call. The workstation, main window and books
 * wait in lambdas until the start code calls them.
 */
#include "admin/gui/wholegatehouse.h"

#include "admin/admarm.h"
#include "admin/admawp.h"
#include "admin/gui/backupcommands.h"
#include "admin/gui/formmain.h"
#include "admin/gui/gridcmp.h"
#include "admin/gui/refscommands.h"
#include "libmain/messages/gui/formmessagelist.h"
#include "libmain/messages/gui/gridmessystem.h"
#include "libmain/settings/aliasfile.h"

TProgramSetup WholeGatehouseProgram()
{
    // The administrator keeps its own alias file beside its executable when
    // there is one.
    SetCustomerModes(QStringLiteral("LocalAliases"));
    TProgramSetup setup;
    setup.ApplicationName = QStringLiteral("gatehouse");
    setup.Caption = QStringLiteral("Администратор");
    setup.ProgramId = QString::fromUtf16(kAdmProgramId);
    setup.VersionCheck = false; // it keeps the minimum versions of the others
    setup.SkinsEnabled = true;
    // Factories, not ready objects: main calls this function before an application object exists,
    // and Qt allows no widget before that.
    setup.CreateArm = [](const QStringList& args) { return std::make_unique<TAdmArm>(args); };
    setup.CreateMainForm = [] { return std::make_unique<TFormMain>(); };
    setup.RegisterOwnBooks = [] {
        RegisterAdmWorkstationRefs();
        RegisterAdmWorkstationWindows();
        RegisterAdmRefWindows();
    };
    // The hooks are not carried by the returned value.
    UnattendedBackupHook() = RunProgramUnattendedBackup;
    AdmMessageHooks().OpenSystemMessages = [](QWidget* main) { ShowUsersOnLine(main); };
    AdmMessageHooks().OpenMessages = [](QWidget*) { ShowMessageFolders(); };
    return setup;
}
