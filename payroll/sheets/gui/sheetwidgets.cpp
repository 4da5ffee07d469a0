/*
 * Builds the parts shared by windows over payment sheets: tool-bar buttons, the row style item,
 * dialog buttons, month display and the common filters. The helpers work on a list or dialog
 * passed in and give back what the caller still has to connect or place. The filters come in two
 * steps: AddSheetLineFilters creates them once for a list, and TSheetLineFilters::Where is called
 * for each query to add the conditions that the fields do not write themselves.
 */
#include "payroll/sheets/gui/sheetwidgets.h"

#include "libmain/comp/dmbmp.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/forms/gridtools.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/sheets/gui/lsgridstyle.h"
#include "payroll/sheets/lshvedfilter.h"

#include <QAction>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>

QAction* AddSheetButton(TGridTools& list, const char* name, const QString& caption, const QString& hint, bool first,
                        int image)
{
    auto* action = new QAction(caption, &list);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint);
    DMBmp().SetItemImage(action, image);
    // Group 2: enabled while the list has rows.
    SetActionTag(action, 2000);
    const QList<QAction*> bar = list.ButtonBar()->actions();
    // A null position appends the button. With first set, a later button goes before an earlier
    // one: adding A and then B leaves B, A at the start of the bar.
    list.ButtonBar()->insertAction(first && !bar.isEmpty() ? bar.first() : nullptr, action);
    // The window's own actions follow the rows and the current row.
    list.addAction(action);
    return action;
}

QAction* AddGridStyleItem(TGridTools& list)
{
    auto* item = new QAction(QStringLiteral("Выделение состояний"), &list);
    item->setObjectName(QStringLiteral("nGridStyle"));
    // Without a "nSetup" menu the item is still made and returned, but is placed in no menu.
    if (QAction* setup = list.MenuItem(QStringLiteral("nSetup")); setup && setup->menu())
        setup->menu()->addAction(item);
    TLwDBGrid* grid = list.Grid();
    // The list is the connection's context, so the handler goes away with the list. The grid is
    // redrawn only when Configure reports true.
    QObject::connect(item, &QAction::triggered, &list, [grid] {
        if (GetLsGridStyle().Configure())
            grid->viewport()->update();
    });
    GetLsGridStyle().Attach(grid);
    return item;
}

QList<int> MarkedValues(const TGridTools& list, const QString& column)
{
    QList<int> values;
    const TLwDataSet* data = list.GetDataSet();
    // No data set or no rows gives an empty list, so callers must be ready for one.
    if (!data || !list.HasRows())
        return values;
    const int index = data->FieldIndex(column);
    for (int mark : list.Grid()->Marks()) {
        const int row = data->BookmarkRow(mark);
        // A mark whose row is no longer in the data set is skipped, so the result can be shorter
        // than the list of marks.
        if (row >= 0)
            values << data->RowValue(row, index).toInt();
    }
    return values;
}

void ShowMonthColumn(TLwDataSet* dataSet, const QString& column)
{
    // The hook for display text belongs to TLwQuery; other data sets are left as they are.
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    if (!query)
        return;
    query->SetOnGetText(column, [](const TLwField& field, QString& text, bool displayText) {
        const QDate date = field.AsDateTime().ToQDate();
        // Only the text for display changes, 01.03.2024 becoming 03/2024. Text asked for other
        // purposes, and a zero or invalid date, keep what the field gave.
        if (displayText && !field.AsDateTime().IsZero() && date.isValid())
            text = date.toString(QStringLiteral("MM/yyyy"));
    });
}

// The OK button is returned unconnected: the caller decides what it does. The buttons belong to
// the dialog, but the row has no parent until the caller adds it to a layout.
std::pair<QHBoxLayout*, QPushButton*> MakeDialogButtons(QWidget& dialog, const QString& okCaption, const char* okName)
{
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(okCaption, &dialog);
    ok->setObjectName(QString::fromLatin1(okName));
    auto* cancel = new QPushButton(QStringLiteral("Отказ"), &dialog);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    // A plain widget has no reject, so there "Отказ" is left without a handler.
    if (auto* d = qobject_cast<QDialog*>(&dialog))
        QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    return {buttons, ok};
}

QPushButton* AddDialogButtons(QWidget& dialog, QGridLayout& grid, int row, const QString& okCaption)
{
    const auto [buttons, ok] = MakeDialogButtons(dialog, okCaption);
    // The row spans three columns, so it fits a grid laid out in up to three.
    grid.addLayout(buttons, row, 0, 1, 3);
    return ok;
}

QString TSheetLineFilters::Where(const QString& own) const
{
    QString where = own;
    // The subdivision condition has to be looked up in the database, at each call; without a
    // current database it is left out and the branch condition still applies. The conditions use
    // the aliases Hdr and Plc, which the caller's query must define.
    if (TLwDatabase* db = CurDatabase())
        AppendAnd(where, Sheet->SbdCondition(db->Connection(), ZpCurrent().CurPlaceCode));
    AppendAnd(where, MakeCouWhere(QString(), CurCou(), Cou, QStringLiteral("Plc.Reg")));
    return where;
}

TSheetLineFilters AddSheetLineFilters(TGridTools& list)
{
    TActionSet ops;
    for (int op : {kOpFilter, kOpSort})
        ops.set(op);
    list.SetOperations(ops);
    // View is added after the operations are set, so it ends up in the rights but not among the
    // operations.
    ops.set(kOpView);
    list.SetRights(ops);
    TSheetLineFilters filters;
    filters.Sheet = new TZpLSHVedFilter(*list.GetFilter());
    filters.Sheet->PresetSbd(GetCurrentPodr());
    filters.Emp = new TZpEmpFilter(*list.GetFilter());
    filters.Cou = AddCouBitsFilter(*list.GetFilter(), QStringLiteral("Plc.Reg"));
    // The branch field may not exist. Where it does, it is kept out of the filter's own condition
    // because Where adds the branch through MakeCouWhere.
    if (filters.Cou)
        filters.Cou->ToSQL = false;
    return filters;
}
