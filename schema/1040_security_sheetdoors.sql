-- The doors that close and reopen a payment sheet and take back what its
-- closing paid asked their right inside the function that fetched the
-- sheet, where a reader of each door saw no right asked: each door now asks
-- its right in its own body, of this database (the right's roles held
-- here, which a listed user holds where this database's rights give them),
-- and the fetching only locks the sheet and refuses one of a place the
-- login does not see. What each door allows a user of the users' book is
-- unchanged.

DROP FUNCTION IF EXISTS ZpSheetForChange(text, int, boolean);

-- The sheet, locked for the change, and its closing date (NULL while open);
-- refused when it is not there or its place is out of the login's sight.
CREATE OR REPLACE FUNCTION ZpSheetLocked(login text, sheet int) RETURNS date
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    plc int;
    closed date;
    visible int[];
BEGIN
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
REVOKE ALL ON FUNCTION ZpSheetLocked(text, int) FROM PUBLIC;

CREATE OR REPLACE FUNCTION ZpCloseSheet(sheet int, closedate date, marks boolean) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    login text := session_user;
    visible int[];
    code int := ZpSheetPaidCode();
    author int := LwLoginUsrCode(login);
BEGIN
    -- the payment sheets' right to change, or the registries' (a registry
    -- closes its sheet), held in this database
    IF NOT (LwIsAdmin(login) OR LwRoleHeldHere(login, 'lw_zp_sheet_change')
            OR LwRoleHeldHere(login, 'lw_zp_registry_change') OR LwRoleHeldHere(login, 'lw_zp_registry_add')) THEN
        RAISE EXCEPTION 'Нет доступа на изменение плат.ведомостей' USING ERRCODE = 'insufficient_privilege';
    END IF;
    IF ZpSheetLocked(login, sheet) IS NOT NULL THEN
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

CREATE OR REPLACE FUNCTION ZpReopenSheet(sheet int) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    -- the payment sheets' right to change, held in this database
    IF NOT (LwIsAdmin(session_user) OR LwRoleHeldHere(session_user, 'lw_zp_sheet_change')) THEN
        RAISE EXCEPTION 'Нет доступа на изменение плат.ведомостей' USING ERRCODE = 'insufficient_privilege';
    END IF;
    IF ZpSheetLocked(session_user, sheet) IS NULL THEN
        RAISE EXCEPTION 'Ведомость уже открыта' USING ERRCODE = 'object_not_in_prerequisite_state';
    END IF;
    UPDATE public.LSHPVed SET ClsDate = NULL WHERE VedKey = sheet;
    PERFORM ZpDropPaidResults(session_user, sheet);
END
$$;

CREATE OR REPLACE FUNCTION ZpDropSheetResults(sheet int) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    -- Taking back what a closing paid is the change reopening makes: the
    -- same right, held in this database, the sheet locked and of a place
    -- the login sees, and only the results of employees he sees.
    IF NOT (LwIsAdmin(session_user) OR LwRoleHeldHere(session_user, 'lw_zp_sheet_change')) THEN
        RAISE EXCEPTION 'Нет доступа на изменение плат.ведомостей' USING ERRCODE = 'insufficient_privilege';
    END IF;
    PERFORM ZpSheetLocked(session_user, sheet);
    PERFORM ZpDropPaidResults(session_user, sheet);
END
$$;
