/*
 * Ties three commands of the main window to the database copy, table transfer and DBF tools; the
 * copy window receives the current database's name, or an empty one when none is open.
 */
#include "admin/gui/movecommands.h"

#include "admin/gui/formbasemove.h"
#include "admin/gui/formbdtransfer.h"
#include "admin/gui/formdbftool.h"
#include "admin/gui/formmain.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"

void BindMoveCommands(TFormMain& form)
{
    form.BindCommand(QStringLiteral("NBaseMove"), [] {
        const TLwDatabase* db = CurDatabase();
        ShowDatabaseCopy(db ? db->DbName : QString());
    });
    form.BindCommand(QStringLiteral("NTransfer"), [] { ShowTableTransfer(); });
    form.BindCommand(QStringLiteral("NDbf"), [] { ShowDbfTool(); });
}
