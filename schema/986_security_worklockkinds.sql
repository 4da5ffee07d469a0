-- The kinds of work lock of the income program, the framework and the
-- administrator's program. They used advisory locks on keys any login can
-- compute (hashtext('IncLst') and a card, a table's name and a year…), so a
-- clerk who took one first in a session of his own stopped that work for
-- everybody; now they take LwWorkLock of these kinds.
--
-- The income program's rights are levels ("Нет;Просмотр;Изменение…") and
-- the Excel reports' right a set of actions: neither is a yes/no right, so
-- a kind may also list values of rights, "path", "name" and "value" in
-- turn, of which the taker reaches one: a level at or past the value in its
-- list, or a set that holds the value among its chosen ones.

ALTER TABLE LwWorkLockKind ADD COLUMN IF NOT EXISTS RightValues text[];

-- Does the login's right reach the value? A level right (Kind 2) when its
-- value stands at or past the given one in the right's list; any other when
-- the value is one of the chosen ones (a yes/no right's "Да" among them).
CREATE OR REPLACE FUNCTION LwLoginRightReaches(login text, rpath text, rname text, wanted text) RETURNS boolean
LANGUAGE plpgsql STABLE SET search_path = public, pg_temp AS $$
DECLARE
    def DefRights%ROWTYPE;
    val text;
    choices text[];
BEGIN
    SELECT * INTO def FROM DefRights d
    WHERE d.Path = (rpath COLLATE ci) AND d.Name = (rname COLLATE ci) AND COALESCE(d.IsGrp, 0) = 0
    ORDER BY d.RKey LIMIT 1;
    IF NOT FOUND THEN
        RETURN false;
    END IF;
    val := btrim(COALESCE(LwRightValue(LwLoginUsrCode(login), COALESCE(LwLoginGrpCode(login), 0), rpath, rname), ''));
    IF def.Kind = 2 THEN
        choices := ARRAY(SELECT btrim(x) FROM unnest(string_to_array(COALESCE(def.VarLst, '')::text COLLATE "C", ';')) x);
        RETURN COALESCE(array_position(choices, val) >= array_position(choices, btrim(wanted)), false);
    END IF;
    RETURN LwLoginHasAction(login, rpath, rname, wanted);
END
$$;
REVOKE ALL ON FUNCTION LwLoginRightReaches(text, text, text, text) FROM PUBLIC;

-- As before, and a kind's values of rights count as its rights do; a kind
-- that lists neither roles, rights nor values is work every user does.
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
    IF kind.Roles IS NULL AND kind.Rights IS NULL AND kind.RightValues IS NULL THEN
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
    FOR i IN 1 .. COALESCE(array_length(kind.RightValues, 1), 0) / 3 LOOP
        IF LwLoginRightReaches(session_user, kind.RightValues[3 * i - 2], kind.RightValues[3 * i - 1],
                               kind.RightValues[3 * i]) THEN
            RETURN;
        END IF;
    END LOOP;
    RAISE EXCEPTION 'Нет права на работу, которую защищает блокировка %', lockname
        USING ERRCODE = 'insufficient_privilege';
END
$$;
REVOKE ALL ON FUNCTION LwWorkLockAllowed(text) FROM PUBLIC;

INSERT INTO LwWorkLockKind (Name, Roles, Rights, RightValues) VALUES
    -- A year's pension-fund packs, by their table (generation, renumbering,
    -- import): the packs' windows ask no right, every user makes them.
    ('IncIndSvedPacks', NULL, NULL, NULL),
    ('IncIndSved3Packs', NULL, NULL, NULL),
    ('IncIndSved4Packs', NULL, NULL, NULL),
    ('IncSvedMPacks', NULL, NULL, NULL),
    -- The pension fund's export settings: their window asks no right.
    ('PfrSettings', NULL, NULL, NULL),
    -- A card's sums: saved from its card (with "Налоговая карточка") and
    -- written by the import from the payroll, which asks no right.
    ('IncLst', NULL, NULL, NULL),
    -- A month's report lines of a branch: the unified tax's and the pension
    -- fund's are changed with "Расчет по аван.платежам по ЕСН" at
    -- "Изменение", the insurance's and the calculation's by every user.
    ('IncEsnRptLst', NULL, NULL, ARRAY['Фискарта', 'Расчет по аван.платежам по ЕСН', 'Изменение']),
    ('IncPfrRptLst', NULL, NULL, ARRAY['Фискарта', 'Расчет по аван.платежам по ЕСН', 'Изменение']),
    ('IncStrahRptLst', NULL, NULL, NULL),
    ('IncRsvRptLst', NULL, NULL, NULL),
    -- A month's 6-NDFL of a branch, recomputed where the list lets a user
    -- add and change (the advance payments' right).
    ('IncNdfl6', NULL, NULL, ARRAY['Фискарта', 'Расчет по аван.платежам по ЕСН', 'Изменение']),
    -- The definition of a 2-NDFL edition, copied on its first print by one
    -- who may see the certificates.
    ('Ndfl2Definition', NULL, NULL, ARRAY['Фискарта', 'Справка о доходах', 'Просмотр']),
    -- An Excel report definition by program and name, saved or imported by
    -- one who may change them.
    ('XLReportDefinition', NULL, NULL,
     ARRAY['Справочники', 'Excel отчеты', 'Добавление', 'Справочники', 'Excel отчеты', 'Изменение',
           'Справочники', 'Excel отчеты', 'Импорт']),
    -- The receipt of a message, written by its recipient: every user.
    ('PlReceipt', NULL, NULL, NULL),
    -- A table loaded from a file in the administrator's program, and a
    -- restore of the database: administrators only.
    ('DbfLoad', '{}', NULL, NULL),
    ('Restore', '{}', NULL, NULL)
ON CONFLICT (Name) DO UPDATE SET Roles = EXCLUDED.Roles, Rights = EXCLUDED.Rights,
                                 RightValues = EXCLUDED.RightValues;
