#pragma once

#include "libmain/start/programstart.h"

// Davoruz: its workstation, its main window and the windows it installs
// (the place choice). The program runs it, and the window tests install the
// same.
TProgramSetup DavoruzProgram();
