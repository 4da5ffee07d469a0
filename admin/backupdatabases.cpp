#include "admin/backupdatabases.h"

#include "admin/admsql.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"

namespace {

// The databases every server makes for itself.
constexpr const char* kServersOwn[] = {"postgres", "template0", "template1"};

} // namespace

QStringList DatabasesSql(const QString& whereClause, const QString& orderClause)
{
    QStringList own;
    for (const char* name : kServersOwn)
        own << SqlQuoteStr(QLatin1String(name));
    // A restore loads into a database of its own and swaps it in when
    // complete: a database half loaded, or one put aside, is never offered.
    // The server's own databases come after the organisation's whatever the
    // sort, so that they never stand among them.
    QString order = QStringLiteral("ORDER BY ServerOwn");
    if (orderClause.startsWith(QLatin1String("ORDER BY "), Qt::CaseInsensitive))
        order += QStringLiteral(", ") + orderClause.mid(9);
    return WithClauses({QStringLiteral("SELECT Name, ServerOwn FROM (SELECT datname::varchar(63) AS Name,"
                                       " CASE WHEN lower(datname) IN (%1) THEN 1 ELSE 0 END AS ServerOwn"
                                       " FROM pg_database WHERE datname !~ '^lw_(restore|replaced)_[0-9]+$') d")
                            .arg(own.join(u','))},
                       whereClause, order);
}

bool IsSystemDatabase(const QString& name)
{
    for (const char* system : kServersOwn)
        if (name.compare(QLatin1String(system), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void CreateDatabase(TLwQuery& query, const QString& name)
{
    // CREATE DATABASE runs outside any transaction and takes no parameter:
    // the name goes in quoted as an identifier.
    query.SetSql({QStringLiteral("CREATE DATABASE ") + SqlQuoteIdent(name, 1)});
    RunQuery(&query, false);
}

bool DropDatabase(TLwQuery& query, const QString& name, const QString& connected)
{
    if (name.compare(connected, Qt::CaseInsensitive) == 0) {
        ShowMessage(QStringLiteral("Нельзя удалить используемую базу"));
        return false;
    }
    if (Dialogs().MessageDlg(QStringLiteral("Вы хотите удалить базу %1?").arg(name), TMsgDlgType::Confirmation,
                             mbYes | mbNo)
        != mrYes)
        return false;
    query.SetSql({QStringLiteral("DROP DATABASE ") + SqlQuoteIdent(name, 1)});
    RunQuery(&query, false);
    return true;
}

QString DatabaseSizeText(TLwQuery& query, const QString& name)
{
    query.SetSql({QStringLiteral("SELECT pg_size_pretty(pg_database_size(:name))")});
    query.SetParam(QStringLiteral("name"), name);
    RunQuery(&query, true);
    const QString size = query.Field(0).AsString();
    query.Close();
    query.Parameters().clear();
    return QStringLiteral("Размер базы: ") + size;
}
