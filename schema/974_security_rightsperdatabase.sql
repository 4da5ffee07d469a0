-- The rights of one database decide nothing in another. The rights' roles
-- (lw_zp_…) are roles of the whole server while the rights live in each
-- database's UsrRights: a clerk whose right database A granted held the
-- role, and with it the writes, in database B that said "Нет"; B's next
-- save then took the role away, in A as well.
--
-- Now a role of a right counts in a database only where that database's
-- own rights give it to the session's login (LwRoleHeldHere): every test of
-- a role (LwHolds) asks the rights of this database, and each table whose
-- writes a right's role holds has a guard that refuses a statement whose
-- privilege comes only through a role this database does not give. The
-- membership itself is only what lets the server check the privilege at
-- all: a database grants it to the logins it gives the right, and never
-- takes it away because it does not (another database may give it); it
-- goes when the login is taken out of the last database it is a user of.
-- A later file that grants a table's writes to a right's role calls
-- LwGuardRightTables() once more.

-- Does this database give the login the role: by its rights when the role
-- is a right's, by membership otherwise. A superuser holds every role.
CREATE OR REPLACE FUNCTION LwRoleHeldHere(login text, role text) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT COALESCE((SELECT rolsuper FROM pg_roles WHERE rolname = login), false)
        OR CASE WHEN NOT EXISTS (SELECT 1 FROM LwRightRoles x WHERE x.RoleName = role)
                THEN pg_has_role(login, role, 'MEMBER')
                ELSE LwLoginUsrCode(login) IS NOT NULL AND EXISTS (
                         SELECT 1 FROM LwRightRoles x
                         WHERE x.RoleName = role
                           AND CASE WHEN x.Action = '' THEN LwLoginHasRight(login, x.RightPath, x.RightName)
                                    ELSE LwLoginHasAction(login, x.RightPath, x.RightName, x.Action) END)
           END
$$;
GRANT EXECUTE ON FUNCTION LwRoleHeldHere(text, text) TO PUBLIC;

-- The session's login holds the role here. Row triggers ask it for every
-- row: within one statement the answer is kept (in a setting of the
-- transaction), and a change of the rights in this transaction starts
-- anew (lw.rights_gen).
CREATE OR REPLACE FUNCTION LwHolds(role text) RETURNS boolean
LANGUAGE plpgsql AS $$
DECLARE
    key text := statement_timestamp()::text || '/' || COALESCE(current_setting('lw.rights_gen', true), '') || '/|';
    cache text := COALESCE(current_setting('lw.holds', true), '');
    held boolean;
BEGIN
    IF starts_with(cache, key) THEN
        IF position(('|' || role || '=t|') IN cache) > 0 THEN
            RETURN true;
        ELSIF position(('|' || role || '=f|') IN cache) > 0 THEN
            RETURN false;
        END IF;
    ELSE
        cache := key;
    END IF;
    held := LwRoleHeldHere(session_user, role);
    PERFORM set_config('lw.holds', cache || role || CASE WHEN held THEN '=t|' ELSE '=f|' END, true);
    RETURN held;
END
$$;
GRANT EXECUTE ON FUNCTION LwHolds(text) TO PUBLIC;

CREATE OR REPLACE FUNCTION LwRightsGenBump() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM set_config('lw.rights_gen', clock_timestamp()::text, true);
    RETURN NULL;
END
$$;
DROP TRIGGER IF EXISTS UsrRights_Gen ON UsrRights;
CREATE TRIGGER UsrRights_Gen AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON UsrRights
    FOR EACH STATEMENT EXECUTE FUNCTION LwRightsGenBump();
DROP TRIGGER IF EXISTS UsrList_Gen ON UsrList;
CREATE TRIGGER UsrList_Gen AFTER INSERT OR UPDATE OR DELETE ON UsrList
    FOR EACH STATEMENT EXECUTE FUNCTION LwRightsGenBump();
DROP TRIGGER IF EXISTS DefRights_Gen ON DefRights;
CREATE TRIGGER DefRights_Gen AFTER INSERT OR UPDATE OR DELETE ON DefRights
    FOR EACH STATEMENT EXECUTE FUNCTION LwRightsGenBump();

