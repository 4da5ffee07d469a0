/*
 * Checks that the marked rows can go into one export and collects their ids, stopping at the first
 * row that does not fit.
 */
#include "payroll/absence/reefsslist.h"

TFssExportChoice ChooseFssExportRows(const QList<TFssExportRow>& rows)
{
    TFssExportChoice choice;
    if (rows.isEmpty())
        return choice;
    choice.RegistryNo = rows.first().RegistryNo.trimmed();
    for (const TFssExportRow& row : rows) {
        const TDateTime date = TDateTime::FromQDate(row.DocDt1.ToQDate());
        const TDateTime day = row.DocDt1.IsZero() ? TDateTime() : date;
        if (choice.SubmitDate.IsZero())
            choice.SubmitDate = day;
        // Once a date is found, a later row without one is refused too; rows that are all undated
        // pass with an empty SubmitDate.
        if (day != choice.SubmitDate) {
            choice.Refusal = QStringLiteral("Разные даты предоставления документов");
            break;
        }
        if (row.RegistryNo.trimmed() != choice.RegistryNo) {
            choice.Refusal = QStringLiteral("Разные предыдущие реестры");
            break;
        }
        choice.Ids << row.Id;
    }
    if (!choice.Refusal.isEmpty())
        choice.Ids.clear();
    return choice;
}
