-- A copy restored from a backup let in whom its users' list named, not
-- whom the database let in: a user taken away (his CONNECT revoked, his
-- row kept) connected to the copy and read it, and a restore over the
-- database gave the copy the grants the database held at the restore, not
-- those of the backup's moment.
--
-- Now the database keeps the record of the logins it lets connect
-- (LwConnectLogins): a backup writes it just before it reads the database,
-- and a restore lets into the copy exactly those logins and the
-- administrators, whatever the database it replaces let in. Only the
-- schema's owner writes the record (through LwRecordConnectLogins).

CREATE TABLE IF NOT EXISTS LwConnectLogins (
    RoleName name PRIMARY KEY
);
REVOKE ALL ON LwConnectLogins FROM PUBLIC;
GRANT SELECT ON LwConnectLogins TO lw_admins;

-- The roles this database lets connect now by a grant of their own (the
-- administrators' role and the database's owner aside). Where PUBLIC may
-- still connect (a database the rule of who connects never reached), the
-- users of the list with a login are the ones it meant to let in.
CREATE OR REPLACE FUNCTION LwConnectLoginsNow() RETURNS SETOF name
LANGUAGE sql STABLE AS $$
    SELECT r.rolname
    FROM pg_database d, aclexplode(d.datacl) a JOIN pg_roles r ON r.oid = a.grantee
    WHERE d.datname = current_database() AND a.privilege_type = 'CONNECT' AND a.grantee <> d.datdba
      AND r.rolname <> 'lw_admins'
    UNION
    SELECT r.rolname
    FROM UsrList u JOIN pg_roles r ON r.rolname::text = u.UsrName::text COLLATE "C"
    WHERE COALESCE(u.IsGrp, 0) = 0 AND COALESCE(u.Del, 0) = 0 AND r.rolcanlogin
      AND has_database_privilege('public', current_database(), 'CONNECT')
$$;

-- Writes down who may connect now; a backup runs it just before it reads
-- the database.
CREATE OR REPLACE FUNCTION LwRecordConnectLogins() RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    PERFORM LwAdmRequire();
    LOCK TABLE LwConnectLogins IN EXCLUSIVE MODE;
    DELETE FROM LwConnectLogins;
    INSERT INTO LwConnectLogins (RoleName) SELECT n FROM LwConnectLoginsNow() n;
END
$$;
REVOKE ALL ON FUNCTION LwRecordConnectLogins() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION LwRecordConnectLogins() TO lw_admins;

-- Who connects to this database: the administrators, its owner and the
-- roles of the record, nobody else. A restore runs it in the copy once it has loaded
-- (by the login that restores it, who owns the copy or its owner's role).
CREATE OR REPLACE FUNCTION LwKeepConnectToUsers() RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    l record;
BEGIN
    EXECUTE format('REVOKE CONNECT ON DATABASE %I FROM PUBLIC', current_database());
    FOR l IN SELECT DISTINCT r.rolname::text AS login
             FROM pg_database d, aclexplode(d.datacl) a JOIN pg_roles r ON r.oid = a.grantee
             WHERE d.datname = current_database() AND a.privilege_type = 'CONNECT' AND a.grantee <> d.datdba
               AND r.rolname <> 'lw_admins' AND NOT EXISTS (SELECT 1 FROM LwConnectLogins c WHERE c.RoleName = r.rolname) LOOP
        EXECUTE format('REVOKE CONNECT ON DATABASE %I FROM %I', current_database(), l.login);
    END LOOP;
    EXECUTE format('GRANT CONNECT ON DATABASE %I TO lw_admins', current_database());
    FOR l IN SELECT r.rolname::text AS login FROM LwConnectLogins c JOIN pg_roles r ON r.rolname = c.RoleName LOOP
        EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I', current_database(), l.login);
    END LOOP;
END
$$;
REVOKE ALL ON FUNCTION LwKeepConnectToUsers() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION LwKeepConnectToUsers() TO lw_admins;

-- The record of today.
DELETE FROM LwConnectLogins;
INSERT INTO LwConnectLogins (RoleName) SELECT n FROM LwConnectLoginsNow() n;
