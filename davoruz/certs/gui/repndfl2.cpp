/*
 * Prints income certificates through the spreadsheet template of one edition. The edition is fixed
 * when the report is constructed and selects its definition and its layout, while DocKey changes
 * from certificate to certificate. Print reads both, builds the form and loads it into Engine.
 */
#include "davoruz/certs/gui/repndfl2.h"

#include "davoruz/core/incsettings.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/runquery.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "platform/dialogs.h"

namespace davoruz {

TRepNDFL2::TRepNDFL2(TNdfl2Edition edition) : edition_(edition)
{
    const TNdfl2EditionInfo& info = Ndfl2EditionInfo(edition);
    Arm = QStringLiteral("Davoruz");
    SetReportName(info.DefinitionName);
    Comm = info.ReportCaption;
}

bool TRepNDFL2::Print(bool toPrinter, bool showDialog)
{
    Engine.Clear();
    TIncSqlTStrings empty;
    const TSqlTStrings* pars = CurrentEnterprisePars();
    const TNdfl2Form form = BuildNdfl2Form(edition_, DocKey, pars ? *pars : empty);
    for (const auto& [name, value] : form.Params)
        Engine.AddParam(name, value);
    // QTitle is a single row and goes in without a range. QInc and QStd bring at least one row
    // each, blank if need be, because BuildNdfl2Form adds it.
    Engine.AddRows(QStringLiteral("QTitle"), QString(), form.TitleFields, {form.Title});
    Engine.AddRows(QStringLiteral("QInc"), QStringLiteral("QInc"), form.IncFields, form.IncRows);
    Engine.AddRows(QStringLiteral("QStd"), QStringLiteral("QStd"), form.StdFields, form.StdRows);
    const bool printed = TXLObjectSimple::Print(toPrinter, showDialog);
    Engine.Clear();
    return printed;
}

TRepMenuItem* AddNdfl2ReportItem(QObject* owner, TNdfl2Edition edition, const std::set<int>& kinds,
                                 const std::function<void(int kind)>& onKind)
{
    if (!HasXLReportTables())
        return nullptr;
    TRepMenuItem* item = RepCfgList().AddReportMenuItem(
        owner, Ndfl2EditionInfo(edition).MenuCaption, [onKind](TRepMenuItem& item) { onKind(item.Kind); }, kinds);
    // The edition's number in the object name tells apart the items of several editions.
    if (item)
        item->setObjectName(QStringLiteral("nNdfl2_%1").arg(int(edition)));
    return item;
}

void RunNdfl2Report(TNdfl2Edition edition, int kind, const QList<int>& keys)
{
    try {
        const TLwDatabase* database = CurDatabase();
        // The definition has to exist before the report is run, since the report finds its
        // template by that name.
        EnsureNdfl2Definition(edition, database ? database->UserCode() : 0);
        TRepNDFL2 report(edition);
        // One report object serves the whole list of keys. The lambda refers to it and puts the
        // key into DocKey.
        RunXLSimpleReportFor(report, kind, keys, [&report](int key) { report.DocKey = key; });
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
}

} // namespace davoruz
