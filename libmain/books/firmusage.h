#pragma once

#include "libmain/refs/refusage.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class TCustomRef;

// How often each dependency of the firm book holds one firm's code.
struct TFirmUsage {
    int Code = 0;
    QString Name;
    QList<int> Counts; // one per dependency, in the dependencies' order
    int Total = 0;
};

// The counts of every dependency for every firm of codes (firms that are
// gone are left out), in name order. The codes go to the server in batches
// so that a long marking makes no statement of unbounded length.
QList<TFirmUsage> CountFirmUsage(TCustomRef& firms, const QList<TDependItem>& dependencies, const QList<int>& codes);

// The lines the usage report shows for the used firms: the name, a dash
// line, one line per dependency holding the code, the dash line, an empty
// line.
QStringList FirmUsageReport(const QList<TDependItem>& dependencies, const QList<TFirmUsage>& used);

// Removes each unreferenced firm for good (deletion mark 2, or the row
// deleted where the table keeps no mark) with its audit row, one
// transaction per firm that locks the firm and counts its references
// again: a firm referenced since the list was made stays. Answers the
// names of the firms that were kept because something refers to them.
QStringList PurgeUnusedFirms(TCustomRef& firms, const QList<int>& codes);

// The columns that refer to firms, split for the transfer to individuals.
struct TFirmTransferPlan {
    // Columns that hold firm codes only (and the contracts' correspondent,
    // which must stay a firm): a firm referenced there stays a firm.
    QList<TDependItem> Blockers;
    // Columns that may hold firms or individuals: DstWhere tells the rows
    // that refer to individuals, ExtWhere those that refer to firms.
    struct Target {
        TDependItem Item;
        QString ExtWhere;
        // DstWhere as the values that mark a row as an individual's.
        QList<QPair<QString, QString>> Assignments;
    };
    QList<Target> Targets;
};
TFirmTransferPlan PlanFirmTransfer(TCustomRef& firms, TCustomRef& individuals);

// "Kind = 2 AND Sub = 'x'" as the assignments that make a row meet it,
// column by column ({"Kind", "2"}, {"Sub", "'x'"}); each column must be
// one of the table's. Throws Exception for any other condition (OR, IN,
// "<>", a function …): its rows could not be marked as an individual's.
QList<QPair<QString, QString>> ConditionAssignments(const QString& databaseName, const QString& table,
                                                    const QString& condition);

// Told each line of a firm's transfer; throws to stop.
using TTransferLog = std::function<void(const QString& line)>;

// Makes the firm an individual in one transaction that locks it and
// counts its references inside: a new row of the individuals' book from
// its cipher, name and address, every reference of the plan's targets
// re-pointed and marked as the individual's, the firm removed for good, an
// audit row. Answers the new individual's key; 0 when a blocker holds the
// firm (each such reference told) or the firm is gone. Throws the failing
// statement's error with nothing changed.
int TransferFirmToIndividual(TCustomRef& firms, TCustomRef& individuals, const TFirmTransferPlan& plan, int code,
                             const TTransferLog& log);
