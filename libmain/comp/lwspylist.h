#pragma once

#include <QAction>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <bitset>
#include <functional>
#include <initializer_list>
#include <memory>

class QKeyEvent;
class QMenu;
class TLwSpy;

// The diagnostic layer ("spies"): Alt with a letter or digit, pressed in any
// window of the program, asks every registered spy entry what it can show
// for the window and control that have the focus. The items offered go into
// one pop-up menu; a single item of an entry with AutoShow runs at once.
//
// Registering an entry (once, from the Install… routine of the module that
// offers it, which RunProgram calls; the hook itself is switched on at the
// end of a successful start):
//
//     TLwSpy* spy = SpyList().AddSpy(QStringLiteral("SqlMonitorSpy"), {Qt::Key_M},
//         [](TLwSpy&, int, QList<TSpyItem>& items) { items.append({QStringLiteral("SqlMonitor"), {}}); },
//         [](TLwSpy&, const QVariant&) { ShowSqlMonitor(); });
//     spy->ControlClass = &TLwDBGrid::staticMetaObject; // only while such a control has the focus
//
// The name makes registration idempotent: an entry added under the name of
// an existing one replaces it. Keys are Qt key codes of letters (Qt::Key_A ..
// Qt::Key_Z) and digits (Qt::Key_0 .. Qt::Key_9). Data of an item is what
// Execute gets back; keep a QPointer in it (QVariant::fromValue(
// QPointer<QObject>(widget))) when it refers to a window, which may be gone by
// the time the user chooses the item. An entry may instead derive from
// TLwSpy and override CanShow, GetItems and Execute.

// Keys of spy entries: Qt key codes below 256 (letters and digits).
using TSpyKeys = std::bitset<256>;
TSpyKeys SpyKeys(std::initializer_list<int> keys);

// One item an entry offers: its caption and the data Execute gets.
struct TSpyItem {
    QString Caption;
    QVariant Data;
};

// A spy entry, owned by the spy list.
class TLwSpy : public QObject {
    Q_OBJECT

public:
    using TGetItemsEvent = std::function<void(TLwSpy& spy, int key, QList<TSpyItem>& items)>;
    using TExecuteEvent = std::function<void(TLwSpy& spy, const QVariant& data)>;

    explicit TLwSpy(QObject* parent = nullptr);

    QString Caption;
    bool Visible = true;
    // A single item offered by this entry alone runs without the menu.
    bool AutoShow = false;
    TSpyKeys Keys;
    // When set, the entry applies only while the active window (the window
    // of the focused control) / the focused control inherits the class.
    const QMetaObject* FormClass = nullptr;
    const QMetaObject* ControlClass = nullptr;

    TGetItemsEvent OnGetItems;
    TExecuteEvent OnExecute;

    // False when invisible, when the key is not the entry's, or when a class
    // filter does not match the focus.
    virtual bool CanShow(int key) const;
    // Adds the entry's items; the base calls OnGetItems.
    virtual void GetItems(int key, QList<TSpyItem>& items);
    // Runs a chosen item; the base calls OnExecute.
    virtual void Execute(const QVariant& data);

    // The focus at the moment the key came (see TLwSpyList).
    QWidget* ActiveControl() const;
    QWidget* ActiveForm() const;
};

// An item of the spy pop-up: its data and the entry that offered it (none
// for items that the list's OnPopup adds).
class TPopupItem_ : public QAction {
    Q_OBJECT

public:
    TPopupItem_(const QString& caption, QVariant data, TLwSpy* spy, QObject* parent);

    const QVariant& ItemData() const { return data_; }
    TLwSpy* Spy() const { return spy_; }

private:
    QVariant data_;
    QPointer<TLwSpy> spy_;
};

// The list of spy entries and the key hook: one application event filter.
class TLwSpyList : public QObject {
    Q_OBJECT

public:
    TLwSpyList();
    ~TLwSpyList() override;

    // The union of the keys of all entries.
    TSpyKeys Keys;
    // Called after the pop-up has been filled, with the key; a program may
    // add items of its own (plain QActions, which run at once when they are
    // the only item).
    std::function<void(QMenu* menu, int key)> OnPopup;

    // Takes the entry (an entry of the same object name is replaced) and
    // adds its keys; answers it.
    TLwSpy* AddSpy(std::unique_ptr<TLwSpy> spy);
    TLwSpy* AddSpy(const QString& name, std::initializer_list<int> keys, TLwSpy::TGetItemsEvent getItems,
                   TLwSpy::TExecuteEvent execute, bool autoShow = true);
    TLwSpy* FindSpy(const QString& name) const;
    // Entries in the order they were added.
    QList<TLwSpy*> Spies() const;

    // The pop-up menu, made on first use and owned by the list.
    QMenu* PopupMenu();

    // Switches the key hook on or off (an application event filter).
    void Install();
    void Uninstall();
    bool Installed() const { return installed_; }

    // The hook for one key press in receiver (the focused widget): true when
    // the spies took the key. Fills the pop-up and either runs a single
    // AutoShow item or opens the menu at the centre of the screen.
    bool AppMessage(QWidget* receiver, QKeyEvent* event);
    // Fills the pop-up for the key with receiver as the focus; answers the
    // number of visible items.
    int FillPopup(QWidget* receiver, int key);
    void PopupItemClick(QAction* item);

    QWidget* ActiveControl() const { return activeControl_; }
    QWidget* ActiveForm() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RecomputeKeys();

    QPointer<QMenu> popupMenu_;
    QPointer<QWidget> activeControl_;
    bool installed_ = false;
    const QEvent* lastUnhandled_ = nullptr;
    QPointer<QWidget> lastReceiver_;
};

// The program's one spy list (made on first use).
TLwSpyList& SpyList();
// The spy key of a key event: the key code of a letter or digit pressed with
// Alt (without Ctrl or Meta), else -1.
int SpyKeyOf(const QKeyEvent& event);
