-- The value of an additional characteristic in force, read on the server.
--
-- ZpGetValPrz answers the ID of the ZpValPrz row that holds for the record
-- (0 or NULL: the organisation) on the date: the newest value begun on or
-- before it; for a definition that holds for whole months (Prz bit 1) the
-- newest value begun in the date's month. Among values of one date the
-- highest ID wins. A value without a begin date counts as the oldest.
-- (PL/pgSQL: the tables it reads come with later schema files.)
CREATE OR REPLACE FUNCTION ZpGetValPrz(pDefCode integer, pRecCode integer, pDate timestamp)
RETURNS integer LANGUAGE plpgsql STABLE AS $$
BEGIN
    RETURN (SELECT Val.ID
      FROM ZpValPrz Val
      LEFT OUTER JOIN ZpDefPrz Def ON Def.ID = Val.DefCode
     WHERE Val.DefCode = pDefCode
       AND COALESCE(Val.RecCode, 0) = COALESCE(pRecCode, 0)
       AND ((COALESCE(Def.Prz, 0) & 1 = 0
             AND COALESCE(Val.BegDate, DATE '1900-01-01') <= pDate)
         OR (COALESCE(Def.Prz, 0) & 1 <> 0
             AND Val.BegDate >= date_trunc('month', pDate)::date
             AND Val.BegDate <= (date_trunc('month', pDate) + INTERVAL '1 month - 1 day')::date))
     ORDER BY Val.BegDate DESC NULLS LAST, Val.ID DESC
     LIMIT 1);
END
$$;

-- The years, months and days between two dates, in either order; a
-- borrowed month counts as many days as the earlier date's month.
CREATE OR REPLACE FUNCTION ZpServiceText(pFrom date, pTo date)
RETURNS varchar LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    s date := LEAST(pFrom, pTo);
    e date := GREATEST(pFrom, pTo);
    y integer;
    m integer := 0;
    d integer := 0;
BEGIN
    y := extract(year FROM e)::integer - extract(year FROM s)::integer;
    IF extract(month FROM e) < extract(month FROM s) THEN
        m := 12;
        y := y - 1;
    END IF;
    m := m + extract(month FROM e)::integer - extract(month FROM s)::integer;
    IF extract(day FROM e) < extract(day FROM s) THEN
        d := extract(day FROM (date_trunc('month', s) + INTERVAL '1 month - 1 day'))::integer;
        IF m = 0 THEN
            y := y - 1;
            m := 11;
        ELSE
            m := m - 1;
        END IF;
    END IF;
    d := d + extract(day FROM e)::integer - extract(day FROM s)::integer;
    RETURN to_char(y, 'FM00') || 'л ' || to_char(m, 'FM00') || 'м ' || to_char(d, 'FM00') || 'д'
        || ' на ' || to_char(pTo, 'DD.MM.YYYY');
END
$$;

-- A characteristic value as the user reads it, by the definition's type:
-- a number with two decimals (zero empty), a date, "Да"/"Нет", the text,
-- the length of service ("снята" when taken off), the reference entry as
-- "Name (UsrCode)". NULL for a missing row.
CREATE OR REPLACE FUNCTION ZpValPrzStr(pID integer)
RETURNS varchar LANGUAGE plpgsql STABLE AS $$
DECLARE
    v record;
    refName varchar;
    refCode integer;
BEGIN
    SELECT Val.NumVal, Val.DateVal, Val.StrVal, Val.IntVal, Val.YMDDate, Val.BegDate, COALESCE(Def.Fmt, 0) AS Fmt
      INTO v
      FROM ZpValPrz Val
      LEFT OUTER JOIN ZpDefPrz Def ON Def.ID = Val.DefCode
     WHERE Val.ID = pID;
    IF NOT FOUND THEN
        RETURN NULL;
    END IF;
    CASE v.Fmt
    WHEN 0 THEN
        IF COALESCE(v.NumVal, 0) = 0 THEN
            RETURN '';
        END IF;
        RETURN trim(to_char(round(v.NumVal::numeric, 2), 'FM9999999999999990.00'));
    WHEN 1 THEN
        RETURN COALESCE(to_char(v.DateVal, 'DD.MM.YYYY'), '');
    WHEN 2 THEN
        RETURN CASE WHEN COALESCE(v.IntVal, 0) = 0 THEN 'Нет' ELSE 'Да' END;
    WHEN 3 THEN
        RETURN COALESCE(v.StrVal, '');
    WHEN 4 THEN
        IF v.DateVal IS NULL THEN
            RETURN 'снята';
        END IF;
        -- A length of service stated without its date is taken as of the
        -- value's own begin date.
        RETURN ZpServiceText(v.DateVal, COALESCE(v.YMDDate, v.BegDate, v.DateVal));
    WHEN 5 THEN
        IF COALESCE(v.IntVal, 0) = 0 THEN
            RETURN '';
        END IF;
        SELECT Name, UsrCode INTO refName, refCode FROM RefWithC WHERE Code = v.IntVal;
        RETURN COALESCE(refName, '') || ' (' || COALESCE(refCode::varchar, '') || ')';
    ELSE
        RETURN CASE WHEN COALESCE(v.IntVal, 0) = 0 THEN '' ELSE v.IntVal::varchar END;
    END CASE;
END
$$;

GRANT EXECUTE ON FUNCTION ZpGetValPrz(integer, integer, timestamp), ZpServiceText(date, date), ZpValPrzStr(integer)
    TO lw_users;
