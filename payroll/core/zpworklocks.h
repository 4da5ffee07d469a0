#pragma once

#include "libmain/db/queryutils.h"

#include <QString>

// The kinds of the server's work locks (LwWorkLock) the payroll names in
// more than one place; the functions that take them are the framework's
// (TakeWorkLock, TakeWorkLockOfText, TryTakeWorkLock of
// libmain/db/queryutils.h). Each kind is listed on the server with the
// rights of whoever does that work, so a clerk cannot take one first to stop
// the others.

// The calculation of an employee (the key): a run writing his results,
// the switch of his calculation's closing mark, a move of his results.
inline const QString kCalcEmpLock = QStringLiteral("ZpCalcEmp");

// The kind that guards the settings section of ZpIniFile (its rows are
// read and written back under it): "ZpIniFile.<section>".
QString IniSectionLockKind(const QString& section);
