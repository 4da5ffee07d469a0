-- Who may connect to a database of the suite: its users and the
-- administrators, nobody else. A new database lets every login of the
-- server connect (PUBLIC holds CONNECT); the guarded tables then show such
-- a login no row, but the others (the users' list, the rights, the books,
-- the settings) he read in full, and a user taken away from the database
-- kept his way in. Now PUBLIC loses CONNECT, the users' logins and the
-- administrators' role hold it, a login made a user gets it (LwAddUser,
-- LwAdmAddDbUser) and a user taken away loses it along with his open
-- sessions on this database.

DO $$
DECLARE
    l record;
BEGIN
    EXECUTE format('REVOKE CONNECT ON DATABASE %I FROM PUBLIC', current_database());
    EXECUTE format('GRANT CONNECT ON DATABASE %I TO lw_admins', current_database());
    FOR l IN SELECT DISTINCT r.rolname::text AS login
             FROM UsrList u JOIN pg_roles r ON r.rolname::text = u.UsrName::text COLLATE "C"
             WHERE COALESCE(u.IsGrp, 0) = 0 AND COALESCE(u.Del, 0) = 0 AND r.rolcanlogin LOOP
        EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I', current_database(), l.login);
    END LOOP;
END
$$;

-- Makes a login a user of the suite: creates the login when the server has
-- none of that name (without a password: it logs in through the server's
-- own authentication, or the administrator sets one), lets it connect to
-- this database, makes it a member of lw_users, and lists it in UsrList
-- under the display name (Comm) with the next free user code; a user
-- listed before, deleted or not, is restored and renamed. Answers the user
-- code. Run by the database's owner (or a superuser).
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

-- Takes the login's user of this database away; the login and its row in
-- the users' list stay. His sessions on this database end with it (those
-- of other databases go on); the users' role and the rights' roles go too
-- when the login is a user of no other database. Ending another login's
-- sessions needs the schema's owner to be a superuser or a member of
-- pg_signal_backend: where he is neither, nothing is taken away and the
-- refusal says so.
-- True when the login may connect to a database of the server other than
-- this one by a grant of its own: it is a user there.
CREATE OR REPLACE FUNCTION LwUserElsewhere(login text) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT EXISTS (SELECT 1 FROM pg_database d, aclexplode(d.datacl) a JOIN pg_roles r ON r.oid = a.grantee
                   WHERE r.rolname = login AND a.privilege_type = 'CONNECT' AND d.datname <> current_database())
$$;

-- The rights' roles of a login that is a user of no other database go with
-- his last database.
CREATE OR REPLACE FUNCTION LwDropRightRolesOfNonUser(login text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    r record;
BEGIN
    IF LwUserElsewhere(login) THEN
        RETURN;
    END IF;
    FOR r IN SELECT DISTINCT g.rolname::text AS role
             FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid JOIN pg_roles l ON l.oid = m.member
             WHERE l.rolname = login AND g.rolname::text IN (SELECT RoleName FROM LwRightRoles) LOOP
        PERFORM LwSetMembership(r.role, login, false);
    END LOOP;
END
$$;
REVOKE ALL ON FUNCTION LwDropRightRolesOfNonUser(text) FROM PUBLIC;

CREATE OR REPLACE FUNCTION LwAdmTerminate(pid int, login text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    PERFORM pg_terminate_backend(pid);
EXCEPTION WHEN insufficient_privilege THEN
    RAISE EXCEPTION 'Сеансы пользователя "%" не завершены: владельцу базы нужна роль pg_signal_backend, '
                    'ее дает суперпользователь (GRANT pg_signal_backend TO <владелец базы>)', login
        USING ERRCODE = 'insufficient_privilege';
END
$$;
REVOKE ALL ON FUNCTION LwAdmTerminate(int, text) FROM PUBLIC;

CREATE OR REPLACE FUNCTION LwAdmDropDbUser(login text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    s record;
BEGIN
    PERFORM LwAdmRequire();
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = login) THEN
        RAISE EXCEPTION 'Нет имени входа "%"', login;
    END IF;
    EXECUTE format('REVOKE CONNECT ON DATABASE %I FROM %I', current_database(), login);
    IF NOT LwUserElsewhere(login) THEN
        IF EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid JOIN pg_roles l ON l.oid = m.member
                   WHERE g.rolname = 'lw_users' AND l.rolname = login) THEN
            EXECUTE format('REVOKE lw_users FROM %I', login);
        END IF;
        PERFORM LwDropRightRolesOfNonUser(login);
    END IF;
    -- Last, once nothing else can fail: an ended session does not come back
    -- with a rollback. A login that may still connect (an administrator,
    -- or PUBLIC still holding CONNECT) keeps his sessions.
    IF NOT has_database_privilege(login, current_database(), 'CONNECT') THEN
        FOR s IN SELECT a.pid FROM pg_stat_activity a
                 WHERE a.datname = current_database() AND a.usename = login AND a.pid <> pg_backend_pid() LOOP
            PERFORM LwAdmTerminate(s.pid, login);
        END LOOP;
    END IF;
END
$$;
REVOKE ALL ON FUNCTION LwAdmDropDbUser(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION LwAdmDropDbUser(text) TO lw_admins;

-- A session ended until its transaction commits could open a new one in
-- between, the CONNECT not yet taken away: once the removal has committed,
-- the program ends what is left of the login's sessions here, provided the
-- login may no longer connect.
CREATE OR REPLACE FUNCTION LwAdmEndSessionsOfNonUser(login text) RETURNS int
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    s record;
    n int := 0;
BEGIN
    PERFORM LwAdmRequire();
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = login)
       OR has_database_privilege(login, current_database(), 'CONNECT') THEN
        RETURN 0;
    END IF;
    FOR s IN SELECT a.pid FROM pg_stat_activity a
             WHERE a.datname = current_database() AND a.usename = login AND a.pid <> pg_backend_pid() LOOP
        PERFORM LwAdmTerminate(s.pid, login);
        n := n + 1;
    END LOOP;
    RETURN n;
END
$$;
REVOKE ALL ON FUNCTION LwAdmEndSessionsOfNonUser(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION LwAdmEndSessionsOfNonUser(text) TO lw_admins;
