#include "admin/admcmdline.h"
#include "admin/gui/backupcommands.h"
#include "admin/gui/wholegatehouse.h"
#include "admin/userslogin.h"
#include "libmain/arm/virtualarm.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/forms/lwapplication.h"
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
    const TProgramSetup setup = WholeGatehouseProgram();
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
