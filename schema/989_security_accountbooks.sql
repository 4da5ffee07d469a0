-- The books of accounting on the server. The windows let only a user of
-- the head RUZ ("Город" 20, "УВО" 100) with the right "План счетов" change
-- the chart of accounts, change stored balances only with "Изменение
-- остатков по счетам", and refuse a posting dated in a budget's closed
-- period; the tables were every clerk's, and the guard of balances and
-- postings let rows of RUZ 0 or none through, which count in every head
-- user's balances. Now the server holds the same:
--
--  * the chart (buhplan) and the accounts of the budget-use analysis
--    (BuhSetAnIspBud, BuhSetCbcAcc) are written by administrators and by
--    users of a head RUZ whose "План счетов" holds the action (adding,
--    changing or deleting; a restructuring changes and deletes);
--  * stored balances (buhost) are written with "Изменение остатков по
--    счетам", or by a restructuring of the chart, which carries them along;
--  * balances and postings are written only within the branches the writer
--    sees, and by no one but an administrator with RUZ 0 or none;
--  * a posting is neither written into nor changed or taken out of a
--    budget's closed period (BuhSrcFin.DateClose, which the budgets' book
--    sets); a restructuring of the chart renames its accounts there too.
--
-- Every other table a clerk writes has a row guard, a guard of its writes
-- or its reason below (LwRowGuardExempt); the schema's tests hold that.

-- A right of the group "Бухгалтерские проводки" holds the action; a right
-- the catalogue does not declare allows, as the programs read it.
CREATE OR REPLACE FUNCTION LwBuhHasAction(login text, rname text, action text) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT NOT EXISTS (SELECT 1 FROM DefRights d
                       WHERE d.Path = ('Бухгалтерские проводки' COLLATE ci) AND d.Name = (rname COLLATE ci)
                         AND COALESCE(d.IsGrp, 0) = 0)
        OR LwLoginHasAction(login, 'Бухгалтерские проводки', rname, action)
$$;
GRANT EXECUTE ON FUNCTION LwBuhHasAction(text, text, text) TO PUBLIC;

-- The login keeps the chart: an administrator, or a user of a head RUZ
-- whose right on the chart holds one of the actions.
CREATE OR REPLACE FUNCTION LwBuhChartWriter(login text, actions text[]) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT LwIsAdmin(login)
        OR (LwLoginUsrCode(login) IS NOT NULL AND LwCurCou(login) IN (20, 100)
            AND EXISTS (SELECT 1 FROM unnest(actions) a WHERE LwBuhHasAction(login, 'План счетов', a)))
$$;
GRANT EXECUTE ON FUNCTION LwBuhChartWriter(text, text[]) TO PUBLIC;

-- The actions of the chart a statement needs.
CREATE OR REPLACE FUNCTION LwBuhChartActions(op text) RETURNS text[]
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE op WHEN 'INSERT' THEN ARRAY['Добавление']
                   WHEN 'UPDATE' THEN ARRAY['Изменение', 'Реорганизация']
                   ELSE ARRAY['Удаление', 'Реорганизация'] END
$$;
GRANT EXECUTE ON FUNCTION LwBuhChartActions(text) TO PUBLIC;

-- The chart and the analysis settings.
CREATE OR REPLACE FUNCTION LwBuhChartWriteGuard() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT LwWritesFreely(TG_RELID) AND NOT LwBuhChartWriter(session_user, LwBuhChartActions(TG_OP)) THEN
        PERFORM LwRefuseWrite(TG_OP, TG_ARGV[0]);
    END IF;
    RETURN NULL;
END
$$;

-- Stored balances: their right, or the chart's restructuring.
CREATE OR REPLACE FUNCTION LwBuhBalanceWriteGuard() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT LwWritesFreely(TG_RELID)
       AND NOT (LwLoginUsrCode(session_user) IS NOT NULL
                AND LwLoginHasAction(session_user, 'Бухгалтерские проводки', 'Изменение остатков по счетам',
                                     'Изменение'))
       AND NOT LwBuhChartWriter(session_user, ARRAY['Реорганизация']) THEN
        PERFORM LwRefuseWrite(TG_OP, 'остатков по счетам');
    END IF;
    RETURN NULL;
