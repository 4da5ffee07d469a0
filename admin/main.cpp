#include "admin/admarm.h"
#include "admin/admawp.h"
#include "admin/admcmdline.h"
#include "admin/gui/backupcommands.h"
#include "admin/gui/formmain.h"
#include "admin/gui/gridcmp.h"
#include "admin/gui/refscommands.h"
#include "admin/userslogin.h"
#include "libmain/arm/virtualarm.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/forms/lwapplication.h"
#include "libmain/messages/gui/formmessagelist.h"
#include "libmain/messages/gui/gridmessystem.h"
#include "libmain/settings/aliasfile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/start/programstart.h"
#include "platform/dialogs.h"

#include <cstdio>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const TAdmBackupSwitches switches = ParseBackupSwitches(arguments);
    // A password typed on the command line is already seen in the process
    // list: the run ends at once, without starting anything.
    if (switches.PasswordRefused) {
        std::fputs(PasswordOnCommandLineText().toLocal8Bit().constData(), stderr);
        std::fputc('\n', stderr);
        return 2;
    }
    // The administrator keeps its own alias file beside its executable when
    // there is one.
    SetCustomerModes(QStringLiteral("LocalAliases"));
    TProgramSetup setup;
    setup.ApplicationName = QStringLiteral("gatehouse");
    setup.Caption = QStringLiteral("Администратор");
    setup.ProgramId = QString::fromUtf16(kAdmProgramId);
    setup.VersionCheck = false; // it keeps the minimum versions of the others
    setup.SkinsEnabled = true;
    setup.CreateArm = [](const QStringList& args) { return std::make_unique<TAdmArm>(args); };
    setup.CreateMainForm = [] { return std::make_unique<TFormMain>(); };
    setup.RegisterOwnBooks = [] {
        RegisterAdmWorkstationRefs();
        RegisterAdmWorkstationWindows();
        RegisterAdmRefWindows();
    };
    UnattendedBackupHook() = RunProgramUnattendedBackup;
    AdmMessageHooks().OpenSystemMessages = [](QWidget* main) { ShowUsersOnLine(main); };
    AdmMessageHooks().OpenMessages = [](QWidget*) { ShowMessageFolders(); };
    if (!switches.BackUp)
        return RunProgram(argc, argv, setup);
    // An unattended run has nobody at a screen, and under cron no display
    // at all: Qt would end the program looking for one before anything
    // starts. Its windows (none is shown) live offscreen, whatever the
    // environment names. Nobody answers a dialog either: every message goes
    // to the error stream and every question is answered with its negative
    // choice.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The log holds the run's steps: Qt's remarks about a screen nobody
    // looks at stay out of it, its errors go in as lines of their own.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            WriteBackupLogLine(text);
    });
    TLwApplication app(argc, argv);
    InstallProgram(setup);
    SetDialogs(nullptr);
    InstallUnattendedLogin();
    const int code = RunWorkstation(setup, TLwApplication::arguments());
    FreeCurDatabase();
    return code;
}
