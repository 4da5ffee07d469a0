-- The schema's objects belonged to whoever made the database, and the
-- documents had the superuser give that owner the right to make roles. A
-- copy an administrator restored became his own: the functions that guard
-- the calculation and the rights ran as him, the stamps' triggers fired on
-- the calculation's writes, he could make no login there, and on this
-- server a login that may make roles may make itself a member of the
-- server's program runner.
--
-- Now the role lw_owner, which holds no login, owns every object of the
-- schema and the database itself, whoever applies a file or restores a
-- copy; logins and groups are made, passwords set and sessions ended only
-- by the role maker's functions (schema lw_roles, which the superuser puts
-- in the suite's template database once per server and into a database
-- made before it). An administrator's upgrade of a database that lacks
-- them stops here and names what the superuser runs.

DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'lw_owner' AND NOT rolcanlogin AND NOT rolsuper
                   AND NOT rolcreaterole)
       OR NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'lw_rolemaker' AND NOT rolcanlogin AND rolcreaterole)
       OR NOT EXISTS (SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
                      JOIN pg_roles o ON o.oid = p.proowner
                      WHERE n.nspname = 'lw_roles' AND p.proname = 'create_login' AND o.rolname = 'lw_rolemaker') THEN
        RAISE EXCEPTION 'База % ждет суперпользователя сервера: нет ролей lw_owner и lw_rolemaker или функций схемы '
                        'lw_roles. Суперпользователь один раз открывает эту базу программой под своим именем '
                        '(или выполняет schema/server/roles.sql и, в этой базе, schema/server/rolemaker.sql), '
                        'после чего обновление проходит.', current_database()
            USING ERRCODE = 'insufficient_privilege';
    END IF;
END
$$;

