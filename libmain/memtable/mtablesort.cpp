/*
 * Sorts the rows of an open table in place by the fields named in its comma-separated index list.
 * All names are resolved and checked first, then the rows are ordered by one comparison function,
 * and finally the cursor is set again and the change announced. The resolved fields stay in the
 * table's indexList_.
 */
#include "libmain/memtable/mtable.h"

#include <algorithm>

namespace {

// Memo, blob and graphic fields, and types without a value area, cannot be sorted on.
bool CanIndex(TFieldType type)
{
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftInteger:
    case ftSmallint:
    case ftWord:
    case ftBoolean:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftAutoInc:
    case ftLargeint:
        return true;
    default:
        return false;
    }
}

template <typename T>
int Sign(const T& a, const T& b)
{
    // Needs only operator< from the type, and reduces the result to -1, 0 or 1.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Both values must be valid; the row comparison settles nulls before calling this.
int CompareValues(TFieldType type, const QVariant& a, const QVariant& b, bool caseInsensitive)
{
    switch (type) {
    case ftString:
    case ftFixedChar:
        if (caseInsensitive)
            return Sign(QString::localeAwareCompare(a.toString().toCaseFolded(), b.toString().toCaseFolded()), 0);
        return Sign(QString::localeAwareCompare(a.toString(), b.toString()), 0);
    case ftInteger:
    case ftSmallint:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
        return Sign(a.toLongLong(), b.toLongLong());
    case ftBoolean:
        return Sign(a.toBool(), b.toBool());
    case ftFloat:
        return Sign(a.toDouble(), b.toDouble());
    case ftCurrency:
    case ftBCD:
        return Sign(a.value<Currency>(), b.value<Currency>());
    case ftDate:
    case ftTime:
    case ftDateTime:
        return Sign(a.value<TDateTime>().Value(), b.value<TDateTime>().Value());
    default:
        return 0;
    }
}

} // namespace

void MTableSort(TMTable& table)
{
    // A filter that rejects every row also makes the table empty, and the index names are then not
    // even checked.
    if (!table.Active() || table.IsEmpty())
        return;
    table.CheckBrowseMode();
    QList<const TMTableField*> index;
    for (const QString& token : table.IndexFields().split(u',', Qt::SkipEmptyParts)) {
        const QString name = token.trimmed();
        if (name.isEmpty())
            continue;
        const TMTableField& f = table.FieldByName(name);
        // Thrown before indexList_ is replaced, so a refused field leaves the previous index and
        // row order in place.
        if (f.FieldKind() != TFieldKind::Data || !CanIndex(f.DataType()))
            throw EMTableError(QStringLiteral("Cant index on field %1").arg(f.DisplayName()));
        index.append(&f);
    }
    table.indexList_ = index;
    // An empty list clears the index but leaves the rows in their present order.
    if (index.isEmpty())
        return;

    const bool caseInsensitive = table.CaseInsensitiveSort();
    const bool descending = table.DescendingSort();
    auto compareRows = [&](const TMTable::Row& a, const TMTable::Row& b) {
        int result = 0;
        for (const TMTableField* f : index) {
            const QVariant& va = a.values.at(f->Index());
            const QVariant& vb = b.values.at(f->Index());
            // Null sorts below any value: null against 5 is Sign(false, true), which is -1. Two
            // nulls are equal and the next field decides.
            if (!va.isValid() || !vb.isValid())
                result = Sign(va.isValid(), vb.isValid());
            else
                result = CompareValues(f->DataType(), va, vb, caseInsensitive);
            if (result != 0)
                break;
        }
        // Rows with equal keys fall back to their record number. Descending order negates this as
        // well, so equal rows numbered 1 and 2 come out as 2, 1.
        if (result == 0)
            result = Sign(a.recNo, b.recNo);
        return descending ? -result : result;
    };
    std::stable_sort(table.rows_.begin(), table.rows_.end(),
                     [&](const TMTable::Row& a, const TMTable::Row& b) { return compareRows(a, b) < 0; });
    // The cursor keeps its position: the same record number, now another row.
    table.SetCurrent(table.cur_);
    table.DataChanged();
}
