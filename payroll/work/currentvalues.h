#pragma once

#include "platform/datetime.h"

#include <QList>
#include <QString>

#include <functional>

// Choosing the user's current place, calculation and subdivision, and the
// user's wish to choose them at every start.

// Whether the current values dialog opens at every start (per-user file,
// section "ПараметрыПользователя", key "ZpSelectDefaultAll"; default on).
bool& ZpSelectDefaultAll();
bool ReadZpSelectDefaultAll();
// Keeps the wish; the key is removed when it is on (the default).
void WriteZpSelectDefaultAll(bool on);

// The dialog of the current values; the windows layer installs it. Without
// one the values stay as they are and the answer is yes.
std::function<bool()>& SelectCurrentValuesHook();
bool SelectCurrentValues();

// Makes the choice current in this order: the place, the calculation, the
// subdivision (each is remembered in the program settings), then keeps the
// wish to choose at every start.
void ApplyCurrentValues(int place, int clcId, int podr, bool selectAlways);

// One row of a choice: its key and what the user reads.
struct TCurrentChoice {
    int Code = 0;
    QString Name;
};
// The places open to the user; none when no place is granted to him.
QList<TCurrentChoice> UserPlaceChoices();
// The calculations that are not a child of another calculation.
QList<TCurrentChoice> MainCalcChoices();
QList<TCurrentChoice> PodrChoices();
// "column IN (keys)" of the places open to the user, "1=0" without any; the
// places book installs its own reading of the grants.
std::function<QString(const QString& column)>& UserPlacesCondHook();
QString UserPlacesCond(const QString& column);

// The month up to which the payroll periods are closed: the shared program
// settings (section "Общая", key "ZpCalcMYClose") and ZpCalcMYClose.
// PeriodCloseStart is the month the close dialog starts at: the closed one,
// or today's month when none is closed.
TDateTime PeriodCloseStart(TDateTime today);
void ClosePeriod(TDateTime month);
