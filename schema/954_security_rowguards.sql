-- Every table whose rows name an employee, a calculation place or a branch
-- gets its row guard here, whichever file made it: a clerk of one branch
-- reads and writes no other branch's registries, tax cards, notes or
-- transfer lists, whatever SQL client he uses. The guard is chosen by the
-- columns the table has (a place first, then an employee, then a branch),
-- once every file before this one has made its tables; a table that keeps
-- a guard of its own (by its header, by its sheet) is left as it is.
--
-- A few tables carry such a column and stay unguarded, each for its
-- reason (LwRowGuardExempt; the schema's tests hold the reviewed list).

CREATE TABLE IF NOT EXISTS LwRowGuardExempt (
    TableName varchar(63) PRIMARY KEY,
    Reason varchar(255) NOT NULL
);
REVOKE ALL ON LwRowGuardExempt FROM PUBLIC;
GRANT SELECT ON LwRowGuardExempt TO lw_users;
INSERT INTO LwRowGuardExempt (TableName, Reason) VALUES
    ('usrlist', 'the users themselves: every login reads them when it connects, administrators write them'),
    ('zpempstamp', 'change counters of the calculation: read by clerks, written only by the server''s functions'),
    ('coulstrights', 'the branch rights themselves, which the guards read; written by their right''s holders')
ON CONFLICT (TableName) DO UPDATE SET Reason = EXCLUDED.Reason;

-- Accounting keeps its books per accounting workplace (a code of the
-- workplaces' group "СЧЕТА", which names no calculation place and no
-- branch) and reckons its balances over every branch: its operations,
-- documents and payment orders stay readable and writable by the
-- accounting clerks of all branches. Postings and stored balances that
-- name a branch are written only within the branches the login may see
-- (read by all, so that every balance stays whole).
INSERT INTO LwRowGuardExempt (TableName, Reason) VALUES
    ('buhhoper', 'accounting operations of an accounting workplace, which names no branch'),
    ('buhoperdoc', 'accounting documents of an accounting workplace, which names no branch'),
    ('buhorved', 'accounting statements of an accounting workplace, which names no branch'),
    ('plp', 'payment orders of an accounting workplace, which names no branch'),
    ('wrkplace', 'the accounting workplaces themselves, a book of every clerk')
ON CONFLICT (TableName) DO UPDATE SET Reason = EXCLUDED.Reason;

-- The guard a table gets by its columns: 'place', 'employee' or 'branch'
-- with the column, or none.
CREATE OR REPLACE FUNCTION LwRowGuardOf(tbl regclass, OUT kind text, OUT col text)
LANGUAGE sql STABLE AS $$
    SELECT g.kind, g.col
    FROM (VALUES (1, 'place', 'place'), (2, 'employee', 'empcode'), (3, 'employee', 'keyemp'),
                 (4, 'branch', 'reg'), (5, 'branch', 'coucode')) AS g(ord, kind, col)
    JOIN pg_attribute a ON a.attrelid = tbl AND a.attname = g.col AND a.attnum > 0 AND NOT a.attisdropped
                       AND a.atttypid IN ('int2'::regtype, 'int4'::regtype, 'int8'::regtype)
    -- A table's own key names itself, not an employee of the payroll.
    WHERE NOT EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conrelid = tbl AND k.contype = 'p'
                                                      AND k.conkey = ARRAY[a.attnum])
    ORDER BY g.ord LIMIT 1
$$;

-- Guards every table of the schema that names an employee, a place or a
-- branch and has no row security yet.
CREATE OR REPLACE FUNCTION LwGuardAllRows() RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    t record;
    g record;
BEGIN
    FOR t IN SELECT c.oid::regclass AS tbl, c.relname::text AS name
             FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
             WHERE n.nspname = 'public' AND c.relkind IN ('r', 'p') AND NOT c.relrowsecurity
               AND c.relname::text NOT IN (SELECT TableName FROM LwRowGuardExempt)
             ORDER BY c.relname LOOP
        SELECT * INTO g FROM LwRowGuardOf(t.tbl);
        IF g.kind = 'place' THEN
            PERFORM LwGuardByPlace(t.tbl, g.col);
        ELSIF g.kind = 'employee' THEN
            PERFORM LwGuardByEmployee(t.tbl, g.col);
        ELSIF g.kind = 'branch' THEN
            PERFORM LwGuardByCou(t.tbl, g.col);
        END IF;
    END LOOP;
END
$$;
REVOKE ALL ON FUNCTION LwGuardAllRows() FROM PUBLIC;

-- Postings and stored balances: every clerk reads them, a write stays
-- within the branches the login sees (each side's branch of a posting).
CREATE OR REPLACE FUNCTION LwGuardWritesByCou(tbl regclass, cols text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    cond text;
BEGIN
    SELECT string_agg(format('(COALESCE(%1$I, 0) = 0 OR %1$I = ANY ((SELECT LwVisibleCous(session_user))::int[]))', c),
                      ' AND ')
    INTO cond FROM unnest(cols) c;
    EXECUTE format('ALTER TABLE %s ENABLE ROW LEVEL SECURITY', tbl);
    EXECUTE format('DROP POLICY IF EXISTS lw_read ON %s', tbl);
    EXECUTE format('DROP POLICY IF EXISTS lw_place ON %s', tbl);
    EXECUTE format('CREATE POLICY lw_read ON %s FOR SELECT USING (true)', tbl);
    -- (Permissive policies add up: reading passes the first, every write
    -- must pass the second.)
    EXECUTE format('CREATE POLICY lw_place ON %s USING (%s)', tbl, LwGuardCondition('LwVisibleCous', cond));
END
$$;
REVOKE ALL ON FUNCTION LwGuardWritesByCou(regclass, text[]) FROM PUBLIC;

DO $$
BEGIN
    IF to_regclass('buhprov') IS NOT NULL THEN
        PERFORM LwGuardWritesByCou('buhprov', ARRAY['reg', 'debreg', 'crereg']);
    END IF;
    IF to_regclass('buhost') IS NOT NULL THEN
        PERFORM LwGuardWritesByCou('buhost', ARRAY['reg']);
    END IF;
END
$$;

SELECT LwGuardAllRows();
