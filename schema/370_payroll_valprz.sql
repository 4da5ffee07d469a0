-- What the characteristic value windows keep on each value beside the value
-- itself: its format and, for a reference entry, the book it comes from, both
-- copied from the definition when the value is written; and the orders find
-- their values by OrdCode.
ALTER TABLE ZpValPrz
    ADD COLUMN IF NOT EXISTS Fmt int NULL,
    ADD COLUMN IF NOT EXISTS SysNo int NULL;
CREATE INDEX IF NOT EXISTS ZpValPrz_Ord ON ZpValPrz (OrdCode);

GRANT SELECT, INSERT, UPDATE, DELETE ON ZpValPrz TO lw_users;
