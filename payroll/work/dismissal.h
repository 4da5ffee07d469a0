#pragma once

#include "platform/datetime.h"

#include <QString>

class TLwQuery;
class TSessionTasks;
class TTableRec;

// Everything a dismissal writes, held until the clerk confirms: the order
// (kind 4), the employee's end date, the end date of the person's tax card
// of the dismissal year and the final tasks gathered in the session's task
// table for the employee. Nothing else of the employee changes: his place,
// tasks and characteristics stay as they are.
class TDismissal {
public:
    // order: the new order's record (kind 4, place, calculation month,
    // user) as the order list prepared it; not owned.
    explicit TDismissal(TTableRec& order);

    TTableRec& Order() const { return order_; }
    // The employee dismissed (a ZpEmp key).
    int EmpKey = 0;
    // The copy of the gathered tasks (not owned; none: the session's table
    // is taken as it is), put back into the table before it is copied.
    TSessionTasks* Gathered = nullptr;

    // Writes all of it in one transaction, the employee's card held from
    // the first look at it to the end. On failure nothing stays written,
    // the order loses the key given it, and the error passes on; EAbort
    // when a record refused and has shown why, Exception with the reason
    // of DismissalRefusal.
    void Write(TLwQuery& query);

private:
    TTableRec& order_;
};

// Why the employee (a ZpEmp record) may not be dismissed on the day end: a
// dismissed card keeps its first dismissal date, and nobody leaves before
// he came. Empty when he may.
QString DismissalRefusal(const TTableRec& emp, TDateTime end);
