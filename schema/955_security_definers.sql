-- The functions that run with their owner's rights (SECURITY DEFINER) are
-- the doors past the clerks' grants and row guards. Each searches only the
-- schema and, last, the session's temporary tables: a clerk's temporary
-- table named like one of ours is never found in its place. Every such
-- function of the files before this one gets that path here, whoever wrote
-- it; a trigger's function is no one's to call. Which rights may call the
-- others is said below, one by one; the schema's tests hold the reviewed
-- list of the doors every clerk may open.

DO $$
DECLARE
    f record;
BEGIN
    FOR f IN SELECT p.oid::regprocedure AS sig, p.prorettype = 'trigger'::regtype AS istrigger,
                    EXISTS (SELECT 1 FROM unnest(COALESCE(p.proconfig, '{}')) c
                            WHERE c LIKE 'search!_path=%' ESCAPE '!'
                              AND btrim(split_part(c, ',', array_length(string_to_array(c, ','), 1))) = 'pg_temp')
                        AS fixed
             FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
             WHERE n.nspname = 'public' AND p.prosecdef LOOP
        IF NOT f.fixed THEN
            EXECUTE format('ALTER FUNCTION %s SET search_path = public, pg_temp', f.sig);
        END IF;
        IF f.istrigger THEN
            EXECUTE format('REVOKE ALL ON FUNCTION %s FROM PUBLIC', f.sig);
        END IF;
    END LOOP;
END
$$;

-- A change of the definitions is announced by those who may change them.
GRANT EXECUTE ON FUNCTION zpSetsChanged(varchar) TO lw_zp_calcsetup, lw_zp_lists, lw_zp_settings, lw_admins;
-- The employees' stamps are counted by the writers of their tasks, cards
-- and results, and held by the calculation; each for the employees he sees.
GRANT EXECUTE ON FUNCTION zpEmpStampBump(int[]) TO lw_zp_task, lw_zp_empcard, lw_zp_result, lw_zp_calcrun,
    lw_zp_period, lw_admins;
GRANT EXECUTE ON FUNCTION zpCalcEmpsHold(int[], bigint[]) TO lw_zp_calcrun, lw_admins;
