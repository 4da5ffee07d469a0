-- The administrator's logins, database users, users and groups of the suite.
--
-- A login is a role with LOGIN; a user of this database is a login granted
-- CONNECT on it and a member of the users' role lw_users; a group is a
-- NOLOGIN role. The administrator's program does each of its operations
-- through one function below, so that it is one transaction: a login made
-- for a new user whose row cannot be written is not left behind. Names go
-- through format('%I'), passwords arrive already encrypted by the client
-- (never as text in a statement or its log), and an empty one is refused.
-- Only administrators call these (LwIsAdmin asks the session's login); the
-- functions run as the schema's owner because making roles needs a right
-- an administrator need not hold himself.

-- Refuses the call of anyone but an administrator.
CREATE OR REPLACE FUNCTION LwAdmRequire() RETURNS void
LANGUAGE plpgsql STABLE AS $$
BEGIN
    IF NOT COALESCE(LwIsAdmin(), false) THEN
        RAISE EXCEPTION 'Только администратор может изменять пользователей сервера'
            USING ERRCODE = 'insufficient_privilege';
    END IF;
END
$$;

-- A login name as the server and the users' list both take it.
CREATE OR REPLACE FUNCTION LwAdmCheckLoginName(login text) RETURNS void
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF login IS NULL OR btrim(login) = '' THEN
        RAISE EXCEPTION 'Введите Login!';
    END IF;
    IF length(login) > 30 THEN
        RAISE EXCEPTION 'Имя входа длиннее 30 знаков: %', login;
    END IF;
    IF login LIKE 'lw!_%' ESCAPE '!' OR login LIKE 'pg!_%' ESCAPE '!' THEN
        RAISE EXCEPTION 'Имя входа "%" занято ролями сервера', login;
    END IF;
END
$$;

-- The logins of the server that can connect to this database as its users:
-- those granted CONNECT on it, and the suite's users of old (members of
-- lw_users that the users' list names), whom the earlier versions made so.
CREATE OR REPLACE FUNCTION LwIsDbUser(login text) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT EXISTS (SELECT 1 FROM pg_database d, aclexplode(d.datacl) a JOIN pg_roles r ON r.oid = a.grantee
                   WHERE d.datname = current_database() AND r.rolname = login AND a.privilege_type = 'CONNECT')
        OR (pg_has_role(login, 'lw_users', 'MEMBER')
            AND EXISTS (SELECT 1 FROM UsrList u WHERE u.UsrName::text COLLATE "C" = login AND COALESCE(u.IsGrp, 0) = 0))
$$;

-- The first database (by name) in which the login is a user, with its
-- user's name: what keeps the login from being dropped. NULL when none.
CREATE OR REPLACE FUNCTION LwAdmLoginUserDb(login text) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT min(db) FROM (
        SELECT d.datname::text AS db
        FROM pg_database d, aclexplode(d.datacl) a JOIN pg_roles r ON r.oid = a.grantee
        WHERE r.rolname = login AND a.privilege_type = 'CONNECT' AND d.datname <> current_database()
        UNION
        SELECT current_database()::text WHERE EXISTS (SELECT 1 FROM pg_roles WHERE rolname = login) AND LwIsDbUser(login)
    ) x
$$;

-- The logins of the server: name, the databases it is a user of, and
-- whether it is one of this database (UsrCnt 1) or not (0). The suite's own
-- roles and the server's are left out.
CREATE OR REPLACE FUNCTION LwAdmLogins()
RETURNS TABLE (Name varchar(63), DBName text, UsrCnt int, IsSuper boolean)
LANGUAGE sql STABLE AS $$
    SELECT r.rolname::varchar(63),
           (SELECT string_agg(d.datname::text, ', ' ORDER BY d.datname)
            FROM pg_database d, aclexplode(d.datacl) a
            WHERE a.grantee = r.oid AND a.privilege_type = 'CONNECT'),
           CASE WHEN LwIsDbUser(r.rolname::text) THEN 1 ELSE 0 END,
           r.rolsuper
    FROM pg_roles r
    WHERE r.rolcanlogin AND r.rolname NOT LIKE 'pg!_%' ESCAPE '!' AND r.rolname NOT LIKE 'lw!_%' ESCAPE '!'
$$;

-- The next user code: users 5000..16383, groups from 21384 (5000 + 16384),
-- the largest taken plus one, else the first free code of the range. The
-- caller holds the users' list locked (LwAdmLockUsers) until he has written
-- the row, so that two administrators never take one code.
CREATE OR REPLACE FUNCTION LwAdmNewUserCode(isgrp boolean) RETURNS int
LANGUAGE plpgsql STABLE AS $$
DECLARE
    lo int := CASE WHEN isgrp THEN 21384 ELSE 5000 END;
    hi int := CASE WHEN isgrp THEN 2147483646 ELSE 16383 END;
    code int;
BEGIN
    SELECT COALESCE(MAX(UsrCode) + 1, lo) INTO code FROM UsrList WHERE UsrCode BETWEEN lo AND hi;
    IF code > hi THEN
        SELECT MIN(c) INTO code FROM generate_series(lo, hi) c
        WHERE NOT EXISTS (SELECT 1 FROM UsrList WHERE UsrCode = c);
    END IF;
    IF code IS NULL THEN
        RAISE EXCEPTION 'Нет свободного кода пользователя от % до %', lo, hi;
    END IF;
    RETURN code;
END
$$;

CREATE OR REPLACE FUNCTION LwAdmLockUsers() RETURNS void
LANGUAGE sql AS $$
    LOCK TABLE UsrList IN SHARE ROW EXCLUSIVE MODE
$$;

-- The short name of a user: the name's part before its first blank, or the
-- whole name when it has none or begins with one; eight characters at most.
CREATE OR REPLACE FUNCTION LwShortUserName(name text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT left(CASE WHEN position(' ' IN name) > 1 THEN left(name, position(' ' IN name) - 1) ELSE name END, 8)
$$;

-- The password of a login, given encrypted by the client.
CREATE OR REPLACE FUNCTION LwAdmCheckPassword(pwhash text) RETURNS void
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF pwhash IS NULL OR pwhash = '' THEN
        RAISE EXCEPTION 'Введите пароль: имя входа без пароля не создается';
    END IF;
    IF pwhash NOT LIKE 'SCRAM-SHA-256$%' AND pwhash NOT LIKE 'md5%' THEN
        RAISE EXCEPTION 'Пароль передан незашифрованным';
    END IF;
END
$$;

-- A new login ("SysLogins", "Добавить").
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
END
$$;

-- A login's new password.
CREATE OR REPLACE FUNCTION LwAdmSetPassword(login text, pwhash text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    PERFORM LwAdmRequire();
    PERFORM LwAdmCheckPassword(pwhash);
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = login AND rolcanlogin AND NOT rolsuper) THEN
        RAISE EXCEPTION 'Нет имени входа "%"', login;
    END IF;
    EXECUTE format('ALTER ROLE %I PASSWORD %L', login, pwhash);
END
$$;

-- Drops a login that is a user of no database.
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
    db := LwAdmLoginUserDb(login);
    IF db IS NOT NULL THEN
        RAISE EXCEPTION 'Есть пользователь % на базе %', login, db;
    END IF;
    EXECUTE format('DROP ROLE %I', login);
END
$$;

-- Makes the login a user of this database; false when it is one already.
CREATE OR REPLACE FUNCTION LwAdmAddDbUser(login text) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    was boolean;
BEGIN
    PERFORM LwAdmRequire();
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = login AND rolcanlogin) THEN
        RAISE EXCEPTION 'Нет имени входа "%"', login;
    END IF;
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

-- Takes the login's user of this database away; the login and its row in
-- the users' list stay. The users' role goes too when the login is a user
-- of no other database.
CREATE OR REPLACE FUNCTION LwAdmDropDbUser(login text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    PERFORM LwAdmRequire();
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = login) THEN
        RAISE EXCEPTION 'Нет имени входа "%"', login;
    END IF;
    EXECUTE format('REVOKE CONNECT ON DATABASE %I FROM %I', current_database(), login);
    IF NOT EXISTS (SELECT 1 FROM pg_database d, aclexplode(d.datacl) a JOIN pg_roles r ON r.oid = a.grantee
                   WHERE r.rolname = login AND a.privilege_type = 'CONNECT')
       AND EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid JOIN pg_roles l ON l.oid = m.member
                   WHERE g.rolname = 'lw_users' AND l.rolname = login) THEN
        EXECUTE format('REVOKE lw_users FROM %I', login);
    END IF;
