-- What a login may do is decided by the server, not only by the programs: a
-- clerk who opens any SQL client with his own password can do there only
-- what his rights in the programs let him do.
--
-- Every right that guards writes has a group role with exactly the table
-- privileges the right needs (LwRightRoles names them). The rights tables
-- hold the truth: whenever UsrRights, UsrList or DefRights change, the
-- logins' memberships in these roles are brought in step in the same
-- transaction (LwSyncRightRoles), so a right granted or taken away in the
-- programs is granted or taken away on the server at once. lw_users keeps
-- what every clerk needs; administrators (lw_admins) administer the rights.
--
-- Rows that belong to a calculation place (and through it to a branch) are
-- visible to a login only where his branch rights reach (row-level
-- security); administrators, superusers and the regional head branch see
-- all, the city head branch its city. The guards ask the session's login
-- (session_user): a clerk who takes on a group role (SET ROLE) stays the
-- clerk he logged in as, and a login that is no user of the suite sees no
-- guarded row at all.

DO $$
DECLARE
    r text;
BEGIN
    FOREACH r IN ARRAY ARRAY['lw_zp_calcsetup', 'lw_zp_lists', 'lw_zp_settings', 'lw_zp_task', 'lw_zp_result',
                             'lw_zp_calcrun', 'lw_zp_period', 'lw_zp_empcard', 'lw_zp_branchrights'] LOOP
        IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r) THEN
            EXECUTE format('CREATE ROLE %I NOLOGIN', r);
        END IF;
    END LOOP;
END
$$;

-- Which right of the rights catalogue gives which role.
CREATE TABLE IF NOT EXISTS LwRightRoles (
    RightPath varchar(255) NOT NULL,
    RightName varchar(255) NOT NULL,
    RoleName varchar(63) NOT NULL,
    PRIMARY KEY (RightPath, RightName)
);
INSERT INTO LwRightRoles (RightPath, RightName, RoleName) VALUES
    ('Вагебук', 'Настройка расчетов', 'lw_zp_calcsetup'),
    ('Вагебук', 'Списки/Разрядные таблицы', 'lw_zp_lists'),
    ('Вагебук', 'Общая настройка', 'lw_zp_settings'),
    ('Вагебук', 'Изменение задания', 'lw_zp_task'),
    ('Вагебук', 'Добавление результата', 'lw_zp_result'),
    ('Вагебук', 'Запуск расчета', 'lw_zp_calcrun'),
    ('Вагебук', 'Изменение расчетного периода', 'lw_zp_period'),
    ('Вагебук', 'Изменение карточки работника', 'lw_zp_empcard'),
    ('Вагебук', 'Изменение доступов к RUZ', 'lw_zp_branchrights')
ON CONFLICT DO NOTHING;
REVOKE ALL ON LwRightRoles FROM PUBLIC;
GRANT SELECT ON LwRightRoles TO lw_users;

-- The helpers below read only what every user reads and run as their
-- caller; what must see past the caller's rights (the places, the roles'
-- upkeep) is SECURITY DEFINER with its search_path fixed.

-- The user's code of a login (his not deleted row of UsrList), as the
-- programs find it when they connect.
CREATE OR REPLACE FUNCTION LwLoginUsrCode(login text) RETURNS int
LANGUAGE sql STABLE AS $$
    SELECT u.UsrCode FROM UsrList u
    WHERE u.UsrName = (login COLLATE ci) AND COALESCE(u.Del, 0) = 0
    ORDER BY u.UsrCode LIMIT 1
$$;

-- The code of the login's group, as the programs find it: the first server
-- group of the login that UsrList lists (groups before users), by name; the
-- suite's own roles (lw_*) and the server's (pg_*) are no group.
CREATE OR REPLACE FUNCTION LwLoginGrpCode(login text) RETURNS int
LANGUAGE sql STABLE AS $$
    WITH g AS (
        SELECT g.rolname::text AS gname
        FROM pg_auth_members m
        JOIN pg_roles g ON g.oid = m.roleid
        JOIN pg_roles l ON l.oid = m.member
        WHERE l.rolname = login AND g.rolname NOT LIKE 'lw!_%' ESCAPE '!' AND g.rolname NOT LIKE 'pg!_%' ESCAPE '!'
        ORDER BY EXISTS (SELECT 1 FROM UsrList u WHERE u.UsrName = (g.rolname::text COLLATE ci) AND COALESCE(u.Del, 0) = 0
                                                  AND COALESCE(u.IsGrp, 0) <> 0) DESC,
                 g.rolname
        LIMIT 1)
    SELECT u.UsrCode FROM UsrList u JOIN g ON u.UsrName = (g.gname COLLATE ci)
    ORDER BY COALESCE(u.Del, 0), u.UsrCode LIMIT 1
