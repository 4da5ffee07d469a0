/*
 * Holds one hook, shared by the whole program, that sheet generation is plugged into, and builds
 * the list command that runs the caller's function. AddCreateSheetAction does not consult the
 * hook, so its caller decides when to offer the command.
 */
#include "payroll/work/gui/sheetgenhook.h"

#include "libmain/comp/dmbmp.h"
#include "libmain/comp/listoperations.h"
#include "libmain/forms/gridtools.h"

#include <QAction>
#include <QToolBar>

TSheetGenerationHook& SheetGenerationHook()
{
    static TSheetGenerationHook hook;
    return hook;
}

bool SheetGenerationOffered()
{
    const TSheetGenerationHook& hook = SheetGenerationHook();
    // Both functions are tested before the call, because calling an empty std::function throws.
    return hook.Run && hook.Allowed && hook.Allowed();
}

QAction* AddCreateSheetAction(TGridTools& list, const std::function<void()>& run)
{
    auto* action = new QAction(QStringLiteral("Создать ведомость"), &list);
    action->setObjectName(QStringLiteral("nCreateVed"));
    action->setToolTip(QStringLiteral("Создать платежную ведомость"));
    SetActionTag(action, 2000);
    // The picture of the sheet list's own generation button: the bar shows
    // this command among pictured ones.
    DMBmp().SetItemImage(action, 5);
    list.ButtonBar()->addAction(action);
    list.addAction(action);
    // With the list as context, the connection ends when the list is destroyed.
    QObject::connect(action, &QAction::triggered, &list, run);
    return action;
}
