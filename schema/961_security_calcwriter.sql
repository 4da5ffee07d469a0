-- A calculation's own virtual tasks are no change of the inputs another
-- run of the employee read, so they bump no employee stamp. The triggers
-- used to tell them by a session setting, which any clerk who writes tasks
-- could set himself and so change tasks that a running calculation would
-- then overwrite with results of the old ones, unseen. Now the
-- calculation writes its virtual tasks only through its own functions,
-- which run as the role lw_zp_calcwriter: no login is, or can become, that
-- role, and the stamps' triggers skip only the statements it runs. The
-- functions are the calculation's (its right, "Запуск расчета", and the
-- administrators), write only virtual tasks (ZdPrz 8) and only within the
-- caller's sight: the tasks' row guard asks the session's login.

DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'lw_zp_calcwriter') THEN
        CREATE ROLE lw_zp_calcwriter NOLOGIN;
    END IF;
END
$$;
-- The tasks it writes, and the users' list the tasks' row guard reads.
GRANT SELECT, INSERT, DELETE ON ZpZdn TO lw_zp_calcwriter;
GRANT SELECT ON UsrList TO lw_zp_calcwriter;

-- Removes the virtual tasks of the employees' month made by the
-- calculations, but those of kept.
CREATE OR REPLACE FUNCTION zpCalcDropVirtualTasks(emps int[], calcMonth date, calcs int[], kept int[])
RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    DELETE FROM public.ZpZdn z
    WHERE z.EmpCode = ANY ($1) AND z.CalcMY = $2 AND (COALESCE(z.ZdPrz, 0) & 8) <> 0 AND z.ClcID = ANY ($3)
      AND NOT (z.KeyZdn = ANY (COALESCE($4, '{}'::int[])));
$$;

-- Stores a virtual task the calculation made (its key taken from the
-- tasks' sequence), stamped with the server's time.
CREATE OR REPLACE FUNCTION zpCalcAddVirtualTask(keyZdn int, calcMonth date, repMonth date, begDate date, endDate date,
                                                nuCode int, clcID int, empCode int, podr int, kat int, grpCode int,
                                                vidOpl int, bud int, place int, usrCode int, pPrc double precision,
                                                pDays double precision, pSum double precision,
                                                prcPost double precision)
RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    INSERT INTO public.ZpZdn (KeyZdn, ZdPrz, CalcMY, RepMY, BegDate, EndDate, NuCode, ClcID, EmpCode, Podr, Kat,
                              GrpCode, VidOpl, Bud, Place, UsrCode, pPrc, pDays, pSum, PrcPost, ChgDate)
    VALUES ($1, 8, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, localtimestamp);
$$;

ALTER FUNCTION zpCalcDropVirtualTasks(int[], date, int[], int[]) OWNER TO lw_zp_calcwriter;
ALTER FUNCTION zpCalcAddVirtualTask(int, date, date, date, date, int, int, int, int, int, int, int, int, int, int,
                                    double precision, double precision, double precision, double precision)
    OWNER TO lw_zp_calcwriter;
REVOKE ALL ON FUNCTION zpCalcDropVirtualTasks(int[], date, int[], int[]),
    zpCalcAddVirtualTask(int, date, date, date, date, int, int, int, int, int, int, int, int, int, int,
                         double precision, double precision, double precision, double precision) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION zpCalcDropVirtualTasks(int[], date, int[], int[]),
    zpCalcAddVirtualTask(int, date, date, date, date, int, int, int, int, int, int, int, int, int, int,
                         double precision, double precision, double precision, double precision)
    TO lw_zp_calcrun, lw_admins;

-- Counts the change of the rows' employees (the column named by the
-- trigger's argument, EmpCode when none).
CREATE OR REPLACE FUNCTION ZpEmpStampRows() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    col text := lower(COALESCE(TG_ARGV[0], 'EmpCode'));
    emps int[];
BEGIN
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
REVOKE ALL ON FUNCTION ZpEmpStampRows() FROM PUBLIC;

-- The trigger's condition is asked as the statement's own user: inside the
-- calculation's functions that is lw_zp_calcwriter.
DROP TRIGGER IF EXISTS ZpZdn_StampIns ON ZpZdn;
CREATE TRIGGER ZpZdn_StampIns AFTER INSERT ON ZpZdn REFERENCING NEW TABLE AS new_rows
    FOR EACH STATEMENT WHEN (current_user <> 'lw_zp_calcwriter') EXECUTE FUNCTION ZpEmpStampRows();
DROP TRIGGER IF EXISTS ZpZdn_StampUpd ON ZpZdn;
CREATE TRIGGER ZpZdn_StampUpd AFTER UPDATE ON ZpZdn REFERENCING NEW TABLE AS new_rows OLD TABLE AS old_rows
    FOR EACH STATEMENT WHEN (current_user <> 'lw_zp_calcwriter') EXECUTE FUNCTION ZpEmpStampRows();
DROP TRIGGER IF EXISTS ZpZdn_StampDel ON ZpZdn;
CREATE TRIGGER ZpZdn_StampDel AFTER DELETE ON ZpZdn REFERENCING OLD TABLE AS old_rows
    FOR EACH STATEMENT WHEN (current_user <> 'lw_zp_calcwriter') EXECUTE FUNCTION ZpEmpStampRows();
