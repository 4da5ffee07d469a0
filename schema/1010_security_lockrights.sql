-- Locks a clerk could hold without doing that work. Most kinds of work lock
-- named no right, so any listed user stopped the numbering of transfer
-- lists, the postings' settings, the pension fund's packs… for everybody;
-- keys were checked against the taker's sight only for three kinds; the
-- lock of the next code and the generic lock were open to every user under
-- any name; and a document lock took any document of any branch, an
-- administrator naming whatever holder he wrote.
--
-- Now every kind of work lock names the right of the window that does that
-- work, or says why every listed user does it (OpenWhy); every kind says
-- what row its key stands for (KeyRow), which the taker must see, or why
-- its key stands for no row (KeyWhy). The generic lock is no user's: the
-- programs take the next code through a lock of its own. A document is
-- locked only when its table's own guard shows its row to the caller, and
-- always under the name the server knows him by.

ALTER TABLE LwWorkLockKind ADD COLUMN IF NOT EXISTS OpenWhy text;
ALTER TABLE LwWorkLockKind ADD COLUMN IF NOT EXISTS KeyRow text
    CHECK (KeyRow IN ('employee', 'card', 'place', 'branch', 'branch32'));
ALTER TABLE LwWorkLockKind ADD COLUMN IF NOT EXISTS KeyWhy text;

-- The rights of the windows behind the kinds that named none.
UPDATE LwWorkLockKind k SET RightValues = v.RightValues
FROM (VALUES
    -- The postings' settings ("Настройка проводок") and the saved analysis
    -- of the budget's execution are in the accounting menu, which shows
    -- for a user whose right "Проводки" lets him view postings.
    ('ZpCfgProv', ARRAY['Бухгалтерские проводки', 'Проводки', 'Просмотр']),
    ('BuhAnIspBud', ARRAY['Бухгалтерские проводки', 'Проводки', 'Просмотр']),
    -- The bank export's options are set from the card transfers' window,
    -- shown with its right's viewing.
    ('ZpIniFile.BEOptions', ARRAY['Вагебук', 'Перевод на пласт. карточки', 'Просмотр'])
) AS v (Name, RightValues)
WHERE k.Name = v.Name;

-- Why the others are every listed user's work: their windows ask no right.
UPDATE LwWorkLockKind k SET OpenWhy = v.OpenWhy
FROM (VALUES
    ('ZpIniFile.Prz', 'the codes of additional signs are set in a window that asks no right; the server lets every '
                      'clerk write the section'),
    ('ZpIniFile.РазрТабл', 'the grade tables'' match is set in a window that asks no right; the server lets every '
                           'clerk write the section'),
    ('ZpIniFile.Печать перечислений', 'the transfer lists'' print settings are saved from the lists, which ask no '
                                      'right'),
    ('ZpIniFile.ZpNomSprav', 'every user makes certificates of average earnings and takes their next number'),
    ('ZpVedomHdr.NumVed', 'the transfer lists ask no right: every user numbers a new list'),
    ('plp.NumDoc', 'the payment orders are made from the transfer lists, which ask no right'),
    ('ZpReeFss.ReeXml_No', 'the social-insurance registries ask no right: every user exports one'),
    ('IncIndSvedPacks', 'the pension fund''s packs ask no right: every user makes, renumbers and imports them'),
    ('IncIndSved3Packs', 'the pension fund''s packs ask no right: every user makes, renumbers and imports them'),
    ('IncIndSved4Packs', 'the pension fund''s packs ask no right: every user makes, renumbers and imports them'),
    ('IncSvedMPacks', 'the pension fund''s packs ask no right: every user makes, renumbers and imports them'),
    ('PfrSettings', 'the pension fund''s export settings ask no right'),
    ('PlReceipt', 'every user receives messages and writes their receipts')
) AS v (Name, OpenWhy)
WHERE k.Name = v.Name;

