/*
 * Prepares a session once its connection is open, with DoConnect running the steps. A first
 * connect reads facts about the server and schema, registers the session, resolves the login to a
 * user and group, loads the rights and binds the ini data. A reconnect renews only what belongs to
 * the server process and keeps the identity. The steps share one query object and hand their
 * results on in members, so order matters: the flags from ReadSessionFacts decide which tables and
 * columns the later statements may name.
 */
#include "libmain/db/lwdatabase.h"

#include "libmain/db/equeryexception.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "platform/variant.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>

namespace {

constexpr unsigned kUuidColumnOid = 2950;

// Reads the single row of the open query into the facts.
void ReadFacts(const TLwQuery& q, TDbFacts& facts)
{
    for (int i = 0; i < q.FieldCount(); ++i)
        facts.insert(q.FieldName(i), q.Field(i).AsString());
}

bool FactOn(const TDbFacts& facts, const char* name)
{
    // Only the text "1" is on; "0" and an empty text are off.
    return facts.value(QString::fromLatin1(name)) == QLatin1String("1");
}

} // namespace

TLwDatabase::TLwDatabase()
{
    ProgramVersion = QCoreApplication::applicationVersion();
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    // If the program file is not found, ProgramDate keeps its initial value; RegisterSession sends
    // a zero date as null.
    if (exe.exists())
        ProgramDate = TDateTime::FromQDateTime(exe.lastModified());
}

TLwDatabase::~TLwDatabase()
{
    // The data is released only through the callback supplied for it; without one it is left
    // alone.
    if (IniData && FreeIniData)
        FreeIniData(IniData);
}

// Wipes what an earlier login left, since ResolveUser fills several of these members only when it
// finds a row. UsrExist is not reset here, because ReadSessionFacts takes its present value into
// account.
void TLwDatabase::ClearIdentity()
{
    IsAdmin = false;
    SqlUserName.clear();
    SqlUserId = 0;
    UsrCode = 0;
    ShrName.clear();
    UsrComm.clear();
    GId = 0;
    GName.clear();
    IsGrp = false;
    GrpCode = 0;
    GrpName.clear();
    RightsExist = EmpExist = SessionsExist = EmpCodeExist = EmpCodeIsGuid = ShrNameExist = IsGrpExist = CommExist =
        false;
    EmpCode = QVariant();
    Spid = 0;
    LoginTime = TDateTime();
}

void TLwDatabase::DoConnect()
{
    if (Reconnecting) {
        // A new server process took over the lost one: it is registered
        // again so that session lists keep showing this program.
        RunSessionPrologue();
        // With Reconnecting set, this reads only the process id and login time, and it does not
        // run the prologue, which is why the prologue is called just above.
        ReadSessionFacts();
        RegisterSession();
        return;
    }
    ClearIdentity();
    // This must precede the other steps: RegisterSession needs SessionsExist, ProbeEmpCodeType
    // needs EmpCodeExist, and ResolveUser builds its SQL from the remaining flags.
    ReadSessionFacts();
    RegisterSession();
    ProbeEmpCodeType();
    ResolveUser();
    // ResolveUser leaves UsrCode at 0 when the user list has no live row for the login. Without a
    // user list it stores the role's oid there, so the login is not refused.
    if (UsrCode == 0 && ErrOnNoUsr) {
        const QString user = GetSqlUserName();
        Close();
        throw EQueryException(QStringLiteral("Пользователь %1 не зарегистрирован").arg(user), 0, DatabaseName());
    }
    if (WithRights() && RightsExist) {
        // A connection whose rights could not be loaded must not stay open; the original exception
        // is passed on unchanged.
        try {
            LoadRights();
        } catch (...) {
            Close();
            throw;
        }
    }
    // Last, so that the binder finds the facts, the user and the rights in place. It is not called
    // on a reconnect.
    if (IniDataBinder)
        IniDataBinder(*this);
}

