#pragma once

#include <QCoreApplication>

// One container of T for the whole program that is emptied as the
// application goes: what it keeps (laid-out texts, pictures, sizes) holds
// the application's fonts and styles, which must not outlive it. A new
// application finds it empty.
template <class T>
T& KeptWithApplication()
{
    static T kept;
    static bool cleared = true;
    if (cleared) {
        cleared = false;
        qAddPostRoutine([] {
            kept.clear();
            cleared = true;
        });
    }
    return kept;
}
