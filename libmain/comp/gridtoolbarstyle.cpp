/*
 * Keeps the look of list windows' tool bars, stores it in the per-user settings and moves tool-bar
 * items into a pop-up menu and back. A window style either holds its own values or, while Def is
 * set, reads dock side, display flags, visibility and flatness from the one common style. Loading
 * takes missing values from the common style as it is at that moment, so that one should be loaded
 * before the window styles. After the common style changes, RefreshAllToolbars makes the windows
 * apply their styles again.
 */
#include "libmain/comp/gridtoolbarstyle.h"

#include "libmain/settings/lwinifile.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolBar>
#include <QWidget>

TGridToolBarStyle::TGridToolBarStyle(QObject* owner) : QObject(owner), isCommon_(owner == nullptr)
{}

int TGridToolBarStyle::GetDockSide() const
{
    // Def() is false for the common style itself, which keeps this getter and the three below from
    // calling themselves without end.
    return Def() ? CommonToolBarStyle().Align : Align;
}

int TGridToolBarStyle::GetDisplayMode() const
{
    return Def() ? CommonToolBarStyle().Display : Display;
}

bool TGridToolBarStyle::GetVisible() const
{
    return Def() ? CommonToolBarStyle().Visible : Visible;
}

bool TGridToolBarStyle::GetFlat() const
{
    return Def() ? CommonToolBarStyle().Flat : Flat;
}

// Reads through the getters, so copying a style that follows the common one also stores the common
// values of that moment in the fields. They show once Def is cleared.
void TGridToolBarStyle::Assign(const TGridToolBarStyle& other)
{
    if (&other == this)
        return;
    SetDef(other.Def());
    Align = other.GetDockSide();
    Visible = other.GetVisible();
    Display = other.GetDisplayMode();
    Flat = other.GetFlat();
    FloatLeft = other.FloatLeft;
    FloatTop = other.FloatTop;
    FloatWidth = other.FloatWidth;
}

void TGridToolBarStyle::UseCommon()
{
    Assign(CommonToolBarStyle());
    // Must come after Assign, which has just copied the common style's Def, and that is false.
    SetDef(true);
}

QString TGridToolBarStyle::SectionName(const QString& subType) const
{
    if (isCommon_ || !parent())
        return QStringLiteral("ButtonsViewType");
    QString name = QString::fromLatin1(parent()->metaObject()->className());
    if (name.startsWith(u'T'))
        name.remove(0, 1);
    if (!subType.isEmpty())
        name += u'_' + subType;
    return name;
}

void TGridToolBarStyle::SaveToIni(const QString& subType) const
{
    TLwIniFile* ini = UserSettings();
    if (!ini)
        return;
    const QString section = SectionName(subType);
    if (Def()) {
        // The erased section has no Def key, and LoadFromIni reads a missing key as true, so the
        // window follows the common style next time.
        ini->EraseSection(section);
    } else {
        ini->WriteInteger(section, QStringLiteral("Align"), Align);
        ini->WriteBool(section, QStringLiteral("Visible"), Visible);
        ini->WriteBool(section, QStringLiteral("Images"), (Display & dfImages) != 0);
        ini->WriteBool(section, QStringLiteral("Captions"), (Display & dfCaptions) != 0);
        ini->WriteBool(section, QStringLiteral("Flat"), Flat);
        if (!isCommon_)
            ini->WriteBool(section, QStringLiteral("Def"), false);
    }
    // Tests the effective side, so a window following a floating common style still saves its own
    // place. This has to come after the erase above.
    if (GetDockSide() == alFloat) {
        ini->WriteInteger(section, QStringLiteral("FloatLeft"), FloatLeft);
        ini->WriteInteger(section, QStringLiteral("FloatTop"), FloatTop);
        ini->WriteInteger(section, QStringLiteral("FloatWidth"), FloatWidth);
    }
}

