/*
 * Turns Alt with a letter or digit into a menu of items offered by registered entries. The
 * application event filter sees the shortcut override first and claims the key if FillPopup finds
 * something to show; the key press that follows goes to AppMessage, which fills the menu again and
 * then runs its one item or opens it. A chosen item comes back through the menu's triggered signal
 * to PopupItemClick, which calls its entry's Execute. FillPopup records the focused control that
 * the entries' class filters read. Nothing happens until Install is called, which needs the
 * application object.
 */
#include "libmain/comp/lwspylist.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>

TSpyKeys SpyKeys(std::initializer_list<int> keys)
{
    TSpyKeys result;
    for (int key : keys)
        if (key >= 0 && key < int(result.size()))
            result.set(static_cast<size_t>(key));
    return result;
}

int SpyKeyOf(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers held = event.modifiers();
    // Shift makes no difference; Alt with Ctrl or Meta is left to others.
    if (!(held & Qt::AltModifier) || (held & (Qt::ControlModifier | Qt::MetaModifier)))
        return -1;
    const int key = event.key();
    // These codes are 65 to 90 and 48 to 57, so a result that is not negative can index TSpyKeys
    // without a further check.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return key;
    return -1;
}

TLwSpy::TLwSpy(QObject* parent) : QObject(parent)
{}

namespace {

const TLwSpyList& ListOf(const TLwSpy& spy)
{
    const auto* list = qobject_cast<const TLwSpyList*>(spy.parent());
    // An entry without a list as its parent reads the focus from the program's list.
    return list ? *list : SpyList();
}

} // namespace

QWidget* TLwSpy::ActiveControl() const
{
    return ListOf(*this).ActiveControl();
}

QWidget* TLwSpy::ActiveForm() const
{
    return ListOf(*this).ActiveForm();
}

bool TLwSpy::CanShow(int key) const
{
    if (!Visible || key < 0 || key >= int(Keys.size()) || !Keys.test(static_cast<size_t>(key)))
        return false;
    if (FormClass) {
        const QWidget* form = ActiveForm();
        // Classes derived from FormClass match too.
        if (!form || !form->metaObject()->inherits(FormClass))
            return false;
    }
    if (ControlClass) {
        const QWidget* control = ActiveControl();
        if (!control || !control->metaObject()->inherits(ControlClass))
            return false;
    }
    return true;
}

void TLwSpy::GetItems(int key, QList<TSpyItem>& items)
{
    if (OnGetItems)
        OnGetItems(*this, key, items);
}

void TLwSpy::Execute(const QVariant& data)
{
    if (OnExecute)
        OnExecute(*this, data);
}

TPopupItem_::TPopupItem_(const QString& caption, QVariant data, TLwSpy* spy, QObject* parent)
    : QAction(caption, parent), data_(std::move(data)), spy_(spy)
{}

TLwSpyList::TLwSpyList()
{
    setObjectName(QStringLiteral("SpyList"));
}

TLwSpyList::~TLwSpyList()
{
    Uninstall();
    // A widget outlives no application: without one it is left to the
    // process's end.
    if (popupMenu_ && QApplication::instance())
        delete popupMenu_.data();
}

TLwSpy* TLwSpyList::AddSpy(std::unique_ptr<TLwSpy> spy)
{
    // Searched before the new entry becomes a child; afterwards the search could find, and delete,
    // the new entry itself.
    if (!spy->objectName().isEmpty())
        delete FindSpy(spy->objectName());
    TLwSpy* added = spy.release();
    added->setParent(this);
    RecomputeKeys();
    // When destroyed is emitted the entry is still among the children, but it is only a QObject by
    // then, so the cast in Spies passes over it and its keys drop out. Set Keys before AddSpy: a
    // later change counts only at the next recomputation.
    connect(added, &QObject::destroyed, this, [this] { RecomputeKeys(); });
    return added;
}

TLwSpy* TLwSpyList::AddSpy(const QString& name, std::initializer_list<int> keys, TLwSpy::TGetItemsEvent getItems,
                           TLwSpy::TExecuteEvent execute, bool autoShow)
{
    auto spy = std::make_unique<TLwSpy>();
    spy->setObjectName(name);
    spy->Keys = SpyKeys(keys);
    spy->AutoShow = autoShow;
    spy->OnGetItems = std::move(getItems);
    spy->OnExecute = std::move(execute);
    return AddSpy(std::move(spy));
}

TLwSpy* TLwSpyList::FindSpy(const QString& name) const
{
    for (TLwSpy* spy : Spies())
        if (spy->objectName() == name)
            return spy;
    return nullptr;
}

QList<TLwSpy*> TLwSpyList::Spies() const
{
    QList<TLwSpy*> spies;
    for (QObject* child : children())
        if (auto* spy = qobject_cast<TLwSpy*>(child))
            spies << spy;
    return spies;
}

void TLwSpyList::RecomputeKeys()
{
    // Keys are only ever added by registration; an entry that goes takes
    // its keys along unless another entry shares them.
    TSpyKeys keys;
    for (TLwSpy* spy : Spies())
        keys |= spy->Keys;
    Keys = keys;
}

QMenu* TLwSpyList::PopupMenu()
{
    // The QPointer is null again once the menu has been deleted, and the next call makes a new
    // one.
    if (!popupMenu_) {
        popupMenu_ = new QMenu();
        popupMenu_->setObjectName(QStringLiteral("SpyPopupMenu"));
        connect(popupMenu_, &QMenu::triggered, this, &TLwSpyList::PopupItemClick);
        // The menu is a widget: it goes with the application.
        connect(qApp, &QCoreApplication::aboutToQuit, popupMenu_, &QObject::deleteLater);
    }
    return popupMenu_;
}

