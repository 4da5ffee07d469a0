-- One lock between the writers of postings and the restructuring of the
-- chart of accounts. A renumbering rewrites the account numbers of every
-- posting, document and posting rule; a posting written at the same time
-- from rules read before the renumbering committed would keep an account
-- that is no longer in the chart. Writers hold the lock shared for their
-- transaction (they do not hinder one another); a restructuring holds it
-- alone, and is refused, with the writer named, while postings are written.

-- Taken by a posting writer at the start of its transaction, before it
-- reads the rules its accounts come from; waits while the chart changes.
CREATE OR REPLACE FUNCTION BuhChartPostingLock() RETURNS void
LANGUAGE sql AS $$
    SELECT pg_advisory_xact_lock_shared(hashtext('BuhChart'), 0)
$$;

-- Taken by a restructuring inside its transaction: NULL when the chart is
-- now its own until the commit, else who writes postings:
-- "<login> (<workstation>)", or the login alone.
CREATE OR REPLACE FUNCTION BuhChartRestructureLock() RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
DECLARE
    v_holder text;
BEGIN
    IF pg_try_advisory_xact_lock(hashtext('BuhChart'), 0) THEN
        RETURN NULL;
    END IF;
    SELECT COALESCE(NULLIF(trim(p.loginame), '') || COALESCE(' (' || NULLIF(trim(p.HostName), '') || ')', ''),
                    pg_get_userbyid(a.usesysid)::text)
      INTO v_holder
      FROM pg_locks l
      JOIN pg_stat_get_activity(NULL) a ON a.pid = l.pid
      LEFT JOIN LwProcInfoLive p ON p.SpId = l.pid
     WHERE l.locktype = 'advisory' AND l.granted AND l.pid <> pg_backend_pid()
       AND l.database = (SELECT d.oid FROM pg_database d WHERE d.datname = current_database())
       AND l.classid::bigint = (hashtext('BuhChart')::bigint & 4294967295) AND l.objid::bigint = 0
       AND l.objsubid = 2
     ORDER BY l.pid
     LIMIT 1;
    RETURN COALESCE(v_holder, 'другой пользователь');
END
$$;

GRANT EXECUTE ON FUNCTION BuhChartPostingLock(), BuhChartRestructureLock() TO lw_users;
