/*
 * Turns a grid's rows into tab-separated clipboard text or a column-aligned text file, sums a
 * column and marks rows. GridRowsToWrite decides which rows count for the copy, the text and the
 * sum, so they share one rule about marked rows. Cells are read from the data set by row number,
 * without moving its current row; only MarkAllRows moves it. An absent or inactive data set gives
 * an empty result or does nothing.
 */
#include "libmain/comp/gridexport.h"

#include "libmain/comp/ilwdbgrid.h"
#include "libmain/data/datasource.h"
#include "libmain/print/engine/waitcursor.h"
#include "libmain/util/fieldtype.h"
#include "libmain/util/gui/clipboard.h"
#include "libmain/util/gui/codepagecheck.h"
#include "libmain/util/msgbox.h"
#include "libmain/util/numbers.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "platform/variant.h"

#include <QApplication>
#include <QFile>

#include <algorithm>

namespace {

bool HasRows(const ILwDBGrid* grid)
{
    TLwDataSet* data = GridDataSet(grid);
    return data && data->Active() && data->RowCount() > 0;
}

} // namespace

QList<int> GridRowsToWrite(const ILwDBGrid* grid, bool markedOnly, bool allWhenNone)
{
    QList<int> rows;
    TLwDataSet* data = GridDataSet(grid);
    if (!data || !data->Active())
        return rows;
    const int count = data->RowCount();
    // Rows come in the order of the marks, not of the data. A bookmark whose row is not found
    // (negative) is skipped, and if that leaves nothing the list stays empty rather than falling
    // back to all rows.
    if (markedOnly && grid->GetSelectedCount() > 0) {
        for (int i = 0; i < grid->GetSelectedCount(); ++i)
            if (const int row = data->BookmarkRow(grid->GetSelectedBookmark(i)); row >= 0)
                rows << row;
        return rows;
    }
    if (markedOnly && !allWhenNone)
        return rows;
    rows.reserve(count);
    for (int row = 0; row < count; ++row)
        rows << row;
    return rows;
}

QString GridClipboardText(const ILwDBGrid* grid, bool withTitles, bool markedOnly)
{
    if (!HasRows(grid))
        return QString();
    TLwDataSet* data = GridDataSet(grid);
    QList<TLwGridColumn*> columns;
    for (int i = 0; i < grid->GetColumnCount(); ++i) {
        TLwGridColumn* column = grid->GetColumn(i);
        // Hidden columns and those without a field are left out of the copy.
        if (grid->GetColumnVisible(column) && grid->GetColumnField(column) >= 0)
            columns << column;
    }
    QStringList lines;
    if (withTitles) {
        QStringList titles;
        for (TLwGridColumn* column : columns)
            titles << grid->GetColumnCaption(column);
        lines << titles.join(u'\t');
    }
    // When only marked rows are wanted and none is marked, no data lines follow the titles.
    for (int row : GridRowsToWrite(grid, markedOnly, false)) {
        QStringList cells;
        for (TLwGridColumn* column : columns)
            cells << data->RowText(row, grid->GetColumnField(column));
        lines << cells.join(u'\t');
    }
    // CR LF: a carriage return alone is no line end to the programs the
    // text is pasted into.
    return lines.join(QStringLiteral("\r\n"));
}

void CopyGridToClipboard(const ILwDBGrid* grid, bool withTitles, bool markedOnly)
{
    // Without rows the clipboard keeps what it held.
    if (!HasRows(grid))
        return;
    TWaitCursor wait;
    ClipboardSetText(GridClipboardText(grid, withTitles, markedOnly));
}

