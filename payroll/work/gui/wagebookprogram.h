#pragma once

#include "libmain/start/programstart.h"

// Registers Wagebook's books, windows and menu commands and returns what the
// framework needs to run the program: the program itself and a test that
// plays a user over the real windows start from the same registrations.
TProgramSetup WagebookProgram();
