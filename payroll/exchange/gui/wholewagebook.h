#pragma once

#include "libmain/start/programstart.h"

// Wagebook whole: the workplace's registrations (WagebookProgram) and those
// of the folders above it — budget accounting's section and books, payment
// sheets, bank registries, pay slips, the period exchange and the settings'
// save and restore — in the order the program makes them at its start. The
// program's only set-up: its main runs it, and the plays that put a clerk
// in front of the real windows install the same, so that they see the menu
// the program shows.
TProgramSetup WholeWagebookProgram();
