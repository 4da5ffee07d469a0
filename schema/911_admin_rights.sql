-- The administrator's changes of the rights: the catalogue (DefRights) and
-- the values of users and groups (UsrRights). Each change is one function,
-- one transaction; the triggers of UsrRights and DefRights bring the logins'
-- roles in step in the same transaction, so a right granted or taken away
-- here is granted or taken away on the server at once.
--
-- Who distributes the rights: administrators, and the users whose row of
-- the users' list says "Распределение прав" (ManageRights). Such a user
-- need not be an administrator of the server, so the functions run as the
-- schema's owner and check the caller themselves.

-- May the login distribute the rights.
CREATE OR REPLACE FUNCTION LwMayManageRights(login text) RETURNS boolean
LANGUAGE plpgsql STABLE AS $$
BEGIN
    RETURN LwIsAdmin(login)
        OR COALESCE((SELECT u.ManageRights <> 0 FROM UsrList u
                     WHERE u.UsrName::text COLLATE "C" = login AND COALESCE(u.Del, 0) = 0 AND COALESCE(u.IsGrp, 0) = 0
                     ORDER BY u.UslKey LIMIT 1), false);
END
$$;

CREATE OR REPLACE FUNCTION LwRequireManageRights() RETURNS void
LANGUAGE plpgsql STABLE AS $$
BEGIN
    IF NOT LwMayManageRights(session_user) THEN
        RAISE EXCEPTION 'Нет права на распределение прав доступа' USING ERRCODE = 'insufficient_privilege';
    END IF;
END
$$;

-- The catalogue as the rights windows show it: a group row shows its path
-- in Path and no name; a right without a value list of its own takes its
-- group's.
CREATE OR REPLACE FUNCTION LwDefRightsList()
RETURNS TABLE (RKey int, Name varchar(255), Path varchar(255), Kind smallint, VarLst varchar(1024),
               DefVal varchar(255), IsGrp smallint)
LANGUAGE sql STABLE AS $$
    SELECT d.RKey,
           CASE WHEN d.IsGrp <> 0 THEN ''::varchar ELSE d.Name END,
           CASE WHEN d.IsGrp <> 0 THEN d.Name ELSE d.Path END,
           d.Kind,
           CASE WHEN d.IsGrp = 0 AND COALESCE(d.VarLst, '') = ''
                THEN COALESCE((SELECT g.VarLst FROM DefRights g
                               WHERE g.IsGrp <> 0 AND g.Name = d.Path AND COALESCE(g.VarLst, '') <> ''
                               ORDER BY g.RKey LIMIT 1), d.VarLst)
                ELSE d.VarLst END,
           d.DefVal, d.IsGrp
    FROM DefRights d
$$;

-- The catalogue with the values of one user or group: Value is the own
-- value (UrKey set) or, where there is none, the default.
CREATE OR REPLACE FUNCTION LwUserRightsList(usr int)
RETURNS TABLE (RKey int, Name varchar(255), Path varchar(255), Kind smallint, VarLst varchar(1024),
               DefVal varchar(255), IsGrp smallint, UrKey int, Value varchar(255))
LANGUAGE sql STABLE AS $$
    SELECT d.RKey, d.Name, d.Path, d.Kind, d.VarLst, d.DefVal, d.IsGrp, r.UrKey,
           CASE WHEN COALESCE(btrim(r.Value), '') = '' THEN d.DefVal ELSE r.Value END
    FROM LwDefRightsList() d
    LEFT JOIN LATERAL (SELECT x.UrKey, x.Value FROM UsrRights x WHERE x.DefCode = d.RKey AND x.Usr = usr
                       ORDER BY x.UrKey LIMIT 1) r ON true
$$;

