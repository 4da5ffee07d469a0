#pragma once

class TLwQuery;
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

    // Writes all of it in one transaction. On failure nothing stays
    // written, the order loses the key given it, and the error passes on;
    // EAbort when a record refused and has shown why.
    void Write(TLwQuery& query);

private:
    TTableRec& order_;
};
