-- The users of the suite get their rights on the tables through one group
-- role, lw_users, instead of every login of the server: on a central server
-- other logins (other applications, other departments) read and change
-- nothing of ours. What each user may do within the programs is then decided
-- by the system's own rights (UsrRights). LwAddUser is the one step that makes
-- a login a user of the suite.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'lw_users') THEN
        CREATE ROLE lw_users NOLOGIN;
    END IF;
END
$$;

REVOKE ALL ON UsrList, DefRights, UsrRights, LwProcInfoLive, LwLogSql, LwSqlIniFile, LwIniFile, DefCmp, UsrSet,
    DefIni, CmpIni, LwDocLocks, LwVersionLog, LwProgramLog, reference, LwDepend FROM PUBLIC;

GRANT SELECT ON UsrList, DefRights, UsrRights, LwProcInfoLive, DefCmp, UsrSet, DefIni, CmpIni, LwDocLocks,
    LwVersionLog, LwDepend TO lw_users;
GRANT INSERT ON LwLogSql TO lw_users;
GRANT SELECT, INSERT, UPDATE, DELETE ON LwSqlIniFile, LwIniFile, reference TO lw_users;
GRANT SELECT, INSERT, DELETE ON LwProgramLog TO lw_users;
-- The administrators are users too.
GRANT lw_users TO lw_admins;

-- The users a database had before keep their work: every login or group role
-- that UsrList lists (and has not deleted) joins the users' role.
DO $$
DECLARE
    r record;
BEGIN
    FOR r IN SELECT DISTINCT p.rolname::text AS name
             FROM UsrList u JOIN pg_roles p ON p.rolname::text = u.UsrName::text COLLATE "C"
             WHERE COALESCE(u.Del, 0) = 0 AND p.rolname::text NOT IN ('lw_users', 'lw_admins')
    LOOP
        EXECUTE format('GRANT lw_users TO %I', r.name);
    END LOOP;
END
$$;

-- Makes a login a user of the suite: creates the login when the server has
-- none of that name (without a password: it logs in through the server's
-- own authentication, or the administrator sets one), makes it a member of
-- lw_users, and lists it in UsrList under the display name (Comm) with the
-- next free user code; a user listed before, deleted or not, is restored and
-- renamed. Answers the user code. Run by an administrator who may create
-- roles.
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
