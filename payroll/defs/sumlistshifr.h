#pragma once

#include <QString>

// Why a summation list may not take the shifr; empty when it may. A shifr
// equal (case ignored) to the one the list was loaded with passes unchecked,
// so a new dated version of a list keeps its shifr. Otherwise it must be
// unique among the lists, a name the formula language accepts for a list,
// and no task-parameter name. Query errors pass on.
QString SumListShifrRefusal(const QString& shifr, const QString& loadedShifr);
