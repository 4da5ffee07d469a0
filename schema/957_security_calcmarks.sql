-- The calculation marks (ZpClcEmp) say which employees' months are
-- calculated and which are closed by a payment sheet: the month's move and
-- the calculator trust them. They are written by the work that makes them,
-- never by a clerk by hand: a mark is made or dropped by those who run the
-- calculation, change tasks, cards or results, move the month or make
-- sheets; whether a month is closed (its sheet, or the hand mark) changes
-- only with the calculation's run, the results, the month's move or the
-- sheets' rights. The server's own functions (closing a sheet, a sheet's
-- removal) write as the owner.
CREATE OR REPLACE FUNCTION ZpClcEmpWriteGuard() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
    closing boolean;
    ok boolean;
BEGIN
    IF LwWritesFreely(TG_RELID) THEN
        RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
    END IF;
    closing := CASE TG_OP
                   WHEN 'INSERT' THEN COALESCE(NEW.VedCode, 0) <> 0
                   WHEN 'DELETE' THEN COALESCE(OLD.VedCode, 0) <> 0
                   ELSE COALESCE(NEW.VedCode, 0) <> COALESCE(OLD.VedCode, 0)
               END;
    ok := LwHolds('lw_zp_calcrun') OR LwHolds('lw_zp_result') OR LwHolds('lw_zp_period')
          OR LwHolds('lw_zp_sheet_add') OR LwHolds('lw_zp_sheet_change') OR LwHolds('lw_zp_sheet_delete')
          OR (NOT closing AND (LwHolds('lw_zp_task') OR LwHolds('lw_zp_empcard')));
    IF NOT ok THEN
        PERFORM LwRefuseWrite(TG_OP, 'отметок расчета');
    END IF;
    RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
END
$$;
DROP TRIGGER IF EXISTS ZpClcEmp_WriteGuard ON ZpClcEmp;
CREATE TRIGGER ZpClcEmp_WriteGuard BEFORE INSERT OR UPDATE OR DELETE ON ZpClcEmp
    FOR EACH ROW EXECUTE FUNCTION ZpClcEmpWriteGuard();
-- Emptying the table at once passes no row's guard.
REVOKE TRUNCATE ON ZpClcEmp FROM lw_users;