void TLwDatabase::ReadSessionFacts()
{
    TLwQuery& q = Query();
    if (!Reconnecting)
        RunSessionPrologue();
    // The activity list's own function, not its view: planning the view (its
    // joins, its thirty-odd columns checked one by one) triples what this
    // first statement of a session costs the server.
    RunQueryLines(&q, true,
                  {QStringLiteral("SELECT pid AS spid, backend_start::timestamp AS login_time"),
                   QStringLiteral("FROM pg_stat_get_activity(pg_backend_pid())")});
    Spid = q.FieldByName(QStringLiteral("spid")).AsInteger();
    LoginTime = q.FieldByName(QStringLiteral("login_time")).AsDateTime();
    q.Close();
    if (Reconnecting)
        return;

    const QString host = Params().value(QStringLiteral("host"));
    // The statement has to work on any schema. For a missing table to_regclass answers null
    // instead of failing; the column subquery then matches no rows, bool_or gives null and
    // COALESCE turns that into false. The casts to int make each flag arrive as "1" or "0", the
    // form FactOn reads.
    q.SetSql({QStringLiteral("SELECT"),
              QStringLiteral("  r.oid::int AS \"USER_ID\", r.rolname::text AS \"USER_NAME\","),
              QStringLiteral("  COALESCE(:ServerHost, host(inet_server_addr()), 'local') AS \"ServerName\","),
              QStringLiteral("  current_database() AS \"db_name\","),
              QStringLiteral("  (to_regclass('usrlist') IS NOT NULL)::int AS \"UsrExist\","),
              QStringLiteral("  (to_regclass('defrights') IS NOT NULL AND to_regclass('usrrights') IS NOT NULL)::int"
                             " AS \"RightsExist\","),
              QStringLiteral("  (to_regclass('employee') IS NOT NULL)::int AS \"EmpExist\","),
              QStringLiteral("  (to_regclass('lwprocinfo') IS NOT NULL)::int AS \"SessionsExist\","),
              QStringLiteral("  c.empcode AS \"EmpCodeExist\", c.shrname AS \"ShrNameExist\","),
              QStringLiteral("  c.isgrp AS \"IsGrpExist\", c.comm AS \"CommExist\","),
              QStringLiteral("  version() AS \"Version\""),
              QStringLiteral("FROM pg_roles r, ("),
              QStringLiteral("  SELECT"),
              QStringLiteral("    COALESCE(bool_or(attname = 'empcode'), false)::int AS empcode,"),
              QStringLiteral("    COALESCE(bool_or(attname = 'shrname'), false)::int AS shrname,"),
              QStringLiteral("    COALESCE(bool_or(attname = 'isgrp'), false)::int AS isgrp,"),
              QStringLiteral("    COALESCE(bool_or(attname = 'comm'), false)::int AS comm"),
              QStringLiteral("  FROM pg_attribute"),
              QStringLiteral("  WHERE attrelid = to_regclass('usrlist') AND attnum > 0 AND NOT attisdropped) c"),
              QStringLiteral("WHERE r.rolname = current_user")});
    // A socket folder is no server name; the server's address or "local" is.
    q.SetParam(QStringLiteral("ServerHost"), host.isEmpty() || host.startsWith(u'/') ? VarNull() : QVariant(host));
    RunQuery(&q, true);
    TDbFacts facts;
    ReadFacts(q, facts);
    q.Close();
    // The query object is shared, so the parameter is removed before the hook and the later
    // statements use it.
    q.Parameters().clear();
    // The hook runs before the facts are copied into the members, and it receives the query
    // closed.
    if (OnSessionFacts)
        OnSessionFacts(*this, q, facts);
    SqlUserId = facts.value(QStringLiteral("USER_ID")).toInt();
    SqlUserName = facts.value(QStringLiteral("USER_NAME"));
    DbName = facts.value(QStringLiteral("db_name"));
    ServerName = facts.value(QStringLiteral("ServerName"));
    ServerVersionText = facts.value(QStringLiteral("Version"));
    // A UsrExist that was already false stays false, even if the table exists; the fact can only
    // switch it off.
    if (UsrExist)
        UsrExist = FactOn(facts, "UsrExist");
    RightsExist = FactOn(facts, "RightsExist");
    EmpExist = FactOn(facts, "EmpExist");
    SessionsExist = FactOn(facts, "SessionsExist");
    EmpCodeExist = FactOn(facts, "EmpCodeExist");
    ShrNameExist = FactOn(facts, "ShrNameExist");
    IsGrpExist = FactOn(facts, "IsGrpExist");
    CommExist = FactOn(facts, "CommExist");
}

void TLwDatabase::RegisterSession()
{
    // A database without the suite's schema (before its first upgrade) has
    // no session list to join.
    if (!SessionsExist)
        return;
    TLwQuery& q = Query();
    q.SetSql({QStringLiteral("SELECT LwRegisterSession(:VerName, :ProgDate, :HostName)")});
    // The version is cut to 32 characters and the host name below to 128.
    q.SetParam(QStringLiteral("VerName"), ProgramVersion.left(32));
    q.SetParam(QStringLiteral("ProgDate"), ProgramDate.Value() == 0 ? VarNull() : QVariant::fromValue(ProgramDate));
    q.SetParam(QStringLiteral("HostName"), QSysInfo::machineHostName().left(128));
    RunQuery(&q, false);
    q.Parameters().clear();
}

