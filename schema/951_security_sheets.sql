-- Payment sheets on a server that guards rights: closing a sheet writes its
-- paid sums as results and reopening takes them back, which a clerk may not
-- do to the results directly. Both run here, as the owner, for a login
-- whose right on sheets has the action "Изменение", on a sheet of a place
-- he sees. Closing is also his who may add to or change bank registries:
-- a registry closes the sheets it takes. The clerk's grants stay as they
-- are.
--
-- The sheets are seen by their place, their lines and payment orders with
-- their sheet.

-- Does the login's set right hold the action (one of its chosen values)?
CREATE OR REPLACE FUNCTION LwLoginHasAction(login text, rpath text, rname text, action text) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT EXISTS (
        SELECT 1
        FROM unnest(string_to_array(COALESCE(LwRightValue(LwLoginUsrCode(login), COALESCE(LwLoginGrpCode(login), 0),
                                                          rpath, rname), ''), ';')) x
        WHERE btrim(x) = (action COLLATE ci))
$$;
GRANT EXECUTE ON FUNCTION LwLoginHasAction(text, text, text, text) TO PUBLIC;

-- The sheet locked for its change; refuses a login without the right, a
-- sheet he does not see and a sheet that is not there. Its closing date.
CREATE OR REPLACE FUNCTION ZpSheetForChange(login text, sheet int, byregistry boolean) RETURNS date
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    plc int;
    closed date;
    visible int[];
BEGIN
    IF NOT LwIsAdmin(login)
       AND NOT LwLoginHasAction(login, 'Вагебук', 'Платежные ведомости', 'Изменение')
       AND NOT (byregistry AND (LwLoginHasAction(login, 'Вагебук', 'Перевод на пласт. карточки', 'Изменение')
                                OR LwLoginHasAction(login, 'Вагебук', 'Перевод на пласт. карточки', 'Добавление'))) THEN
        RAISE EXCEPTION 'Нет доступа на изменение плат.ведомостей' USING ERRCODE = 'insufficient_privilege';
    END IF;
    SELECT h.Place, h.ClsDate INTO plc, closed FROM LSHPVed h WHERE h.VedKey = sheet FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Ведомость не найдена' USING ERRCODE = 'no_data_found';
    END IF;
    visible := LwVisiblePlaces(login);
    IF plc IS NOT NULL AND visible IS NOT NULL AND NOT plc = ANY (visible) THEN
        RAISE EXCEPTION 'Ведомость не найдена' USING ERRCODE = 'insufficient_privilege';
    END IF;
    RETURN closed;
END
$$;
REVOKE ALL ON FUNCTION ZpSheetForChange(text, int, boolean) FROM PUBLIC;

-- Closes the open sheet on the date: every line is paid what it was to pay
-- less its deponent, the header takes the date and the paid total; with the
-- code of the role "GetByLS" (0: none) each non-zero paid sum becomes a
-- plain result of the sheet's month, with the employee's current
-- subdivision, category, group and payment kind. Results go only to the
-- employees the login sees; they carry his user code (the given one for an
-- administrator, who may act for the programs).
CREATE OR REPLACE FUNCTION ZpCloseSheet(sheet int, closedate date, code int, usr int) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    login text := session_user;
    visible int[];
    author int := usr;
BEGIN
    IF ZpSheetForChange(login, sheet, true) IS NOT NULL THEN
        RAISE EXCEPTION 'Ведомость уже закрыта' USING ERRCODE = 'object_not_in_prerequisite_state';
    END IF;
    UPDATE LSLPVed SET PaySum = COALESCE(SalSum, 0) - COALESCE(DepSum, 0) WHERE VedCode = sheet;
    UPDATE LSHPVed Dst SET ClsDate = closedate,
        PaySum = (SELECT COALESCE(SUM(Lst.PaySum), 0) FROM LSLPVed Lst WHERE Lst.VedCode = Dst.VedKey)
    WHERE Dst.VedKey = sheet;
    IF COALESCE(code, 0) = 0 THEN
        RETURN;
    END IF;
    IF NOT LwIsAdmin(login) THEN
        author := LwLoginUsrCode(login);
    END IF;
    visible := LwVisiblePlaces(login);
    INSERT INTO ZpRez (NuCode, CalcMY, RepMY, ClcID, Place, Bud, EmpCode, Rez, Podr, Kat, GrpCode, VidOpl, Calced,
                       ZdCode, UsrCode, ChgDate)
        SELECT code, Hdr.VedPer, Hdr.VedPer, Hdr.ClcID, Hdr.Place, Hdr.Bud, Lst.EmpCode, Lst.PaySum, Emp.Podr, Emp.Kat,
               Emp.GrpCode, Emp.VidOpl, 0, 0, author, localtimestamp
        FROM LSHPVed Hdr JOIN LSLPVed Lst ON Lst.VedCode = Hdr.VedKey JOIN ZpEmp Emp ON Emp.KeyEmp = Lst.EmpCode
        WHERE Hdr.VedKey = sheet AND Lst.PaySum <> 0
          AND (visible IS NULL OR Emp.Place IS NULL OR Emp.Place = ANY (visible));
