-- The schema's own serialising locks (the grant of the rights' roles and
-- every change of the rights, the users of a place and of a user book, a
-- workstation's settings value) were advisory locks on keys any login can
-- compute (hashtext('LwSyncRightRoles'), (229, place), (248, book)): a clerk
-- with no right who took one first in a session of his own stopped the
-- administrators' changes behind it. They are now row locks of LwSerialLock
-- under names of their own (no "*" or "#", so neither LwSerialLock nor
-- LwWorkLock reaches them), taken only inside these functions; a wait that
-- lasts is refused with the holder's name. A settings value is written by
-- administrators alone (pIniWrite runs as its caller): it takes the work
-- lock of a kind only administrators hold.

-- The lock of fixed name stands from the start, so that a waiter can name
-- its first taker.
INSERT INTO LwSerialLock (Name, Key) VALUES ('LwSyncRightRoles', 0) ON CONFLICT DO NOTHING;

-- Neither roles nor rights listed, but an empty list: administrators only.
INSERT INTO LwWorkLockKind (Name, Roles, Rights) VALUES ('CmpIni', '{}', NULL)
ON CONFLICT (Name) DO UPDATE SET Roles = EXCLUDED.Roles, Rights = EXCLUDED.Rights;

-- Changes of the rights come one after another, under the lock of the
-- roles' grant (see LwSyncRightRoles).
CREATE OR REPLACE FUNCTION LwLockRights() RETURNS void
LANGUAGE sql AS $$
    SELECT LwSerialLockTake('LwSyncRightRoles', 0, false, false)
$$;
REVOKE ALL ON FUNCTION LwLockRights() FROM PUBLIC;

CREATE OR REPLACE FUNCTION LwSyncRightRoles() RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    r record;
BEGIN
    -- Two administrators changing rights at once grant one after the other.
    PERFORM LwSerialLockTake('LwSyncRightRoles', 0, false, false);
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

CREATE OR REPLACE FUNCTION ZpSetPlaceUsers(place int, codes int[]) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    login text := session_user;
BEGIN
    -- Two cards saving the same place one after the other, never interleaved.
    PERFORM LwSerialLockTake('ZpPlaceUsers', place, false, false);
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

CREATE OR REPLACE FUNCTION ZpSetUserRefUsers(def int, codes int[]) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    -- Two cards saving the same definition one after the other.
    PERFORM LwSerialLockTake('ZpUserRefUsers', def, false, false);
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

CREATE OR REPLACE FUNCTION pIniWrite(module varchar, installation varchar, section varchar, value_name varchar,
                                     newvalue varchar) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    inst text := rtrim(COALESCE(installation, ''));
    sect text := rtrim(COALESCE(section, ''));
    val text := rtrim(COALESCE(value_name, ''));
BEGIN
    IF NOT EXISTS (SELECT 1 FROM DefCmp
                   WHERE COALESCE(rtrim(IsGrp), '') <> '*' AND rtrim(Name) = inst
                     AND rtrim(Path) = '\' || rtrim(COALESCE(module, '')) || '\') THEN
        RAISE EXCEPTION 'Установка "%" модуля "%" не найдена', inst, rtrim(COALESCE(module, ''));
    END IF;
    IF NOT EXISTS (SELECT 1 FROM DefIni
                   WHERE COALESCE(rtrim(IsGrp), '') <> '*' AND rtrim(Name) = val AND rtrim(Path) = '\' || sect || '\') THEN
        RAISE EXCEPTION 'Переменная "%" раздела "%" не найдена', val, sect;
    END IF;
    -- Only administrators run this, and they take every kind of work
    -- lock; a clerk takes this one neither by its kind nor by a key.
    PERFORM LwWorkLock('CmpIni', hashtext(lower(inst || '\' || sect || '\' || val)));
    UPDATE CmpIni SET Value = left(newvalue, 150)
        WHERE FlgApp = 2 AND rtrim(AwpName) = inst AND rtrim(SctName) = sect AND rtrim(ValName) = val;
    IF NOT FOUND THEN
        INSERT INTO CmpIni (FlgApp, AwpName, SctName, ValName, Value)
            VALUES (2, inst, sect, val, left(newvalue, 150));
    END IF;
END
$$;
