-- An administrator of the suite is no superuser: what the server lets him
-- do through our functions (which run as the schema's owner) must stay
-- within the suite's users and groups. Putting a user into a group granted
-- any role that a users' list row named as a group, so a row named after
-- one of the server's own roles (pg_execute_server_program, pg_read_server_
-- files, another application's owner) made its holder a member of it; and
-- a password could be set on any login of the server.
--
-- Now the server records the groups it makes for the suite (LwGroupRoles)
-- and grants only those, and only while they are plain groups: no login,
-- no attribute, member of no other role. A password is set only on the
-- login of a user of this database that holds nothing beyond the suite's
-- roles: no attribute, no object of its own, no membership of the server's
-- or another application's roles.

CREATE TABLE IF NOT EXISTS LwGroupRoles (
    RoleName name PRIMARY KEY
);
REVOKE ALL ON LwGroupRoles FROM PUBLIC;
GRANT SELECT ON LwGroupRoles TO lw_users;

-- The groups an earlier version made: rows of the users' list marked as a
-- group whose role is still a plain group.
INSERT INTO LwGroupRoles (RoleName)
SELECT DISTINCT r.rolname
FROM UsrList u JOIN pg_roles r ON r.rolname::text = u.UsrName::text COLLATE "C"
WHERE COALESCE(u.IsGrp, 0) <> 0 AND r.oid >= 16384 AND NOT r.rolcanlogin AND NOT r.rolsuper AND NOT r.rolcreaterole
  AND NOT r.rolcreatedb AND NOT r.rolreplication AND NOT r.rolbypassrls
  AND r.rolname NOT LIKE 'pg!_%' ESCAPE '!' AND r.rolname NOT LIKE 'lw!_%' ESCAPE '!'
  AND NOT EXISTS (SELECT 1 FROM pg_auth_members m WHERE m.member = r.oid)
ON CONFLICT DO NOTHING;

-- True when the role is a group the suite made and still a plain group.
CREATE OR REPLACE FUNCTION LwIsSuiteGroup(grp text) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT EXISTS (
        SELECT 1 FROM LwGroupRoles g JOIN pg_roles r ON r.rolname = g.RoleName
        WHERE g.RoleName = grp AND r.oid >= 16384 AND NOT r.rolcanlogin AND NOT r.rolsuper AND NOT r.rolcreaterole
          AND NOT r.rolcreatedb AND NOT r.rolreplication AND NOT r.rolbypassrls
          AND r.rolname NOT LIKE 'pg!_%' ESCAPE '!' AND r.rolname NOT LIKE 'lw!_%' ESCAPE '!'
          AND NOT EXISTS (SELECT 1 FROM pg_auth_members m WHERE m.member = r.oid))
$$;

-- True when the login is one of this database's users (a row of the users'
-- list that is no group) and holds nothing a password would hand over
-- beyond the suite: no attribute, nothing it owns on the server, no
-- membership but the suite's roles and groups.
CREATE OR REPLACE FUNCTION LwIsSuiteLogin(login text) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT EXISTS (
        SELECT 1 FROM pg_roles r
        WHERE r.rolname = login AND r.rolcanlogin AND r.oid >= 16384 AND NOT r.rolsuper AND NOT r.rolcreaterole
          AND NOT r.rolcreatedb AND NOT r.rolreplication AND NOT r.rolbypassrls
          AND r.rolname NOT LIKE 'pg!_%' ESCAPE '!' AND r.rolname NOT LIKE 'lw!_%' ESCAPE '!'
          AND EXISTS (SELECT 1 FROM UsrList u
                      WHERE u.UsrName::text COLLATE "C" = login AND COALESCE(u.IsGrp, 0) = 0)
          AND NOT EXISTS (SELECT 1 FROM pg_shdepend s
                          WHERE s.refclassid = 'pg_authid'::regclass AND s.refobjid = r.oid AND s.deptype = 'o')
          AND NOT EXISTS (SELECT 1 FROM pg_database d WHERE d.datdba = r.oid)
          AND NOT EXISTS (SELECT 1 FROM pg_roles g
                          WHERE g.oid <> r.oid AND pg_has_role(r.oid, g.oid, 'MEMBER')
                            AND g.rolname NOT LIKE 'lw!_%' ESCAPE '!'
                            AND NOT LwIsSuiteGroup(g.rolname)))
$$;

-- A group of users: a NOLOGIN role made for it, its record, and its row
-- (code from 21384). A role of that name that the suite did not make is
-- not taken over. Answers the code.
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
        EXECUTE format('CREATE ROLE %I NOLOGIN', grpname);
        INSERT INTO LwGroupRoles (RoleName) VALUES (grpname) ON CONFLICT DO NOTHING;
    END IF;
    code := LwAdmNewUserCode(true);
    INSERT INTO UsrList (UsrCode, UsrName, ShrName, IsGrp, Del, Comm, path)
        VALUES (code, grpname, left(COALESCE(NULLIF(shortname, ''), grpname), 8), 1, 0, grpname, '\');
    RETURN code;
END
$$;

-- Puts a user into a group of the list (or takes him out of every group
-- with grpcode 0): the server's membership follows, and the group's rights
-- come with it at once. Only groups the suite made are granted or revoked.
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

-- A login's new password: only a login of this database's users.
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
    EXECUTE format('ALTER ROLE %I PASSWORD %L', login, pwhash);
END
$$;

REVOKE ALL ON FUNCTION LwAdmCreateGroup(text, text), LwAdmSetUserGroup(int, int), LwAdmSetPassword(text, text)
    FROM PUBLIC;
GRANT EXECUTE ON FUNCTION LwAdmCreateGroup(text, text), LwAdmSetUserGroup(int, int), LwAdmSetPassword(text, text)
    TO lw_admins;
