#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class TLwFormList;

// A class of window that the window list can find and create: the name it is
// known by (the meta-object class name, so every window class that takes part
// declares Q_OBJECT) and the maker of a new instance.
struct TLwFormClass {
    QByteArray Name;
    // Makes a window with the given owner as its parent widget (nullptr: the
    // application owns it).
    std::function<QWidget*(QWidget* owner)> Create;
};

template <class T>
TLwFormClass FormClassOf()
{
    return {QByteArray(T::staticMetaObject.className()), [](QWidget* owner) -> QWidget* { return new T(owner); }};
}

// One registered window. OwnerForm is the window that asked for it (may be
// nullptr), Key an integer the caller gives (0 when none): reference-book
// lists pass their reference number, so one list class serves many books.
struct TLwFormItem {
    TLwFormList* List = nullptr;
    QWidget* OwnerForm = nullptr;
    QWidget* Form = nullptr;
    int Key = 0;
};

// The program-wide list of windows opened on demand. A window's identity is
// (owner form, key, class name); class names compare without regard to case.
// Several entries may share an identity (a forced new instance); every lookup
// takes the newest. Entries stand in registration order, so an entry's index
// shifts when older entries go.
//
// The list never shows, hides or raises a window itself: callers do that with
// the window they get back.
//
// An entry goes when its window or its owner form is destroyed; a window whose
// owner form is destroyed stays open, unregistered. Window bases also call
// RemoveForm from their destructors, so the entry is gone before their parts
// are torn down.
class TLwFormList : public QObject {
    Q_OBJECT
public:
    TLwFormList();
    ~TLwFormList() override;

    // Appends an entry (key 0 unless given); the pointer lives until the
    // entry is removed.
    TLwFormItem* AddItem(QWidget* ownerForm, QWidget* form, int key = 0);
    // The newest entry of that identity, or nullptr.
    TLwFormItem* FindItem(const QWidget* ownerForm, const QByteArray& className, int key) const;
    QWidget* FindForm(const QWidget* ownerForm, const TLwFormClass& formClass, int key) const;
    template <class T>
    T* FindForm(const QWidget* ownerForm, int key) const
    {
        return qobject_cast<T*>(FindForm(ownerForm, FormClassOf<T>(), key));
    }
    TLwFormItem* FindItemByForm(const QWidget* form) const;

    // Finds the window of the identity (class, key, owner form) or creates
    // one; true when it was created. Without newInstance an open window of
    // the identity (shown or hidden) is always returned. With newInstance a
    // new window is made unless one hidden window is the only one of its
    // identity: that one is reused. An owner form docked inside another
    // window stands for the window it is docked in.
    //
    // A new window is a top-level window owned (and in the end deleted) by
    // creationOwner; with nullptr the application owns it, and the list
    // deletes it when the application is about to quit.
    bool FindOrCreateForm(QWidget* creationOwner, const TLwFormClass& formClass, int key, QWidget* ownerForm,
                          bool newInstance, QWidget*& form);
    template <class T>
    bool FindOrCreateForm(QWidget* creationOwner, int key, QWidget* ownerForm, bool newInstance, T*& form)
    {
        QWidget* w = form;
        bool created = FindOrCreateForm(creationOwner, FormClassOf<T>(), key, ownerForm, newInstance, w);
        form = qobject_cast<T*>(w);
        return created;
    }

    // The window that heads the group of a window: walking up the owner
    // forms of visible windows, a modal window or one that is not registered
    // ends the walk and is the root; meeting a hidden window, or running out
    // of owners, makes the window itself its root. nullptr for nullptr.
    QWidget* GetRootForm(QWidget* form) const;

    // Closes, newest first, the visible windows registered under ownerForm,
    // each by the normal close (a card may ask to save or refuse). False as
    // soon as one of them is still registered and shown after its close.
    bool CloseOwnedForms(const QWidget* ownerForm);

    // True when no other window of the same class is registered under the
    // same owner form and key (also when the window is not registered).
    bool IsOnlyInstance(const QWidget* form) const;

    // Drops every entry whose owner form or window is obj.
    void RemoveForm(const QObject* obj);

    int GetCount() const { return int(items_.size()); }
    TLwFormItem* GetItem(int index) const { return items_[size_t(index)].get(); }
    // The index of the newest entry of a window, -1 when none.
    int IndexOfForm(const QWidget* form) const;

    // Deletes the windows made for the application (creation owner nullptr),
    // hidden ones kept for reuse included; done when the application quits.
    void FreeApplicationForms();

private:
    void Watch(QWidget* w);
    void ComponentDestroyed(QObject* obj);

    std::vector<std::unique_ptr<TLwFormItem>> items_;
    // Windows the list made for the application; deleted when it quits.
    std::vector<QPointer<QWidget>> applicationForms_;
};

// The program's window list; nullptr only while the program ends.
TLwFormList* GetFormList();

// The application's main window: the windows of its group show it in their
// "Окна" menus, and the window-management window never minimises or
// destroys it. The first main window created records itself.
QWidget* ApplicationMainForm();
void SetApplicationMainForm(QWidget* form);

// The form a widget belongs to: the widget itself when it is a window or the
// form of an MDI sub-window, else the nearest such ancestor (a window docked
// into another counts as the one it is docked in). nullptr for nullptr.
QWidget* FormOf(QWidget* widget);
// Sets the window state of a form (of its MDI sub-window for an MDI form).
void SetFormWindowState(QWidget* form, Qt::WindowState state);
bool IsFormMinimized(const QWidget* form);
// The normal close of a form (of its MDI sub-window for an MDI form); false
// when the form refused.
bool CloseForm(QWidget* form);
// The class name a window is known by in the list.
QByteArray FormClassName(const QWidget* form);
// Shows a form and brings it to the front; a minimised one is restored to
// the normal state instead.
void ShowFormInFront(QWidget* form);
