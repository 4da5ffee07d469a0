-- Payment sheets and bank registries on a server that guards rights: a
-- login writes sheets and registries only with the actions of their rights
-- ("Платежные ведомости", "Перевод на пласт. карточки") that the programs
-- ask for the same work, and sees a registry only where he sees its place.
--
-- An action of a set right is a role, as a yes/no right is (LwRightRoles
-- names the action; the upkeep of 950 keeps the memberships in step with
-- the rights tables), so that a write asks the server's own membership
-- cache and not the rights tables row by row. The rows' triggers below then
-- decide by the work the statement does: generating a sheet, taking a sheet
-- into a registry or out of it, filling a registry one has just made.

DO $$
DECLARE
    r text;
BEGIN
    FOREACH r IN ARRAY ARRAY['lw_zp_sheet_add', 'lw_zp_sheet_change', 'lw_zp_sheet_delete',
                             'lw_zp_registry_add', 'lw_zp_registry_change', 'lw_zp_registry_delete'] LOOP
        IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r) THEN
            EXECUTE format('CREATE ROLE %I NOLOGIN', r);
        END IF;
    END LOOP;
END
$$;

-- A right may give several roles, one per action; an empty action is a
-- yes/no right.
ALTER TABLE LwRightRoles ADD COLUMN IF NOT EXISTS Action varchar(60) NOT NULL DEFAULT '';
DO $$
BEGIN
    IF (SELECT array_length(conkey, 1) FROM pg_constraint
        WHERE conrelid = 'lwrightroles'::regclass AND contype = 'p') = 2 THEN
        EXECUTE 'ALTER TABLE LwRightRoles DROP CONSTRAINT ' || quote_ident(
            (SELECT conname FROM pg_constraint WHERE conrelid = 'lwrightroles'::regclass AND contype = 'p'));
        ALTER TABLE LwRightRoles ADD PRIMARY KEY (RightPath, RightName, Action);
    END IF;
END
$$;
INSERT INTO LwRightRoles (RightPath, RightName, Action, RoleName) VALUES
    ('Вагебук', 'Платежные ведомости', 'Добавление', 'lw_zp_sheet_add'),
    ('Вагебук', 'Платежные ведомости', 'Изменение', 'lw_zp_sheet_change'),
    ('Вагебук', 'Платежные ведомости', 'Удаление', 'lw_zp_sheet_delete'),
    ('Вагебук', 'Перевод на пласт. карточки', 'Добавление', 'lw_zp_registry_add'),
    ('Вагебук', 'Перевод на пласт. карточки', 'Изменение', 'lw_zp_registry_change'),
    ('Вагебук', 'Перевод на пласт. карточки', 'Удаление', 'lw_zp_registry_delete')
ON CONFLICT DO NOTHING;

-- The upkeep of 950, reading an action of a set right as the programs do.
-- It runs after every change of the rights tables: every user's every role
-- is weighed in one statement, in which the server plans the reading of a
-- right once (weighed one by one, it was planned anew for each user, role
-- and right, some 40 ms of the server's processor for a change among three
-- users).
CREATE OR REPLACE FUNCTION LwSyncRightRoles() RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    r record;
BEGIN
    -- Two administrators changing rights at once grant one after the other.
    PERFORM pg_advisory_xact_lock(hashtext('LwSyncRightRoles'));
    FOR r IN SELECT u.login, x.RoleName,
                    -- A role is held while any right that gives it is granted.
                    LwLoginUsrCode(u.login) IS NOT NULL
                    AND bool_or(CASE WHEN x.Action = '' THEN LwLoginHasRight(u.login, x.RightPath, x.RightName)
                                     ELSE LwLoginHasAction(u.login, x.RightPath, x.RightName, x.Action) END) AS granted,
                    EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid
                            WHERE m.member = u.loginoid AND g.rolname = x.RoleName) AS held
             FROM (SELECT DISTINCT p.rolname::text COLLATE "default" AS login, p.oid AS loginoid
                   FROM UsrList l JOIN pg_roles p ON p.rolname::text = l.UsrName::text COLLATE "C"
                   WHERE COALESCE(l.IsGrp, 0) = 0 AND NOT p.rolsuper
                     AND p.rolname NOT LIKE 'lw!_%' ESCAPE '!' AND p.rolname NOT LIKE 'pg!_%' ESCAPE '!') u
             CROSS JOIN LwRightRoles x
             GROUP BY u.login, u.loginoid, x.RoleName
    LOOP
        IF r.granted <> r.held THEN
            PERFORM LwSetMembership(r.RoleName, r.login, r.granted);
        END IF;
    END LOOP;
