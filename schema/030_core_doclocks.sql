-- Document locks: a user who opens a document for a change holds it, so a
-- second user learns who works on it (user, workstation, since when) instead
-- of overwriting the first one's work. A lock belongs to a server process
-- (backend pid + its start time): when the process ends, however it ends, its
-- locks are void; they are ignored and cleared by the next caller.
CREATE TABLE IF NOT EXISTS LwDocLocks (
    TableName varchar(128) COLLATE ci NOT NULL,
    DocId varchar(128) COLLATE ci NOT NULL,
    Descr varchar(255) COLLATE ci,
    UsrID varchar(30) COLLATE ci,
    ArmID varchar(30) COLLATE ci,
    LockDate timestamp(0) NOT NULL,
    SpId int NOT NULL,
    BackendStart timestamptz NOT NULL,
    PRIMARY KEY (TableName, DocId)
);

-- The start time of the calling server process; with the pid it names the
-- process uniquely, as pids are reused.
CREATE OR REPLACE FUNCTION LwBackendStart()
RETURNS timestamptz
LANGUAGE sql STABLE SET search_path = pg_catalog AS $$
    SELECT a.backend_start FROM pg_stat_get_activity(pg_backend_pid()) a
$$;

-- Locks (p_Lock <> 0) or only tests (p_Lock = 0) the document p_DocId of
-- p_Table for the calling process. IsLock = 1 when another live process holds
-- it: UsrID, ArmID and LockDate then name that holder. Otherwise IsLock = 0,
-- and with p_Lock the caller holds the document (a lock it already holds is
-- kept with its first date); UsrID and ArmID give back the caller's own.
-- The insert with ON CONFLICT makes taking the lock atomic: of two sessions
-- racing for one document exactly one becomes the holder.
CREATE OR REPLACE FUNCTION LwLockDoc(p_Table varchar, p_DocId varchar, p_Descr varchar, p_Lock int,
                                     INOUT UsrID varchar, INOUT ArmID varchar,
                                     OUT IsLock smallint, OUT LockDate timestamp)
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
DECLARE
    v_pid int := pg_backend_pid();
    v_start timestamptz := LwBackendStart();
    v_row LwDocLocks%ROWTYPE;
    v_try int := 0;
BEGIN
    IF COALESCE(p_Table, '') = '' OR COALESCE(p_DocId, '') = '' THEN
        RAISE EXCEPTION 'Не задан документ для блокировки' USING ERRCODE = 'LW030';
    END IF;
    LOOP
        v_try := v_try + 1;
        IF p_Lock <> 0 THEN
            INSERT INTO LwDocLocks (TableName, DocId, Descr, UsrID, ArmID, LockDate, SpId, BackendStart)
            VALUES (p_Table, p_DocId, left(p_Descr, 255), left(UsrID, 30), left(ArmID, 30),
                    localtimestamp(0), v_pid, v_start)
            ON CONFLICT (TableName, DocId) DO NOTHING
            RETURNING * INTO v_row;
            IF FOUND THEN
                IsLock := 0;
                LockDate := v_row.LockDate;
                RETURN;
            END IF;
        END IF;
        SELECT * INTO v_row FROM LwDocLocks l
        WHERE l.TableName = p_Table AND l.DocId = p_DocId FOR UPDATE;
        IF NOT FOUND THEN
            IF p_Lock = 0 THEN
                IsLock := 0;
                LockDate := NULL;
                RETURN;
            END IF;
            -- released between our insert and our read: try again
        ELSIF v_row.SpId = v_pid AND v_row.BackendStart = v_start THEN
            IsLock := 0;
            LockDate := v_row.LockDate;
            RETURN;
        ELSIF NOT EXISTS (SELECT 1 FROM LwLiveProcesses() a
                          WHERE a.pid = v_row.SpId AND a.backend_start = v_row.BackendStart) THEN
            DELETE FROM LwDocLocks l WHERE l.TableName = v_row.TableName AND l.DocId = v_row.DocId;
            IF p_Lock = 0 THEN
                IsLock := 0;
                LockDate := NULL;
                RETURN;
            END IF;
        ELSE
            IsLock := 1;
            UsrID := v_row.UsrID;
            ArmID := v_row.ArmID;
            LockDate := v_row.LockDate;
            RETURN;
        END IF;
        IF v_try > 10 THEN
            RAISE EXCEPTION 'Не удалось заблокировать документ' USING ERRCODE = 'LW031';
        END IF;
    END LOOP;
END
$$;

-- Releases the document if the calling process holds it; another holder's
-- lock stays. Also clears the void locks of processes that no longer run.
CREATE OR REPLACE FUNCTION LwUnlockDoc(p_Table varchar, p_DocId varchar)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
    -- every user may call: it frees only the caller's own session's lock and the locks of sessions that ended.
BEGIN
    DELETE FROM LwDocLocks l
    WHERE l.TableName = p_Table AND l.DocId = p_DocId
      AND l.SpId = pg_backend_pid() AND l.BackendStart = LwBackendStart();
    DELETE FROM LwDocLocks l
    WHERE NOT EXISTS (SELECT 1 FROM LwLiveProcesses() a
                      WHERE a.pid = l.SpId AND a.backend_start = l.BackendStart);
END
$$;

GRANT SELECT ON LwDocLocks TO PUBLIC;
