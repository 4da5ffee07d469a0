#pragma once

#include <QString>

// The monthly records of the quarterly return (6-NDFL), computed from what
// the payroll wrote: the month's results of the income, deduction and tax
// types of the catalogue give the record's persons and totals; the payment
// sheets of the month closed by those calculations give its lines, one per
// sheet, dated by the sheet's payment order.
//
// A month's record of a branch is computed in one transaction, under a lock
// of that month and branch: a second user computing the same month at the
// same time is refused with the name of the one who computes it, and a
// failure leaves the record and its lines as they were. A record not yet
// sent is recomputed in place (its key and correction number stay); a sent
// record is never touched again: the month's next computation adds a
// correction numbered one higher, starting from the sent record's values.

struct TNdfl6MonthResult {
    int Id = 0;
    int Korr = 0;
    // A new record was made (the month's first, or a correction).
    bool Inserted = false;
};

// Computes the month of the year for the chosen branch code (0: none; the
// sums then take every place). The record is stamped with that code, the
// one the next computation looks it up by. Throws the query wrapper's
// exception on a database error, and an Exception naming the holder when
// another user computes the month.
TNdfl6MonthResult CalcNdfl6Month(int year, int month, int reg);

// The message of a refusal: "<month> <year> г. пересчитывает пользователь <name>".
QString Ndfl6BusyMessage(int year, int month, const QString& holder);