void TGridToolBarStyle::LoadFromIni(const QString& subType)
{
    TLwIniFile* ini = UserSettings();
    if (!ini)
        return;
    const QString section = SectionName(subType);
    // When the common style loads itself, this is the same object: each default is the field's
    // current value, and missing keys change nothing.
    const TGridToolBarStyle& common = CommonToolBarStyle();
    SetDef(!isCommon_ && ini->ReadBool(section, QStringLiteral("Def"), true));
    if (Def()) {
        Assign(common);
        SetDef(true);
    } else {
        Align = ini->ReadInteger(section, QStringLiteral("Align"), common.GetDockSide());
        Visible = ini->ReadBool(section, QStringLiteral("Visible"), common.GetVisible());
        const int display = common.GetDisplayMode();
        const bool images = ini->ReadBool(section, QStringLiteral("Images"), (display & dfImages) != 0);
        const bool captions = ini->ReadBool(section, QStringLiteral("Captions"), (display & dfCaptions) != 0);
        Display = (images ? dfImages : 0) | (captions ? dfCaptions : 0);
        Flat = ini->ReadBool(section, QStringLiteral("Flat"), common.GetFlat());
    }
    FloatLeft = ini->ReadInteger(section, QStringLiteral("FloatLeft"), common.FloatLeft);
    FloatTop = ini->ReadInteger(section, QStringLiteral("FloatTop"), common.FloatTop);
    FloatWidth = ini->ReadInteger(section, QStringLiteral("FloatWidth"), common.FloatWidth);
}

TGridToolBarStyle& CommonToolBarStyle()
{
    static TGridToolBarStyle style;
    return style;
}

void MoveToolbarItemsToMenu(QToolBar* bar, QMenu* menu, QPointer<TToolItemGroup>& group)
{
    if (group || !bar || !menu)
        return;
    // Null for an empty menu, in which case insertAction appends.
    QAction* top = menu->actions().value(0);
    auto* separator = new QAction(menu);
    separator->setSeparator(true);
    separator->setObjectName(QLatin1String(kMovedItemsSeparator));
    menu->insertAction(top, separator);
    // Owned by the menu, so deleting the menu also clears the caller's QPointer.
    group = new TToolItemGroup(menu);
    group->Items = bar->actions();
    // Each item goes directly before the separator, which keeps their order: items A, B and a menu
    // X become A, B, separator, X. The group holds plain pointers, so the actions must stay alive
    // until they are moved back.
    for (QAction* action : group->Items) {
        bar->removeAction(action);
        menu->insertAction(separator, action);
    }
}

void MoveMenuItemsToToolbar(QToolBar* bar, QMenu* menu, QPointer<TToolItemGroup>& group)
{
    if (!group || !bar || !menu)
        return;
    const QList<QAction*> items = group->Items;
    // Taken once, before the loop: inserting each item before this same action keeps their order.
    QAction* top = bar->actions().value(0);
    for (QAction* action : items) {
        menu->removeAction(action);
        bar->insertAction(top, action);
    }
    delete group.data();
    group = nullptr;
    const QList<QAction*> actions = menu->actions();
    // Walks a copy of the action list from the end, so removing the separator does not disturb the
    // loop.
    for (auto it = actions.crbegin(); it != actions.crend(); ++it) {
        if ((*it)->objectName() == QLatin1String(kMovedItemsSeparator)) {
            menu->removeAction(*it);
            delete *it;
            break;
        }
    }
}

// A dialog owned by another window is found both by itself and through its owner, so the invoked
// method may run more than once for a window and has to bear repetition. It must also be a slot or
// invokable, since it is called by name.
void RefreshAllToolbars()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (QToolBar* bar : top->findChildren<QToolBar*>()) {
            if (!bar->property(kUserStyleProperty).toBool())
                continue;
            if (QWidget* window = bar->parentWidget())
                QMetaObject::invokeMethod(window, kApplyStyleMethod);
        }
    }
}
