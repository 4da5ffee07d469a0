-- A document lock is recorded under the name the users' book gives the
-- session's user and the workstation his program registered, for every
-- caller. Administrators could still write any holder's name ("Главный
-- бухгалтер"), which the others were then shown as the one in their way:
-- the name shown must be the one the server knows, so that a refused
-- clerk can find who holds the document. The workstation the caller
-- passes stays only for a session that registered none. The settings'
-- locks, whose keys name a section and not a row, are still taken by any
-- user.
CREATE OR REPLACE FUNCTION LwLockDoc(p_Table varchar, p_DocId varchar, p_Descr varchar, p_Lock int,
                                     INOUT UsrID varchar, INOUT ArmID varchar,
                                     OUT IsLock smallint, OUT LockDate timestamp)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    named varchar := left(LwSessionUser(pg_backend_pid()), 100);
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
    ArmID := left(COALESCE(LwSessionWorkstation(pg_backend_pid()), NULLIF(ArmID, '')), 30);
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
