-- The columns of the income-tax reports. Each call fills one column of the
-- caller's temporary table rRep from the results of a year: the sum of the
-- codes of one list of the report settings (ZpIniFile, section "Отч_Налог",
-- the list's codes comma-separated in Value) by calculation month. The first
-- column of a run (first = 1, income) also takes every accrual (codes of
-- type 1): its list names the income besides the accruals. The caller
-- creates rNu (Code), rRep and, for the report over employees, TmpEmp
-- (KeyEmp) before the calls and drops them afterwards.

-- The codes of a list; a value that is not a list of integers gives none.
CREATE OR REPLACE FUNCTION ZpRep_NalogCodes(p_list varchar) RETURNS int[]
LANGUAGE plpgsql STABLE AS $$
DECLARE
    v_text text;
BEGIN
    SELECT Value INTO v_text FROM ZpIniFile
     WHERE Section = 'Отч_Налог' AND Name = p_list
     ORDER BY Id LIMIT 1;
    v_text := regexp_replace(COALESCE(v_text, ''), '\s', '', 'g');
    IF v_text = '' OR v_text !~ '^-?[0-9]+(,-?[0-9]+)*$' THEN
        RETURN ARRAY[]::int[];
    END IF;
    RETURN string_to_array(v_text, ',')::int[];
END $$;

-- The column named must be one of the report's columns: the name goes into
-- the statement as an identifier.
CREATE OR REPLACE FUNCTION ZpRep_NalogCheckColumn(p_column varchar) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF lower(p_column) NOT IN ('sumall', 'sumallwithminus', 'sumneobl', 'sum2000', 'sumvych', 'sumvych2000',
                               'nalud') THEN
        RAISE EXCEPTION 'Неизвестная графа отчета по налогу: %', p_column USING ERRCODE = 'LW620';
    END IF;
    RETURN lower(p_column);
END $$;

-- One column into rRep: the codes of the list (and with p_first the
-- accruals) summed by calculation month for employee p_emp, or, when p_emp
-- is NULL, by employee for every employee of TmpEmp.
CREATE OR REPLACE FUNCTION ZpRep_NalogFill(p_emp int, p_year int, p_column varchar, p_list varchar,
                                           p_first int) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_column text := ZpRep_NalogCheckColumn(p_column);
    v_key text := CASE WHEN p_emp IS NULL THEN 'empcode' ELSE 'calcmy' END;
    v_who text := CASE WHEN p_emp IS NULL THEN 'r.EmpCode IN (SELECT KeyEmp FROM TmpEmp)' ELSE 'r.EmpCode = $1' END;
BEGIN
    DELETE FROM rNu;
    INSERT INTO rNu (Code) SELECT unnest(ZpRep_NalogCodes(p_list));
    -- A year that is no calendar year has no results.
    IF p_year IS NULL OR p_year < 1 OR p_year > 9999 THEN
        RETURN;
    END IF;
    EXECUTE format(
        'INSERT INTO rRep (%1$I, %2$I) '
        'SELECT r.%1$I, SUM(r.Rez) FROM ZpRez r LEFT JOIN ZpNu n ON n.Code = r.NuCode '
        'WHERE %3$s AND r.CalcMY >= make_date($2, 1, 1) AND r.CalcMY < make_date($2 + 1, 1, 1) '
        'AND (r.NuCode IN (SELECT Code FROM rNu) OR ($3 = 1 AND n.NuType = 1)) '
        'GROUP BY r.%1$I', v_key, v_column, v_who)
    USING p_emp, p_year, p_first;
END $$;

-- One employee's column by calculation month of the year.
CREATE OR REPLACE FUNCTION ZpRep_NalogEmpCol(p_emp int, p_year int, p_column varchar, p_list varchar,
                                             p_first int) RETURNS void
LANGUAGE sql AS $$
    SELECT ZpRep_NalogFill(COALESCE(p_emp, 0), p_year, p_column, p_list, p_first);
$$;

-- The column of every employee of TmpEmp over the year.
CREATE OR REPLACE FUNCTION ZpRep_NalogCol(p_year int, p_column varchar, p_list varchar, p_first int) RETURNS void
LANGUAGE sql AS $$
    SELECT ZpRep_NalogFill(NULL, p_year, p_column, p_list, p_first);
$$;

REVOKE ALL ON FUNCTION ZpRep_NalogEmpCol(int, int, varchar, varchar, int) FROM PUBLIC;
REVOKE ALL ON FUNCTION ZpRep_NalogCol(int, varchar, varchar, int) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION ZpRep_NalogEmpCol(int, int, varchar, varchar, int) TO lw_users;
GRANT EXECUTE ON FUNCTION ZpRep_NalogCol(int, varchar, varchar, int) TO lw_users;
