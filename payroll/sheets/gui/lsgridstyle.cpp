/*
 * Colours the rows of the sheet windows by whether their closing date is filled, through one
 * shared style object.
 */
#include "payroll/sheets/gui/lsgridstyle.h"

#include "libmain/data/dataset.h"

#include <QVariant>

TLSGridStyle::TLSGridStyle()
    : TCustomGridStyle(QStringLiteral("TLSGridStyle"),
                       {{u"Открытые", clWindowText, 0}, {u"Закрытые", static_cast<TColor>(0x808080), 0}})
{}

int TLSGridStyle::GetRowStyleIndex(const TLwDataSet& dataset, int row) const
{
    const int column = dataset.FieldIndex(QStringLiteral("ClsDate"));
    if (column < 0)
        return -1;
    const QVariant value = dataset.RowValue(row, column);
    // Null, invalid and empty text count alike as open; the result indexes the constructor's list,
    // so its order matters.
    return value.isNull() || !value.isValid() || value.toString().isEmpty() ? 0 : 1;
}

TLSGridStyle& GetLsGridStyle()
{
    static TLSGridStyle style;
    return style;
}
