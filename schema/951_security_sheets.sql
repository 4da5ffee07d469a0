-- Payment sheets on a server that guards rights: closing a sheet writes its
-- paid sums as results and reopening takes them back, which a clerk may not
-- do to the results directly. Both run here, as the owner, for a login
-- whose right on sheets has the action "Изменение", on a sheet of a place
-- he sees. Closing is also his who may add to or change bank registries:
-- a registry closes the sheets it takes. The clerk's grants stay as they
-- are. What the functions write (which code, whose code, which employees)
-- they read from the database, never from their arguments.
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

-- The code a closed sheet pays its lines with: the role "GetByLS" of the
-- codes' roles (section NU of the settings; 7900 when never set, none when
-- cleared). Read here, never taken from a caller: a clerk names no code.
CREATE OR REPLACE FUNCTION ZpSheetPaidCode() RETURNS int
LANGUAGE sql STABLE SET search_path = public, pg_temp AS $$
    SELECT COALESCE((SELECT COALESCE(i.IntVal, 0) FROM public.ZpIniFile i
                     WHERE i.Section = 'NU' AND i.Name = 'GetByLS' ORDER BY i.Id LIMIT 1), 7900)
$$;
REVOKE ALL ON FUNCTION ZpSheetPaidCode() FROM PUBLIC;

DROP FUNCTION IF EXISTS ZpCloseSheet(int, date, int, int);
DROP FUNCTION IF EXISTS ZpReopenSheet(int, int);

-- Closes the open sheet on the date: every line is paid what it was to pay
-- less its deponent, the header takes the date and the paid total; with the
-- code of the role "GetByLS" each non-zero paid sum becomes a plain result
-- of the sheet's month, with the employee's current subdivision, category,
-- group and payment kind. With marks, the calculation of each line's
-- employee is marked as paid by the sheet where no sheet marks it yet (the
-- month's move counts it paid). Results and marks go only to the employees
-- the login sees and carry his user code.
CREATE OR REPLACE FUNCTION ZpCloseSheet(sheet int, closedate date, marks boolean) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    login text := session_user;
    visible int[];
    code int := ZpSheetPaidCode();
    author int := LwLoginUsrCode(login);
BEGIN
    -- a later file (1040_security_sheetdoors.sql) replaces this body with one
    -- that asks the right of this database itself, LwIsAdmin or LwRoleHeldHere
    -- of the sheets' roles, before it fetches the sheet
    IF ZpSheetForChange(login, sheet, true) IS NOT NULL THEN
        RAISE EXCEPTION 'Ведомость уже закрыта' USING ERRCODE = 'object_not_in_prerequisite_state';
    END IF;
    UPDATE public.LSLPVed SET PaySum = COALESCE(SalSum, 0) - COALESCE(DepSum, 0) WHERE VedCode = sheet;
    UPDATE public.LSHPVed Dst SET ClsDate = closedate,
        PaySum = (SELECT COALESCE(SUM(Lst.PaySum), 0) FROM public.LSLPVed Lst WHERE Lst.VedCode = Dst.VedKey)
    WHERE Dst.VedKey = sheet;
    visible := LwVisiblePlaces(login);
    IF marks THEN
        INSERT INTO public.ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode, UsrCode, ChgDate)
            SELECT DISTINCT Lst.EmpCode, Hdr.VedPer, COALESCE(Hdr.ClcID, 0), Hdr.VedKey, author, localtimestamp
            FROM public.LSHPVed Hdr JOIN public.LSLPVed Lst ON Lst.VedCode = Hdr.VedKey
            LEFT JOIN public.ZpEmp Emp ON Emp.KeyEmp = Lst.EmpCode
            WHERE Hdr.VedKey = sheet AND Lst.EmpCode IS NOT NULL
              AND (visible IS NULL OR COALESCE(Emp.Place, 0) = 0 OR Emp.Place = ANY (visible))
        ON CONFLICT (EmpCode, CalcMY, ClcID) DO UPDATE SET VedCode = EXCLUDED.VedCode
            WHERE COALESCE(ZpClcEmp.VedCode, 0) = 0;
    END IF;
    IF code = 0 THEN
        RETURN;
    END IF;
    INSERT INTO public.ZpRez (NuCode, CalcMY, RepMY, ClcID, Place, Bud, EmpCode, Rez, Podr, Kat, GrpCode, VidOpl,
                              Calced, ZdCode, UsrCode, ChgDate)
        SELECT code, Hdr.VedPer, Hdr.VedPer, Hdr.ClcID, Hdr.Place, Hdr.Bud, Lst.EmpCode, Lst.PaySum, Emp.Podr, Emp.Kat,
               Emp.GrpCode, Emp.VidOpl, 0, 0, author, localtimestamp
        FROM public.LSHPVed Hdr JOIN public.LSLPVed Lst ON Lst.VedCode = Hdr.VedKey
        JOIN public.ZpEmp Emp ON Emp.KeyEmp = Lst.EmpCode
        WHERE Hdr.VedKey = sheet AND Lst.PaySum <> 0
          AND (visible IS NULL OR COALESCE(Emp.Place, 0) = 0 OR Emp.Place = ANY (visible));
