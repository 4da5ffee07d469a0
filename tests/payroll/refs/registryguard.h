#pragma once

#include "libmain/refs/refreglist.h"

#include <QList>

// Takes back, when it goes, every book registered while it lived, so that a
// test leaves the program's registry as it found it.
class RegistryGuard {
public:
    RegistryGuard()
    {
        for (int i = 0; i < RefRegList().Count(); ++i)
            before_ << RefRegList().GetItem(i)->Number;
    }
    ~RegistryGuard()
    {
        QList<int> added;
        for (int i = 0; i < RefRegList().Count(); ++i)
            if (!before_.contains(RefRegList().GetItem(i)->Number))
                added << RefRegList().GetItem(i)->Number;
        for (int number : added)
            RefRegList().Unregister(number);
    }
    RegistryGuard(const RegistryGuard&) = delete;
    RegistryGuard& operator=(const RegistryGuard&) = delete;

private:
    QList<int> before_;
};
