#pragma once

#include "payroll/refs/gui/gridstyle.h"

// The look of the sheet windows' rows: "Открытые" and "Закрытые" (a row
// whose ClsDate is set). One object serves every sheet window.
class TLSGridStyle : public TCustomGridStyle {
public:
    TLSGridStyle();
    // 1 for a closed row, 0 for an open one; -1 without the column.
    int GetRowStyleIndex(const TLwDataSet& dataset, int row) const override;
};

// The style, made on first use and kept until the program ends.
TLSGridStyle& GetLsGridStyle();