QString GridAsText(const ILwDBGrid* grid, const QString& title, TGridRows which)
{
    if (!HasRows(grid))
        return QString();
    TLwDataSet* data = GridDataSet(grid);
    // All ignores the marks; MarkedOrAll takes the marked rows, or every row when none is marked;
    // the remaining choice gives marked rows only.
    const QList<int> rows = GridRowsToWrite(grid, which != TGridRows::All, which == TGridRows::MarkedOrAll);
    const int columns = grid->GetColumnCount();
    std::vector<int> widths(columns, 1);
    std::vector<int> fields(columns, -1);
    for (int i = 0; i < columns; ++i) {
        TLwGridColumn* column = grid->GetColumn(i);
        fields[i] = grid->GetColumnField(column);
        // A column is as wide as its longest text, caption included: a caption of 5 characters
        // over cells of 4 and 7 gives 7, plus the space written before each cell. Without a field
        // only the caption counts and the cells are blank.
        widths[i] = std::max<int>(widths[i], grid->GetColumnCaption(column).size());
        if (fields[i] >= 0)
            for (int row : rows)
                widths[i] = std::max<int>(widths[i], data->RowText(row, fields[i]).size());
    }
    // A title shorter than 10 characters is padded on the left; a longer one is kept whole.
    QString text = title.rightJustified(10) + QStringLiteral("\r\n");
    for (int i = 0; i < columns; ++i)
        text += u' ' + grid->GetColumnCaption(grid->GetColumn(i)).leftJustified(widths[i]);
    text += QStringLiteral("\r\n");
    for (int row : rows) {
        for (int i = 0; i < columns; ++i)
            text += u' ' + (fields[i] >= 0 ? data->RowText(row, fields[i]) : QString()).leftJustified(widths[i]);
        text += QStringLiteral("\r\n");
    }
    return text;
}

bool SaveGridAsText(const ILwDBGrid* grid, const QString& title, const QString& folder, TGridRows rows)
{
    if (!HasRows(grid))
        return false;
    QString path = Dialogs().SaveFileName(QString(), folder, QStringLiteral("Текстовые файлы (*.txt)"));
    // An empty path means the dialog was cancelled, so no message is shown.
    if (path.isEmpty())
        return false;
    if (!path.contains(u'.'))
        path += QStringLiteral(".txt");
    const QString text = GridAsText(grid, title, rows);
    // Asked before the file is opened, because Truncate would already have emptied an existing
    // file when the user declines.
    if (!ConfirmCp1251Losses(text))
        return false;
    TWaitCursor wait;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(ToCp1251(text)) < 0) {
        MsgBox(QStringLiteral("Не удалось записать файл ") + path, QStringLiteral("Ошибка"), 0x10);
        return false;
    }
    return true;
}

// Adds up the runs of digits and commas in a text, a comma being the decimal sign: "2 шт по 3,5"
// gives 2 + 3.5 = 5.5. A run that is no number, such as "1,2,3", adds 0.
double SumNumbersInText(const QString& text)
{
    double sum = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!text[i].isDigit()) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && (text[end].isDigit() || text[end] == u','))
            ++end;
        bool ok = false;
        QString run = text.mid(i, end - i);
        run.replace(u',', u'.');
        const double value = run.toDouble(&ok);
        sum += ok ? value : 0;
        i = end;
    }
    return sum;
}

double GridColumnSum(const ILwDBGrid* grid)
{
    TLwDataSet* data = GridDataSet(grid);
    const int field = grid ? grid->GetSelectedField() : -1;
    if (!data || !data->Active() || field < 0)
        return 0;
    const bool numeric = IsNumericFieldType(data->FieldDataType(field));
    double sum = 0;
    // Sums the marked rows, or all rows when none is marked.
    for (int row : GridRowsToWrite(grid, true, true)) {
        if (numeric) {
            // Numeric fields are summed from their values, not from the displayed text; an empty
            // or null value counts as 0.
            const QVariant value = data->RowValue(row, field);
            sum += VarIsEmptyOrNull(value) ? 0 : VarToNumber(value);
        } else {
            sum += SumNumbersInText(data->RowText(row, field));
        }
    }
    return sum;
}

void MarkAllRows(ILwDBGrid* grid, bool invert)
{
    TLwDataSet* data = GridDataSet(grid);
    if (!data || !data->Active() || data->IsEmpty())
        return;
    // Keeps attached controls from following each step of the loop. Each path out must enable them
    // again, so the catch does it before passing the exception on.
    data->DisableControls();
    try {
        for (int row = 0; row < data->RowCount(); ++row) {
            // The grid can mark only its current row, so the data set has to step through the
            // rows; the last one is current when the loop ends.
            data->SetCurrentRow(row);
            grid->SetCurrentRowSelected(invert ? !grid->GetCurrentRowSelected() : true);
        }
    } catch (...) {
        data->EnableControls();
        throw;
    }
    data->EnableControls();
}
