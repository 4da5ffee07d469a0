/*
 * Builds menu entries that stand in for tool-bar actions. The copy of a command takes over the
 * look and state of its source once and keeps only a guarded pointer to it, so a source deleted
 * later leaves a copy that does nothing. Sub-menus are cloned by the same functions when they
 * open, one level at a time.
 */
#include "libmain/forms/toolitemclone.h"

#include "libmain/comp/listoperations.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace {

// A menu shows the text after a tab in its key column.
constexpr QChar kKeySeparator = u'\t';

// The match is by exact object name; any other name gives an empty text, and the copy then shows
// no key.
QString StandardKeyText(const QString& buttonName)
{
    static const QList<std::pair<QString, QString>> keys = {
        {QStringLiteral("BtnAdd"), QStringLiteral("Ins")},
        {QStringLiteral("BtnCopy"), QStringLiteral("Ctrl+Ins")},
        {QStringLiteral("BtnChange"), QStringLiteral("Ctrl+Enter")},
        {QStringLiteral("BtnView"), QStringLiteral("Ctrl+F3")},
        {QStringLiteral("BtnDelete"), QStringLiteral("Del")},
        {QStringLiteral("BtnFilter"), QStringLiteral("Shift+F2")},
        {QStringLiteral("BtnSort"), QStringLiteral("Ctrl+F2")},
        {QStringLiteral("BtnSelect"), QStringLiteral("Enter")},
    };
    for (const auto& [name, key] : keys)
        if (name == buttonName)
            return key;
    return QString();
}

} // namespace

QAction* CloneToolItem(QMenu* target, QAction* item)
{
    if (item->isSeparator()) {
        QAction* separator = target->addSeparator();
        separator->setVisible(item->isVisible());
        return separator;
    }
    auto* copy = new QAction(target);
    copy->setObjectName(item->objectName());
    QString text = item->text();
    if (const QString key = StandardKeyText(item->objectName()); !key.isEmpty())
        text += kKeySeparator + key;
    copy->setText(text);
    copy->setIcon(item->icon());
    copy->setToolTip(item->toolTip());
    copy->setCheckable(item->isCheckable());
    copy->setChecked(item->isChecked());
    copy->setEnabled(item->isEnabled());
    copy->setVisible(item->isVisible());
    SetActionTag(copy, 0);
    if (QMenu* source = item->menu()) {
        auto* menu = new QMenu(item->text(), target);
        menu->setObjectName(source->objectName());
        copy->setMenu(menu);
        // QMenu::clear deletes the actions it owns but not their sub-menus, which are children of
        // target. Tying the sub-menu to its copy keeps repeated rebuilding from piling up menus.
        QObject::connect(copy, &QObject::destroyed, menu, &QObject::deleteLater);
        const QPointer<QMenu> from = source;
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, from] {
            if (from)
                CloneToolItems(menu, from->actions());
        });
    } else {
        const QPointer<QAction> from = item;
        // The source is checked at the click, because it may have been hidden, disabled or deleted
        // since the copy was made.
        QObject::connect(copy, &QAction::triggered, copy, [from] {
            if (from && from->isVisible() && from->isEnabled())
                from->trigger();
        });
    }
    target->addAction(copy);
    return copy;
}

void CloneToolItems(QMenu* target, const QList<QAction*>& source)
{
    // The menu frees the copies it owns.
    target->clear();
    for (QAction* item : source)
        CloneToolItem(target, item);
}

void ClearShortCuts(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        const qsizetype tab = action->text().indexOf(kKeySeparator);
        // A text without a tab stays as it is; "Copy", tab, "Ctrl+Ins" becomes "Copy".
        if (tab >= 0)
            action->setText(action->text().left(tab));
        if (action->menu())
            ClearShortCuts(action->menu());
    }
}
