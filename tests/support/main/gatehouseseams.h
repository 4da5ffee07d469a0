#pragma once

#include "admin/gui/formmain.h"
#include "tests/support/programseams.h"

// The seams Gatehouse's own parts fill at its start, beside the
// framework's: the unattended backup and what the message module gives the
// main window.
inline TProgramSeams GatehouseSeams()
{
    return {
        SeamOf(QStringLiteral("the unattended backup (UnattendedBackupHook)"), UnattendedBackupHook()),
        SeamOf(QStringLiteral("AdmMessageHooks().OpenSystemMessages"), AdmMessageHooks().OpenSystemMessages),
        SeamOf(QStringLiteral("AdmMessageHooks().OpenMessages"), AdmMessageHooks().OpenMessages),
        SeamOf(QStringLiteral("AdmMessageHooks().StopListener"), AdmMessageHooks().StopListener),
        SeamOf(QStringLiteral("AdmMessageHooks().StartListener"), AdmMessageHooks().StartListener),
    };
}
