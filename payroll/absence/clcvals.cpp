/*
 * Loads the values stored for one calculation task into a sparse table keyed by row and column,
 * and turns that table into display texts, printed rows and printed titles. ReadClcVals fills the
 * table through Add, which keeps the row and column lists sorted and free of repeats. Everything
 * else reads through Find, where a null result means that the cell was not stored. The print's
 * heading comes from a separate query on the task.
 */
#include "payroll/absence/clcvals.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/przrefs.h"

#include <cmath>

// A second value for the same cell replaces the first, while the two lists stay as they were.
void TClcValTable::Add(int row, int column, const TClcValue& value)
{
    cells_.insert({row, column}, value);
    if (!Columns.contains(column)) {
        Columns.append(column);
        std::sort(Columns.begin(), Columns.end());
    }
    // Row 1 still registers its columns above, but stays out of Rows so that loops over Rows meet
    // values and no titles.
    if (row != 1 && !Rows.contains(row)) {
        Rows.append(row);
        std::sort(Rows.begin(), Rows.end());
    }
}

// The pointer leads into cells_, so it must not be kept past a later Add or the table's life.
const TClcValue* TClcValTable::Find(int row, int column) const
{
    auto it = cells_.constFind({row, column});
    return it == cells_.constEnd() ? nullptr : &*it;
}

// A stored but empty title is treated like an absent one.
QString TClcValTable::Title(int column) const
{
    const TClcValue* title = Find(1, column);
    return title && !title->StrVal.isEmpty() ? title->StrVal : QStringLiteral(" ");
}

QString TClcValTable::Text(int row, int column) const
{
    const TClcValue* value = Find(row, column);
    return value ? ClcValueText(*value) : QString();
}

bool TClcValTable::RightAligned(int row, int column) const
{
    const TClcValue* value = Find(row, column);
    return value && (value->Fmt == 0 || value->Fmt == 6);
}

TClcValTable ReadClcVals(const QString& databaseName, int taskKey)
{
    TClcValTable table;
    TLwQuery query(databaseName);
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT"), QStringLiteral("RowID,ColID,Fmt,IntVal,NumVal,StrVal,DateVal"),
                   QStringLiteral("FROM ZpClcVals"), QStringLiteral("WHERE ZdCode=") + SqlInt(taskKey),
                   QStringLiteral("ORDER BY RowID,ColID")});
    for (query.First(); !query.Eof(); query.Next()) {
        TClcValue value;
        value.Fmt = query.FieldByName(QStringLiteral("Fmt")).AsInteger();
        value.IntVal = query.FieldByName(QStringLiteral("IntVal")).AsInteger();
        value.NumVal = query.FieldByName(QStringLiteral("NumVal")).AsFloat();
        value.StrVal = query.FieldByName(QStringLiteral("StrVal")).AsString();
        value.DateVal = query.FieldByName(QStringLiteral("DateVal")).AsDateTime();
        table.Add(query.FieldByName(QStringLiteral("RowID")).AsInteger(),
                  query.FieldByName(QStringLiteral("ColID")).AsInteger(), value);
    }
    query.Close();
    return table;
}

QString ClcValueText(const TClcValue& value)
{
    TPrzValue shown;
    shown.Fmt = value.Fmt;
    shown.NumVal = value.NumVal;
    shown.DateVal = value.DateVal;
    shown.StrVal = value.StrVal;
    shown.IntVal = value.IntVal;
    return PrzValueText(shown);
}

QString ClcAmountText(double value)
{
    // Rounding to whole cents first lets a carry reach the integer part: 1.999 becomes 200 cents
    // and "2,00". The sign is taken from the rounded cents, so -0.004 gives "0,00" without a
    // minus.
    const qint64 cents = std::llround(value * 100.0);
    const qint64 whole = std::llabs(cents) / 100;
    const qint64 part = std::llabs(cents) % 100;
    return (cents < 0 ? QStringLiteral("-") : QString()) + QString::number(whole) + u','
           + QStringLiteral("%1").arg(part, 2, 10, QLatin1Char('0'));
}

QList<TClcPrintRow> ClcPrintRows(const TClcValTable& table)
{
    QList<TClcPrintRow> rows;
    for (int row : table.Rows) {
        TClcPrintRow line;
        line.RowID = row;
        // The three text fields are addressed through pointers so that one loop can fill them;
        // column n goes to entry n - 1.
        QString* texts[3] = {&line.Col1, &line.Col2, &line.Col3};
        for (int n = 1; n <= 3; ++n) {
            const TClcValue* value = table.Find(row, n);
            if (!value)
                continue;
            switch (value->Fmt) {
            case 3:
                *texts[n - 1] = value->StrVal;
                break;
            case 0:
                *texts[n - 1] = ClcAmountText(value->NumVal);
                break;
            case 6:
                *texts[n - 1] = QString::number(value->IntVal);
                break;
            default:
                break;
            }
        }
        double* numbers[2] = {&line.Col4, &line.Col5};
        for (int n = 4; n <= 5; ++n) {
            const TClcValue* value = table.Find(row, n);
            *numbers[n - 4] = value && value->Fmt == 0 ? std::round(value->NumVal * 100.0) / 100.0 : 0.0;
        }
        rows.append(line);
    }
    return rows;
}

QStringList ClcPrintTitles(const TClcValTable& table)
{
    QStringList titles;
    for (int column : table.Columns) {
        // The cap here and the padding below give a list of exactly five entries, so a caller can
        // index 0 to 4 unchecked.
        if (titles.size() == 5)
            break;
        if (const TClcValue* title = table.Find(1, column))
            titles << title->StrVal;
    }
    while (titles.size() < 5)
        titles << QString();
    return titles;
}

QString TClcHeading::PostLine() const
{
    return Subdivision.isEmpty() ? Post : Post + QStringLiteral(" (") + Subdivision + u')';
}

// The outer joins keep the task's row when the employee or post is not found, leaving those texts
// empty. An unknown task returns the default heading. Several subdivision rows may share one
// KeySbd: rows with Del empty or 0 come first, then the highest ikey, and LIMIT 1 keeps the
// subquery to the single value SQL requires.
TClcHeading ReadClcHeading(const QString& databaseName, int taskKey)
{
    TClcHeading heading;
    TLwQuery query(databaseName);
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT Zdn.RepMY, Emp.Fio, Post.Name AS PostName,"),
                   QStringLiteral("(SELECT Sbd.Name FROM subdivision Sbd WHERE Sbd.KeySbd=Zdn.Podr"
                                  " ORDER BY COALESCE(Sbd.Del,0), Sbd.ikey DESC LIMIT 1) AS SbdName"),
                   QStringLiteral("FROM ZpZdn Zdn"),
                   QStringLiteral("LEFT OUTER JOIN ZpEmp Emp ON Emp.KeyEmp=Zdn.EmpCode"),
                   QStringLiteral("LEFT OUTER JOIN RefWithC Post ON Post.Code=Emp.PostCode"),
                   QStringLiteral("WHERE Zdn.KeyZdn=") + SqlInt(taskKey)});
    if (!query.IsEmpty()) {
        heading.RepMY = query.FieldByName(QStringLiteral("RepMY")).AsDateTime();
        heading.Fio = query.FieldByName(QStringLiteral("Fio")).AsString();
        heading.Post = query.FieldByName(QStringLiteral("PostName")).AsString();
        heading.Subdivision = query.FieldByName(QStringLiteral("SbdName")).AsString();
    }
    query.Close();
    return heading;
}
