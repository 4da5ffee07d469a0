/*
 * Gives report grids a common base in which the table rows carry just line codes and the figures
 * stay in a report line list. A cell is drawn through the Text handler and typed text goes to
 * Input; both find the line by RowCode and the figure by the number in the field name. As the
 * table itself does not change when a figure does, the grid has to be repainted after an input.
 */
#include "davoruz/reports/gui/rptlinegrid.h"

#include "davoruz/reports/rptlst.h"
#include "libmain/comp/dmbmp.h"
#include "libmain/comp/ilwdbgrid.h"
#include "libmain/comp/lwdbgridview.h"

#include <QAction>
#include <QHeaderView>
#include <QSet>
#include <QToolBar>

#include <cmath>

namespace {

const QString kLineCodeField = QStringLiteral("Code");

} // namespace

// "F12" gives 12. "F" alone is too short and "FIO" has no number after the F, so both give -1,
// which callers take as "not a figure".
int RptFieldColumn(const QString& field)
{
    if (field.size() < 2 || field.at(0) != u'F')
        return -1;
    bool ok = false;
    const int column = field.mid(1).toInt(&ok);
    return ok ? column : -1;
}

QAction* AddRptButton(TGridCustomDataSet& grid, const char* name, const QString& caption, const QString& hint,
                      int image, QAction* before)
{
    auto* action = new QAction(caption, &grid);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint);
    DMBmp().SetItemImage(action, image);
    grid.ButtonBar()->insertAction(before, action);
    return action;
}

// ---------------------------------------------------------------------------

QString TRptLineTable::RowText(int row, int column) const
{
    // Once set, the handler answers for all the table's fields, the code included.
    if (Text && column >= 0 && column < FieldCount())
        return Text(row, Field(column)->FieldName());
    return TMTable::RowText(row, column);
}

void TRptLineTable::SetRowValue(int row, int field, const QVariant& value)
{
    // The typed text goes to the handler and is not stored in the row, so the list stays the one
    // place that holds the figure.
    if (Input && field >= 0 && field < FieldCount()) {
        Input(row, Field(field)->FieldName(), value.toString());
        return;
    }
    TMTable::SetRowValue(row, field, value);
}

int TRptLineTable::RowCode(int row) const
{
    // Reads the stored value and not RowText, since the Text handler calls this method and would
    // otherwise call itself without end. Without a Code field the result is 0.
    const TMTableField* code = FindField(kLineCodeField);
    return code ? RowValue(row, code->Index()).toInt() : 0;
}

// "1 234,56" becomes 1234.56, no-break spaces being removed too. "1,234.56" turns into "1.234.56",
// which is no number, and gives 0; so do texts read as infinity or NaN.
Currency ParseRptAmount(const QString& text)
{
    QString s = text;
    s.remove(u' ').remove(QChar(0x00A0));
    s.replace(u',', u'.');
    bool ok = false;
    const double value = s.toDouble(&ok);
    return ok && std::isfinite(value) ? Currency::FromDoubleRounded(value) : Currency();
}

void CopyRptLines(TRptLst& to, const TRptLst& from)
{
    // The branch is taken over but the period is not. Old codes are set to zero before the new
    // ones are written, so the two lists must be different objects.
    to.Reg = from.Reg;
    QSet<QString> keys;
    for (int i = 0; i < to.Count(); ++i)
        keys.insert(to.Item(i).Shifr);
    for (const QString& key : keys)
        to.SetValue(key, Currency());
    keys.clear();
    for (int i = 0; i < from.Count(); ++i)
        keys.insert(from.Item(i).Shifr);
    for (const QString& key : keys)
        to.SetValue(key, from.Value(key));
}

// ---------------------------------------------------------------------------

TRptLineGrid::TRptLineGrid(QWidget* parent) : TGridData(parent)
{
    SetNonIntegerKey(true);
    SetDataSet(&table_);
    // A line's name is a sentence of the form, longer than any window is
    // wide: it wraps inside its column, each row as tall as its name needs.
    Grid()->setWordWrap(true);
    Grid()->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

TRptLineGrid::~TRptLineGrid()
{
    // table_ is destroyed before the base class, so the grid has to let go of it here.
    SetDataSet(nullptr);
}

void TRptLineGrid::SetDataSetActive(bool active)
{
    // The rows are the window's for its life: reopening only repaints.
    if (active && !table_.Active())
        TGridData::SetDataSetActive(true);
    Repaint();
}

void TRptLineGrid::RebuildColumns()
{
    TGridData::RebuildColumns();
}

// An unknown column gives an empty name, which RptFieldColumn turns into -1.
QString TRptLineGrid::ColumnField(int column) const
{
    ILwDBGrid* grid = GetGrid();
    if (!grid || column < 0 || column >= grid->GetColumnCount())
        return QString();
    return grid->GetColumnFieldName(grid->GetColumn(column));
}

void TRptLineGrid::Repaint()
{
    Grid()->viewport()->update();
}

void TRptLineGrid::FillCodes(const QList<int>& codes)
{
    if (!table_.Active())
        table_.Open();
    // Rows are added just once, so a repeated call does not double the lines.
    if (!table_.IsEmpty())
        return;
    for (int code : codes) {
        table_.Append();
        table_.FieldByName(kLineCodeField).SetValue(code);
        table_.Post();
    }
    table_.First();
}
