#include "admin/backupdatabases.h"

#include "admin/admsql.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/db/serverroles.h"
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
    // A database of the suite is made from its template, which carries the
    // role maker's functions, and belongs to the schema's owner, when the
    // server has them and the login may.
    query.SetSql(
        {QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_database WHERE datname = :tmpl AND datistemplate)::int, "
                        "EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :owner AND pg_has_role(oid, 'MEMBER'))::int")});
    query.SetParam(QStringLiteral("tmpl"), QString::fromLatin1(kSuiteTemplate));
    query.SetParam(QStringLiteral("owner"), QString::fromLatin1(kSchemaOwnerRole));
    RunQuery(&query, true);
    const bool fromTemplate = query.Field(0).AsInteger() != 0;
    const bool owned = query.Field(1).AsInteger() != 0;
    query.Close();
    query.Parameters().clear();
    // CREATE DATABASE runs outside any transaction and takes no parameter:
    // the name goes in quoted as an identifier.
    QString sql = QStringLiteral("CREATE DATABASE ") + SqlQuoteIdent(name, 1);
    if (fromTemplate)
        sql += QStringLiteral(" TEMPLATE ") + QString::fromLatin1(kSuiteTemplate);
    if (owned)
        sql += QStringLiteral(" OWNER ") + QString::fromLatin1(kSchemaOwnerRole);
    query.SetSql({sql});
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