-- What the keys stand for.
UPDATE LwWorkLockKind k SET KeyRow = v.KeyRow, KeyWhy = v.KeyWhy
FROM (VALUES
    ('ZpCalcEmp', 'employee', NULL),
    ('IncLst', 'card', NULL),
    ('LSHPVed.Generate', 'place', NULL),
    -- year * 1000 + branch
    ('LSHPVed.VedNum', 'branch', NULL),
    -- (year * 100 + month) * 1000 + branch
    ('IncEsnRptLst', 'branch', NULL),
    ('IncPfrRptLst', 'branch', NULL),
    ('IncStrahRptLst', 'branch', NULL),
    ('IncRsvRptLst', 'branch', NULL),
    ('IncNdfl6', 'branch', NULL),
    -- (year * 10 + quarter) * 2^32 + branch
    ('BuhAnIspBud', 'branch32', NULL),
    ('ZpIniFile.NU', NULL, 'one lock of the settings section'),
    ('ZpIniFile.CalcOtherCfg', NULL, 'one lock of the settings section'),
    ('ZpIniFile.Prz', NULL, 'one lock of the settings section'),
    ('ZpIniFile.РазрТабл', NULL, 'one lock of the settings section'),
    ('ZpIniFile.Печать перечислений', NULL, 'one lock of the settings section'),
    ('ZpIniFile.BEOptions', NULL, 'one lock of the settings sections'),
    ('ZpIniFile.ZpNomSprav', NULL, 'one lock of the settings section'),
    ('ZpBankExportHdr.RegNum', NULL, 'one lock of the registries'' numbers'),
    ('ZpVedomHdr.NumVed', NULL, 'the hash of a family''s prefix: numbers, not rows'),
    ('plp.NumDoc', NULL, 'one lock of the payment orders'' numbers'),
    ('ZpCfgProv', NULL, 'one lock of the postings'' settings'),
    ('ZpReeFss.ReeXml_No', NULL, 'the hash of a registry''s number, which no row has yet'),
    ('ZpDataImport', NULL, 'one import at a time'),
    ('IncIndSvedPacks', NULL, 'a year of the packs'),
    ('IncIndSved3Packs', NULL, 'a year of the packs'),
    ('IncIndSved4Packs', NULL, 'a year of the packs'),
    ('IncSvedMPacks', NULL, 'a year of the packs'),
    ('PfrSettings', NULL, 'one lock of the settings section'),
    ('Ndfl2Definition', NULL, 'an edition of the certificate''s form'),
    ('XLReportDefinition', NULL, 'the hash of a report''s program and name'),
    ('PlReceipt', NULL, 'the hash of a message the server delivers to its recipient only'),
    ('DbfLoad', NULL, 'administrators only'),
    ('Restore', NULL, 'administrators only'),
    ('CmpIni', NULL, 'administrators only')
) AS v (Name, KeyRow, KeyWhy)
WHERE k.Name = v.Name;

-- Refuses the session's login a key of the kind that stands for a row he
-- does not see (a row that is not there is not seen either): an employee,
-- a tax card, a calculation place, or a branch (the last three digits of
-- the key, or its low 32 bits), each as its rows' guards see them; a key of
-- no branch (0) is every user's, as rows of no branch are.
CREATE OR REPLACE FUNCTION LwWorkLockKeysSeen(lockname text, lockkeys bigint[]) RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    rowkind text;
    places int[];
    branches int[];
    unseen bigint;
