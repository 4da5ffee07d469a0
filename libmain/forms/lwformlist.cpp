/*
 * Keeps the register of windows opened on demand, with helpers that treat a top-level window and a
 * form inside an MDI sub-window alike. A request goes through FindOrCreateForm, which searches the
 * entries and otherwise creates, registers and watches a window. The entries hold raw pointers, so
 * they rely on the destroyed signal, or an earlier RemoveForm, to leave the list in time. State
 * changes, closing and raising go through FrameOf, so that they act on the widget that has the
 * title bar.
 */
#include "libmain/forms/lwformlist.h"

#include <QCoreApplication>
#include <QGlobalStatic>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

namespace {

Q_GLOBAL_STATIC(TLwFormList, g_formList)

QPointer<QWidget>& MainFormRecord()
{
    static QPointer<QWidget> mainForm;
    return mainForm;
}

QMdiSubWindow* SubWindowOf(const QWidget* form)
{
    // QMdiSubWindow becomes the parent of the widget put into it, so looking at the direct parent
    // is enough; a widget nested deeper gives nullptr.
    return form ? qobject_cast<QMdiSubWindow*>(form->parentWidget()) : nullptr;
}

// The widget that carries the window state and the frame of a form.
QWidget* FrameOf(const QWidget* form)
{
    if (QMdiSubWindow* sub = SubWindowOf(form))
        return sub;
    return const_cast<QWidget*>(form);
}

bool SameClass(const QByteArray& a, const QByteArray& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

TLwFormList::TLwFormList() = default;

TLwFormList::~TLwFormList() = default;

TLwFormItem* TLwFormList::AddItem(QWidget* ownerForm, QWidget* form, int key)
{
    // Each item has its own allocation, so the pointer handed out stays good while the vector
    // grows or moves its elements.
    auto item = std::make_unique<TLwFormItem>();
    item->List = this;
    item->OwnerForm = ownerForm;
    item->Form = form;
    item->Key = key;
    // Both windows are watched, because the entry must go when either dies; UniqueConnection in
    // Watch keeps an owner of several windows at one connection.
    Watch(ownerForm);
    Watch(form);
    items_.push_back(std::move(item));
    return items_.back().get();
}

TLwFormItem* TLwFormList::FindItem(const QWidget* ownerForm, const QByteArray& className, int key) const
{
    // Walking backwards yields the newest match. An ownerForm of nullptr matches only entries
    // registered without an owner.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        TLwFormItem* item = it->get();
        if (item->OwnerForm == ownerForm && item->Key == key && item->Form
            && SameClass(FormClassName(item->Form), className))
            return item;
    }
    return nullptr;
}

QWidget* TLwFormList::FindForm(const QWidget* ownerForm, const TLwFormClass& formClass, int key) const
{
    TLwFormItem* item = FindItem(ownerForm, formClass.Name, key);
    return item ? item->Form : nullptr;
}

TLwFormItem* TLwFormList::FindItemByForm(const QWidget* form) const
{
    int index = IndexOfForm(form);
    return index < 0 ? nullptr : GetItem(index);
}

int TLwFormList::IndexOfForm(const QWidget* form) const
{
    if (!form)
        return -1;
    for (int i = GetCount() - 1; i >= 0; --i)
        if (items_[size_t(i)]->Form == form)
            return i;
    return -1;
}

bool TLwFormList::FindOrCreateForm(QWidget* creationOwner, const TLwFormClass& formClass, int key, QWidget* ownerForm,
                                   bool newInstance, QWidget*& form)
{
    form = nullptr;
    if (newInstance) {
        // A single hidden instance is reused even when a new one is asked
        // for: it is only hidden because it was the last of its kind.
        QWidget* found = FindForm(ownerForm, formClass, key);
        if (found && !found->isVisible() && IsOnlyInstance(found)) {
            form = found;
            newInstance = false;
        }
    }
    if (!newInstance) {
        // A list docked into a card asks on behalf of the card, so that the
        // card's group finds the windows the docked list opened.
        if (ownerForm)
            ownerForm = FormOf(ownerForm);
        form = FindForm(ownerForm, formClass, key);
        if (form)
            return false;
    }
    QWidget* created = formClass.Create(creationOwner);
    // A widget with a parent would otherwise be drawn inside it; the flag makes it a window of its
    // own while the parent still deletes it.
    if (creationOwner && !created->isWindow())
        created->setWindowFlag(Qt::Window, true);
    if (!creationOwner) {
        applicationForms_.emplace_back(created);
        if (QCoreApplication* app = QCoreApplication::instance())
            connect(app, &QCoreApplication::aboutToQuit, this, &TLwFormList::FreeApplicationForms,
                    Qt::UniqueConnection);
    }
    AddItem(ownerForm, created, key);
    form = created;
    return true;
}

QWidget* TLwFormList::GetRootForm(QWidget* form) const
{
    if (!form)
        return nullptr;
    // Say card B is owned by card A, and A by an unregistered main window, all visible and none
    // modal: the walk from B passes A and returns the main window. With two entries the loop
    // allows three rounds, enough for both and the unregistered head.
    QWidget* current = form;
    // Owners could be registered in a circle; a walk longer than the list
    // has met one.
    for (int steps = 0; steps <= GetCount(); ++steps) {
        if (!current->isVisible())
            return form;
        if (current->isWindow() && current->isModal())
            return current;
        TLwFormItem* item = FindItemByForm(current);
        if (!item)
            return current;
        if (!item->OwnerForm)
            return form;
        current = item->OwnerForm;
    }
    return form;
}

bool TLwFormList::CloseOwnedForms(const QWidget* ownerForm)
{
    // A close runs the window's own code, which may close, free or register
    // other windows: the candidates are taken first and each is checked
    // again before and after its close.
    std::vector<QPointer<QWidget>> targets;
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if ((*it)->OwnerForm == ownerForm && (*it)->Form && (*it)->Form->isVisible())
            targets.emplace_back((*it)->Form);
    for (const QPointer<QWidget>& target : targets) {
        if (!target || !target->isVisible())
            continue;
        TLwFormItem* item = FindItemByForm(target);
        if (!item || item->OwnerForm != ownerForm)
            continue;
        CloseForm(target);
        // A refused close leaves the window registered and visible; one that was hidden, destroyed
        // or unregistered counts as closed, and the loop goes on.
        if (target && FindItemByForm(target) && target->isVisible())
            return false;
    }
    return true;
}

bool TLwFormList::IsOnlyInstance(const QWidget* form) const
{
    TLwFormItem* own = FindItemByForm(form);
    if (!own)
        return true;
    const QByteArray name = FormClassName(form);
    return std::none_of(items_.begin(), items_.end(), [&](const std::unique_ptr<TLwFormItem>& item) {
        return item->OwnerForm == own->OwnerForm && item->Key == own->Key && item->Form && item->Form != form
               && SameClass(FormClassName(item->Form), name);
    });
}

void TLwFormList::RemoveForm(const QObject* obj)
{
    if (!obj)
        return;
    // Only addresses are compared: obj may be in the middle of its destruction and can no longer
    // be asked for its class.
    std::erase_if(items_, [obj](const std::unique_ptr<TLwFormItem>& item) {
        return static_cast<const QObject*>(item->OwnerForm) == obj || static_cast<const QObject*>(item->Form) == obj;
    });
}

void TLwFormList::Watch(QWidget* w)
{
    if (w)
        connect(w, &QObject::destroyed, this, &TLwFormList::ComponentDestroyed, Qt::UniqueConnection);
}

void TLwFormList::ComponentDestroyed(QObject* obj)
{
    RemoveForm(obj);
}

void TLwFormList::FreeApplicationForms()
{
    std::vector<QPointer<QWidget>> forms;
    // The swap empties the member first, so code run by a window's destructor cannot disturb the
    // loop, and a second call finds nothing to delete.
    forms.swap(applicationForms_);
    for (const QPointer<QWidget>& form : forms)
        delete form.data();
}

TLwFormList* GetFormList()
{
    // Q_GLOBAL_STATIC makes the list on first use; asking isDestroyed first keeps windows that die
    // late in the shutdown from reaching a dead object.
    return g_formList.isDestroyed() ? nullptr : g_formList();
}

QWidget* ApplicationMainForm()
{
    return MainFormRecord().data();
}

void SetApplicationMainForm(QWidget* form)
{
    MainFormRecord() = form;
}

QWidget* FormOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (w->isWindow() || SubWindowOf(w))
            return w;
    return nullptr;
}

QByteArray FormClassName(const QWidget* form)
{
    return form ? QByteArray(form->metaObject()->className()) : QByteArray();
}

void SetFormWindowState(QWidget* form, Qt::WindowState state)
{
    if (form)
        FrameOf(form)->setWindowState(state);
}

bool IsFormMinimized(const QWidget* form)
{
    return form && FrameOf(form)->isMinimized();
}

bool CloseForm(QWidget* form)
{
    return !form || FrameOf(form)->close();
}

void ShowFormInFront(QWidget* form)
{
    if (!form)
        return;
    QWidget* frame = FrameOf(form);
    if (frame->isMinimized())
        frame->setWindowState(Qt::WindowNoState);
    form->show();
    frame->show();
    frame->raise();
    frame->activateWindow();
    // For an MDI form activateWindow only concerns the top-level window around it, so the area
    // itself must be told which sub-window becomes active.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
}
