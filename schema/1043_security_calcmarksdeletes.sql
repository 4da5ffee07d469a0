-- A calculation mark's removal is judged once for the statement, not once
-- a row. A month's return drops the marks of a whole place at once, and the
-- row-by-row guard asked the login's rights anew for every mark: some two
-- thirds of the return of a place of 3 000. The rule is the writes' own,
-- now in one place for both guards: the server's own functions and the
-- owner write freely; those who run the calculation, write results, move
-- the month or make sheets write any mark; those who change tasks or cards
-- only marks that no payment sheet closes. A refused removal leaves every
-- mark of its statement.
CREATE OR REPLACE FUNCTION ZpClcEmpMayWrite(closing boolean) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT LwHolds('lw_zp_calcrun') OR LwHolds('lw_zp_result') OR LwHolds('lw_zp_period')
           OR LwHolds('lw_zp_sheet_add') OR LwHolds('lw_zp_sheet_change') OR LwHolds('lw_zp_sheet_delete')
           OR (NOT closing AND (LwHolds('lw_zp_task') OR LwHolds('lw_zp_empcard')))
$$;

CREATE OR REPLACE FUNCTION ZpClcEmpWriteGuard() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT LwWritesFreely(TG_RELID)
       AND NOT ZpClcEmpMayWrite(CASE TG_OP
                                    WHEN 'INSERT' THEN COALESCE(NEW.VedCode, 0) <> 0
                                    WHEN 'DELETE' THEN COALESCE(OLD.VedCode, 0) <> 0
                                    ELSE COALESCE(NEW.VedCode, 0) <> COALESCE(OLD.VedCode, 0)
                                END) THEN
        PERFORM LwRefuseWrite(TG_OP, 'отметок расчета');
    END IF;
    RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
END
$$;

CREATE OR REPLACE FUNCTION ZpClcEmpDeleteGuard() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM old_rows) AND NOT LwWritesFreely(TG_RELID)
       AND NOT ZpClcEmpMayWrite(EXISTS (SELECT 1 FROM old_rows WHERE COALESCE(VedCode, 0) <> 0)) THEN
        PERFORM LwRefuseWrite('DELETE', 'отметок расчета');
    END IF;
    RETURN NULL;
END
$$;
DROP TRIGGER IF EXISTS ZpClcEmp_WriteGuard ON ZpClcEmp;
CREATE TRIGGER ZpClcEmp_WriteGuard BEFORE INSERT OR UPDATE ON ZpClcEmp
    FOR EACH ROW EXECUTE FUNCTION ZpClcEmpWriteGuard();
DROP TRIGGER IF EXISTS ZpClcEmp_DeleteWriteGuard ON ZpClcEmp;
CREATE TRIGGER ZpClcEmp_DeleteWriteGuard AFTER DELETE ON ZpClcEmp REFERENCING OLD TABLE AS old_rows
    FOR EACH STATEMENT EXECUTE FUNCTION ZpClcEmpDeleteGuard();