-- Gives lw_owner every object of the schema another role owns (the
-- calculation's writing functions aside, which run as their own role).
-- Run after each file of the schema: what its applier made is the
-- owner's. A table takes its indexes and sequences with it.
CREATE OR REPLACE FUNCTION LwOwnSchemaObjects() RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    o record;
BEGIN
    FOR o IN SELECT format('ALTER %s %s OWNER TO lw_owner',
                           CASE c.relkind WHEN 'v' THEN 'VIEW' WHEN 'm' THEN 'MATERIALIZED VIEW'
                                          WHEN 'S' THEN 'SEQUENCE' WHEN 'f' THEN 'FOREIGN TABLE' ELSE 'TABLE' END,
                           c.oid::regclass) AS sql
             FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
             WHERE n.nspname = 'public' AND c.relkind IN ('r', 'p', 'v', 'm', 'S', 'f')
               AND c.relowner NOT IN ('lw_owner'::regrole, 'lw_zp_calcwriter'::regrole)
               AND NOT EXISTS (SELECT 1 FROM pg_depend d
                               WHERE d.classid = 'pg_class'::regclass AND d.objid = c.oid
                                 AND d.refclassid = 'pg_class'::regclass AND d.deptype IN ('a', 'i'))
             UNION ALL
             SELECT format('ALTER %s %s OWNER TO lw_owner', CASE p.prokind WHEN 'a' THEN 'AGGREGATE' ELSE 'ROUTINE' END,
                           p.oid::regprocedure)
             FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
             WHERE n.nspname = 'public'
               AND pg_get_userbyid(p.proowner) NOT IN ('lw_owner', 'lw_zp_calcwriter', 'lw_docsight')
             UNION ALL
             SELECT format('ALTER %s %s OWNER TO lw_owner', CASE t.typtype WHEN 'd' THEN 'DOMAIN' ELSE 'TYPE' END,
                           t.oid::regtype)
             FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace
             WHERE n.nspname = 'public' AND t.typowner <> 'lw_owner'::regrole AND t.typtype IN ('c', 'd', 'e', 'r')
               AND (t.typrelid = 0 OR (SELECT c.relkind FROM pg_class c WHERE c.oid = t.typrelid) = 'c')
             UNION ALL
             SELECT format('ALTER COLLATION %s OWNER TO lw_owner', quote_ident(l.collname))
             FROM pg_collation l JOIN pg_namespace n ON n.oid = l.collnamespace
             WHERE n.nspname = 'public' AND l.collowner <> 'lw_owner'::regrole
             UNION ALL
             SELECT 'ALTER SCHEMA public OWNER TO lw_owner'
             FROM pg_namespace n
             WHERE n.nspname = 'public' AND n.nspowner NOT IN ('lw_owner'::regrole, 'pg_database_owner'::regrole)
    LOOP
        EXECUTE o.sql;
    END LOOP;
END
$$;
REVOKE ALL ON FUNCTION LwOwnSchemaObjects() FROM PUBLIC;

DO $$
DECLARE
    g record;
BEGIN
    PERFORM LwOwnSchemaObjects();
    IF (SELECT datdba FROM pg_database WHERE datname = current_database()) <> 'lw_owner'::regrole THEN
        EXECUTE format('ALTER DATABASE %I OWNER TO lw_owner', current_database());
    END IF;
    -- The groups an earlier version made are granted by the owner, as those
    -- made from now on.
    FOR g IN SELECT r.rolname::text AS grp FROM LwGroupRoles x JOIN pg_roles r ON r.rolname = x.RoleName
             WHERE NOT EXISTS (SELECT 1 FROM pg_auth_members m
                               WHERE m.roleid = r.oid AND m.member = 'lw_owner'::regrole AND m.admin_option) LOOP
        EXECUTE format('GRANT %I TO lw_owner WITH ADMIN OPTION', g.grp);
    END LOOP;
EXCEPTION WHEN insufficient_privilege THEN
    RAISE EXCEPTION 'База % ждет суперпользователя сервера: ее объекты или группы пользователей принадлежат другой '
                    'роли (%). Суперпользователь один раз открывает эту базу программой под своим именем, после '
                    'чего объекты и база принадлежат роли lw_owner.', current_database(), SQLERRM
        USING ERRCODE = 'insufficient_privilege';
END
$$;

-- The administrators read what the owner makes, as they read the rest.
ALTER DEFAULT PRIVILEGES FOR ROLE lw_owner IN SCHEMA public GRANT SELECT ON TABLES TO lw_admins;
ALTER DEFAULT PRIVILEGES FOR ROLE lw_owner IN SCHEMA public GRANT SELECT ON SEQUENCES TO lw_admins;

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
    PERFORM lw_roles.create_login(login, pwhash);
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
    PERFORM lw_roles.drop_login(login);
END
$$;

-- A login's new password: only a login of this database's users that the
-- suite made.
CREATE OR REPLACE FUNCTION LwAdmSetPassword(login text, pwhash text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    PERFORM LwAdmRequire();
    PERFORM LwAdmCheckPassword(pwhash);
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = login AND rolcanlogin) THEN
        RAISE EXCEPTION 'Нет имени входа "%"', login;
    END IF;
    IF NOT LwIsSuiteLogin(login) THEN
        RAISE EXCEPTION 'Имя входа "%" не пользователь этой базы или имеет права сверх ее: пароль ему меняет '
                        'только суперпользователь', login
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    PERFORM lw_roles.set_password(login, pwhash);
END
$$;

-- A group of users: a role made for it by the role maker, its record, and
-- its row (code from 21384). A role of that name that the suite did not
-- make is not taken over. Answers the code.
CREATE OR REPLACE FUNCTION LwAdmCreateGroup(grpname text, shortname text) RETURNS int
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    code int;
BEGIN
    PERFORM LwAdmRequire();
    PERFORM LwAdmCheckLoginName(grpname);
    PERFORM LwAdmLockUsers();
    IF EXISTS (SELECT 1 FROM UsrList WHERE UsrName = grpname::varchar) THEN
        RAISE EXCEPTION 'Группа уже есть!' USING ERRCODE = 'unique_violation';
    END IF;
    IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = grpname) THEN
        IF NOT LwIsSuiteGroup(grpname) THEN
            RAISE EXCEPTION 'Роль сервера "%" уже есть и группой пользователей не станет', grpname
                USING ERRCODE = 'duplicate_object';
        END IF;
    ELSE
        PERFORM lw_roles.create_group(grpname);
        INSERT INTO LwGroupRoles (RoleName) VALUES (grpname) ON CONFLICT DO NOTHING;
    END IF;
    code := LwAdmNewUserCode(true);
    INSERT INTO UsrList (UsrCode, UsrName, ShrName, IsGrp, Del, Comm, path)
        VALUES (code, grpname, left(COALESCE(NULLIF(shortname, ''), grpname), 8), 1, 0, grpname, '\');
    RETURN code;
END
$$;

-- Ends a session of a login taken away from this database.
CREATE OR REPLACE FUNCTION LwAdmTerminate(pid int, login text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    PERFORM lw_roles.end_session(pid);
EXCEPTION WHEN insufficient_privilege THEN
    RAISE EXCEPTION 'Сеансы пользователя "%" не завершены: %', login, SQLERRM USING ERRCODE = 'insufficient_privilege';
END
$$;

-- Ends a client connection (the administrators' list of connections).
CREATE OR REPLACE FUNCTION LwEndConnection(p_pid int)
RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    IF NOT LwIsAdmin() THEN
        RAISE EXCEPTION 'Завершать соединения может только администратор' USING ERRCODE = 'LW900';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_stat_get_activity(p_pid) a WHERE a.backend_type = 'client backend') THEN
        RAISE EXCEPTION 'Соединение % не найдено', p_pid USING ERRCODE = 'LW901';
    END IF;
    RETURN lw_roles.end_session(p_pid);
END
$$;

-- Ends the server process of a listener whose program is lost; only the
-- listener's own user or an administrator may. False when the wait is gone.
CREATE OR REPLACE FUNCTION LwEndListenerSession(p_id text) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    -- every user may call: only the listener's own user or an administrator ends a session (asked below).
DECLARE
    w LwMessageWait%ROWTYPE;
BEGIN
    SELECT * INTO w FROM LwMessageWait WHERE ID = LwMesWaitId(p_id);
    IF NOT FOUND THEN
        RETURN false;
    END IF;
    IF NOT LwMesIsAdmin() AND w.UserID IS DISTINCT FROM LwMesUsrCode() THEN
        RAISE EXCEPTION 'Нет прав на завершение чужого сеанса' USING ERRCODE = 'insufficient_privilege';
    END IF;
    IF EXISTS (SELECT 1 FROM LwLiveProcesses() a WHERE a.pid = w.SPID AND a.backend_start = w.BackendStart) THEN
        PERFORM lw_roles.end_session(w.SPID);
    END IF;
    DELETE FROM LwMessageWait WHERE ID = w.ID;
    RETURN true;
END
$$;

-- Makes a login a user of the suite: a login it creates (through the role
-- maker) is recorded as the suite's; one the server had already stays
-- another's.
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
        PERFORM lw_roles.create_login(login, NULL);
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

-- A table of the schema itself, owned as the schema's tables are, found by
-- the catalogue alone: the owner need not reach another schema (nor may)
-- to learn that a name is not one of its own tables.
CREATE OR REPLACE FUNCTION LwDependTable(name text) RETURNS regclass
LANGUAGE plpgsql STABLE AS $$
DECLARE
    parts text[];
    found regclass;
BEGIN
    BEGIN
        parts := parse_ident(name);
    EXCEPTION WHEN invalid_parameter_value OR syntax_error THEN
        RETURN NULL;
    END;
    SELECT c.oid::regclass INTO found
    FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace, pg_class l
    WHERE l.oid = 'lwdepend'::regclass AND c.relnamespace = l.relnamespace AND c.relowner = l.relowner
      AND c.relkind IN ('r', 'p')
      AND (parts COLLATE "C" = ARRAY[c.relname::text] OR parts COLLATE "C" = ARRAY[n.nspname::text, c.relname::text]);
    RETURN found;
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
    -- The server grants nothing, with a mere warning, on a database that
    -- is not the owner's.
    IF NOT EXISTS (SELECT 1 FROM pg_database d, aclexplode(d.datacl) a
                   WHERE d.datname = current_database() AND a.privilege_type = 'CONNECT'
                     AND a.grantee = (SELECT oid FROM pg_roles WHERE rolname = login)) THEN
        RAISE EXCEPTION 'База % принадлежит не роли lw_owner: пользователем ее имя входа "%" не стало. '
                        'Суперпользователь передает базу командой ALTER DATABASE % OWNER TO lw_owner;',
                        current_database(), login, quote_ident(current_database())
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    IF NOT pg_has_role(login, 'lw_users', 'MEMBER') THEN
        EXECUTE format('GRANT lw_users TO %I', login);
    END IF;
    RETURN NOT was;
END
$$;
