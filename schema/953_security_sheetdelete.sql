-- A payment sheet of a month already passed may be deleted (with the right
-- "Удал. пл.вед. в закр.периоде"). Its closing may have left results that
-- paid its lines; they go with the sheet, and nothing else of its employees'
-- month does: only plain results of the role "GetByLS" code, of the sheet's
-- month, calculation, budget and place, for its lines' employees. A clerk
-- writes no result directly, so this runs here, as the owner, for a login
-- who may change sheets (as reopening one), on a sheet of a place he sees.
CREATE OR REPLACE FUNCTION ZpDropSheetResults(sheet int, code int) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    -- Taking back what a closing paid is the change reopening makes: the
    -- same right, the sheet locked and of a place the login sees.
    PERFORM ZpSheetForChange(session_user, sheet, false);
    IF COALESCE(code, 0) = 0 THEN
        RETURN;
    END IF;
    DELETE FROM ZpRez Res USING LSHPVed Hdr
    WHERE Hdr.VedKey = sheet AND Res.CalcMY = Hdr.VedPer AND Res.ClcID = Hdr.ClcID
      AND COALESCE(Res.Bud, 0) = COALESCE(Hdr.Bud, 0) AND COALESCE(Res.Place, 0) = COALESCE(Hdr.Place, 0)
      AND Res.EmpCode IN (SELECT Lst.EmpCode FROM LSLPVed Lst WHERE Lst.VedCode = sheet)
      AND COALESCE(Res.Calced, 0) = 0 AND COALESCE(Res.ZdCode, 0) = 0 AND Res.NuCode = code;
END
$$;
REVOKE ALL ON FUNCTION ZpDropSheetResults(int, int) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION ZpDropSheetResults(int, int) TO lw_users;
