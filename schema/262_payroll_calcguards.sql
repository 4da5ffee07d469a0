-- A calculation reads an employee's card and tasks in blocks, computes, and
-- writes the results with the calculation mark later. A change of the card
-- or of the tasks committed between the read and the write would leave the
-- employee marked as calculated with results of the old data. Every such
-- change counts one more in the employee's stamp, in the changing
-- transaction; the run reads the stamps before the inputs and, when it
-- writes the employee, locks the stamp and compares (zpCalcEmpsHold). The
-- stamp row is the per-employee lock that the run's write and every writer
-- of the run's inputs take: the later of the two waits for the earlier to
-- end, so either the run wrote before the change (and the change's writer
-- then removes what it must) or the run sees the change and writes nothing.
CREATE TABLE IF NOT EXISTS ZpEmpStamp (
    EmpCode int PRIMARY KEY,
    Stamp bigint NOT NULL
);

-- Counts a change of the employees' inputs, locking their stamps in
-- ascending order (two writers of overlapping employees never deadlock).
-- The triggers' count, of whatever rows the statement wrote.
CREATE OR REPLACE FUNCTION zpEmpStampCount(emps int[]) RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    INSERT INTO public.ZpEmpStamp (EmpCode, Stamp)
        SELECT DISTINCT e, 1 FROM unnest(emps) AS e WHERE e IS NOT NULL ORDER BY 1
        ON CONFLICT (EmpCode) DO UPDATE SET Stamp = public.ZpEmpStamp.Stamp + 1;
$$;

-- The employees of the list whom the session's login sees (his places',
-- and those of no place): a clerk counts, and holds, no other branch's
-- employees. (The rule of the rows' guards, read when called.)
CREATE OR REPLACE FUNCTION zpEmpsSeen(emps int[]) RETURNS int[]
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    visible int[] := public.LwVisiblePlaces(session_user);
BEGIN
    IF visible IS NULL THEN
        RETURN emps;
    END IF;
    RETURN ARRAY(SELECT e FROM unnest(emps) AS e
                 WHERE NOT EXISTS (SELECT 1 FROM public.ZpEmp x WHERE x.KeyEmp = e AND COALESCE(x.Place, 0) <> 0
                                                                  AND NOT x.Place = ANY (visible)));
END
$$;

-- A writer's count before he writes the employees' tasks or cards.
CREATE OR REPLACE FUNCTION zpEmpStampBump(emps int[]) RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT public.zpEmpStampCount(public.zpEmpsSeen(emps));
$$;

-- The run's write of a block of employees (emps ascending, with the stamps
-- read before their inputs): locks their stamps in that order, waiting for a
-- writer of their inputs that has not ended, and answers those whose stamp
-- is no longer the one read; the run leaves them out of its write. The
-- stamps stay locked until the run's transaction ends.
CREATE OR REPLACE FUNCTION zpCalcEmpsHold(emps int[], readStamps bigint[]) RETURNS SETOF int
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    WITH given AS (
        SELECT e, s FROM unnest(emps, readStamps) AS g(e, s)
        WHERE e = ANY (public.zpEmpsSeen(emps))
    ), held AS (
        INSERT INTO public.ZpEmpStamp (EmpCode, Stamp)
            SELECT e, 0 FROM given ORDER BY e
            ON CONFLICT (EmpCode) DO UPDATE SET Stamp = public.ZpEmpStamp.Stamp
            RETURNING EmpCode, Stamp
    )
    SELECT held.EmpCode FROM held JOIN given ON given.e = held.EmpCode
        WHERE held.Stamp <> given.s ORDER BY 1;
$$;

-- Counts the change of the rows' employees (the column named by the
-- trigger's argument, EmpCode when none). The run's own write of an
-- employee (its virtual tasks) is no change of what it read: the run marks
-- its transaction with lw.calcwrite.
CREATE OR REPLACE FUNCTION ZpEmpStampRows() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    col text := lower(COALESCE(TG_ARGV[0], 'EmpCode'));
    emps int[];
BEGIN
    IF current_setting('lw.calcwrite', true) = '1' THEN
        RETURN NULL;
    END IF;
    IF TG_OP = 'INSERT' THEN
        EXECUTE format('SELECT array_agg(DISTINCT %I) FROM new_rows', col) INTO emps;
    ELSIF TG_OP = 'DELETE' THEN
        EXECUTE format('SELECT array_agg(DISTINCT %I) FROM old_rows', col) INTO emps;
    ELSE
        EXECUTE format('SELECT array_agg(e) FROM (SELECT %1$I AS e FROM new_rows UNION SELECT %1$I FROM old_rows) u',
                       col) INTO emps;
    END IF;
    PERFORM public.zpEmpStampCount(emps);
    RETURN NULL;
END;
$$;

DROP TRIGGER IF EXISTS ZpZdn_StampIns ON ZpZdn;
CREATE TRIGGER ZpZdn_StampIns AFTER INSERT ON ZpZdn REFERENCING NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION ZpEmpStampRows();
DROP TRIGGER IF EXISTS ZpZdn_StampUpd ON ZpZdn;
CREATE TRIGGER ZpZdn_StampUpd AFTER UPDATE ON ZpZdn REFERENCING NEW TABLE AS new_rows OLD TABLE AS old_rows
    FOR EACH STATEMENT EXECUTE FUNCTION ZpEmpStampRows();
DROP TRIGGER IF EXISTS ZpZdn_StampDel ON ZpZdn;
CREATE TRIGGER ZpZdn_StampDel AFTER DELETE ON ZpZdn REFERENCING OLD TABLE AS old_rows
    FOR EACH STATEMENT EXECUTE FUNCTION ZpEmpStampRows();
DROP TRIGGER IF EXISTS ZpEmp_StampUpd ON ZpEmp;
CREATE TRIGGER ZpEmp_StampUpd AFTER UPDATE ON ZpEmp REFERENCING NEW TABLE AS new_rows OLD TABLE AS old_rows
    FOR EACH STATEMENT EXECUTE FUNCTION ZpEmpStampRows('KeyEmp');

GRANT SELECT ON ZpEmpStamp TO lw_users;
-- The count and the hold are given to the rights that write the inputs and
-- run the calculation (with their roles); the triggers' own count is no
-- one's to call.
REVOKE ALL ON FUNCTION zpEmpStampCount(int[]), zpEmpsSeen(int[]), zpEmpStampBump(int[]),
    zpCalcEmpsHold(int[], bigint[]), ZpEmpStampRows() FROM PUBLIC;
