-- The suite's users are the logins the suite made. The users' list was the
-- record of them, and administrators write it: one listed another
-- application's reader there himself, set its password through
-- LwAdmSetPassword and read that application's tables as it. A login was
-- dropped whatever gave it its rights (a role of another application), and
-- the guard of references went on any table a dependency named, of any
-- schema.
--
-- Now a login the suite made is a member of the role lw_logins, which
-- grants nothing: only the role's makers (the schema's owner, through the
-- functions here, and the server's superuser) can give it, never an
-- administrator by hand. Its password is set, it is dropped, made a user
-- of this database and put into a group only while it is such a login and
-- holds nothing beyond the suite: no attribute, nothing it owns, no grant
-- of its own but the right to connect to databases and what this database
-- grants it, no membership but the suite's roles and groups. A superuser administrator may still do it for
-- any login, as he may by hand. The reference guard goes only on the
-- schema's own tables.

DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'lw_logins') THEN
        CREATE ROLE lw_logins NOLOGIN;
    END IF;
END
$$;

-- The login holds nothing beyond the suite: no attribute, no object it
-- owns on the server, no privilege granted to it by name but the right to
-- connect to a database and what this database grants it, no membership
-- but the suite's roles and groups.
CREATE OR REPLACE FUNCTION LwIsPlainLogin(login text) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT EXISTS (
        SELECT 1 FROM pg_roles r
        WHERE r.rolname = login AND r.rolcanlogin AND r.oid >= 16384 AND NOT r.rolsuper AND NOT r.rolcreaterole
          AND NOT r.rolcreatedb AND NOT r.rolreplication AND NOT r.rolbypassrls
          AND r.rolname NOT LIKE 'pg!_%' ESCAPE '!' AND r.rolname NOT LIKE 'lw!_%' ESCAPE '!'
          AND NOT EXISTS (SELECT 1 FROM pg_shdepend s
                          WHERE s.refclassid = 'pg_authid'::regclass AND s.refobjid = r.oid
                            AND NOT (s.deptype IN ('a', 'r')
                                     AND (s.classid = 'pg_database'::regclass
                                          OR s.dbid = (SELECT d.oid FROM pg_database d
                                                       WHERE d.datname = current_database()))))
          AND NOT EXISTS (SELECT 1 FROM pg_database d WHERE d.datdba = r.oid)
          AND NOT EXISTS (SELECT 1 FROM pg_roles g
                          WHERE g.oid <> r.oid AND pg_has_role(r.oid, g.oid, 'MEMBER')
                            AND g.rolname NOT LIKE 'lw!_%' ESCAPE '!'
                            AND NOT LwIsSuiteGroup(g.rolname)))
$$;

-- A login the suite made (a direct member of lw_logins) that holds nothing
-- beyond the suite.
CREATE OR REPLACE FUNCTION LwIsSuiteMadeLogin(login text) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT LwIsPlainLogin(login)
       AND EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles s ON s.oid = m.roleid JOIN pg_roles l ON l.oid = m.member
                   WHERE s.rolname = 'lw_logins' AND l.rolname = login)
$$;

-- A login of this database's users whose password the administrator sets
-- (LwAdmSetPassword asks it).
CREATE OR REPLACE FUNCTION LwIsSuiteLogin(login text) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT LwIsSuiteMadeLogin(login)
       AND EXISTS (SELECT 1 FROM UsrList u WHERE u.UsrName::text COLLATE "C" = login AND COALESCE(u.IsGrp, 0) = 0)
$$;

-- Refuses an administrator who is no superuser a login the suite did not
-- make, or one that has come to hold more than the suite's.
CREATE OR REPLACE FUNCTION LwAdmRequireSuiteLogin(login text) RETURNS void
LANGUAGE plpgsql STABLE AS $$
BEGIN
    IF NOT COALESCE((SELECT rolsuper FROM pg_roles WHERE rolname = session_user), false)
       AND NOT LwIsSuiteMadeLogin(login) THEN
        RAISE EXCEPTION 'Имя входа "%" создано не этой системой или имеет права сверх нее: его изменяет только '
                        'суперпользователь', login
            USING ERRCODE = 'insufficient_privilege';
    END IF;
END
$$;

-- The logins an earlier version made: users of the list, members of the
-- users' role, holding nothing beyond the suite.
DO $$
DECLARE
    l record;
BEGIN
    FOR l IN SELECT DISTINCT r.rolname::text AS login
             FROM UsrList u JOIN pg_roles r ON r.rolname::text = u.UsrName::text COLLATE "C"
             WHERE COALESCE(u.IsGrp, 0) = 0 AND pg_has_role(r.oid, 'lw_users', 'MEMBER')
               AND LwIsPlainLogin(r.rolname::text)
               AND NOT pg_has_role(r.oid, 'lw_logins', 'MEMBER') LOOP
        EXECUTE format('GRANT lw_logins TO %I', l.login);
    END LOOP;
END
$$;

