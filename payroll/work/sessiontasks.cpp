#include "payroll/work/sessiontasks.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/work/ordertemplates.h"
#include "platform/exception.h"

#include <QScopeGuard>

namespace {

const QString kTable = TempTableName(QStringLiteral("#TmpZdnTable")).toLower();

// The server process serving the connection: a connection opened again is
// served by a new one.
int SessionOf(TLwQuery& query)
{
    TLwVirtualDatabase* database = query.Database();
    if (!database)
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    return database->Connection().BackendPid();
}

} // namespace

void TSessionTasks::Clear(TLwQuery& query)
{
    ClearTmpZdnTable(query);
    rows_ = QStringLiteral("[]");
    count_ = 0;
    session_ = SessionOf(query);
}

void TSessionTasks::Take(TLwQuery& query)
{
    PrepareTmpZdnTable(query);
    // JSON keeps every column with its type and the rows with their keys,
    // so the list finds its rows again under the same keys.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT COALESCE(json_agg(t ORDER BY t.KeyZdn),'[]')::text, count(*)::int"),
                   QStringLiteral("FROM pg_temp.") + kTable + QStringLiteral(" t")});
    const auto close = qScopeGuard([&query] { query.Close(); });
    rows_ = query.ValueAt(0).toString();
    count_ = query.ValueAt(1).toInt();
    session_ = SessionOf(query);
}

void TSessionTasks::Ensure(TLwQuery& query)
{
    if (session_ == SessionOf(query))
        return;
    Fill(query);
    session_ = SessionOf(query);
}

void TSessionTasks::Restore(TLwQuery& query)
{
    session_ = -1;
    Fill(query);
}

void TSessionTasks::Fill(TLwQuery& query)
{
    PrepareTmpZdnTable(query);
    const QString table = QStringLiteral("pg_temp.") + kTable;
    // The keys come back as they were; new rows of the list number on.
    RunQueryLines(&query, false,
                  {QStringLiteral("DELETE FROM ") + table + u';', QStringLiteral("INSERT INTO ") + table,
                   QStringLiteral("SELECT * FROM json_populate_recordset(NULL::") + table + u',' + SqlStr(rows_)
                       + QStringLiteral("::json);"),
                   QStringLiteral("SELECT setval(pg_get_serial_sequence('") + table
                       + QStringLiteral("','keyzdn'), COALESCE((SELECT MAX(KeyZdn) FROM ") + table
                       + QStringLiteral("),0)+1, false)")});
}
