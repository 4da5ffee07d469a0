#pragma once

#include "libmain/refs/refclass.h"

#include <QList>
#include <QString>

class TLwQuery;
class TDateTime;

// The calculations (kinds of payroll run) that tasks, results and payment
// sheets belong to. A calculation may have one child calculation, which
// follows it, or one parent, and one expense item: both links are rows of
// TblToTbl with the calculation as source.

inline constexpr int kZpCalcsRefNumber = 256;

class TZpCalcsRef : public TRefClass {
public:
    explicit TZpCalcsRef(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;

    // The calculations closed for the employee in the month a look-up is
    // made for: shown red and never chosen.
    const QList<int>& ClosedCalcs() const { return closed_; }
    void SetClosedCalcs(const QList<int>& keys) { closed_ = keys; }
    void ResetClosedCalcs() { closed_.clear(); }
    bool IsClosed(int key) const { return closed_.contains(key); }

private:
    QList<int> closed_;
};

// The calculations book of the current database (null before a session).
TZpCalcsRef* GetZpCalcsRef();

// The calculations whose payment sheet already holds the employee in the
// month (its first day): closed for new tasks and results.
QList<int> GetClosedCalcs(TLwQuery& query, int employee, const TDateTime& month);

// The links of a calculation; 0 where there is none.
struct TCalcLinks {
    int child = 0;
    int parent = 0;
    int expenseItem = 0;
};
TCalcLinks ReadCalcLinks(TLwQuery& query, int calc);

// Why child cannot become calc's child: itself, or already another
// calculation's child (named). Empty when it can. Locks the child's row so
// that two users cannot give one child two parents; run it in the
// transaction that writes the link.
QString CheckChildCalc(TLwQuery& query, int calc, int child);

// Rewrites the calculation's expense-item link, and its child link unless
// the calculation has a parent, in the caller's transaction; 0 removes.
void WriteCalcLinks(TLwQuery& query, int calc, int expenseItem, int child);

void RegisterZpCalcsRef();