-- The privilege on a table (or on its column col) comes to the session by
-- a road this database lets count: PUBLIC, a role that is no right's (the
-- users' role, the login's own or his group's grant), or a right's role
-- this database gives him.
CREATE OR REPLACE FUNCTION LwPrivilegeCountsHere(tbl oid, privilege text, col text DEFAULT NULL) RETURNS boolean
LANGUAGE sql AS $$
    SELECT EXISTS (
        SELECT 1
        FROM (SELECT (aclexplode(c.relacl)).* FROM pg_class c WHERE c.oid = tbl AND col IS NULL
              UNION ALL
              SELECT (aclexplode(t.attacl)).* FROM pg_attribute t
              WHERE t.attrelid = tbl AND t.attname = col AND NOT t.attisdropped) a
        LEFT JOIN pg_roles g ON g.oid = a.grantee
        WHERE a.privilege_type = privilege
          AND (a.grantee = 0
               OR (pg_has_role(current_user, a.grantee, 'USAGE')
                   AND (NOT EXISTS (SELECT 1 FROM LwRightRoles x WHERE x.RoleName = g.rolname)
                        OR LwHolds(g.rolname::text)))))
$$;

-- An insert, delete or truncation of a table whose writes a right's role
-- holds. Administrators, superusers and the table's owner (the server's
-- own routines) write as before.
CREATE OR REPLACE FUNCTION LwRightWriteGuard() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT LwWritesFreely(TG_RELID) AND NOT LwPrivilegeCountsHere(TG_RELID, TG_OP) THEN
        PERFORM LwRefuseWrite(TG_OP, TG_TABLE_NAME::text);
    END IF;
    RETURN NULL;
END
$$;

-- An update of a row: by the table's privilege, or by the privileges of
-- the columns it changes (a sheet marks the results it pays).
CREATE OR REPLACE FUNCTION LwRightUpdateGuard() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
    col text;
BEGIN
    IF LwWritesFreely(TG_RELID) OR LwPrivilegeCountsHere(TG_RELID, 'UPDATE') THEN
        RETURN NEW;
    END IF;
    FOREACH col IN ARRAY LwChangedColumns(to_jsonb(OLD), to_jsonb(NEW)) LOOP
        IF NOT LwPrivilegeCountsHere(TG_RELID, 'UPDATE', col) THEN
            PERFORM LwRefuseWrite(TG_OP, TG_TABLE_NAME::text);
        END IF;
    END LOOP;
    RETURN NEW;
END
$$;

-- Puts the guards on every table of the schema whose writes a right's role
-- holds.
CREATE OR REPLACE FUNCTION LwGuardRightTables() RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    t record;
BEGIN
    FOR t IN SELECT DISTINCT c.oid::regclass AS tbl
             FROM pg_class c, aclexplode(c.relacl) a
             JOIN pg_roles g ON g.oid = a.grantee
             WHERE c.relkind IN ('r', 'p')
               AND c.relnamespace = (SELECT l.relnamespace FROM pg_class l WHERE l.oid = 'usrrights'::regclass)
               AND a.privilege_type IN ('INSERT', 'UPDATE', 'DELETE', 'TRUNCATE')
               AND g.rolname IN (SELECT x.RoleName FROM LwRightRoles x)
               AND NOT EXISTS (SELECT 1 FROM pg_trigger r WHERE r.tgrelid = c.oid AND r.tgname = 'lw_right_writes')
    LOOP
        EXECUTE format('CREATE TRIGGER lw_right_writes BEFORE INSERT OR DELETE OR TRUNCATE ON %s'
                       ' FOR EACH STATEMENT EXECUTE FUNCTION LwRightWriteGuard()', t.tbl);
        EXECUTE format('CREATE TRIGGER lw_right_updates BEFORE UPDATE ON %s'
                       ' FOR EACH ROW EXECUTE FUNCTION LwRightUpdateGuard()', t.tbl);
    END LOOP;
END
$$;
REVOKE ALL ON FUNCTION LwGuardRightTables() FROM PUBLIC;
SELECT LwGuardRightTables();

-- The tests of a right that read the membership read this database's
-- rights now.
CREATE OR REPLACE FUNCTION ZpPlaceGuard() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF NEW.CalcMY IS DISTINCT FROM OLD.CalcMY AND NOT LwIsAdmin(session_user) AND NOT LwHolds('lw_zp_period') THEN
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

CREATE OR REPLACE FUNCTION LwIniSectionWritable(section text) RETURNS boolean
LANGUAGE sql AS $$
    SELECT LwIsAdmin(session_user) OR CASE
               WHEN section = ('ZpMainPars' COLLATE ci) THEN LwHolds('lw_zp_settings')
               WHEN section = ('NU' COLLATE ci) THEN LwHolds('lw_zp_settings') OR LwHolds('lw_zp_calcsetup')
               ELSE true
           END
