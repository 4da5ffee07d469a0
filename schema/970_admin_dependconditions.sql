-- The condition of a reference dependency (LwDepend.DstWhere) is data, not
-- a statement. It was pasted as written into statements that ran as the
-- schema's owner (the code replacement) and into the referring tables'
-- guard, so whoever could write LwDepend could run any statement with
-- those rights. Now a condition is a conjunction of comparisons of a
-- column of the dependent table with constant values:
--
--     kind = 1 AND type <> 'Город' AND code IN (1, 2) AND del IS NULL
--
-- (operators = <> != < <= > >=, [NOT] IN (...), IS [NOT] NULL, joined by
-- AND). The server parses it into terms, refuses anything else when the
-- row is written (and names that are no plain names of tables and
-- columns), and builds the statement from the terms with the column
-- found in the catalogue and every value quoted. The replacement of codes
-- works only on the schema's own tables.

-- A value of a condition as an SQL literal: a number ('n') as written, a
-- quoted text ('s') read and quoted again.
CREATE OR REPLACE FUNCTION LwDependLiteral(kind text, token text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE kind WHEN 'n' THEN token
                     ELSE quote_literal(replace(substr(token, 2, length(token) - 2), '''''', '''')) END
$$;

-- The terms of a condition: column as written, operator, values as SQL
-- literals (numbers as they are, text quoted). Raises on anything else.
CREATE OR REPLACE FUNCTION LwDependTerms(cond text)
RETURNS TABLE (col text, op text, vals text[])
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    -- The column of LwDepend compares without case, and such text takes no
    -- regular expression: the parse reads the characters as they are, with
    -- the letters of every alphabet.
    rest text COLLATE "und-x-icu" := COALESCE(cond, '') COLLATE "und-x-icu";
    toks text[] COLLATE "C" := '{}';
    kinds text[] COLLATE "C" := '{}';
    m text[] COLLATE "C";
    n int;
    i int := 1;
    term_col text COLLATE "C";
    term_op text COLLATE "C";
    term_vals text[] COLLATE "C";
    negated boolean;
    refusal constant text := 'Условие зависимости "%s" не принимается: допустимы только сравнения колонки с '
                             'числом или строкой (=, <>, <, <=, >, >=, IN (...), IS NULL, IS NOT NULL), '
                             'соединенные через AND';
BEGIN
    LOOP
        rest := ltrim(rest, E' \t\r\n');
        EXIT WHEN rest = '';
        m := regexp_match(rest, '^([[:alpha:]_][[:alnum:]_]*)');
        IF m IS NOT NULL THEN
            kinds := kinds || 'i'::text;
        ELSE
            m := regexp_match(rest, '^([+-]?[0-9]+(\.[0-9]+)?)');
            IF m IS NOT NULL THEN
                kinds := kinds || 'n'::text;
            ELSE
                m := regexp_match(rest, '^(''([^'']|'''')*'')');
                IF m IS NOT NULL THEN
                    kinds := kinds || 's'::text;
                ELSE
                    m := regexp_match(rest, '^(<>|!=|<=|>=|=|<|>|\(|\)|,)');
                    IF m IS NULL THEN
                        RAISE EXCEPTION USING MESSAGE = format(refusal, cond), ERRCODE = 'syntax_error';
                    END IF;
                    kinds := kinds || 'p'::text;
                END IF;
            END IF;
        END IF;
        toks := toks || m[1];
        rest := substr(rest, length(m[1]) + 1);
    END LOOP;
    n := COALESCE(array_length(toks, 1), 0);
    IF n = 0 THEN
        RETURN;
    END IF;
    LOOP
        IF i > n OR kinds[i] <> 'i' OR upper(toks[i]) IN ('AND', 'OR', 'NOT', 'IN', 'IS', 'NULL') THEN
            RAISE EXCEPTION USING MESSAGE = format(refusal, cond), ERRCODE = 'syntax_error';
        END IF;
        term_col := toks[i];
        term_vals := NULL;
        i := i + 1;
        IF i <= n AND kinds[i] = 'p' AND toks[i] IN ('=', '<>', '!=', '<', '<=', '>', '>=') THEN
            term_op := CASE toks[i] WHEN '!=' THEN '<>' ELSE toks[i] END;
            i := i + 1;
            IF i > n OR kinds[i] NOT IN ('n', 's') THEN
                RAISE EXCEPTION USING MESSAGE = format(refusal, cond), ERRCODE = 'syntax_error';
            END IF;
            term_vals := ARRAY[LwDependLiteral(kinds[i], toks[i])];
            i := i + 1;
        ELSIF i <= n AND upper(toks[i]) = 'IS' THEN
            negated := i + 1 <= n AND upper(toks[i + 1]) = 'NOT';
            i := i + CASE WHEN negated THEN 2 ELSE 1 END;
            IF i > n OR upper(toks[i]) <> 'NULL' THEN
                RAISE EXCEPTION USING MESSAGE = format(refusal, cond), ERRCODE = 'syntax_error';
            END IF;
            term_op := CASE WHEN negated THEN 'IS NOT NULL' ELSE 'IS NULL' END;
            i := i + 1;
        ELSIF i <= n AND upper(toks[i]) IN ('IN', 'NOT') THEN
            negated := upper(toks[i]) = 'NOT';
            i := i + CASE WHEN negated THEN 1 ELSE 0 END;
            IF i + 1 > n OR upper(toks[i]) <> 'IN' OR toks[i + 1] <> '(' THEN
                RAISE EXCEPTION USING MESSAGE = format(refusal, cond), ERRCODE = 'syntax_error';
            END IF;
            term_op := CASE WHEN negated THEN 'NOT IN' ELSE 'IN' END;
            term_vals := '{}';
            i := i + 2;
            LOOP
                IF i > n OR kinds[i] NOT IN ('n', 's') THEN
                    RAISE EXCEPTION USING MESSAGE = format(refusal, cond), ERRCODE = 'syntax_error';
                END IF;
                term_vals := term_vals || LwDependLiteral(kinds[i], toks[i]);
                i := i + 1;
                EXIT WHEN i <= n AND toks[i] = ')';
                IF i > n OR toks[i] <> ',' THEN
                    RAISE EXCEPTION USING MESSAGE = format(refusal, cond), ERRCODE = 'syntax_error';
                END IF;
                i := i + 1;
            END LOOP;
            i := i + 1;
        ELSE
            RAISE EXCEPTION USING MESSAGE = format(refusal, cond), ERRCODE = 'syntax_error';
        END IF;
        col := term_col;
        op := term_op;
        vals := term_vals;
        RETURN NEXT;
        EXIT WHEN i > n;
        IF upper(toks[i]) <> 'AND' THEN
            RAISE EXCEPTION USING MESSAGE = format(refusal, cond), ERRCODE = 'syntax_error';
        END IF;
        i := i + 1;
    END LOOP;
END
$$;

-- The condition as SQL over the table tbl: each term's column is the
-- table's own column of that name (quoted as the catalogue has it), the
-- operator one of the list, the values literals. Empty for no condition.
-- A column the table lacks is refused.
CREATE OR REPLACE FUNCTION LwDependWhereSql(tbl regclass, cond text) RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
    t record;
    colname text;
    parts text[] := '{}';
BEGIN
    FOR t IN SELECT * FROM LwDependTerms(cond) LOOP
        SELECT a.attname INTO colname FROM pg_attribute a
        WHERE a.attrelid = tbl AND a.attname = (lower(t.col) COLLATE "C") AND a.attnum > 0 AND NOT a.attisdropped;
        IF colname IS NULL THEN
            RAISE EXCEPTION 'В таблице % нет колонки % из условия зависимости "%"', tbl, t.col, cond
                USING ERRCODE = 'undefined_column';
        END IF;
        parts := parts || CASE
            WHEN t.op IN ('IS NULL', 'IS NOT NULL') THEN format('%I %s', colname, t.op)
            WHEN t.op IN ('IN', 'NOT IN') THEN format('%I %s (%s)', colname, t.op, array_to_string(t.vals, ', '))
            ELSE format('%I %s %s', colname, t.op, t.vals[1]) END;
    END LOOP;
    RETURN array_to_string(parts, ' AND ');
END
$$;

-- A name of a table (optionally with its schema) or of a column, as the
-- programs put it into their statements unquoted.
CREATE OR REPLACE FUNCTION LwDependIsName(name text, qualified boolean) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$
    SELECT (name COLLATE "und-x-icu") ~ CASE WHEN qualified THEN '^[[:alpha:]_][[:alnum:]_$]*([.][[:alpha:]_][[:alnum:]_$]*)?$'
                                     ELSE '^[[:alpha:]_][[:alnum:]_$]*$' END
$$;

-- A dependency is written only with names for its tables and columns and a
-- condition of that form: the programs' usage checks put them into their
-- statements, which run with the rights of whoever checks.
CREATE OR REPLACE FUNCTION LwDependCheckCondition() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT (LwDependIsName(btrim(NEW.SrcTbl), true) AND LwDependIsName(btrim(NEW.DstTbl), true)
            AND LwDependIsName(btrim(NEW.SrcCol), false) AND LwDependIsName(btrim(NEW.DstCol), false)) THEN
        RAISE EXCEPTION 'Зависимость %.% -> %.% не принимается: таблицы и колонки задаются именами', NEW.SrcTbl,
            NEW.SrcCol, NEW.DstTbl, NEW.DstCol
            USING ERRCODE = 'syntax_error';
    END IF;
    PERFORM count(*) FROM LwDependTerms(NEW.DstWhere);
    RETURN NEW;
END
$$;
DROP TRIGGER IF EXISTS lwdepend_condition ON LwDepend;
CREATE TRIGGER lwdepend_condition BEFORE INSERT OR UPDATE ON LwDepend
    FOR EACH ROW EXECUTE FUNCTION LwDependCheckCondition();

DO $$
DECLARE
    d record;
BEGIN
    FOR d IN SELECT SrcTbl, SrcCol, DstTbl, DstCol, DstWhere FROM LwDepend LOOP
        IF NOT (LwDependIsName(btrim(d.SrcTbl), true) AND LwDependIsName(btrim(d.DstTbl), true)
                AND LwDependIsName(btrim(d.SrcCol), false) AND LwDependIsName(btrim(d.DstCol), false)) THEN
            RAISE WARNING 'LwDepend: зависимость %.% -> %.% названа не именами: исправьте ее', d.SrcTbl, d.SrcCol,
                d.DstTbl, d.DstCol;
        END IF;
        BEGIN
            PERFORM count(*) FROM LwDependTerms(d.DstWhere);
        EXCEPTION WHEN syntax_error THEN
            RAISE WARNING 'LwDepend: условие "%" таблицы % не принимается; замена кода по ней будет отказана',
                d.DstWhere, d.DstTbl;
        END;
    END LOOP;
END
$$;

-- A table of the schema itself, never a catalogue or another schema's.
CREATE OR REPLACE FUNCTION LwDependTable(name text) RETURNS regclass
LANGUAGE sql STABLE AS $$
    SELECT c.oid::regclass FROM pg_class c
    WHERE c.oid = to_regclass(name) AND c.relkind IN ('r', 'p')
      AND c.relnamespace = (SELECT l.relnamespace FROM pg_class l WHERE l.oid = 'lwdepend'::regclass)
$$;

-- Replaces the code old_code of the book src_tbl.src_col by new_code in
-- every column that LwDepend lists for it (with its condition) and that
-- exists in this database. The book's own rows stay: the old entry is then
-- unused and can be deleted by the browser's cleaning. The new code must be
-- an entry of the book, else the references would point at nothing. Both
-- entries are locked first, so that a second administrator replacing or
-- deleting one of them waits and then sees this change. Runs as the
-- schema's owner, since the administrator need not hold the writes of every
-- dependent table; only administrators may call it, it touches only the
-- schema's own tables, and no text of LwDepend reaches its statements
-- except through the catalogue and the terms of its condition.
CREATE OR REPLACE FUNCTION depend_cng_code(old_code int, new_code int, src_tbl text, src_col text)
RETURNS int
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    book regclass;
    col text;
    dep record;
    dst regclass;
    dcol text;
    cond text;
    n int;
    total int := 0;
BEGIN
    PERFORM LwAdmRequire();
    IF old_code IS NULL OR new_code IS NULL OR old_code = new_code OR new_code = 0 THEN
        RETURN 0;
    END IF;
    book := LwDependTable(src_tbl);
    IF book IS NULL THEN
        RAISE EXCEPTION 'Таблица справочника % не найдена', src_tbl;
    END IF;
    SELECT quote_ident(a.attname) INTO col FROM pg_attribute a
    WHERE a.attrelid = book AND a.attname = (lower(src_col) COLLATE "C") AND a.attnum > 0 AND NOT a.attisdropped;
    IF col IS NULL THEN
        RAISE EXCEPTION 'В справочнике % нет поля %', src_tbl, src_col;
    END IF;
    EXECUTE format('SELECT count(*) FROM (SELECT 1 FROM %s WHERE %s IN ($1, $2) ORDER BY %s FOR UPDATE) t',
                   book, col, col)
        USING old_code, new_code INTO n;
    EXECUTE format('SELECT count(*) FROM %s WHERE %s = $1', book, col) USING new_code INTO n;
    IF n = 0 THEN
        RAISE EXCEPTION 'Значения % нет в справочнике %', new_code, src_tbl;
    END IF;
    FOR dep IN SELECT d.DstTbl, d.DstCol, d.DstWhere FROM LwDepend d
               WHERE d.SrcTbl = (src_tbl COLLATE ci) AND d.SrcCol = (src_col COLLATE ci)
               ORDER BY d.DstTbl, d.DstCol LOOP
        dst := LwDependTable(dep.DstTbl);
        CONTINUE WHEN dst IS NULL;
        SELECT quote_ident(a.attname) INTO dcol FROM pg_attribute a
        WHERE a.attrelid = dst AND a.attname = (lower(dep.DstCol) COLLATE "C") AND a.attnum > 0 AND NOT a.attisdropped;
        CONTINUE WHEN dcol IS NULL;
        cond := LwDependWhereSql(dst, dep.DstWhere);
        EXECUTE format('UPDATE %s SET %s = $2 WHERE %s = $1', dst, dcol, dcol)
                || CASE WHEN cond = '' THEN '' ELSE ' AND ' || cond END
            USING old_code, new_code;
        GET DIAGNOSTICS n = ROW_COUNT;
        total := total + n;
    END LOOP;
    RETURN total;
END
$$;
REVOKE ALL ON FUNCTION depend_cng_code(int, int, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION depend_cng_code(int, int, text, text) TO lw_admins;

-- The row guard of a referring table builds its condition the same way.
-- A condition that cannot be built counts as met: locking an entry too
-- many is harmless, a use left unlocked is not.
CREATE OR REPLACE FUNCTION LwRefGuard() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
    dep record;
    newrow jsonb := to_jsonb(NEW);
    oldrow jsonb;
    val text;
    cond text;
    applies boolean;
BEGIN
    IF TG_OP = 'UPDATE' THEN
        oldrow := to_jsonb(OLD);
    END IF;
    FOR dep IN SELECT d.DstCol, d.SrcTbl, d.SrcCol, d.DstWhere FROM LwDepend d
               WHERE d.DstTbl = (TG_TABLE_NAME::text COLLATE ci) LOOP
        val := newrow ->> lower(dep.DstCol);
        CONTINUE WHEN val IS NULL;
        CONTINUE WHEN TG_OP = 'UPDATE' AND (oldrow ->> lower(dep.DstCol)) IS NOT DISTINCT FROM val;
        IF COALESCE(btrim(dep.DstWhere), '') <> '' THEN
            BEGIN
                cond := LwDependWhereSql(TG_RELID::regclass, dep.DstWhere);
                EXECUTE format('SELECT EXISTS (SELECT 1 FROM (SELECT ($1).*) %I WHERE %s)', TG_TABLE_NAME, cond)
                    INTO applies USING NEW;
            EXCEPTION WHEN OTHERS THEN
                applies := true;
            END;
            CONTINUE WHEN NOT applies;
        END IF;
        PERFORM LwLockRefEntry(TG_TABLE_NAME::text, dep.DstCol::text, dep.SrcTbl::text, dep.SrcCol::text, val);
    END LOOP;
    RETURN NULL;
END
$$;
