#include "admin/gui/movecommands.h"

#include "admin/gui/formbdtransfer.h"
#include "admin/gui/formdbftool.h"
#include "admin/gui/formmain.h"

void BindMoveCommands(TFormMain& form)
{
    form.BindCommand(QStringLiteral("NTransfer"), [] { ShowTableTransfer(); });
    form.BindCommand(QStringLiteral("NDbf"), [] { ShowDbfTool(); });
}
