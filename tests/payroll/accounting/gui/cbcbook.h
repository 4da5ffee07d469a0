#pragma once

#include "libmain/books/cbcref.h"
#include "libmain/books/gui/cbcwindows.h"
#include "libmain/refs/refreglist.h"

// The КБК books with their windows for the workstations made after it; the
// books it registered go again with it (after those workstations).
class CbcBookRegistration {
public:
    CbcBookRegistration() : registered_(!RefRegList().FindByNumber(kCbcRefNumber))
    {
        if (registered_)
            RegisterCbcRefs();
        RegisterCbcWindows();
    }
    ~CbcBookRegistration()
    {
        if (registered_)
            for (int number : {kCbcRefNumber, kCbc20RefNumber, kCbc23RefNumber})
                RefRegList().Unregister(number);
    }
    CbcBookRegistration(const CbcBookRegistration&) = delete;
    CbcBookRegistration& operator=(const CbcBookRegistration&) = delete;

private:
    bool registered_;
};
