-- A work lock stood on any key its taker named: one call held the tax
-- cards of every branch, and a holder of "Запуск расчета" of one branch
-- took the calculation of employees he cannot see, refusing another
-- branch's calculation. A key that stands for a row (an employee, a tax
-- card, a calculation place) is now taken only by one who sees that row.
-- And a document lock recorded whatever holder's name and workstation its
-- caller wrote ("Главный бухгалтер"): a user's lock now names him as the
-- server knows his session, as every other lock does.

-- Refuses the session's login a key of the kind that stands for a row he
-- does not see (a row that is not there is not seen either): an employee
-- (the calculation), a tax card (its sums), a calculation place (the
-- generation of its sheets).
-- Administrators see every row; kinds whose keys name no row (a year, a
-- number, a text's hash) pass.
CREATE OR REPLACE FUNCTION LwWorkLockKeysSeen(lockname text, lockkeys bigint[]) RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    places int[];
    unseen bigint;
BEGIN
    IF LwIsAdmin(session_user) OR lockname NOT IN ('ZpCalcEmp', 'IncLst', 'LSHPVed.Generate') THEN
        RETURN;
    END IF;
    -- The rows' own guards: an employee and a tax card are seen with
    -- their calculation place (or when they have none).
    places := LwVisiblePlaces(session_user);
    IF places IS NULL THEN
        RETURN;
    END IF;
    SELECT k INTO unseen FROM unnest(lockkeys) k
    WHERE k IS NOT NULL
      AND NOT EXISTS (SELECT 1
                      FROM (SELECT e.Place FROM ZpEmp e WHERE lockname = 'ZpCalcEmp' AND e.KeyEmp = k
                            UNION ALL
                            SELECT c.Place FROM IncCards c WHERE lockname = 'IncLst' AND c.CardKey = k
                            UNION ALL
                            SELECT p.KeyPlc FROM ZpPlace p WHERE lockname = 'LSHPVed.Generate' AND p.KeyPlc = k) r
                      WHERE COALESCE(r.Place, 0) = 0 OR r.Place = ANY (places))
    ORDER BY k LIMIT 1;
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
-- name the holder they lock for (he may write the lock table anyway). The
-- lock itself is taken as before, by the function under its new name.
ALTER FUNCTION LwLockDoc(varchar, varchar, varchar, int, varchar, varchar) RENAME TO LwLockDocTake;
ALTER FUNCTION LwLockDocTake(varchar, varchar, varchar, int, varchar, varchar) SET search_path = public, pg_temp;
REVOKE ALL ON FUNCTION LwLockDocTake(varchar, varchar, varchar, int, varchar, varchar) FROM PUBLIC;

CREATE OR REPLACE FUNCTION LwLockDoc(p_Table varchar, p_DocId varchar, p_Descr varchar, p_Lock int,
                                     INOUT UsrID varchar, INOUT ArmID varchar,
                                     OUT IsLock smallint, OUT LockDate timestamp)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    named varchar := UsrID;
    recorded varchar;
BEGIN
    -- every user may call: a user locks the document he opens for a
    -- change, under the name the server knows him by.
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
