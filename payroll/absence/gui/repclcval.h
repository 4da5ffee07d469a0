#pragma once

#include "libmain/print/xlreports/gui/xlobjectsimple.h"

// The calculation of a sick leave or a vacation printed from the users'
// workbook template of the payroll program named "Печать": the parameters
// Nach, FIO, Podr, DatePer, Date and the titles Col1..Col5, and the data
// source "Lst" (range "Lst_range") with RowId, three text columns and two
// amounts per value row.
class TRepRClcVal : public TXLObjectSimple {
public:
    TRepRClcVal();

    QString DatabaseName;
    int TaskKey = 0;
    bool SickLeave = false;

    bool Print(bool toPrinter, bool showDialog) override;
};