-- A new login ("SysLogins", "Добавить"), recorded as the suite's.
CREATE OR REPLACE FUNCTION LwAdmCreateLogin(login text, pwhash text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    PERFORM LwAdmRequire();
    PERFORM LwAdmCheckLoginName(login);
    PERFORM LwAdmCheckPassword(pwhash);
    IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = login) THEN
        RAISE EXCEPTION 'Login уже есть!' USING ERRCODE = 'duplicate_object';
    END IF;
    EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L', login, pwhash);
    EXECUTE format('GRANT lw_logins TO %I', login);
END
$$;

-- Drops a login the suite made that is a user of no database.
CREATE OR REPLACE FUNCTION LwAdmDropLogin(login text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    db text;
BEGIN
    PERFORM LwAdmRequire();
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = login AND rolcanlogin) THEN
        RAISE EXCEPTION 'Нет имени входа "%"', login;
    END IF;
    IF login = session_user OR (SELECT rolsuper FROM pg_roles WHERE rolname = login) THEN
        RAISE EXCEPTION 'Имя входа "%" удалить нельзя', login;
    END IF;
    PERFORM LwAdmRequireSuiteLogin(login);
    db := LwAdmLoginUserDb(login);
    IF db IS NOT NULL THEN
        RAISE EXCEPTION 'Есть пользователь % на базе %', login, db;
    END IF;
    EXECUTE format('DROP ROLE %I', login);
END
$$;

-- Makes a login the suite made a user of this database; false when it is
-- one already.
CREATE OR REPLACE FUNCTION LwAdmAddDbUser(login text) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    was boolean;
BEGIN
    PERFORM LwAdmRequire();
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = login AND rolcanlogin) THEN
        RAISE EXCEPTION 'Нет имени входа "%"', login;
    END IF;
    PERFORM LwAdmRequireSuiteLogin(login);
    was := LwIsDbUser(login) AND EXISTS (
        SELECT 1 FROM pg_database d, aclexplode(d.datacl) a JOIN pg_roles r ON r.oid = a.grantee
        WHERE d.datname = current_database() AND r.rolname = login AND a.privilege_type = 'CONNECT');
    EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I', current_database(), login);
    IF NOT pg_has_role(login, 'lw_users', 'MEMBER') THEN
        EXECUTE format('GRANT lw_users TO %I', login);
    END IF;
    RETURN NOT was;
END
$$;

-- Puts a user into a group of the list (or takes him out of every group
-- with grpcode 0): only a login the suite made, only groups the suite
-- made; the group's rights come with it at once.
CREATE OR REPLACE FUNCTION LwAdmSetUserGroup(usrcode int, grpcode int) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    login text;
    grp text;
    g record;
BEGIN
    PERFORM LwAdmRequire();
    SELECT u.UsrName INTO login FROM UsrList u WHERE u.UsrCode = LwAdmSetUserGroup.usrcode AND COALESCE(u.IsGrp, 0) = 0;
    IF login IS NULL OR NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = login) THEN
        RAISE EXCEPTION 'У пользователя с кодом % нет имени входа', usrcode;
    END IF;
    PERFORM LwAdmRequireSuiteLogin(login);
    IF COALESCE(grpcode, 0) <> 0 THEN
        SELECT u.UsrName INTO grp FROM UsrList u WHERE u.UsrCode = grpcode AND COALESCE(u.IsGrp, 0) <> 0;
        IF grp IS NULL OR NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = grp) THEN
            RAISE EXCEPTION 'Нет группы с кодом %', grpcode;
        END IF;
        IF NOT LwIsSuiteGroup(grp) THEN
            RAISE EXCEPTION 'Роль сервера "%" не группа пользователей: ее дает только суперпользователь', grp
                USING ERRCODE = 'insufficient_privilege';
        END IF;
    END IF;
    FOR g IN SELECT r.rolname::text AS name FROM UsrList u JOIN pg_roles r ON r.rolname::text = u.UsrName::text COLLATE "C"
             WHERE COALESCE(u.IsGrp, 0) <> 0 AND LwIsSuiteGroup(r.rolname::text) AND pg_has_role(login, r.oid, 'MEMBER')
               AND r.rolname::text IS DISTINCT FROM grp LOOP
        EXECUTE format('REVOKE %I FROM %I', g.name, login);
    END LOOP;
    IF grp IS NOT NULL AND NOT pg_has_role(login, grp, 'MEMBER') THEN
        EXECUTE format('GRANT %I TO %I', grp, login);
    END IF;
    PERFORM LwSyncRightRoles();
END
$$;

REVOKE ALL ON FUNCTION LwAdmCreateLogin(text, text), LwAdmDropLogin(text), LwAdmAddDbUser(text),
    LwAdmSetUserGroup(int, int) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION LwAdmCreateLogin(text, text), LwAdmDropLogin(text), LwAdmAddDbUser(text),
    LwAdmSetUserGroup(int, int) TO lw_admins;

