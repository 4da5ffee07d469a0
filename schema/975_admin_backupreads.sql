-- An administrator need not be the server's superuser, yet he backs up the
-- database with the server's dump tool, which reads every table and sequence
-- and refuses the whole backup at the first one it may not read. The
-- administrators' role therefore reads them all: the tables of today, and
-- those the schema's owner makes later.
--
-- Rows a table's guard hides would be missing from his copy without a word:
-- on every guarded table the administrators read every row (a reading rule
-- of their own beside the table's rules, which keep deciding what others
-- see and what anybody writes). The backup refuses to run while a guarded
-- table still hides rows from the administrator who runs it.
--
-- LwAdminReadsAll does all of it for the role that runs it, who must own the
-- tables: the schema's owner here, and the administrator who restored a copy
-- into a database of his own (a restore by a login that is no superuser
-- makes him the owner of what it loads).

CREATE OR REPLACE FUNCTION LwAdminReadsAll() RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    t record;
BEGIN
    GRANT SELECT ON ALL TABLES IN SCHEMA public TO lw_admins;
    GRANT SELECT ON ALL SEQUENCES IN SCHEMA public TO lw_admins;
    ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT ON TABLES TO lw_admins;
    ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT ON SEQUENCES TO lw_admins;
    FOR t IN SELECT c.oid::regclass AS tbl
             FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
             WHERE n.nspname = 'public' AND c.relkind IN ('r', 'p') AND c.relrowsecurity
               AND NOT EXISTS (SELECT 1 FROM pg_policy p WHERE p.polrelid = c.oid AND p.polname = 'lw_admin_read')
    LOOP
        EXECUTE format('CREATE POLICY lw_admin_read ON %s FOR SELECT TO lw_admins USING (true)', t.tbl);
    END LOOP;
END
$$;
REVOKE ALL ON FUNCTION LwAdminReadsAll() FROM PUBLIC;

SELECT LwAdminReadsAll();
