#pragma once

#include "libmain/start/programstart.h"

// Wagebook whole: the workplace's registrations (WagebookProgram) and those
// of the folders above it — budget accounting's section and books, payment
// sheets, bank registries, pay slips — in the order the program makes them
// at its start. The program runs it, and the tests that play a clerk over
// the real windows install the same.
TProgramSetup WholeWagebookProgram();
