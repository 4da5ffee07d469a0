-- The first user of a new database (the login whose first start made it)
-- keeps the income program alone, as he keeps the payroll: nobody else
-- could grant him its rights, and without "Общая настройка" he could not
-- even type the organisation's requisites every tax file needs. He gets
-- every right of group "Фискарта" at its highest value; the administrator
-- lowers them for the clerks he adds later.
CREATE OR REPLACE FUNCTION IncFirstStart(first_user int) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO UsrRights (DefCode, Usr, Kind, Value)
        SELECT d.RKey, first_user, d.Kind,
               CASE WHEN d.Kind = 1 THEN 'Да'
                    -- A level's highest value is the last of its list.
                    ELSE regexp_replace(d.VarLst COLLATE "C.utf8", '^.*;', '') END
        FROM DefRights d
        WHERE d.Path = 'Фискарта' AND COALESCE(d.IsGrp, 0) = 0 AND d.Kind IN (1, 2)
          AND EXISTS (SELECT 1 FROM UsrList u WHERE u.UsrCode = first_user)
          AND NOT EXISTS (SELECT 1 FROM UsrRights u WHERE u.DefCode = d.RKey AND u.Usr = first_user);
END
$$;
REVOKE ALL ON FUNCTION IncFirstStart(int) FROM PUBLIC;

INSERT INTO LwFirstStartSteps (Name) VALUES ('IncFirstStart') ON CONFLICT DO NOTHING;

-- A database an earlier version made for its one user, where nobody holds
-- an income right yet, gets the same on this upgrade.
SELECT IncFirstStart(min(u.UsrCode))
    FROM UsrList u
    WHERE COALESCE(u.IsGrp, 0) = 0 AND COALESCE(u.Del, 0) = 0
      AND NOT EXISTS (SELECT 1 FROM UsrRights r JOIN DefRights d ON d.RKey = r.DefCode WHERE d.Path = 'Фискарта')
    HAVING count(*) = 1;
