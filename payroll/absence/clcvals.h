#pragma once

#include "platform/datetime.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The intermediate values the calculator left for one task (ZpClcVals): row
// 1 holds the column titles, the other rows the values, each in the value
// column its format names (0 number, 1 date, 3 text, 6 integer).
struct TClcValue {
    int Fmt = 0;
    int IntVal = 0;
    double NumVal = 0;
    QString StrVal;
    TDateTime DateVal;
};

class TClcValTable {
public:
    // The distinct columns, ascending, and the value rows other than row 1.
    QList<int> Columns;
    QList<int> Rows;
    void Add(int row, int column, const TClcValue& value);
    // Row 1's text for the column; a single blank when it has none.
    QString Title(int column) const;
    // The cell as the values list shows it; empty when there is no value.
    QString Text(int row, int column) const;
    // Numbers and integers stand to the right.
    bool RightAligned(int row, int column) const;
    const TClcValue* Find(int row, int column) const;

private:
    QMap<QPair<int, int>, TClcValue> cells_;
};

// Reads the task's values on the database (empty name: the current one).
TClcValTable ReadClcVals(const QString& databaseName, int taskKey);

// The text of a value as the lists show characteristic values.
QString ClcValueText(const TClcValue& value);
// A number in the printed calculation: rounded to two decimals, its integer
// part, a comma and exactly two decimals ("1234,50", "-3,25").
QString ClcAmountText(double value);

// One line of the printed calculation: the first three columns as texts, the
// fourth and fifth as numbers (a value that is no number gives 0).
struct TClcPrintRow {
    int RowID = 0;
    QString Col1, Col2, Col3;
    double Col4 = 0;
    double Col5 = 0;
};
QList<TClcPrintRow> ClcPrintRows(const TClcValTable& table);
// The titles of the printed columns: row 1's texts in column order, at most
// five, "" for the fifth when there are fewer.
QStringList ClcPrintTitles(const TClcValTable& table);

// What the printed calculation says of its task: the month it is for, the
// employee, and the post with the subdivision in parentheses.
struct TClcHeading {
    TDateTime RepMY;
    QString Fio;
    QString Post;
    QString Subdivision;
    // The post followed by " (" + subdivision + ")" when there is one.
    QString PostLine() const;
};
TClcHeading ReadClcHeading(const QString& databaseName, int taskKey);
