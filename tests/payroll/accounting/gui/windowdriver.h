#pragma once

#include "libmain/comp/lwfldreflookup.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/typetext.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>

#include <functional>

// Every modal window of type T that the code under test opens is shown and
// handed to user, who acts in it as a clerk does; a window the user left
// open is cancelled. Other windows (a book's list opened from it) go on as
// before, to the steps that wait for them. Undone by SetModalRunner(nullptr).
template <class T>
void DriveWindows(std::function<void(T&)> user)
{
    SetModalRunnerFor<T>([user](T& window) {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return int(QDialog::Rejected);
        user(window);
        if (window.isVisible())
            window.BtnCancel()->click();
        return window.result();
    });
}

// Types a code over a look-up's text, its drop-down closed, the clerk still
// in the field.
inline void RetypeLookup(TLwFldRefLookup* lookup, const QString& text)
{
    lookup->setFocus();
    lookup->selectAll();
    QTest::keyClick(lookup, Qt::Key_Delete);
    TypeText(lookup, text);
    if (lookup->Dropped())
        QTest::keyClick(lookup, Qt::Key_Escape);
}
