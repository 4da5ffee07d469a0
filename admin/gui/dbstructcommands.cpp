/*
 * Ties menu item names to lambdas that open a grid window, show a comparison or run a structure
 * command.
 */
#include "admin/gui/dbstructcommands.h"

#include "admin/gui/formmain.h"
#include "admin/gui/formstructcomp.h"
#include "admin/gui/gridsysobjects.h"
#include "libmain/forms/lwformlist.h"

void BindDbStructCommands(TFormMain& form)
{
    // The lambda keeps a reference to form, so the main window must outlive its bindings.
    form.BindCommand(QStringLiteral("NGSysObj"), [&form] { form.OpenChild(FormClassOf<TGridSysObjects>()); });
    form.BindCommand(QStringLiteral("nSvr"), [&form] { ShowObjComp(&form); });
    form.BindCommand(QStringLiteral("nCmpTable"), [&form] { ShowTblComp(&form); });
    form.BindCommand(QStringLiteral("nImp"), [] { ImportStructDBCommand(); });
    form.BindCommand(QStringLiteral("nExp"), [] { ExportStructDBCommand(); });
    form.BindCommand(QStringLiteral("nPrOut"), [] { PrepareStructDBOutCommand(); });
}
