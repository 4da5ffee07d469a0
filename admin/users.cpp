/*
 * Carries out the administrator's work on logins, database users, users and groups through the
 * caller's query object. Most operations run a server function through Call, which closes the
 * query and clears its parameters around each statement. Where a password is given,
 * EncryptLoginPassword comes before the writing call, so only the hash is sent and a blank
 * password throws with nothing written. A row read by ReadUserRow is handed back to SaveUserRow as
 * the earlier state, to be compared with the database before writing. The functions with SelectSql
 * in their names only build text.
 */
#include "admin/users.h"

#include "admin/admsql.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <libpq-fe.h>

namespace {

// Runs one statement with its parameters and answers its first value.
QVariant Call(TLwQuery& query, const QString& sql, const QList<std::pair<QString, QVariant>>& params = {})
{
    query.Close();
    query.Parameters().clear();
    query.SetSql({sql});
    for (const auto& [name, value] : params)
        query.SetParam(name, value);
    RunQuery(&query, true);
    // The value is taken before Close. No row gives an invalid QVariant, which the callers'
    // toInt() and toString() turn into 0 and an empty text.
    const QVariant value = query.IsEmpty() ? QVariant() : query.Field(0).Value();
    query.Close();
    query.Parameters().clear();
    return value;
}

// The cast is needed for an empty list, since PostgreSQL cannot tell the type of a bare ARRAY[].
// Two names give ARRAY['a','b']::text[].
QString SqlTextArray(const QStringList& values)
{
    QStringList items;
    for (const QString& v : values)
        items << SqlStr(v);
    return QStringLiteral("ARRAY[") + items.join(u',') + QStringLiteral("]::text[]");
}

} // namespace

QString WithoutWhere(const QString& whereClause)
{
    QString text = whereClause.trimmed();
    if (text.startsWith(QLatin1String("WHERE "), Qt::CaseInsensitive))
        text.remove(0, 6);
    return text.trimmed();
}

QString ShortUserName(const QString& name)
{
    const qsizetype blank = name.indexOf(u' ');
    return blank > 0 ? name.left(blank) : name;
}

QString EncryptLoginPassword(TLwQuery& query, const QString& login, const QString& password)
{
    if (password.trimmed().isEmpty())
        throw Exception(QStringLiteral("Введите пароль!"));
    PgConnection& connection = query.Database()->Connection();
    // The name goes into the hash under the md5 method, so login must be exactly the role's name.
    // With no algorithm given, libpq asks the server for its password_encryption setting, which
    // takes a working connection. The password is encrypted as typed: the trim above only tests
    // for blanks.
    char* encrypted =
        PQencryptPasswordConn(connection.Handle(), password.toUtf8().constData(), login.toUtf8().constData(), nullptr);
    if (!encrypted)
        throw Exception(QStringLiteral("Пароль не зашифрован: ")
                        + QString::fromUtf8(PQerrorMessage(connection.Handle())).trimmed());
    const QString text = QString::fromUtf8(encrypted);
    PQfreemem(encrypted);
    return text;
}

int CreateUser(TLwQuery& query, const TNewUser& user)
{
    // Trimmed once and used for both the hash and the role, so the two cannot differ.
    const QString login = user.Login.trimmed();
    const QString hash = EncryptLoginPassword(query, login, user.Password);
    return Call(query, QStringLiteral("SELECT LwAdmCreateUser(:login, :hash, :shr, :comm, :emp, :copy)"),
                {{QStringLiteral("login"), login},
                 {QStringLiteral("hash"), hash},
                 {QStringLiteral("shr"),
                  user.ShortName.trimmed().isEmpty() ? ShortUserName(login) : user.ShortName.trimmed()},
                 {QStringLiteral("comm"), user.FullName.trimmed()},
                 {QStringLiteral("emp"), user.EmpCode},
                 {QStringLiteral("copy"), user.CopyRightsFrom}})
        .toInt();
}

void CreateLoginForRow(TLwQuery& query, int uslKey, const QString& password)
{
    const QString login =
        Call(query, QStringLiteral("SELECT UsrName FROM UsrList WHERE UslKey=:key"), {{QStringLiteral("key"), uslKey}})
            .toString();
    const QString hash = EncryptLoginPassword(query, login, password);
    Call(query, QStringLiteral("SELECT LwAdmCreateLoginForRow(:key, :hash)"),
         {{QStringLiteral("key"), uslKey}, {QStringLiteral("hash"), hash}});
}

int CreateGroup(TLwQuery& query, const QString& name, const QString& shortName)
{
    return Call(query, QStringLiteral("SELECT LwAdmCreateGroup(:name, :shr)"),
                {{QStringLiteral("name"), name.trimmed()}, {QStringLiteral("shr"), shortName.trimmed()}})
        .toInt();
}

void SetUserGroup(TLwQuery& query, int usrCode, int grpCode)
{
    Call(query, QStringLiteral("SELECT LwAdmSetUserGroup(:usr, :grp)"),
         {{QStringLiteral("usr"), usrCode}, {QStringLiteral("grp"), grpCode}});
}

