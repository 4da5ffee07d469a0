-- The payroll's stored statements ("Пересчет ЕСН", "Пересчет Основного
-- дохода", "Проверка незакрытых расчетов": the rows of ZpFrms under the
-- codes -1, -2 and -3) run with the rights of whoever runs them, and the
-- month's move runs the first of them. The windows let only administrators
-- edit them; the server now holds every login to that, and stamps each
-- change with its author and time whatever the client wrote. A runner is
-- asked before he runs a statement another user changed since he last
-- agreed to it (ZpStoredSqlChangedBy, ZpStoredSqlTrusted), as with Excel
-- report definitions.

-- Every code below zero is such a statement; a formula of a code is never
-- written under one.
CREATE OR REPLACE FUNCTION ZpStoredSqlGuard() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF (TG_OP <> 'INSERT' AND OLD.NuCode < 0) OR (TG_OP <> 'DELETE' AND NEW.NuCode < 0) THEN
        IF NOT LwWritesFreely(TG_RELID) THEN
            PERFORM LwRefuseWrite(TG_OP, 'запросов утилит расчета (только администратор)');
        END IF;
        IF TG_OP <> 'DELETE' THEN
            -- A login the users' list does not name (an administrator's
            -- tool, the first start) keeps the author it gives.
            NEW.ChgDate := localtimestamp;
            NEW.UsrCode := COALESCE(LwLoginUsrCode(session_user), NEW.UsrCode);
        END IF;
    END IF;
    RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
END
$$;
DROP TRIGGER IF EXISTS ZpFrms_StoredSqlGuard ON ZpFrms;
CREATE TRIGGER ZpFrms_StoredSqlGuard BEFORE INSERT OR UPDATE OR DELETE ON ZpFrms
    FOR EACH ROW EXECUTE FUNCTION ZpStoredSqlGuard();
-- TRUNCATE passes no row trigger.
REVOKE TRUNCATE ON ZpFrms FROM lw_users, lw_zp_calcsetup;

-- The stored statements each login has agreed to run as they stood at
-- ChgDate; a login sees and writes only his own agreements.
CREATE TABLE IF NOT EXISTS ZpStoredSqlTrust (
    NuCode int NOT NULL,
    Login varchar(63) NOT NULL DEFAULT session_user,
    ChgDate timestamp NULL,
    PRIMARY KEY (NuCode, Login)
);
ALTER TABLE ZpStoredSqlTrust ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS lw_own ON ZpStoredSqlTrust;
CREATE POLICY lw_own ON ZpStoredSqlTrust USING (Login = session_user::text);
GRANT SELECT, INSERT, UPDATE, DELETE ON ZpStoredSqlTrust TO lw_users;

-- Who changed the statement of the code since the login last agreed to run
-- it, and when ("Иванов 14.12.2026 10:15"); NULL when nobody did, he
-- changed it himself last, or he agreed to run it as it stands. The
-- statement is the code's first row, the one the programs run.
CREATE OR REPLACE FUNCTION ZpStoredSqlChangedBy(code int) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT COALESCE(NULLIF(btrim(COALESCE(NULLIF(btrim(u.Comm), ''), u.UsrName)), ''), '?') || ' '
           || COALESCE(to_char(f.ChgDate, 'DD.MM.YYYY HH24:MI'), '')
    FROM (SELECT * FROM ZpFrms WHERE NuCode = code AND code < 0 ORDER BY ID LIMIT 1) f
    LEFT JOIN UsrList u ON u.UsrCode = f.UsrCode
    WHERE f.UsrCode IS DISTINCT FROM LwLoginUsrCode(session_user)
      AND NOT EXISTS (SELECT 1 FROM ZpStoredSqlTrust t WHERE t.NuCode = f.NuCode AND t.Login = session_user::text
                                                         AND t.ChgDate IS NOT DISTINCT FROM f.ChgDate)
$$;
GRANT EXECUTE ON FUNCTION ZpStoredSqlChangedBy(int) TO PUBLIC;

-- The login agrees to run the statement of the code as it stands.
CREATE OR REPLACE FUNCTION ZpStoredSqlTrusted(code int) RETURNS void
LANGUAGE sql AS $$
    INSERT INTO ZpStoredSqlTrust (NuCode, Login, ChgDate)
        SELECT f.NuCode, session_user, f.ChgDate FROM ZpFrms f WHERE f.NuCode = code AND code < 0 ORDER BY f.ID LIMIT 1
    ON CONFLICT (NuCode, Login) DO UPDATE SET ChgDate = EXCLUDED.ChgDate
$$;
GRANT EXECUTE ON FUNCTION ZpStoredSqlTrusted(int) TO PUBLIC;

-- An administrator saves the stored statement of a calculation utility
-- (ZpFrms, a code below zero): under the code's lock, so that two saving at
-- once leave one row; with expected (not NULL), only while the stored text
-- (empty for none) is still that one: false, nothing written, when another
-- administrator stored a different text meanwhile. The row's author and
-- time are stamped by its guard.
CREATE OR REPLACE FUNCTION ZpStoredSqlSave(code int, body text, expected text) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    IF code >= 0 OR NOT LwIsAdmin(session_user) THEN
        PERFORM LwRefuseWrite('UPDATE', 'запросов утилит расчета (только администратор)');
    END IF;
    -- The code's serialising lock (966_security_seriallocks.sql).
    PERFORM LwSerialLockTake('ZpFrms', code, false, false);
    IF expected IS NOT NULL
       AND COALESCE((SELECT COALESCE(f.Body, '') FROM ZpFrms f WHERE f.NuCode = code ORDER BY f.ID LIMIT 1), '')
           <> expected THEN
        RETURN false;
    END IF;
    UPDATE ZpFrms f SET Body = ZpStoredSqlSave.body WHERE f.NuCode = code;
    IF NOT FOUND THEN
        INSERT INTO ZpFrms (NuCode, cType, Body) VALUES (code, 0, ZpStoredSqlSave.body);
    END IF;
    RETURN true;
END
$$;
REVOKE ALL ON FUNCTION ZpStoredSqlSave(int, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION ZpStoredSqlSave(int, text, text) TO lw_users;
