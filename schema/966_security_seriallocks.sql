-- The suite's serialising locks were advisory locks on keys any login can
-- compute (hashtext('BuhChart'), 0 and the like): a clerk with no right who
-- took one in a session of his own stopped every writer behind it. A
-- serialising lock is now a row lock on a row of LwSerialLock, a table no
-- login but its owner may read, write or lock: only LwSerialLockTake, called
-- by the functions of the work it guards (SECURITY DEFINER, each checking
-- who may do that work), takes one, so nobody can take it first except by
-- doing that work. A wait that lasts is refused
-- with the holder's name, as a document lock is.

CREATE TABLE IF NOT EXISTS LwSerialLock (
    Name varchar(63) NOT NULL,
    Key bigint NOT NULL DEFAULT 0,
    PRIMARY KEY (Name, Key)
);
REVOKE ALL ON LwSerialLock FROM PUBLIC;
-- The locks of fixed names stand from the start: a row made by the first
-- taker is seen by others only after his commit, and until then a waiter
-- cannot name him.
INSERT INTO LwSerialLock (Name, Key)
VALUES ('BuhChart', 0), ('ZpFrms', -1), ('ZpFrms', -2), ('ZpFrms', -3), ('*NextCode', 0)
ON CONFLICT DO NOTHING;

-- Who a server process is, as the users' lists show him: "<login>
-- (<workstation>)", or the login alone; NULL for no process.
CREATE OR REPLACE FUNCTION LwProcessHolderName(process int) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT COALESCE(NULLIF(trim(p.loginame), '') || COALESCE(' (' || NULLIF(trim(p.HostName), '') || ')', ''),
                    pg_get_userbyid(a.usesysid)::text)
    FROM pg_stat_get_activity(process) a
    LEFT JOIN LwProcInfoLive p ON p.SpId = a.pid
    WHERE process IS NOT NULL
    LIMIT 1
$$;
REVOKE ALL ON FUNCTION LwProcessHolderName(int) FROM PUBLIC;

-- The mark by which a waiter finds the holder of a lock: the row lock's
-- locker is a transaction number the server does not tie to a process
-- when it was taken inside a function's block, so each holder also holds a
-- shared advisory lock of this key, taken only if free (it never waits,
-- and a key held against it hides the name, never the lock).
CREATE OR REPLACE FUNCTION LwSerialLockMark(lockname text, lockkey bigint) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$
    SELECT hashtextextended(lockname || ':' || lockkey::text, 0)
$$;
REVOKE ALL ON FUNCTION LwSerialLockMark(text, bigint) FROM PUBLIC;

-- Who holds the lock now (another process than the caller's), or
-- 'другой пользователь' when the server does not say.
CREATE OR REPLACE FUNCTION LwSerialLockHolder(lockname text, lockkey bigint) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT COALESCE(LwProcessHolderName(
                        (SELECT l.pid FROM pg_locks l
                         WHERE l.locktype = 'advisory' AND l.granted AND l.pid <> pg_backend_pid()
                           AND l.database = (SELECT d.oid FROM pg_database d WHERE d.datname = current_database())
                           AND l.objsubid = 1
                           AND l.classid::bigint = (LwSerialLockMark(lockname, lockkey) >> 32) & 4294967295
                           AND l.objid::bigint = LwSerialLockMark(lockname, lockkey) & 4294967295
                         ORDER BY l.pid LIMIT 1)),
                    'другой пользователь')
$$;
REVOKE ALL ON FUNCTION LwSerialLockHolder(text, bigint) FROM PUBLIC;

-- Takes the lock (name, key) until the caller's transaction ends: alone,
-- or shared with the other holders of it shared. Without a lock time-out of
-- the session a wait lasts at most 20 seconds; one that times out is
-- refused with "Блокировку <name> держит пользователь <holder>"
-- (lock_not_available). With nowait: no wait at all; the holder's name is
-- answered then, NULL when the lock was taken.
CREATE OR REPLACE FUNCTION LwSerialLockTake(lockname text, lockkey bigint, shared boolean, nowait boolean)
RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    previous text := current_setting('lock_timeout');
BEGIN
    IF previous = '0' THEN
        PERFORM set_config('lock_timeout', '20s', true);
    END IF;
    BEGIN
        IF NOT EXISTS (SELECT 1 FROM LwSerialLock WHERE Name = lockname AND Key = lockkey) THEN
            INSERT INTO LwSerialLock (Name, Key) VALUES (lockname, lockkey) ON CONFLICT DO NOTHING;
        END IF;
        IF shared AND nowait THEN
            PERFORM 1 FROM LwSerialLock WHERE Name = lockname AND Key = lockkey FOR SHARE NOWAIT;
        ELSIF shared THEN
            PERFORM 1 FROM LwSerialLock WHERE Name = lockname AND Key = lockkey FOR SHARE;
        ELSIF nowait THEN
            PERFORM 1 FROM LwSerialLock WHERE Name = lockname AND Key = lockkey FOR UPDATE NOWAIT;
        ELSE
            PERFORM 1 FROM LwSerialLock WHERE Name = lockname AND Key = lockkey FOR UPDATE;
        END IF;
    EXCEPTION WHEN lock_not_available THEN
        PERFORM set_config('lock_timeout', previous, true);
        IF nowait THEN
            RETURN LwSerialLockHolder(lockname, lockkey);
        END IF;
        RAISE EXCEPTION 'Блокировку % держит пользователь %', ltrim(lockname, '*'),
            LwSerialLockHolder(lockname, lockkey)
            USING ERRCODE = 'lock_not_available';
    END;
    PERFORM set_config('lock_timeout', previous, true);
    PERFORM pg_try_advisory_xact_lock_shared(LwSerialLockMark(lockname, lockkey));
    RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION LwSerialLockTake(text, bigint, boolean, boolean) FROM PUBLIC;

-- The lock of work every user does (the next code of a new record): any
-- user takes it, as that work does, for his own transaction. Its names are
-- kept with a leading "*", apart from the locks of the functions below, so
-- that no name given here reaches one of those.
CREATE OR REPLACE FUNCTION LwSerialLock(lockname text, lockkey bigint DEFAULT 0) RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT LwSerialLockTake('*' || lockname, lockkey, false, false)
$$;
REVOKE ALL ON FUNCTION LwSerialLock(text, bigint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION LwSerialLock(text, bigint) TO lw_users;

-- The chart of accounts against its restructuring (see BuhChartPostingLock):
-- posting writers hold it shared, a restructuring alone.
CREATE OR REPLACE FUNCTION BuhChartPostingLock() RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT LwSerialLockTake('BuhChart', 0, true, false)
$$;

CREATE OR REPLACE FUNCTION BuhChartRestructureLock() RETURNS text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT LwSerialLockTake('BuhChart', 0, false, true)
$$;
REVOKE ALL ON FUNCTION BuhChartPostingLock(), BuhChartRestructureLock() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION BuhChartPostingLock(), BuhChartRestructureLock() TO lw_users;