$$;

-- A right's value for a user as the programs read it: his own value when it
-- is not empty, else his group's when not blank, else the catalogue's
-- default. NULL when the catalogue has no such right.
CREATE OR REPLACE FUNCTION LwRightValue(usr int, grp int, rpath text, rname text) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT COALESCE(
        NULLIF((SELECT u.Value FROM UsrRights u WHERE u.Usr = $1 AND u.DefCode = d.RKey ORDER BY u.UrKey LIMIT 1), ''),
        (SELECT g.Value FROM UsrRights g
         WHERE $2 > 0 AND g.Usr = $2 AND g.DefCode = d.RKey AND btrim(g.Value) <> ''
         ORDER BY g.UrKey LIMIT 1),
        d.DefVal, '')
    FROM DefRights d
    WHERE d.Path = ($3 COLLATE ci) AND d.Name = ($4 COLLATE ci) AND COALESCE(d.IsGrp, 0) = 0
    ORDER BY d.RKey LIMIT 1
$$;

-- A yes/no right of a login.
CREATE OR REPLACE FUNCTION LwLoginHasRight(login text, rpath text, rname text) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT (COALESCE(LwRightValue(LwLoginUsrCode(login), COALESCE(LwLoginGrpCode(login), 0), rpath, rname), '')
            COLLATE ci) IN ('Да', 'True', '1')
$$;

-- Grants or revokes a role's membership. Roles live on the whole server:
-- another database (another organisation, or a test beside this one) may
-- change a membership of the same login at the same moment, and the server
-- then refuses the second catalog change ("tuple concurrently updated") or
-- finds the membership already made. The change is tried again, a little
-- later, after looking whether it is still needed.
CREATE OR REPLACE FUNCTION LwSetMembership(role text, login text, member boolean) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    attempt int := 0;
BEGIN
    LOOP
        IF member = EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid
                                JOIN pg_roles l ON l.oid = m.member
                            WHERE g.rolname = role AND l.rolname = login) THEN
            RETURN;
        END IF;
        BEGIN
            IF member THEN
                EXECUTE format('GRANT %I TO %I', role, login);
            ELSE
                EXECUTE format('REVOKE %I FROM %I', role, login);
            END IF;
            RETURN;
        EXCEPTION WHEN unique_violation OR internal_error THEN
            attempt := attempt + 1;
            IF attempt >= 20 THEN
                RAISE;
            END IF;
            PERFORM pg_sleep(0.01 * attempt);
        END;
    END LOOP;
END
$$;
REVOKE ALL ON FUNCTION LwSetMembership(text, text, boolean) FROM PUBLIC;

-- Brings every user's memberships in the rights' roles in step with his
-- rights. A superuser holds every privilege already and is left as he is. Only logins this database lists are touched: a server may hold
-- other databases with logins of their own.
CREATE OR REPLACE FUNCTION LwSyncRightRoles() RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    u record;
    r record;
    granted boolean;
    held boolean;
BEGIN
    -- Two administrators changing rights at once grant one after the other.
    PERFORM pg_advisory_xact_lock(hashtext('LwSyncRightRoles'));
    FOR u IN SELECT DISTINCT p.rolname::text COLLATE "default" AS login, p.oid AS loginoid
             FROM UsrList l JOIN pg_roles p ON p.rolname::text = l.UsrName::text COLLATE "C"
             WHERE COALESCE(l.IsGrp, 0) = 0 AND NOT p.rolsuper
               AND p.rolname NOT LIKE 'lw!_%' ESCAPE '!' AND p.rolname NOT LIKE 'pg!_%' ESCAPE '!'
    LOOP
        FOR r IN SELECT DISTINCT RoleName FROM LwRightRoles LOOP
            -- A role is held while any right that gives it is granted.
            granted := LwLoginUsrCode(u.login) IS NOT NULL AND EXISTS (
                SELECT 1 FROM LwRightRoles x
                WHERE x.RoleName = r.RoleName AND LwLoginHasRight(u.login, x.RightPath, x.RightName));
            held := EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid
                            WHERE m.member = u.loginoid AND g.rolname = r.RoleName);
            IF granted <> held THEN
                PERFORM LwSetMembership(r.RoleName, u.login, granted);
            END IF;
        END LOOP;
    END LOOP;
