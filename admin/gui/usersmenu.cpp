/*
 * Ties four command names of the main window to handlers, each opening its own grid class as a
 * child window.
 */
#include "admin/gui/usersmenu.h"

#include "admin/gui/formmain.h"
#include "admin/gui/rightslists.h"
#include "admin/gui/userslists.h"
#include "libmain/forms/lwformlist.h"

void BindUsersAndRights(TFormMain& form)
{
    // The handlers hold the form by reference, so none may run once it is destroyed.
    form.BindCommand(QStringLiteral("NGDefRights"), [&form] { form.OpenChild(FormClassOf<TGridDefRight>()); });
    form.BindCommand(QStringLiteral("ngSysLogins"), [&form] { form.OpenChild(FormClassOf<TGridSysLogins>()); });
    form.BindCommand(QStringLiteral("ngSysUsers"), [&form] { form.OpenChild(FormClassOf<TGridSysUsers>()); });
    form.BindCommand(QStringLiteral("NUsers"), [&form] { form.OpenChild(FormClassOf<TGridUsrList>()); });
}
