/*
 * Builds the SELECT texts for the rights lists, changes rights through server functions and writes
 * the catalogue out as a script. The select builders run nothing; they answer SQL for the caller
 * to run. KeysLike and the two extreme-value functions work on rows already read, while the
 * changes turn codes and keys into a call of a server function, run by CallInt. SetExtremeRights
 * joins both halves: it chooses a value per row and writes it with SetUserRights. A function that
 * runs a statement reuses the caller's query, so a result open in it is lost.
 */
#include "admin/rights.h"

#include "admin/admsql.h"
#include "admin/users.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "platform/pg/pgconnection.h"

namespace {

// Answers the first field of the first row, or 0 when no row comes back. Parameters are cleared
// before the run, so that nothing left by an earlier statement goes with this one, and again after
// it, so that :val does not stay behind.
int CallInt(TLwQuery& query, const QString& sql, const QString& value = QString(), bool withValue = false)
{
    query.Close();
    query.Parameters().clear();
    query.SetSql({sql});
    if (withValue)
        query.SetParam(QStringLiteral("val"), value);
    RunQuery(&query, true);
    const int n = query.IsEmpty() ? 0 : query.Field(0).AsInteger();
    query.Close();
    query.Parameters().clear();
    return n;
}

// Indexed by the kind's number, so the order must follow TRightKind and a new kind needs its name
// here.
const char* const kKindNames[] = {"rkUndef", "rkBool", "rkRGroup", "rkSetOf", "rkString", "rkList", "rkRef"};

} // namespace

QStringList DefRightsSelectSql(const QString& whereClause, const QString& orderClause)
{
    return WithClauses({QStringLiteral("SELECT * FROM LwDefRightsList() R")}, whereClause, orderClause);
}

QStringList UserRightsSelectSql(int usrCode, const QString& whereClause, const QString& orderClause)
{
    return WithClauses({QStringLiteral("SELECT RKey,Name,Path,Kind,VarLst,DefVal,IsGrp,UrKey,Value"),
                        QStringLiteral("FROM LwUserRightsList(") + SqlInt(usrCode) + QStringLiteral(") R")},
                       whereClause, orderClause);
}

QStringList RightByUsersSelectSql(int rkey, const QString& whereClause, const QString& orderClause)
{
    return WithClauses(
        {QStringLiteral("SELECT Usl.UslKey,Usl.UsrCode,Usl.UsrName,Usl.ShrName,Usl.IsGrp,Usl.Del,Usl.Comm,"),
         QStringLiteral("Usl.GrpCode,Usl.GrpName,Usl.LogName,Usl.UrKey,Usl.UrValue"),
         QStringLiteral("FROM LwRightByUsers(") + SqlInt(rkey) + QStringLiteral(") Usl")},
        whereClause, orderClause);
}

QString GroupRowsFirst(const QString& orderBy)
{
    QString text = orderBy;
    // The longer text is sought first, because "Path" is found in "Path DESC" too: "Path
    // DESC,Name" has to become "Path DESC,IsGrp DESC,Name", not "Path,IsGrp DESC DESC,Name". An
    // order without Path is answered as it came.
    qsizetype at = text.indexOf(QLatin1String("Path DESC"), 0, Qt::CaseInsensitive);
    qsizetype length = 9;
    if (at < 0) {
        at = text.indexOf(QLatin1String("Path"), 0, Qt::CaseInsensitive);
        length = 4;
    }
    if (at >= 0)
        text.insert(at + length, QStringLiteral(",IsGrp DESC"));
    return text;
}

QList<int> KeysLike(const QList<TRightRow>& marked, int kind, const QString& varLst)
{
    QList<int> keys;
    for (const TRightRow& row : marked)
        if (!row.IsGrp && row.Kind == kind && row.VarLst.compare(varLst, Qt::CaseInsensitive) == 0)
            keys << row.Key;
    return keys;
}

std::optional<QString> LeastRightValue(const TRightRow& row)
{
    switch (row.Kind) {
    case rkBool:
    case rkRGroup:
        return row.VarLst.split(u';').value(0);
    case rkSetOf:
        return row.DefVal.split(u';').value(0);
    default:
        return std::nullopt;
    }
}

std::optional<QString> GreatestRightValue(const TRightRow& row)
{
    switch (row.Kind) {
    case rkBool:
    case rkRGroup:
        // split keeps empty parts and so gives at least one element, which last() needs. The list
        // "0;1" answers "1".
        return row.VarLst.split(u';').last();
    case rkSetOf:
        return row.VarLst;
    default:
        return std::nullopt;
    }
}

int SetUserRights(TLwQuery& query, const QList<int>& usrCodes, const QList<int>& rkeys, const QString& value)
{
    if (usrCodes.isEmpty() || rkeys.isEmpty())
        return 0;
    return CallInt(query,
                   QStringLiteral("SELECT LwSetUserRights(") + SqlIntArrayText(usrCodes) + QStringLiteral(", ")
                       + SqlIntArrayText(rkeys) + QStringLiteral(", :val)"),
                   value, true);
}