END
$$;
REVOKE ALL ON FUNCTION LwSyncRightRoles() FROM PUBLIC;

CREATE OR REPLACE FUNCTION LwRightsChanged() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    PERFORM LwSyncRightRoles();
    RETURN NULL;
END
$$;

-- A user taken out of the list loses his roles with his row.
CREATE OR REPLACE FUNCTION LwUserRemoved() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    r record;
BEGIN
    IF EXISTS (SELECT 1 FROM UsrList WHERE UsrName = OLD.UsrName) THEN
        RETURN NULL;
    END IF;
    FOR r IN SELECT g.rolname::text AS role, l.rolname::text AS login
             FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid JOIN pg_roles l ON l.oid = m.member
             WHERE l.rolname::text = OLD.UsrName::text COLLATE "C"
               AND g.rolname::text IN (SELECT RoleName FROM LwRightRoles) LOOP
        PERFORM LwSetMembership(r.role, r.login, false);
    END LOOP;
    RETURN NULL;
END
$$;

DROP TRIGGER IF EXISTS UsrRights_Roles ON UsrRights;
CREATE TRIGGER UsrRights_Roles AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON UsrRights
    FOR EACH STATEMENT EXECUTE FUNCTION LwRightsChanged();
DROP TRIGGER IF EXISTS UsrList_Roles ON UsrList;
CREATE TRIGGER UsrList_Roles AFTER INSERT OR UPDATE OR DELETE ON UsrList
    FOR EACH STATEMENT EXECUTE FUNCTION LwRightsChanged();
DROP TRIGGER IF EXISTS UsrList_Removed ON UsrList;
CREATE TRIGGER UsrList_Removed AFTER DELETE ON UsrList
    FOR EACH ROW EXECUTE FUNCTION LwUserRemoved();
DROP TRIGGER IF EXISTS DefRights_Roles ON DefRights;
CREATE TRIGGER DefRights_Roles AFTER INSERT OR UPDATE OR DELETE ON DefRights
    FOR EACH STATEMENT EXECUTE FUNCTION LwRightsChanged();

-- LwAddUser makes the login a user: his rights' roles come with it.
CREATE OR REPLACE FUNCTION LwAddUserRoles() RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT LwSyncRightRoles()
$$;
REVOKE ALL ON FUNCTION LwAddUserRoles() FROM PUBLIC;

-- The administrators administer the rights and the branches.
GRANT INSERT, UPDATE, DELETE ON UsrRights, UsrList TO lw_admins;

-- Administrators and superusers: every row, every branch.
CREATE OR REPLACE FUNCTION LwIsAdmin(login text) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT COALESCE((SELECT rolsuper FROM pg_roles WHERE rolname = login), false)
           OR EXISTS (SELECT 1 FROM pg_roles WHERE rolname = login AND pg_has_role(oid, 'lw_admins', 'MEMBER'))
$$;

-- A branch passes the value test of a branch right as the programs' test:
-- one of the chosen values of a set right, contained in a text right, the
-- value itself otherwise.
CREATE OR REPLACE FUNCTION LwCouRightNames(usr int, grp int, rpath text) RETURNS int
LANGUAGE sql STABLE AS $$
    WITH d AS (
        SELECT d.Kind, COALESCE(LwRightValue($1, $2, $3, 'Текущий'), '') AS val
        FROM DefRights d
        WHERE d.Path = ($3 COLLATE ci) AND d.Name = 'Текущий' AND COALESCE(d.IsGrp, 0) = 0
        ORDER BY d.RKey LIMIT 1),
    chosen AS (SELECT btrim(x) COLLATE ci AS item FROM d, unnest(string_to_array(d.val, ';')) x)
    SELECT min(r.Id)
    FROM LwReg r, d
    WHERE COALESCE(btrim(r.ShrName), '') <> ''
      AND CASE WHEN $3 = 'Филиал' THEN r.Id BETWEEN 100 AND 123 ELSE r.Id BETWEEN 0 AND 99 END
      AND CASE d.Kind
              WHEN 3 THEN r.ShrName IN (SELECT item FROM chosen)
              WHEN 4 THEN strpos(lower(d.val COLLATE "und-x-icu"), lower(r.ShrName COLLATE "und-x-icu")) > 0
              ELSE strpos(d.val, r.ShrName) > 0
          END
