-- The rights window of a user or group showed another user's value as his
-- own: in LwUserRightsList the column Usr of UsrRights shadowed the
-- parameter of the same name, so the condition held for every row and the
-- window showed the first value any user held, marked as the user's. The
-- parameter is now named by its function, and the window shows the code's
-- own value, or the catalogue's default where it has none.
CREATE OR REPLACE FUNCTION LwUserRightsList(usr int)
RETURNS TABLE (RKey int, Name varchar(255), Path varchar(255), Kind smallint, VarLst varchar(1024),
               DefVal varchar(255), IsGrp smallint, UrKey int, Value varchar(255))
LANGUAGE sql STABLE AS $$
    SELECT d.RKey, d.Name, d.Path, d.Kind, d.VarLst, d.DefVal, d.IsGrp, r.UrKey,
           CASE WHEN COALESCE(btrim(r.Value), '') = '' THEN d.DefVal ELSE r.Value END
    FROM LwDefRightsList() d
    LEFT JOIN LATERAL (SELECT x.UrKey, x.Value FROM UsrRights x
                       WHERE x.DefCode = d.RKey AND x.Usr = LwUserRightsList.usr
                       ORDER BY x.UrKey LIMIT 1) r ON true
$$;
