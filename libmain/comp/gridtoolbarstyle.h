#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QMenu;
class QToolBar;

// How the tool bar of a list window is shown: the window's own style (owned
// by the window) or the common style of the program (no owner). A window
// style with Def set follows the common one in dock side, display flags,
// visibility and flatness; its floating place stays its own.
class TGridToolBarStyle : public QObject {
    Q_OBJECT

public:
    // Dock sides.
    enum { alFloat = 0, alTop = 1, alBottom = 2, alLeft = 3, alRight = 4 };
    // Display flags.
    enum { dfCaptions = 1, dfImages = 2 };

    // owner: the window whose style it is; nullptr for the common style.
    explicit TGridToolBarStyle(QObject* owner = nullptr);

    int Align = alBottom;
    int Display = dfCaptions | dfImages;
    bool Visible = true;
    bool Flat = false;
    int FloatLeft = 0;
    int FloatTop = 0;
    int FloatWidth = 0;

    bool IsCommon() const { return isCommon_; }
    bool Def() const { return def_ && !isCommon_; }
    void SetDef(bool on) { def_ = on && !isCommon_; }
    bool UsesCommon() const { return Def(); }

    // The effective values: the common style's while Def is set.
    int GetDockSide() const;
    int GetDisplayMode() const;
    bool GetVisible() const;
    bool GetFlat() const;
    int GetFloatLeft() const { return FloatLeft; }
    int GetFloatTop() const { return FloatTop; }
    int GetFloatWidth() const { return FloatWidth; }

    // Copies the other's Def, its effective dock side, visibility, display
    // flags and flatness, and its floating place.
    void Assign(const TGridToolBarStyle& other);
    // Assigns the common style, then follows it.
    void UseCommon();

    // The section in the per-user settings: the owner's class name without
    // its "T", "_" and the sub-type when there is one; ButtonsViewType for
    // the common style.
    QString SectionName(const QString& subType) const;
    // Nothing while there are no per-user settings. A window style saved
    // while following the common one erases its section (keeping only a
    // floating place).
    void SaveToIni(const QString& subType) const;
    // A window without a saved style follows the common one.
    void LoadFromIni(const QString& subType);

private:
    bool isCommon_;
    bool def_ = false;
};

// The common tool-bar style of the program: bottom, images and captions,
// visible, not flat.
TGridToolBarStyle& CommonToolBarStyle();

// Holds what MoveToolbarItemsToMenu put at the top of a pop-up menu: the
// tool-bar items, in their order, and the marker separator below them.
class TToolItemGroup : public QObject {
    Q_OBJECT

public:
    explicit TToolItemGroup(QObject* parent) : QObject(parent) {}
    QList<QAction*> Items;
};

// The object name of the marker separator below moved tool-bar items.
inline constexpr const char* kMovedItemsSeparator = "_TMyTBSeparatorItem";

// Puts the tool bar's items at the top of the menu, above one marker
// separator, and makes group hold them; nothing when group exists.
void MoveToolbarItemsToMenu(QToolBar* bar, QMenu* menu, QPointer<TToolItemGroup>& group);
// Puts the group's items back at the top of the tool bar, frees the group
// and removes the last marker separator of the menu; nothing without group.
void MoveMenuItemsToToolbar(QToolBar* bar, QMenu* menu, QPointer<TToolItemGroup>& group);

// Asks every tool bar of the program that follows the user style to apply
// its style again (after the user changed the common one).
void RefreshAllToolbars();
// The property a tool bar carries when it follows the user style, and the
// method of its window that applies the style (invoked by name).
inline constexpr const char* kUserStyleProperty = "lwUserStyle";
inline constexpr const char* kApplyStyleMethod = "ApplyToolBarStyle";
