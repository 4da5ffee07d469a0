#include "libmain/comp/ilwdbgrid.h"

#include "libmain/data/datasource.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QObject>
#include <QRegularExpression>
#include <QStyle>

#include <algorithm>
#include <cmath>

ILwDBGrid* SupportsGridView(QObject* component)
{
    auto* provider = dynamic_cast<ILwDBGridProvider*>(component);
    return provider ? provider->GridInterface() : nullptr;
}

TLwDataSet* GridDataSet(const ILwDBGrid* grid)
{
    if (!grid || !grid->GetDataSource())
        return nullptr;
    return grid->GetDataSource()->DataSet();
}

int GridAvgCharWidth(const ILwDBGrid* grid)
{
    if (!grid)
        return 10;
    const QFontMetricsF metrics(grid->GetFont());
    // Column widths are counted in characters. A column of 8 characters (the
    // narrowest that holds amounts) must show 8 digits whole with the cell's
    // text margins and its grid line, so a character is at least a digit and
    // an eighth of those.
    const int margins = 2 * (QApplication::style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 1;
    const int letters = int(metrics.horizontalAdvance(QStringLiteral("Woqi")) / 4);
    const int digits = int(std::ceil(metrics.horizontalAdvance(QStringLiteral("0000000000")) / 10 + margins / 8.0));
    return std::max(letters, digits);
}

int GridTitleWidth(const ILwDBGrid* grid, const QString& caption)
{
    if (!grid)
        return 0;
    // The header draws the titles of the columns of the selection bold (with
    // a row chosen, every title): a title measured plain would be cut.
    QFont font = grid->GetTitleFont();
    font.setBold(true);
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& line : caption.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    if (widest == 0)
        return 0;
    // The title is drawn inside the header's margin on each side and
    // beside a grid line.
    return widest + 2 * QApplication::style()->pixelMetric(QStyle::PM_HeaderMargin) + 1;
}

TLwGridColumn* FindColumnByFieldName(const ILwDBGrid* grid, const QString& name)
{
    if (!grid)
        return nullptr;
    for (int i = 0; i < grid->GetColumnCount(); ++i) {
        TLwGridColumn* column = grid->GetColumn(i);
        if (grid->GetColumnFieldName(column).compare(name, Qt::CaseInsensitive) == 0)
            return column;
    }
    return nullptr;
}

namespace {

TLwGridColumn* ColumnOfField(const ILwDBGrid* grid, int field)
{
    TLwDataSet* data = GridDataSet(grid);
    if (!data || field < 0 || field >= data->FieldCount())
        return nullptr;
    return FindColumnByFieldName(grid, data->FieldName(field));
}

} // namespace

QString GetFieldCaption(const ILwDBGrid* grid, int field)
{
    TLwDataSet* data = GridDataSet(grid);
    if (!data || field < 0 || field >= data->FieldCount())
        return QString();
    if (TLwGridColumn* column = ColumnOfField(grid, field))
        return grid->GetColumnCaption(column);
    return data->FieldLabel(field);
}

bool GetFieldColumnVisible(const ILwDBGrid* grid, int field)
{
    TLwGridColumn* column = ColumnOfField(grid, field);
    return column && grid->GetColumnVisible(column);
}

void BuildGridViewColumns(ILwDBGrid* grid)
{
    if (!grid)
        return;
    grid->BeginColumnsUpdate();
    grid->ClearColumns();
    TLwDataSet* data = GridDataSet(grid);
    if (data && data->Active()) {
        const int avg = GridAvgCharWidth(grid);
        for (int field = 0; field < data->FieldCount(); ++field) {
            TLwGridColumn* column = grid->AddColumn();
            grid->SetColumnFieldName(column, data->FieldName(field));
            grid->SetColumnCaption(column, data->FieldLabel(field));
            const int size = data->FieldSize(field);
            grid->SetColumnWidth(column, std::max(avg * (size > 0 ? qMin(size, 40) : 10),
                                                  GridTitleWidth(grid, data->FieldLabel(field))));
        }
    }
    grid->EndColumnsUpdate();
}

int VisibleColumnCount(const ILwDBGrid* grid)
{
    int count = 0;
    if (grid)
        for (int i = 0; i < grid->GetColumnCount(); ++i)
            count += grid->GetColumnVisible(grid->GetColumn(i)) ? 1 : 0;
    return count;
}
