/*
 * Lists the log entries written when registries were saved, as a grid for reading with filters by
 * date, user and text. The constructor sets up operations and filters, and the query takes its
 * conditions from GetWhere, which narrows the common log to this one kind of event.
 */
#include "payroll/sheets/gui/registries/reestrsaveevents.h"

#include "libmain/comp/listoperations.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltstring.h"
#include "libmain/util/sqltext.h"
#include "payroll/work/gui/listfilterfields.h"

TReestrSaveEventsGrid::TReestrSaveEventsGrid(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("ReestrSaveEventsGrid"));
    setWindowTitle(QStringLiteral("История сохранений реестров"));
    SetBaseCaption(QStringLiteral("История сохранений реестров"));
    TActionSet ops;
    ops.set(kOpFilter);
    ops.set(kOpSort);
    SetOperations(ops);
    // Viewing is added after SetOperations, so it is among the rights but not among the operations
    // given above.
    ops.set(kOpView);
    SetRights(ops);
    DefaultOrderBy = QStringLiteral("EventDate");
    AddListFilterField<TFltDate>(this, "FltDate", QStringLiteral("Дата"), QStringLiteral("EventDate"));
    AddListFilterField<TFltString>(this, "FltUser", QStringLiteral("Имя пользователя"), QStringLiteral("UsrName"));
    AddListFilterField<TFltString>(this, "FltText", QStringLiteral("Текст"), QStringLiteral("Comm"));
}

void TReestrSaveEventsGrid::PrepareQuery()
{
    TGridTools::PrepareQuery();
    QStringList lines{QStringLiteral("select EventDate, Comm, UsrName"), QStringLiteral(" from LwEventLog")};
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

QString TReestrSaveEventsGrid::GetWhere()
{
    // The LogID condition is added whether or not a filter is set, since the log table also serves
    // other events.
    QString where = TGridTools::GetWhere();
    if (!where.isEmpty())
        where += QStringLiteral(" and ");
    return where + QStringLiteral("LogID = ") + SqlStr(QStringLiteral("Сохранение реестра"));
}

void TReestrSaveEventsGrid::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Дата;EventDate;10"), QStringLiteral("Текст;Comm;50"),
                        QStringLiteral("Пользователь;UsrName;20")};
}
