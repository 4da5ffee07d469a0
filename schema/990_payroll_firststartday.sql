-- The first start's day is the program's, not the server's. The first
-- month of a new database's payroll place, and the closed year of its tax
-- recalculation, were taken from the server's clock, which need not be the
-- workstation's (another time zone, a clock set to the past year whose
-- books are to be made). The program now passes its own day to
-- LwFirstStart; a step that has a form taking the day as well gets it.
CREATE OR REPLACE FUNCTION LwFirstStart(usr int, today date) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    step record;
BEGIN
    FOR step IN SELECT Name FROM LwFirstStartSteps ORDER BY Name COLLATE "C" LOOP
        IF to_regprocedure(format('%I(integer,date)', lower(step.Name))) IS NOT NULL THEN
            EXECUTE format('SELECT %I($1, $2)', lower(step.Name)) USING usr, today;
        ELSE
            EXECUTE format('SELECT %I($1)', lower(step.Name)) USING usr;
        END IF;
    END LOOP;
END
$$;
REVOKE ALL ON FUNCTION LwFirstStart(int, date) FROM PUBLIC;

-- A caller that names no day has the server's.
CREATE OR REPLACE FUNCTION LwFirstStart(usr int) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM LwFirstStart(usr, localtimestamp::date);
END
$$;
REVOKE ALL ON FUNCTION LwFirstStart(int) FROM PUBLIC;

-- The payroll's first start, as before, with its month and closed year
-- from the day.
CREATE OR REPLACE FUNCTION ZpFirstStart(first_user int, today date) RETURNS void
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
                date_trunc('month', today)::date, 0)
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
            VALUES (2, 0, 'Общая', 'ZpGodEsnClose', (extract(year FROM today)::int - 1)::text);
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
REVOKE ALL ON FUNCTION ZpFirstStart(int, date) FROM PUBLIC;

CREATE OR REPLACE FUNCTION ZpFirstStart(first_user int) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM ZpFirstStart(first_user, localtimestamp::date);
END
$$;
REVOKE ALL ON FUNCTION ZpFirstStart(int) FROM PUBLIC;
