-- The role maker's functions of one database, run by the server's superuser
-- in the suite's template database (lw_base), which new and restored
-- databases are made from, and in a database made before it. They belong
-- to lw_rolemaker, in a schema of its own that no login may change, and
-- only the schema's owner (lw_owner, whose functions check the caller's
-- rights in the database) runs them. Each checks on the server's catalogue
-- alone, which no administrator writes: the caller's login is an
-- administrator, and the login or group it acts on is one the suite made
-- that holds nothing beyond the suite.

CREATE SCHEMA IF NOT EXISTS lw_roles AUTHORIZATION lw_rolemaker;
ALTER SCHEMA lw_roles OWNER TO lw_rolemaker;
REVOKE ALL ON SCHEMA lw_roles FROM PUBLIC;
GRANT USAGE ON SCHEMA lw_roles TO lw_owner;

SET ROLE lw_rolemaker;

-- Refuses a caller whose login is neither the superuser nor an administrator.
CREATE OR REPLACE FUNCTION lw_roles.require_admin() RETURNS void
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles r WHERE r.rolname = session_user
                   AND (r.rolsuper OR pg_has_role(r.oid, 'lw_admins', 'MEMBER'))) THEN
        RAISE EXCEPTION 'Имена входа и группы создает только администратор' USING ERRCODE = 'insufficient_privilege';
    END IF;
END
$$;

-- A name the suite may give a new login or group.
CREATE OR REPLACE FUNCTION lw_roles.require_free_name(name text) RETURNS void
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF name IS NULL OR btrim(name) = '' OR length(name) > 63 OR name LIKE 'pg!_%' ESCAPE '!'
       OR name LIKE 'lw!_%' ESCAPE '!' THEN
        RAISE EXCEPTION 'Имя "%" не может получить роль сервера', name USING ERRCODE = 'invalid_name';
    END IF;
    IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = name) THEN
        RAISE EXCEPTION 'Роль сервера "%" уже есть', name USING ERRCODE = 'duplicate_object';
    END IF;
END
$$;

-- A plain role: no attribute, not one of the server's or the suite's own.
CREATE OR REPLACE FUNCTION lw_roles.is_plain(r pg_roles) RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
    SELECT r.oid >= 16384 AND NOT r.rolsuper AND NOT r.rolcreaterole AND NOT r.rolcreatedb AND NOT r.rolreplication
       AND NOT r.rolbypassrls AND r.rolname NOT LIKE 'pg!_%' ESCAPE '!' AND r.rolname NOT LIKE 'lw!_%' ESCAPE '!'
$$;

-- A group the suite made: a plain role without login, member of no role,
-- that the schema's owner holds with its admin option (given only here).
CREATE OR REPLACE FUNCTION lw_roles.is_suite_group(grp oid) RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
    SELECT EXISTS (
        SELECT 1 FROM pg_roles r
        WHERE r.oid = grp AND NOT r.rolcanlogin AND lw_roles.is_plain(r)
          AND NOT EXISTS (SELECT 1 FROM pg_auth_members m WHERE m.member = r.oid)
          AND EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles o ON o.oid = m.member
                      WHERE m.roleid = r.oid AND o.rolname = 'lw_owner' AND m.admin_option))
$$;

-- A login the suite made (a direct member of lw_logins) holding nothing
-- beyond the suite: no attribute, nothing it owns on the server, no
-- privilege granted to it by name but the right to connect to a database
-- and what this database grants it, no membership but the suite's roles and
-- groups.
CREATE OR REPLACE FUNCTION lw_roles.is_suite_login(login text) RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
    SELECT EXISTS (
        SELECT 1 FROM pg_roles r
        WHERE r.rolname = login AND r.rolcanlogin AND lw_roles.is_plain(r)
          AND EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles s ON s.oid = m.roleid
                      WHERE m.member = r.oid AND s.rolname = 'lw_logins')
          AND NOT EXISTS (SELECT 1 FROM pg_shdepend s
                          WHERE s.refclassid = 'pg_authid'::regclass AND s.refobjid = r.oid
                            AND NOT (s.deptype IN ('a', 'r')
                                     AND (s.classid = 'pg_database'::regclass
                                          OR s.dbid = (SELECT d.oid FROM pg_database d
                                                       WHERE d.datname = current_database()))))
          AND NOT EXISTS (SELECT 1 FROM pg_database d WHERE d.datdba = r.oid)
          AND NOT EXISTS (SELECT 1 FROM pg_roles g
                          WHERE g.oid <> r.oid AND pg_has_role(r.oid, g.oid, 'MEMBER')
                            AND g.rolname NOT LIKE 'lw!_%' ESCAPE '!' AND NOT lw_roles.is_suite_group(g.oid)))
$$;

-- Refuses a login the suite did not make, or one that holds more than the
-- suite gives, unless the caller is the superuser.
CREATE OR REPLACE FUNCTION lw_roles.require_suite_login(login text) RETURNS void
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = session_user AND rolsuper)
       AND NOT lw_roles.is_suite_login(login) THEN
        RAISE EXCEPTION 'Имя входа "%" создано не этой системой или имеет права сверх нее: его изменяет только '
                        'суперпользователь', login
            USING ERRCODE = 'insufficient_privilege';
    END IF;