$$;

-- The login's current branch as the programs find it: the regional right
-- first, then the city's, then the one branch the database names.
CREATE OR REPLACE FUNCTION LwCurCou(login text) RETURNS int
LANGUAGE plpgsql STABLE AS $$
DECLARE
    usr int := LwLoginUsrCode(login);
    grp int := COALESCE(LwLoginGrpCode(login), 0);
    cou int;
BEGIN
    IF usr IS NOT NULL THEN
        cou := COALESCE(LwCouRightNames(usr, grp, 'Филиал'), LwCouRightNames(usr, grp, 'RUZ'));
        IF cou IS NOT NULL THEN
            RETURN cou;
        END IF;
    END IF;
    IF to_regclass('rkcregion') IS NOT NULL THEN
        EXECUTE 'SELECT min(Code) FROM RkcRegion HAVING count(*) = 1' INTO cou;
    END IF;
    RETURN COALESCE(cou, 0);
END
$$;

-- May the login change the branch's data: all, his own, or the listed ones.
CREATE OR REPLACE FUNCTION LwMayChangeCou(login text, cou int) RETURNS boolean
LANGUAGE plpgsql STABLE AS $$
DECLARE
    usr int := LwLoginUsrCode(login);
    kind int;
    hdr int;
BEGIN
    IF LwIsAdmin(login) THEN
        RETURN true;
    END IF;
    SELECT h.Kind, h.Id INTO kind, hdr FROM CouHdrRights h WHERE h.UsrCode = usr;
    IF COALESCE(kind, 0) = 2 THEN
        RETURN true;
    ELSIF COALESCE(kind, 0) = 0 THEN
        RETURN cou = LwCurCou(login);
    END IF;
    RETURN EXISTS (SELECT 1 FROM CouLstRights l WHERE l.HdrCode = hdr AND l.CouCode = cou);
END
$$;

-- May the login see the branch's rows: administrators and the regional head
-- all, the city head the city (and what has no branch), everyone his own
-- branch, the branches he may change, and rows of no branch.
CREATE OR REPLACE FUNCTION LwSeesCou(login text, cou int) RETURNS boolean
LANGUAGE plpgsql STABLE AS $$
DECLARE
    cur int;
BEGIN
    IF LwIsAdmin(login) OR COALESCE(cou, 0) = 0 THEN
        RETURN true;
    END IF;
    cur := LwCurCou(login);
    RETURN cur = 100 OR (cur = 20 AND cou <= 20) OR cou = cur OR LwMayChangeCou(login, cou);
END
$$;

-- The places whose rows the login sees: those of the branches he sees and
-- those granted to him. NULL when he sees every place. (The rule of
-- LwSeesCou, once for all places: every statement on a guarded table asks.)
CREATE OR REPLACE FUNCTION LwVisiblePlaces(login text) RETURNS int[]
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    -- every user may call: every row guard asks it for the session's login; it answers only which places a login
    -- sees.
DECLARE
    cous int[] := LwVisibleCous(login);
BEGIN
    IF cous IS NULL THEN
        RETURN NULL;
    END IF;
    IF cous = '{}' THEN
        -- No user of the suite (or a group role): no place at all.
        RETURN '{}';
    END IF;
    RETURN ARRAY(
        SELECT p.KeyPlc FROM public.ZpPlace p WHERE COALESCE(p.Reg, 0) = 0 OR p.Reg = ANY (cous)
        UNION
        SELECT s.AtrCode FROM public.UsrSet s WHERE s.SprCode = 229 AND s.UsrCode = LwLoginUsrCode(login));
END
$$;

GRANT EXECUTE ON FUNCTION LwLoginUsrCode(text), LwLoginGrpCode(text), LwRightValue(int, int, text, text),
    LwLoginHasRight(text, text, text), LwIsAdmin(text), LwCurCou(text), LwMayChangeCou(text, int),
    LwSeesCou(text, int), LwVisiblePlaces(text), LwCouRightNames(int, int, text) TO PUBLIC;

