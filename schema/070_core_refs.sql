-- Reference books: the shared table of the small books, whose rows tell
-- their book by "type" (the book's registered name), and the list of
-- columns that refer to a book's key, which the usage checks read.

CREATE TABLE IF NOT EXISTS reference (
    code  integer NOT NULL PRIMARY KEY,
    type  varchar(30) COLLATE ci NOT NULL,
    shifr varchar(20) COLLATE ci NULL,
    name  varchar(150) COLLATE ci NULL,
    del   smallint NULL DEFAULT 0
);

CREATE INDEX IF NOT EXISTS reference_type_shifr ON reference (type, shifr);

-- One row per referring column: DstTbl.DstCol holds keys of SrcTbl.SrcCol;
-- DstWhere is an optional condition on DstTbl, SQL text written by the
-- administrator.
CREATE TABLE IF NOT EXISTS LwDepend (
    SrcTbl   varchar(30) COLLATE ci NOT NULL,
    SrcCol   varchar(30) COLLATE ci NOT NULL,
    DstTbl   varchar(30) COLLATE ci NOT NULL,
    DstCol   varchar(30) COLLATE ci NOT NULL,
    DstWhere varchar(255) COLLATE ci NULL
);

CREATE INDEX IF NOT EXISTS lwdepend_src ON LwDepend (SrcTbl, SrcCol);
