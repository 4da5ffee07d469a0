-- What the characteristic value windows keep on each value beside the value
-- itself: its format and, for a reference entry, the book it comes from, both
-- copied from the definition when the value is written; and the orders find
-- their values by OrdCode.
ALTER TABLE ZpValPrz
    ADD COLUMN IF NOT EXISTS Fmt int NULL,
    ADD COLUMN IF NOT EXISTS SysNo int NULL;
CREATE INDEX IF NOT EXISTS ZpValPrz_Ord ON ZpValPrz (OrdCode);

GRANT SELECT, INSERT, UPDATE, DELETE ON ZpValPrz TO lw_users;

-- The value in force as the windows read it: a definition that ends with its
-- year (Prz bit 2) takes no value begun in an earlier year than the date.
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
       AND (COALESCE(Def.Prz, 0) & 2 = 0 OR Val.BegDate >= date_trunc('year', pDate)::date)
     ORDER BY Val.BegDate DESC NULLS LAST, Val.ID DESC
     LIMIT 1);
END
$$;
GRANT EXECUTE ON FUNCTION ZpGetValPrz(integer, integer, timestamp) TO lw_users;
