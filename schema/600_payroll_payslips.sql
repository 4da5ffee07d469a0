-- Pay slip settings: what a pay slip prints beyond the plain result lines.
-- One table, four kinds of rows told apart by Kind: 1 the codes whose
-- results are the totals (NuCode the role: 0 accrued, 1 deducted, 4 to pay),
-- 2 the codes whose results give another code's hours, 3 reference codes
-- (NuCode the slip column, IsMax the largest result instead of the sum),
-- 4 named code lists (NuCode the role, Codes the list as typed). The
-- settings window checks the uniqueness of each kind under a table lock.
CREATE TABLE IF NOT EXISTS zpRlSets (
    Kind int NOT NULL,
    NuCode int NULL,
    hCode int NULL,
    IsMax smallint NULL DEFAULT 0,
    Codes varchar(1024) COLLATE ci NULL
);
CREATE INDEX IF NOT EXISTS zpRlSets_Kind ON zpRlSets (Kind, NuCode, hCode);

GRANT SELECT, INSERT, UPDATE, DELETE ON zpRlSets TO lw_users;
