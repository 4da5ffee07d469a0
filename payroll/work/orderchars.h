#pragma once

#include <functional>

class TLwQuery;
class TSessionTasks;
class TPrzEditRows;
class TTableRec;

// Writes a new order and what goes with it in one transaction: the order is
// inserted (stamped with its user and time), then body runs with the
// order's key. On any failure nothing stays written, the order loses the
// key it was given, and the error passes on (EAbort when a record refused
// and has already shown why).
void WriteOrderInTransaction(TTableRec& order, const std::function<void(int orderKey)>& body);

// An order that adds, changes and ends additional characteristics of one
// employee and gives him the tasks gathered in the session's task table.
// Nothing reaches the database before Write.
class TCharOrder {
public:
    // order: the new order's record (kind, place, user, dates); not owned.
    explicit TCharOrder(TTableRec& order);
    virtual ~TCharOrder();
    TCharOrder(const TCharOrder&) = delete;
    TCharOrder& operator=(const TCharOrder&) = delete;

    TTableRec& Order() const { return order_; }

    // The employee (a ZpEmp key).
    int EmpKey = 0;
    // "Добавить характеристики", "Изменить характеристики", "Снять
    // характеристики".
    bool AddChars = false;
    bool ChangeChars = true;
    bool StopChars = false;
    bool AnyAction() const { return AddChars || ChangeChars || StopChars; }
    // The lines of each action (not owned). Only the lines of a chosen
    // action are written.
    const TPrzEditRows* Added = nullptr;
    const TPrzEditRows* Changed = nullptr;
    const TPrzEditRows* Stopped = nullptr;
    // The copy of the gathered tasks (not owned; none: the session's table
    // is taken as it is), put back into the table before it is copied.
    TSessionTasks* Gathered = nullptr;

    // Writes the order, what WriteCard adds, the employee's gathered tasks
    // and the characteristic values, all with the order's key, in one
    // transaction (see WriteOrderInTransaction).
    void Write(TLwQuery& query);

protected:
    // What the order changes besides characteristics and tasks; runs first
    // after the order is inserted. Nothing in the base.
    virtual void WriteCard(TLwQuery& query, int orderKey);
    // Whether the gathered tasks are the order's.
    virtual bool CopiesTasks() const { return true; }

private:
    TTableRec& order_;
};