END
$$;

-- Enters a user of the database into the users' list, when no row of that
-- name is there: code from the users' range, the short name by the rule,
-- the full name the login. Answers the row's code.
CREATE OR REPLACE FUNCTION LwAdmEnterUser(login text, shortname text DEFAULT NULL) RETURNS int
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    code int;
BEGIN
    PERFORM LwAdmRequire();
    PERFORM LwAdmLockUsers();
    SELECT UsrCode INTO code FROM UsrList WHERE UsrName = login::varchar ORDER BY UslKey LIMIT 1;
    IF code IS NOT NULL THEN
        RETURN code;
    END IF;
    code := LwAdmNewUserCode(false);
    INSERT INTO UsrList (UsrCode, UsrName, ShrName, IsGrp, Del, Comm, path)
        VALUES (code, login, COALESCE(shortname, LwShortUserName(login)), 0, 0, login, '\');
    RETURN code;
END
$$;

-- "Добавить пользователей по выделенным": the logins that are no users of
-- this database become users, and with enter, rows of the users' list.
-- All or none. Answers how many were added.
CREATE OR REPLACE FUNCTION LwAdmUsersFromLogins(logins text[], enter boolean) RETURNS int
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    l text;
    added int := 0;
BEGIN
    PERFORM LwAdmRequire();
    FOREACH l IN ARRAY COALESCE(logins, '{}'::text[]) LOOP
        CONTINUE WHEN LwIsDbUser(l);
        PERFORM LwAdmAddDbUser(l);
        IF enter THEN
            PERFORM LwAdmEnterUser(l);
        END IF;
        added := added + 1;
    END LOOP;
    RETURN added;
END
$$;

-- "Новый": a login with its password, a user of this database, and a row
-- of the users' list (code from the users' range), with the rights of
-- another code copied when asked; one transaction. Answers the code.
CREATE OR REPLACE FUNCTION LwAdmCreateUser(login text, pwhash text, shortname text, fullname text, empcode int,
                                           copyfrom int) RETURNS int
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    code int;
BEGIN
    PERFORM LwAdmRequire();
    PERFORM LwAdmCheckLoginName(login);
    PERFORM LwAdmCheckPassword(pwhash);
    PERFORM LwAdmLockUsers();
    IF EXISTS (SELECT 1 FROM UsrList WHERE UsrName = login::varchar) THEN
        RAISE EXCEPTION 'Пользователь уже есть!' USING ERRCODE = 'unique_violation';
    END IF;
    PERFORM LwAdmCreateLogin(login, pwhash);
    PERFORM LwAdmAddDbUser(login);
    code := LwAdmNewUserCode(false);
    INSERT INTO UsrList (UsrCode, UsrName, ShrName, IsGrp, Del, Comm, EmpCode, path)
        VALUES (code, login, left(COALESCE(NULLIF(shortname, ''), LwShortUserName(login)), 8), 0, 0,
                left(COALESCE(NULLIF(fullname, ''), login), 100), NULLIF(empcode, 0), '\');
    IF COALESCE(copyfrom, 0) <> 0 THEN
        PERFORM LwCopyUserRights(copyfrom, ARRAY[code]);
    END IF;
    RETURN code;
END
$$;

-- "Новый SYS": a login and a user of this database for a row of the users'
-- list that has none. The row keeps its code, and with it its rights.
CREATE OR REPLACE FUNCTION LwAdmCreateLoginForRow(uslkey int, pwhash text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    login text;
BEGIN
    PERFORM LwAdmRequire();
    SELECT u.UsrName INTO login FROM UsrList u WHERE u.UslKey = LwAdmCreateLoginForRow.uslkey;
    IF login IS NULL THEN
        RAISE EXCEPTION 'Пользователь удален другим администратором';
    END IF;
    IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = login) THEN
        RAISE EXCEPTION 'Login уже есть!' USING ERRCODE = 'duplicate_object';
    END IF;
    PERFORM LwAdmCreateLogin(login, pwhash);
    PERFORM LwAdmAddDbUser(login);
END
$$;

-- A group of users: a NOLOGIN role and its row (code from 21384). Answers
-- the code.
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
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = grpname) THEN
        EXECUTE format('CREATE ROLE %I NOLOGIN', grpname);
    END IF;
    code := LwAdmNewUserCode(true);
    INSERT INTO UsrList (UsrCode, UsrName, ShrName, IsGrp, Del, Comm, path)
        VALUES (code, grpname, left(COALESCE(NULLIF(shortname, ''), grpname), 8), 1, 0, grpname, '\');
    RETURN code;
END
$$;

-- Puts a user into a group of the list (or takes him out of every group
-- with grpcode 0): the server's membership follows, and the group's rights
-- come with it at once.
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
    IF COALESCE(grpcode, 0) <> 0 THEN
        SELECT u.UsrName INTO grp FROM UsrList u WHERE u.UsrCode = grpcode AND COALESCE(u.IsGrp, 0) <> 0;
        IF grp IS NULL OR NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = grp AND NOT rolcanlogin) THEN
            RAISE EXCEPTION 'Нет группы с кодом %', grpcode;
        END IF;
    END IF;
    FOR g IN SELECT r.rolname::text AS name FROM UsrList u JOIN pg_roles r ON r.rolname::text = u.UsrName::text COLLATE "C"
             WHERE COALESCE(u.IsGrp, 0) <> 0 AND NOT r.rolcanlogin AND pg_has_role(login, r.oid, 'MEMBER')
               AND r.rolname::text IS DISTINCT FROM grp LOOP
        EXECUTE format('REVOKE %I FROM %I', g.name, login);
    END LOOP;
    IF grp IS NOT NULL AND NOT pg_has_role(login, grp, 'MEMBER') THEN
        EXECUTE format('GRANT %I TO %I', grp, login);
    END IF;
    PERFORM LwSyncRightRoles();
END
$$;

DO $$
DECLARE
    f text;
BEGIN
    FOREACH f IN ARRAY ARRAY['LwAdmCreateLogin(text,text)', 'LwAdmSetPassword(text,text)', 'LwAdmDropLogin(text)',
                             'LwAdmAddDbUser(text)', 'LwAdmDropDbUser(text)', 'LwAdmEnterUser(text,text)',
                             'LwAdmUsersFromLogins(text[],boolean)',
                             'LwAdmCreateUser(text,text,text,text,int,int)', 'LwAdmCreateLoginForRow(int,text)',
                             'LwAdmCreateGroup(text,text)', 'LwAdmSetUserGroup(int,int)'] LOOP
        EXECUTE format('REVOKE ALL ON FUNCTION %s FROM PUBLIC', f);
        EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO lw_admins', f);
    END LOOP;
END
$$;
