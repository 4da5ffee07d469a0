-- A card names its person by MainSpr/MainCode (3: the employees' book
-- Employee, any other value: the individuals' book Flat), and the guard of
-- a certificate of average earnings found the person's branch through those
-- links. A clerk writes his own cards: he linked a card of his branch to a
-- person of another branch and then read and changed that person's
-- certificates there. Now
--
--  * a link to a person is written only to a person the writer sees: the
--    person book's own guard decides (Employee is guarded by its branch;
--    Flat is every clerk's book, so an individual whose cards are all in
--    places the writer does not see is not his to link);
--  * a certificate is seen where its person is seen in his book and one of
--    his cards is, so a link alone opens nothing.
--
-- Every table of guarded rows that a clerk writes with such a link gets the
-- check (LwGuardPersonLinks); the schema's tests find any guard that reaches
-- rows through a column a clerk writes without such a check.

-- Are the person's cards (but the card besides, which is being written) all
-- out of the login's sight, and has he any? Asked past the caller's sight,
-- of one person the caller names.
CREATE OR REPLACE FUNCTION LwPersonCardsAllUnseen(spr int, code int, besides int DEFAULT NULL) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    -- every user may call: it answers only yes or no, for the person whose link the caller writes.
DECLARE
    visible int[] := LwVisiblePlaces(session_user);
BEGIN
    IF visible IS NULL THEN
        RETURN false;
    END IF;
    RETURN EXISTS (SELECT 1 FROM public.ZpEmp e WHERE e.MainSpr IS NOT DISTINCT FROM spr AND e.MainCode = code
                                                  AND e.KeyEmp IS DISTINCT FROM besides)
       AND NOT EXISTS (SELECT 1 FROM public.ZpEmp e
                       WHERE e.MainSpr IS NOT DISTINCT FROM spr AND e.MainCode = code
                         AND e.KeyEmp IS DISTINCT FROM besides
                         AND (COALESCE(e.Place, 0) = 0 OR e.Place = ANY (visible)));
END
$$;
REVOKE ALL ON FUNCTION LwPersonCardsAllUnseen(int, int, int) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION LwPersonCardsAllUnseen(int, int, int) TO lw_users;

-- Does the session's login see the person: through the person book's own
-- guard (run as the caller); an individual, whose book every clerk reads,
-- only while one of his cards (but the card besides) is in the login's
-- sight or he has none.
CREATE OR REPLACE FUNCTION LwSeesPerson(spr int, code int, besides int DEFAULT NULL) RETURNS boolean
LANGUAGE sql STABLE SET search_path = public, pg_temp AS $$
    SELECT code IS NULL
        OR CASE WHEN spr = 3 THEN EXISTS (SELECT 1 FROM public.Employee p WHERE p.KeyEmp = code)
                ELSE NOT public.LwPersonCardsAllUnseen(spr, code, besides)
           END
$$;
GRANT EXECUTE ON FUNCTION LwSeesPerson(int, int, int) TO PUBLIC;

-- Refuses a link to a person the writer does not see. Administrators and
-- the server's own routines write as before; a row whose link is left as
-- it was is not asked again. Asked after the row's own guard, which
-- refuses a row out of the writer's reach first.
CREATE OR REPLACE FUNCTION LwPersonLinkGuard() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'UPDATE' AND NEW.MainSpr IS NOT DISTINCT FROM OLD.MainSpr
       AND NEW.MainCode IS NOT DISTINCT FROM OLD.MainCode THEN
        RETURN NULL;
    END IF;
    IF NEW.MainCode IS NOT NULL AND NOT LwWritesFreely(TG_RELID)
       AND NOT LwSeesPerson(NEW.MainSpr, NEW.MainCode,
                            CASE WHEN TG_TABLE_NAME = 'zpemp' THEN (to_jsonb(NEW) ->> 'keyemp')::int END) THEN
        RAISE EXCEPTION 'Нет доступа к лицу % справочника %', NEW.MainCode, COALESCE(NEW.MainSpr, 0)
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    RETURN NULL;
END
$$;

-- Puts the check on every table of guarded rows whose person link a clerk
-- writes (a later file that makes one calls this again).
CREATE OR REPLACE FUNCTION LwGuardPersonLinks() RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    t record;
BEGIN
    FOR t IN SELECT c.oid::regclass AS tbl
             FROM pg_class c
             WHERE c.relnamespace = 'public'::regnamespace AND c.relkind IN ('r', 'p') AND c.relrowsecurity
               AND (has_table_privilege('lw_users', c.oid, 'INSERT') OR has_table_privilege('lw_users', c.oid, 'UPDATE'))
               AND (SELECT count(*) FROM pg_attribute a WHERE a.attrelid = c.oid AND a.attname IN ('mainspr', 'maincode')
                                                          AND a.attnum > 0 AND NOT a.attisdropped) = 2
               AND NOT EXISTS (SELECT 1 FROM pg_trigger g WHERE g.tgrelid = c.oid AND g.tgname = 'lw_person_link')
    LOOP
        EXECUTE format('CREATE TRIGGER lw_person_link AFTER INSERT OR UPDATE OF MainSpr, MainCode ON %s'
                       ' FOR EACH ROW EXECUTE FUNCTION LwPersonLinkGuard()', t.tbl);
    END LOOP;
END
$$;
REVOKE ALL ON FUNCTION LwGuardPersonLinks() FROM PUBLIC;
SELECT LwGuardPersonLinks();

-- The certificates: their person seen in his book and on one of his cards.
SELECT LwSetGuard('ZpSumFoBol', LwGuardCondition('LwVisiblePlaces',
    'MainCode IS NULL OR (LwSeesPerson(MainSpr, MainCode)'
    ' AND (MainSpr, MainCode) IN (SELECT lw_e.MainSpr, lw_e.MainCode FROM ZpEmp lw_e))'));
