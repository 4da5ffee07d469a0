#pragma once

#include "payroll/calc/formulaprogram.h"

#include <memory>

class TParseData;
class TGlbVarList;

// Reads a formula text once into a program. Names resolve against the parse
// data and the global variables as they are now: a program must be read
// again when they change. In check-only mode the program calls no function,
// its expressions give 0 and every branch and loop body is read once.
// The first syntax error ends the reading; the program then runs up to the
// point where a reading of the text meets it, and stops there with it.
std::unique_ptr<ZpVm::Program> CompileFormula(const QString& text, TParseData& data, TGlbVarList& globals,
                                              bool checkOnly);
