-- The lines of a guarded header are guarded through it: a pension-fund
-- record's months and periods, a tax card's retax rows and disability
-- certificates, a 6-NDFL record's lines and persons, a task's values, an
-- accounting document's lines, an alimony header's lines and a transfer
-- list's links name no place, employee or branch of their own, only their
-- header's key, so the guard chosen by columns gave them none. A line is
-- seen and written exactly where its header is (EXISTS over the header's
-- key, which the header's own guard filters), and a login that is no user
-- of the suite sees none.
--
-- A line finds its header by its foreign key, or, where the schema keeps
-- no such key (the lines are written before a header may be checked, or
-- the key came later), by LwRowGuardParent. LwGuardAllRows guards the
-- lines after the tables of its columns, so a later file that makes a line
-- table calls it as before.

CREATE TABLE IF NOT EXISTS LwRowGuardParent (
    TableName varchar(63) PRIMARY KEY,
    ColumnName varchar(63) NOT NULL,
    ParentTable varchar(63) NOT NULL,
    ParentColumn varchar(63) NOT NULL
);
REVOKE ALL ON LwRowGuardParent FROM PUBLIC;
GRANT SELECT ON LwRowGuardParent TO lw_users;
INSERT INTO LwRowGuardParent (TableName, ColumnName, ParentTable, ParentColumn) VALUES
    ('incndfl6lst', 'hdrcode', 'incndfl6', 'id'),
    ('zpclcvals', 'zdcode', 'zpzdn', 'keyzdn'),
    ('zpbuhlst', 'hdrcode', 'zpbuhhdr', 'id'),
    ('zpvedomlink', 'hdrcode', 'zpvedomhdr', 'id')
ON CONFLICT (TableName) DO UPDATE SET ColumnName = EXCLUDED.ColumnName, ParentTable = EXCLUDED.ParentTable,
                                      ParentColumn = EXCLUDED.ParentColumn;

-- Headers are found by their key, the lines of one header by theirs.
CREATE INDEX IF NOT EXISTS ZpDenAttLst_Hdr ON ZpDenAttLst (HdrCode);
CREATE INDEX IF NOT EXISTS ZpDenAttDolg_Hdr ON ZpDenAttDolg (HdrCode);

-- The row guard of a line: its header is one the login sees. A line that
-- names no header is every user's (none does: the key columns are NOT
-- NULL but for the task values of a task-less run).
CREATE OR REPLACE FUNCTION LwGuardByParent(tbl regclass, col text, parent regclass, parentCol text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM LwSetGuard(tbl, LwGuardCondition('LwVisiblePlaces',
        format('%1$I IS NULL OR EXISTS (SELECT 1 FROM %2$s lw_h WHERE lw_h.%3$I = %4$s.%1$I)',
               col, parent, parentCol, tbl)));
END
$$;
REVOKE ALL ON FUNCTION LwGuardByParent(regclass, text, regclass, text) FROM PUBLIC;

-- The header of each unguarded table that has one: its single-column
-- foreign key to a guarded table, else its row of LwRowGuardParent.
CREATE OR REPLACE FUNCTION LwRowGuardParents()
RETURNS TABLE (tbl regclass, col text, parent regclass, parentCol text)
LANGUAGE sql STABLE AS $$
    SELECT k.conrelid::regclass, a.attname::text, k.confrelid::regclass, pa.attname::text
    FROM pg_constraint k
    JOIN pg_class c ON c.oid = k.conrelid
    JOIN pg_class p ON p.oid = k.confrelid
    JOIN pg_attribute a ON a.attrelid = k.conrelid AND a.attnum = k.conkey[1]
    JOIN pg_attribute pa ON pa.attrelid = k.confrelid AND pa.attnum = k.confkey[1]
    WHERE k.contype = 'f' AND cardinality(k.conkey) = 1 AND p.relrowsecurity
      AND c.relnamespace = 'public'::regnamespace
    UNION
    SELECT to_regclass(g.TableName), g.ColumnName::text, to_regclass(g.ParentTable), g.ParentColumn::text
    FROM LwRowGuardParent g
    WHERE to_regclass(g.TableName) IS NOT NULL AND to_regclass(g.ParentTable) IS NOT NULL
$$;

-- Guards the lines whose header is guarded, header before lines (a line
-- of a line waits for its own header's guard).
CREATE OR REPLACE FUNCTION LwGuardChildRows() RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    l record;
    guarded int;
BEGIN
    LOOP
        guarded := 0;
        FOR l IN SELECT g.* FROM LwRowGuardParents() g
                 JOIN pg_class c ON c.oid = g.tbl
                 JOIN pg_class p ON p.oid = g.parent
                 WHERE NOT c.relrowsecurity AND p.relrowsecurity
                   AND c.relname::text NOT IN (SELECT TableName FROM LwRowGuardExempt)
                 ORDER BY c.relname LOOP
            PERFORM LwGuardByParent(l.tbl, l.col, l.parent, l.parentCol);
            guarded := guarded + 1;
        END LOOP;
        EXIT WHEN guarded = 0;
    END LOOP;
END
$$;
REVOKE ALL ON FUNCTION LwGuardChildRows() FROM PUBLIC;

-- Tables guarded by their columns (the routine of before, under a name of
-- its own), then the lines of guarded headers.
ALTER FUNCTION LwGuardAllRows() RENAME TO LwGuardRowsByColumns;
CREATE OR REPLACE FUNCTION LwGuardAllRows() RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM LwGuardRowsByColumns();
    PERFORM LwGuardChildRows();
END
$$;
REVOKE ALL ON FUNCTION LwGuardAllRows() FROM PUBLIC;

SELECT LwGuardAllRows();
