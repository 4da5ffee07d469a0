-- The server's part of the suite, run once per server by its superuser (and
-- again by him after an upgrade, which it leaves as it finds it when done).
--
-- No login a person works under owns the suite's schema or may make roles:
-- on this server a role that may make roles may make itself a member of any
-- role but the superuser, the server's program runner among them. So:
-- - lw_owner, which holds no login and no attribute, owns every object of
--   the suite's databases (and the databases). The administrators who
--   restore and upgrade databases are its members: it reaches only the
--   suite's objects, which is their job. It grants the suite's own roles
--   (users, rights, groups) through their admin option, never the role
--   that marks the logins the suite made.
-- - lw_rolemaker, which holds no login and of which no role but the
--   superuser is a member, makes and drops logins and groups, sets
--   passwords and ends sessions, only through the functions of the schema
--   lw_roles of each database, which check who calls and on whom.

DO $$
DECLARE
    r text;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'lw_owner') THEN
        CREATE ROLE lw_owner NOLOGIN;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'lw_rolemaker') THEN
        CREATE ROLE lw_rolemaker NOLOGIN CREATEROLE;
    END IF;
    FOREACH r IN ARRAY ARRAY['lw_admins', 'lw_users', 'lw_logins'] LOOP
        IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r) THEN
            EXECUTE format('CREATE ROLE %I NOLOGIN', r);
        END IF;
    END LOOP;
END
$$;

ALTER ROLE lw_owner NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS;
ALTER ROLE lw_rolemaker NOLOGIN NOSUPERUSER NOCREATEDB CREATEROLE NOREPLICATION NOBYPASSRLS;
GRANT pg_signal_backend TO lw_rolemaker;
-- The suite tells a live session from a lost one (its locks, its message
-- waits, the administrators' list of connections) by the start of its
-- server process, which the server shows only to the session's own login
-- and to the readers of its statistics.
GRANT pg_read_all_stats TO lw_owner;
-- The role maker hands the calculation's writer its functions back in a
-- restored copy, which the owner's rights let it do.
GRANT lw_owner TO lw_rolemaker;

DO $$
DECLARE
    m record;
BEGIN
    -- Nobody takes on the role maker's rights but through its functions.
    FOR m IN SELECT l.rolname::text AS member
             FROM pg_auth_members a JOIN pg_roles g ON g.oid = a.roleid JOIN pg_roles l ON l.oid = a.member
             WHERE g.rolname = 'lw_rolemaker' LOOP
        EXECUTE format('REVOKE lw_rolemaker FROM %I', m.member);
    END LOOP;
    -- The suite's own roles (the users', the rights') the schema's owner
    -- grants through their admin option.
    FOR m IN SELECT g.rolname::text AS role
             FROM pg_roles g
             WHERE g.rolname LIKE 'lw!_%' ESCAPE '!' AND NOT g.rolcanlogin
               AND g.rolname NOT IN ('lw_owner', 'lw_rolemaker', 'lw_logins', 'lw_admins', 'lw_zp_calcwriter',
                                     'lw_docsight')
               AND NOT EXISTS (SELECT 1 FROM pg_auth_members a JOIN pg_roles o ON o.oid = a.member
                               WHERE a.roleid = g.oid AND o.rolname = 'lw_owner' AND a.admin_option) LOOP
        EXECUTE format('GRANT %I TO lw_owner WITH ADMIN OPTION', m.role);
    END LOOP;
END
$$;
