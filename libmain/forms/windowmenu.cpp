/*
 * Rebuilds a menu of open windows from the form list each time the menu opens. The entry type
 * TLwFormMenuItem is what tells generated entries from those the form added itself. A clicked
 * entry shows its own window if it has one; otherwise its tag selects a command, which is applied
 * to the windows listed in the same menu.
 */
#include "libmain/forms/windowmenu.h"

#include "libmain/forms/gridwindows.h"
#include "libmain/forms/lwformlist.h"

#include <QKeySequence>
#include <QMenu>

namespace {

struct TCommandText {
    int tag;
    const char* caption;
};

// This is also the order in the menu. The window list has to stay last, because BuildWindowMenu
// gives Alt+0 to the last command.
constexpr TCommandText kCommands[] = {
    {wmcMinimize, "Свернуть"}, {wmcRestore, "Восстановить"},      {wmcMaximize, "Развернуть"},
    {wmcClose, "Закрыть"},     {wmcWindowList, "Список окон..."},
};

// A caption's own ampersands are shown, not taken as accelerators.
QString EntryCaption(int number, const QString& caption)
{
    // Window 3 titled "A&B" becomes "&3 A&&B". From 10 on the accelerator is only the first digit.
    return QStringLiteral("&%1 %2").arg(number).arg(QString(caption).replace(u'&', QStringLiteral("&&")));
}

// Restoring is the default branch: no state flag means a normal window.
Qt::WindowState StateOfCommand(int tag)
{
    switch (tag) {
    case wmcMinimize:
        return Qt::WindowMinimized;
    case wmcMaximize:
        return Qt::WindowMaximized;
    default:
        return Qt::WindowNoState;
    }
}

} // namespace

// The menu is more than the owner of the entry: ItemClick finds the other entries through
// parent().
TLwFormMenuItem::TLwFormMenuItem(QMenu* menu, QWidget* ownerForm, QWidget* form, int tag, const QString& caption)
    : QAction(caption, menu), ownerForm_(ownerForm), form_(form)
{
    setData(tag);
    connect(this, &QAction::triggered, this, &TLwFormMenuItem::ItemClick);
}

int TLwFormMenuItem::Tag() const
{
    return data().toInt();
}

void TLwFormMenuItem::ItemClick()
{
    if (form_) {
        ShowFormInFront(form_);
        return;
    }
    const int tag = Tag();
    if (tag == wmcWindowList) {
        ShowWindowList(ownerForm_);
        return;
    }
    // A window entry whose window has been destroyed gets here with tag 0 and does nothing, as its
    // guarded pointer is null by then.
    if (tag < wmcMinimize || tag > wmcClose)
        return;
    TLwFormList* list = GetFormList();
    QWidget* root = list ? list->GetRootForm(ownerForm_) : nullptr;
    // The targets are taken before acting: a close may rebuild or drop
    // entries of this menu.
    QList<QPointer<QWidget>> targets;
    if (auto* menu = qobject_cast<QMenu*>(parent()))
        for (QAction* action : menu->actions())
            if (auto* item = qobject_cast<TLwFormMenuItem*>(action); item && item->Form() && item->Form() != root)
                targets << item->Form();
    for (const QPointer<QWidget>& target : targets) {
        // Closing one window may destroy another one on the list; its pointer is then null.
        if (!target)
            continue;
        if (tag == wmcClose)
            CloseForm(target);
        else
            SetFormWindowState(target, StateOfCommand(tag));
    }
    ShowFormInFront(ownerForm_);
}

void BuildWindowMenu(QMenu* menu, QWidget* form)
{
    if (!menu)
        return;
    // actions() returns the list by value, so entries can be removed and deleted while the loop
    // runs.
    for (QAction* action : menu->actions())
        if (qobject_cast<TLwFormMenuItem*>(action)) {
            menu->removeAction(action);
            delete action;
        }
    QList<TLwFormMenuItem*> commands;
    for (const TCommandText& command : kCommands) {
        auto* item = new TLwFormMenuItem(menu, form, nullptr, command.tag, QString::fromUtf8(command.caption));
        menu->addAction(item);
        commands << item;
    }
    commands.last()->setShortcut(QKeySequence(Qt::ALT | Qt::Key_0));
    auto* separator = new TLwFormMenuItem(menu, form, nullptr, 0, QString());
    separator->setSeparator(true);
    menu->addAction(separator);

    TLwFormList* list = GetFormList();
    QWidget* root = list ? list->GetRootForm(form) : nullptr;
    int number = 0;
    auto addWindow = [&](QWidget* w) {
        menu->addAction(new TLwFormMenuItem(menu, form, w, 0, EntryCaption(++number, w->windowTitle())));
    };
    if (list)
        for (int i = list->GetCount() - 1; i >= 0; --i) {
            QWidget* w = list->GetItem(i)->Form;
            // Windows under another root belong to a different group and are left out.
            if (!w || w == form || !w->isVisible() || list->GetRootForm(w) != root)
                continue;
            addWindow(w);
        }
    if (root && root != form && root == ApplicationMainForm())
        addWindow(root);
    if (number == 0)
        for (TLwFormMenuItem* item : commands)
            item->setEnabled(item->Tag() == wmcWindowList);
}

void AttachWindowMenu(QMenu* menu, QWidget* form)
{
    if (!menu)
        return;
    // The form may be destroyed before the menu is opened again; the build then gets nullptr
    // instead of a dangling pointer.
    QPointer<QWidget> owner(form);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, owner] { BuildWindowMenu(menu, owner); });
}
