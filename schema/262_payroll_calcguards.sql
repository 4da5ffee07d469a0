-- A calculation reads an employee's card and tasks in blocks, computes, and
-- writes the results with the calculation mark later. A change of the card
-- or of the tasks committed between the read and the write would leave the
-- employee marked as calculated with results of the old data. Every such
-- change counts one more in the employee's stamp, in the changing
-- transaction; the run reads the stamps before the inputs and, when it
-- writes the employee, locks the stamp and compares (zpCalcEmpHold). The
-- stamp row is the per-employee lock that the run's write and every writer
-- of the run's inputs take: the later of the two waits for the earlier to
-- end, so either the run wrote before the change (and the change's writer
-- then removes what it must) or the run sees the change and writes nothing.
CREATE TABLE IF NOT EXISTS ZpEmpStamp (
    EmpCode int PRIMARY KEY,
    Stamp bigint NOT NULL
);

-- Counts a change of the employees' inputs, locking their stamps in
-- ascending order (two writers of overlapping employees never deadlock).
CREATE OR REPLACE FUNCTION zpEmpStampBump(emps int[]) RETURNS void
LANGUAGE sql SECURITY DEFINER AS $$
    INSERT INTO ZpEmpStamp (EmpCode, Stamp)
        SELECT DISTINCT e, 1 FROM unnest(emps) AS e WHERE e IS NOT NULL ORDER BY 1
        ON CONFLICT (EmpCode) DO UPDATE SET Stamp = ZpEmpStamp.Stamp + 1;
$$;

-- The run's write of an employee: waits for a writer of its inputs that has
-- not ended, then refuses (SQLSTATE LW262) when the stamp is no longer the
-- one the run read before the inputs. The stamp stays locked until the
-- run's transaction ends.
CREATE OR REPLACE FUNCTION zpCalcEmpHold(emp int, readStamp bigint) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER AS $$
DECLARE
    now_stamp bigint;
BEGIN
    INSERT INTO ZpEmpStamp (EmpCode, Stamp) VALUES (emp, 0)
        ON CONFLICT (EmpCode) DO UPDATE SET Stamp = ZpEmpStamp.Stamp
        RETURNING Stamp INTO now_stamp;
    IF now_stamp <> readStamp THEN
        RAISE EXCEPTION 'Данные работника % изменены во время расчета', emp USING ERRCODE = 'LW262';
    END IF;
END;
$$;

-- The run's own write of an employee (its virtual tasks) is no change of
-- what it read: the run marks its transaction with lw.calcwrite.
CREATE OR REPLACE FUNCTION ZpEmpStampNewRows() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER AS $$
BEGIN
    IF current_setting('lw.calcwrite', true) = '1' THEN
        RETURN NULL;
    END IF;
    PERFORM zpEmpStampBump(ARRAY(SELECT DISTINCT EmpCode FROM new_rows));
    RETURN NULL;
END;
$$;
CREATE OR REPLACE FUNCTION ZpEmpStampOldRows() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER AS $$
BEGIN
    IF current_setting('lw.calcwrite', true) = '1' THEN
        RETURN NULL;
    END IF;
    PERFORM zpEmpStampBump(ARRAY(SELECT DISTINCT EmpCode FROM old_rows));
    RETURN NULL;
END;
$$;
CREATE OR REPLACE FUNCTION ZpEmpStampBothRows() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER AS $$
BEGIN
    IF current_setting('lw.calcwrite', true) = '1' THEN
        RETURN NULL;
    END IF;
    PERFORM zpEmpStampBump(ARRAY(SELECT EmpCode FROM new_rows UNION SELECT EmpCode FROM old_rows));
    RETURN NULL;
END;
$$;
CREATE OR REPLACE FUNCTION ZpEmpStampCards() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER AS $$
BEGIN
    IF current_setting('lw.calcwrite', true) = '1' THEN
        RETURN NULL;
    END IF;
    PERFORM zpEmpStampBump(ARRAY(SELECT KeyEmp FROM new_rows UNION SELECT KeyEmp FROM old_rows));
    RETURN NULL;
END;
$$;

DROP TRIGGER IF EXISTS ZpZdn_StampIns ON ZpZdn;
CREATE TRIGGER ZpZdn_StampIns AFTER INSERT ON ZpZdn REFERENCING NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION ZpEmpStampNewRows();
DROP TRIGGER IF EXISTS ZpZdn_StampUpd ON ZpZdn;
CREATE TRIGGER ZpZdn_StampUpd AFTER UPDATE ON ZpZdn REFERENCING NEW TABLE AS new_rows OLD TABLE AS old_rows
    FOR EACH STATEMENT EXECUTE FUNCTION ZpEmpStampBothRows();
DROP TRIGGER IF EXISTS ZpZdn_StampDel ON ZpZdn;
CREATE TRIGGER ZpZdn_StampDel AFTER DELETE ON ZpZdn REFERENCING OLD TABLE AS old_rows
    FOR EACH STATEMENT EXECUTE FUNCTION ZpEmpStampOldRows();
DROP TRIGGER IF EXISTS ZpEmp_StampUpd ON ZpEmp;
CREATE TRIGGER ZpEmp_StampUpd AFTER UPDATE ON ZpEmp REFERENCING NEW TABLE AS new_rows OLD TABLE AS old_rows
    FOR EACH STATEMENT EXECUTE FUNCTION ZpEmpStampCards();

GRANT SELECT ON ZpEmpStamp TO lw_users;
GRANT EXECUTE ON FUNCTION zpEmpStampBump(int[]), zpCalcEmpHold(int, bigint) TO lw_users;
