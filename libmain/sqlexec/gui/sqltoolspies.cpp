/*
 * Registers the diagnostic entries of the SQL tools in the shared spy list and formats the memory
 * figures. Each entry pairs a function that appends menu items with one that runs the chosen item.
 * The data stored in an item is what the second function later gets back, so it holds a name or a
 * guarded pointer that can be checked again at that time.
 */
#include "libmain/sqlexec/gui/sqltoolspies.h"

#include "libmain/comp/lwspylist.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridrecedit.h"
#include "libmain/records/tablerec.h"
#include "libmain/sqlexec/gui/formdbspy.h"
#include "libmain/sqlexec/gui/formsqlexec.h"
#include "libmain/sqlmon/sqlmonitor.h"
#include "libmain/util/memoryinfo.h"
#include "platform/dialogs.h"

#include <QPointer>

namespace {

// "#,##0": whole units with the thousands set apart by blanks.
QString Grouped(qint64 value)
{
    // Negative values become 0, so no minus sign can upset the grouping.
    QString digits = QString::number(std::max<qint64>(0, value));
    // Working from the right keeps the remaining positions valid: 1234567 becomes "1234 567" at 4,
    // then "1 234 567" at 1. Up to three digits the loop does not run.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u' ');
    return digits;
}

} // namespace

QString MemorySpyText()
{
    // Both readings are in kilobytes and are multiplied by 1024 to show bytes.
    const TProcessMemory process = ReadProcessMemory();
    const TSystemMemory system = ReadSystemMemory();
    return QStringLiteral("AllocMemSize ") + Grouped(process.ResidentKb * 1024) + QStringLiteral("\r\n")
           + QStringLiteral("AvailablePhys ") + Grouped(system.AvailableKb * 1024);
}

void InstallSqlToolSpies()
{
    TLwSpyList& list = SpyList();
    list.AddSpy(
        QStringLiteral("SqlMonitorSpy"), {Qt::Key_M},
        [](TLwSpy&, int, QList<TSpyItem>& items) {
            items.append({QStringLiteral("SqlMonitor"), {}});
        },
        [](TLwSpy&, const QVariant&) {
            AutoOpenSqlMonitor();
            ToggleSqlMonitor();
        });
    list.AddSpy(
        QStringLiteral("SqlExecSpy"), {Qt::Key_E},
        [](TLwSpy&, int, QList<TSpyItem>& items) {
            items.append({QStringLiteral("SqExec"), {}});
        },
        [](TLwSpy&, const QVariant&) { ShowSqlConsole(); });
    list.AddSpy(
        QStringLiteral("DatabaseSpy"), {Qt::Key_U},
        [](TLwSpy&, int, QList<TSpyItem>& items) {
            // While a database spy is open the menu offers no connections.
            if (DbSpyOpen())
                return;
            // The item carries the database's name, not its pointer, so the run function has to
            // look it up afresh.
            for (int i = 0; i < DatabaseList().Count(); ++i)
                if (TLwVirtualDatabase* d = DatabaseList().Items(i))
                    items.append({QStringLiteral("Connection (") + d->DatabaseName() + u')', d->DatabaseName()});
        },
        [](TLwSpy&, const QVariant& data) {
            // The database may have gone since the menu was made.
            if (TLwVirtualDatabase* d = DatabaseList().FindByName(data.toString()); d && !data.toString().isEmpty())
                ShowDbSpy(d);
        });
    list.AddSpy(
        QStringLiteral("AllocMemSizeSpy"), {Qt::Key_A},
        [](TLwSpy&, int, QList<TSpyItem>& items) {
            items.append({QStringLiteral("AllocMemSize"), {}});
        },
        [](TLwSpy&, const QVariant&) { ShowMessage(MemorySpyText()); });
    TLwSpy* record = list.AddSpy(
        QStringLiteral("TableRecSpy"), {Qt::Key_I},
        [](TLwSpy& spy, int, QList<TSpyItem>& items) {
            // The search starts at the focused control, or at the form when there is none, and
            // climbs the parents. Nested cards that hold a record each add an item, the innermost
            // first.
            QWidget* from = spy.ActiveControl() ? spy.ActiveControl() : spy.ActiveForm();
            for (QWidget* w = from; w; w = w->parentWidget())
                if (auto* card = qobject_cast<TChildFormAvto*>(w); card && card->GetRec())
                    items.append({QStringLiteral("TableRec (") + card->GetRec()->TableName() + u')',
                                  QVariant::fromValue(QPointer<QObject>(card))});
        },
        [](TLwSpy&, const QVariant& data) {
            // The QPointer turns null if the card was destroyed after the menu was made, and the
            // record is checked again because the card may have lost it meanwhile.
            if (auto* card = qobject_cast<TChildFormAvto*>(data.value<QPointer<QObject>>().data()))
                if (card->GetRec())
                    ShowRecordSpy(card->GetRec());
        });
    record->FormClass = &TChildFormAvto::staticMetaObject;
}
