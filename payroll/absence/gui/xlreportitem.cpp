/*
 * Adds a report item offering kinds 1, 2, 6 and 7 and passes the chosen kind to the callback.
 */
#include "payroll/absence/gui/xlreportitem.h"

#include "libmain/print/xlreports/gui/repcfg.h"
#include "libmain/print/xlreports/xlreptables.h"

TRepMenuItem* AddXLReportItem(QObject* owner, const QString& name, const std::function<void(int kind)>& onKind)
{
    if (!HasXLReportTables())
        return nullptr;
    // The callback is captured by copy because the item is used after this call returns.
    return RepCfgList().AddReportMenuItem(owner, name, [onKind](TRepMenuItem& item) { onKind(item.Kind); },
                                          {1, 2, 6, 7});
}
