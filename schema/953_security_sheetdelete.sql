-- A payment sheet of a month already passed may be deleted (with the right
-- "Удал. пл.вед. в закр.периоде"). Its closing may have left results that
-- paid its lines; they go with the sheet, and nothing else of its employees'
-- month does: only plain results of the role "GetByLS" code, of the sheet's
-- month, calculation, budget and place, for its lines' employees. A clerk
-- writes no result directly, so this runs here, as the owner, for a login
-- who may change sheets (as reopening one), on a sheet of a place he sees.
DROP FUNCTION IF EXISTS ZpDropSheetResults(int, int);
CREATE OR REPLACE FUNCTION ZpDropSheetResults(sheet int) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    -- a later file (1040_security_sheetdoors.sql) replaces this body with one
    -- that asks the right of this database itself, LwIsAdmin or LwRoleHeldHere
    -- of the sheets' roles, before it fetches the sheet
    -- Taking back what a closing paid is the change reopening makes: the
    -- same right, the sheet locked and of a place the login sees, and only
    -- the results of employees he sees.
    PERFORM ZpSheetForChange(session_user, sheet, false);
    PERFORM ZpDropPaidResults(session_user, sheet);
END
$$;
REVOKE ALL ON FUNCTION ZpDropSheetResults(int) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION ZpDropSheetResults(int) TO lw_users;
