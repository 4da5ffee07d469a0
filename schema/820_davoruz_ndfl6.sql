-- The quarterly return's monthly records carry what their computation and
-- sending need: the branch the record is for, the mark of a deleted record,
-- the date the record went out in a file (a sent record is never computed
-- again; the next computation of its month makes a correction), and who
-- computed it and when. The persons of a record are kept as well, so that
-- the number of persons of several months counts each person once.

ALTER TABLE IncNdfl6
    ADD COLUMN IF NOT EXISTS Del int NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS DateSend date NULL,
    ADD COLUMN IF NOT EXISTS Reg int NULL,
    ADD COLUMN IF NOT EXISTS UsrComm varchar(100) COLLATE ci NULL,
    ADD COLUMN IF NOT EXISTS ChgDate timestamp NULL;
CREATE INDEX IF NOT EXISTS IncNdfl6_Month ON IncNdfl6 (CalcMY, Reg);

CREATE TABLE IF NOT EXISTS IncNdfl6Emp (
    HdrCode int NOT NULL REFERENCES IncNdfl6 (ID) ON DELETE CASCADE,
    MainSpr int NOT NULL,
    MainCode int NOT NULL,
    PRIMARY KEY (HdrCode, MainSpr, MainCode)
);

-- The lines of a record go with it.
CREATE OR REPLACE FUNCTION IncNdfl6Deleted() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM IncNdfl6Lst WHERE HdrCode = OLD.ID;
    RETURN OLD;
END
$$;
DROP TRIGGER IF EXISTS IncNdfl6_Deleted ON IncNdfl6;
CREATE TRIGGER IncNdfl6_Deleted AFTER DELETE ON IncNdfl6 FOR EACH ROW EXECUTE FUNCTION IncNdfl6Deleted();

GRANT SELECT, INSERT, UPDATE, DELETE ON IncNdfl6Emp TO lw_users;