BEGIN
    SELECT KeyRow INTO rowkind FROM LwWorkLockKind WHERE Name = lockname;
    IF rowkind IS NULL OR LwIsAdmin(session_user) THEN
        RETURN;
    END IF;
    IF rowkind IN ('branch', 'branch32') THEN
        branches := LwVisibleCous(session_user);
        IF branches IS NULL THEN
            RETURN;
        END IF;
        SELECT k INTO unseen FROM unnest(lockkeys) k
        WHERE k IS NOT NULL
          AND NOT EXISTS (SELECT 1
                          FROM (SELECT CASE WHEN rowkind = 'branch' THEN k % 1000
                                            ELSE (k & 4294967295)::bigint END AS b) t
                          WHERE t.b = 0
                             OR t.b IN (SELECT CASE WHEN rowkind = 'branch' THEN c % 1000 ELSE c END
                                        FROM unnest(branches) c))
        ORDER BY k LIMIT 1;
    ELSE
        places := LwVisiblePlaces(session_user);
        IF places IS NULL THEN
            RETURN;
        END IF;
        -- The rows' own guards: an employee and a tax card are seen with
        -- their calculation place (or when they have none).
        SELECT k INTO unseen FROM unnest(lockkeys) k
        WHERE k IS NOT NULL
          AND NOT EXISTS (SELECT 1
                          FROM (SELECT e.Place FROM ZpEmp e WHERE rowkind = 'employee' AND e.KeyEmp = k
                                UNION ALL
                                SELECT c.Place FROM IncCards c WHERE rowkind = 'card' AND c.CardKey = k
                                UNION ALL
                                SELECT p.KeyPlc FROM ZpPlace p WHERE rowkind = 'place' AND p.KeyPlc = k) r
                          WHERE COALESCE(r.Place, 0) = 0 OR r.Place = ANY (places))
        ORDER BY k LIMIT 1;
    END IF;
    IF unseen IS NOT NULL THEN
        RAISE EXCEPTION 'Нет доступа к записи % работы, которую защищает блокировка %', unseen, lockname
            USING ERRCODE = 'insufficient_privilege';
    END IF;
END
$$;
REVOKE ALL ON FUNCTION LwWorkLockKeysSeen(text, bigint[]) FROM PUBLIC;

-- The next code of a new record: the programs hold it across their own
-- statements (the largest code read, then their insert), so it is taken
-- directly, by a user of this database's list (every user adds records).
CREATE OR REPLACE FUNCTION LwNextCodeLock() RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    -- every user may call: a listed user takes the next code of the
    -- records he adds, between his own read of the largest code and his
    -- insert; the lock names him to whoever waits.
    IF NOT LwIsAdmin(session_user) AND LwLoginUsrCode(session_user) IS NULL THEN
        RAISE EXCEPTION 'Пользователь % не найден в списке пользователей', session_user
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    PERFORM LwSerialLockTake('*NextCode', 0, false, false);
END
$$;
REVOKE ALL ON FUNCTION LwNextCodeLock() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION LwNextCodeLock() TO lw_users, lw_admins;

-- The generic lock is the schema's own.
REVOKE ALL ON FUNCTION LwSerialLock(text, bigint) FROM PUBLIC, lw_users, lw_admins;

-- The chart against its restructuring: a posting writer holds it shared
-- across his reading of the accounts and his writing of the postings (one
-- transaction of the program's own statements), so it is taken directly,
-- by one whose right lets him write postings: "Проводки" with adding or
-- changing, or the payroll's "Генерация проводок".
CREATE OR REPLACE FUNCTION BuhChartPostingLock() RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    IF NOT LwIsAdmin(session_user)
       AND NOT (LwLoginUsrCode(session_user) IS NOT NULL
                AND (LwLoginRightReaches(session_user, 'Бухгалтерские проводки', 'Проводки', 'Добавление')
                     OR LwLoginRightReaches(session_user, 'Бухгалтерские проводки', 'Проводки', 'Изменение')
                     OR LwLoginHasRight(session_user, 'Вагебук', 'Генерация проводок'))) THEN
        RAISE EXCEPTION 'Нет права на запись проводок' USING ERRCODE = 'insufficient_privilege';
    END IF;
    PERFORM LwSerialLockTake('BuhChart', 0, true, false);
END
$$;
REVOKE ALL ON FUNCTION BuhChartPostingLock() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION BuhChartPostingLock() TO lw_users, lw_admins;

-- A document's sight as its table's guard gives it to the session's login.
-- The function runs as a role of its own that owns no table and holds
-- what every user holds, so the row guards (written for the session's
-- login) apply to its reading as they do to the clerk's, down to the tables
-- they look into. The document is named by its table and its key as the lock
-- table keeps it: the key columns' values joined by commas. A table the
-- schema does not have, one without a row guard or without a key, guards
-- no document.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'lw_docsight') THEN
        CREATE ROLE lw_docsight NOLOGIN;
    END IF;
