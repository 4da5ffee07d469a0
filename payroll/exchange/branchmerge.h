#pragma once

#include "payroll/exchange/periodimport.h"
#include "platform/datetime.h"

#include <QList>
#include <QString>

#include <functional>

// One reference book whose branch entries need a central counterpart before
// the merge: its staging table, the central book and the caption the clerk
// knows it by.
struct TCouBook {
    QString Table;   // the central table ("subdivision")
    QString Key;     // the code column that references hold
    QString Shifr;   // the column shown first in the message
    QString Name;    // the column shown second (may equal Shifr's)
    QString Caption; // "Подразделения"
};

// The seven books of the correspondence step, in the order they are checked.
const QList<TCouBook>& CouMergeBooks();

// The first staged entry of the branch in the book without a counterpart:
// "Не проставлено соответствие <shifr>, <name>" CRLF "В справочнике
// <caption>"; empty when every entry has one (or the book was never staged).
QString CheckCouMapped(const TCouBook& book, int cou);

// The merge of a branch's staged period into the central tables, in one
// transaction: the check of the seven books, the removal of the branch's
// central rows of the period, the copies of its staged rows with every
// reference translated to the central keys, and the tax-card reconciliation.
// Keys are never taken over: a staged row updates the central row it was
// copied into before, or becomes a new row whose key its staging row then
// remembers, so a merge run again replaces instead of doubling. Rows removed
// are limited to the branch's places and the period (characteristic values:
// those of the employees the branch sent).
class TBranchMerge {
public:
    std::function<void(const QString& status)> OnStatus;
    // The plan per table before anything changes; false: nothing changes.
    std::function<bool(const QList<TImportChange>& plan)> OnConfirm;

    // False when a book lacks a correspondence (Unmapped() says which) or the
    // plan was refused. Throws the database's error for a failed statement,
    // and Exception when another exchange operation runs meanwhile.
    bool Run(int cou, TDateTime from, TDateTime to);

    const QString& Unmapped() const { return unmapped_; }
    const QList<TImportChange>& Plan() const { return plan_; }

private:
    class TRun;
    QString unmapped_;
    QList<TImportChange> plan_;
};

inline constexpr char16_t kMergeDone[] = u"Импорт завершен";
