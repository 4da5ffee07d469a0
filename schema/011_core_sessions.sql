-- The programs' sessions, so that the administrator's lists see who works
-- where. One row per server process, keyed by its pid: a reconnect on the same
-- process adds none; a row left by a finished process is replaced when its pid
-- is reused, and readers see only live processes through LwProcInfoLive.
CREATE TABLE IF NOT EXISTS LwProcInfo (
    SpId int PRIMARY KEY,
    LoginTime timestamp,
    DbId int,
    ProgID varchar(128) COLLATE ci,
    VerName varchar(32) COLLATE ci,
    ProgDate timestamp,
    loginame varchar(128) COLLATE ci,
    HostName varchar(128) COLLATE ci,
    -- the process's start as the server knows it: tells a live row from a
    -- stale one whatever the readers' time zone
    BackendStart timestamptz NOT NULL
);

-- The server processes that run now. Ordinary logins may not see other
-- sessions' start times in the activity list, hence the definer's rights.
-- Here and below the list is read from its function, not through the view
-- pg_stat_activity: the view's rows are the function's, and planning the
-- view (its joins and its thirty-odd columns, checked one by one) costs a
-- statement some milliseconds of the server's processor, every session
-- anew and every call of a function that is planned per call.
CREATE OR REPLACE FUNCTION LwLiveProcesses()
RETURNS TABLE (pid int, backend_start timestamptz)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
    -- every user may call: the numbers and starts of the client sessions, no login, no statement: what the lists of
    -- sessions and message waits need to tell the live from the lost.
    SELECT a.pid, a.backend_start FROM pg_stat_get_activity(NULL) a WHERE a.backend_type = 'client backend'
$$;

CREATE OR REPLACE VIEW LwProcInfoLive AS
SELECT p.SpId, p.LoginTime, p.DbId, p.ProgID, p.VerName, p.ProgDate, p.loginame, p.HostName
FROM LwProcInfo p
JOIN LwLiveProcesses() a ON a.pid = p.SpId AND a.backend_start = p.BackendStart;

-- Registers the calling session once per server process and clears rows of
-- processes that no longer run.
CREATE OR REPLACE FUNCTION LwRegisterSession(p_VerName varchar, p_ProgDate timestamp, p_HostName varchar)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
    -- every user may call: it writes only the row of the caller's own session.
DECLARE
    v_start timestamptz;
BEGIN
    SELECT a.backend_start INTO v_start FROM pg_stat_get_activity(pg_backend_pid()) a;
    IF EXISTS (SELECT 1 FROM LwProcInfo WHERE SpId = pg_backend_pid() AND BackendStart = v_start) THEN
        RETURN;
    END IF;
    DELETE FROM LwProcInfo p
    WHERE NOT EXISTS (SELECT 1 FROM pg_stat_get_activity(NULL) a
                      WHERE a.pid = p.SpId AND a.backend_start = p.BackendStart);
    INSERT INTO LwProcInfo (SpId, LoginTime, DbId, ProgID, VerName, ProgDate, loginame, HostName, BackendStart)
    SELECT a.pid, v_start::timestamp,
           (SELECT d.oid::int FROM pg_database d WHERE d.datname = current_database()),
           left(a.application_name, 128), left(p_VerName, 32), p_ProgDate, left(session_user::text, 128),
           left(COALESCE(NULLIF(p_HostName, ''), a.client_hostname, host(a.client_addr), 'local'), 128),
           v_start
    FROM pg_stat_get_activity(pg_backend_pid()) a
    ON CONFLICT (SpId) DO UPDATE SET
        LoginTime = EXCLUDED.LoginTime, DbId = EXCLUDED.DbId, ProgID = EXCLUDED.ProgID,
        VerName = EXCLUDED.VerName, ProgDate = EXCLUDED.ProgDate, loginame = EXCLUDED.loginame,
        HostName = EXCLUDED.HostName, BackendStart = EXCLUDED.BackendStart;
END
$$;

GRANT SELECT ON LwProcInfoLive TO PUBLIC;
