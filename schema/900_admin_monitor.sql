-- What the administrator's monitoring windows need of the server: every
-- client connection with the program and computer it registered (ordinary
-- logins may not read other sessions' details in the activity list), the end
-- of a connection, and the release of a document lock another session holds.
-- Both changes are for administrators only (members of lw_admins, or
-- superusers): the functions run with their owner's rights and check the
-- caller themselves. The settings rows get the comment column the settings
-- editor shows.

ALTER TABLE LwSqlIniFile ADD COLUMN IF NOT EXISTS Comm varchar(255) COLLATE ci;

-- True when the calling login administers the system.
CREATE OR REPLACE FUNCTION LwIsAdmin()
RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog AS $$
    SELECT r.rolsuper OR EXISTS (SELECT 1 FROM pg_roles a
                                 WHERE a.rolname = 'lw_admins' AND pg_has_role(session_user, a.oid, 'MEMBER'))
    FROM pg_roles r WHERE r.rolname = session_user
$$;

-- The client connections of the server (server tasks have none): process,
-- login, database, program, computer, when it connected and when its last
-- statement began, its state; backend_start tells it from a later process
-- of the same number.
CREATE OR REPLACE FUNCTION LwServerConnections()
RETURNS TABLE (spid int, loginame text, dbname text, program_name text, hostname text,
               login_time timestamp, last_batch timestamp, status text, backend_start timestamptz)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path FROM CURRENT AS $$
    -- every user may call: the server's client sessions without their statements, which the connections list shows
    -- every login.
    SELECT a.pid, pg_get_userbyid(a.usesysid)::text, d.datname::text,
           COALESCE(NULLIF(a.application_name, ''), p.ProgID::text),
           COALESCE(p.HostName::text, a.client_hostname, host(a.client_addr), 'local'),
           a.backend_start::timestamp, COALESCE(a.query_start, a.backend_start)::timestamp,
           a.state, a.backend_start
    FROM pg_stat_get_activity(NULL) a
    JOIN pg_database d ON d.oid = a.datid
    LEFT JOIN LwProcInfo p ON p.SpId = a.pid AND p.BackendStart = a.backend_start
    WHERE a.backend_type = 'client backend'
$$;

-- How long a document has been locked: whole hours (days counted as 24
-- hours), and the text the locks list shows, "26ч 5м 3с" with the parts of
-- zero left out.
CREATE OR REPLACE FUNCTION LwLockHours(p_LockDate timestamp)
RETURNS int
LANGUAGE sql STABLE AS $$
    SELECT (floor(extract(epoch FROM localtimestamp(0) - p_LockDate) / 3600))::int
$$;

CREATE OR REPLACE FUNCTION LwAgeText(p_Seconds bigint)
RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT concat_ws(' ',
                     CASE WHEN p_Seconds / 3600 <> 0 THEN (p_Seconds / 3600)::text || 'ч' END,
                     CASE WHEN p_Seconds % 3600 / 60 <> 0 THEN (p_Seconds % 3600 / 60)::text || 'м' END,
                     CASE WHEN p_Seconds % 60 <> 0 THEN (p_Seconds % 60)::text || 'с' END)
$$;

CREATE OR REPLACE FUNCTION LwLockAgeText(p_LockDate timestamp)
RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT LwAgeText(floor(extract(epoch FROM localtimestamp(0) - p_LockDate))::bigint)
$$;

-- Ends a client connection of the server. Refused to a login that is not an
-- administrator, and for a process that is not a client connection.
CREATE OR REPLACE FUNCTION LwEndConnection(p_pid int)
RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
BEGIN
    IF NOT LwIsAdmin() THEN
        RAISE EXCEPTION 'Завершать соединения может только администратор' USING ERRCODE = 'LW900';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_stat_get_activity(p_pid) a WHERE a.backend_type = 'client backend') THEN
        RAISE EXCEPTION 'Соединение % не найдено', p_pid USING ERRCODE = 'LW901';
    END IF;
    RETURN pg_terminate_backend(p_pid);
END
$$;

-- Releases the lock of a document whoever holds it (a program that hung or a
-- user who went home with a card open). Answers whether a lock was there.
CREATE OR REPLACE FUNCTION LwAdminUnlockDoc(p_Table varchar, p_DocId varchar)
RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
BEGIN
    IF NOT LwIsAdmin() THEN
        RAISE EXCEPTION 'Снимать чужие блокировки может только администратор' USING ERRCODE = 'LW902';
    END IF;
    DELETE FROM LwDocLocks l WHERE l.TableName = p_Table AND l.DocId = p_DocId;
    RETURN FOUND;
END
$$;

REVOKE ALL ON FUNCTION LwServerConnections(), LwEndConnection(int), LwAdminUnlockDoc(varchar, varchar) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION LwServerConnections() TO lw_users;
GRANT EXECUTE ON FUNCTION LwEndConnection(int), LwAdminUnlockDoc(varchar, varchar) TO lw_admins;
-- The administrators edit the minimum versions of the other programs.
GRANT SELECT, INSERT, UPDATE, DELETE ON LwVersionLog TO lw_admins;
GRANT SELECT ON LwProgramLog TO lw_admins;
