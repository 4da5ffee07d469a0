-- What a new database holds for the payroll's first month, made for its
-- first user (the administrator whose first start created it), so that he
-- begins from the program alone: the main calculation, one calculation
-- place in the database's branch with the current month as its calculation
-- month, granted to him, and the payroll's rights. The clerk renames them in
-- their books. A database whose payroll has begun (it has a place) gets
-- nothing.
--
-- It also holds what the first month's own steps read, so that none of
-- them stops on a setting a newcomer cannot know of: the salary
-- characteristic "Оклад" (shifr "Окл", the name a formula reads it by) in
-- the salary's role, which the hiring writes the typed salary into; and for
-- the tax recalculation that every move to the next month runs, the last
-- closed year (the year before the first one, which this database has no
-- results of) and a stored statement the administrator replaces with the
-- organisation's own.
CREATE OR REPLACE FUNCTION ZpFirstStart(first_user int) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    calc int;
    place int;
    branch int;
    salary int;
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

    -- The salary characteristic of the employees, in its role.
    IF NOT EXISTS (SELECT 1 FROM ZpIniFile i JOIN ZpDefPrz d ON d.ID = i.IntVal
                   WHERE i.Section = 'Prz' AND i.Name = 'OKL' AND COALESCE(d.Del, 0) = 0) THEN
        SELECT min(ID) INTO salary FROM ZpDefPrz WHERE Shifr = 'Окл' AND Spr = 3 AND COALESCE(Del, 0) = 0;
        IF salary IS NULL THEN
            INSERT INTO ZpDefPrz (Shifr, Name, Del, Spr, Fmt, Prz) VALUES ('Окл', 'Оклад', 0, 3, 0, 0)
                RETURNING ID INTO salary;
        END IF;
        DELETE FROM ZpIniFile WHERE Section = 'Prz' AND Name = 'OKL';
        INSERT INTO ZpIniFile (Section, Name, IntVal) VALUES ('Prz', 'OKL', salary);
    END IF;

    -- The tax recalculation's closed year, shared by every workstation.
    IF NOT EXISTS (SELECT 1 FROM LwSqlIniFile
                   WHERE Kind = 2 AND FileId = 0 AND Section = 'Общая' AND Ident = 'ZpGodEsnClose') THEN
        INSERT INTO LwSqlIniFile (Kind, FileId, Section, Ident, Value)
            VALUES (2, 0, 'Общая', 'ZpGodEsnClose', (extract(year FROM localtimestamp)::int - 1)::text);
    END IF;
    -- And its statement, run after the accumulators are carried again: one
    -- that reads the months recalculated and changes nothing.
    IF NOT EXISTS (SELECT 1 FROM ZpFrms WHERE NuCode = -1) THEN
        INSERT INTO ZpFrms (NuCode, cType, Body, ChgDate, UsrCode)
            VALUES (-1, 0,
                    '-- Пересчет ЕСН: накопители пересчитывает программа; здесь - дополнительные действия организации.' || chr(10)
                    || 'SELECT COUNT(*) FROM ZpRez Rez JOIN ZpEmp Emp ON Emp.KeyEmp=Rez.EmpCode' || chr(10)
                    || 'WHERE Rez.CalcMY BETWEEN <#MinMY> AND <#MaxMY> <#EmpWhere>',
                    localtimestamp, first_user);
    END IF;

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
