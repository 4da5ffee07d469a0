/*
 * Carries out two commands of the main window, which BindServiceCommands ties to it by command
 * name. One turns a chosen packet file into script lines and hands them to the SQL console; the
 * other lists the user tables, reads the chosen one's structure and opens the widening dialog with
 * it. Both end quietly when the choice is cancelled, and show a parse or read error instead of
 * opening the next window.
 */
#include "admin/gui/servicecommands.h"

#include "admin/admpacket.h"
#include "admin/gui/formmain.h"
#include "admin/gui/formtblcolexp.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/sqlexec/gui/formsqlexec.h"
#include "libmain/sqlexec/gui/tablechooser.h"
#include "libmain/sqlexec/sqlobj.h"
#include "platform/dialogs.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kPacketSection = QStringLiteral("FormMain");
const QString kPacketDirKey = QStringLiteral("LastPacketDir");

// Takes ordinary ('r') and partitioned ('p') tables from the catalogue, so views and indexes are
// not offered. pg_table_is_visible keeps the names that resolve through the search path without a
// schema, which matters because the bare name is what goes on to the table reader. A failed query
// gives an empty list.
QStringList UserTableNames(const QString& databaseName)
{
    QStringList names;
    TLwQuery q(databaseName);
    q.SetSql({QStringLiteral("SELECT c.relname::text AS name FROM pg_class c"),
              QStringLiteral("JOIN pg_namespace n ON n.oid = c.relnamespace"),
              QStringLiteral("WHERE c.relkind IN ('r', 'p') AND pg_table_is_visible(c.oid)"),
              QStringLiteral("  AND n.nspname NOT IN ('pg_catalog', 'information_schema')")});
    if (!TryRunQuery(&q, true))
        return names;
    for (q.First(); !q.Eof(); q.Next())
        names.append(q.Field(0).AsString());
    names.sort(Qt::CaseInsensitive);
    return names;
}

} // namespace

void LoadServicePacket()
{
    TLwIniFile* settings = UserSettings();
    QString folder = settings ? settings->ReadString(kPacketSection, kPacketDirKey, QString()) : QString();
    if (folder.isEmpty())
        folder = QDir::currentPath();
    const QString file =
        Dialogs().OpenFileName(QStringLiteral("Выбор файла пакета"), folder, QStringLiteral("Все файлы (*)"));
    if (file.isEmpty())
        return;
    QStringList lines;
    try {
        lines = ParseServicePacket(file);
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    // The folder is remembered after the packet has been parsed, so a file that fails leaves the
    // earlier folder in place.
    if (settings)
        settings->WriteStringDef(kPacketSection, kPacketDirKey, QString(), QFileInfo(file).absolutePath());
    ShowSqlConsole(QString(), QString(), false, lines);
}

void WidenTableColumn(QWidget* parent)
{
    TLwDatabase* current = CurDatabase();
    const QString databaseName = current ? current->DatabaseName() : QString();
    QStringList chosen;
    if (!ChooseTables(parent, UserTableNames(databaseName), false, QString(), chosen) || chosen.isEmpty())
        return;
    // The same query object reads the table and then serves the dialog, so it has to live until
    // ShowTblColExp returns.
    TLwQuery query(databaseName);
    TSqlTable table;
    table.ObjectName = chosen.first();
    try {
        table.ReadFromDatabase(query);
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    ShowTblColExp(query, table);
}

void BindServiceCommands(TFormMain& form)
{
    form.BindCommand(QStringLiteral("nLoadServicePacket"), [] { LoadServicePacket(); });
    // The form is captured by reference, so the binding must not outlive it.
    form.BindCommand(QStringLiteral("nTblColExp"), [&form] { WidenTableColumn(&form); });
}
