#pragma once

#include "libmain/refs/refreglist.h"

#include <QSet>

// The book numbers registered when it was made; Restore takes back every
// number registered since, so that a test leaves the program's registry as
// it found it whatever it (or the code it runs) registered.
class TRefRegSnapshot {
public:
    TRefRegSnapshot()
    {
        const TRefRegList& registry = RefRegList();
        for (int i = 0; i < registry.Count(); ++i)
            numbers_.insert(registry.GetItem(i)->Number);
    }
    void Restore() const
    {
        TRefRegList& registry = RefRegList();
        for (int i = registry.Count() - 1; i >= 0; --i)
            if (const int number = registry.GetItem(i)->Number; !numbers_.contains(number))
                registry.Unregister(number);
    }

private:
    QSet<int> numbers_;
};
