/*
 * Fills a spreadsheet template with the values of one card and runs it for a list of cards. The
 * menu item only hands the chosen kind to the caller's callback; RunEsnCard2011Report does the
 * work with one report object, whose CardKey is set through a callback.
 */
#include "davoruz/cards/gui/repcardesn2011.h"

#include "davoruz/cards/esncard2011.h"
#include "davoruz/core/incsettings.h"
#include "libmain/db/runquery.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "libmain/print/xlreports/xlreptables.h"

namespace davoruz {

namespace {

// Shared by the report and its menu item, so that both refer to the same template.
const QString kEsnCard2011Name = QStringLiteral("Карточка ЕСН-2011");

} // namespace

TRepCardESN2011::TRepCardESN2011()
{
    Arm = QStringLiteral("Davoruz");
    SetReportName(kEsnCard2011Name);
    Comm = QStringLiteral("Индивидуальная карточка учета сумм начисленных выплат и страховых взносов");
}

bool TRepCardESN2011::Print(bool toPrinter, bool showDialog)
{
    // The report object is reused between cards, so values left from an earlier one must go first,
    // even if its printing threw before the closing Clear.
    Engine.Clear();
    TIncSqlTStrings empty;
    const TSqlTStrings* pars = CurrentEnterprisePars();
    // Without loaded enterprise parameters the form is built from an empty set.
    const TEsnCard2011Form form = BuildEsnCard2011Form(CardKey, pars ? *pars : empty);
    for (const auto& [name, value] : form.Params)
        Engine.AddParam(name, value);
    Engine.AddRows(QStringLiteral("Hdr"), QString(), form.HdrFields, {form.Hdr});
    const bool printed = TXLObjectSimple::Print(toPrinter, showDialog);
    Engine.Clear();
    return printed;
}

TRepMenuItem* AddEsnCard2011ReportItem(QObject* owner, const std::function<void(int kind)>& onKind)
{
    if (!HasXLReportTables())
        return nullptr;
    TRepMenuItem* item = RepCfgList().AddReportMenuItem(
        owner, kEsnCard2011Name, [onKind](TRepMenuItem& item) { onKind(item.Kind); }, {1, 2, 3, 5, 6, 7});
    if (item)
        item->setObjectName(QStringLiteral("nEsnCard2011"));
    return item;
}

void RunEsnCard2011Report(int kind, const QList<int>& cardKeys)
{
    try {
        TRepCardESN2011 report;
        RunXLSimpleReportFor(report, kind, cardKeys, [&report](int key) { report.CardKey = key; });
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
}

} // namespace davoruz