void TLwDatabase::ProbeEmpCodeType()
{
    EmpCodeIsGuid = false;
    if (!EmpCodeExist)
        return;
    TLwQuery& q = Query();
    RunQueryLines(&q, true, {QStringLiteral("SELECT EmpCode FROM UsrList LIMIT 1")});
    // The type comes from the description of the result column, not from a value, so the test also
    // works when UsrList is empty.
    EmpCodeIsGuid = q.Result().ColumnTypeOid(0) == kUuidColumnOid;
    q.Close();
}

void TLwDatabase::ResolveUser()
{
    TLwQuery& q = Query();
    // Superusers and members of lw_admins are administrators. Looking the role up through EXISTS
    // gives false on a server without lw_admins, where pg_has_role with the role's name would
    // raise an error.
    RunQueryLines(&q, true,
                  {QStringLiteral("SELECT r.oid::int AS uid, r.rolname::text AS uname,"),
                   QStringLiteral("  (r.rolsuper OR EXISTS (SELECT 1 FROM pg_roles a"),
                   QStringLiteral("    WHERE a.rolname = 'lw_admins' AND pg_has_role(r.oid, a.oid, 'MEMBER')))::int"
                                  " AS \"IsAdmin\""),
                   QStringLiteral("FROM pg_roles r WHERE r.rolname = current_user")});
    const int uid = q.FieldByName(QStringLiteral("uid")).AsInteger();
    const QString uname = q.FieldByName(QStringLiteral("uname")).AsString();
    IsAdmin = q.FieldByName(QStringLiteral("IsAdmin")).AsInteger() != 0;
    q.Close();

    // The login's group is a role it is a member of; a role that UsrList
    // lists as a group wins. Server roles (the suite's own lw_*: the
    // administrators, the users, the rights' roles; pg_*) are no group.
    QStringList groupSql{QStringLiteral("SELECT g.oid::int AS gid, g.rolname::text AS gname"),
                         QStringLiteral("FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid"),
                         QStringLiteral("WHERE m.member = :uid AND g.rolname NOT LIKE 'lw!_%' ESCAPE '!'"),
                         QStringLiteral("  AND g.rolname NOT LIKE 'pg!_%' ESCAPE '!'")};
    // True sorts first under DESC, so a role listed in UsrList comes before the others, and the
    // name settles ties. For a member of "alpha" and "sales" with only "sales" listed, "sales" is
    // taken. Without an IsGrp column, any undeleted row of that name counts as listed.
    if (UsrExist)
        groupSql << QStringLiteral("ORDER BY EXISTS (SELECT 1 FROM UsrList u")
                 << QStringLiteral("  WHERE u.UsrName = g.rolname::text COLLATE ci AND COALESCE(u.Del,0)=0")
                 << (IsGrpExist ? QStringLiteral("  AND COALESCE(u.IsGrp,0)<>0) DESC, g.rolname")
                                : QStringLiteral("  ) DESC, g.rolname"));
    else
        groupSql << QStringLiteral("ORDER BY g.rolname");
    groupSql << QStringLiteral("LIMIT 1");
    q.SetSql(groupSql);
    q.SetParam(QStringLiteral("uid"), uid);
    RunQuery(&q, true);
    q.Parameters().clear();
    // These stay 0 and empty when the login belongs to no eligible role.
    int gid = 0;
    QString gname;
    if (!q.IsEmpty()) {
        gid = q.FieldByName(QStringLiteral("gid")).AsInteger();
        gname = q.FieldByName(QStringLiteral("gname")).AsString();
    }
    q.Close();

    QString usrName;
    QString empText;
    if (UsrExist) {
        // Optional columns are named only when they were found, as a missing one would make the
        // whole statement fail. The reads below test the same flags.
        QStringList sql{QStringLiteral("SELECT UsrCode, UsrName")};
        if (ShrNameExist)
            sql << QStringLiteral(",ShrName");
        if (IsGrpExist)
            sql << QStringLiteral(",IsGrp");
        if (CommExist)
            sql << QStringLiteral(",Comm");
        if (EmpCodeExist)
            sql << QStringLiteral(",EmpCode");
        // Deleted rows are skipped, and among several rows of one name the lowest UsrCode wins.
        sql << QStringLiteral("FROM UsrList") << QStringLiteral("WHERE UsrName = :uname")
            << QStringLiteral("AND COALESCE(Del,0)=0") << QStringLiteral("ORDER BY UsrCode LIMIT 1");
        q.SetSql(sql);
        q.SetParam(QStringLiteral("uname"), uname);
        RunQuery(&q, true);
        q.Parameters().clear();
        const bool found = !q.IsEmpty();
        if (found) {
            UsrCode = q.FieldByName(QStringLiteral("UsrCode")).AsInteger();
            usrName = q.FieldByName(QStringLiteral("UsrName")).AsString();
            if (ShrNameExist)
                ShrName = q.FieldByName(QStringLiteral("ShrName")).AsString();
            if (IsGrpExist)
                IsGrp = q.FieldByName(QStringLiteral("IsGrp")).AsInteger() != 0;
            if (CommExist)
                UsrComm = q.FieldByName(QStringLiteral("Comm")).AsString();
            if (EmpCodeExist)
                empText = q.FieldByName(QStringLiteral("EmpCode")).AsString();
        }
        q.Close();
        // For an unlisted login the group members keep their cleared values, although a group role
        // may have been found.
        if (found) {
            GId = gid;
            GName = gname;
            // A login that is itself a group gets no group of its own. Here a deleted row is
            // acceptable but sorts last: with code 3 deleted and code 8 live, 8 is taken; with
            // only code 3 present, 3 is.
            if (!IsGrp && !gname.isEmpty()) {
                q.SetSql({QStringLiteral("SELECT UsrCode, UsrName FROM UsrList WHERE UsrName = :gname"),
                          QStringLiteral("ORDER BY COALESCE(Del,0), UsrCode LIMIT 1")});
                q.SetParam(QStringLiteral("gname"), gname);
                RunQuery(&q, true);
                q.Parameters().clear();
                if (!q.IsEmpty()) {
                    GrpCode = q.FieldByName(QStringLiteral("UsrCode")).AsInteger();
                    GrpName = q.FieldByName(QStringLiteral("UsrName")).AsString();
                }
                q.Close();
            }
        }
    } else {
        // Without a user list the server roles stand in: the role oids serve as user and group
        // codes, and the role names as their names.
        GId = gid;
        GName = gname;
        UsrCode = uid;
        usrName = uname;
        ShrName = uname;
        GrpCode = gid;
        GrpName = gname;
    }
    if (ShrName.isEmpty())
        ShrName = usrName;
    // A blank uuid code leaves EmpCode as the invalid QVariant set by ClearIdentity. In the other
    // branch it always becomes an integer: "57" gives 57, while an empty text or "12a" gives 0.
    if (EmpCodeIsGuid) {
        if (!empText.trimmed().isEmpty())
            EmpCode = empText;
    } else {
        bool ok = false;
        int code = empText.toInt(&ok);
        EmpCode = ok ? code : 0;
    }

    // The group comes from the members rather than the local gid and gname, so an unlisted login
    // reports group 0 with an empty name.
    TDbFacts facts{{QStringLiteral("uid"), QString::number(uid)},
                   {QStringLiteral("uname"), uname},
                   {QStringLiteral("gid"), QString::number(GId)},
                   {QStringLiteral("gname"), GName},
                   {QStringLiteral("IsGrp"), IsGrp ? QStringLiteral("1") : QStringLiteral("0")},
                   {QStringLiteral("UsrCode"), QString::number(UsrCode)},
                   {QStringLiteral("GrpCode"), QString::number(GrpCode)},
                   {QStringLiteral("UsrName"), usrName},
                   {QStringLiteral("GrpName"), GrpName},
                   {QStringLiteral("ShrName"), ShrName},
                   {QStringLiteral("IsAdmin"), IsAdmin ? QStringLiteral("1") : QStringLiteral("0")},
                   {QStringLiteral("EmpCode"), EmpCode.toString()},
                   {QStringLiteral("UsrComm"), UsrComm}};
    // Unlike OnSessionFacts, this hook runs after the members are set, and nothing is read back
    // from the facts here.
    if (OnUserFacts)
        OnUserFacts(*this, q, facts);
}

void TLwDatabase::LoadRights()
{
    // Without a rights object or a Load hook nothing is loaded, and this is not treated as an
    // error.
    if (Rights && RightsHooks.Load)
        RightsHooks.Load(*Rights, *this);
}