END
$$;

DO $$
DECLARE
    t record;
BEGIN
    FOR t IN SELECT * FROM (VALUES ('buhplan', 'LwBuhChartWriteGuard', 'плана счетов'),
                                   ('buhsetanispbud', 'LwBuhChartWriteGuard', 'настройки счетов анализа'),
                                   ('buhsetcbcacc', 'LwBuhChartWriteGuard', 'настройки счетов анализа'),
                                   ('buhost', 'LwBuhBalanceWriteGuard', 'остатков по счетам')) AS v(tbl, fn, what)
             WHERE to_regclass(v.tbl) IS NOT NULL LOOP
        EXECUTE format('DROP TRIGGER IF EXISTS lw_book_writes ON %s', t.tbl);
        EXECUTE format('CREATE TRIGGER lw_book_writes BEFORE INSERT OR UPDATE OR DELETE OR TRUNCATE ON %s'
                       ' FOR EACH STATEMENT EXECUTE FUNCTION %s(%L)', t.tbl, t.fn, t.what);
    END LOOP;
END
$$;

-- Balances and postings of no branch are the administrators' alone: a
-- restrictive guard of every write, beside the guard of the branches seen.
CREATE OR REPLACE FUNCTION LwGuardBranchWrites(tbl regclass, cols text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    cond text;
BEGIN
    SELECT '(SELECT LwIsAdmin(session_user)) OR ('
           || string_agg(format('COALESCE(%I, 0) <> 0', c), ' AND ') || ')'
    INTO cond FROM unnest(cols) c;
    EXECUTE format('DROP POLICY IF EXISTS lw_branch_insert ON %s', tbl);
    EXECUTE format('DROP POLICY IF EXISTS lw_branch_update ON %s', tbl);
    EXECUTE format('DROP POLICY IF EXISTS lw_branch_delete ON %s', tbl);
    EXECUTE format('CREATE POLICY lw_branch_insert ON %s AS RESTRICTIVE FOR INSERT WITH CHECK (%s)', tbl, cond);
    EXECUTE format('CREATE POLICY lw_branch_update ON %s AS RESTRICTIVE FOR UPDATE USING (%s) WITH CHECK (%s)',
                   tbl, cond, cond);
    EXECUTE format('CREATE POLICY lw_branch_delete ON %s AS RESTRICTIVE FOR DELETE USING (%s)', tbl, cond);
END
$$;
REVOKE ALL ON FUNCTION LwGuardBranchWrites(regclass, text[]) FROM PUBLIC;

-- The branches seen, now without the rows of no branch.
CREATE OR REPLACE FUNCTION LwGuardWritesByCou(tbl regclass, cols text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    cond text;
BEGIN
    SELECT string_agg(format('%1$I = ANY ((SELECT LwVisibleCous(session_user))::int[])', c), ' AND ')
    INTO cond FROM unnest(cols) c;
    EXECUTE format('ALTER TABLE %s ENABLE ROW LEVEL SECURITY', tbl);
    EXECUTE format('DROP POLICY IF EXISTS lw_read ON %s', tbl);
    EXECUTE format('DROP POLICY IF EXISTS lw_place ON %s', tbl);
    EXECUTE format('CREATE POLICY lw_read ON %s FOR SELECT USING (true)', tbl);
    EXECUTE format('CREATE POLICY lw_place ON %s USING (%s)', tbl, LwGuardCondition('LwVisibleCous', cond));
    PERFORM LwGuardBranchWrites(tbl, cols);
END
$$;
REVOKE ALL ON FUNCTION LwGuardWritesByCou(regclass, text[]) FROM PUBLIC;

SELECT LwGuardWritesByCou('buhprov', ARRAY['reg', 'debreg', 'crereg']);
SELECT LwGuardWritesByCou('buhost', ARRAY['reg']);

-- The date a budget's period is closed to (the latest of all budgets for a
-- posting of none), read past the writer's sight.
CREATE OR REPLACE FUNCTION LwBudgetClosedTo(budget int) RETURNS date
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    -- every user may call: the closing dates of the budgets, which every clerk reads in their book.
    SELECT max(b.DateClose)::date FROM public.BuhSrcFin b WHERE COALESCE(budget, 0) = 0 OR b.Id = budget
$$;
REVOKE ALL ON FUNCTION LwBudgetClosedTo(int) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION LwBudgetClosedTo(int) TO lw_users;

-- Refuses a posting's date in its budget's closed period.
CREATE OR REPLACE FUNCTION LwPostingPeriodCheck(budget int, registered timestamp) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    closed date := LwBudgetClosedTo(budget);
BEGIN
    IF registered IS NOT NULL AND closed IS NOT NULL AND registered::date <= closed THEN
        RAISE EXCEPTION 'Дата регистрации проводки % в закрытом периоде бюджета (закрыт по %)',
            to_char(registered, 'DD.MM.YYYY'), to_char(closed, 'DD.MM.YYYY')
            USING ERRCODE = 'insufficient_privilege';
    END IF;
END
$$;

CREATE OR REPLACE FUNCTION LwPostingPeriodGuard() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF LwWritesFreely(TG_RELID) THEN
        NULL;
    ELSIF TG_OP = 'INSERT' THEN
        PERFORM LwPostingPeriodCheck(NEW.BudCode, NEW.DateReg);
    ELSIF TG_OP = 'DELETE' THEN
        PERFORM LwPostingPeriodCheck(OLD.BudCode, OLD.DateReg);
    ELSIF LwChangedColumns(to_jsonb(OLD), to_jsonb(NEW)) <@ ARRAY['deb', 'cre']
          AND LwBuhChartWriter(session_user, ARRAY['Реорганизация']) THEN
        -- A restructuring of the chart renames the accounts of every posting,
        -- closed or not; it moves no sum and no date.
        NULL;
    ELSE
        PERFORM LwPostingPeriodCheck(OLD.BudCode, OLD.DateReg);
        PERFORM LwPostingPeriodCheck(NEW.BudCode, NEW.DateReg);
    END IF;
    RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
END
$$;
DROP TRIGGER IF EXISTS lw_posting_period ON BUHPROV;
CREATE TRIGGER lw_posting_period BEFORE INSERT OR UPDATE OR DELETE ON BUHPROV
    FOR EACH ROW EXECUTE FUNCTION LwPostingPeriodGuard();


-- The tables every clerk writes that name no branch, each for its reason:
-- books and settings shared by all branches, and what the programs log.
INSERT INTO LwRowGuardExempt (TableName, Reason) VALUES
    ('bill', 'invoices of the transfer lists, reached through the lists'' links; name no branch'),
    ('buhcosgu', 'the КОСГУ book, shared by every branch'),
    ('buhcosgubyplan', 'the КОСГУ settings of the chart''s accounts, shared by every branch'),
    ('buhdoper', 'the lines of the operation templates, a book of every accounting clerk'),
    ('buhoperref', 'the accounts of the cash books'' operations, a book of every accounting clerk'),
    ('buhplancfg', 'the kinds of the charts of accounts, read by every branch'),
    ('buhprvinvalid', 'forbidden pairs of accounts, a book of every accounting clerk'),
    ('buhprvrule', 'the posting rules, a book of every accounting clerk'),
    ('buhsrcfin', 'the budgets and their closing dates, a book of every clerk'),
    ('buhzho', 'the journals of operations, a book of every accounting clerk'),
    ('cbcref', 'the budget classification codes, a book of every clerk'),
    ('firm', 'the firms and stations, a book of every clerk'),
    ('flat', 'the individuals, a book of every clerk (a card links one only while the clerk may)'),
    ('incdocset', 'the ticks of a clerk''s certificate set, by certificate he reaches'),
    ('incpay', 'social payments and tax transfers, a book of the income program'),
    ('inctypelst', 'the income kinds'' lines, a book of every clerk'),
    ('inctypes', 'the income and document kinds, a book of every clerk'),
    ('kasscbcoper', 'the cash books'' links of КБК and templates, a book of every accounting clerk'),
    ('listpay', 'the lines of invoices, reached through the transfer lists'' links'),
    ('lwbank', 'the banks, a book of every clerk'),
    ('lweventlog', 'the programs'' log of events, written by every program'),
    ('lwinifile', 'the feature modules'' settings lists, shared by every workstation'),
    ('lwkladr', 'the address classifier, a book of every clerk'),
    ('lwkladrhome', 'the address classifier''s houses, a book of every clerk'),
    ('lwlogsql', 'the log of statements, written by every program'),
    ('lwprogramlog', 'the log of the programs'' starts, written by every program'),
    ('lwshortnames', 'the address classifier''s short names, a book of every clerk'),
    ('lwsqlinifile', 'the workstations'' settings, each workstation''s own rows'),
    ('lwtableslink', 'the record of the books'' consolidations, written by whoever consolidates'),
    ('nomenclature', 'the goods book, shared by every branch'),
    ('refcountry', 'the countries, a book of every clerk'),
    ('reference', 'the small books, shared by every branch'),
    ('reffirmrws', 'the links of firms and stations, a book of every clerk'),
    ('refrway', 'the railways, a book of every clerk'),
    ('refrwdep', 'the railway departments, a book of every clerk'),
    ('refrws', 'the stations, a book of every clerk'),
    ('refwithc', 'the coded books, shared by every branch'),
    ('subdivision', 'the subdivisions, a book of every clerk'),
    ('tax', 'the taxes of the goods book, shared by every branch'),
    ('tbltotbl', 'the links between rows of two books, written with the books'),
    ('tempcbccng', 'the work table of a КВК replacement in stored balances'),
    ('xlreportflt', 'a part of an Excel report definition, written with its right (its trigger)'),
    ('xlreporthdr', 'Excel report definitions, written with their right (its trigger)'),
    ('xlreportpar', 'a part of an Excel report definition, written with its right (its trigger)'),
    ('xlreportpoint', 'a part of an Excel report definition, written with its right (its trigger)'),
    ('xlreportqry', 'a part of an Excel report definition, written with its right (its trigger)'),
    ('zpalim', 'the comments of alimony lists, a book of every clerk'),
    ('zpbank', 'the banks of the payroll, a book of every clerk'),
    ('zpbolset', 'the sick-leave codes'' calendars, settings of every clerk''s calculation'),
    ('zpcalcs', 'the kinds of payroll run, a book of every clerk'),
    ('zpdefprz', 'the characteristics'' definitions, a book of every clerk'),
    ('zpdocstemplatehdr', 'the order templates, a book of every clerk'),
    ('zpdocstemplatelst', 'the lines of the order templates, a book of every clerk'),
    ('zphclnd', 'the calendars, a book of every clerk'),
    ('zpholiday', 'the holidays, a book of every clerk'),
    ('zphsvod', 'the summary sheets, a book of every clerk'),
    ('zpinptempl', 'the quick-input templates of tasks, a book of every clerk'),
    ('zpitlst', 'the lines of the input templates, a book of every clerk'),
    ('zplclnd', 'the calendars'' days, a book of every clerk'),
    ('zplpu', 'the medical institutions, a book of every clerk'),
    ('zplpudoctorfio', 'the doctors of the medical institutions, a book of every clerk'),
    ('zplsvod', 'the columns of the summary sheets, a book of every clerk'),
    ('zpotpset', 'the vacation and sick-leave pay settings of every clerk''s calculation'),
    ('zppac', 'the batches of tasks, a book of every clerk'),
    ('zprpt', 'the report settings rows, shared by every branch'),
    ('zpshz', 'the expense items, a book of every clerk'),
    ('zpstatrep1', 'the groups of the statistical report, kept by the users')
ON CONFLICT (TableName) DO UPDATE SET Reason = EXCLUDED.Reason;
