-- Every privileged function (SECURITY DEFINER) that a right's role may call
-- asks that right of this database. The roles are the server's: a clerk who
-- holds "Запуск расчета" in one database is a member of its role in every
-- database of the server, so the calculation's own writers added and removed
-- virtual tasks of his place in a database that gives him no right, and the
-- definitions' change counter moved for anyone who was a member of the
-- setup roles anywhere. Now each asks LwRequireRoleHere first.
--
-- The trigger of the definitions' counter is every writer's (a clerk's
-- global variables count too), so it counts through a routine that no one
-- may call; the call a writer makes himself asks his right.

CREATE OR REPLACE FUNCTION zpSetsCount(tag varchar) RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    INSERT INTO public.ZpSetChg (Tbl) VALUES (tag);
    INSERT INTO public.ZpSetChgCnt (Tbl, Cnt) VALUES (tag, 1)
        ON CONFLICT (Tbl) DO UPDATE SET Cnt = public.ZpSetChgCnt.Cnt + 1;
$$;
REVOKE ALL ON FUNCTION zpSetsCount(varchar) FROM PUBLIC;

CREATE OR REPLACE FUNCTION zpSetsChanged(tag varchar) RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT public.LwRequireRoleHere(ARRAY['lw_zp_calcsetup', 'lw_zp_lists', 'lw_zp_settings']);
    SELECT public.zpSetsCount(tag);
$$;

CREATE OR REPLACE FUNCTION ZpSetChgTrigger() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    PERFORM public.zpSetsCount(COALESCE(TG_ARGV[0], TG_TABLE_NAME)::varchar);
    RETURN NULL;
END;
$$;

CREATE OR REPLACE FUNCTION ZpIniFileGlbVarsChanged() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    IF (TG_OP <> 'INSERT' AND OLD.Section = 'Глобальные переменные')
       OR (TG_OP <> 'DELETE' AND NEW.Section = 'Глобальные переменные') THEN
        PERFORM public.zpSetsCount('GlbVars');
    END IF;
    RETURN NULL;
END;
$$;

-- The calculation's writers run as lw_zp_calcwriter, which reads the rights
-- of this database to ask them.
GRANT SELECT ON LwRightRoles, UsrRights, DefRights TO lw_zp_calcwriter;

CREATE OR REPLACE FUNCTION zpCalcDropVirtualTasks(emps int[], calcMonth date, calcs int[], kept int[])
RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT public.LwRequireRoleHere(ARRAY['lw_zp_calcrun']);
    DELETE FROM public.ZpZdn z
    WHERE z.EmpCode = ANY ($1) AND z.CalcMY = $2 AND (COALESCE(z.ZdPrz, 0) & 8) <> 0 AND z.ClcID = ANY ($3)
      AND NOT (z.KeyZdn = ANY (COALESCE($4, '{}'::int[])));
$$;

CREATE OR REPLACE FUNCTION zpCalcAddVirtualTask(keyZdn int, calcMonth date, repMonth date, begDate date, endDate date,
                                                nuCode int, clcID int, empCode int, podr int, kat int, grpCode int,
                                                vidOpl int, bud int, place int, usrCode int, pPrc double precision,
                                                pDays double precision, pSum double precision,
                                                prcPost double precision)
RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT public.LwRequireRoleHere(ARRAY['lw_zp_calcrun']);
    INSERT INTO public.ZpZdn (KeyZdn, ZdPrz, CalcMY, RepMY, BegDate, EndDate, NuCode, ClcID, EmpCode, Podr, Kat,
                              GrpCode, VidOpl, Bud, Place, UsrCode, pPrc, pDays, pSum, PrcPost, ChgDate)
    VALUES ($1, 8, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, localtimestamp);
$$;

-- The reference and group guards are put on the tables by the changes of
-- the books' links, which only administrators write: no clerk's to call.
REVOKE ALL ON FUNCTION LwGuardReferences(), LwGuardGroups() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION LwGuardReferences(), LwGuardGroups() TO lw_admins;
