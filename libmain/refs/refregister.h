#pragma once

#include "libmain/refs/refreglist.h"

// Registers the book in the program's registry when its number is not
// there yet (the common books may have registered it first), then attaches
// the class; a second call only attaches the class again.
void RegisterRefWithClass(int number, const QString& name, const QString& caption, const TRefClassFactory& refClass);
