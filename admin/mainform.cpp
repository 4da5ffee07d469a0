/*
 * Adds the common reference numbers to those the framework's form supplies.
 */
#include "admin/mainform.h"

#include "libmain/refs/refnumbers.h"

void TGatehouseMainForm::GetRefNumbers(QMenu* menu, QList<int>& numbers)
{
    TCustomMainForm::GetRefNumbers(menu, numbers);
    numbers << PlainCommonRefNumbers();
}
