-- The structure description of a database: StructDBOut holds what the
-- administrator prepared from this database's catalogue for export (table
-- columns with their types and sizes, procedures, triggers with their
-- tables, user types); StructDBIn holds a description imported from
-- another installation (made on demand, see below), against which the
-- comparisons hold the live catalogue. Both are replaced whole, each in
-- one transaction, so a reader never sees half of a description; names
-- are compared without regard to case, as the catalogue's names are.
CREATE TABLE IF NOT EXISTS StructDBOut (
    ObjType varchar(4) COLLATE ci,
    ObjName varchar(63) COLLATE ci,
    TblName varchar(63) COLLATE ci,
    ColTypeName varchar(63) COLLATE ci,
    ColLength smallint,
    TblId bigint
);

-- StructDBIn is not laid out with the schema: its presence is what shows
-- the menu of the structure's comparisons. An administrator makes it
-- (through the SQL console, or the first import of a description once the
-- menu shows) by this function, as administrators need not be allowed to
-- create tables themselves.
CREATE OR REPLACE FUNCTION LwStructDBInMake()
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    PERFORM LwAdmRequire();
    CREATE TABLE IF NOT EXISTS StructDBIn (
        ObjType varchar(4) COLLATE ci,
        ObjName varchar(63) COLLATE ci,
        TblName varchar(63) COLLATE ci,
        ColTypeName varchar(63) COLLATE ci,
        ColLength smallint
    );
    GRANT SELECT, INSERT, DELETE ON StructDBIn TO lw_admins;
    GRANT SELECT ON StructDBIn TO lw_users;
END $$;
REVOKE ALL ON FUNCTION LwStructDBInMake() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION LwStructDBInMake() TO lw_admins;

GRANT SELECT, INSERT, DELETE ON StructDBOut TO lw_admins;
GRANT SELECT ON StructDBOut TO lw_users;
