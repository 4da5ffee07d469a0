#pragma once

#include "platform/datetime.h"

#include <QString>

#include <functional>

class TZpClndr;

// What the task windows know of one task row to decide what the user may do
// with it.
struct TZdnRowState {
    int KeyZdn = 0;
    // The payment sheet that closed the employee's calculation; 0 while open.
    int VedCode = 0;
    // The parent of the task's calculation; 0 when it has none.
    int ParentCalc = 0;
    int ZdPrz = 0;
    int Place = 0;
    // The branch of the task's place.
    int Reg = 0;
};

// Bits of ZpZdn.ZdPrz.
namespace ZdnFlag {
enum : int { PostFee = 1, WorkDays = 4, Virtual = 8 };
} // namespace ZdnFlag

// Where the rows are shown: the list's month and place rules.
struct TZdnEditContext {
    // The list shows the current calculation month.
    bool CurrentPeriod = true;
    // The list shows tasks of several places: a row of another place is
    // read-only.
    bool ChecksPlace = false;
    int CurPlace = 0;
    // Whether the user may change data of a branch; null lets every branch.
    std::function<bool(int reg)> CouRight;
};

// A virtual task of a child calculation: made by the parent's formulas,
// never changed by hand.
bool IsChildVirtual(const TZdnRowState& row);
// Whether the row may be changed, copied or deleted from a list.
bool CanEditRow(const TZdnRowState& row, const TZdnEditContext& context);
// The operation a list really runs on the row: change, delete and add-copy
// of a virtual task of a child calculation only show it.
int EffectiveTaskOperation(int operation, const TZdnRowState& row);

struct TZdnButtonStates {
    bool Add = false;
    bool Change = false;
    bool Copy = false;
    bool Delete = false;
};
// The list's buttons on the current row (hasRow false: an empty list);
// allCalcs: the calculation choice shows all calculations or those computed
// always, so that a new task needs no calculation of an existing row.
TZdnButtonStates ZdnButtonStates(bool hasRow, const TZdnRowState& row, const TZdnEditContext& context, bool allCalcs);

// ZdPrz of a transfer task as its card's two boxes give it: 0, 1, 8 or 9.
int TransferZdPrz(bool virtualTask, bool postFee);

// The days of a vacation task from begin to end inclusive: working days of
// the calendar when workDays, else the days that count (holidays only with
// countHolidays). 0 without a calendar, with a missing date or a reversed
// period.
int CountTaskDays(TZpClndr* calendar, bool workDays, bool countHolidays, TDateTime begin, TDateTime end);

// The first day of the month of the date.
TDateTime MonthOf(TDateTime date);