END
$$;
REVOKE ALL ON FUNCTION LwSyncRightRoles() FROM PUBLIC;

-- Administrators, superusers (the session's login) and the tables' owner
-- (the server's own routines, run as the owner) write without asking the
-- actions.
CREATE OR REPLACE FUNCTION LwWritesFreely(tbl oid) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT LwIsAdmin(session_user)
           OR pg_has_role(current_user, (SELECT relowner FROM pg_class WHERE oid = tbl), 'MEMBER')
$$;
GRANT EXECUTE ON FUNCTION LwWritesFreely(oid) TO PUBLIC;

CREATE OR REPLACE FUNCTION LwHolds(role text) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT pg_has_role(session_user, role, 'MEMBER')
$$;
GRANT EXECUTE ON FUNCTION LwHolds(text) TO PUBLIC;

-- The columns of a row that a statement changed.
CREATE OR REPLACE FUNCTION LwChangedColumns(o jsonb, n jsonb) RETURNS text[]
LANGUAGE sql IMMUTABLE AS $$
    SELECT COALESCE(array_agg(k ORDER BY k), '{}') FROM jsonb_object_keys(n) k WHERE o -> k IS DISTINCT FROM n -> k
$$;
GRANT EXECUTE ON FUNCTION LwChangedColumns(jsonb, jsonb) TO PUBLIC;

-- Refuses a row's write: "Нет доступа на добавление/изменение/удаление"
-- of what the table holds.
CREATE OR REPLACE FUNCTION LwRefuseWrite(op text, what text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION 'Нет доступа на % %', CASE op WHEN 'INSERT' THEN 'добавление' WHEN 'DELETE' THEN 'удаление'
                                                  ELSE 'изменение' END, what
        USING ERRCODE = 'insufficient_privilege';
END
$$;
GRANT EXECUTE ON FUNCTION LwRefuseWrite(text, text) TO PUBLIC;

-- The sheets made in the current transaction, as the server saw them made:
-- generating fills the sheets it makes, and adding gives no way to put
-- lines on a sheet made before. The list is a table of the session that
-- only the owner writes; one the login made himself under its name counts
-- for nothing.
CREATE OR REPLACE FUNCTION LSHPVedMade() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    -- Made only when missing: IF NOT EXISTS would send the client a notice
    -- on every sheet written after the first.
    IF to_regclass('pg_temp.lw_made_sheets') IS NULL THEN
        CREATE TEMP TABLE lw_made_sheets (VedKey int PRIMARY KEY) ON COMMIT DELETE ROWS;
    END IF;
    INSERT INTO pg_temp.lw_made_sheets (VedKey) VALUES (NEW.VedKey) ON CONFLICT DO NOTHING;
    RETURN NEW;
END
$$;
DROP TRIGGER IF EXISTS LSHPVed_Made ON LSHPVed;
CREATE TRIGGER LSHPVed_Made AFTER INSERT ON LSHPVed FOR EACH ROW EXECUTE FUNCTION LSHPVedMade();

CREATE OR REPLACE FUNCTION LSHPVedMadeNow(sheet int) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    -- every user may call: it answers only about the sheets of the caller's own transaction.
DECLARE
    t regclass := to_regclass('pg_temp.lw_made_sheets');
BEGIN
    IF t IS NULL OR (SELECT c.relowner FROM pg_class c WHERE c.oid = t)
                    <> (SELECT r.oid FROM pg_roles r WHERE r.rolname = current_user) THEN
        RETURN false;
    END IF;
    RETURN EXISTS (SELECT 1 FROM pg_temp.lw_made_sheets m WHERE m.VedKey = sheet);
END
$$;
REVOKE ALL ON FUNCTION LSHPVedMadeNow(int) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION LSHPVedMadeNow(int) TO lw_users;

-- Sheets. Generating sheets ("Добавление") makes headers, their lines and
-- totals; changing ("Изменение") pays, depones and edits them, also adding
-- lines; deleting ("Удаление") removes headers, whose lines go with them. A
-- header's totals may be brought in step with its lines by a registry (that
-- gives a sheet back with its paid sums zeroed), and by adding for the
-- sheets it makes.
CREATE OR REPLACE FUNCTION LSVedWriteGuard() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
    changed text[];
    sheet int;
    ok boolean;
    registry boolean;
BEGIN
    IF LwWritesFreely(TG_RELID) THEN
        RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
    END IF;
    registry := LwHolds('lw_zp_registry_add') OR LwHolds('lw_zp_registry_change') OR LwHolds('lw_zp_registry_delete');
    IF TG_OP = 'INSERT' THEN
        IF TG_TABLE_NAME = 'lshpved' THEN
            ok := LwHolds('lw_zp_sheet_add');
        ELSE
            -- (A row's fields are named only where its table is known.)
            sheet := NEW.VedCode;
            ok := LwHolds('lw_zp_sheet_change') OR (LwHolds('lw_zp_sheet_add') AND LSHPVedMadeNow(sheet));
        END IF;
    ELSIF TG_OP = 'DELETE' THEN
        ok := LwHolds('lw_zp_sheet_delete') OR (TG_TABLE_NAME = 'lslplp' AND LwHolds('lw_zp_sheet_change'));
    ELSE
        ok := LwHolds('lw_zp_sheet_change');
        IF NOT ok THEN
            changed := LwChangedColumns(to_jsonb(OLD), to_jsonb(NEW));
            IF changed = '{}' THEN
                -- A statement that finds the row as it wants it changes nothing.
                ok := true;
            ELSIF TG_TABLE_NAME = 'lshpved' AND changed <@ ARRAY['depsum', 'paysum', 'salsum'] THEN
                sheet := NEW.VedKey;
                ok := (registry OR (LwHolds('lw_zp_sheet_add') AND LSHPVedMadeNow(sheet)))
                      AND (SELECT COALESCE(SUM(l.SalSum), 0) = COALESCE(NEW.SalSum, 0)
                                  AND COALESCE(SUM(l.PaySum), 0) = COALESCE(NEW.PaySum, 0)
                                  AND COALESCE(SUM(l.DepSum), 0) = COALESCE(NEW.DepSum, 0)
                           FROM LSLPVed l WHERE l.VedCode = sheet);
            ELSIF TG_TABLE_NAME = 'lslpved' AND changed = ARRAY['paysum'] AND registry THEN
                ok := COALESCE(NEW.PaySum, 0) = 0;
            END IF;
        END IF;
    END IF;
    IF NOT COALESCE(ok, false) THEN
        PERFORM LwRefuseWrite(TG_OP, 'плат.ведомостей');
    END IF;
    RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
END
$$;


-- Registries. Adding ("Добавление") makes a registry and fills it while it
-- is open and his own, which also lets its card, cancelled, remove it;
-- changing ("Изменение") fills, closes and opens any; deleting
-- ("Удаление") removes a registry with its lines.
-- Is the registry the login's own and open, made with adding?
CREATE OR REPLACE FUNCTION ZpBankRegistryOwnOpen(registry int) RETURNS boolean
LANGUAGE plpgsql STABLE AS $$
DECLARE
    closed int;
    author int;
BEGIN
    IF NOT LwHolds('lw_zp_registry_add') THEN
        RETURN false;
    END IF;
    SELECT COALESCE(h.IsClosed, 0), h.UsrCode INTO closed, author FROM ZpBankExportHdr h WHERE h.Id = registry;
    RETURN FOUND AND closed = 0 AND author = LwLoginUsrCode(session_user);
END
$$;
GRANT EXECUTE ON FUNCTION ZpBankRegistryOwnOpen(int) TO lw_users;

-- May the login write the registry's lines: changing fills any, deleting
-- empties any, adding fills his own open one.
CREATE OR REPLACE FUNCTION ZpBankRegistryMayFill(registry int, deleting boolean) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT LwHolds('lw_zp_registry_change') OR (deleting AND LwHolds('lw_zp_registry_delete'))
           OR ZpBankRegistryOwnOpen(registry)
$$;
GRANT EXECUTE ON FUNCTION ZpBankRegistryMayFill(int, boolean) TO lw_users;

-- A registry's header is made with adding and changed, closed or opened
-- with changing; adding also lets its maker change his open registry (not
-- close it, not give it to another) and remove it. A line, and a line's
-- links to sheets, are written by whoever may fill their registry; a line
-- moves to no other registry.
CREATE OR REPLACE FUNCTION ZpBankExportWriteGuard() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
    ok boolean;
BEGIN
    IF LwWritesFreely(TG_RELID) THEN
        RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
    END IF;
    IF TG_TABLE_NAME = 'zpbankexporthdr' THEN
        ok := CASE TG_OP
                  WHEN 'INSERT' THEN LwHolds('lw_zp_registry_add')
                  WHEN 'DELETE' THEN LwHolds('lw_zp_registry_delete') OR ZpBankRegistryOwnOpen(OLD.Id)
                  ELSE LwHolds('lw_zp_registry_change')
                       OR (NEW.Id = OLD.Id AND COALESCE(NEW.IsClosed, 0) = 0
                           AND NEW.UsrCode IS NOT DISTINCT FROM OLD.UsrCode AND ZpBankRegistryOwnOpen(OLD.Id))
              END;
    ELSIF TG_TABLE_NAME = 'zpbankexportlst' THEN
        ok := CASE TG_OP
                  WHEN 'INSERT' THEN ZpBankRegistryMayFill(NEW.HdrCode, false)
                  WHEN 'DELETE' THEN ZpBankRegistryMayFill(OLD.HdrCode, true)
                  ELSE NEW.HdrCode = OLD.HdrCode AND ZpBankRegistryMayFill(OLD.HdrCode, false)
              END;
    ELSE
        ok := CASE TG_OP
                  WHEN 'INSERT' THEN ZpBankRegistryMayFill((SELECT HdrCode FROM ZpBankExportLst WHERE Id = NEW.LstCode), false)
                  WHEN 'DELETE' THEN ZpBankRegistryMayFill((SELECT HdrCode FROM ZpBankExportLst WHERE Id = OLD.LstCode), true)
                  ELSE ZpBankRegistryMayFill((SELECT HdrCode FROM ZpBankExportLst WHERE Id = OLD.LstCode), false)
                       AND ZpBankRegistryMayFill((SELECT HdrCode FROM ZpBankExportLst WHERE Id = NEW.LstCode), false)
              END;
    END IF;
    IF NOT COALESCE(ok, false) THEN
        PERFORM LwRefuseWrite(CASE WHEN TG_TABLE_NAME = 'zpbankexporthdr' THEN TG_OP ELSE 'UPDATE' END, 'реестров');
    END IF;
    RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
END
$$;
-- Every row written to sheets and registries passes its guard.
DO $$
DECLARE
    g text[];
BEGIN
    FOREACH g SLICE 1 IN ARRAY ARRAY[['LSHPVed', 'LSVedWriteGuard'], ['LSLPVed', 'LSVedWriteGuard'],
                                     ['LSLPlp', 'LSVedWriteGuard'], ['ZpBankExportHdr', 'ZpBankExportWriteGuard'],
                                     ['ZpBankExportLst', 'ZpBankExportWriteGuard'],
                                     ['SvBExpLstVed', 'ZpBankExportWriteGuard']] LOOP
        EXECUTE format('DROP TRIGGER IF EXISTS %s_WriteGuard ON %s', g[1], g[1]);
        EXECUTE format('CREATE TRIGGER %s_WriteGuard BEFORE INSERT OR UPDATE OR DELETE ON %s'
                       ' FOR EACH ROW EXECUTE FUNCTION %s()', g[1], g[1], g[2]);
    END LOOP;
END
$$;

-- Registries by their place; their lines with their registry, the lines'
-- links with their line.
SELECT LwGuardByPlace('ZpBankExportHdr', 'place');
ALTER TABLE ZpBankExportLst ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS lw_place ON ZpBankExportLst;
CREATE POLICY lw_place ON ZpBankExportLst
    USING ((SELECT LwVisiblePlaces(session_user)) IS NULL
           OR EXISTS (SELECT 1 FROM ZpBankExportHdr lw_h WHERE lw_h.Id = ZpBankExportLst.HdrCode));
ALTER TABLE SvBExpLstVed ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS lw_place ON SvBExpLstVed;
CREATE POLICY lw_place ON SvBExpLstVed
    USING ((SELECT LwVisiblePlaces(session_user)) IS NULL
           OR EXISTS (SELECT 1 FROM ZpBankExportLst lw_l WHERE lw_l.Id = SvBExpLstVed.LstCode));

-- A deleted registry takes all its lines, a deleted line its links, seen by
-- the deleting clerk or not (the registry or line is already gone from his
-- sight when they are taken).
ALTER FUNCTION ZpBankExportHdrDeleted() SECURITY DEFINER SET search_path = public, pg_temp;
ALTER FUNCTION ZpBankExportLstDeleted() SECURITY DEFINER SET search_path = public, pg_temp;

-- Whether the registry pays people of branches other than the given one:
-- a branch's clerk may not delete or change it. Asked past the clerk's
-- sight, for a registry he sees.
CREATE OR REPLACE FUNCTION ZpBankRegistryHasOtherCou(registry int, cou int) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    -- every user may call: it answers only yes or no, and only for a registry the caller sees.
DECLARE
    plc int;
    visible int[] := LwVisiblePlaces(session_user);
BEGIN
    SELECT h.Place INTO plc FROM ZpBankExportHdr h WHERE h.Id = registry;
    IF NOT FOUND OR (plc IS NOT NULL AND visible IS NOT NULL AND NOT plc = ANY (visible)) THEN
        RETURN false;
    END IF;
    RETURN EXISTS (SELECT 1 FROM ZpBankExportLst Lst
                   JOIN ZpEmp Emp ON Emp.KeyEmp = Lst.EmpCode
                   JOIN ZpPlace Plc ON Plc.KeyPlc = Emp.Place
                   WHERE Lst.HdrCode = registry AND Plc.Reg <> cou);
END
$$;
REVOKE ALL ON FUNCTION ZpBankRegistryHasOtherCou(int, int) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION ZpBankRegistryHasOtherCou(int, int) TO lw_users;

-- The users of a user book are granted by administrators; a definition's
-- card saved with its list unchanged writes nothing and needs no right.
CREATE OR REPLACE FUNCTION ZpSetUserRefUsers(def int, codes int[]) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    -- Two cards saving the same definition one after the other.
    PERFORM pg_advisory_xact_lock(248, def);
    IF ARRAY(SELECT DISTINCT c FROM unnest(COALESCE(codes, '{}'::int[])) c
             WHERE c IN (SELECT UsrCode FROM UsrList) ORDER BY 1)
       = ARRAY(SELECT DISTINCT UsrCode FROM UsrSet WHERE SprCode = 248 AND AtrCode = def AND UsrCode IS NOT NULL
               ORDER BY 1)
       AND NOT EXISTS (SELECT 1 FROM UsrSet WHERE SprCode = 248 AND AtrCode = def AND UsrCode IS NULL) THEN
        RETURN;
    END IF;
    IF NOT LwIsAdmin(session_user) THEN
        RAISE EXCEPTION 'Нет права на изменение доступа к пользовательскому справочнику %', def
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    IF COALESCE(cardinality(codes), 0) > 0
       AND NOT EXISTS (SELECT 1 FROM RefWithC WHERE Code = def AND Type = 'userref') THEN
        RAISE EXCEPTION 'Нет пользовательского справочника с ключом %', def;
    END IF;
    DELETE FROM UsrSet WHERE SprCode = 248 AND AtrCode = def;
    INSERT INTO UsrSet (SprCode, AtrCode, UsrName, UsrCode)
        SELECT DISTINCT 248, def, COALESCE(u.ShrName, left(u.UsrName, 8)), u.UsrCode
        FROM UsrList u
        WHERE u.UsrCode = ANY (COALESCE(codes, '{}'::int[]));
END
$$;
REVOKE ALL ON FUNCTION ZpSetUserRefUsers(int, int[]) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION ZpSetUserRefUsers(int, int[]) TO lw_users;

-- The logins the database lists get the actions' roles now.
SELECT LwSyncRightRoles();
