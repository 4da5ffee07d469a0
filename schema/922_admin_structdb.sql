-- The structure description of a database: StructDBOut holds what the
-- administrator prepared from this database's catalogue for export (table
-- columns with their types and sizes, procedures, triggers with their
-- tables, user types); StructDBIn holds a description imported from
-- another installation, against which the comparisons hold the live
-- catalogue. Both are replaced whole, each in one transaction, so a reader
-- never sees half of a description; names are compared without regard to
-- case, as the catalogue's names are.
CREATE TABLE IF NOT EXISTS StructDBOut (
    ObjType varchar(4) COLLATE ci,
    ObjName varchar(63) COLLATE ci,
    TblName varchar(63) COLLATE ci,
    ColTypeName varchar(63) COLLATE ci,
    ColLength smallint,
    TblId bigint
);

CREATE TABLE IF NOT EXISTS StructDBIn (
    ObjType varchar(4) COLLATE ci,
    ObjName varchar(63) COLLATE ci,
    TblName varchar(63) COLLATE ci,
    ColTypeName varchar(63) COLLATE ci,
    ColLength smallint
);

GRANT SELECT, INSERT, DELETE ON StructDBOut, StructDBIn TO lw_admins;
GRANT SELECT ON StructDBOut, StructDBIn TO lw_users;
