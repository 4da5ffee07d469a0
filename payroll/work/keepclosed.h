#pragma once

#include <QList>

// Keeps of the employees those whose run of the calculation in the current
// calculation month is closed (carried into a payment sheet). An empty
// list stays as it is.
void KeepClosedCalcEmps(int calculation, QList<int>& employees);
