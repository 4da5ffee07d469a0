-- The lock of the next code and the chart's lock against its restructuring
-- were bare functions a user called directly: any listed user stopped
-- every next code of the database, and a posting writer held the chart
-- without naming a document he was posting. Now each is taken only by the
-- server function that begins that work and asks its right in this
-- database:
--
-- - the next code of a table (LwNextCodeBegin): by one who may add or
--   change that table's rows here, by its grants to the users' role or to
--   a right's role he holds in this database; grants the schema's owner (or
--   the server's superuser, for a table made outside the schema files)
--   gave, never one a user gave himself on a temporary table of his own.
--   The code itself is still
--   read by the taker's own statement after it: the takers read with
--   conditions of many shapes, which must never run as the schema's owner,
--   and the lock is the transaction's, so that read and the insert after
--   it come before any other taker's;
-- - the posting of a document (BuhPostingBegin): by one whose right lets
--   him write postings, on a document he sees, whose row it locks too;
-- - a restructuring of the chart (BuhChartRestructureBegin): by one whose
--   right "План счетов" holds "Реорганизация", as before.
--
-- The bare functions go.

DROP FUNCTION IF EXISTS LwNextCodeLock();
DROP FUNCTION IF EXISTS BuhChartPostingLock();
DROP FUNCTION IF EXISTS BuhChartRestructureLock();

-- Begins taking the next code of a table: refuses a table that is not
-- there and a taker who may neither add nor change its rows here, then
-- takes the one lock every taker of a next code holds until his
-- transaction ends (a taker of another table waits as well: locks per
-- table would deadlock takers of two tables in opposite orders).
CREATE OR REPLACE FUNCTION LwNextCodeBegin(p_Table text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    tbl regclass;
    parts text[];
BEGIN
    -- A name of another schema is found in the catalogue, which the
    -- schema's owner reads without the right to use that schema.
    BEGIN
        parts := parse_ident(p_Table);
    EXCEPTION WHEN invalid_parameter_value THEN
        parts := NULL;
    END;
    IF cardinality(parts) = 2 THEN
        SELECT c.oid INTO tbl FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
        WHERE n.nspname = parts[1] AND c.relname = parts[2] AND c.relkind IN ('r', 'p');
    ELSIF cardinality(parts) = 1 THEN
        tbl := to_regclass(p_Table);
    END IF;
    IF tbl IS NULL THEN
        RAISE EXCEPTION 'Таблица % не найдена', p_Table USING ERRCODE = 'undefined_table';
    END IF;
    IF NOT has_table_privilege(session_user, tbl, 'INSERT, UPDATE')
       OR NOT (LwIsAdmin(session_user)
               OR (LwLoginUsrCode(session_user) IS NOT NULL
                   AND EXISTS (SELECT 1 FROM pg_class c JOIN pg_roles o ON o.oid = c.relowner
                               WHERE c.oid = tbl AND (o.rolname = 'lw_owner' OR o.rolsuper))
                   AND (has_table_privilege('lw_users', tbl, 'INSERT, UPDATE')
                        OR EXISTS (SELECT 1 FROM LwRightRoles x
                                   WHERE has_table_privilege(x.RoleName, tbl, 'INSERT, UPDATE')
                                     AND LwRoleHeldHere(session_user, x.RoleName))))) THEN
        RAISE EXCEPTION 'Нет права на добавление в таблицу %', p_Table USING ERRCODE = 'insufficient_privilege';
    END IF;
    PERFORM LwSerialLockTake('*NextCode', 0, false, false);
END
$$;
REVOKE ALL ON FUNCTION LwNextCodeBegin(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION LwNextCodeBegin(text) TO lw_users, lw_admins;

-- Begins the posting of a document: a payroll sheet (LSHPVed) or an
-- accounting document (ZpBuhHdr), by its key. Asks the right to write
-- postings ("Проводки" with adding or changing, or the payroll's
-- "Генерация проводок"), holds the chart shared against a restructuring,
-- then locks the document's row, so that two users posting it take turns
-- and the second replaces the first's postings. False, with nothing
-- taken, when the document is not there (any more); refused when the
-- caller does not see it, as its table's own guard decides (through the
-- document sight check, which the schema's owner, who owns this function,
-- may call).
CREATE OR REPLACE FUNCTION BuhPostingBegin(p_Doc text, p_Key int) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    there boolean;
BEGIN
    IF p_Doc IS NULL OR p_Doc NOT IN ('LSHPVed', 'ZpBuhHdr') THEN
        RAISE EXCEPTION 'Документ % не проводится', p_Doc USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF NOT LwIsAdmin(session_user)
       AND NOT (LwLoginUsrCode(session_user) IS NOT NULL
                AND (LwLoginRightReaches(session_user, 'Бухгалтерские проводки', 'Проводки', 'Добавление')
                     OR LwLoginRightReaches(session_user, 'Бухгалтерские проводки', 'Проводки', 'Изменение')
                     OR LwLoginHasRight(session_user, 'Вагебук', 'Генерация проводок'))) THEN
        RAISE EXCEPTION 'Нет права на запись проводок' USING ERRCODE = 'insufficient_privilege';
    END IF;
    IF p_Doc = 'LSHPVed' THEN
        there := EXISTS (SELECT 1 FROM LSHPVed WHERE VedKey = p_Key);
    ELSE
        there := EXISTS (SELECT 1 FROM ZpBuhHdr WHERE Id = p_Key);
    END IF;
    IF NOT there THEN
        RETURN false;
    END IF;
    IF NOT LwIsAdmin(session_user) AND NOT LwDocSeen(p_Doc, p_Key::text) THEN
        RAISE EXCEPTION 'Нет доступа к документу % таблицы %', p_Key, p_Doc USING ERRCODE = 'insufficient_privilege';
    END IF;
    PERFORM LwSerialLockTake('BuhChart', 0, true, false);
    IF p_Doc = 'LSHPVed' THEN
        PERFORM 1 FROM LSHPVed WHERE VedKey = p_Key FOR UPDATE;
    ELSE
        PERFORM 1 FROM ZpBuhHdr WHERE Id = p_Key FOR UPDATE;
    END IF;
    RETURN FOUND;
END
$$;
REVOKE ALL ON FUNCTION BuhPostingBegin(text, int) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION BuhPostingBegin(text, int) TO lw_users, lw_admins;

-- Begins a restructuring of the chart: takes the chart alone without
-- waiting, for the caller's transaction; answers who writes postings
-- meanwhile (the restructuring is then not begun), else NULL.
CREATE OR REPLACE FUNCTION BuhChartRestructureBegin() RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    IF NOT LwIsAdmin(session_user)
       AND NOT LwLoginHasAction(session_user, 'Бухгалтерские проводки', 'План счетов', 'Реорганизация') THEN
        RAISE EXCEPTION 'Нет права на реорганизацию плана счетов' USING ERRCODE = 'insufficient_privilege';
    END IF;
    RETURN LwSerialLockTake('BuhChart', 0, false, true);
END
$$;
REVOKE ALL ON FUNCTION BuhChartRestructureBegin() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION BuhChartRestructureBegin() TO lw_users, lw_admins;

-- The users of a place and of a user's book were saved under their lock
-- taken before the right was asked: a clerk with no right who saved a
-- card unchanged, in a transaction he left open, held the lock and stopped
-- the administrators. A saving that changes nothing still needs no right
-- and takes no lock; the lock is taken only by one who may change the
-- users, who then compares again under it.

-- Whether the users granted an entry of a book (UsrSet) are those codes
-- already (codes that name no user count for none).
CREATE OR REPLACE FUNCTION ZpGrantedUsersAre(book int, entry int, codes int[]) RETURNS boolean
LANGUAGE sql STABLE SET search_path = public, pg_temp AS $$
    SELECT ARRAY(SELECT DISTINCT c FROM unnest(COALESCE(codes, '{}'::int[])) c
                 WHERE c IN (SELECT UsrCode FROM UsrList) ORDER BY 1)
           = ARRAY(SELECT DISTINCT UsrCode FROM UsrSet
                   WHERE SprCode = book AND AtrCode = entry AND UsrCode IS NOT NULL ORDER BY 1)
       AND NOT EXISTS (SELECT 1 FROM UsrSet WHERE SprCode = book AND AtrCode = entry AND UsrCode IS NULL)
$$;
REVOKE ALL ON FUNCTION ZpGrantedUsersAre(int, int, int[]) FROM PUBLIC;

-- Grants the users the entry of a book, replacing those it had.
CREATE OR REPLACE FUNCTION ZpGrantUsers(book int, entry int, codes int[]) RETURNS void
LANGUAGE sql SET search_path = public, pg_temp AS $$
    DELETE FROM UsrSet WHERE SprCode = book AND AtrCode = entry;
    INSERT INTO UsrSet (SprCode, AtrCode, UsrName, UsrCode)
        SELECT DISTINCT book, entry, COALESCE(u.ShrName, left(u.UsrName, 8)), u.UsrCode
        FROM UsrList u
        WHERE u.UsrCode = ANY (COALESCE(codes, '{}'::int[]));
$$;
REVOKE ALL ON FUNCTION ZpGrantUsers(int, int, int[]) FROM PUBLIC;

CREATE OR REPLACE FUNCTION ZpSetPlaceUsers(place int, codes int[]) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    login text := session_user;
BEGIN
    IF NOT LwIsAdmin(login)
       AND NOT (LwRoleHeldHere(login, 'lw_zp_branchrights')
                AND LwMayChangeCou(login, COALESCE((SELECT Reg FROM ZpPlace WHERE KeyPlc = place), 0))) THEN
        IF ZpGrantedUsersAre(229, place, codes) THEN
            RETURN;
        END IF;
        RAISE EXCEPTION 'Нет права на изменение доступа к расчетному месту %', place
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    -- Two cards saving the same place one after the other, never interleaved.
    PERFORM LwSerialLockTake('ZpPlaceUsers', place, false, false);
    IF NOT ZpGrantedUsersAre(229, place, codes) THEN
        PERFORM ZpGrantUsers(229, place, codes);
    END IF;
END
$$;

CREATE OR REPLACE FUNCTION ZpSetUserRefUsers(def int, codes int[]) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    IF NOT LwIsAdmin(session_user) THEN
        IF ZpGrantedUsersAre(248, def, codes) THEN
            RETURN;
        END IF;
        RAISE EXCEPTION 'Нет права на изменение доступа к пользовательскому справочнику %', def
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    -- Two cards saving the same definition one after the other.
    PERFORM LwSerialLockTake('ZpUserRefUsers', def, false, false);
    IF ZpGrantedUsersAre(248, def, codes) THEN
        RETURN;
    END IF;
    IF COALESCE(cardinality(codes), 0) > 0
       AND NOT EXISTS (SELECT 1 FROM RefWithC WHERE Code = def AND Type = 'userref') THEN
        RAISE EXCEPTION 'Нет пользовательского справочника с ключом %', def;
    END IF;
    PERFORM ZpGrantUsers(248, def, codes);
END
$$;
