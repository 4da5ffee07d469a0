#pragma once

#include "libmain/forms/gridmtable.h"
#include "libmain/memtable/mtable.h"
#include "payroll/absence/sumfobol.h"

#include <QHash>

// The page "Суммы" of a certificate of average earnings: its lines by code,
// with the amounts and unworked days of the two years. The certificate card
// gives the lines (as stored, or as the last recalculation made them); the
// list only sorts them.
class TGridSumFoBolLst : public TGridMTable {
    Q_OBJECT

public:
    explicit TGridSumFoBolLst(QWidget* parent = nullptr);

    // Replaces the rows; names gives each code's name.
    void ShowLines(const QList<TSumFoBolLine>& lines, const QHash<int, QString>& names);
    TMTable& Lines() { return table_; }

    void GetColumnDefs(QStringList& lines) override;
    bool DoAction(int code) override;

private:
    TMTable table_;
};
