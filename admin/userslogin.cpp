#include "admin/userslogin.h"

#include "libmain/settings/programsettings.h"

#include <QString>

void InstallUnattendedLogin()
{
    TLoginWindows& windows = LoginWindows();
    windows.ShowLoginDialog = [asked = false](bool, QString&, const QString&, QString& password,
                                              QString& userNames) mutable {
        // A second question means the first answer was refused.
        if (asked)
            return false;
        asked = true;
        const QString user = qEnvironmentVariable("PGUSER").trimmed();
        if (!user.isEmpty())
            userNames = user;
        else
            userNames = userNames.section(u',', 0, 0).trimmed();
        // An empty password lets the client library read its password file.
        password.clear();
        return true;
    };
    windows.SelectAlias = [](QString&, bool, bool) { return false; };
}