bool UserNameExists(TLwQuery& query, const QString& name, int uslKey)
{
    return Call(query, QStringLiteral("SELECT COUNT(*)::int FROM UsrList WHERE UsrName=:name AND UslKey<>:key"),
                {{QStringLiteral("name"), name.trimmed()}, {QStringLiteral("key"), uslKey}})
               .toInt()
           > 0;
}

bool LoginExists(TLwQuery& query, const QString& login)
{
    // pg_roles holds the whole server's roles, group roles too, so a name can be taken without
    // being a login or a user of this database.
    return Call(query, QStringLiteral("SELECT COUNT(*)::int FROM pg_roles WHERE rolname=:login"),
                {{QStringLiteral("login"), login.trimmed()}})
               .toInt()
           > 0;
}

QStringList LoginsSelectSql(const QString& whereClause, const QString& orderClause)
{
    return WithClauses(
        {QStringLiteral("SELECT Lg.Name,Lg.DBName,Lg.UsrCnt,Lg.IsSuper"), QStringLiteral("FROM LwAdmLogins() Lg")},
        whereClause, orderClause);
}

void CreateLogin(TLwQuery& query, const QString& login, const QString& password)
{
    const QString name = login.trimmed();
    const QString hash = EncryptLoginPassword(query, name, password);
    Call(query, QStringLiteral("SELECT LwAdmCreateLogin(:login, :hash)"),
         {{QStringLiteral("login"), name}, {QStringLiteral("hash"), hash}});
}

void SetLoginPassword(TLwQuery& query, const QString& login, const QString& password)
{
    const QString hash = EncryptLoginPassword(query, login, password);
    Call(query, QStringLiteral("SELECT LwAdmSetPassword(:login, :hash)"),
         {{QStringLiteral("login"), login}, {QStringLiteral("hash"), hash}});
}

QString LoginDropRefusal(TLwQuery& query, const QString& login)
{
    const QString db =
        Call(query, QStringLiteral("SELECT LwAdmLoginUserDb(:login)"), {{QStringLiteral("login"), login}}).toString();
    if (db.isEmpty())
        return QString();
    return QStringLiteral("Есть пользователь ") + login + QStringLiteral(" на базе ") + db;
}

void DropLogin(TLwQuery& query, const QString& login)
{
    Call(query, QStringLiteral("SELECT LwAdmDropLogin(:login)"), {{QStringLiteral("login"), login}});
}

QStringList DbUsersSelectSql(const QString& whereClause, const QString& orderClause)
{
    // This text already opens the WHERE, so the caller's clause loses its keyword and is put in
    // parentheses to keep an OR inside it: "WHERE a=1 OR b=2" gives "WHERE Lg.UsrCnt>0 AND (a=1 OR
    // b=2)".
    QString where = QStringLiteral("WHERE Lg.UsrCnt>0");
    if (const QString own = WithoutWhere(whereClause); !own.isEmpty())
        where += QStringLiteral(" AND (") + own + u')';
    // The left join keeps logins that have no UsrList row, with the code and short name NULL.
    // IsGrp is tested in the join, so a login whose name only a group row bears is kept too.
    return WithClauses(
        {QStringLiteral("SELECT Lg.Name,Lg.Name SUidName,Usl.UsrCode,Usl.ShrName"),
         QStringLiteral("FROM LwAdmLogins() Lg"),
         QStringLiteral("LEFT OUTER JOIN UsrList Usl ON Usl.UsrName=Lg.Name AND COALESCE(Usl.IsGrp,0)=0")},
        where, orderClause);
}

void AddDbUser(TLwQuery& query, const QString& login)
{
    Call(query, QStringLiteral("SELECT LwAdmAddDbUser(:login)"), {{QStringLiteral("login"), login}});
}

void DropDbUser(TLwQuery& query, const QString& login)
{
    // Must not run inside a caller's transaction: the second call below counts on the first having
    // committed.
    Call(query, QStringLiteral("SELECT LwAdmDropDbUser(:login)"), {{QStringLiteral("login"), login}});
    // The removal has committed: a session that reconnected while it ran
    // is ended now, and a new one is refused.
    Call(query, QStringLiteral("SELECT LwAdmEndSessionsOfNonUser(:login)"), {{QStringLiteral("login"), login}});
}

int AddUsersFromLogins(TLwQuery& query, const QStringList& logins, bool enter)
{
    return Call(query, QStringLiteral("SELECT LwAdmUsersFromLogins(") + SqlTextArray(logins) + QStringLiteral(", ")
                           + (enter ? QStringLiteral("true") : QStringLiteral("false")) + u')')
        .toInt();
}

void CopyUserRights(TLwQuery& query, int src, const QList<int>& dsts)
{
    if (dsts.isEmpty())
        return;
    Call(query, QStringLiteral("SELECT LwCopyUserRights(") + SqlInt(src) + QStringLiteral(", ") + SqlIntArrayText(dsts)
                    + u')');
}

