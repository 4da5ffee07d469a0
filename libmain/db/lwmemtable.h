#pragma once

#include "libmain/memtable/mtable.h"

// The framework's dataset for rows held only in memory (list windows that
// show prepared rows). The in-memory dataset already fires
// OnAfterCreateFields after it created its fields, which is all this
// component added to it.
using TLwMemTable = TMTable;
