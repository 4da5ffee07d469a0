-- The record of every consolidation of a book: which duplicate (table, code,
-- guid) went into which receiver, by whom and when, and from which program.
CREATE TABLE IF NOT EXISTS LwTablesLink (
    ID      serial PRIMARY KEY,
    Arm     varchar(100) COLLATE ci NULL,
    SrcTBL  varchar(30) COLLATE ci NOT NULL,
    SrcCode varchar(50) COLLATE ci NULL,
    SrcID   uuid NULL,
    DstTBL  varchar(30) COLLATE ci NOT NULL,
    DstCode varchar(50) COLLATE ci NULL,
    DstID   uuid NULL,
    UserID  integer NULL,
    RegDate timestamp NOT NULL DEFAULT now()
);

CREATE INDEX IF NOT EXISTS lwtableslink_src ON LwTablesLink (SrcTBL, SrcCode);

REVOKE ALL ON LwTablesLink FROM PUBLIC;
GRANT SELECT, INSERT ON LwTablesLink TO lw_users;
GRANT USAGE ON SEQUENCE lwtableslink_id_seq TO lw_users;
