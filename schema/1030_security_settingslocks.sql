-- The settings' locks (the enterprise's requisites, the settings lists)
-- are document locks of ZpIniFile whose keys name a section, such as
-- "Параметры предприятия 5", not a row of it: the sight check of a row
-- found none and refused every clerk, so only administrators could open
-- the settings for a change. Such a lock is taken as before the check,
-- under the server's name of the session; the rows of every other table
-- are still locked only where the caller sees them.

CREATE OR REPLACE FUNCTION LwLockDoc(p_Table varchar, p_DocId varchar, p_Descr varchar, p_Lock int,
                                     INOUT UsrID varchar, INOUT ArmID varchar,
                                     OUT IsLock smallint, OUT LockDate timestamp)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    named varchar := UsrID;
    recorded varchar;
BEGIN
    -- every user may call: a user locks a document he sees when he opens
    -- it for a change, under the name the server knows him by; a lock of
    -- the settings names a section of them, not a row.
    IF p_Lock <> 0 AND NOT LwIsAdmin(session_user) AND lower(p_Table) <> 'zpinifile'
       AND NOT LwDocSeen(p_Table, p_DocId) THEN
        RAISE EXCEPTION 'Нет доступа к документу % таблицы %', p_DocId, p_Table
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    IF NOT LwIsAdmin(session_user) OR COALESCE(named, '') = '' THEN
        named := left(LwSessionUser(pg_backend_pid()), 100);
        ArmID := left(COALESCE(LwSessionWorkstation(pg_backend_pid()), NULLIF(ArmID, '')), 30);
    END IF;
    SELECT t.UsrID, t.ArmID, t.IsLock, t.LockDate INTO recorded, ArmID, IsLock, LockDate
    FROM LwLockDocTake(p_Table, p_DocId, p_Descr, p_Lock, named, ArmID) t;
    UsrID := recorded;
    IF IsLock = 0 AND p_Lock <> 0 THEN
        -- the taking keeps 30 characters of a name; a full name is longer
        UPDATE LwDocLocks l SET UsrID = named
        WHERE l.TableName = p_Table AND l.DocId = p_DocId AND l.UsrID IS DISTINCT FROM named
          AND l.SpId = pg_backend_pid() AND l.BackendStart = LwBackendStart();
        UsrID := named;
    END IF;
END
$$;
