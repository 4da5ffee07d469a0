#pragma once

#include <QStringList>

// The main-menu items that have a command (RegisterPayrollCommand), in no
// order.
QStringList PayrollCommandNames();
