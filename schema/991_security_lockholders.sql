-- The server's locks of work that takes turns (LwSerialLock's rows) kept
-- three faults. A holder was named by a shared advisory lock of a key any
-- login could compute: a clerk holding that key hid the holder, and every
-- key of a call cost a lock of the server's shared memory, so an import
-- locking the tax cards of a large organisation ran out of it. Every key
-- ever locked stayed a row of the table, and a session could add rows
-- without end. And the lock of the next code, open to any login of the
-- users' role under any name, stopped every new record of the database.
--
-- Now a holder is found from the lock row itself: the row's locker is the
-- holder's transaction, and the server's own list of locks ties that
-- transaction to its process. A lock is therefore taken at the level of
-- the caller's transaction (a wait happens in a block of its own that is
-- always undone, and the lock is then taken without waiting), so that no
-- sub-transaction hides the holder. A key stands on one row of a bounded
-- set, its remainder by 65536 (keys of fewer than five digits, the usual
-- employees, cards and years, are their own rows; a larger one may share
-- its row with another, which then only waits for it). The public lock
-- takes only the next code, and only for a user of this database's list.
-- Every holder is named as the users' book names him (his full name),
-- with the workstation his program registered, in every program alike.

-- Keys folded into the bounded set (the sign is kept: the reserved rows of
-- negative keys stay themselves).
CREATE OR REPLACE FUNCTION LwLockSlot(lockkey bigint) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$
    SELECT lockkey % 65536
$$;
REVOKE ALL ON FUNCTION LwLockSlot(bigint) FROM PUBLIC;

-- Rows the bounded set no longer has, and the public lock's names other
-- than the next code, stand for no lock any more; rows held now are left.
DELETE FROM LwSerialLock
WHERE ctid = ANY (ARRAY(SELECT ctid FROM LwSerialLock
                        WHERE Key <> LwLockSlot(Key) OR (Name LIKE '*%' AND Name <> '*NextCode')
                        FOR UPDATE SKIP LOCKED));

-- A server process as the users see it: the name the users' book gives
-- the user of its login (his full name, else the book's name of him; the
-- login itself when the book does not list it), and the workstation its
-- program registered; NULL where the server knows none.
CREATE OR REPLACE FUNCTION LwSessionUser(process int) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT COALESCE((SELECT COALESCE(NULLIF(btrim(u.Comm), ''), NULLIF(btrim(u.UsrName), '')) FROM UsrList u
                     WHERE u.UsrCode = LwLoginUsrCode(pg_get_userbyid(a.usesysid)::text)),
                    pg_get_userbyid(a.usesysid)::text)
    FROM pg_stat_get_activity(process) a
    WHERE process IS NOT NULL
    LIMIT 1
$$;
REVOKE ALL ON FUNCTION LwSessionUser(int) FROM PUBLIC;

CREATE OR REPLACE FUNCTION LwSessionWorkstation(process int) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT NULLIF(btrim(p.HostName), '')
    FROM pg_stat_get_activity(process) a
    JOIN LwProcInfo p ON p.SpId = a.pid AND p.BackendStart = a.backend_start
    WHERE process IS NOT NULL
    LIMIT 1
$$;
REVOKE ALL ON FUNCTION LwSessionWorkstation(int) FROM PUBLIC;

-- One naming of a holder for every lock and every program: "<name>
-- (<workstation>)", or the name alone; NULL for no process.
CREATE OR REPLACE FUNCTION LwHolderName(process int) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT LwSessionUser(process) || COALESCE(' (' || LwSessionWorkstation(process) || ')', '')
$$;
REVOKE ALL ON FUNCTION LwHolderName(int) FROM PUBLIC;

-- The older name, which the schema's functions ask.
CREATE OR REPLACE FUNCTION LwProcessHolderName(process int) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT LwHolderName(process)
$$;
REVOKE ALL ON FUNCTION LwProcessHolderName(int) FROM PUBLIC;

-- The process whose transaction holds the row (name, slot), other than the
-- caller's: the row's locker is a transaction (or, for several sharing
-- holders, a group of them) that the server's list of locks ties to its
-- process. A row another taker has just made is not seen until his
-- commit: its maker is then the one process, if only one, that writes the
-- lock table in an open transaction. Relations are told apart by their
-- database too: copies of one database share their tables' numbers.
CREATE OR REPLACE FUNCTION LwSerialLockHolderPid(lockname text, slot bigint) RETURNS int
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    locker xid;
    holder int;
