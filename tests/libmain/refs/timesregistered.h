#pragma once

#include "libmain/refs/refreglist.h"

// How many entries of the book registry carry the number: a registration
// run twice must leave each book there once.
inline int TimesRegistered(int number)
{
    int registered = 0;
    for (int i = 0; i < RefRegList().Count(); ++i)
        registered += RefRegList().GetItem(i)->Number == number ? 1 : 0;
    return registered;
}
