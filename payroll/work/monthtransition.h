#pragma once

#include "platform/datetime.h"

#include <QList>
#include <QString>

#include <functional>

class PgConnection;

// Moving a calculation place (or one employee) from its calculation month to
// the next one and back. The move forward carries into the next month the
// tasks that go on: long-term tasks, running transfers with their balances
// and accumulators with the sums they reached. Each move is one transaction
// on the given connection: it either happens whole or leaves the place and
// every task as they were.

// The codes whose results update the balances of running transfers.
struct TMonthCarryCodes {
    QList<int> PSum;  // added to the transfer's sum
    QList<int> PDays; // taken from the transfer's days
};

// A calculation of an employee not yet closed by a payment sheet.
struct TUnclosedCalc {
    QString Fio;
    QString CalcName;
    bool operator==(const TUnclosedCalc&) const = default;
};

// Who moves: the place, or one of its employees (EmpKey > 0).
struct TMonthScope {
    int PlaceCode = 0;
    int EmpKey = 0;
    TDateTime Month; // the first day of the month being left
    int UserCode = 0;
    QString UserName;
};

enum class TMonthMoveResult {
    Done,
    Unclosed,     // calculations of the month are not closed
    PlaceMoved,   // another user moved the place meanwhile
    ClosedPeriod, // the month to return to is closed
    HasSheets,    // payment sheets exist in the month
    HasTransfers, // employees were transferred in the month
};

// The first day of the next month and of the previous one.
TDateTime NextMonthStart(TDateTime month);
TDateTime PriorMonthStart(TDateTime month);
// "Март 2024".
QString MonthYearName(TDateTime month);

// The calculations of the scope's employees used in the month and not closed.
QList<TUnclosedCalc> UnclosedCalcs(PgConnection& connection, const TMonthScope& scope);

// Carries the month forward. Unclosed is answered with the list filled;
// PlaceMoved when the place's month is no longer scope.Month (placeMonth
// tells where it is).
TMonthMoveResult CarryToNextMonth(PgConnection& connection, const TMonthScope& scope, const TMonthCarryCodes& codes,
                                  QList<TUnclosedCalc>* unclosed = nullptr, TDateTime* placeMonth = nullptr);

// Returns to the previous month, removing what the move forward and the
// calculations of the month made. closedMonth is the last closed month (0:
// none).
TMonthMoveResult ReturnToPriorMonth(PgConnection& connection, const TMonthScope& scope, TDateTime closedMonth,
                                    TDateTime* placeMonth = nullptr);

// Recarries the accumulators of the employees from the month into the next
// one, in one transaction.
void RecalcAccumulators(PgConnection& connection, const QList<int>& employees, TDateTime month, int placeCode,
                        const TMonthCarryCodes& codes, int userCode = 0, const QString& userName = QString());

// The interactive moves of the current place (empKey 0) or one employee,
// with the questions and messages of the program; true when the month moved.
bool NextPeriod(int empKey);
bool PriorPeriod(int empKey);

// The report of the calculations that keep a month open; the windows layer
// installs it. Without one nothing is shown.
std::function<void(const QString& title, const QList<TUnclosedCalc>& rows)>& UnclosedReportHook();
// The tax recalculation asked for before the month moves on; the answer is
// whether to go on. Without one the move goes on.
std::function<bool(int placeCode)>& MonthTaxRecalcHook();