END
$$;
REVOKE ALL ON FUNCTION ZpCloseSheet(int, date, boolean) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION ZpCloseSheet(int, date, boolean) TO lw_users;

-- The plain results of the role "GetByLS" a closing of the sheet wrote: of
-- the sheet's month, calculation, budget and place, for its lines'
-- employees whom the login sees. An employee paid in two budgets is on a
-- sheet of each: what the other budget's sheet paid him stays.
CREATE OR REPLACE FUNCTION ZpDropPaidResults(login text, sheet int) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    code int := ZpSheetPaidCode();
    visible int[] := LwVisiblePlaces(login);
BEGIN
    IF code = 0 THEN
        RETURN;
    END IF;
    DELETE FROM public.ZpRez Res USING public.LSHPVed Hdr
    WHERE Hdr.VedKey = sheet AND Res.CalcMY = Hdr.VedPer AND Res.ClcID = Hdr.ClcID
      AND COALESCE(Res.Bud, 0) = COALESCE(Hdr.Bud, 0) AND COALESCE(Res.Place, 0) = COALESCE(Hdr.Place, 0)
      AND Res.EmpCode IN (SELECT Lst.EmpCode FROM public.LSLPVed Lst WHERE Lst.VedCode = sheet)
      AND COALESCE(Res.Calced, 0) = 0 AND COALESCE(Res.ZdCode, 0) = 0 AND Res.NuCode = code
      AND (visible IS NULL OR EXISTS (SELECT 1 FROM public.ZpEmp Emp WHERE Emp.KeyEmp = Res.EmpCode
                                      AND (COALESCE(Emp.Place, 0) = 0 OR Emp.Place = ANY (visible))));
END
$$;
REVOKE ALL ON FUNCTION ZpDropPaidResults(text, int) FROM PUBLIC;

-- Opens the closed sheet again and removes the results its closing wrote.
-- The lines keep their paid and deponent sums.
CREATE OR REPLACE FUNCTION ZpReopenSheet(sheet int) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    -- a later file (1040_security_sheetdoors.sql) replaces this body with one
    -- that asks the right of this database itself, LwIsAdmin or LwRoleHeldHere
    -- of the sheets' roles, before it fetches the sheet
    IF ZpSheetForChange(session_user, sheet, false) IS NULL THEN
        RAISE EXCEPTION 'Ведомость уже открыта' USING ERRCODE = 'object_not_in_prerequisite_state';
    END IF;
    UPDATE public.LSHPVed SET ClsDate = NULL WHERE VedKey = sheet;
    PERFORM ZpDropPaidResults(session_user, sheet);
END
$$;
REVOKE ALL ON FUNCTION ZpReopenSheet(int) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION ZpReopenSheet(int) TO lw_users;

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
                       ' OR (SELECT LwVisiblePlaces(session_user)) IS NULL'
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
