/*
 * Stores which catalogue items are ticked for a payroll code, one IncDocSet row per tick, and
 * builds the SQL of the pages that show them. A page lists the catalogue rows of its kind,
 * narrowed to a configuration group, and marks the ticked ones through an outer join on the three
 * columns SetDocSetItem writes. Nothing is cached here: each read or write runs its own query, so
 * a page shows a change only after its query is run again.
 */
#include "davoruz/certs/docset.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "platform/pg/pgconnection.h"

namespace {

QList<int> DocSetInts(const QStringList& sql)
{
    TLwQuery query;
    query.SetSql(sql);
    RunQuery(&query, true);
    QList<int> values;
    for (; !query.Eof(); query.Next())
        values << query.Field(0).AsInteger();
    return values;
}

} // namespace

QString DocSetGroupCondition(const QString& groupShifr, const QString& column)
{
    // Used twice below, to ask whether the group exists and to find its header key, so both halves
    // of the condition look at the same rows.
    const QString group =
        QStringLiteral("SELECT g.IncKey FROM IncTypes g WHERE g.Kind=18 AND g.Shifr=") + SqlQuoteStr(groupShifr);
    return QStringLiteral("(NOT EXISTS (") + group + QStringLiteral(") OR ") + column
           + QStringLiteral(" IN (SELECT m.Code FROM IncTypeLst m WHERE m.HdrCode IN (") + group
           + QStringLiteral(")))");
}

int DocSetCatalogueKind(int kind)
{
    // Both deduction kinds draw on catalogue kind 2; only their groups in DocSetGroup tell them
    // apart.
    return kind == kDocSetIncome ? 0 : 2;
}

QString DocSetGroup(int kind)
{
    switch (kind) {
    case kDocSetIncome:
        return QStringLiteral("SovIncSums");
    case kDocSetIncomeDeduction:
        return QStringLiteral("SovIncDdc_");
    default:
        return QStringLiteral("StDeduct__");
    }
}

QStringList DocSetPageSql(int kind, int nuCode)
{
    // The code and the kind are tested in the ON clause: in WHERE they would drop the unticked
    // rows. Page kind 1 thus joins Cfg.Kind=1 but lists Inc.Kind=2.
    return {QStringLiteral("SELECT"),
            QStringLiteral("Inc.IncKey,Inc.Shifr,Inc.Name,Cfg.IncCode"),
            QStringLiteral("FROM IncTypes Inc"),
            QStringLiteral("LEFT OUTER JOIN IncDocSet Cfg"),
            QStringLiteral("ON Cfg.IncCode=Inc.IncKey"),
            QStringLiteral("AND Cfg.NuCode=") + SqlInt(nuCode),
            QStringLiteral("AND Cfg.Kind=") + SqlInt(kind),
            QStringLiteral("WHERE Inc.Kind=") + SqlInt(DocSetCatalogueKind(kind)),
            QStringLiteral("AND ") + DocSetGroupCondition(DocSetGroup(kind), QStringLiteral("Inc.IncKey")),
            QStringLiteral("ORDER BY Inc.Shifr")};
}

bool SetDocSetItem(int nuCode, int incCode, int kind, bool on)
{
    if (nuCode == 0)
        return false;
    TLwQuery query;
    PgTransaction transaction(query.Database()->Connection());
    // The delete runs for ticking too, so ticking an item twice still leaves one row; ON CONFLICT
    // covers a row another session inserts in between.
    QStringList sql{QStringLiteral("DELETE FROM IncDocSet WHERE IncCode=") + SqlInt(incCode)
                    + QStringLiteral(" AND NuCode=") + SqlInt(nuCode) + QStringLiteral(" AND Kind=") + SqlInt(kind)
                    + u';'};
    if (on)
        sql << QStringLiteral("INSERT INTO IncDocSet(NuCode,IncCode,Kind) VALUES (") + SqlInt(nuCode) + u','
                   + SqlInt(incCode) + u',' + SqlInt(kind) + QStringLiteral(") ON CONFLICT DO NOTHING;");
    query.SetSql(sql);
    RunQuery(&query, false);
    transaction.Commit();
    return true;
}

QList<int> DocSetItems(int nuCode, int kind)
{
    return DocSetInts({QStringLiteral("SELECT IncCode FROM IncDocSet WHERE NuCode=") + SqlInt(nuCode)
                       + QStringLiteral(" AND Kind=") + SqlInt(kind) + QStringLiteral(" ORDER BY IncCode")});
}

bool DocSetCodeUsed(int nuCode)
{
    // Existence is enough, hence LIMIT 1. Rows of other kinds do not count here, though
    // DeleteDocSetCode removes them as well.
    return !DocSetInts({QStringLiteral("SELECT 1 FROM IncDocSet WHERE NuCode=") + SqlInt(nuCode)
                        + QStringLiteral(" AND Kind IN (0,1,2,50) LIMIT 1")})
                .isEmpty();
}

int DeleteDocSetCode(int nuCode)
{
    TLwQuery query;
    query.SetSql({QStringLiteral("DELETE FROM IncDocSet WHERE NuCode=") + SqlInt(nuCode)});
    RunQuery(&query, false);
    return int(query.RowsAffected());
}