END
$$;

-- A new login of the suite, with its password when one is given.
CREATE OR REPLACE FUNCTION lw_roles.create_login(login text, pwhash text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    PERFORM lw_roles.require_admin();
    PERFORM lw_roles.require_free_name(login);
    IF pwhash IS NULL THEN
        EXECUTE format('CREATE ROLE %I LOGIN', login);
    ELSE
        EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L', login, pwhash);
    END IF;
    EXECUTE format('GRANT lw_logins TO %I', login);
END
$$;

CREATE OR REPLACE FUNCTION lw_roles.set_password(login text, pwhash text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    PERFORM lw_roles.require_admin();
    PERFORM lw_roles.require_suite_login(login);
    EXECUTE format('ALTER ROLE %I PASSWORD %L', login, pwhash);
END
$$;

CREATE OR REPLACE FUNCTION lw_roles.drop_login(login text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    PERFORM lw_roles.require_admin();
    IF login = session_user OR NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = login AND rolcanlogin AND NOT rolsuper) THEN
        RAISE EXCEPTION 'Имя входа "%" удалить нельзя', login USING ERRCODE = 'insufficient_privilege';
    END IF;
    PERFORM lw_roles.require_suite_login(login);
    EXECUTE format('DROP ROLE %I', login);
END
$$;

-- A new group of users; the schema's owner grants it through its admin
-- option, which also marks it as the suite's.
CREATE OR REPLACE FUNCTION lw_roles.create_group(grp text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    PERFORM lw_roles.require_admin();
    PERFORM lw_roles.require_free_name(grp);
    EXECUTE format('CREATE ROLE %I NOLOGIN', grp);
    EXECUTE format('GRANT %I TO lw_owner WITH ADMIN OPTION', grp);
END
$$;

-- Ends a client session: anybody's own; an administrator's call also one
-- of this database or of a login of the suite, never a superuser's.
CREATE OR REPLACE FUNCTION lw_roles.end_session(pid int) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    login text;
BEGIN
    SELECT a.usename::text INTO login FROM pg_stat_activity a JOIN pg_roles r ON r.oid = a.usesysid
    WHERE a.pid = end_session.pid AND a.backend_type = 'client backend' AND NOT r.rolsuper
      AND (a.datname = current_database() OR a.usesysid = (SELECT oid FROM pg_roles WHERE rolname = session_user)
           OR pg_has_role(r.oid, 'lw_users', 'MEMBER') OR pg_has_role(r.oid, 'lw_logins', 'MEMBER')
           OR pg_has_role(r.oid, 'lw_admins', 'MEMBER'));
    IF login IS NULL THEN
        RETURN false;
    END IF;
    IF login <> session_user THEN
        PERFORM lw_roles.require_admin();
    END IF;
    RETURN pg_terminate_backend(pid);
END
$$;

-- Its earlier name said only half of what it does.
DROP FUNCTION IF EXISTS lw_roles.own_calc_writers();

-- In a copy restored under the schema's owner, hands the functions that
-- run as a role of their own back to it: the calculation's writers to
-- lw_zp_calcwriter, the document sight check to lw_docsight.
CREATE OR REPLACE FUNCTION lw_roles.return_functions_to_their_roles() RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    f record;
BEGIN
    PERFORM lw_roles.require_admin();
    -- Giving an object to a role takes being of it, and its new owner must
    -- be one who may create in its schema: both for the moment of the
    -- handing over only, since no role is or becomes the writer.
    FOR f IN SELECT p.oid::regprocedure AS fn, k.keeper
             FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
             JOIN (VALUES ('zpcalcaddvirtualtask', 'lw_zp_calcwriter'), ('zpcalcdropvirtualtasks', 'lw_zp_calcwriter'),
                          ('lwdocseen', 'lw_docsight')) AS k(proname, keeper) ON k.proname = p.proname
             WHERE n.nspname = 'public' AND p.proowner = 'lw_owner'::regrole
               AND EXISTS (SELECT 1 FROM pg_roles r WHERE r.rolname = k.keeper) LOOP
        EXECUTE format('GRANT %I TO lw_rolemaker', f.keeper);
        EXECUTE format('GRANT CREATE ON SCHEMA public TO %I', f.keeper);
        EXECUTE format('ALTER FUNCTION %s OWNER TO %I', f.fn, f.keeper);
        IF f.keeper = 'lw_docsight' THEN
            -- the document lock, the schema owner's, asks it; the owner's
            -- own right went with the ownership
            EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO lw_owner', f.fn);
        END IF;
        EXECUTE format('REVOKE CREATE ON SCHEMA public FROM %I', f.keeper);
        EXECUTE format('REVOKE %I FROM lw_rolemaker', f.keeper);
    END LOOP;
END
$$;

RESET ROLE;

REVOKE ALL ON ALL FUNCTIONS IN SCHEMA lw_roles FROM PUBLIC;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA lw_roles TO lw_owner;
