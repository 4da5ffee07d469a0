/*
 * Connects the reference book commands of the main window to their windows and gathers the
 * registrations of those windows in one call.
 */
#include "admin/gui/refscommands.h"

#include "admin/admrefreg.h"
#include "admin/admsqlref.h"
#include "admin/gui/formmain.h"
#include "admin/gui/formsqlref.h"
#include "admin/gui/griddepend.h"
#include "admin/gui/gridreflist.h"
#include "admin/gui/gridrefreg.h"
#include "libmain/forms/lwformlist.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "platform/dialogs.h"

void BindRefCommands(TFormMain& form)
{
    form.BindCommand(QStringLiteral("nRegRef"), [&form] { form.OpenChild(FormClassOf<TGridRefList>()); });
    form.BindCommand(QStringLiteral("nDepend"), [&form] { form.OpenChild(FormClassOf<TGridDepend>()); });
    form.BindCommand(QStringLiteral("nRef"), [&form] {
        // The book is looked up at every click, not at binding, so the reference list current at
        // that moment is searched.
        TRefReg* book = RegRefBook(CurRefList());
        if (!book) {
            ShowMessage(QStringLiteral("Справочник RegRef не найден!"));
            return;
        }
        // Set before the book opens: a server administrator gets the delete level, everyone else
        // the view level.
        book->Access = form.IsServerAdmin() ? TCustomRef::kAccessDelete : TCustomRef::kAccessView;
        form.OpenRef(book, 0);
    });
}

void RegisterAdmRefWindows()
{
    RegisterAdmSqlRefs();
    RegisterRefRegWindows();
    RegisterSqlRefWindows();
}