END
$$;
REVOKE ALL ON FUNCTION ZpCloseSheet(int, date, int, int) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION ZpCloseSheet(int, date, int, int) TO lw_users;

-- Opens the closed sheet again and, with the code of the role "GetByLS",
-- removes the results its closing wrote: plain results of that code, the
-- sheet's month, calculation, budget and place, for its lines' employees.
-- An employee paid in two budgets is on a sheet of each: what the other
-- budget's sheet paid him stays. The lines keep their paid and deponent
-- sums.
CREATE OR REPLACE FUNCTION ZpReopenSheet(sheet int, code int) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    login text := session_user;
    visible int[];
BEGIN
    IF ZpSheetForChange(login, sheet, false) IS NULL THEN
        RAISE EXCEPTION 'Ведомость уже открыта' USING ERRCODE = 'object_not_in_prerequisite_state';
    END IF;
    UPDATE LSHPVed SET ClsDate = NULL WHERE VedKey = sheet;
    IF COALESCE(code, 0) = 0 THEN
        RETURN;
    END IF;
    visible := LwVisiblePlaces(login);
    DELETE FROM ZpRez Res USING LSHPVed Hdr, LSLPVed Lst
    WHERE Hdr.VedKey = sheet AND Lst.VedCode = Hdr.VedKey AND Res.EmpCode = Lst.EmpCode AND Res.CalcMY = Hdr.VedPer
      AND Res.ClcID = Hdr.ClcID AND COALESCE(Res.Bud, 0) = COALESCE(Hdr.Bud, 0)
      AND COALESCE(Res.Place, 0) = COALESCE(Hdr.Place, 0)
      AND COALESCE(Res.Calced, 0) = 0 AND COALESCE(Res.ZdCode, 0) = 0 AND Res.NuCode = code
      AND (visible IS NULL OR Res.Place IS NULL OR Res.Place = ANY (visible));
END
$$;
REVOKE ALL ON FUNCTION ZpReopenSheet(int, int) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION ZpReopenSheet(int, int) TO lw_users;

-- The sheets by their place.
SELECT LwGuardByPlace('LSHPVed', 'place');

-- The lines and payment orders with their sheet: a sheet's totals are
-- summed over all its lines, whichever branch its employees have moved to
-- since.
DO $$
DECLARE
    t text;
BEGIN
    FOREACH t IN ARRAY ARRAY['LSLPVed', 'LSLPlp'] LOOP
        EXECUTE format('ALTER TABLE %s ENABLE ROW LEVEL SECURITY', t);
        EXECUTE format('DROP POLICY IF EXISTS lw_place ON %s', t);
        EXECUTE format('CREATE POLICY lw_place ON %1$s USING (%1$s.VedCode IS NULL'
                       ' OR (SELECT LwVisiblePlaces(current_user)) IS NULL'
                       ' OR EXISTS (SELECT 1 FROM LSHPVed lw_h WHERE lw_h.VedKey = %1$s.VedCode))', t);
    END LOOP;
END
$$;

-- A deleted sheet takes all its lines, payment orders, marks and links
-- with it, seen by the deleting clerk or not (the sheet is already gone
-- from his sight when they are taken). An employee paid from several
-- budgets is on a sheet of each and his mark names one of them: when that
-- one goes, the mark passes to another of his sheets of the month and
-- calculation, so that he stays closed while a sheet still pays him. Its
-- postings go too: those its operation documents own, the documents, and
-- any posting made on its page, so that accounting keeps no posting of a
-- sheet that is not there.
CREATE OR REPLACE FUNCTION LSHPVedDeleted() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    DELETE FROM LSLPVed WHERE VedCode = OLD.VedKey;
    DELETE FROM LSLPlp WHERE VedCode = OLD.VedKey;
    UPDATE ZpClcEmp Clc SET VedCode = COALESCE((SELECT MAX(L.VedCode) FROM LSLPVed L
            JOIN LSHPVed H ON H.VedKey = L.VedCode
            WHERE L.EmpCode = Clc.EmpCode AND H.ClcID = Clc.ClcID AND H.VedPer = Clc.CalcMY
              AND H.VedKey <> OLD.VedKey), 0)
        WHERE Clc.VedCode = OLD.VedKey;
    DELETE FROM TblToTbl WHERE (SrcTbl = 'LSHPVed' AND SrcID = OLD.VedKey) OR (DstTbl = 'LSHPVed' AND DstID = OLD.VedKey);
    DELETE FROM BUHPROV WHERE (HTable_Id = 'LSHPVed' AND HDoc_Id = OLD.VedKey)
        OR OperDocCode IN (SELECT Doc.Code FROM BuhOperDoc Doc WHERE Doc.HTable_Id = 'LSHPVed' AND Doc.HDoc_Id = OLD.VedKey);
    DELETE FROM BuhOperDoc WHERE HTable_Id = 'LSHPVed' AND HDoc_Id = OLD.VedKey;
    RETURN OLD;
END
$$;
