/*
 * Adds the framework's entries to the shared list that SpyList() returns. An entry has two
 * callbacks: the first offers an item and packs a widget into its data, the second unpacks that
 * widget and opens the window. The grid entries share one template, instantiated once per grid
 * class.
 */
#include "libmain/forms/frameworkspies.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdxdbgrid.h"
#include "libmain/comp/lwspylist.h"
#include "libmain/forms/gridrecedit.h"
#include "libmain/forms/gridwindows.h"

#include <QPointer>

namespace {

// The QPointer turns null if the widget is destroyed before the item is used, so the data never
// holds a dangling pointer.
QVariant WidgetData(QWidget* widget)
{
    return QVariant::fromValue(QPointer<QObject>(widget));
}

// Gives null when the widget is gone or is not a T.
template <class T>
T* WidgetOf(const QVariant& data)
{
    return qobject_cast<T*>(data.value<QPointer<QObject>>().data());
}

// Alt+I on a focused grid of the class whose dataset is open: the record
// spy of its current row.
template <class Grid>
void AddGridSpy(TLwSpyList& list, const QString& name)
{
    TLwSpy* spy = list.AddSpy(
        name, {Qt::Key_I},
        [](TLwSpy& entry, int, QList<TSpyItem>& items) {
            auto* control = qobject_cast<Grid*>(entry.ActiveControl());
            if (control && control->DataSet() && control->DataSet()->Active())
                items.append({QStringLiteral("Query"), WidgetData(control)});
        },
        [](TLwSpy&, const QVariant& data) {
            if (auto* control = WidgetOf<Grid>(data))
                ShowRecordSpy(control->DataSet());
        });
    spy->ControlClass = &Grid::staticMetaObject;
}

} // namespace

void InstallFrameworkSpies()
{
    TLwSpyList& list = SpyList();

    AddGridSpy<TLwDBGrid>(list, QStringLiteral("DBGridSpy"));
    AddGridSpy<TLwdxDBGrid>(list, QStringLiteral("DBTreeListSpy"));

    list.AddSpy(
        QStringLiteral("WindowListSpy"), {Qt::Key_0},
        [](TLwSpy& spy, int, QList<TSpyItem>& items) {
            items.append({QStringLiteral("Список окон..."), WidgetData(spy.ActiveForm())});
        },
        [](TLwSpy&, const QVariant& data) {
            if (!OpenWindowList())
                ShowWindowList(WidgetOf<QWidget>(data));
        });
}
