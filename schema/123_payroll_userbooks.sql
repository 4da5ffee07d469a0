-- Who may change the values of a user's own book: rows of UsrSet with the
-- book of books' number 248 and the definition's key. Users only read
-- UsrSet, so the definition card writes its grants through this function,
-- which touches nothing but the grants of that one definition.
CREATE OR REPLACE FUNCTION ZpSetUserRefUsers(def int, codes int[]) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    -- Two cards saving the same definition one after the other.
    PERFORM pg_advisory_xact_lock(248, def);
    IF COALESCE(cardinality(codes), 0) > 0
       AND NOT EXISTS (SELECT 1 FROM RefWithC WHERE Code = def AND Type = 'userref') THEN
        RAISE EXCEPTION 'Нет пользовательского справочника с ключом %', def;
    END IF;
    DELETE FROM UsrSet WHERE SprCode = 248 AND AtrCode = def;
    INSERT INTO UsrSet (SprCode, AtrCode, UsrName, UsrCode)
        SELECT DISTINCT 248, def, COALESCE(u.ShrName, left(u.UsrName, 8)), u.UsrCode
        FROM UsrList u
        WHERE u.UsrCode = ANY (COALESCE(codes, '{}'::int[]));
END
$$;
REVOKE ALL ON FUNCTION ZpSetUserRefUsers(int, int[]) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION ZpSetUserRefUsers(int, int[]) TO lw_users;
