-- The work locks of many keys (the employees of a calculation's block)
-- were taken one key at a time, each in a block of its own that catches a
-- time-out: a block of 250 employees opened 250 subtransactions, more than
-- a session keeps in its own cache, and while it ran every other session's
-- snapshot had to look into the server's list of subtransactions. The keys
-- are now locked by one statement, in their order (so that two takers of
-- overlapping sets never wait for each other crosswise), in one block; a
-- time-out still names the holder of the first key held by another.

CREATE OR REPLACE FUNCTION LwWorkLocks(lockname text, lockkeys bigint[]) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    previous text := current_setting('lock_timeout');
    locked text := '#' || lockname;
    holder text;
    k bigint;
BEGIN
    PERFORM LwWorkLockAllowed(lockname);
    IF previous = '0' THEN
        PERFORM set_config('lock_timeout', '20s', true);
    END IF;
    BEGIN
        INSERT INTO LwSerialLock (Name, Key)
        SELECT DISTINCT locked, u FROM unnest(lockkeys) u
        WHERE u IS NOT NULL AND NOT EXISTS (SELECT 1 FROM LwSerialLock l WHERE l.Name = locked AND l.Key = u)
        ORDER BY 2
        ON CONFLICT DO NOTHING;
        PERFORM 1 FROM LwSerialLock WHERE Name = locked AND Key = ANY (lockkeys) ORDER BY Key FOR UPDATE;
    EXCEPTION WHEN lock_not_available THEN
        PERFORM set_config('lock_timeout', previous, true);
        FOR k IN SELECT DISTINCT u FROM unnest(lockkeys) u WHERE u IS NOT NULL ORDER BY u LOOP
            holder := LwSerialLockHolder(locked, k);
            EXIT WHEN holder <> 'другой пользователь';
        END LOOP;
        RAISE EXCEPTION 'Блокировку % держит пользователь %', lockname, COALESCE(holder, 'другой пользователь')
            USING ERRCODE = 'lock_not_available';
    END;
    PERFORM set_config('lock_timeout', previous, true);
    PERFORM pg_try_advisory_xact_lock_shared(LwSerialLockMark(locked, u))
    FROM (SELECT DISTINCT u FROM unnest(lockkeys) u WHERE u IS NOT NULL) k;
END
$$;
REVOKE ALL ON FUNCTION LwWorkLocks(text, bigint[]) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION LwWorkLocks(text, bigint[]) TO lw_users, lw_admins;
