-- The RUZ a user works in is his right "Текущий" of the group "RUZ": a set
-- of the short names of the city's branches (1 to 99). No database the
-- suite made declared it, so an organisation with a head RUZ began its
-- first day by typing the declaration into the query window and typing it
-- again whenever a branch changed. Every database gets the right here (a
-- new one, the tests' template and an older one brought up to date alike),
-- with no default: a user granted nothing works in the database's one
-- accounting centre, as before. The administrator grants it in the user's
-- rights. Its values follow the branches' book: a branch added, renamed or
-- removed changes the list at once; what users were granted stays.

INSERT INTO DefRights (Name, Path, Kind, IsGrp)
    SELECT 'RUZ', NULL, 0, 1
    WHERE NOT EXISTS (SELECT 1 FROM DefRights WHERE Name = 'RUZ' AND Path IS NULL AND IsGrp = 1);

-- The values of the right: the short names of the city's branches in the
-- order of their codes (the branches the server matches the right against).
CREATE OR REPLACE FUNCTION LwRuzRightValues() RETURNS text
LANGUAGE sql STABLE SET search_path = public, pg_temp AS $$
    SELECT string_agg(r.ShrName, ';' ORDER BY r.Id)
    FROM LwReg r
    WHERE r.Id BETWEEN 0 AND 99 AND COALESCE(r.Del, 0) = 0 AND btrim(COALESCE(r.ShrName, '')) <> ''
$$;

INSERT INTO DefRights (Name, Path, Kind, VarLst, DefVal, IsGrp)
    SELECT 'Текущий', 'RUZ', 3, LwRuzRightValues(), '', 0
    WHERE NOT EXISTS (SELECT 1 FROM DefRights d WHERE d.Name = 'Текущий' AND d.Path = 'RUZ'
                                                  AND COALESCE(d.IsGrp, 0) = 0);
UPDATE DefRights d SET VarLst = LwRuzRightValues()
WHERE d.Name = 'Текущий' AND d.Path = 'RUZ' AND COALESCE(d.IsGrp, 0) = 0 AND d.Kind = 3
  AND d.VarLst IS DISTINCT FROM LwRuzRightValues();

-- A change of the branches brings the right's values in step. Whoever may
-- change the branches (their table's privileges say who) changes the list
-- of the right with them, and nothing else of the catalogue.
CREATE OR REPLACE FUNCTION LwRuzRightFollowsBranches() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    names text := LwRuzRightValues();
BEGIN
    UPDATE DefRights d SET VarLst = names
    WHERE d.Name = 'Текущий' AND d.Path = 'RUZ' AND COALESCE(d.IsGrp, 0) = 0 AND d.Kind = 3
      AND d.VarLst IS DISTINCT FROM names;
    RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION LwRuzRightFollowsBranches() FROM PUBLIC;
DROP TRIGGER IF EXISTS LwReg_RuzRight ON LwReg;
CREATE TRIGGER LwReg_RuzRight AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON LwReg
    FOR EACH STATEMENT EXECUTE FUNCTION LwRuzRightFollowsBranches();
