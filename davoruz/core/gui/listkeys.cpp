/*
 * Turns rows of a list into the integer keys of a named column: three functions choose the row
 * numbers, and one shared helper checks them and reads the values.
 */
#include "davoruz/core/gui/listkeys.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/forms/gridtools.h"

#include <algorithm>

namespace {

QList<int> KeysOfListRows(const TGridTools& list, const QString& column, const QList<int>& rows)
{
    QList<int> keys;
    const TLwDataSet* data = list.GetDataSet();
    if (!data || !data->Active())
        return keys;
    // The column is looked up once for all rows. Row numbers outside the data are skipped, so a
    // current row of -1 yields an empty list.
    const int field = data->FieldIndex(column);
    for (int row : rows)
        if (row >= 0 && row < data->RowCount())
            keys.append(data->RowValue(row, field).toInt());
    return keys;
}

} // namespace

QList<int> AllRowKeys(const TGridTools& list, const QString& column)
{
    const TLwDataSet* data = list.GetDataSet();
    QList<int> rows;
    for (int row = 0; data && data->Active() && row < data->RowCount(); ++row)
        rows.append(row);
    return KeysOfListRows(list, column, rows);
}

QList<int> MarkedRowKeys(const TGridTools& list, const QString& column)
{
    // Sorted as a local copy: the keys come out in row order, whatever order the marks were in,
    // and the grid's own list stays untouched.
    QList<int> marks = list.Grid()->Marks();
    std::sort(marks.begin(), marks.end());
    return KeysOfListRows(list, column, marks);
}

QList<int> CurrentRowKeys(const TGridTools& list, const QString& column)
{
    const TLwDataSet* data = list.GetDataSet();
    return data && data->Active() ? KeysOfListRows(list, column, {data->CurrentRow()}) : QList<int>();
}

QString NothingMarkedMessage(const QString& rows)
{
    return QStringLiteral("Нет отмеченных ") + rows
           + QStringLiteral(": отметьте их пробелом или \"Выделение\" > \"Выделить все\".");
}
