#pragma once

#include <QWidget>

#include <functional>

// The main window's free list of the kind: the one open already comes to
// the front (same tells whether an open list is the one asked for),
// otherwise a new one of the kind opens.
template <class TList>
void ShowKindList(QWidget* mainForm, int kind, const std::function<bool(TList*)>& same)
{
    for (TList* open : mainForm->findChildren<TList*>())
        if (open->IsChild && same(open)) {
            open->BringToFront();
            return;
        }
    auto* list = new TList(mainForm);
    list->IsChild = true;
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->SetKind(kind);
    list->Execute();
}
