#pragma once

#include <QString>
#include <QStringList>

// The statements that open the registry list. Sums and counts come from a
// session work table, HdrBank: one row per registry with a place, and for a
// registry without one (made before places were recorded) one row per
// place of its employees, with that place's sum and count.
struct TRegistryListSql {
    QString Where;  // the filter's and the branch condition (on Plc.Reg), without WHERE
    QString Having; // the sum condition on sum(bel.BankSum), without HAVING
    QString OrderBy;
    bool HasVedPer = true;
    bool SeveralBanks = false;

    // Creating and filling the work table, one statement each.
    QStringList FillStatements() const;
    // The list query over the work table.
    QString Select() const;
    static QString DropStatement() { return QStringLiteral("DROP TABLE IF EXISTS HdrBank"); }
};

// The sum filter's condition: "(sum(bel.BankSum)>=low)" and/or
// "(sum(bel.BankSum)<=high)" joined by " AND " for the bounds that are set.
QString RegistrySumHaving(bool hasLow, double low, bool hasHigh, double high);
