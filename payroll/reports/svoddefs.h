#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The stored definitions of the summary sheets: a sheet (ZpHSvod) is a
// named set of sum columns (ZpLSvod) with its default layout and options.

// One sum column: the codes (a comma list, empty for all) and the code
// types (bits 1 accruals, 2 deductions, 4 transfers, 8 other; 0 for all)
// whose results it adds up.
struct TSvodLstItem {
    QString Name;
    QString NuCodes;
    int NuTypes = 0;
};

// The columns of one sheet, in ID order.
class TSvodLst {
public:
    // Reads the sheet's columns (none for 0). Throws EQueryException.
    void SetSheet(int sheet);
    int Sheet() const { return sheet_; }
    const QList<TSvodLstItem>& Items() const { return items_; }
    int Count() const { return int(items_.size()); }

private:
    int sheet_ = 0;
    QList<TSvodLstItem> items_;
};

// The SQL condition of a column on the code table joined as Nu: empty for
// a column with neither codes nor types, else
// ((Nu.Code IN (…)) AND ((Nu.NuType=1)OR(Nu.NuType=2))). The codes are
// read as whole numbers and written back as numbers, so nothing of the
// stored text reaches the SQL as it is; throws Exception with the message
// of a bad code list when a code is no whole number.
QString SvodColumnCondition(const TSvodLstItem& item);

// The 18 grouping attributes of every sheet, "title;column;alias".
QStringList SvodGroupSpecs();
// One summed field line per column: "<name>;Rez<i>;Sum<i>;Curr".
QStringList SvodSumSpecs(const QList<TSvodLstItem>& columns);

// The ShowSums column: bit 0 the grand total, bit 1 the spread.
int SvodShowSumsValue(bool showSums, bool sumDetailed);

// The captions of the code types 1 to 4 in the column list: every
// non-empty combination joined by commas, "все" for none.
QString SvodNuTypesCaption(int nuTypes);