END
$$;
GRANT lw_users TO lw_docsight;

CREATE OR REPLACE FUNCTION LwDocSeen(p_Table text, p_DocId text) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    tbl regclass := to_regclass(p_Table);
    cond text;
    parts int;
    seen boolean;
BEGIN
    IF tbl IS NULL THEN
        RETURN true;
    END IF;
    IF (SELECT c.relnamespace <> 'public'::regnamespace FROM pg_class c WHERE c.oid = tbl) THEN
        RETURN false;
    END IF;
    IF NOT (SELECT c.relrowsecurity FROM pg_class c WHERE c.oid = tbl) THEN
        -- no guard: every user sees every row
        RETURN true;
    END IF;
    SELECT string_agg(format('%I = split_part($1, '','', %s)::%s', a.attname, k.n, format_type(a.atttypid, a.atttypmod)),
                      ' AND ' ORDER BY k.n), count(*)
    INTO cond, parts
    FROM pg_index i
    CROSS JOIN LATERAL unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, n)
    JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum
    WHERE i.indrelid = tbl AND i.indisprimary;
    IF cond IS NULL THEN
        RETURN true;
    END IF;
    IF cardinality(string_to_array(p_DocId, ',')) <> parts THEN
        RETURN false;
    END IF;
    BEGIN
        EXECUTE format('SELECT EXISTS (SELECT 1 FROM %s WHERE %s)', tbl, cond) INTO seen USING p_DocId;
    EXCEPTION WHEN OTHERS THEN
        -- a key of another shape, or a table this role may not read
        seen := false;
    END;
    RETURN seen;
END
$$;
REVOKE ALL ON FUNCTION LwDocSeen(text, text) FROM PUBLIC;

DO $$
DECLARE
    keeper text := (SELECT pg_get_userbyid(p.proowner) FROM pg_proc p
                    WHERE p.oid = 'LwLockDoc(varchar, varchar, varchar, int, varchar, varchar)'::regprocedure);
BEGIN
    -- Handing the function to its role asks membership in it and the
    -- role's right to create in the schema, for that moment only.
    EXECUTE format('GRANT lw_docsight TO %I', current_user);
    GRANT CREATE ON SCHEMA public TO lw_docsight;
    ALTER FUNCTION LwDocSeen(text, text) OWNER TO lw_docsight;
    REVOKE CREATE ON SCHEMA public FROM lw_docsight;
    EXECUTE format('REVOKE lw_docsight FROM %I', current_user);
    EXECUTE format('GRANT EXECUTE ON FUNCTION LwDocSeen(text, text) TO %I', keeper);
END
$$;

-- The document lock: taken only on a document whose row the caller sees
-- (administrators see every row), and recorded under the name the users'
-- book gives the session's user and the workstation his program
-- registered, whatever the caller writes. An administrator's own tools
-- still name the holder they lock for (he may write the lock table
-- anyway).
CREATE OR REPLACE FUNCTION LwLockDoc(p_Table varchar, p_DocId varchar, p_Descr varchar, p_Lock int,
                                     INOUT UsrID varchar, INOUT ArmID varchar,
                                     OUT IsLock smallint, OUT LockDate timestamp)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    named varchar := UsrID;
    recorded varchar;
BEGIN
    -- every user may call: a user locks a document he sees when he opens
    -- it for a change, under the name the server knows him by.
    IF p_Lock <> 0 AND NOT LwIsAdmin(session_user) AND NOT LwDocSeen(p_Table, p_DocId) THEN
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
