-- The programs' work that must take turns (the calculation of an employee,
-- the numbering of sheets and registries, a settings row, a tax card, a
-- pack of records…) used to take advisory locks on keys any login can
-- compute, so a clerk with no right who took one first in a session of his
-- own stopped that work for everybody. Such work now takes a row lock of
-- LwSerialLock (no login but the schema's owner can lock its rows) through
-- LwWorkLock, and only for a kind of work the caller may do: every kind is
-- listed in LwWorkLockKind with the rights' roles or the rights (path and
-- name) of whoever does it. A kind that lists neither is work every user of
-- the users' list does; a login the list does not name takes none. A wait
-- that lasts is refused with the holder's name, as the serialising locks
-- are.

CREATE TABLE IF NOT EXISTS LwWorkLockKind (
    Name varchar(60) NOT NULL PRIMARY KEY,
    -- Roles of rights (lw_zp_…) of which the taker holds one here …
    Roles text[],
    -- … or rights, "path" and "name" in turn, of which he holds one.
    Rights text[]
);
REVOKE ALL ON LwWorkLockKind FROM PUBLIC;

-- The names of LwWorkLock are kept with a leading "#", apart from the
-- serialising locks of fixed names and from those of LwSerialLock ("*").
CREATE OR REPLACE FUNCTION LwSerialLockTake(lockname text, lockkey bigint, shared boolean, nowait boolean)
RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    previous text := current_setting('lock_timeout');
BEGIN
    -- A key's row that another taker has just made waits for his
    -- transaction: without waiting, that is a lock held, answered at once.
    IF nowait THEN
        PERFORM set_config('lock_timeout', '1ms', true);
    ELSIF previous = '0' THEN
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
        RAISE EXCEPTION 'Блокировку % держит пользователь %', ltrim(lockname, '*#'),
            LwSerialLockHolder(lockname, lockkey)
            USING ERRCODE = 'lock_not_available';
    END;
    PERFORM set_config('lock_timeout', previous, true);
    PERFORM pg_try_advisory_xact_lock_shared(LwSerialLockMark(lockname, lockkey));
    RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION LwSerialLockTake(text, bigint, boolean, boolean) FROM PUBLIC;

-- Refuses the session's login the work lock of the kind unless he may do
-- that work (see LwWorkLockKind); an unknown kind is refused to everybody.
CREATE OR REPLACE FUNCTION LwWorkLockAllowed(lockname text) RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    kind LwWorkLockKind%ROWTYPE;
    i int;
BEGIN
    SELECT * INTO kind FROM LwWorkLockKind WHERE Name = lockname;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Неизвестная блокировка %', lockname USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF LwIsAdmin(session_user) THEN
        RETURN;
    END IF;
    IF LwLoginUsrCode(session_user) IS NULL THEN
        RAISE EXCEPTION 'Пользователь % не найден в списке пользователей', session_user
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    IF kind.Roles IS NULL AND kind.Rights IS NULL THEN
        RETURN;
    END IF;
    IF EXISTS (SELECT 1 FROM unnest(kind.Roles) r WHERE LwRoleHeldHere(session_user, r)) THEN
        RETURN;
    END IF;
    FOR i IN 1 .. COALESCE(array_length(kind.Rights, 1), 0) / 2 LOOP
        IF LwLoginHasRight(session_user, kind.Rights[2 * i - 1], kind.Rights[2 * i]) THEN
            RETURN;
        END IF;
    END LOOP;
    RAISE EXCEPTION 'Нет права на работу, которую защищает блокировка %', lockname
        USING ERRCODE = 'insufficient_privilege';
END
$$;
REVOKE ALL ON FUNCTION LwWorkLockAllowed(text) FROM PUBLIC;

-- Takes the work lock (kind, key) until the caller's transaction ends. It
-- waits at most the session's lock time-out (20 seconds when the session
-- sets none) and is then refused with "Блокировку <kind> держит
-- пользователь <holder>" (lock_not_available). With nowait it does not
-- wait: the holder's name is answered then, NULL when the lock was taken.
CREATE OR REPLACE FUNCTION LwWorkLock(lockname text, lockkey bigint DEFAULT 0, nowait boolean DEFAULT false)
RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    PERFORM LwWorkLockAllowed(lockname);
    RETURN LwSerialLockTake('#' || lockname, lockkey, false, nowait);
END
$$;
REVOKE ALL ON FUNCTION LwWorkLock(text, bigint, boolean) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION LwWorkLock(text, bigint, boolean) TO lw_users, lw_admins;

-- The work locks of many keys of one kind at once (the employees of a
-- calculation's block), in the keys' order, so that two takers of
-- overlapping sets never wait for each other crosswise: one statement in one
-- block, not a block per key (a block of 250 employees would open more
-- subtransactions than a session keeps in its own cache, and every other
-- session's snapshot would look into the server's list of them). A time-out
-- names the holder of the first key held by another.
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
