#include "admin/gui/dbstructcommands.h"

#include "admin/gui/formmain.h"
#include "admin/gui/gridsysobjects.h"
#include "libmain/forms/lwformlist.h"

void BindDbStructCommands(TFormMain& form)
{
    form.BindCommand(QStringLiteral("NGSysObj"), [&form] { form.OpenChild(FormClassOf<TGridSysObjects>()); });
}
