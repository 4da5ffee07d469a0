/*
 * Presents the result of a grouped report as a grid whose columns are built from TQGroups.
 * PrintGroupsReport ties a view to the groups, the caption and an already open query, then runs
 * it; HeaderCaptions and GetColumnDefs turn the result columns into headers and widths.
 */
#include "payroll/reports/gui/gridprintgroups.h"

#include "libmain/db/lwquery.h"
#include "libmain/print/gui/prngridstruct.h"
#include "payroll/reports/qgroups.h"

TGridPrintGroups::TGridPrintGroups(QWidget* parent) : TGridPrint(parent)
{
    setObjectName(QStringLiteral("GridPrintGroups"));
    // The rows are the report's, read once: no filter to ask, no list
    // operations, the standard grid printing.
    Filtered = false;
    StoreFiltered = false;
    StandardPrint = true;
    // The columns follow each report: none is kept from an earlier one.
    StoreLayout = false;
    resize(900, 560);
}

void TGridPrintGroups::SetReportCaption(const QString& caption)
{
    // The caption is kept with its line breaks for printing; the window's copy has them replaced
    // by spaces.
    caption_ = caption;
    PrintCaption = caption;
    QString shown = caption;
    shown.replace(u'\r', u' ');
    shown.replace(u'\n', u' ');
    SetBaseCaption(shown);
    setWindowTitle(shown);
}

QStringList TGridPrintGroups::HeaderCaptions() const
{
    QStringList captions;
    if (!groups_)
        return captions;
    const bool spread = groups_->SpreadActive();
    // SumIndex counts among the visible summed items, so the titles must come from this same list.
    // An item "Сумма" spread by month gives "Сумма" over "Май", and "Сумма" over "Всего" for its
    // total.
    const QList<const TQSummed*> summed = groups_->SumFields.Visible();
    for (const TQResultColumn& column : groups_->ResultColumns()) {
        QString caption = column.Title;
        // Under the spread every column of a summed item stands under its
        // title: the spread values, then "Всего".
        if (spread && column.SumIndex >= 0 && column.SumIndex < summed.size())
            caption =
                summed[column.SumIndex]->Title + u'\n' + (column.IsSpread ? column.Title : QStringLiteral("Всего"));
        captions << caption;
    }
    return captions;
}

void TGridPrintGroups::GetColumnDefs(QStringList& lines)
{
    lines.clear();
    if (!groups_)
        return;
    const QList<TQResultColumn> columns = groups_->ResultColumns();
    const QStringList captions = HeaderCaptions();
    for (int i = 0; i < columns.size(); ++i) {
        QString caption = captions[i];
        // A semicolon separates caption, field and width in a definition line, so one inside the
        // caption becomes a comma.
        caption.replace(u';', u',');
        // A width of 0 or less means none was given: a grouping column then gets 24 and any other
        // 14.
        const int width = columns[i].Width > 0 ? columns[i].Width : (columns[i].IsGrouped ? 24 : 14);
        lines << caption + u';' + columns[i].Name + u';' + QString::number(width);
    }
}

std::unique_ptr<TPrnGridStruct> TGridPrintGroups::CreatePrintStruct()
{
    // Restored before each print, so that the report's own caption is printed.
    PrintCaption = caption_;
    return TGridPrint::CreatePrintStruct();
}

void PrintGroupsReport(TLwQuery& query, const QString& caption, TQGroups& groups, TGridPrintGroups* view)
{
    std::unique_ptr<TGridPrintGroups> own;
    if (!view) {
        own = std::make_unique<TGridPrintGroups>();
        view = own.get();
    }
    view->SetGroups(&groups);
    view->SetReportCaption(caption);
    view->SetDataSet(&query);
    // The columns come from the groups, so they are rebuilt after SetGroups and before the window
    // is shown.
    view->RebuildColumns();
    view->Execute();
    // The query belongs to the caller, and a view passed in may outlive it, so the link is cut.
    view->SetDataSet(nullptr);
}