$$;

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
       AND NOT (LwRoleHeldHere(login, 'lw_zp_branchrights')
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

-- Refuses the session's login unless he is an administrator or this
-- database gives him one of the roles: the guard of a routine whose
-- EXECUTE goes to the rights' roles.
CREATE OR REPLACE FUNCTION LwRequireRoleHere(roles text[]) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT LwIsAdmin(session_user) AND NOT EXISTS (SELECT 1 FROM unnest(roles) r WHERE LwHolds(r)) THEN
        RAISE EXCEPTION 'Нет права на эту операцию в базе %', current_database()
            USING ERRCODE = 'insufficient_privilege';
    END IF;
END
$$;
GRANT EXECUTE ON FUNCTION LwRequireRoleHere(text[]) TO PUBLIC;

-- The employees' stamps: counted by the writers of tasks, cards and
-- results, held by the calculation, each where this database gives him
-- the right.
CREATE OR REPLACE FUNCTION zpEmpStampBump(emps int[]) RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT public.LwRequireRoleHere(ARRAY['lw_zp_task', 'lw_zp_empcard', 'lw_zp_result', 'lw_zp_calcrun',
                                          'lw_zp_period']);
    SELECT public.zpEmpStampCount(public.zpEmpsSeen(emps));
$$;

CREATE OR REPLACE FUNCTION zpCalcEmpsHold(emps int[], readStamps bigint[]) RETURNS SETOF int
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT public.LwRequireRoleHere(ARRAY['lw_zp_calcrun']);
    WITH given AS (
        SELECT e, s FROM unnest(emps, readStamps) AS g(e, s)
        WHERE e = ANY (public.zpEmpsSeen(emps))
    ), held AS (
        INSERT INTO public.ZpEmpStamp (EmpCode, Stamp)
            SELECT e, 0 FROM given ORDER BY e
            ON CONFLICT (EmpCode) DO UPDATE SET Stamp = public.ZpEmpStamp.Stamp
            RETURNING EmpCode, Stamp
    )
    SELECT held.EmpCode FROM held JOIN given ON given.e = held.EmpCode
        WHERE held.Stamp <> given.s ORDER BY 1;
$$;

-- Grants the roles this database gives its users' logins; takes none away
-- (another database may give it): what counts here is decided above.
CREATE OR REPLACE FUNCTION LwSyncRightRoles() RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    r record;
BEGIN
    -- Two administrators changing rights at once grant one after the other.
    PERFORM pg_advisory_xact_lock(hashtext('LwSyncRightRoles'));
    FOR r IN SELECT u.login, x.RoleName
             FROM (SELECT DISTINCT p.rolname::text COLLATE "default" AS login, p.oid AS loginoid
                   FROM UsrList l JOIN pg_roles p ON p.rolname::text = l.UsrName::text COLLATE "C"
                   WHERE COALESCE(l.IsGrp, 0) = 0 AND NOT p.rolsuper AND p.rolcanlogin
                     AND p.rolname NOT LIKE 'lw!_%' ESCAPE '!' AND p.rolname NOT LIKE 'pg!_%' ESCAPE '!') u
             CROSS JOIN LwRightRoles x
             WHERE LwLoginUsrCode(u.login) IS NOT NULL
               AND NOT EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid
                               WHERE m.member = u.loginoid AND g.rolname = x.RoleName)
             GROUP BY u.login, u.loginoid, x.RoleName
             HAVING bool_or(CASE WHEN x.Action = '' THEN LwLoginHasRight(u.login, x.RightPath, x.RightName)
                                 ELSE LwLoginHasAction(u.login, x.RightPath, x.RightName, x.Action) END)
    LOOP
        PERFORM LwSetMembership(r.RoleName, r.login, true);
    END LOOP;
END
$$;
REVOKE ALL ON FUNCTION LwSyncRightRoles() FROM PUBLIC;

CREATE OR REPLACE FUNCTION LwUserRemoved() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    login text;
BEGIN
    IF EXISTS (SELECT 1 FROM UsrList WHERE UsrName = OLD.UsrName) THEN
        RETURN NULL;
    END IF;
    SELECT rolname::text INTO login FROM pg_roles WHERE rolname::text = OLD.UsrName::text COLLATE "C";
    IF login IS NOT NULL THEN
        PERFORM LwDropRightRolesOfNonUser(login);
    END IF;
    RETURN NULL;
END
$$;