-- A table of the schema itself, owned as the schema's tables are: never a
-- catalogue, another schema's table, or another application's table.
CREATE OR REPLACE FUNCTION LwDependTable(name text) RETURNS regclass
LANGUAGE sql STABLE AS $$
    SELECT c.oid::regclass FROM pg_class c, pg_class l
    WHERE c.oid = to_regclass(name) AND c.relkind IN ('r', 'p') AND l.oid = 'lwdepend'::regclass
      AND c.relnamespace = l.relnamespace AND c.relowner = l.relowner
$$;

-- Puts the guard on every table of the schema that LwDepend names as
-- referring and takes it off the schema's tables it no longer names; the
-- tables of other schemas and applications are never touched. A table the
-- schema's owner may not put a trigger on is left as it is (and said in a
-- notice): the list of dependencies is the administrator's, and its edit
-- must not fail for it.
CREATE OR REPLACE FUNCTION LwGuardReferences() RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    t record;
BEGIN
    FOR t IN SELECT c.oid::regclass AS tbl
             FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid
             WHERE g.tgname = 'lw_ref_guard' AND g.tgfoid = 'lwrefguard'::regproc
               AND LwDependTable(c.oid::regclass::text) = c.oid
               AND NOT EXISTS (SELECT 1 FROM LwDepend d WHERE LwDependTable(d.DstTbl) = c.oid) LOOP
        BEGIN
            EXECUTE format('DROP TRIGGER IF EXISTS lw_ref_guard ON %s', t.tbl);
        EXCEPTION WHEN insufficient_privilege THEN
            RAISE NOTICE 'Нет права снять защиту ссылок с таблицы %', t.tbl;
        END;
    END LOOP;
    FOR t IN SELECT DISTINCT LwDependTable(d.DstTbl) AS tbl FROM LwDepend d
             WHERE LwDependTable(d.DstTbl) IS NOT NULL LOOP
        CONTINUE WHEN EXISTS (SELECT 1 FROM pg_trigger g WHERE g.tgrelid = t.tbl AND g.tgname = 'lw_ref_guard');
        BEGIN
            EXECUTE format('CREATE TRIGGER lw_ref_guard AFTER INSERT OR UPDATE ON %s'
                           ' FOR EACH ROW EXECUTE FUNCTION LwRefGuard()', t.tbl);
        EXCEPTION WHEN insufficient_privilege THEN
            RAISE NOTICE 'Нет права поставить защиту ссылок на таблицу %', t.tbl;
        END;
    END LOOP;
END
$$;
SELECT LwGuardReferences();

-- Makes a login a user of the suite: a login it creates is recorded as
-- the suite's; one the server had already stays another's.
CREATE OR REPLACE FUNCTION LwAddUser(login text, display_name text) RETURNS int
LANGUAGE plpgsql AS $$
DECLARE
    code int;
BEGIN
    IF login IS NULL OR btrim(login) = '' THEN
        RAISE EXCEPTION 'Не задано имя пользователя';
    END IF;
    IF length(login) > 30 THEN
        RAISE EXCEPTION 'Имя пользователя длиннее 30 знаков: %', login;
    END IF;
    -- The users' list compares names without case, the server's logins
    -- do not: a second login whose name differs only in case would take
    -- the first one's code, branch and places.
    IF EXISTS (SELECT 1 FROM UsrList u WHERE u.UsrName = login::varchar AND u.UsrName::text COLLATE "C" <> login) THEN
        RAISE EXCEPTION 'Имя "%" отличается от имени пользователя "%" только регистром букв', login,
            (SELECT u.UsrName FROM UsrList u WHERE u.UsrName = login::varchar AND u.UsrName::text COLLATE "C" <> login
             ORDER BY u.UsrCode LIMIT 1)
            USING ERRCODE = 'unique_violation';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = login) THEN
        EXECUTE format('CREATE ROLE %I LOGIN', login);
        EXECUTE format('GRANT lw_logins TO %I', login);
    END IF;
    EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I', current_database(), login);
    EXECUTE format('GRANT lw_users TO %I', login);
    -- Two administrators adding users at once must not take one code twice.
    LOCK TABLE UsrList IN SHARE ROW EXCLUSIVE MODE;
    UPDATE UsrList SET Del = 0, Comm = left(display_name, 100)
        WHERE UsrName = login::varchar AND COALESCE(IsGrp, 0) = 0
        RETURNING UsrCode INTO code;
    IF code IS NULL THEN
        INSERT INTO UsrList (UsrCode, UsrName, ShrName, IsGrp, Del, Comm)
            VALUES ((SELECT COALESCE(MAX(UsrCode), 0) + 1 FROM UsrList), login, left(login, 8), 0, 0,
                    left(display_name, 100))
            RETURNING UsrCode INTO code;
    END IF;
    RETURN code;
END
$$;
REVOKE ALL ON FUNCTION LwAddUser(text, text) FROM PUBLIC;
