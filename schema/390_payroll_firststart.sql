-- What a new database holds for the payroll's first month, made for its
-- first user (the administrator whose first start created it), so that he
-- begins from the program alone: the main calculation, one calculation
-- place in the database's branch with the current month as its calculation
-- month, granted to him, and the payroll's rights. The clerk renames them in
-- their books. A database whose payroll has begun (it has a place) gets
-- nothing.
CREATE OR REPLACE FUNCTION ZpFirstStart(first_user int) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    calc int;
    place int;
    branch int;
    shortName varchar;
BEGIN
    -- Two first starts at once make one place, not two.
    LOCK TABLE ZpPlace IN SHARE ROW EXCLUSIVE MODE;
    IF EXISTS (SELECT 1 FROM ZpPlace) THEN
        RETURN;
    END IF;
    SELECT COALESCE(ShrName, left(UsrName, 8)) INTO shortName FROM UsrList WHERE UsrCode = first_user;
    IF NOT FOUND THEN
        RETURN;
    END IF;

    -- The main calculation: the one the calculator's settings name, if it
    -- exists, else a new one named there.
    SELECT c.ID INTO calc
        FROM ZpIniFile i JOIN ZpCalcs c ON c.ID = i.IntVal
        WHERE i.Section = 'НастройкаКалькулятора' AND i.Name = 'ОсновнойРасчет'
        LIMIT 1;
    IF calc IS NULL THEN
        INSERT INTO ZpCalcs (Shifr, Name, Del) VALUES ('1', 'Основной расчет', 0) RETURNING ID INTO calc;
        DELETE FROM ZpIniFile WHERE Section = 'НастройкаКалькулятора' AND Name = 'ОсновнойРасчет';
        INSERT INTO ZpIniFile (Section, Name, IntVal) VALUES ('НастройкаКалькулятора', 'ОсновнойРасчет', calc);
    END IF;

    -- The database's branch is the one accounting centre it names; the
    -- first user, who has no branch in his rights yet, works in it.
    SELECT min(Code) INTO branch FROM RkcRegion HAVING count(*) = 1;
    INSERT INTO ZpPlace (Shifr, Name, Type, Reg, CalcMY, Del)
        VALUES ('1', 'Основное расчетное место', 'ВАГЕБУК', COALESCE(branch, 0),
                date_trunc('month', localtimestamp)::date, 0)
        RETURNING KeyPlc INTO place;
    INSERT INTO UsrSet (SprCode, AtrCode, UsrName, UsrCode) VALUES (229, place, shortName, first_user);

    -- Nobody else could grant the first user the payroll's rights.
    INSERT INTO UsrRights (DefCode, Usr, Kind, Value)
        SELECT d.RKey, first_user, d.Kind, 'Да'
        FROM DefRights d
        WHERE d.Path = 'Вагебук' AND d.Kind = 1 AND COALESCE(d.IsGrp, 0) = 0
          AND NOT EXISTS (SELECT 1 FROM UsrRights u WHERE u.DefCode = d.RKey AND u.Usr = first_user);
END
$$;
REVOKE ALL ON FUNCTION ZpFirstStart(int) FROM PUBLIC;

INSERT INTO LwFirstStartSteps (Name) VALUES ('ZpFirstStart') ON CONFLICT DO NOTHING;

-- A database an earlier version made for its one user, whose payroll never
-- began, gets the same on this upgrade.
SELECT ZpFirstStart(min(UsrCode))
    FROM UsrList
    WHERE COALESCE(IsGrp, 0) = 0 AND COALESCE(Del, 0) = 0
    HAVING count(*) = 1;