TUserRow ReadUserRow(TLwQuery& query, int uslKey)
{
    query.Close();
    query.Parameters().clear();
    // A role counts as the row's login only when it can log in and its name is equal byte for byte
    // (COLLATE "C"). Without such a role the left join still gives the row, with HasLogin false
    // and GrpCode 0.
    query.SetSql(
        {QStringLiteral("SELECT u.UslKey,u.UsrCode,u.UsrName,COALESCE(u.ShrName,''),COALESCE(u.Comm,''),"),
         QStringLiteral("COALESCE(u.ManageRights,0)<>0,COALESCE(u.CanModify,0)<>0,"),
         QStringLiteral("CASE WHEN r.rolname IS NULL THEN 0 ELSE COALESCE(LwLoginGrpCode(r.rolname::text),0) END,"),
         QStringLiteral("r.rolname IS NOT NULL,COALESCE(u.IsGrp,0)<>0"),
         QStringLiteral(
             "FROM UsrList u LEFT JOIN pg_roles r ON r.rolname=u.UsrName::text COLLATE \"C\" AND r.rolcanlogin"),
         QStringLiteral("WHERE u.UslKey=:key")});
    query.SetParam(QStringLiteral("key"), uslKey);
    RunQuery(&query, true);
    TUserRow row;
    // Filled by position: the columns of the SELECT and the members of TUserRow must keep the same
    // order. Without a row the defaults stay, hence UslKey 0.
    if (!query.IsEmpty())
        row = {query.Field(0).AsInteger(), query.Field(1).AsInteger(), query.Field(2).AsString(),
               query.Field(3).AsString(),  query.Field(4).AsString(),  query.Field(5).AsBoolean(),
               query.Field(6).AsBoolean(), query.Field(7).AsInteger(), query.Field(8).AsBoolean(),
               query.Field(9).AsBoolean()};
    query.Close();
    query.Parameters().clear();
    return row;
}

QList<std::pair<int, QString>> UserGroups(TLwQuery& query)
{
    query.Close();
    query.Parameters().clear();
    // Only roles that cannot log in are joined, the opposite of ReadUserRow, and rows marked Del
    // are left out.
    query.SetSql({QStringLiteral("SELECT u.UsrCode,u.UsrName FROM UsrList u"),
                  QStringLiteral("JOIN pg_roles r ON r.rolname=u.UsrName::text COLLATE \"C\" AND NOT r.rolcanlogin"),
                  QStringLiteral("WHERE COALESCE(u.IsGrp,0)<>0 AND COALESCE(u.Del,0)=0 ORDER BY u.UsrName")});
    RunQuery(&query, true);
    QList<std::pair<int, QString>> groups;
    for (query.First(); !query.Eof(); query.Next())
        groups.append({query.Field(0).AsInteger(), query.Field(1).AsString()});
    query.Close();
    return groups;
}

bool SaveUserRow(TLwQuery& query, const TUserRow& before, const TUserRow& after)
{
    PgTransaction transaction(query.Database()->Connection());
    // The lock makes a second save of the same row wait until this transaction ends, so the row
    // cannot change between the comparison below and the UPDATE. ReadUserRow takes no lock of its
    // own, hence this extra statement. A deleted row reads as UslKey 0 and so differs from before
    // too.
    query.SetSql({QStringLiteral("SELECT 1 FROM UsrList WHERE UslKey=") + SqlInt(before.UslKey)
                  + QStringLiteral(" FOR UPDATE")});
    RunQuery(&query, true);
    query.Close();
    // The row still as it was read, else another administrator's change
    // stands and nothing of this one is written.
    if (ReadUserRow(query, before.UslKey) != before)
        return false;
    query.SetSql({QStringLiteral("UPDATE UsrList SET ShrName=:shr,Comm=:comm,ManageRights=:manage,CanModify=:modify"),
                  QStringLiteral("WHERE UslKey=:key")});
    // Longer texts are cut, not refused: a short name of 10 letters, "Константин", is stored as
    // "Констант".
    query.SetParam(QStringLiteral("shr"), after.ShrName.trimmed().left(8));
    query.SetParam(QStringLiteral("comm"), after.Comm.trimmed().left(100));
    query.SetParam(QStringLiteral("manage"), after.ManageRights ? 1 : 0);
    query.SetParam(QStringLiteral("modify"), after.CanModify ? 1 : 0);
    query.SetParam(QStringLiteral("key"), before.UslKey);
    RunQuery(&query, false);
    query.Parameters().clear();
    // Membership belongs to the server role, so a row without a login is skipped. The call uses
    // the same query and comes before Commit, so the group and the row change together or not at
    // all.
    if (after.GrpCode != before.GrpCode && before.HasLogin)
        SetUserGroup(query, before.UsrCode, after.GrpCode);
    transaction.Commit();
    return true;
}
