/*
 * Gives the registry windows three shared helpers: access to the current database's connection,
 * insertion of a tool button and a money formatter that works on integers only.
 */
#include "payroll/sheets/gui/registries/registrygui.h"

#include "libmain/comp/dmbmp.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/forms/gridtools.h"

#include <QAction>
#include <QToolBar>

PgConnection* RegistryConnection()
{
    TLwDatabase* db = CurDatabase();
    return db ? &db->Connection() : nullptr;
}

QAction* RegistryToolButton(TGridTools* grid, const char* name, const QString& caption, const QString& hint, int image)
{
    auto* action = new QAction(caption, grid);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    DMBmp().SetItemImage(action, image);
    QAction* before = nullptr;
    // Without a match before stays null, and insertAction then appends the button at the end of
    // the bar.
    for (QAction* a : grid->ButtonBar()->actions())
        if (a->text() == QStringLiteral("Закрыть"))
            before = a;
    grid->ButtonBar()->insertAction(before, action);
    return action;
}

QString RegistryMoneyText(Currency sum)
{
    const qint64 raw = sum.Raw() < 0 ? -sum.Raw() : sum.Raw();
    // Raw() counts ten-thousandths, so adding 50 first rounds half a kopeck away from zero:
    // 17005050 gives 170051, shown as "1 700,51".
    const qint64 kopecks = (raw + 50) / 100;
    QString whole = QString::number(kopecks / 100);
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(i, u' ');
    return (sum.Raw() < 0 ? QStringLiteral("-") : QString()) + whole + u','
           + QStringLiteral("%1").arg(kopecks % 100, 2, 10, QLatin1Char('0'));
}
