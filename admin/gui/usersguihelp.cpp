/*
 * Gives the administrator's lists a common way to add a bar button, guard a change, ask a yes/no
 * question and filter by login. RunGuarded turns an exception into an error window and the answer
 * false, which callers take as the sign to stop.
 */
#include "admin/gui/usersguihelp.h"

#include "libmain/comp/dmbmp.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/forms/gridtools.h"

#include <QAction>
#include <QToolBar>

QAction* AddBarButton(TGridTools& list, const char* name, const QString& caption, const QString& hint, int image)
{
    // The list is the action's parent and deletes it, so callers may keep a plain pointer.
    auto* action = new QAction(caption, &list);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint);
    DMBmp().SetItemImage(action, image);
    list.ButtonBar()->addAction(action);
    return action;
}

bool RunGuarded(const std::function<void()>& change)
{
    try {
        change();
        return true;
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
}

bool SessionFact(const QString& databaseName, const QString& sql)
{
    TLwQuery query(databaseName);
    query.SetSql({sql});
    // The field is read after the query has run and given a row; no row counts as no.
    return TryRunQuery(&query, true) && !query.IsEmpty() && query.Field(0).AsBoolean();
}

TFltExist* AddLoginFilter(TFormDataSet& list, const QString& loginField)
{
    auto* field = new TFltExist(&list);
    // A row without a login holds null in the outer-joined login column, so the choice goes by
    // null.
    field->ByNull = true;
    field->SetName(QStringLiteral("FltLoginsSid"));
    field->SetTitle(QStringLiteral("Есть вх.идентификатор"));
    field->SetFieldName(loginField);
    field->SetFilter(list.GetFilter());
    field->SetRowText(0, QStringLiteral("Да"));
    field->SetIsOn(true);
    return field;
}