BEGIN
    SELECT l.xmax INTO locker FROM LwSerialLock l WHERE l.Name = lockname AND l.Key = slot;
    IF FOUND AND locker::text <> '0' THEN
        SELECT k.pid INTO holder FROM pg_locks k
        WHERE k.locktype = 'transactionid' AND k.transactionid = locker AND k.granted
          AND k.mode = 'ExclusiveLock' AND k.pid <> pg_backend_pid()
        LIMIT 1;
        IF holder IS NULL THEN
            BEGIN
                SELECT k.pid INTO holder
                FROM pg_get_multixact_members(locker) m
                JOIN pg_locks k ON k.locktype = 'transactionid' AND k.transactionid = m.xid AND k.granted
                                AND k.mode = 'ExclusiveLock' AND k.pid <> pg_backend_pid()
                ORDER BY k.pid LIMIT 1;
            EXCEPTION WHEN OTHERS THEN
                -- not a group: the locker has ended
                holder := NULL;
            END;
        END IF;
        IF holder IS NOT NULL THEN
            RETURN holder;
        END IF;
    END IF;
    SELECT min(k.pid) INTO holder FROM pg_locks k
    WHERE k.locktype = 'relation' AND k.relation = 'lwseriallock'::regclass AND k.granted
      AND k.database = (SELECT d.oid FROM pg_database d WHERE d.datname = current_database())
      AND k.mode = 'RowExclusiveLock' AND k.pid <> pg_backend_pid()
    HAVING count(DISTINCT k.pid) = 1;
    RETURN holder;
END
$$;
REVOKE ALL ON FUNCTION LwSerialLockHolderPid(text, bigint) FROM PUBLIC;

