/*
 * Holds one program-wide list of loaders and runs them in list order.
 */
#include "libmain/arm/reportsettings.h"

QList<TReportSettingsEntry>& ReportSettingsList()
{
    static QList<TReportSettingsEntry> list;
    return list;
}

bool LoadReportSettings(const QList<TReportSettingsEntry>& list)
{
    // An entry without a Load function is skipped and counts as loaded.
    for (const TReportSettingsEntry& entry : list)
        if (entry.Load && !entry.Load())
            return false;
    return true;
}
