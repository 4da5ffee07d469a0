-- Excel report definitions carry statements (the scripts before and after,
-- the data sources, the filters' lists) that run with the rights of
-- whoever runs the report. Only users who may set up Excel reports change
-- a definition, on the server as in the programs; the server stamps each
-- change with the login that made it (the header's ChgDate, UserID and
-- UserName, whatever the client wrote there), and a runner is asked before
-- he runs, for the first time, a definition another user changed since
-- (XLReportChangedBy, XLReportTrusted).

-- May the login change Excel report definitions: by the right "Excel
-- отчеты" of the group "Справочники" (adding, changing, deleting or
-- importing; a level of 2 or more), or, where the rights catalogue has no
-- such right, unless his right "Редакция шаблонов отчетов" says no (the
-- programs' rule).
CREATE OR REPLACE FUNCTION LwXlMayChange(login text) RETURNS boolean
LANGUAGE plpgsql STABLE AS $$
DECLARE
    usr int := LwLoginUsrCode(login);
    grp int := COALESCE(LwLoginGrpCode(login), 0);
    kind int;
    val text;
    editing text;
BEGIN
    IF LwIsAdmin(login) THEN
        RETURN true;
    END IF;
    IF usr IS NULL THEN
        RETURN false;
    END IF;
    SELECT d.Kind INTO kind FROM DefRights d
    WHERE d.Path = 'Справочники' AND d.Name = 'Excel отчеты' AND COALESCE(d.IsGrp, 0) = 0 ORDER BY d.RKey LIMIT 1;
    IF NOT FOUND THEN
        editing := LwRightValue(usr, grp, 'Справочники', 'Редакция шаблонов отчетов');
        RETURN editing IS NULL OR (editing COLLATE ci) IN ('Да', 'True', '1');
    END IF;
    val := COALESCE(LwRightValue(usr, grp, 'Справочники', 'Excel отчеты'), '');
    IF kind = 3 THEN
        RETURN EXISTS (SELECT 1 FROM unnest(string_to_array(val, ';')) x
                       WHERE (btrim(x) COLLATE ci) IN ('Добавление', 'Изменение', 'Удаление', 'Импорт'));
    END IF;
    RETURN btrim(val) ~ '^[0-9]+$' AND btrim(val)::int >= 2;
END
$$;
GRANT EXECUTE ON FUNCTION LwXlMayChange(text) TO PUBLIC;

CREATE OR REPLACE FUNCTION XLReportWriteGuard() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT (LwWritesFreely(TG_RELID) OR LwXlMayChange(session_user)) THEN
        PERFORM LwRefuseWrite(TG_OP, 'Excel отчетов');
    END IF;
    RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
END
$$;

-- The header names who changed the definition last: the user of the
-- session's login, by his code and his name in the users' list (a login
-- the list does not name, an administrator's tool, keeps the name it gave).
CREATE OR REPLACE FUNCTION XLReportHdrStamp() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    NEW.ChgDate := localtimestamp;
    NEW.UserID := LwLoginUsrCode(session_user);
    IF NEW.UserID IS NOT NULL THEN
        NEW.UserName := (SELECT left(COALESCE(NULLIF(btrim(u.Comm), ''), u.UsrName), 64) FROM UsrList u
                         WHERE u.UsrCode = NEW.UserID);
    END IF;
    RETURN NEW;
END
$$;

-- A change of a definition's part is a change of the definition.
CREATE OR REPLACE FUNCTION XLReportPartChanged() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    hdr int;
BEGIN
    IF TG_TABLE_NAME = 'xlreportpoint' THEN
        hdr := CASE WHEN TG_OP = 'DELETE' THEN OLD.RepCode ELSE NEW.RepCode END;
    ELSE
        hdr := CASE WHEN TG_OP = 'DELETE' THEN OLD.HdrCode ELSE NEW.HdrCode END;
    END IF;
    UPDATE public.XLReportHdr SET ChgDate = localtimestamp WHERE ID = hdr;
    RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION XLReportPartChanged() FROM PUBLIC;

DO $$
DECLARE
    t text;
BEGIN
    FOREACH t IN ARRAY ARRAY['XLReportHdr', 'XLReportQry', 'XLReportFlt', 'XLReportPar', 'XLReportPoint'] LOOP
        EXECUTE format('DROP TRIGGER IF EXISTS %s_WriteGuard ON %s', t, t);
        EXECUTE format('CREATE TRIGGER %s_WriteGuard BEFORE INSERT OR UPDATE OR DELETE ON %s'
                       ' FOR EACH ROW EXECUTE FUNCTION XLReportWriteGuard()', t, t);
        IF t <> 'XLReportHdr' THEN
            EXECUTE format('DROP TRIGGER IF EXISTS %s_Changed ON %s', t, t);
            EXECUTE format('CREATE TRIGGER %s_Changed AFTER INSERT OR UPDATE OR DELETE ON %s'
                           ' FOR EACH ROW EXECUTE FUNCTION XLReportPartChanged()', t, t);
        END IF;
    END LOOP;
END
$$;
DROP TRIGGER IF EXISTS XLReportHdr_Stamp ON XLReportHdr;
CREATE TRIGGER XLReportHdr_Stamp BEFORE INSERT OR UPDATE ON XLReportHdr
    FOR EACH ROW EXECUTE FUNCTION XLReportHdrStamp();
REVOKE TRUNCATE ON XLReportHdr, XLReportQry, XLReportFlt, XLReportPar, XLReportPoint FROM lw_users;

-- The definitions each login has agreed to run as they stood at ChgDate.
CREATE TABLE IF NOT EXISTS XLReportTrust (
    HdrCode int NOT NULL REFERENCES XLReportHdr (ID) ON DELETE CASCADE,
    Login varchar(63) NOT NULL DEFAULT session_user,
    ChgDate timestamp NULL,
    PRIMARY KEY (HdrCode, Login)
);
ALTER TABLE XLReportTrust ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS lw_own ON XLReportTrust;
CREATE POLICY lw_own ON XLReportTrust USING (Login = session_user::text);
GRANT SELECT, INSERT, UPDATE, DELETE ON XLReportTrust TO lw_users;

-- Who changed the report since the login last agreed to run it, and when
-- ("Иванов 14.12.2026 10:15"); NULL when he changed it himself last, or
-- agreed to run it as it stands.
CREATE OR REPLACE FUNCTION XLReportChangedBy(report int) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT COALESCE(NULLIF(btrim(h.UserName), ''), '?') || ' ' || COALESCE(to_char(h.ChgDate, 'DD.MM.YYYY HH24:MI'), '')
    FROM XLReportHdr h
    WHERE h.ID = report
      AND h.UserID IS DISTINCT FROM LwLoginUsrCode(session_user)
      AND NOT EXISTS (SELECT 1 FROM XLReportTrust t WHERE t.HdrCode = h.ID AND t.Login = session_user::text
                                                      AND t.ChgDate IS NOT DISTINCT FROM h.ChgDate)
$$;
GRANT EXECUTE ON FUNCTION XLReportChangedBy(int) TO PUBLIC;

-- The login agrees to run the report as it stands.
CREATE OR REPLACE FUNCTION XLReportTrusted(report int) RETURNS void
LANGUAGE sql AS $$
    INSERT INTO XLReportTrust (HdrCode, Login, ChgDate)
        SELECT h.ID, session_user, h.ChgDate FROM XLReportHdr h WHERE h.ID = report
    ON CONFLICT (HdrCode, Login) DO UPDATE SET ChgDate = EXCLUDED.ChgDate
$$;
GRANT EXECUTE ON FUNCTION XLReportTrusted(int) TO PUBLIC;
