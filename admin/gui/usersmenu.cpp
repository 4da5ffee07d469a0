#include "admin/gui/usersmenu.h"

#include "admin/gui/formmain.h"
#include "admin/gui/rightslists.h"
#include "libmain/forms/lwformlist.h"

void BindUsersAndRights(TFormMain& form)
{
    form.BindCommand(QStringLiteral("NGDefRights"), [&form] { form.OpenChild(FormClassOf<TGridDefRight>()); });
}