-- The branches whose rows the login sees, by the rule of LwSeesCou; NULL
-- when he sees every branch, none when he is no user of the suite. (Asked
-- by every statement on a guarded table, through LwVisiblePlaces too.)
CREATE OR REPLACE FUNCTION LwVisibleCous(login text) RETURNS int[]
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    usr int;
    cur int;
    kind int;
    hdr int;
BEGIN
    IF LwIsAdmin(login) THEN
        RETURN NULL;
    END IF;
    usr := LwLoginUsrCode(login);
    IF usr IS NULL THEN
        RETURN '{}';
    END IF;
    SELECT h.Kind, h.Id INTO kind, hdr FROM public.CouHdrRights h WHERE h.UsrCode = usr;
    cur := LwCurCou(login);
    IF cur = 100 OR kind = 2 THEN
        RETURN NULL;
    END IF;
    RETURN ARRAY(
        SELECT cur
        UNION SELECT g FROM generate_series(1, 20) g WHERE cur = 20
        UNION SELECT l.CouCode FROM public.CouLstRights l WHERE kind = 1 AND l.HdrCode = hdr);
END
$$;
GRANT EXECUTE ON FUNCTION LwVisibleCous(text) TO PUBLIC;

-- The condition of a row guard: the login sees all (NULL), or he is a user
-- of the suite and the row passes the given test. Asked once per
-- statement, not per row.
CREATE OR REPLACE FUNCTION LwGuardCondition(seen text, test text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT format('(SELECT %1$s(session_user)) IS NULL OR ((SELECT LwLoginUsrCode(session_user)) IS NOT NULL AND (%2$s))',
                  seen, test)
$$;

CREATE OR REPLACE FUNCTION LwSetGuard(tbl regclass, cond text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    EXECUTE format('ALTER TABLE %s ENABLE ROW LEVEL SECURITY', tbl);
    EXECUTE format('DROP POLICY IF EXISTS lw_place ON %s', tbl);
    EXECUTE format('CREATE POLICY lw_place ON %s USING (%s)', tbl, cond);
END
$$;

-- Row-level security for a table whose rows name their calculation place
-- in a column: a login reads and writes only rows of the places he sees
-- (and rows of no place).
CREATE OR REPLACE FUNCTION LwGuardByPlace(tbl regclass, col text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM LwSetGuard(tbl, LwGuardCondition('LwVisiblePlaces',
        format('COALESCE(%1$I, 0) = 0 OR %1$I = ANY ((SELECT LwVisiblePlaces(session_user))::int[])', col)));
END
$$;

-- The same for a table whose rows belong to an employee of the payroll
-- (ZpEmp): the row is seen with its employee. cond, when given, says which
-- rows belong to an employee; the others are seen by all users.
CREATE OR REPLACE FUNCTION LwGuardByEmployee(tbl regclass, col text, cond text DEFAULT NULL) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM LwSetGuard(tbl, LwGuardCondition('LwVisiblePlaces',
        format('%s%I IS NULL OR EXISTS (SELECT 1 FROM ZpEmp lw_e WHERE lw_e.KeyEmp = %2$I)',
               CASE WHEN cond IS NULL THEN '' ELSE format('NOT (%s) OR ', cond) END, col)));
END
$$;

-- The same for a table whose rows name their branch.
CREATE OR REPLACE FUNCTION LwGuardByCou(tbl regclass, col text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM LwSetGuard(tbl, LwGuardCondition('LwVisibleCous',
        format('COALESCE(%1$I, 0) = 0 OR %1$I = ANY ((SELECT LwVisibleCous(session_user))::int[])', col)));
END
$$;
REVOKE ALL ON FUNCTION LwGuardByPlace(regclass, text), LwGuardByEmployee(regclass, text, text),
    LwGuardByCou(regclass, text), LwSetGuard(regclass, text) FROM PUBLIC;

-- The payroll's rows by place. A table added later that carries a place or
-- an employee is one line here (or, once this file has run, one line of a
-- later file).
SELECT LwGuardByPlace('ZpEmp', 'place');
SELECT LwGuardByPlace('ZpEmpMove', 'place');
SELECT LwGuardByPlace('ZpZdn', 'place');
SELECT LwGuardByPlace('ZpRez', 'place');
SELECT LwGuardByEmployee('ZpClcEmp', 'empcode');
SELECT LwGuardByEmployee('ZpValPrz', 'reccode', 'COALESCE(Spr, 0) = 3');

-- The places themselves: seen as their branches; added and removed by
-- administrators; a place's month moves only with the right to move it, and
-- a place goes only to a branch the login may change.
ALTER TABLE ZpPlace ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS lw_place ON ZpPlace;
CREATE POLICY lw_place ON ZpPlace
    USING ((SELECT LwVisiblePlaces(session_user)) IS NULL OR KeyPlc = ANY ((SELECT LwVisiblePlaces(session_user))::int[]));
REVOKE INSERT, DELETE ON ZpPlace FROM lw_users;
GRANT INSERT, DELETE ON ZpPlace TO lw_admins;

CREATE OR REPLACE FUNCTION ZpPlaceGuard() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF NEW.CalcMY IS DISTINCT FROM OLD.CalcMY AND NOT LwIsAdmin(session_user)
       AND NOT pg_has_role(session_user, 'lw_zp_period', 'MEMBER') THEN
        RAISE EXCEPTION 'Нет права на изменение расчетного периода'
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    IF NEW.Reg IS DISTINCT FROM OLD.Reg AND NOT LwMayChangeCou(session_user, COALESCE(NEW.Reg, 0)) THEN
        RAISE EXCEPTION 'Нет права на изменение данных RUZ %', COALESCE(NEW.Reg, 0)
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    RETURN NEW;
END
$$;
DROP TRIGGER IF EXISTS ZpPlace_Guard ON ZpPlace;
CREATE TRIGGER ZpPlace_Guard BEFORE UPDATE ON ZpPlace FOR EACH ROW EXECUTE FUNCTION ZpPlaceGuard();

-- Table privileges of the rights. What a right guards is taken from every
-- clerk and given to its role.
REVOKE INSERT, UPDATE, DELETE ON ZpNu, ZpNuPars, ZpFrms, ZpRange, ZpSLst, ZPHTab, ZPLTab, ZpZdn, ZpRez, zpRlSets,
    LwReg, CouHdrRights, CouLstRights FROM lw_users;
-- "Настройка расчетов": the codes, their parameters, formulas and orders.
GRANT INSERT, UPDATE, DELETE ON ZpNu, ZpNuPars, ZpFrms, ZpRange, ZpSLst TO lw_zp_calcsetup;
-- "Списки/Разрядные таблицы": the summation lists and the grade tables.
GRANT INSERT, UPDATE, DELETE ON ZpSLst, ZPHTab, ZPLTab TO lw_zp_lists;
-- "Общая настройка": the pay slip settings and the organisation's settings
-- (rows of ZpMainPars, below).
GRANT INSERT, UPDATE, DELETE ON zpRlSets TO lw_zp_settings;
-- The tasks: entered and changed with the task right, made by hiring and
-- transfers with the employee card's, carried by the calculation and the
-- month move.
GRANT INSERT, UPDATE, DELETE ON ZpZdn TO lw_zp_task, lw_zp_empcard, lw_zp_calcrun, lw_zp_period;
-- The results: written by the calculation, added by hand with their right,
-- changed with the tasks and by the employees' mass changes, removed by the
-- month move.
GRANT INSERT, UPDATE, DELETE ON ZpRez TO lw_zp_calcrun, lw_zp_result, lw_zp_task, lw_zp_empcard, lw_zp_period;
-- A payment sheet marks the results it pays, whoever makes it.
GRANT UPDATE (ShzCode) ON ZpRez TO lw_users;
-- The rights on branches.
GRANT INSERT, UPDATE, DELETE ON CouHdrRights, CouLstRights TO lw_zp_branchrights;
-- The branches and everything above to the administrators.
GRANT INSERT, UPDATE, DELETE ON LwReg, CouHdrRights, CouLstRights TO lw_admins;

-- The organisation's settings in ZpIniFile are its rows of ZpMainPars, and
-- the codes' roles (section NU: which code a closed sheet pays, and the
-- like), which the server's own functions read; the other sections are
-- every clerk's.
CREATE OR REPLACE FUNCTION LwIniSectionWritable(section text) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT LwIsAdmin(session_user) OR CASE
               WHEN section = ('ZpMainPars' COLLATE ci) THEN pg_has_role(session_user, 'lw_zp_settings', 'MEMBER')
               WHEN section = ('NU' COLLATE ci) THEN pg_has_role(session_user, 'lw_zp_settings', 'MEMBER')
                                                   OR pg_has_role(session_user, 'lw_zp_calcsetup', 'MEMBER')
               ELSE true
           END
$$;
GRANT EXECUTE ON FUNCTION LwIniSectionWritable(text) TO PUBLIC;
ALTER TABLE ZpIniFile ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS lw_read ON ZpIniFile;
DROP POLICY IF EXISTS lw_insert ON ZpIniFile;
DROP POLICY IF EXISTS lw_update ON ZpIniFile;
DROP POLICY IF EXISTS lw_delete ON ZpIniFile;
CREATE POLICY lw_read ON ZpIniFile FOR SELECT USING (true);
CREATE POLICY lw_insert ON ZpIniFile FOR INSERT WITH CHECK (LwIniSectionWritable(Section));
CREATE POLICY lw_update ON ZpIniFile FOR UPDATE
    USING (LwIniSectionWritable(Section)) WITH CHECK (LwIniSectionWritable(Section));
CREATE POLICY lw_delete ON ZpIniFile FOR DELETE USING (LwIniSectionWritable(Section));

-- Replaces the users granted the place by the given user codes, within the
-- caller's transaction: either the whole new list stands or the old one.
-- Users may change the places' grants only, never the other rows of UsrSet
-- (work-group memberships), and only an administrator, or a holder of the
-- right on branch access for a place of a branch he may change. A card
-- saved with its list unchanged writes nothing and needs no right.
CREATE OR REPLACE FUNCTION ZpSetPlaceUsers(place int, codes int[]) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    login text := session_user;
BEGIN
    -- Two cards saving the same place one after the other, never interleaved.
    PERFORM pg_advisory_xact_lock(229, place);
    IF ARRAY(SELECT DISTINCT c FROM unnest(COALESCE(codes, '{}'::int[])) c
             WHERE c IN (SELECT UsrCode FROM UsrList) ORDER BY 1)
       = ARRAY(SELECT DISTINCT UsrCode FROM UsrSet WHERE SprCode = 229 AND AtrCode = place AND UsrCode IS NOT NULL
               ORDER BY 1)
       AND NOT EXISTS (SELECT 1 FROM UsrSet WHERE SprCode = 229 AND AtrCode = place AND UsrCode IS NULL) THEN
        RETURN;
    END IF;
    IF NOT LwIsAdmin(login)
       AND NOT (pg_has_role(login, 'lw_zp_branchrights', 'MEMBER')
                AND LwMayChangeCou(login, COALESCE((SELECT Reg FROM ZpPlace WHERE KeyPlc = place), 0))) THEN
        RAISE EXCEPTION 'Нет права на изменение доступа к расчетному месту %', place
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    DELETE FROM UsrSet WHERE SprCode = 229 AND AtrCode = place;
    INSERT INTO UsrSet (SprCode, AtrCode, UsrName, UsrCode)
        SELECT DISTINCT 229, place, COALESCE(u.ShrName, left(u.UsrName, 8)), u.UsrCode
        FROM UsrList u
        WHERE u.UsrCode = ANY (COALESCE(codes, '{}'::int[]));
END
$$;
REVOKE ALL ON FUNCTION ZpSetPlaceUsers(int, int[]) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION ZpSetPlaceUsers(int, int[]) TO lw_users;

-- A user code is unique within its book: the card's check before saving
-- does not hold against a second card saving at the same moment, or a
-- client outside the programs. A database that already holds duplicates
-- keeps working and is told so.
DO $$
BEGIN
    IF EXISTS (SELECT 1 FROM RefWithC WHERE UsrCode IS NOT NULL GROUP BY Type, UsrCode HAVING count(*) > 1) THEN
        RAISE WARNING 'RefWithC: одинаковые коды пользователя в одном справочнике, уникальный ключ не создан';
    ELSE
        CREATE UNIQUE INDEX IF NOT EXISTS RefWithC_Type_UsrCode_Unique ON RefWithC (Type, UsrCode)
            WHERE UsrCode IS NOT NULL;
    END IF;
END
$$;

-- The logins the database lists get their rights' roles now.
SELECT LwSyncRightRoles();
