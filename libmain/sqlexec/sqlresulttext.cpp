/*
 * Turns a data set into the lines of a text table. Layout takes two passes, since a column's width
 * is known only once all its cells are text: the first pass renders the cells and grows the
 * widths, the second pads and joins them. The closing count is the number of rows in the data set.
 */
#include "libmain/sqlexec/sqlresulttext.h"

#include "libmain/data/dataset.h"
#include "libmain/memtable/mtablefield.h"
#include "platform/variant.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kMarkWidth = 6; // "(null)", "(blob)", "(BLOB)"

// Byte arrays print their marks as blobs do.
bool PrintsAsBlob(TFieldType t)
{
    return IsBlobType(t) || t == ftBytes || t == ftVarBytes;
}

bool IsUnnamed(const QString& label)
{
    // The prefix test respects case: "COLUMN1" gets a blank header, "column1" keeps its name.
    return label.startsWith(QLatin1String("COLUMN")) || label == QLatin1String("?column?");
}

QString CellText(const TLwDataSet& rows, int row, int column, bool blob)
{
    const bool null = VarIsEmptyOrNull(rows.RowValue(row, column));
    if (blob)
        return null ? QStringLiteral("(blob)") : QStringLiteral("(BLOB)");
    return null ? QStringLiteral("(null)") : rows.RowText(row, column);
}

} // namespace

QString SqlRowsAffectedText(int rows)
{
    return QStringLiteral("(%1 row(s) affected)").arg(rows);
}

QStringList FormatResultTable(const TLwDataSet& rows)
{
    const int columns = std::min(rows.FieldCount(), kSqlTextMaxColumns);
    const int count = rows.RowCount();
    std::vector<int> width(columns);
    std::vector<bool> blob(columns);
    std::vector<QString> label(columns);
    for (int c = 0; c < columns; ++c) {
        blob[c] = PrintsAsBlob(rows.FieldDataType(c));
        const QString name = rows.FieldLabel(c);
        label[c] = IsUnnamed(name) ? QString() : name;
        // Starts at 1, so an unnamed column still gets a dash when there are no rows.
        width[c] = std::max<int>(1, static_cast<int>(label[c].size()));
    }
    std::vector<QStringList> cells(count);
    for (int r = 0; r < count; ++r) {
        cells[r].reserve(columns);
        for (int c = 0; c < columns; ++c) {
            cells[r].append(CellText(rows, r, c, blob[c]));
            width[c] = std::max(width[c], static_cast<int>(cells[r].last().size()));
        }
    }
    // Pads the last column too, so header, dashes and rows are equally long. With widths 2 and 6,
    // the cells "7" and "(null)" give "7", two blanks, "(null)".
    auto join = [&](const auto& textOf) {
        QStringList parts;
        for (int c = 0; c < columns; ++c)
            parts.append(textOf(c).leftJustified(width[c], u' '));
        return parts.join(u' ');
    };
    QStringList lines;
    lines.append(join([&](int c) { return label[c]; }));
    lines.append(join([&](int c) { return QString(width[c], u'-'); }));
    for (int r = 0; r < count; ++r)
        lines.append(join([&](int c) { return cells[r].at(c); }));
    lines << QString() << SqlRowsAffectedText(count) << QString();
    return lines;
}