int ResetUserRights(TLwQuery& query, const QList<int>& usrCodes, const QList<int>& rkeys)
{
    if (usrCodes.isEmpty() || rkeys.isEmpty())
        return 0;
    return CallInt(query, QStringLiteral("SELECT LwResetUserRights(") + SqlIntArrayText(usrCodes) + QStringLiteral(", ")
                              + SqlIntArrayText(rkeys) + u')');
}

int SetExtremeRights(TLwQuery& query, int usrCode, const QList<TRightRow>& rows, bool greatest)
{
    // Each right may get a different value, hence one call per row, held together by the
    // transaction: an exception in a call leaves before Commit. For a yes/no right with the list
    // "0;1" and the shown value "0", greatest writes "1", while least skips the row.
    PgTransaction transaction(query.Database()->Connection());
    int written = 0;
    for (const TRightRow& row : rows) {
        if (row.IsGrp)
            continue;
        const std::optional<QString> value = greatest ? GreatestRightValue(row) : LeastRightValue(row);
        if (!value || value->compare(row.Value, Qt::CaseInsensitive) == 0)
            continue;
        written += SetUserRights(query, {usrCode}, {row.Key}, *value);
    }
    transaction.Commit();
    return written;
}

int SetDefRights(TLwQuery& query, const QList<int>& rkeys, const QString& value)
{
    if (rkeys.isEmpty())
        return 0;
    return CallInt(query, QStringLiteral("SELECT LwSetDefRights(") + SqlIntArrayText(rkeys) + QStringLiteral(", :val)"),
                   value, true);
}

void DeleteRightDef(TLwQuery& query, int rkey)
{
    // The function stands in FROM so that it runs while the column read as an integer is a plain
    // 0.
    CallInt(query, QStringLiteral("SELECT 0 FROM del_rights_def(") + SqlInt(rkey) + u')');
}

QString RightsCatalogueScript(TLwQuery& query)
{
    query.Close();
    query.Parameters().clear();
    query.SetSql({QStringLiteral("SELECT Name,Path,Kind,VarLst,DefVal,IsGrp FROM DefRights"),
                  QStringLiteral("ORDER BY Path NULLS FIRST,Name")});
    RunQuery(&query, true);
    QStringList conditions;
    QStringList adds;
    for (query.First(); !query.Eof(); query.Next()) {
        const QString name = query.Field(0).AsString();
        const QString path = query.Field(1).AsString();
        const int kind = query.Field(2).AsInteger();
        const bool group = query.Field(5).AsInteger() != 0;
        // A right is recognised in the other database by name, path and group flag, not by its
        // RKey. COALESCE is needed because a NULL path could make the test unknown, and the NOT
        // around the conditions would then not pick that row for removal.
        conditions << QStringLiteral("(Name=") + SqlStr(name) + QStringLiteral(" AND COALESCE(Path,'')=") + SqlStr(path)
                          + QStringLiteral(" AND IsGrp=") + (group ? u'1' : u'0') + u')';
        const QString kindText =
            kind >= rkUndef && kind <= rkRef
                ? SqlInt(kind) + QStringLiteral(" /*") + QLatin1String(kKindNames[kind]) + QStringLiteral("*/")
                : SqlInt(kind);
        adds << QStringLiteral("SELECT add_rights_def(") + SqlStr(name) + u',' + SqlStr(path) + u',' + kindText + u','
                    + SqlStr(query.Field(3).AsString()) + u',' + SqlStr(query.Field(4).AsString()) + u','
                    + (group ? u'1' : u'0') + QStringLiteral(");");
    }
    query.Close();
    QStringList lines{SqlSessionPrologue(), QStringLiteral("GO"), QString()};
    // The rights this catalogue does not hold leave the other one; an empty
    // catalogue removes nothing.
    if (!conditions.isEmpty()) {
        lines << QStringLiteral("DO $$") << QStringLiteral("DECLARE") << QStringLiteral("    k int;")
              << QStringLiteral("BEGIN") << QStringLiteral("    FOR k IN SELECT RKey FROM DefRights WHERE NOT (");
        // The conditions are joined with OR inside the NOT, so a row goes only when it matches
        // none of them.
        for (int i = 0; i < conditions.size(); ++i)
            lines << (i == 0 ? QStringLiteral("        ") : QStringLiteral("        OR ")) + conditions[i];
        lines << QStringLiteral("    ) LOOP") << QStringLiteral("        PERFORM del_rights_def(k);")
              << QStringLiteral("    END LOOP;") << QStringLiteral("END") << QStringLiteral("$$;")
              << QStringLiteral("GO") << QString();
    }
    lines << QStringLiteral("/* add_rights_def(name, path, kind, value list, default value, group) */");
    lines << adds;
    return lines.join(u'\n') + u'\n';
}