-- One right for every user and group: the value that applies (own, else
-- the group's, else the default) and whether it is the own one (UrKey).
-- LogName is the login of that name, GrpName the user's group.
CREATE OR REPLACE FUNCTION LwRightByUsers(rkey int)
RETURNS TABLE (UslKey int, UsrCode int, UsrName varchar(30), ShrName varchar(8), IsGrp smallint, Del smallint,
               Comm varchar(100), GrpCode int, GrpName varchar(30), LogName varchar(63), UrKey int,
               UrValue varchar(255))
LANGUAGE plpgsql STABLE AS $$
BEGIN
    RETURN QUERY
    WITH u AS (
        SELECT l.UslKey, l.UsrCode, l.UsrName, l.ShrName, l.IsGrp, l.Del, l.Comm, p.rolname::varchar(63) AS login,
               CASE WHEN COALESCE(l.IsGrp, 0) = 0 AND p.rolname IS NOT NULL
                    THEN LwLoginGrpCode(p.rolname::text) END AS grp
        FROM UsrList l
        LEFT JOIN pg_roles p ON p.rolname::text = l.UsrName::text COLLATE "C" AND p.rolcanlogin
        WHERE COALESCE(l.Del, 0) = 0
    )
    SELECT u.UslKey, u.UsrCode, u.UsrName, u.ShrName, u.IsGrp, u.Del, u.Comm, u.grp,
           (SELECT g.UsrName FROM UsrList g WHERE g.UsrCode = u.grp), u.login, own.UrKey,
           COALESCE(NULLIF(btrim(own.Value), ''), NULLIF(btrim(gv.Value), ''), d.DefVal)::varchar(255)
    FROM u
    JOIN DefRights d ON d.RKey = LwRightByUsers.rkey
    LEFT JOIN LATERAL (SELECT x.UrKey, x.Value FROM UsrRights x WHERE x.DefCode = d.RKey AND x.Usr = u.UsrCode
                       ORDER BY x.UrKey LIMIT 1) own ON true
    LEFT JOIN LATERAL (SELECT x.Value FROM UsrRights x WHERE x.DefCode = d.RKey AND x.Usr = u.grp
                       ORDER BY x.UrKey LIMIT 1) gv ON true;
END
$$;

-- Gives the users or groups the value of the rights (group rows of the
-- catalogue are left alone). A set right given no element is stored as
-- "-", which is not taken for "not set".
CREATE OR REPLACE FUNCTION LwSetUserRights(usrs int[], rkeys int[], val text) RETURNS int
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    n int;
BEGIN
    PERFORM LwRequireManageRights();
    DELETE FROM UsrRights r
        WHERE r.Usr = ANY (usrs) AND r.DefCode IN (SELECT d.RKey FROM DefRights d WHERE d.RKey = ANY (rkeys) AND d.IsGrp = 0);
    INSERT INTO UsrRights (DefCode, Usr, Kind, Value)
        SELECT d.RKey, u, d.Kind, CASE WHEN d.Kind = 3 AND COALESCE(val, '') = '' THEN '-' ELSE left(val, 255) END
        FROM DefRights d, unnest(usrs) u
        WHERE d.RKey = ANY (rkeys) AND d.IsGrp = 0;
    GET DIAGNOSTICS n = ROW_COUNT;
    RETURN n;
END
$$;

-- "По умолчанию": the users' or groups' own values of the rights go.
CREATE OR REPLACE FUNCTION LwResetUserRights(usrs int[], rkeys int[]) RETURNS int
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    n int;
BEGIN
    PERFORM LwRequireManageRights();
    DELETE FROM UsrRights WHERE Usr = ANY (usrs) AND DefCode = ANY (rkeys);
    GET DIAGNOSTICS n = ROW_COUNT;
    RETURN n;
END
$$;

-- The rights of code src replace those of each code of dsts (the stored
-- values, each under a key of its own).
CREATE OR REPLACE FUNCTION LwCopyUserRights(src int, dsts int[]) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    PERFORM LwRequireManageRights();
    DELETE FROM UsrRights WHERE Usr = ANY (dsts) AND Usr <> src;
    INSERT INTO UsrRights (DefCode, Usr, Kind, Value)
        SELECT r.DefCode, d, r.Kind, r.Value FROM UsrRights r, unnest(dsts) d WHERE r.Usr = src AND d <> src;
END
$$;

-- The catalogue's default value of the rights (group rows are left alone).
CREATE OR REPLACE FUNCTION LwSetDefRights(rkeys int[], val text) RETURNS int
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    n int;
BEGIN
    PERFORM LwRequireManageRights();
    UPDATE DefRights SET DefVal = left(val, 255) WHERE RKey = ANY (rkeys) AND IsGrp = 0;
    GET DIAGNOSTICS n = ROW_COUNT;
    RETURN n;
END
$$;

-- A right of the catalogue, made or brought up to date by its group path,
-- name and group flag (the catalogue's script calls it). Answers its key.
CREATE OR REPLACE FUNCTION add_rights_def(name text, path text, kind int, varlst text, defval text, isgrp int)
RETURNS int
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    key int;
BEGIN
    PERFORM LwRequireManageRights();
    IF name IS NULL OR kind NOT BETWEEN 0 AND 6 THEN
        RAISE EXCEPTION 'Неверное описание доступа: имя "%", вид %', name, kind;
    END IF;
    SELECT d.RKey INTO key FROM DefRights d
        WHERE d.Name = add_rights_def.name AND d.Path IS NOT DISTINCT FROM NULLIF(add_rights_def.path, '')
          AND (d.IsGrp <> 0) = (COALESCE(add_rights_def.isgrp, 0) <> 0)
        ORDER BY d.RKey LIMIT 1;
    IF key IS NULL THEN
        INSERT INTO DefRights (Name, Path, Kind, VarLst, DefVal, IsGrp)
            VALUES (name, NULLIF(path, ''), kind, varlst, defval, CASE WHEN COALESCE(isgrp, 0) <> 0 THEN 1 ELSE 0 END)
            RETURNING RKey INTO key;
    ELSE
        UPDATE DefRights d SET Kind = add_rights_def.kind, VarLst = add_rights_def.varlst,
                               DefVal = add_rights_def.defval
            WHERE d.RKey = key;
    END IF;
    RETURN key;
END
$$;

-- A right leaves the catalogue with the values users and groups held of it.
CREATE OR REPLACE FUNCTION del_rights_def(rkey int) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    PERFORM LwRequireManageRights();
    DELETE FROM UsrRights WHERE DefCode = del_rights_def.rkey;
    DELETE FROM DefRights d WHERE d.RKey = del_rights_def.rkey;
END
$$;

GRANT EXECUTE ON FUNCTION LwMayManageRights(text), LwDefRightsList(), LwUserRightsList(int), LwRightByUsers(int)
    TO lw_users;
DO $$
DECLARE
    f text;
BEGIN
    FOREACH f IN ARRAY ARRAY['LwSetUserRights(int[],int[],text)', 'LwResetUserRights(int[],int[])',
                             'LwCopyUserRights(int,int[])', 'LwSetDefRights(int[],text)',
                             'add_rights_def(text,text,int,text,text,int)', 'del_rights_def(int)'] LOOP
        EXECUTE format('REVOKE ALL ON FUNCTION %s FROM PUBLIC', f);
        EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO lw_users', f);
    END LOOP;
END
$$;