-- Who holds the lock now (another process than the caller's), or
-- 'другой пользователь' when the server does not say.
CREATE OR REPLACE FUNCTION LwSerialLockHolder(lockname text, lockkey bigint) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT COALESCE(LwHolderName(LwSerialLockHolderPid(lockname, LwLockSlot(lockkey))), 'другой пользователь')
$$;
REVOKE ALL ON FUNCTION LwSerialLockHolder(text, bigint) FROM PUBLIC;

-- The mark of the older holders is no more.
DROP FUNCTION IF EXISTS LwSerialLockMark(text, bigint);

-- Waits, at most the given milliseconds, until the rows (name, slots)
-- could be taken: their makers at work and their holders are done. What
-- it took meanwhile is undone (only the answer stays): true when they are
-- free now, false when the time ran out (or the wait closed a circle of
-- waiters, which the server breaks on one of them).
CREATE OR REPLACE FUNCTION LwSerialLockAwait(lockname text, slots bigint[], shared boolean, milliseconds bigint)
RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    PERFORM set_config('lock_timeout', greatest(milliseconds, 1)::text || 'ms', true);
    INSERT INTO LwSerialLock (Name, Key)
    SELECT lockname, s FROM unnest(slots) s ORDER BY 2
    ON CONFLICT DO NOTHING;
    IF shared THEN
        PERFORM 1 FROM LwSerialLock WHERE Name = lockname AND Key = ANY (slots) ORDER BY Key FOR SHARE;
    ELSE
        PERFORM 1 FROM LwSerialLock WHERE Name = lockname AND Key = ANY (slots) ORDER BY Key FOR UPDATE;
    END IF;
    RAISE EXCEPTION USING ERRCODE = 'LW991';
EXCEPTION
    WHEN SQLSTATE 'LW991' THEN
        RETURN true;
    WHEN lock_not_available OR deadlock_detected THEN
        RETURN false;
END
$$;
REVOKE ALL ON FUNCTION LwSerialLockAwait(text, bigint[], boolean, bigint) FROM PUBLIC;

-- How long a taker may wait: the session's lock time-out, 20 seconds when
-- it sets none.
CREATE OR REPLACE FUNCTION LwSerialLockPatience() RETURNS bigint
LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN w = 0 THEN 20000 ELSE w END
    FROM (SELECT (extract(epoch FROM current_setting('lock_timeout')::interval) * 1000)::bigint AS w) t
$$;
REVOKE ALL ON FUNCTION LwSerialLockPatience() FROM PUBLIC;

-- The refusal of a wait that lasted: "Блокировку <name> держит
-- пользователь <holder>" (lock_not_available).
CREATE OR REPLACE FUNCTION LwSerialLockRefuse(lockname text, slot bigint) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    RAISE EXCEPTION 'Блокировку % держит пользователь %', ltrim(lockname, '*#'), LwSerialLockHolder(lockname, slot)
        USING ERRCODE = 'lock_not_available';
END
$$;
REVOKE ALL ON FUNCTION LwSerialLockRefuse(text, bigint) FROM PUBLIC;

-- Makes the rows of the slots that no one has made, at the caller's level
-- (the made rows are locks of the caller until his commit). A maker at
-- work on one of them is waited for first, so that the caller is refused
-- naming him rather than waiting unnamed. Answers false when that wait
-- ran out.
CREATE OR REPLACE FUNCTION LwSerialLockMake(lockname text, slots bigint[], deadline timestamptz) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    missing bigint[];
    previous text := current_setting('lock_timeout');
BEGIN
    missing := ARRAY(SELECT s FROM unnest(slots) s
                     WHERE NOT EXISTS (SELECT 1 FROM LwSerialLock l WHERE l.Name = lockname AND l.Key = s)
                     ORDER BY 1);
    IF cardinality(missing) = 0 THEN
        RETURN true;
    END IF;
    IF NOT LwSerialLockAwait(lockname, missing, false,
                             (extract(epoch FROM deadline - clock_timestamp()) * 1000)::bigint) THEN
        RETURN false;
    END IF;
    PERFORM set_config('lock_timeout',
                       greatest((extract(epoch FROM deadline - clock_timestamp()) * 1000)::bigint, 1)::text || 'ms',
                       true);
    INSERT INTO LwSerialLock (Name, Key)
    SELECT lockname, s FROM unnest(missing) s ORDER BY 2
    ON CONFLICT DO NOTHING;
    PERFORM set_config('lock_timeout', previous, true);
    RETURN true;
END
$$;
REVOKE ALL ON FUNCTION LwSerialLockMake(text, bigint[], timestamptz) FROM PUBLIC;

-- Takes the lock (name, key) until the caller's transaction ends: alone,
-- or shared with the other holders of it shared. A wait lasts at most the
-- session's lock time-out (20 seconds when it sets none) and is then
-- refused with "Блокировку <name> держит пользователь <holder>"
-- (lock_not_available). With nowait: no wait at all; the holder's name is
-- answered then, NULL when the lock was taken.
CREATE OR REPLACE FUNCTION LwSerialLockTake(lockname text, lockkey bigint, shared boolean, nowait boolean)
RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    slot bigint := LwLockSlot(lockkey);
    deadline timestamptz := clock_timestamp()
                            + make_interval(secs => CASE WHEN nowait THEN 0.001 ELSE LwSerialLockPatience() / 1000.0 END);
BEGIN
    LOOP
        -- Taken here, not in a block of its own: the row's locker is then
        -- the caller's transaction, by which others find him.
        IF shared THEN
            PERFORM 1 FROM LwSerialLock WHERE Name = lockname AND Key = slot FOR SHARE SKIP LOCKED;
        ELSE
            PERFORM 1 FROM LwSerialLock WHERE Name = lockname AND Key = slot FOR UPDATE SKIP LOCKED;
        END IF;
        IF FOUND THEN
            RETURN NULL;
        END IF;
        IF NOT EXISTS (SELECT 1 FROM LwSerialLock WHERE Name = lockname AND Key = slot) THEN
            IF NOT LwSerialLockMake(lockname, ARRAY[slot], deadline) THEN
                IF nowait THEN
                    RETURN LwSerialLockHolder(lockname, slot);
                END IF;
                PERFORM LwSerialLockRefuse(lockname, slot);
            END IF;
        ELSIF nowait THEN
            RETURN LwSerialLockHolder(lockname, slot);
        ELSIF NOT LwSerialLockAwait(lockname, ARRAY[slot], shared,
                                    (extract(epoch FROM deadline - clock_timestamp()) * 1000)::bigint) THEN
            PERFORM LwSerialLockRefuse(lockname, slot);
        END IF;
        IF clock_timestamp() > deadline + interval '1 second' THEN
            PERFORM LwSerialLockRefuse(lockname, slot);
        END IF;
    END LOOP;
END
$$;
REVOKE ALL ON FUNCTION LwSerialLockTake(text, bigint, boolean, boolean) FROM PUBLIC;

-- The public lock takes only the next code of a new record (the work every
-- user does), for a user of this database's list: a login the list does
-- not name, or another name, is refused.
CREATE OR REPLACE FUNCTION LwSerialLock(lockname text, lockkey bigint DEFAULT 0) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    -- every user may call: a listed user takes the next code of the
    -- records he adds; the lock names him to whoever waits.
    IF lockname IS DISTINCT FROM 'NextCode' OR lockkey IS DISTINCT FROM 0 THEN
        RAISE EXCEPTION 'Неизвестная блокировка %', lockname USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF NOT LwIsAdmin(session_user) AND LwLoginUsrCode(session_user) IS NULL THEN
        RAISE EXCEPTION 'Пользователь % не найден в списке пользователей', session_user
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    PERFORM LwSerialLockTake('*NextCode', 0, false, false);
END
$$;
REVOKE ALL ON FUNCTION LwSerialLock(text, bigint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION LwSerialLock(text, bigint) TO lw_users, lw_admins;

-- The chart of accounts against its restructuring: posting writers (users
-- of this database's list) hold it shared; a restructuring, taken only by
-- one whose right "План счетов" holds "Реорганизация", alone.
CREATE OR REPLACE FUNCTION BuhChartPostingLock() RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    -- every user may call: a listed user writes postings; shared holders
    -- hinder no other writer, and a restructuring is refused naming them.
    IF NOT LwIsAdmin(session_user) AND LwLoginUsrCode(session_user) IS NULL THEN
        RAISE EXCEPTION 'Пользователь % не найден в списке пользователей', session_user
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    PERFORM LwSerialLockTake('BuhChart', 0, true, false);
END
$$;

CREATE OR REPLACE FUNCTION BuhChartRestructureLock() RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    IF NOT LwIsAdmin(session_user)
       AND NOT LwLoginHasAction(session_user, 'Бухгалтерские проводки', 'План счетов', 'Реорганизация') THEN
        RAISE EXCEPTION 'Нет права на реорганизацию плана счетов' USING ERRCODE = 'insufficient_privilege';
    END IF;
    RETURN LwSerialLockTake('BuhChart', 0, false, true);
END
$$;
REVOKE ALL ON FUNCTION BuhChartPostingLock(), BuhChartRestructureLock() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION BuhChartPostingLock(), BuhChartRestructureLock() TO lw_users, lw_admins;

-- The work locks of many keys of one kind at once (the employees of a
-- calculation's block, the cards of an import): every row is taken in one
-- statement without waiting; only keys held by others are then waited
-- for, one after the other in the keys' order, each named on a time-out.
-- The cost is one row lock a key, nothing of the server's shared memory.
CREATE OR REPLACE FUNCTION LwWorkLocks(lockname text, lockkeys bigint[]) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    locked text := '#' || lockname;
    slots bigint[];
    held bigint[];
    s bigint;
    deadline timestamptz;
BEGIN
    PERFORM LwWorkLockAllowed(lockname);
    PERFORM LwWorkLockKeysSeen(lockname, lockkeys);
    deadline := clock_timestamp() + make_interval(secs => LwSerialLockPatience() / 1000.0);
    slots := ARRAY(SELECT DISTINCT LwLockSlot(k) FROM unnest(lockkeys) k WHERE k IS NOT NULL ORDER BY 1);
    IF NOT LwSerialLockMake(locked, slots, deadline) THEN
        PERFORM LwSerialLockRefuse(locked, (SELECT min(s2) FROM unnest(slots) s2
                                            WHERE NOT EXISTS (SELECT 1 FROM LwSerialLock l
                                                              WHERE l.Name = locked AND l.Key = s2)));
    END IF;
    held := ARRAY(SELECT l.Key FROM LwSerialLock l WHERE l.Name = locked AND l.Key = ANY (slots)
                  ORDER BY l.Key FOR UPDATE SKIP LOCKED);
    IF cardinality(held) = cardinality(slots) THEN
        RETURN;
    END IF;
    FOR s IN SELECT x FROM unnest(slots) x EXCEPT SELECT y FROM unnest(held) y ORDER BY 1 LOOP
        PERFORM LwSerialLockTake(locked, s, false, false);
    END LOOP;
END
$$;
REVOKE ALL ON FUNCTION LwWorkLocks(text, bigint[]) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION LwWorkLocks(text, bigint[]) TO lw_users, lw_admins;

-- The work lock of one key: as before, with the key checked as LwWorkLocks
-- checks it.
CREATE OR REPLACE FUNCTION LwWorkLock(lockname text, lockkey bigint DEFAULT 0, nowait boolean DEFAULT false)
RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    PERFORM LwWorkLockAllowed(lockname);
    PERFORM LwWorkLockKeysSeen(lockname, ARRAY[lockkey]);
    RETURN LwSerialLockTake('#' || lockname, lockkey, false, nowait);
END
$$;
REVOKE ALL ON FUNCTION LwWorkLock(text, bigint, boolean) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION LwWorkLock(text, bigint, boolean) TO lw_users, lw_admins;
