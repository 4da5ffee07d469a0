-- A posting's closed period is checked before its writer is asked whether
-- he writes any period freely: asking that costs some eight times the
-- check of the dates, and a document writes and removes its postings by
-- the thousand. What is refused, and with which message, stays as it was.

-- Whether a posting's registration date lies in its budget's closed period
-- (the latest closing of all budgets for a posting of none).
CREATE OR REPLACE FUNCTION LwPostingPeriodClosed(budget int, registered timestamp) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT COALESCE(registered::date <= LwBudgetClosedTo(budget), false)
$$;

CREATE OR REPLACE FUNCTION LwPostingPeriodCheck(budget int, registered timestamp) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    IF LwPostingPeriodClosed(budget, registered) THEN
        RAISE EXCEPTION 'Дата регистрации проводки % в закрытом периоде бюджета (закрыт по %)',
            to_char(registered, 'DD.MM.YYYY'), to_char(LwBudgetClosedTo(budget), 'DD.MM.YYYY')
            USING ERRCODE = 'insufficient_privilege';
    END IF;
END
$$;

CREATE OR REPLACE FUNCTION LwPostingPeriodGuard() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        IF LwPostingPeriodClosed(NEW.BudCode, NEW.DateReg) AND NOT LwWritesFreely(TG_RELID) THEN
            PERFORM LwPostingPeriodCheck(NEW.BudCode, NEW.DateReg);
        END IF;
    ELSIF TG_OP = 'DELETE' THEN
        IF LwPostingPeriodClosed(OLD.BudCode, OLD.DateReg) AND NOT LwWritesFreely(TG_RELID) THEN
            PERFORM LwPostingPeriodCheck(OLD.BudCode, OLD.DateReg);
        END IF;
    ELSIF (LwPostingPeriodClosed(OLD.BudCode, OLD.DateReg) OR LwPostingPeriodClosed(NEW.BudCode, NEW.DateReg))
          AND NOT LwWritesFreely(TG_RELID)
          AND NOT (LwChangedColumns(to_jsonb(OLD), to_jsonb(NEW)) <@ ARRAY['deb', 'cre']
                   AND LwBuhChartWriter(session_user, ARRAY['Реорганизация'])) THEN
        -- A restructuring of the chart renames the accounts of every posting,
        -- closed or not; it moves no sum and no date.
        PERFORM LwPostingPeriodCheck(OLD.BudCode, OLD.DateReg);
        PERFORM LwPostingPeriodCheck(NEW.BudCode, NEW.DateReg);
    END IF;
    RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
END
$$;

-- A removal is checked once a statement, over the postings it removed, each
-- budget's closing read once: the first removed in a closed period, in the
-- order of removal, is refused with the message its own row's check gives.
-- (An insertion stays checked row by row: a row refused for its period is
-- refused before the branch's guard sees it.)
CREATE OR REPLACE FUNCTION LwPostingPeriodRemovedGuard() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
    first record;
BEGIN
    WITH removed AS MATERIALIZED (SELECT BudCode, DateReg, row_number() OVER () n FROM lw_removed),
         closing AS MATERIALIZED (SELECT b.BudCode, LwBudgetClosedTo(b.BudCode) closed
                                  FROM (SELECT DISTINCT BudCode FROM removed) b)
    SELECT r.BudCode, r.DateReg INTO first
    FROM removed r JOIN closing c ON c.BudCode IS NOT DISTINCT FROM r.BudCode
    WHERE r.DateReg::date <= c.closed
    ORDER BY r.n LIMIT 1;
    IF FOUND AND NOT LwWritesFreely(TG_RELID) THEN
        PERFORM LwPostingPeriodCheck(first.BudCode, first.DateReg);
    END IF;
    RETURN NULL;
END
$$;

DROP TRIGGER IF EXISTS lw_posting_period ON BUHPROV;
CREATE TRIGGER lw_posting_period BEFORE INSERT OR UPDATE ON BUHPROV
    FOR EACH ROW EXECUTE FUNCTION LwPostingPeriodGuard();
DROP TRIGGER IF EXISTS lw_posting_period_removed ON BUHPROV;
CREATE TRIGGER lw_posting_period_removed AFTER DELETE ON BUHPROV REFERENCING OLD TABLE AS lw_removed
    FOR EACH STATEMENT EXECUTE FUNCTION LwPostingPeriodRemovedGuard();
