-- A backup holds no database's own grants: a copy restored into a new
-- database let every login of the server connect to it, as a new database
-- does, until its users were saved again. LwKeepConnectToUsers applies the
-- rule of who connects (the database's users and the administrators) to
-- the database it runs in; a restore runs it once the copy has loaded.
CREATE OR REPLACE FUNCTION LwKeepConnectToUsers() RETURNS void
LANGUAGE plpgsql AS $$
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
REVOKE ALL ON FUNCTION LwKeepConnectToUsers() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION LwKeepConnectToUsers() TO lw_admins;
