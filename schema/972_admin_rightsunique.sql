-- One value per user and right. Two administrators setting one right of
-- one user at once each deleted the old row and inserted their own, so two
-- rows stood; the readers took the older one while the role followed the
-- other, and the user held on the server what his stored right denied.
-- Now UsrRights has a unique key on (Usr, DefCode), the rows a database
-- already holds twice are folded into the newest, and every change of the
-- rights waits for the one before it (a lock held to the end of its
-- transaction), so the last one stands both in the table and in the roles
-- its trigger brings in step.

DELETE FROM UsrRights r
WHERE EXISTS (SELECT 1 FROM UsrRights n WHERE n.Usr = r.Usr AND n.DefCode = r.DefCode AND n.UrKey > r.UrKey);
CREATE UNIQUE INDEX IF NOT EXISTS UsrRights_UsrDef ON UsrRights (Usr, DefCode);
DROP INDEX IF EXISTS UsrRights_Usr;

-- Changes of the rights come one after another: the lock is the one under
-- which the roles are brought in step (LwSyncRightRoles), taken before the
-- change rather than in its trigger, so that no two changes read the same
-- rows and no change of the users' list waits for it the other way round.
CREATE OR REPLACE FUNCTION LwLockRights() RETURNS void
LANGUAGE sql AS $$
    SELECT pg_advisory_xact_lock(hashtext('LwSyncRightRoles'))
$$;
REVOKE ALL ON FUNCTION LwLockRights() FROM PUBLIC;

-- Gives the users or groups the value of the rights (group rows of the
-- catalogue are left alone). A set right given no element is stored as
-- "-", which is not taken for "not set".
CREATE OR REPLACE FUNCTION LwSetUserRights(usrs int[], rkeys int[], val text) RETURNS int
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    n int;
BEGIN
    PERFORM LwRequireManageRights();
    PERFORM LwLockRights();
    INSERT INTO UsrRights (DefCode, Usr, Kind, Value)
        SELECT d.RKey, u, d.Kind, CASE WHEN d.Kind = 3 AND COALESCE(val, '') = '' THEN '-' ELSE left(val, 255) END
        FROM DefRights d, (SELECT DISTINCT unnest(usrs) AS u) x
        WHERE d.RKey = ANY (rkeys) AND d.IsGrp = 0
    ON CONFLICT (Usr, DefCode) DO UPDATE SET Kind = EXCLUDED.Kind, Value = EXCLUDED.Value;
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
    PERFORM LwLockRights();
    DELETE FROM UsrRights WHERE Usr = ANY (usrs) AND DefCode = ANY (rkeys);
    GET DIAGNOSTICS n = ROW_COUNT;
    RETURN n;
END
$$;

-- The rights of code src replace those of each code of dsts.
CREATE OR REPLACE FUNCTION LwCopyUserRights(src int, dsts int[]) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    PERFORM LwRequireManageRights();
    PERFORM LwLockRights();
    DELETE FROM UsrRights WHERE Usr = ANY (dsts) AND Usr <> src;
    INSERT INTO UsrRights (DefCode, Usr, Kind, Value)
        SELECT r.DefCode, d, r.Kind, r.Value FROM UsrRights r, (SELECT DISTINCT unnest(dsts) AS d) x
        WHERE r.Usr = src AND d <> src;
END
$$;

-- A right leaves the catalogue with the values users and groups held of it.
CREATE OR REPLACE FUNCTION del_rights_def(rkey int) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    PERFORM LwRequireManageRights();
    PERFORM LwLockRights();
    DELETE FROM UsrRights WHERE DefCode = del_rights_def.rkey;
    DELETE FROM DefRights d WHERE d.RKey = del_rights_def.rkey;
END
$$;
