/*
 * Colours the registry list's rows by state through one shared style, whose entries, open at index
 * 0 and closed at index 1, must stay in the order GetRowStyleIndex returns.
 */
#include "payroll/sheets/gui/registries/begridstyle.h"

#include "libmain/data/dataset.h"

#include <QVariant>

TBEGridStyle::TBEGridStyle()
    : TCustomGridStyle(QStringLiteral("TBEGridStyle"),
                       {{u"Открыт", clWindowText, 0}, {u"Закрыт", static_cast<TColor>(0x808080), 0}})
{}

int TBEGridStyle::GetRowStyleIndex(const TLwDataSet& dataset, int row) const
{
    const int column = dataset.FieldIndex(QStringLiteral("IsClosed"));
    if (column < 0)
        return -1;
    return dataset.RowValue(row, column).toInt() != 0 ? 1 : 0;
}

TBEGridStyle& GetBEGridStyle()
{
    static TBEGridStyle style;
    return style;
}
