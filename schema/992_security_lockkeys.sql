-- A work lock stood on any key its taker named: one call held the tax
-- cards of every branch, and a holder of "Запуск расчета" of one branch
-- took the calculation of employees he cannot see, refusing another
-- branch's calculation. A key that stands for a row (an employee, a tax
-- card, a calculation place) is now taken only by one who sees that row.
-- And a document lock recorded whatever holder's name and workstation its
-- caller wrote ("Главный бухгалтер"): a user's lock now names him as the
-- server knows his session, as every other lock does.

-- Refuses the session's login a key of the kind that stands for a row he
-- does not see (a row that is not there is not seen either).
-- Administrators see every row; kinds whose keys name no row (a year, a
-- number, a text's hash) pass.
CREATE OR REPLACE FUNCTION LwWorkLockKeysSeen(lockname text, lockkeys bigint[]) RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    places int[];
    cous int[];
    unseen bigint;
BEGIN
    IF LwIsAdmin(session_user) THEN
        RETURN;
    END IF;
    IF lockname = 'ZpCalcEmp' THEN
        places := LwVisiblePlaces(session_user);
        IF places IS NULL THEN
            RETURN;
        END IF;
        SELECT k INTO unseen FROM unnest(lockkeys) k
        WHERE k IS NOT NULL
          AND NOT EXISTS (SELECT 1 FROM ZpEmp e
                          WHERE e.KeyEmp = k AND (COALESCE(e.Place, 0) = 0 OR e.Place = ANY (places)))
        ORDER BY k LIMIT 1;
    ELSIF lockname = 'LSHPVed.Generate' THEN
        places := LwVisiblePlaces(session_user);
        IF places IS NULL THEN
            RETURN;
        END IF;
        SELECT k INTO unseen FROM unnest(lockkeys) k
        WHERE k IS NOT NULL AND NOT k = ANY (places)
        ORDER BY k LIMIT 1;
    ELSIF lockname = 'IncLst' THEN
        cous := LwVisibleCous(session_user);
        IF cous IS NULL THEN
            RETURN;
        END IF;
        SELECT k INTO unseen FROM unnest(lockkeys) k
        WHERE k IS NOT NULL
          AND NOT EXISTS (SELECT 1 FROM IncCards c
                          WHERE c.CardKey = k AND (COALESCE(c.Reg, 0) = 0 OR c.Reg = ANY (cous)))
        ORDER BY k LIMIT 1;
    END IF;
    IF unseen IS NOT NULL THEN
        RAISE EXCEPTION 'Нет доступа к записи % работы, которую защищает блокировка %', unseen, lockname
            USING ERRCODE = 'insufficient_privilege';
    END IF;
END
$$;
REVOKE ALL ON FUNCTION LwWorkLockKeysSeen(text, bigint[]) FROM PUBLIC;

-- A holder's full name, as the users' book keeps it, fits the lock's row.
ALTER TABLE LwDocLocks ALTER COLUMN UsrID TYPE varchar(100) COLLATE ci;

-- The document lock, its holder named by the server: a user's lock is
-- recorded under his name in the users' book and his session's
-- workstation, whatever he writes. An administrator's own tools may still
-- name the holder they lock for (he may write the lock table anyway).
CREATE OR REPLACE FUNCTION LwLockDoc(p_Table varchar, p_DocId varchar, p_Descr varchar, p_Lock int,
                                     INOUT UsrID varchar, INOUT ArmID varchar,
                                     OUT IsLock smallint, OUT LockDate timestamp)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    v_pid int := pg_backend_pid();
    v_start timestamptz := LwBackendStart();
    v_row LwDocLocks%ROWTYPE;
    v_try int := 0;
BEGIN
    -- every user may call: a user locks the document he opens for a
    -- change, under the name the server knows him by.
    IF COALESCE(p_Table, '') = '' OR COALESCE(p_DocId, '') = '' THEN
        RAISE EXCEPTION 'Не задан документ для блокировки' USING ERRCODE = 'LW030';
    END IF;
    IF NOT LwIsAdmin(session_user) OR COALESCE(UsrID, '') = '' THEN
        UsrID := left(LwSessionUser(v_pid), 100);
        ArmID := left(COALESCE(LwSessionWorkstation(v_pid), NULLIF(ArmID, '')), 30);
    END IF;
    LOOP
        v_try := v_try + 1;
        IF p_Lock <> 0 THEN
            INSERT INTO LwDocLocks (TableName, DocId, Descr, UsrID, ArmID, LockDate, SpId, BackendStart)
            VALUES (p_Table, p_DocId, left(p_Descr, 255), left(UsrID, 100), left(ArmID, 30),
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

-- A card's sums are written from its card, and by the import from the
-- payroll, by one whose right "Налоговая карточка" reaches "Изменение"
-- (the card opens only for viewing below it); a month's insurance and
-- calculation report lines, as the unified tax's and the pension fund's
-- are, by one whose advance payments' right reaches "Изменение".
INSERT INTO LwWorkLockKind (Name, Roles, Rights, RightValues) VALUES
    ('IncLst', NULL, NULL, ARRAY['Фискарта', 'Налоговая карточка', 'Изменение']),
    ('IncStrahRptLst', NULL, NULL, ARRAY['Фискарта', 'Расчет по аван.платежам по ЕСН', 'Изменение']),
    ('IncRsvRptLst', NULL, NULL, ARRAY['Фискарта', 'Расчет по аван.платежам по ЕСН', 'Изменение'])
ON CONFLICT (Name) DO UPDATE SET Roles = EXCLUDED.Roles, Rights = EXCLUDED.Rights,
                                 RightValues = EXCLUDED.RightValues;
