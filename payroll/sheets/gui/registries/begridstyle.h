#pragma once

#include "payroll/refs/gui/gridstyle.h"

// The look of the registry list's rows: "Открыт" and "Закрыт" (IsClosed).
class TBEGridStyle : public TCustomGridStyle {
public:
    TBEGridStyle();
    // The row's IsClosed value (0 or 1); -1 without the column.
    int GetRowStyleIndex(const TLwDataSet& dataset, int row) const override;
};

// The style, made on first use and kept until the program ends.
TBEGridStyle& GetBEGridStyle();
