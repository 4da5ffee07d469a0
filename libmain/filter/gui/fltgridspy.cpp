/*
 * Walks from the focused control up to its filter grid, offers an entry while that grid's filter
 * has an SQL condition, and reads the condition again when the entry is executed.
 */
#include "libmain/filter/gui/fltgridspy.h"

#include "libmain/filter/dbflt.h"
#include "libmain/filter/gui/fltgrid.h"
#include "platform/dialogs.h"

#include <QPointer>

TFltGridSpy::TFltGridSpy(QObject* parent) : TLwSpy(parent)
{
    setObjectName(QStringLiteral("FltGridSpy"));
    Keys = SpyKeys({Qt::Key_I});
    AutoShow = true;
}

TFltGrid* TFltGridSpy::GridOf(QWidget* control)
{
    for (QWidget* w = control; w; w = w->parentWidget()) {
        if (auto* grid = qobject_cast<TFltGrid*>(w))
            return grid;
        // The search ends at the window, so a grid in the parent window of a dialog is not picked
        // up.
        if (w->isWindow())
            break;
    }
    return nullptr;
}

void TFltGridSpy::GetItems(int key, QList<TSpyItem>& items)
{
    Q_UNUSED(key);
    TFltGrid* grid = GridOf(ActiveControl());
    if (grid && grid->Filter() && !grid->Filter()->GetSql().isEmpty())
        items.append({QStringLiteral("Filter"), QVariant::fromValue(QPointer<QObject>(grid))});
}

void TFltGridSpy::Execute(const QVariant& data)
{
    // The stored QPointer is null if the grid was destroyed before the entry runs.
    auto* grid = qobject_cast<TFltGrid*>(data.value<QPointer<QObject>>().data());
    if (!grid || !grid->Filter())
        return;
    const QString sql = grid->Filter()->GetSql();
    ShowMessage(sql.isEmpty() ? QStringLiteral("Фильтр не выбран") : sql);
}

void InstallFltGridSpy()
{
    SpyList().AddSpy(std::make_unique<TFltGridSpy>());
}
