/*
 * Adds the plain common reference books after those the base form lists.
 */
#include "davoruz/mainform.h"

#include "libmain/refs/refnumbers.h"

void TDavoruzMainForm::GetRefNumbers(QMenu* menu, QList<int>& numbers)
{
    TCustomMainForm::GetRefNumbers(menu, numbers);
    numbers << PlainCommonRefNumbers();
}