void TLwSpyList::Install()
{
    if (installed_ || !qApp)
        return;
    qApp->installEventFilter(this);
    installed_ = true;
}

void TLwSpyList::Uninstall()
{
    if (!installed_)
        return;
    if (qApp)
        qApp->removeEventFilter(this);
    installed_ = false;
}

QWidget* TLwSpyList::ActiveForm() const
{
    if (activeControl_)
        return activeControl_->window();
    return QApplication::activeWindow();
}

int TLwSpyList::FillPopup(QWidget* receiver, int key)
{
    // Must be set before the loop over the entries, since CanShow reads the focus from here.
    activeControl_ = receiver ? receiver : QApplication::focusWidget();
    QMenu* menu = PopupMenu();
    menu->hide();
    for (QAction* action : menu->actions()) {
        menu->removeAction(action);
        // Actions that OnPopup added under another parent are taken out but left to their owner.
        if (action->parent() == menu)
            delete action;
    }
    for (TLwSpy* spy : Spies()) {
        if (!spy->CanShow(key))
            continue;
        QList<TSpyItem> items;
        spy->GetItems(key, items);
        if (items.isEmpty())
            continue;
        const QList<QAction*> present = menu->actions();
        // The separator after a group stays hidden until another group follows. Entries offering
        // 2, 1 and 3 items give a visible line after the 2, none after the 1, and a hidden one
        // after the 3.
        if (!present.isEmpty() && present.last()->isSeparator() && !present.last()->isVisible())
            present.last()->setVisible(true);
        for (const TSpyItem& item : items)
            menu->addAction(new TPopupItem_(item.Caption, item.Data, spy, menu));
        // Groups of several items stand apart from what follows them.
        if (items.size() > 1)
            menu->addSeparator()->setVisible(false);
    }
    if (OnPopup)
        OnPopup(menu, key);
    // Counted after OnPopup, so that items it adds or hides are taken into account.
    int visible = 0;
    for (QAction* action : menu->actions())
        if (action->isVisible() && !action->isSeparator())
            ++visible;
    return visible;
}

bool TLwSpyList::AppMessage(QWidget* receiver, QKeyEvent* event)
{
    const int key = SpyKeyOf(*event);
    if (key < 0 || !Keys.test(static_cast<size_t>(key)))
        return false;
    // One keystroke can fill the menu twice, at the override and at the press, so GetItems should
    // do no more than offer items.
    const int visible = FillPopup(receiver, key);
    if (visible == 0)
        return false;
    QMenu* menu = PopupMenu();
    if (visible == 1) {
        QAction* first = nullptr;
        for (QAction* action : menu->actions())
            if (action->isVisible() && !action->isSeparator()) {
                first = action;
                break;
            }
        auto* item = qobject_cast<TPopupItem_*>(first);
        // An item of the program's own OnPopup runs at once, as does the
        // single item of an AutoShow entry.
        if (!item || !item->Spy() || item->Spy()->AutoShow) {
            // The menu passes on the triggered signal of its actions, so this reaches
            // PopupItemClick just as a choice by the user does.
            first->trigger();
            return true;
        }
    }
    const QScreen* screen = receiver && receiver->screen() ? receiver->screen() : QGuiApplication::primaryScreen();
    const QPoint centre = screen ? screen->geometry().center() : QPoint();
    // popup takes the top left corner. For a centre of (959, 539) and a menu of 200 by 100, that
    // is (859, 489).
    menu->popup(centre - QPoint(menu->sizeHint().width() / 2, menu->sizeHint().height() / 2));
    return true;
}

void TLwSpyList::PopupItemClick(QAction* item)
{
    auto* spyItem = qobject_cast<TPopupItem_*>(item);
    // Plain actions from OnPopup act through their own connections, and an entry deleted meanwhile
    // leaves Spy() null.
    if (!spyItem || !spyItem->Spy())
        return;
    // The item's data outlives the menu, which the entry may refill.
    const QVariant data = spyItem->ItemData();
    spyItem->Spy()->Execute(data);
}

bool TLwSpyList::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The filter sees the events of every object in the application, so the type is tested before
    // anything else.
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const int code = SpyKeyOf(*key);
    if (code < 0 || !Keys.test(static_cast<size_t>(code)))
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // An unhandled key travels up the parents of the widget it was sent to;
    // the spies were asked once, for that widget.
    if (event == lastUnhandled_ && lastReceiver_ && widget->isAncestorOf(lastReceiver_))
        return false;
    // The pointer is compared but never followed. A later event may have the same address, but it
    // starts at the focused widget and not at an ancestor of the last receiver, so it is not
    // mistaken for the old one.
    lastUnhandled_ = event;
    lastReceiver_ = widget;
    if (type == QEvent::ShortcutOverride) {
        // Taken before menu mnemonics and short-cuts, so that the key press
        // itself reaches the hook.
        if (FillPopup(widget, code) == 0)
            return false;
        event->accept();
        return true;
    }
    return AppMessage(widget, key);
}

TLwSpyList& SpyList()
{
    // Not deleted at exit, so entries and callers can reach the list during the whole shutdown.
    static TLwSpyList* list = new TLwSpyList();
    return *list;
}
